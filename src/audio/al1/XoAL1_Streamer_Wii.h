#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_File2.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/al1/XoAL1_Streamer.h"
#include "platform/audio/DSPADPCM.h"

class XoAL1_ChannelData;
class XoAL1_Channel_Wii;

// The 32-byte header that leads a stream file (big-endian there; host
// order here once read), then one 96-byte DSP-ADPCM header per channel and
// the blocks: block 0 of channel 0, block 0 of channel 1, block 1 of
// channel 0 ... each of blockLength bytes, the last one padded out.
struct XoAudioWiiStreamHeader {
    char ident[4]; // "XoWS"
    uint32_t headerSize; // 24: the bytes after this field
    uint32_t numberOfChannels;
    uint32_t numberOfBlocks; // whole blocks; a final partial block is counted on top
    uint32_t blockLength;
    uint32_t totalADPCMDataLength; // per channel
    uint8_t padding[8];
};
static_assert(sizeof(XoAudioWiiStreamHeader) == 32);

// One channel's stream memory: the voice's header, then the 64-KB ring the
// voice plays (half A, half B) and area C right after it, which receives
// only the final block of a stream when playback is in B.
struct XoAudioWiiStreamData {
    static constexpr uint32_t kHalf = 32768;
    static constexpr uint32_t kRing = 2 * kHalf;
    uint8_t m_DSPADPCM[kDSPHeaderSize];
    uint8_t m_ADPCMData[kRing];
    uint8_t m_AdditionalData[kHalf];
};
static_assert(sizeof(XoAudioWiiStreamData) == 98400);

enum WiiStreamerState : int32_t {
    WiiStreamerState_Stopped = 0,
    WiiStreamerState_RequestOpenSeekAndPreBuffer = 1,
    WiiStreamerState_OpeningStreamerFile = 2,
    WiiStreamerState_ReadingHeaderInfo = 3,
    WiiStreamerState_SeekingToStartOfData = 4,
    WiiStreamerState_SeekToStartOfDataComplete = 5,
    WiiStreamerState_ReadInDSPADPCMHeaders = 6,
    WiiStreamerState_WaitForDSPADPCMReadToComplete = 7,
    WiiStreamerState_AllocateChannels = 8,
    WiiStreamerState_ReadingInitialStreamData = 9,
    WiiStreamerState_InitialStreamDataRead = 10,
    WiiStreamerState_Streaming = 11,
    WiiStreamerState_LoopFromA = 12,
    WiiStreamerState_LoopFromB = 13,
    WiiStreamerState_ResetFilePointerToBeginning = 14,
    WiiStreamerState_NormalFill = 15,
    WiiStreamerState_JustReadCAndSeekedBackToBeginningNowReadingIntoA = 16,
    WiiStreamerState_Failed = 17,
    WiiStreamerState_MAX = 18,
};

// The console's streamer: plays a stream file through one or two channels
// whose voices loop over a 64-KB ring per channel, refilled a 32-KB half
// at a time from the file while the other half plays. Streams of two blocks
// or fewer fit the ring and are read once. The last block goes where the
// voice reaches it next (the other half, or area C after B) with an end
// marker at the stream's last nibble: a looping stream jumps back to the
// ring's start, which by then holds block 0 again; any other stream ends
// there. Every read goes straight into the ring; one step a frame.
class XoAL1_Streamer_Wii : public XoAL1_Streamer {
public:
    static constexpr uint32_t kStreamAllocBufferSize = 2 * sizeof(XoAudioWiiStreamData);
    static constexpr uint32_t kMaxChannels = 2;

    XoAL1_Streamer_Wii(const char* name, XoAL1_AudioManager* manager);
    ~XoAL1_Streamer_Wii() override;

    void Reset() override;
    uint32_t Allocate() override;
    uint32_t Deallocate() override;
    // Streaming data with its record: the stream opens on the next update
    // and waits, paused, until started. 1 otherwise.
    uint32_t Assign(XoAL1_ChannelData* data, XoAL1_ChannelType type) override;
    // Gives the channels back. 1 while the stream plays.
    uint32_t Release() override;
    uint32_t Start() override;
    uint32_t Stop() override;
    uint32_t Pause() override;
    uint32_t Resume() override;
    // One step of the stream; 1 on the update at which it fails (it stops
    // on the next). Nothing without data or while paused.
    uint32_t Update(uint32_t elapsedMs) override;
    // The streamer's level, pitch, position and pan go to its channels (a
    // stereo stream keeps its channels hard left and right).
    uint32_t SetPlatformVolume() override { return ForwardToChannels(); }
    uint32_t SetPlatformFrequencyOffset() override { return ForwardToChannels(); }
    uint32_t SetPlatformPosition() override { return ForwardToChannels(); }
    uint32_t SetPlatformPan() override { return ForwardToChannels(); }
    uint32_t SetPlatformVolumePanPosition() override { return ForwardToChannels(); }

    WiiStreamerState GetStreamerState() const { return m_StreamerState; }
    static const char* GetStateName(WiiStreamerState state);
    XoAL1_Channel_Wii* GetChannel(uint32_t index) const { return m_ChannelTable[index]; }
    const XoAudioWiiStreamData* GetStreamData(uint32_t index) const;
    bool IsOneShot() const { return m_OneShot; }
    uint32_t GetNumBlocksRead() const { return m_NumBlocksRead; }

private:
    using Stream = XoAL1_ChannelData_Expansion_Wii_DSP_ADPCM;
    enum class Round { Pending, Done, Failed };

    uint32_t Step(Stream& stream);
    // Reports why, and the stream stops on the next update. 1.
    uint32_t Fail(const char* reason);
    bool Busy() { return m_StreamFile2.IsAsyncBusy(); }
    // The last asynchronous read brought `bytes` bytes.
    bool ReadBrought(uint32_t bytes) const;
    // The header read from the file in host order, and whether it describes
    // one or two channels in whole 32,768-byte blocks that match the data
    // length and lie within the file.
    bool CheckStreamHeader(Stream& stream);
    // Checks channel `channel`'s stored header against the stream and
    // rewrites it for the ring.
    bool PrepareChannelHeader(uint32_t channel, const Stream& stream);
    uint32_t AllocateChannels(const Stream& stream);
    // False when a voice does not start.
    bool StartChannels();
    void ReleaseChannels();
    void Streaming(const Stream& stream);
    uint32_t Refill(const Stream& stream);
    // Reads the next block of each channel in turn into `area` (a byte
    // offset into its ring; area C follows the ring): Done once all are in;
    // Failed (the stream fails) on a failed or short read.
    Round ReadBlockRound(uint32_t area);
    // After the final block went to `area`: the end marker at the stream's
    // last nibble; a looping stream then rewinds, any other ends there.
    uint32_t PlaceFinalBlock(uint32_t area, const Stream& stream);
    uint32_t ForwardToChannels();
    void DrawStreamDebug(const Stream& stream);
    XoAudioWiiStreamData* StreamData(uint32_t index) const;
    template <typename Action>
    void ForEachChannel(Action action)
    {
        for (XoAL1_Channel_Wii* channel : m_ChannelTable)
            if (channel != nullptr)
                action(*channel);
    }
    uint8_t* AreaOf(uint32_t channel, uint32_t area) const;

    XoAL1_Channel_Wii* m_ChannelTable[kMaxChannels] = {};
    XoAL1_ChannelData* m_ChannelData[kMaxChannels] = {};
    XoAL0_File2 m_StreamFile2;
    uint32_t m_NumDSPADPCMHeadersRead = 0;
    uint32_t m_NumBlocksToRead = 0;
    uint32_t m_NumBlocksRead = 0;
    uint32_t m_NumChannelsRead = 0;
    int8_t m_PlayingSide = 0; // the half to refill next: 0 A, 1 B
    bool m_StopAtNextBufferPoint = false;
    uint32_t m_BufferPointMax = 0; // where the stream's data ends in the stream memory
    uint32_t m_BufferPointMin = 0;
    int32_t m_LastPlaybackPosition = 0;
    bool m_OneShot = false;
    bool m_ResetEndMarkerFlag = false;
    bool m_Paused = false;
    bool m_ForceNextReadIntoA = false;
    WiiStreamerState m_StreamerState = WiiStreamerState_Stopped;
    uint32_t m_StreamAllocBufferSize = kStreamAllocBufferSize;
    uint8_t* m_StreamAllocBufferPtr = nullptr;
    XoAudioWiiStreamHeader* m_XoAudioWSH = nullptr;
    // Each channel's last nibble (the stored header's end address), before
    // the header is rewritten for the ring.
    uint32_t m_LastNibble[kMaxChannels] = {};
};
