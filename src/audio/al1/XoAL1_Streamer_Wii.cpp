/*
 * Plays DSP ADPCM from a file through a ring of two halves, A and B, with an extra area C behind
 * it, one such memory per channel. Assign arms the state machine, and an Update runs at most one
 * step of it: open the file, check the headers, take channels, fill A and B, then refill the half
 * the voice has just left. File requests are asynchronous, so one step issues a request and a
 * later one checks it. The final block gets an end marker, where the voices stop or loop to the
 * start of A. After Stop, Release gives the channels back before another Assign.
 */
#include "audio/al1/XoAL1_Streamer_Wii.h"

#include <cstring>

#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Channel_Wii.h"
#include "foundation/ByteOrder.h"

namespace {

using Stream = XoAL1_ChannelData_Expansion_Wii_DSP_ADPCM;

constexpr uint32_t kHalf = XoAudioWiiStreamData::kHalf;
constexpr uint32_t kRing = XoAudioWiiStreamData::kRing;
constexpr uint32_t kStreamHeaderSize = sizeof(XoAudioWiiStreamHeader);
constexpr uint32_t kHeaderFieldsSize = 24;
// Byte offsets within one channel's memory. AreaOf turns them into addresses, since area C is a
// member of its own.
constexpr uint32_t kAreaA = 0;
constexpr uint32_t kAreaB = kHalf;
constexpr uint32_t kAreaC = kRing;
// The rewritten header lets the voice loop over the ring's nibbles.
constexpr uint32_t kRingSamples = 65536;
// Two nibbles to a byte: a ring of 65536 bytes has 131072 nibbles, numbered 0 to 131071.
constexpr uint32_t kRingNibbles = 2 * kRing;
constexpr uint32_t kRingLastNibble = kRingNibbles - 1;

// Indexed by the state's value, so the order has to follow the enum.
constexpr const char* kStateNames[WiiStreamerState_MAX] = {
    "WiiStreamerState_Stopped",
    "WiiStreamerState_RequestOpenSeekAndPreBuffer",
    "WiiStreamerState_OpeningStreamerFile",
    "WiiStreamerState_ReadingHeaderInfo",
    "WiiStreamerState_SeekingToStartOfData",
    "WiiStreamerState_SeekToStartOfDataComplete",
    "WiiStreamerState_ReadInDSPADPCMHeaders",
    "WiiStreamerState_WaitForDSPADPCMReadToComplete",
    "WiiStreamerState_AllocateChannels",
    "WiiStreamerState_ReadingInitialStreamData",
    "WiiStreamerState_InitialStreamDataRead",
    "WiiStreamerState_Streaming",
    "WiiStreamerState_LoopFromA",
    "WiiStreamerState_LoopFromB",
    "WiiStreamerState_ResetFilePointerToBeginning",
    "WiiStreamerState_NormalFill",
    "WiiStreamerState_JustReadCAndSeekedBackToBeginningNowReadingIntoA",
    "WiiStreamerState_Failed",
};

// Ten characters stand for one area, the scale DrawStreamDebug uses when it turns a position into
// a length.
constexpr const char kRuler[] = "A---------B---------C---------X";
constexpr const char kRulerDigits[] = "012345678901234567890123456789X";

// Gives a channel its own description of the sound. m_Expansion still refers to the source's
// expansion, and AllocateChannels replaces the frequency, buffer and size afterwards, so the copy
// has to come first.
void CopyChannelData(XoAL1_ChannelData& to, const XoAL1_ChannelData& from)
{
    to.m_BaseFrequency = from.m_BaseFrequency;
    to.m_DataBuffer = from.m_DataBuffer;
    to.m_DataSize = from.m_DataSize;
    to.m_SourceFileDataOffset = from.m_SourceFileDataOffset;
    to.m_SourceFileDataStartOffset = from.m_SourceFileDataStartOffset;
    to.m_SourceFileDataEndOffset = from.m_SourceFileDataEndOffset;
    to.m_Expansion = from.m_Expansion;
    to.m_SourceFileName = from.m_SourceFileName;
    to.m_NumChannels = from.m_NumChannels;
    to.m_Loaded = from.m_Loaded;
    to.m_DataBPS = from.m_DataBPS;
    to.m_Streaming = from.m_Streaming;
    to.m_DataLocation = from.m_DataLocation;
    to.m_SourceFileFormat = from.m_SourceFileFormat;
    to.m_SourceLoc = from.m_SourceLoc;
}

} // namespace

XoAL1_Streamer_Wii::XoAL1_Streamer_Wii(const char* name, XoAL1_AudioManager* manager)
    : XoAL1_Streamer(name, manager)
{
    // Within the constructor this runs this class's Reset, which makes the memory the later steps
    // need.
    Reset();
}

XoAL1_Streamer_Wii::~XoAL1_Streamer_Wii()
{
    for (XoAL1_ChannelData*& data : m_ChannelData)
        delete data;
    XoAL0_Release(m_StreamAllocBufferPtr);
    XoAL0_Release(m_XoAudioWSH);
}

// Puts every field back to its starting value but keeps memory made earlier. The channel table is
// cleared without giving channels back, so a streamer that holds channels needs Release first.
void XoAL1_Streamer_Wii::Reset()
{
    XoAL1_Streamer::Reset();
    for (uint32_t k = 0; k < kMaxChannels; ++k) {
        m_ChannelTable[k] = nullptr;
        // Memory is made once: audio memory comes back only with its heap.
        if (m_ChannelData[k] == nullptr)
            m_ChannelData[k] =
                new (1, XoAllocationPool_A, alignof(XoAL1_ChannelData)) XoAL1_ChannelData("ChannelData");
        m_LastNibble[k] = 0;
    }
    m_NumDSPADPCMHeadersRead = m_NumBlocksToRead = m_NumBlocksRead = m_NumChannelsRead = 0;
    m_PlayingSide = 0;
    m_StopAtNextBufferPoint = false;
    m_BufferPointMax = m_BufferPointMin = 0;
    m_LastPlaybackPosition = 0;
    m_OneShot = m_ResetEndMarkerFlag = m_Paused = m_ForceNextReadIntoA = false;
    m_StreamerState = WiiStreamerState_Stopped;
    m_StreamAllocBufferSize = kStreamAllocBufferSize;
    // Disc reads go straight into this buffer, and the console wants their destination aligned to
    // 32 bytes.
    if (m_StreamAllocBufferPtr == nullptr)
        m_StreamAllocBufferPtr =
            static_cast<uint8_t*>(XoAL0_Allocate(m_StreamAllocBufferSize, 1, XoAllocationPool_B, 32));
    if (m_XoAudioWSH == nullptr)
        m_XoAudioWSH = XoAL0_NewArray<XoAudioWiiStreamHeader>(1, XoAllocationPool_A, 32);
    if (m_XoAudioWSH != nullptr) {
        *m_XoAudioWSH = XoAudioWiiStreamHeader{};
        std::memcpy(m_XoAudioWSH->ident, "XoWS", 4);
        m_XoAudioWSH->headerSize = kHeaderFieldsSize;
    }
}

uint32_t XoAL1_Streamer_Wii::Allocate() { return XoAL1_Streamer::Allocate() != 0 ? 1 : 0; }

uint32_t XoAL1_Streamer_Wii::Deallocate() { return XoAL1_Streamer::Deallocate() != 0 ? 1 : 0; }

// Arms the state machine for a stream of the right expansion type. Opening and buffering begin
// with the next Update, even if Start comes much later.
uint32_t XoAL1_Streamer_Wii::Assign(XoAL1_ChannelData* data, XoAL1_ChannelType type)
{
    if (XoAL1_Streamer::Assign(data, type) != 0)
        return 1;
    m_StopAtNextBufferPoint = false;
    if (data->m_Expansion == nullptr || data->m_Expansion->m_Type != Stream::kType)
        return 1;
    m_StreamerState = WiiStreamerState_RequestOpenSeekAndPreBuffer;
    m_Status = XoAL1_StreamerStatus_Paused; // it starts when started
    return 0;
}

// An assigned stream has to be stopped first, since the base class refuses Paused, Starting and
// Started. Going back to Allocated permits either a new Assign or Deallocate.
uint32_t XoAL1_Streamer_Wii::Release()
{
    if (XoAL1_Streamer::Release() != 0)
        return 1;
    ReleaseChannels();
    m_Status = XoAL1_StreamerStatus_Allocated;
    return 0;
}

void XoAL1_Streamer_Wii::ReleaseChannels()
{
    for (XoAL1_Channel_Wii*& channel : m_ChannelTable) {
        if (channel == nullptr)
            continue;
        // A channel must be stopped to give its voice back.
        if (channel->GetVoice() != nullptr)
            channel->Stop();
        channel->Release();
        m_AudioManager->ReleaseChannel(channel, 0);
        channel = nullptr;
    }
}

// Records the request only: Step starts the voices once the first blocks are in memory. The
// pre-buffer state is left alone here, and that step clears it through the base class's Start.
uint32_t XoAL1_Streamer_Wii::Start()
{
    m_Status = XoAL1_StreamerStatus_Starting;
    m_Paused = false;
    return 0;
}

uint32_t XoAL1_Streamer_Wii::Stop()
{
    XoAL1_Streamer::Stop();
    // No step leads out of Stopped, so playing again takes Release and a new Assign.
    m_StreamerState = WiiStreamerState_Stopped;
    ForEachChannel([](XoAL1_Channel_Wii& channel) { channel.Stop(); });
    if (m_StreamFile2.IsOpen())
        m_StreamFile2.Close();
    m_Status = XoAL1_StreamerStatus_Stopped;
    m_Paused = false;
    return 0;
}

uint32_t XoAL1_Streamer_Wii::Pause()
{
    ForEachChannel([](XoAL1_Channel_Wii& channel) { channel.Pause(); });
    // Update returns early while this is set, so the file steps halt as well; a read already under
    // way is checked after Resume.
    m_Paused = true;
    return 0;
}

uint32_t XoAL1_Streamer_Wii::Resume()
{
    ForEachChannel([](XoAL1_Channel_Wii& channel) { channel.Resume(); });
    m_Paused = false;
    // The base class ends PreBuffered here, which lets the step waiting on full buffers go on to
    // start the voices.
    return XoAL1_Streamer::Resume();
}

// Hands the streamer's settings to its channels and then clears the change flags, as nothing is
// left to pass on.
uint32_t XoAL1_Streamer_Wii::ForwardToChannels()
{
    const bool stereo = m_ChannelTable[1] != nullptr;
    for (uint32_t k = 0; k < kMaxChannels; ++k) {
        XoAL1_Channel_Wii* channel = m_ChannelTable[k];
        if (channel == nullptr)
            continue;
        channel->SetVolume(GetVolume());
        channel->SetMute(GetMute());
        channel->SetFrequencyOffset(GetFrequencyOffset());
        channel->SetPosition(GetPosition(), GetVelocity());
        channel->SetMinMaxDistance(GetMinDistance(), GetMaxDistance());
        // The two channels of a stereo stream are its left and right sides, so they take the
        // extremes and the streamer's own pan is not used.
        channel->SetPan(stereo ? (k == 0 ? -1.0f : 1.0f) : GetPan());
    }
    m_VolumeChange = m_FrequencyOffsetChange = m_PositionVelocityChange = m_PanChange = false;
    return 0;
}

const XoAudioWiiStreamData* XoAL1_Streamer_Wii::GetStreamData(uint32_t index) const { return StreamData(index); }

XoAudioWiiStreamData* XoAL1_Streamer_Wii::StreamData(uint32_t index) const
{
    // The channels' memories lie one after another in the single buffer; without a buffer, or for
    // an index past the last channel, the result is null.
    return m_StreamAllocBufferPtr != nullptr && index < kMaxChannels
               ? reinterpret_cast<XoAudioWiiStreamData*>(m_StreamAllocBufferPtr) + index
               : nullptr;
}

const char* XoAL1_Streamer_Wii::GetStateName(WiiStreamerState state)
{
    return state >= 0 && state < WiiStreamerState_MAX ? kStateNames[state] : "";
}

// Returns 1 so that a step can end with it. Failed lasts until the next Update that is not paused,
// when Step calls Stop: the file is closed and the status becomes Stopped, from which Release
// works.
uint32_t XoAL1_Streamer_Wii::Fail(const char* reason)
{
    XoOutput("XoA: Stream %s - %s\n", GetDataPointer() != nullptr ? GetDataPointer()->GetSourceFileName() : "",
             reason);
    m_StreamerState = WiiStreamerState_Failed;
    return 1;
}

// Demands the exact length, so a read cut short by the end of the file counts as a failure just
// like an error.
bool XoAL1_Streamer_Wii::ReadBrought(uint32_t bytes) const
{
    XoAL0_File2_AsyncResultType type = XoAL0_File2_AsyncResultType_None;
    uint32_t result = 0;
    m_StreamFile2.GetLastAsyncResult(type, result);
    return type == XoAL0_File2_AsyncResultType_ReadLength && result == bytes;
}

// Drives the stream and has to be called regularly: the voice keeps playing between calls, so a
// half must be refilled before the voice comes round to it again.
uint32_t XoAL1_Streamer_Wii::Update(uint32_t elapsedMs)
{
    XoAL1_ChannelData* data = GetDataPointer();
    if (data == nullptr || m_Paused)
        return 0;
    XoAL1_Streamer::Update(elapsedMs);
    if (data->m_Expansion == nullptr || data->m_Expansion->m_Type != Stream::kType)
        return 1;
    auto& stream = *static_cast<Stream*>(data->m_Expansion);
    const uint32_t result = Step(stream);
    if (m_AudioManager->IsDebugStreamerStats())
        DrawStreamDebug(stream);
    return result;
}

// Runs the step for the current state. For a long stereo stream the reads come in this order: file
// header, two sample headers, block 0 for channel 0 and channel 1, then block 1 for both. States
// that wait for the file return 0 while it is busy and are tried again at the next Update.
uint32_t XoAL1_Streamer_Wii::Step(Stream& stream)
{
    XoAL1_ChannelData& data = *GetDataPointer();
    switch (m_StreamerState) {
    case WiiStreamerState_RequestOpenSeekAndPreBuffer:
        if (m_StreamFile2.Open(data.GetSourceFileName(), 0, 0, true) != 0)
            return Fail("the file does not open");
        m_StopAtNextBufferPoint = false;
        m_StreamerState = WiiStreamerState_OpeningStreamerFile;
        return 0;

    case WiiStreamerState_OpeningStreamerFile: {
        if (Busy())
            return 0;
        uint32_t unused = 0;
        if (m_XoAudioWSH == nullptr || m_StreamFile2.Read_Data(m_XoAudioWSH, kStreamHeaderSize, unused, true) != 0)
            return Fail("the header cannot be read");
        m_StreamerState = WiiStreamerState_ReadingHeaderInfo;
        return 0;
    }

    case WiiStreamerState_ReadingHeaderInfo:
        if (Busy())
            return 0;
        if (!ReadBrought(kStreamHeaderSize))
            return Fail("the header cannot be read");
        if (!CheckStreamHeader(stream))
            return Fail("not a stream of one or two channels in whole 32768-byte blocks");
        // AllocateChannels and ReadBlockRound take their channel count from here, so it has to be
        // set before either runs.
        data.m_NumChannels = static_cast<uint16_t>(stream.m_NumberOfChannels);
        if (m_StreamFile2.Seek(kStreamHeaderSize, XoAL0_File2::kSeekStart) != 0)
            return Fail("the file cannot be read");
        m_StreamerState = WiiStreamerState_SeekingToStartOfData;
        return 0;

    case WiiStreamerState_SeekingToStartOfData: {
        if (Busy())
            return 0;
        XoAL0_File2_AsyncResultType type = XoAL0_File2_AsyncResultType_None;
        uint32_t result = 0;
        m_StreamFile2.GetLastAsyncResult(type, result);
        if (type != XoAL0_File2_AsyncResultType_Seek)
            return Fail("the file cannot be read");
        // Streams have at most two channels.
        if (m_StreamAllocBufferPtr == nullptr ||
            m_StreamAllocBufferSize < sizeof(XoAudioWiiStreamData) * stream.m_NumberOfChannels)
            return Fail("too little stream memory");
        stream.m_StreamData = m_StreamAllocBufferPtr;
        m_NumDSPADPCMHeadersRead = 0;
        m_StreamerState = WiiStreamerState_ReadInDSPADPCMHeaders;
        return 0;
    }

    case WiiStreamerState_ReadInDSPADPCMHeaders: {
        uint32_t unused = 0;
        // Reads go on from the current file position, so the sample headers arrive in channel
        // order with the blocks right after them.
        if (m_StreamFile2.Read_Data(StreamData(m_NumDSPADPCMHeadersRead)->m_DSPADPCM, kDSPHeaderSize, unused, true) !=
            0)
            return Fail("a sample header cannot be read");
        m_StreamerState = WiiStreamerState_WaitForDSPADPCMReadToComplete;
        return 0;
    }

    case WiiStreamerState_WaitForDSPADPCMReadToComplete:
        if (Busy())
            return 0;
        if (!ReadBrought(kDSPHeaderSize) || !PrepareChannelHeader(m_NumDSPADPCMHeadersRead, stream))
            return Fail("a sample header is not valid for this stream");
        if (++m_NumDSPADPCMHeadersRead < stream.m_NumberOfChannels) {
            m_StreamerState = WiiStreamerState_ReadInDSPADPCMHeaders;
            return 0;
        }
        // Two blocks or fewer fit the ring and are read once.
        m_OneShot = stream.m_NumberOfBlocks <= 2;
        if (m_OneShot) {
            // A stream read once keeps its place in the ring, so its data ends at its own length,
            // with no block offset to add.
            m_BufferPointMin = stream.m_ADPCMDataLength;
            m_BufferPointMax = kRing;
        }
        // The place of block 0, to which PlaceFinalBlock rewinds a looping stream: behind the file
        // header and one sample header per channel.
        data.m_SourceFileDataStartOffset = kStreamHeaderSize + kDSPHeaderSize * stream.m_NumberOfChannels;
        m_StreamerState = WiiStreamerState_AllocateChannels;
        return 0;

    case WiiStreamerState_AllocateChannels:
        return AllocateChannels(stream);

    case WiiStreamerState_ReadingInitialStreamData:
        if (Busy())
            return 0;
        // The first block goes to A and the second to B; a one-block stream leaves B unread.
        switch (ReadBlockRound(m_NumBlocksRead == 0 ? kAreaA : kAreaB)) {
        case Round::Failed:
            return 1;
        case Round::Pending:
            return 0;
        case Round::Done:
            break;
        }
        m_NumChannelsRead = 0;
        if (++m_NumBlocksRead == m_NumBlocksToRead) {
            m_StreamerState = WiiStreamerState_InitialStreamDataRead;
        }
        return 0;

    case WiiStreamerState_InitialStreamDataRead:
        // Tested before the status, because StartPreBuffered has also set Starting. The pause
        // holds the stream here, and after Resume this step runs again and starts the voices.
        if (m_PreBufferState == XoAL1_StreamerPreBufferState_PreBuffering) {
            __PreBuffered();
            return 0;
        }
        // A stream assigned but not yet started waits here with its buffers full, so a later Start
        // is heard without waiting for the disc.
        if (m_Status != XoAL1_StreamerStatus_Starting)
            return 0;
        // Named with its class to clear the pre-buffer state; the override would merely set
        // Starting again.
        XoAL1_Streamer::Start();
        if (!StartChannels())
            return Fail("a voice does not start");
        m_PlayingSide = 0;
        m_Status = XoAL1_StreamerStatus_Started;
        m_StreamerState = WiiStreamerState_Streaming;
        return 0;

    case WiiStreamerState_Streaming:
        Streaming(stream);
        return 0;

    case WiiStreamerState_NormalFill:
    case WiiStreamerState_LoopFromA:
    case WiiStreamerState_LoopFromB:
    case WiiStreamerState_JustReadCAndSeekedBackToBeginningNowReadingIntoA:
        return Refill(stream);

    case WiiStreamerState_ResetFilePointerToBeginning: {
        if (Busy())
            return 0;
        XoAL0_File2_AsyncResultType type = XoAL0_File2_AsyncResultType_None;
        uint32_t result = 0;
        m_StreamFile2.GetLastAsyncResult(type, result);
        if (type != XoAL0_File2_AsyncResultType_Seek)
            return Fail("the stream cannot be rewound");
        // Set when the final block went into C. Half A is then free already, and block 0 is read
        // into it before the voice leaves C.
        if (m_ForceNextReadIntoA) {
            m_ForceNextReadIntoA = false;
            m_NumChannelsRead = 0;
            m_StreamerState = WiiStreamerState_JustReadCAndSeekedBackToBeginningNowReadingIntoA;
        } else {
            m_StreamerState = WiiStreamerState_Streaming;
        }
        return 0;
    }

    // Stop resets the state to Stopped, so this runs once per failure.
    case WiiStreamerState_Failed:
        Stop();
        return 0;

    default:
        return 0;
    }
}

// Checks the file header against the file's real length and takes over its values. Example: 3
// blocks of 32768 bytes with 100000 bytes of data per channel hold only 98304, so a fourth,
// partial block is counted. In stereo the file must then have 4 * 2 * 32768 = 262144 bytes after
// its headers, the partial block being stored at full size.
bool XoAL1_Streamer_Wii::CheckStreamHeader(Stream& stream)
{
    XoAudioWiiStreamHeader& header = *m_XoAudioWSH;
    // The fields are big-endian in the file and converted in place, so this may run only once for
    // each header read.
    for (uint32_t* field : {&header.headerSize, &header.numberOfChannels, &header.numberOfBlocks,
                            &header.blockLength, &header.totalADPCMDataLength})
        *field = LoadBE32(field);
    const uint64_t length = header.totalADPCMDataLength;
    uint64_t blocks = header.numberOfBlocks;
    if (length > blocks * header.blockLength)
        ++blocks; // a final partial block
    int32_t fileLength = 0;
    m_StreamFile2.GetLength(fileLength);
    const uint64_t channels = header.numberOfChannels;
    const uint64_t needed = kStreamHeaderSize + kDSPHeaderSize * channels + blocks * channels * kHalf;
    // The length is tested against zero before blocks - 1 is formed; with data present there is at
    // least one block, so the subtraction cannot wrap. The 64-bit sums keep large header values
    // from overflowing.
    if ((channels != 1 && channels != 2) || header.blockLength != kHalf || length == 0 ||
        blocks * kHalf < length || (blocks - 1) * kHalf >= length || fileLength < 0 ||
        needed > static_cast<uint64_t>(fileLength))
        return false;
    stream.m_NumberOfChannels = header.numberOfChannels;
    stream.m_NumberOfBlocks = static_cast<uint32_t>(blocks);
    stream.m_BlockSize = header.blockLength;
    stream.m_ADPCMDataLength = header.totalADPCMDataLength;
    return true;
}

// Checks one channel's sample header, remembers where its sound ends, and rewrites it to describe
// the ring instead of the whole stream. The voice then loops over the ring until an end marker is
// set.
bool XoAL1_Streamer_Wii::PrepareChannelHeader(uint32_t channel, const Stream& stream)
{
    uint8_t* stored = StreamData(channel)->m_DSPADPCM;
    DSPADPCMHeader header = DSPLoadHeader(stored);
    // A stream's data is its blocks, not bytes after the header.
    if (!XoAL1_AudioManager_Wii::CheckSampleHeader(header, kDSPHeaderSize + uint64_t{stream.m_ADPCMDataLength},
                                                   GetDataPointer()->GetSourceFileName(), nullptr))
        return false;
    // The data must lie in the stream's blocks and end in its last one,
    // where the end marker goes.
    const uint64_t nibbles = header.num_adpcm_nibbles;
    // With 4 blocks and 100000 bytes, the last nibble has to lie from 196608 (3 * 65536) up to
    // 199999. PlaceFinalBlock subtracts the earlier blocks from it and relies on this lower bound.
    if (nibbles > 2ull * stream.m_ADPCMDataLength || header.sa >= nibbles || header.ea >= nibbles ||
        header.ca >= nibbles || header.ea < uint64_t{stream.m_NumberOfBlocks - 1} * 2 * kHalf)
        return false;
    // Saved before the ring's end overwrites it, since the end markers are worked out from the
    // true last nibble.
    m_LastNibble[channel] = header.ea;
    header.num_samples = kRingSamples;
    header.num_adpcm_nibbles = kRingNibbles;
    header.ea = kRingLastNibble;
    if (header.loop_flag == 1)
        header.sa = 2; // the first sample after the first frame's header
    // The channel reads it again when it starts: it stays as stored.
    DSPStoreHeader(header, stored);
    return true;
}

// Takes all channels before giving any of them data, and returns all of them if one cannot be had,
// so a stereo stream never plays with one side missing.
uint32_t XoAL1_Streamer_Wii::AllocateChannels(const Stream& stream)
{
    XoAL1_ChannelData& data = *GetDataPointer();
    const uint32_t count = data.m_NumChannels;
    for (uint32_t k = 0; k < count; ++k) {
        XoAL1_Channel* channel = nullptr;
        if (m_AudioManager->AllocateChannel(channel, nullptr, nullptr, 0, -1) != 0 || channel == nullptr) {
            ReleaseChannels();
            return Fail("no free channel");
        }
        // The console manager holds console channels only.
        m_ChannelTable[k] = static_cast<XoAL1_Channel_Wii*>(channel);
        m_ChannelTable[k]->SetGroup(GetGroup());
    }
    for (uint32_t k = 0; k < count; ++k) {
        XoAL1_ChannelData& channelData = *m_ChannelData[k];
        CopyChannelData(channelData, data);
        XoAudioWiiStreamData* memory = StreamData(k);
        // Read back from the stored header: the rewrite in PrepareChannelHeader changed its
        // lengths but not its sample rate.
        channelData.m_BaseFrequency = static_cast<float>(DSPLoadHeader(memory->m_DSPADPCM).sample_rate);
        channelData.m_DataBuffer = memory->m_DSPADPCM;
        // The voice may read past the ring into area C.
        channelData.m_DataSize = sizeof(XoAudioWiiStreamData);
        XoAL1_Channel_Wii& channel = *m_ChannelTable[k];
        // A long stream loops on the ring whether or not the sound itself repeats. StartChannels
        // sets this again, taking m_Loop into account.
        channel.SetLoop(!m_OneShot);
        channel.DopplerEnable(m_DopplerEnable);
        if (channel.Assign(&channelData, GetType()) != 0) {
            ReleaseChannels();
            return Fail("no voice");
        }
    }
    // A one-shot stream is read completely here, one or two blocks; a longer one starts with both
    // halves full.
    m_NumBlocksToRead = m_OneShot ? stream.m_NumberOfBlocks : 2;
    m_NumBlocksRead = m_NumChannelsRead = 0;
    m_PlayingSide = 0;
    m_LastPlaybackPosition = 0;
    m_ResetEndMarkerFlag = m_ForceNextReadIntoA = false;
    m_StreamerState = WiiStreamerState_ReadingInitialStreamData;
    return 0;
}

// Example: offset 65536 is the first byte of area C and maps to m_AdditionalData[0], while 32768
// is the start of half B within m_ADPCMData.
uint8_t* XoAL1_Streamer_Wii::AreaOf(uint32_t channel, uint32_t area) const
{
    XoAudioWiiStreamData* memory = StreamData(channel);
    return area < kRing ? memory->m_ADPCMData + area : memory->m_AdditionalData + (area - kRing);
}

// Reads one block per channel into the same area, over several calls. In stereo the first call
// requests channel 0, the second checks it and requests channel 1, and the third checks that and
// returns Done. Callers must see that the file is not busy before each call, and set
// m_NumChannelsRead back to 0 after Done.
XoAL1_Streamer_Wii::Round XoAL1_Streamer_Wii::ReadBlockRound(uint32_t area)
{
    if (m_NumChannelsRead > 0) {
        XoAL0_File2_AsyncResultType type = XoAL0_File2_AsyncResultType_None;
        uint32_t result = 0;
        m_StreamFile2.GetLastAsyncResult(type, result);
        if (type == XoAL0_File2_AsyncResultType_Error)
            XoOutput("Failed to read data - async error: %i\n", static_cast<int32_t>(result));
        // Playing on would replay what the ring held before.
        if (!ReadBrought(kHalf)) {
            Fail("a block cannot be read");
            return Round::Failed;
        }
        // The voice loops back to the start of half A: with this block's first predictor/scale.
        const uint32_t done = m_NumChannelsRead - 1;
        if (area == kAreaA)
            m_ChannelTable[done]->SetADPCMLoop(StreamData(done)->m_ADPCMData[0]);
    }
    if (m_NumChannelsRead == GetDataPointer()->m_NumChannels)
        return Round::Done;
    uint32_t unused = 0;
    if (m_StreamFile2.Read_Data(AreaOf(m_NumChannelsRead, area), kHalf, unused, true) != 0) {
        Fail("a block cannot be read");
        return Round::Failed;
    }
    ++m_NumChannelsRead;
    return Round::Pending;
}

// Passes on the settings, then starts each channel and sets its loop state and, for a one-shot
// stream, its end marker.
bool XoAL1_Streamer_Wii::StartChannels()
{
    ForwardToChannels();
    for (uint32_t k = 0; k < kMaxChannels; ++k) {
        XoAL1_Channel_Wii* channel = m_ChannelTable[k];
        if (channel == nullptr)
            continue;
        // A looping stream that fits the ring loops on its voice.
        channel->SetLoop(!m_OneShot || m_Loop);
        if (channel->Start() != 0)
            return false;
        // Comes after Start, which reads the stored header again; the loop state then matches the
        // block now at the start of A.
        channel->SetADPCMLoop(StreamData(k)->m_ADPCMData[0]);
        if (m_OneShot) {
            // Blocks of a one-shot stream lie in the ring just as in the file, so the saved last
            // nibble serves as the marker unchanged.
            if (m_Loop)
                channel->SetEndMarker(m_LastNibble[k]);
            else
                channel->SetFinalEndMarker(m_LastNibble[k]);
        }
    }
    // A one-shot stream that does not repeat needs no more data, so Streaming merely waits for its
    // voices to end.
    m_StopAtNextBufferPoint = m_OneShot && !m_Loop;
    return true;
}

// Watches the first channel's position and starts a refill when it has entered the other half.
// Example with blocks 0 and 1 loaded: on entering B, half is 1 while m_PlayingSide is still 0, so
// block 2 is fetched into A, the half just left. Both channels are refilled by this one position.
void XoAL1_Streamer_Wii::Streaming(const Stream& stream)
{
    XoAL1_Channel_Wii* first = m_ChannelTable[0];
    const uint32_t position = first != nullptr ? first->GetPlatformPlaybackPosition() : 0;
    m_LastPlaybackPosition = static_cast<int32_t>(position);
    if (m_StopAtNextBufferPoint) {
        // The voices end by themselves at the stream's last nibble.
        if (first == nullptr || first->GetStatus() <= XoAL1_ChannelStatus_Stopped)
            Stop();
        return;
    }
    // A stream that fits the ring is read once. In area C the voice is past
    // the ring's end: nothing is refilled until it is back at the start (the
    // end marker it heads for must stay).
    if (m_OneShot || m_Status != XoAL1_StreamerStatus_Started || position >= kRing)
        return;
    // Below 32768 the voice is in A, from there up to the ring's end in B. m_PlayingSide changes
    // only once a refill is complete, so it names the half last dealt with.
    const int8_t half = position < kHalf ? 0 : 1;
    if (half == m_PlayingSide)
        return;
    // The voice has looped and block 0 is in place, so the marker of the final block has done its
    // work. Left in B, it would cut short the next block played there.
    if (m_NumBlocksRead == 1 && m_ResetEndMarkerFlag) {
        ForEachChannel([](XoAL1_Channel_Wii& channel) { channel.ResetEndMarker(); });
        m_ResetEndMarkerFlag = false;
    }
    // The final block goes where the voice reaches it next, right after
    // the half now playing.
    if (m_NumBlocksRead + 1 == stream.m_NumberOfBlocks)
        m_StreamerState = half == 1 ? WiiStreamerState_LoopFromB : WiiStreamerState_LoopFromA;
    else
        m_StreamerState = WiiStreamerState_NormalFill;
    m_NumChannelsRead = 0;
}

// Carries a refill through its reads, one request per Update, then does what the state asks for
// once every channel has its block.
uint32_t XoAL1_Streamer_Wii::Refill(const Stream& stream)
{
    if (Busy())
        return 0;
    const WiiStreamerState state = m_StreamerState;
    uint32_t area = kAreaA;
    // m_PlayingSide still names the half the voice has left, which is the one free to be
    // overwritten.
    if (state == WiiStreamerState_NormalFill)
        area = m_PlayingSide == 0 ? kAreaA : kAreaB;
    else if (state == WiiStreamerState_LoopFromA)
        area = kAreaB;
    else if (state == WiiStreamerState_LoopFromB)
        area = kAreaC;
    switch (ReadBlockRound(area)) {
    case Round::Failed:
        return 1;
    case Round::Pending:
        return 0;
    case Round::Done:
        break;
    }
    m_NumChannelsRead = 0;
    switch (state) {
    case WiiStreamerState_NormalFill:
        ++m_NumBlocksRead;
        // Flipped after the reads, so that the same area is chosen in every call of this refill.
        m_PlayingSide = static_cast<int8_t>(1 - m_PlayingSide);
        m_StreamerState = WiiStreamerState_Streaming;
        return 0;
    case WiiStreamerState_JustReadCAndSeekedBackToBeginningNowReadingIntoA:
        // Block 0 is now in A. PlaceFinalBlock has already flipped m_PlayingSide, so it is not
        // flipped again here.
        m_NumBlocksRead = 1;
        m_StreamerState = WiiStreamerState_Streaming;
        return 0;
    default:
        return PlaceFinalBlock(area, stream);
    }
}

// Marks where the sound ends inside the area just filled. A stream that does not repeat then plays
// out; a looping one starts again from block 0 in the file.
uint32_t XoAL1_Streamer_Wii::PlaceFinalBlock(uint32_t area, const Stream& stream)
{
    const uint32_t lastBlock = stream.m_NumberOfBlocks - 1;
    for (uint32_t k = 0; k < kMaxChannels; ++k) {
        XoAL1_Channel_Wii* channel = m_ChannelTable[k];
        if (channel == nullptr)
            continue;
        // The last nibble counted from its own block, moved to the area the block lies in. With 4
        // blocks, last nibble 199999 and area B: 199999 - 196608 = 3391, and 65536 + 3391 = 68927.
        const uint32_t marker = 2 * area + (m_LastNibble[k] - lastBlock * 2 * kHalf);
        if (m_Loop)
            channel->SetEndMarker(marker);
        else
            channel->SetFinalEndMarker(marker);
    }
    // The same end in bytes, from the data length: 100000 - 98304 = 1696, so in area B the data
    // ends at 34464 and the area at 65536.
    m_BufferPointMin = area + (stream.m_ADPCMDataLength - lastBlock * kHalf);
    m_BufferPointMax = area + kHalf;
    if (!m_Loop) {
        ++m_NumBlocksRead;
        // From now on Streaming asks for no more blocks and calls Stop when the first channel has
        // ended.
        m_StopAtNextBufferPoint = true;
        m_StreamerState = WiiStreamerState_Streaming;
        return 0;
    }
    // Counting starts afresh for the next pass; once block 0 is read the count is 1, the value at
    // which Streaming takes the marker away.
    m_NumBlocksRead = 0;
    // Makes the next change of half trigger the right refill. After a final block in B the side
    // becomes 0, so on entering B the voice has block 0 fetched into A. After one in C it becomes
    // 1, so returning to A fetches block 1 into B.
    m_PlayingSide = static_cast<int8_t>(1 - m_PlayingSide);
    m_ResetEndMarkerFlag = true;
    // After area C the ring's start is free now: block 0 goes there at once.
    m_ForceNextReadIntoA = area == kAreaC;
    if (m_StreamFile2.Seek(static_cast<int32_t>(GetDataPointer()->m_SourceFileDataStartOffset),
                           XoAL0_File2::kSeekStart) != 0)
        return Fail("the stream cannot be rewound");
    m_StreamerState = WiiStreamerState_ResetFilePointerToBeginning;
    return 0;
}

// Draws eight text rows for one stream, placed by its stream index so that streams with different
// indices do not overlap.
void XoAL1_Streamer_Wii::DrawStreamDebug(const Stream& stream)
{
    const int32_t row = 8 * m_StreamIndex;
    const int32_t position = m_LastPlaybackPosition;
    const int32_t half = static_cast<int32_t>(kHalf);
    XoOutputXY(0, row, "Streamer: %s  State: %s", GetName(), GetStateName(m_StreamerState));
    // Sections 0, 1 and 2 are the areas A, B and C.
    XoOutputXY(0, row + 1, "Section %i  Pos:%08i", position / half, position);
    XoOutputXY(0, row + 2, "Blocks Read:%03i", static_cast<int32_t>(m_NumBlocksRead));
    XoOutputXY(20, row + 2, "NumBlocks:%03i", static_cast<int32_t>(stream.m_NumberOfBlocks));
    const DSPADPCMHeader header = DSPLoadHeader(StreamData(0)->m_DSPADPCM);
    XoOutputXY(0, row + 3, "NumNibbles:%i  NumSamples:%i", static_cast<int32_t>(header.num_adpcm_nibbles),
               static_cast<int32_t>(header.num_samples));
    XoOutputXY(0, row + 4, "DataLen:%i", static_cast<int32_t>(stream.m_ADPCMDataLength));
    XoOutputXY(0, row + 5, "%s", kRuler);
    // One character per tenth of an area, plus one so that something shows at position 0. Position
    // 40000 gives 400000 / 32768 = 12, so 13 characters are drawn, ending under half B; the cap
    // keeps the length within the 31-character ruler.
    const int32_t shown = position * 10 / half + 1;
    XoOutputXY(0, row + 6, "%.*s", shown < 31 ? shown : 31, kRulerDigits);
    XoOutputXY(0, row + 7, "Stop At Next Buffer:%i  Min:%i  Max:%i", m_StopAtNextBufferPoint ? 1 : 0,
               static_cast<int32_t>(m_BufferPointMin), static_cast<int32_t>(m_BufferPointMax));
}
