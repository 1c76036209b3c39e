/*
 * Plays one piece of channel data through a channel or streamer borrowed from the audio manager.
 * Start draws the values for this play, borrows what the data needs unless it is already held,
 * marks the noise started and configures the target before starting it. Setters store their value
 * in the sounder and pass it to whatever is held, so a value set while idle is there for the next
 * start. Update notices a sound that has ended and calls Stop, which gives the channel or streamer
 * back. m_PreAllocated follows the held pointer and must change together with it.
 */
#include "audio/al2/XoAL2_Sounder.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Error.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Channel.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Streamer.h"

namespace {

constexpr float kRandMax = 32767.0f;

// The enum value is a bit index, not a mask: Pan is 2, so it tests the bit with value 4.
bool HasBit(uint32_t mask, XoAL2_Sounder_RandomParamType bit) { return (mask >> bit & 1u) != 0; }

// The channel no longer sounds: never started, ended or stopped.
bool IsIdle(const XoAL1_Channel& channel)
{
    const XoAL1_ChannelStatus status = channel.GetStatus();
    return status == XoAL1_ChannelStatus_Free || status == XoAL1_ChannelStatus_Allocated ||
           status == XoAL1_ChannelStatus_Stopped;
}

bool IsIdle(const XoAL1_Streamer& streamer)
{
    const XoAL1_StreamerStatus status = streamer.GetStatus();
    return status == XoAL1_StreamerStatus_Free || status == XoAL1_StreamerStatus_Allocated ||
           status == XoAL1_StreamerStatus_Stopped;
}

bool IsIdleOrDeallocating(const XoAL1_Streamer& streamer)
{
    return IsIdle(streamer) || streamer.GetStatus() == XoAL1_StreamerStatus_Deallocating;
}

// Where a channel or streamer sounds, by its type: 2D by pan, 2DDistance by
// pan and distance, 3D by position and distance, direct not at all.
void ApplyPlacement(XoAL1_PlaybackItem& target, const XoAL1_PlaybackItem& source, float pan)
{
    // The target's own type decides, not the source's, so the type has to be right before this is
    // called.
    const XoAL1_ChannelType type = target.GetType();
    if (type == XoAL1_ChannelType_2D || type == XoAL1_ChannelType_2DDistance)
        target.SetPan(pan);
    if (type == XoAL1_ChannelType_3D || type == XoAL1_ChannelType_2DDistance) {
        target.SetPosition(source.GetPosition(), source.GetVelocity());
        target.SetMinMaxDistance(source.GetMinDistance(), source.GetMaxDistance());
    }
}

// Only 2D and 2DDistance sounds can be panned.
uint32_t PanByType(XoAL1_PlaybackItem& target, float pan)
{
    const XoAL1_ChannelType type = target.GetType();
    if (type != XoAL1_ChannelType_2D && type != XoAL1_ChannelType_2DDistance)
        return 1;
    return target.SetPan(pan);
}

} // namespace

XoAL2_Sounder::XoAL2_Sounder(const char* name, XoAL1_AudioManager* manager) : XoAL2_Noise(name, manager)
{
    m_ItemTypeHash = Hash_XoAL2_Sounder;
}

XoAL2_Sounder::XoAL2_Sounder(uint32_t hash, XoAL1_AudioManager* manager) : XoAL2_Noise(hash, manager)
{
    m_ItemTypeHash = Hash_XoAL2_Sounder;
}

XoAL2_Sounder::~XoAL2_Sounder()
{
    // The channel is stopped directly because Stop does nothing for a noise that is neither
    // started nor paused, and something may be held in that state too.
    if (m_Channel != nullptr) {
        m_Channel->Stop();
        m_Channel->Release();
        GiveBackChannel();
    }
    if (m_Streamer != nullptr) {
        m_Streamer->Stop();
        // The manager frees it once it can be released.
        if (ReleaseStreamer() != 0)
            m_AudioManager->AddDelayedFreeStreamer(m_Streamer);
    }
}

// The attenuation, frequency and pan ranges are used by the next start whose random mask has their
// bit set; a sound already playing is not changed.
void XoAL2_Sounder::SetRandomAttenuation(uint16_t minimum, uint16_t maximum)
{
    m_LocalData_Sounder.m_RandAttenuationMin = minimum;
    m_LocalData_Sounder.m_RandAttenuationMax = maximum;
}

void XoAL2_Sounder::SetRandomFrequencyOffset(float minimum, float maximum)
{
    m_LocalData_Sounder.m_RandFreqMin = minimum;
    m_LocalData_Sounder.m_RandFreqMax = maximum;
}

void XoAL2_Sounder::SetRandomPan(float minimum, float maximum)
{
    m_LocalData_Sounder.m_RandPanMin = minimum;
    m_LocalData_Sounder.m_RandPanMax = maximum;
}

void XoAL2_Sounder::SetRandomDelay(float minimum, float maximum)
{
    m_LocalData_Sounder.m_RandDelayMin = minimum;
    m_LocalData_Sounder.m_RandDelayMax = maximum;
}

XoAL2_Sounder::StartValues XoAL2_Sounder::DrawStartValues() const
{
    const LocalData_Sounder& r = m_LocalData_Sounder;
    const LocalData_PlayBackItem& d = m_LocalData_PlaybackItem;
    // Without random bits, the two frequency factors multiply, the two levels add up, and the pan
    // is used as set.
    StartValues values{d.m_BaseFrequencyOffset * d.m_FrequencyOffset, XoAddLevels(d.m_BaseVolume, d.m_Volume),
                       d.m_Pan};
    if (HasBit(r.m_RandomMask, XoAL2_Sounder_RandomParamType_Attenuation)) {
        // Signed: a range written low to high gives levels inside it too.
        const int32_t span = static_cast<int32_t>(r.m_RandAttenuationMin) - r.m_RandAttenuationMax;
        // A draw of 0 gives the maximum and 32767 the minimum: with a minimum of 600 and a maximum
        // of 200, a draw of 16383 gives 200 + 199 = 399. For draws up to 32767 the product stays
        // within int32_t, since 65535 * 32767 is 2147385345.
        const int32_t attenuation = r.m_RandAttenuationMax + span * Xo_rand() / 32767;
        // The drawn attenuation is added to the set levels, whereas a drawn frequency or pan below
        // replaces the set value altogether.
        values.volume = XoAddLevels(XoAddLevels(d.m_BaseVolume, d.m_Volume), static_cast<uint32_t>(attenuation));
    }
    if (HasBit(r.m_RandomMask, XoAL2_Sounder_RandomParamType_FrequencyOffset))
        values.frequency =
            r.m_RandFreqMin + (r.m_RandFreqMax - r.m_RandFreqMin) * static_cast<float>(Xo_rand()) / kRandMax;
    if (HasBit(r.m_RandomMask, XoAL2_Sounder_RandomParamType_Pan))
        values.pan = r.m_RandPanMin + (r.m_RandPanMax - r.m_RandPanMin) * static_cast<float>(Xo_rand()) / kRandMax;
    return values;
}

uint32_t XoAL2_Sounder::AllocateStreamer()
{
    XoAL1_Streamer* streamer = nullptr;
    if (m_AudioManager->AllocateStreamer(streamer) != 0 || streamer == nullptr)
        return 1;
    if (streamer->Assign(GetDataPointer(), GetType()) != 0) {
        // The streamer is handed back before m_Streamer is set, so a failed assignment leaves the
        // sounder holding nothing.
        m_AudioManager->ReleaseStreamer(streamer);
        return 1;
    }
    m_Streamer = streamer;
    m_PreAllocated = XoAL2_Sounder_PreAlloc_StreamAllocated;
    // Update makes an idle sounder dormant, so it has to be woken once it holds something;
    // otherwise the end of the sound would go unnoticed.
    WakeForUpdates();
    return 0;
}

uint32_t XoAL2_Sounder::AllocateChannel()
{
    XoAL1_Channel* channel = nullptr;
    // The manager gets the callback with this sounder as its context, so that it can take the
    // channel back; ChannelCallback casts the context straight to XoAL2_Sounder, so nothing else
    // may be passed.
    if (m_AudioManager->AllocateChannel(channel, ChannelCallback, this, GetChannelGroupHash(), GetPriority()) != 0 ||
        channel == nullptr)
        return 1;
    if (channel->Assign(GetDataPointer(), GetType()) != 0) {
        m_AudioManager->ReleaseChannel(channel, GetChannelGroupHash());
        return 1;
    }
    channel->SetParentPlaybackItem(this);
    m_Channel = channel;
    m_PreAllocated = XoAL2_Sounder_PreAlloc_ChannelAllocated;
    WakeForUpdates();
    return 0;
}

uint32_t XoAL2_Sounder::Start()
{
    const StartValues values = DrawStartValues();
    const XoAL1_ChannelData* data = GetDataPointer();
    if (data == nullptr)
        return 1;
    // A channel or streamer still held is used again, so starting a sounder that is already
    // playing does not borrow a second one.
    if (data->m_Streaming ? m_Streamer == nullptr && AllocateStreamer() != 0
                          : m_Channel == nullptr && AllocateChannel() != 0)
        return 1;
    // This comes after the borrowing, so a start that finds no channel leaves the status alone,
    // and before StartChannel, whose failure path calls Stop and needs a started noise to give the
    // channel back.
    XoAL2_Noise::Start();
    return data->m_Streaming ? StartStreamer(values) : StartChannel(values);
}

uint32_t XoAL2_Sounder::StartStreamer(const StartValues& values)
{
    XoAL1_Streamer& streamer = *m_Streamer;
    streamer.SetFrequencyOffset(values.frequency);
    streamer.SetVolume(values.volume);
    streamer.SetGroup(GetGroup());
    streamer.DopplerEnable(m_DopplerEnable);
    ApplyPlacement(streamer, *this, values.pan);
    streamer.SetLoop(GetLoop());
    uint32_t result = 0;
    if (m_PreBufferStreamer) {
        // Pre-buffering holds for one start; the flag has to be set again for the next.
        m_PreBufferStreamer = false;
        result = streamer.StartPreBuffered();
    } else {
        result = streamer.Start();
    }
    return result != 0 ? 1 : 0;
}

uint32_t XoAL2_Sounder::StartChannel(const StartValues& values)
{
    XoAL1_Channel& channel = *m_Channel;
    channel.SetFrequencyOffset(values.frequency);
    channel.SetVolume(values.volume);
    channel.SetGroup(GetGroup());
    channel.SetMute(GetMute());
    channel.DopplerEnable(m_DopplerEnable);
    channel.InitDoppler();
    // The sounder's type may have changed since the channel was assigned. The channel is stopped
    // before it is switched, and ApplyPlacement follows because it chooses by the channel's type.
    if (channel.GetType() != GetType()) {
        channel.Stop();
        channel.SetType(GetType());
    }
    ApplyPlacement(channel, *this, values.pan);
    channel.SetLoop(GetLoop());
    channel.SetControllerIndex(m_useWiiMote);
    // The remote is used up here, even if the start below fails, so a later start plays on none
    // unless one is chosen again.
    m_useWiiMote = -1;
    if (channel.Start() != 0) {
        Stop();
        return 1;
    }
    return 0;
}

void XoAL2_Sounder::GiveBackChannel()
{
    // If the manager refuses, the pointer and m_PreAllocated stay as they are, and the channel
    // still counts as held.
    if (m_AudioManager->ReleaseChannel(m_Channel, GetChannelGroupHash()) != 0)
        return;
    m_Channel->SetParentPlaybackItem(nullptr);
    m_Channel = nullptr;
    m_PreAllocated = XoAL2_Sounder_PreAlloc_NotAllocated;
}

uint32_t XoAL2_Sounder::ReleaseStreamer()
{
    // Release takes two steps, first the streamer's own and then the manager's. The pointer is
    // dropped only when both succeed, so a refused release can be tried again.
    uint32_t result = m_Streamer->Release();
    if (result == XoAL0_Error_NoError)
        result = m_AudioManager->ReleaseStreamer(m_Streamer);
    if (result == XoAL0_Error_NoError) {
        m_Streamer = nullptr;
        m_PreAllocated = XoAL2_Sounder_PreAlloc_NotAllocated;
        return 0;
    }
    return result == XoAL0_Error_StreamerIsNotReadyToBeReleasedYet || result == XoAL0_Error_StreamerIsNotReleased ? 2
                                                                                                                 : 1;
}

uint32_t XoAL2_Sounder::Stop()
{
    // The base changes the status first and refuses unless the noise is started or paused, so a
    // second Stop does not touch the channel or streamer.
    if (XoAL2_Noise::Stop() != 0)
        return 1;
    if (m_PreAllocated == XoAL2_Sounder_PreAlloc_ChannelAllocated && m_Channel != nullptr) {
        if (m_Channel->Stop() != 0)
            return 1;
        if (m_Channel->Release() == 0)
            GiveBackChannel();
    }
    if (m_PreAllocated == XoAL2_Sounder_PreAlloc_StreamAllocated && m_Streamer != nullptr) {
        if (m_Streamer->Stop() != 0)
            return 1;
        switch (ReleaseStreamer()) {
        case 0:
            break;
        case 2:
            // Stop still succeeds here; the streamer stays held, which keeps Update from going
            // dormant, and UpdateHeld retries until the release goes through.
            m_ReleaseStreamerOnUpdate = true;
            break;
        default:
            return 1;
        }
    }
    return 0;
}

uint32_t XoAL2_Sounder::Update(uint32_t elapsedMs)
{
    // Most sounders hold nothing and wait for nothing, most frames: the
    // manager passes them by until a channel, a stream or location control
    // wakes them.
    if (m_Channel == nullptr && m_Streamer == nullptr && !IsWaitingForRange()) {
        m_UpdateDormant = true;
        return 0;
    }
    return UpdateHeld(elapsedMs);
}

uint32_t XoAL2_Sounder::UpdateHeld(uint32_t elapsedMs)
{
    XoAL2_Noise::Update(elapsedMs);
    // The status is read after the base update, because its timer or location control may just
    // have changed it.
    const bool started = GetStatus() == XoAL2_Noise_Status_Started;
    // Started but idle means the sample ran to its end on its own. A paused sounder fails the
    // first test and keeps its channel.
    if (m_Channel != nullptr && started && IsIdle(*m_Channel) && Stop() != 0)
        return 1;
    if (m_Streamer != nullptr) {
        // An owed release is checked before the status, since the Stop that left it owing has
        // already ended the started state.
        if (m_ReleaseStreamerOnUpdate) {
            if (ReleaseStreamer() == 0)
                m_ReleaseStreamerOnUpdate = false;
        } else if (started && IsIdle(*m_Streamer) && Stop() != 0) {
            return 1;
        }
    }
    return 0;
}

uint32_t XoAL2_Sounder::Pause()
{
    if (XoAL2_Noise::Pause() != 0)
        return 1;
    if (m_Channel != nullptr)
        return m_Channel->Pause();
    if (m_Streamer != nullptr)
        return m_Streamer->Pause();
    return 1;
}

uint32_t XoAL2_Sounder::Resume()
{
    // The base resumes only a paused noise. A pre-buffered start leaves the noise started, so its
    // stream is resumed inside this refusal branch.
    if (XoAL2_Noise::Resume() != 0) {
        // A stream started pre-buffered waits paused for this call.
        if (IsStreamPreBuffered())
            m_Streamer->Resume();
        return 1;
    }
    if (m_Channel != nullptr)
        return m_Channel->Resume();
    if (m_Streamer != nullptr)
        return m_Streamer->Resume();
    return 1;
}

uint32_t XoAL2_Sounder::Trigger()
{
    // The result of the start is dropped, so a trigger that found no data or no channel still
    // returns 0.
    Start();
    return 0;
}

bool XoAL2_Sounder::IsPlaying() const
{
    if (m_PreAllocated == XoAL2_Sounder_PreAlloc_NotAllocated)
        return false;
    // Paused counts as playing; a timed sounder plays between its triggers.
    if (GetStatus() != XoAL2_Noise_Status_Started || IsTimerEnabled())
        return true;
    // The answer comes from the channel itself, so it turns false as soon as the sample ends, even
    // before Update has given the channel back.
    if (m_Channel != nullptr)
        return !IsIdle(*m_Channel);
    if (m_Streamer != nullptr)
        return !IsIdleOrDeallocating(*m_Streamer);
    return false;
}

bool XoAL2_Sounder::IsStreamPreBuffered() const { return m_Streamer != nullptr && m_Streamer->IsStreamPreBuffered(); }

uint32_t XoAL2_Sounder::SetLoop(bool loop)
{
    // The flag is stored even when the channel refuses it below with 1, so the next start uses it.
    // A streamer that is playing is passed over without an error.
    XoAL2_Noise::SetLoop(loop);
    if (m_Channel != nullptr) {
        // The loop of a sounding channel cannot change.
        if (m_Channel->GetStatus() > XoAL1_ChannelStatus_Stopped)
            return 1;
        return m_Channel->SetLoop(loop) != 0 ? 1 : 0;
    }
    if (m_Streamer != nullptr && IsIdleOrDeallocating(*m_Streamer))
        m_Streamer->SetLoop(loop);
    return 0;
}

uint32_t XoAL2_Sounder::SetVolume(uint16_t level)
{
    XoAL1_PlaybackItem::SetVolume(level);
    // The held target gets the sum of own and base level. An attenuation drawn at the start is not
    // part of it, so setting the volume during play replaces the drawn level.
    const uint16_t sum = XoAddLevels(GetVolume(), GetBaseVolume());
    uint32_t result = 0;
    if (m_Streamer != nullptr && m_Streamer->SetVolume(sum) != 0)
        result = 1;
    if (m_Channel != nullptr && m_Channel->SetVolume(sum) != 0)
        result = 1;
    return result;
}

uint32_t XoAL2_Sounder::SetFrequencyOffset(float factor)
{
    if (XoAL1_PlaybackItem::SetFrequencyOffset(factor) != 0)
        return 1;
    uint32_t result = 0;
    if (m_Streamer != nullptr && m_Streamer->SetFrequencyOffset(factor) != 0)
        result = 1;
    if (m_Channel != nullptr && m_Channel->SetFrequencyOffset(factor) != 0)
        result = 1;
    return result;
}

uint32_t XoAL2_Sounder::SetPosition(const XoVector3& position, const XoVector3& velocity)
{
    // A dropped move is not stored either, so small steps add up: at 0.2 per call along one axis,
    // the third call is 0.6 away and goes through. The velocity of a dropped call is lost with it.
    if (IsSmallMove(position))
        return 0;
    XoAL1_PlaybackItem::SetPosition(position, velocity);
    // The cast gives both branches the common base type, which the conditional operator needs; a
    // channel goes before a streamer.
    XoAL1_PlaybackItem* target = m_Channel != nullptr ? static_cast<XoAL1_PlaybackItem*>(m_Channel) : m_Streamer;
    if (target == nullptr)
        return 0;
    const XoAL1_ChannelType type = target->GetType();
    if (type == XoAL1_ChannelType_3D || type == XoAL1_ChannelType_2DDistance)
        return target->SetPosition(position, velocity);
    XoOutput("XoA: Can not set position on a non-3D channel type");
    return 1;
}

uint32_t XoAL2_Sounder::SetPan(float pan)
{
    // The pan is stored before any test, so it serves the next start even when nothing is sounding
    // or the result is 1.
    XoAL1_PlaybackItem::SetPan(pan);
    if (m_Channel != nullptr && m_Channel->GetDataPointer() != nullptr && m_Channel->GetDataPointer()->IsDataValid()) {
        const XoAL1_ChannelStatus status = m_Channel->GetStatus();
        if (status == XoAL1_ChannelStatus_Stopped || status == XoAL1_ChannelStatus_Stopping)
            return 0;
        // A stereo sample has no pan.
        if (GetDataPointer() != nullptr && GetDataPointer()->GetNumChannels() > 1)
            return 1;
        return PanByType(*m_Channel, pan);
    }
    if (m_Streamer != nullptr && m_Streamer->GetStatus() != XoAL1_StreamerStatus_Stopped &&
        m_Streamer->GetStatus() != XoAL1_StreamerStatus_Stopping)
        return PanByType(*m_Streamer, pan);
    return 0;
}

uint32_t XoAL2_Sounder::SetMute(bool mute)
{
    XoAL1_PlaybackItem::SetMute(mute);
    uint32_t result = 0;
    if (m_Streamer != nullptr && m_Streamer->SetMute(mute) != 0)
        result = 1;
    if (m_Channel != nullptr && m_Channel->SetMute(mute) != 0)
        result = 1;
    return result;
}

uint32_t XoAL2_Sounder::SetMinMaxDistance(float minimum, float maximum)
{
    // A range the base refuses is not passed on. With nothing held the result is 0, and
    // ApplyPlacement hands the stored distances over at the next start.
    if (const uint32_t result = XoAL1_PlaybackItem::SetMinMaxDistance(minimum, maximum); result != 0)
        return result;
    const XoAL1_ChannelData* data = GetDataPointer();
    if (data != nullptr && data->m_Streaming)
        return m_Streamer != nullptr ? m_Streamer->SetMinMaxDistance(minimum, maximum) : 0;
    return m_Channel != nullptr ? m_Channel->SetMinMaxDistance(minimum, maximum) : 0;
}

uint32_t XoAL2_Sounder::SetChannelType(XoAL1_ChannelType type)
{
    // Only the sounder's type changes here; a held channel keeps its own until StartChannel stops
    // and switches it.
    SetType(type);
    return m_Channel != nullptr && m_Channel->GetType() != type ? 1 : 0;
}

void XoAL2_Sounder::ChannelCallback(void* context)
{
    auto* sounder = static_cast<XoAL2_Sounder*>(context);
    // The manager already has the channel, so it must not be stopped or released from here;
    // forgetting it is enough, and IsPlaying then answers false.
    sounder->m_Channel = nullptr;
    sounder->m_PreAllocated = XoAL2_Sounder_PreAlloc_NotAllocated;
}

XoAL1_PlaybackItem* XoAL2_Sounder::Duplicate(uint16_t index)
{
    uint32_t hash = 0;
    if (!ClaimInstanceName(index, "XoA: XoAL2_Sounder::Duplicate() - Sounder already exists\n", hash))
        return nullptr;
    auto* copy = new (1, XoAllocationPool_A, alignof(XoAL2_Sounder)) XoAL2_Sounder(hash, m_AudioManager);
    if (copy == nullptr)
        return nullptr;
    // The copy takes over the random ranges and mask but no channel or streamer; it borrows its
    // own when it is started.
    copy->m_LocalData_Sounder = m_LocalData_Sounder;
    CopyNoiseInto(*copy);
    // The copy is registered last, once its data is filled in, and from then on its name counts as
    // taken.
    m_AudioManager->AddUpdateItem(copy);
    return copy;
}
