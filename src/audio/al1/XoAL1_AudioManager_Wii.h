#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "foundation/VornHash.h"
#include "platform/audio/DSPADPCM.h"
#include "platform/os/OSAlarm.h"
#include "platform/controllers/WENC.h"

class XoAL1_SystemFlags_Wii : public XoAL1_SystemFlags {};

// Marks DSP-ADPCM data read from its own file, and all streamed data.
struct XoAL1_ChannelData_Expansion_Wii_DSP_ADPCM : XoAL1_ChannelData_Expansion {
    static constexpr uint32_t kType = Hash("XoAL1_ChannelData_Expansion_Wii_DSP_ADPCM");
    uint8_t* m_StreamData = nullptr;
    uint32_t m_NumberOfChannels = 0;
    uint32_t m_NumberOfBlocks = 0;
    uint32_t m_BlockSize = 0;
    uint32_t m_ADPCMDataLength = 0;
};

enum WMSI_STATUS : int32_t {
    WMSI_STATUS_DISCONNECTED = 0,
    WMSI_STATUS_CONNECT_ON = 1,
    WMSI_STATUS_ENABLING = 2,
    WMSI_STATUS_MUTE = 3,
    WMSI_STATUS_OFF = 4,
    WMSI_STATUS_OFF_REQ = 5,
    WMSI_STATUS_ON = 6,
    WMSI_STATUS_ON_REQ = 7,
    WMSI_STATUS_PLAY = 8,
    WMSI_STATUS_PLAY_REQ = 9,
};

// One remote speaker: where its state machine stands and its encoder.
struct WiiMoteSpeakerInfo {
    WMSI_STATUS m_status;
    bool m_muteRequiredFlag;
    bool m_startFlag; // the next encoded block starts a stream
    uint32_t m_timeOut;
    WENCInfo m_encInfo;
    int16_t m_buffer[40];
};

enum XoAL1_AudioManagerFileLoadState : int32_t {
    XoAL1_AudioManagerFileLoadState_Open = 0,
    XoAL1_AudioManagerFileLoadState_WaitOpen = 1,
    XoAL1_AudioManagerFileLoadState_Header = 2,
    XoAL1_AudioManagerFileLoadState_Data = 3,
    XoAL1_AudioManagerFileLoadState_Close = 4,
    XoAL1_AudioManagerFileLoadState_Done = 5,
};

// The console's audio manager: the mixer (AI, AX) in surround mode, the
// listener's view matrix built every frame, DSP-ADPCM sample data read from
// files or from loaded banks, and the remotes' speakers, fed from the
// mixer's remote outputs by an alarm and switched by a per-frame state
// machine as channels start and stop on them.
class XoAL1_AudioManager_Wii : public XoAL1_AudioManager {
public:
    static constexpr uint32_t kRemotes = 4;
    static constexpr uint32_t kSpeakerBlock = 40; // samples per alarm

    explicit XoAL1_AudioManager_Wii(const char* name);
    ~XoAL1_AudioManager_Wii() override;

    uint32_t Init(const XoAL1_AudioManager_Init* init) override;
    uint32_t Update(uint32_t elapsedMs) override;
    void ShowDebug() override;
    const float* GetViewMatrix() const override { return m_ViewMatrix; }
    uint32_t UpdatePlatformListener() override { return 0; }
    uint32_t CreateSystemFlags() override;
    // Reads channel data: a ".wav" name becomes the console's ".dsp" (or
    // ".was" when streamed); DSP data from a bank or its own file; streamed
    // data only gets its record (the streamer reads the file). `done` is in
    // and out: true on entry starts a load, true on return ends it.
    uint32_t ParseFileFormat(XoAL1_ChannelData* data, uint8_t* buffer, bool async, bool& done) override;
    // Where `position` lies for this frame's listener; leftRight and
    // frontRear in -1 .. 1 (both 0 straight above or below).
    uint32_t CalculateLRFRAndDistance(const XoVector3& position, float& leftRight, float& frontRear, float& distance,
                                      float& unused) override;

    uint32_t EnableWiiMoteSpeakers(bool enable);
    // A channel starts on remote `remote` (0xFFFFFFFF: none): the first one
    // asks the speaker to play.
    static uint32_t AddChannelCount(uint32_t remote);
    // The last one asks it to mute.
    static uint32_t DecrementChannelCount(uint32_t remote);
    // The speakers' feed, every 6,666,667 ns.
    static void UpdateWiimoteSpeaker(OSAlarm* alarm, OSContext* context);

    void SetUseCompressor(bool use) { m_UseCompressor = use; }
    static const WiiMoteSpeakerInfo& GetSpeaker(uint32_t remote) { return m_WiimoteSpeaker[remote]; }
    static uint32_t GetChannelCount(uint32_t remote) { return m_WiiMoteActiveChannelCount[remote]; }

    // True for a sample header a voice can play: DSP-ADPCM at a rate of
    // kMinSampleRate to kMaxSampleRate Hz, whose data fits in the `available` bytes that
    // hold header and data, and whose loop, when it loops, lies inside the
    // data. Otherwise false, with a line that names `file` (and `offset` in
    // it when not null) and what is wrong.
    static bool CheckSampleHeader(const DSPADPCMHeader& header, uint64_t available, const char* file,
                                  const char* offset);
    // What CheckSampleHeader finds wrong with a header, in words; null when
    // a voice can play it.
    static const char* SampleHeaderProblem(const DSPADPCMHeader& header, uint64_t available);
    // Outside these a rate is no recording's: below, the sound would play
    // as a rumble a quarter of its pitch or lower against the mixer's
    // 32 kHz; above, the voice's pitch ratio would leave its fixed-point
    // range.
    static constexpr uint32_t kMinSampleRate = 8000;
    static constexpr uint32_t kMaxSampleRate = 96000;

private:
    uint32_t ParseDSPFile(XoAL1_ChannelData* data, bool async, bool& done);
    uint32_t ParseBankData(XoAL1_ChannelData* data);
    uint32_t StepDSPFile(XoAL1_ChannelData* data, bool async);
    void UpdateSpeakers();

    OSAlarm m_osAlarm{};
    float m_ViewMatrix[16] = {};
    bool m_UseCompressor = true;
    bool m_LastUseCompressor = true;
    XoAL1_AudioManagerFileLoadState m_amFileLoadState = XoAL1_AudioManagerFileLoadState_Done;
    XoAL0_File2 m_asyncFile;
    uint8_t* m_asyncDataPtr = nullptr;
    int32_t m_asyncFileLength = 0;
    uint32_t m_asyncDataResult = 0; // bytes a synchronous read brought

    static bool m_EnableWiiMotes;
    static WiiMoteSpeakerInfo m_WiimoteSpeaker[kRemotes];
    static uint32_t m_WiiMoteActiveChannelCount[kRemotes];
};
