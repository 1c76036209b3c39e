/*
 * Binds the shared channel state machine to one AX voice playing DSP-ADPCM data. Assign, Release,
 * Pause and Resume run the base method first and stop at its error, so the voice is touched only
 * after the status check has passed. Assign acquires the voice, Start fills its parameters from
 * the data's header, applies pitch and gains and sets it running, and Release frees it. m_Voice
 * can become null between calls, because AX may take the voice back through AXVoiceCallback, so
 * the methods test it before use.
 */
#include "audio/al1/XoAL1_Channel_Wii.h"

#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "platform/audio/DSPADPCM.h"
#include "platform/os/HostArena.h"

namespace {

constexpr uint32_t kVoicePriority = 15;
constexpr uint32_t kStreamVoicePriority = 31;
constexpr uint16_t kUnity = 0x8000;
constexpr float kMixerRate = 32000.0f;
// Nibbles of the 64-KB ring a streamed voice plays.
constexpr uint32_t kRingNibbles = 131071;

} // namespace

XoAL1_Channel_Wii::XoAL1_Channel_Wii(const char* name, XoAL1_AudioManager* manager) : XoAL1_Channel(name, manager)
{
    Reset();
}

XoAL1_Channel_Wii::~XoAL1_Channel_Wii()
{
    if (m_Voice != nullptr)
        AXFreeVoice(m_Voice);
}

void XoAL1_Channel_Wii::Reset()
{
    XoAL1_Channel::Reset();
    // The pointer is dropped without AXFreeVoice, so a held voice has to be given back through
    // Release before this call.
    m_Voice = nullptr;
    m_VolumeEnvelope = {kUnity, 0};
    m_VolumeMix = AXPBMIX{};
    m_VolumeMix.vL = m_VolumeMix.vR = kUnity;
    m_RemoteMix = AXPBRMTMIX{};
    m_wiiMoteIndex = m_wiiMoteIndexTracking = -1;
    m_Paused = false;
}

uint32_t XoAL1_Channel_Wii::Assign(XoAL1_ChannelData* data, XoAL1_ChannelType type)
{
    if (const uint32_t result = XoAL1_Channel::Assign(data, type); result != 0)
        return result;
    if (m_Voice != nullptr) {
        XoOutput("Error - Can not assign voice when voice already exists\n");
        return 1;
    }
    m_Voice = AXAcquireVoice(kVoicePriority, AXVoiceCallback, this);
    if (m_Voice == nullptr) {
        XoOutput("XoA: WARNING! Voice Acquisition failed!\n");
        m_Status = XoAL1_ChannelStatus_Allocated;
        return 1;
    }
    // Priority 31 instead of 15 keeps a request at 15 from outranking a streamed voice.
    if (data->m_Streaming)
        AXSetVoicePriority(m_Voice, kStreamVoicePriority);
    return 0;
}

uint32_t XoAL1_Channel_Wii::Release()
{
    if (const uint32_t result = XoAL1_Channel::Release(); result != 0)
        return result;
    if (m_Voice != nullptr)
        AXFreeVoice(m_Voice);
    m_Voice = nullptr;
    m_wiiMoteIndex = -1;
    if (m_wiiMoteIndexTracking >= 0) {
        XoAL1_AudioManager_Wii::DecrementChannelCount(static_cast<uint32_t>(m_wiiMoteIndexTracking));
        m_wiiMoteIndexTracking = -1;
    }
    return 0;
}

uint32_t XoAL1_Channel_Wii::Start()
{
    // The base call sets Starting, which the setters below need: while the status is Allocated
    // they return 1 without touching the voice.
    XoAL1_Channel::Start();
    if (m_Voice == nullptr) {
        const XoAL1_PlaybackItem* parent = GetParentPlaybackItem();
        XoOutput("XoA: XoAL1_Channel_Wii::Start() - Warning No voice assigned to channel '%s'", GetName());
        if (parent != nullptr)
            XoOutput(" - Noise '%s'\n", parent->GetName());
        else
            XoOutput("\n");
        return 1;
    }
    if (GetDataPtr() == nullptr || PrepareVoiceADPCM(GetDataPtr(), m_Voice) != 0) {
        XoOutput("XoA: XoAL1_Channel_Wii::Start() - the sample data of channel '%s' cannot be played\n", GetName());
        // Back to Stopped, the one status from which Release can free the voice.
        XoAL1_Channel::Stop();
        return 1;
    }
    // Must follow PrepareVoiceADPCM, which writes the header's own rate into the voice; this
    // replaces it with the base frequency times the current scale.
    SetPlatformFrequencyOffset();
    SetPlatformPan();
    SetPlatformPosition();
    SetPlatformVolume();
    m_Paused = false;
    AXSetVoiceState(m_Voice, AX_PB_STATE_RUN);
    // Set here without waiting for Update; m_StatusHardware stays at StartRequested until Update
    // sees the voice running.
    m_Status = XoAL1_ChannelStatus_Started;
    return 0;
}

uint32_t XoAL1_Channel_Wii::Stop()
{
    XoAL1_Channel::Stop();
    m_Paused = false;
    if (m_Voice == nullptr) {
        XoOutput("XoA: Warning! No voice assigned to channel\n");
        return 0;
    }
    m_VolumeMix.vL = m_VolumeMix.vR = 0;
    AXSetVoiceMix(m_Voice, &m_VolumeMix);
    AXSetVoiceState(m_Voice, AX_PB_STATE_STOP);
    return 0;
}

uint32_t XoAL1_Channel_Wii::Pause()
{
    if (const uint32_t result = XoAL1_Channel::Pause(); result != 0)
        return result;
    if (m_Voice == nullptr)
        return 1;
    // The voice state itself is the same for a pause and an end, so m_Paused marks this stop as a
    // pause and lets Resume restart the voice; m_PauseHardware below is what the base Update polls
    // to confirm it.
    m_Paused = true;
    AXSetVoiceState(m_Voice, AX_PB_STATE_STOP);
    m_PauseHardware = true;
    return 0;
}

uint32_t XoAL1_Channel_Wii::Resume()
{
    if (const uint32_t result = XoAL1_Channel::Resume(); result != 0)
        return result;
    if (m_Voice == nullptr)
        return 1;
    if (m_Paused) {
        m_Paused = false;
        AXSetVoiceState(m_Voice, AX_PB_STATE_RUN);
        m_PauseHardware = false;
    }
    return 0;
}

uint32_t XoAL1_Channel_Wii::Update(uint32_t elapsedMs)
{
    XoAL1_Channel::Update(elapsedMs);
    const bool running = m_Voice != nullptr && m_Voice->pb.state == AX_PB_STATE_RUN;
    // The voice can stop by itself at the end of its data or be taken away by the mixer; both end
    // the channel here, while a pause does not.
    if ((m_Status == XoAL1_ChannelStatus_Started || m_Status == XoAL1_ChannelStatus_Stopping) &&
        (m_Voice == nullptr || (!m_Paused && !running)))
        m_Status = XoAL1_ChannelStatus_Stopped;
    return 0;
}

uint32_t XoAL1_Channel_Wii::GetPlatformPlaybackStatus()
{
    return m_Voice != nullptr && m_Voice->pb.state == AX_PB_STATE_RUN ? 1 : 0;
}

uint32_t XoAL1_Channel_Wii::GetPlatformPlaybackPosition()
{
    if (m_Voice == nullptr || m_Status <= XoAL1_ChannelStatus_Stopped)
        return 0;
    // Voice addresses count nibbles, two to a byte: 600 nibbles past the loop address give 300
    // bytes.
    m_PlaybackPosition = (m_Voice->pb.addr.currentAddress - m_Voice->pb.addr.loopAddress) / 2;
    return m_PlaybackPosition;
}

uint32_t XoAL1_Channel_Wii::SetPlatformFrequencyOffset()
{
    if (XoAL1_Channel::SetPlatformFrequencyOffset() != 0 || m_Voice == nullptr)
        return 1;
    const XoAL1_ChannelData* data = GetDataPointer();
    // The ratio is source samples per mixer sample: 48,000 Hz at scale 1.0 gives 1.5.
    AXSetVoiceSrcRatio(m_Voice, data->m_BaseFrequency * GetCumulativeFrequencyScale() / kMixerRate);
    return 0;
}

uint32_t XoAL1_Channel_Wii::ApplyGains()
{
    if (GetDataPointer() == nullptr || m_Status <= XoAL1_ChannelStatus_Allocated)
        return 1;
    m_VolumeChange = m_PanChange = m_PositionVelocityChange = false;
    return WiiCalcAndSetVolume();
}

// The nibble address of the sample data behind the header: the data's arena
// address, past its 96-byte header, twice.
uint32_t XoAL1_Channel_Wii::DataNibbleBase() const
{
    return (ToArenaAddress(GetDataPtr()) + kDSPHeaderSize) * 2;
}

uint32_t XoAL1_Channel_Wii::SetEndMarker(uint32_t offset)
{
    if (m_Voice == nullptr)
        return 1;
    AXSetVoiceEndAddr(m_Voice, DataNibbleBase() + offset);
    return 0;
}

uint32_t XoAL1_Channel_Wii::SetFinalEndMarker(uint32_t offset)
{
    if (m_Voice == nullptr)
        return 1;
    AXSetVoiceEndAddr(m_Voice, DataNibbleBase() + offset);
    AXSetVoiceLoop(m_Voice, 0);
    return 0;
}

uint32_t XoAL1_Channel_Wii::ResetEndMarker()
{
    if (m_Voice == nullptr)
        return 1;
    // 64 KB hold 65,536 * 2 = 131,072 nibbles; the end address names the last one played, hence
    // 131,071.
    AXSetVoiceEndAddr(m_Voice, DataNibbleBase() + kRingNibbles);
    return 0;
}

uint32_t XoAL1_Channel_Wii::SetADPCMLoop(uint16_t predScale)
{
    if (m_Voice == nullptr)
        return 1;
    const AXPBADPCMLOOP loop = {predScale, 0, 0};
    AXSetVoiceAdpcmLoop(m_Voice, &loop);
    return 0;
}

uint32_t XoAL1_Channel_Wii::PrepareVoiceADPCM(const uint8_t* headerBytes, AXVPB* voice)
{
    const XoAL1_ChannelData* data = GetDataPointer();
    // A size of exactly 96 passes here but leaves 0 nibbles, so the address checks below reject it
    // before the byte behind the header is read.
    if (headerBytes == nullptr || voice == nullptr || data == nullptr || data->m_DataSize < kDSPHeaderSize)
        return 1;
    const DSPADPCMHeader header = DSPLoadHeader(headerBytes);
    // Every address the voice may reach must lie in the header's nibbles and
    // in the buffer behind it.
    const uint64_t bufferNibbles = (uint64_t{data->m_DataSize} - kDSPHeaderSize) * 2;
    const uint64_t nibbles = header.num_adpcm_nibbles < bufferNibbles ? header.num_adpcm_nibbles : bufferNibbles;
    // For example, 1,120 bytes of data leave (1,120 - 96) * 2 = 2,048 nibbles, so the highest
    // address allowed is 2,047, and a header claiming more than 2,048 nibbles is refused too.
    if (header.sa >= nibbles || header.ea >= nibbles || header.ca >= nibbles ||
        uint64_t{header.num_adpcm_nibbles} > bufferNibbles)
        return 1;

    const uint32_t base = DataNibbleBase();
    const AXPBADDR addr = {static_cast<uint16_t>(m_Loop ? 1 : 0), header.format, base + header.sa, base + header.ea,
                           base + header.ca};
    AXPBADPCM adpcm{};
    for (int i = 0; i < 8; ++i) {
        adpcm.a[i][0] = header.coef[2 * i];
        adpcm.a[i][1] = header.coef[2 * i + 1];
    }
    adpcm.gain = header.gain;
    // The first byte behind the header is the predictor/scale of the first ADPCM frame.
    adpcm.pred_scale = headerBytes[kDSPHeaderSize];
    AXPBADPCMLOOP loop{};
    if (m_Loop)
        loop = {header.lps, header.lyn1, header.lyn2};
    // The ratio in 16.16 fixed point, split into whole and fraction: 48,000 * 65,536 / 32,000 =
    // 98,304, or 1 and 0x8000. A 32-bit product would wrap above 65,535 Hz, hence the 64-bit
    // factor.
    const AXPBSRC src = {static_cast<uint16_t>(header.sample_rate * 65536ull / 32000 >> 16),
                         static_cast<uint16_t>(header.sample_rate * 65536ull / 32000), 0};
    AXSetVoiceSrcType(voice, AX_SRC_TYPE_LINEAR);
    AXSetVoiceType(voice, AX_PB_TYPE_STREAM);
    AXSetVoiceAddr(voice, &addr);
    AXSetVoiceAdpcm(voice, &adpcm);
    AXSetVoiceAdpcmLoop(voice, &loop);

    SetReverbSends();
    AXSetVoiceMix(voice, &m_VolumeMix);
    AXSetVoiceVe(voice, &m_VolumeEnvelope);

    // m_wiiMoteIndex is a one-time request: it must be set through SetControllerIndex before
    // Start, is used up below, and moves to m_wiiMoteIndexTracking so that Release can count it
    // down.
    if (m_wiiMoteIndex < 0) {
        AXSetVoiceRmtOn(voice, 0);
    } else {
        AXSetVoiceRmtOn(voice, 1);
        m_RemoteMix = AXPBRMTMIX{};
        uint16_t* gains[4][2] = {{&m_RemoteMix.vMain0, &m_RemoteMix.vAux0},
                                 {&m_RemoteMix.vMain1, &m_RemoteMix.vAux1},
                                 {&m_RemoteMix.vMain2, &m_RemoteMix.vAux2},
                                 {&m_RemoteMix.vMain3, &m_RemoteMix.vAux3}};
        if (m_wiiMoteIndex < 4)
            *gains[m_wiiMoteIndex][0] = *gains[m_wiiMoteIndex][1] = kUnity;
        AXSetVoiceRmtMix(voice, &m_RemoteMix);
        if (m_wiiMoteIndexTracking >= 0)
            XoAL1_AudioManager_Wii::DecrementChannelCount(static_cast<uint32_t>(m_wiiMoteIndexTracking));
        m_wiiMoteIndexTracking = m_wiiMoteIndex;
        XoAL1_AudioManager_Wii::AddChannelCount(static_cast<uint32_t>(m_wiiMoteIndexTracking));
        m_wiiMoteIndex = -1;
    }
    AXSetVoiceSrc(voice, &src);
    return 0;
}

void XoAL1_Channel_Wii::AXVoiceCallback(AXVPB* voice)
{
    auto* channel = static_cast<XoAL1_Channel_Wii*>(voice->userContext);
    // AX has already taken the voice back, so it is forgotten here and neither Release nor the
    // destructor frees it again.
    channel->m_Voice = nullptr;
    XoOutput("XoA: XoAL1_Channel_Wii::AXVoiceCallback() AX dropped voice on - Channel '%s'", channel->GetName());
    if (XoAL1_PlaybackItem* parent = channel->GetParentPlaybackItem(); parent != nullptr) {
        XoOutput(" - Noise '%s'\n", parent->GetName());
        parent->Stop();
    } else {
        XoOutput("\n");
    }
}
