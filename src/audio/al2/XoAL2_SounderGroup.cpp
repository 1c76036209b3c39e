/*
 * Plays a set of other noises as one event, with m_PerfType choosing which members start and when.
 * Start selects by kind, Update carries on the kinds that need time (delay, chain, cross-fade),
 * and Stop, Pause and Resume reach every member. The kind's state lives in m_PerfInfo, a union,
 * and each entry carries a second union with the member's own data; m_PerfType tells which part of
 * both may be read. The kind is therefore set before members are added, because AddNoise fills an
 * entry for the kind of that moment.
 */
#include "audio/al2/XoAL2_SounderGroup.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"

namespace {

XoAL2_SounderGroup_PerfInfo_Union DefaultPerfInfo(XoAL2_SounderGroup_PerfType type)
{
    XoAL2_SounderGroup_PerfInfo_Union info{};
    switch (type) {
    case XoAL2_SounderGroup_PerfType_XFade:
        info.xfade = {0.0f, 65535.0f, 0};
        break;
    case XoAL2_SounderGroup_PerfType_Random:
        // A last index of -1 equals no real index, so the no-repeat rule excludes nothing on the
        // first draw; a probability of 100 skips the roll in StartRandom.
        info.random = {XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle, -1, true, 100};
        break;
    case XoAL2_SounderGroup_PerfType_Sequence:
        info.sequence = {0, true, false};
        break;
    case XoAL2_SounderGroup_PerfType_Delay:
        info.delay = {0, false};
        break;
    case XoAL2_SounderGroup_PerfType_Chain:
        info.chain = {nullptr, 0};
        break;
    case XoAL2_SounderGroup_PerfType_Index:
        info.index = {XoAL2_SounderGroup_PerfInfo_IndexType_Index, 0};
        break;
    }
    return info;
}

XoAL2_SounderGroup_NoisePerfInfo_Union DefaultNoisePerfInfo(XoAL2_SounderGroup_PerfType type)
{
    XoAL2_SounderGroup_NoisePerfInfo_Union info{};
    switch (type) {
    case XoAL2_SounderGroup_PerfType_Delay:
        info.delay = {0, false};
        break;
    case XoAL2_SounderGroup_PerfType_Random:
        info.random = {100, false};
        break;
    case XoAL2_SounderGroup_PerfType_XFade:
        // Rises from 0 to 1000, holds full level to 2000 and falls to silence at 3000. A parameter
        // of 500 gives level 0.5, and at 1500 the member sounds at its own pitch.
        info.xfade = {{0.0f, 1000.0f, 2000.0f, 3000.0f}, {0.0f, 1.0f, 1.0f, 0.0f}, 1500.0f, true};
        break;
    default:
        break;
    }
    return info;
}

} // namespace

// The union is filled for the sequence kind because m_PerfType starts as sequence; the two
// defaults have to change together. The type hash set in the body is what lets Holds and AddNoise
// cast a noise to a group.
XoAL2_SounderGroup::XoAL2_SounderGroup(const char* name, XoAL1_AudioManager* manager)
    : XoAL2_Noise(name, manager), m_PerfInfo(DefaultPerfInfo(XoAL2_SounderGroup_PerfType_Sequence))
{
    m_ItemTypeHash = Hash_XoAL2_SounderGroup;
}

XoAL2_SounderGroup::XoAL2_SounderGroup(uint32_t hash, XoAL1_AudioManager* manager)
    : XoAL2_Noise(hash, manager), m_PerfInfo(DefaultPerfInfo(XoAL2_SounderGroup_PerfType_Sequence))
{
    m_ItemTypeHash = Hash_XoAL2_SounderGroup;
}

XoAL2_SounderGroup::~XoAL2_SounderGroup()
{
    for (Entry* entry : m_NoiseEntries)
        XoAL0_Release(entry);
}

uint32_t XoAL2_SounderGroup::SetPlaybackType(XoAL2_SounderGroup_PerfType type)
{
    if (GetStatus() != XoAL2_Noise_Status_Stopped)
        return 1;
    // Setting the kind it already has keeps the current state, such as the sequence position,
    // instead of resetting it to defaults.
    if (type == m_PerfType)
        return 0;
    m_PerfType = type;
    m_PerfInfo = DefaultPerfInfo(type);
    return 0;
}

// Searches nested groups depth first. The recursion ends because AddNoise refuses a member that
// would close a loop.
bool XoAL2_SounderGroup::Holds(const XoAL2_Noise* noise) const
{
    for (const Entry* entry : m_NoiseEntries) {
        if (entry->noise == noise)
            return true;
        if (entry->noise->GetItemTypeHash() == Hash_XoAL2_SounderGroup &&
            static_cast<const XoAL2_SounderGroup*>(entry->noise)->Holds(noise))
            return true;
    }
    return false;
}

uint32_t XoAL2_SounderGroup::AddNoise(XoAL2_Noise* noise, uint32_t position)
{
    if (noise == nullptr)
        return 1;
    // A group inside itself would start and stop itself without end.
    if (noise == this ||
        (noise->GetItemTypeHash() == Hash_XoAL2_SounderGroup && static_cast<XoAL2_SounderGroup*>(noise)->Holds(this)))
        return 1;
    const int32_t count = m_NoiseEntries.GetSize();
    // -1 stands for the front. The back of an empty list also comes out as -1, so both positions
    // agree there. With three members, position 2 inserts after the last one and position 3 is
    // refused.
    int32_t after = -1;
    if (position == kAddAtBack)
        after = count - 1;
    else if (position != kAddAtFront && position >= static_cast<uint32_t>(count))
        return 1;
    else if (position != kAddAtFront)
        after = static_cast<int32_t>(position);
    // The channel type may only change on a silent noise, so a playing one is stopped first.
    if (noise->GetType() != GetType()) {
        if (noise->IsPlaying())
            noise->Stop();
        noise->SetType(GetType());
    }
    Entry* entry = XoAL0_NewArray<Entry>(1, XoAllocationPool_A, 4);
    if (entry == nullptr)
        return 1;
    entry->noisePerfInfo = DefaultNoisePerfInfo(m_PerfType);
    entry->noise = noise;
    // Until the list accepts it, the entry belongs to this method alone and has to be released
    // here.
    if (!m_NoiseEntries.InsertAfter(after, entry)) {
        XoAL0_Release(entry);
        return 1;
    }
    return 0;
}

// The same noise may be added twice, and then this finds the first entry only. The pointer leads
// into the entry itself, so writes take effect at once and it is good only as long as the entry
// is.
XoAL2_SounderGroup_NoisePerfInfo_Union* XoAL2_SounderGroup::GetNoisePerfInfo(const XoAL2_Noise* noise)
{
    for (Entry* entry : m_NoiseEntries)
        if (entry->noise == noise)
            return &entry->noisePerfInfo;
    return nullptr;
}

XoAL2_SounderGroup_NoisePerfInfo_Union* XoAL2_SounderGroup::GetLastNoisePerfInfo()
{
    Entry* last = m_NoiseEntries.Get(m_NoiseEntries.GetSize() - 1);
    return last != nullptr ? &last->noisePerfInfo : nullptr;
}

// Callers rely on the null past the end: AdvanceChain reads it as the end of the chain, StartIndex
// as a parameter that names no member.
XoAL2_Noise* XoAL2_SounderGroup::GetNoise(uint32_t index) const
{
    if (index >= static_cast<uint32_t>(m_NoiseEntries.GetSize()))
        return nullptr;
    return m_NoiseEntries.Get(static_cast<int32_t>(index))->noise;
}

void XoAL2_SounderGroup::Prepare(XoAL2_Noise& member)
{
    if (member.GetType() != GetType()) {
        if (member.IsPlaying())
            member.Stop();
        member.SetType(GetType());
    }
    // Only the placement that the channel type uses is handed on: position and distances for the
    // 3D kinds, pan for 2D, nothing for direct.
    switch (GetType()) {
    case XoAL1_ChannelType_3D:
    case XoAL1_ChannelType_2DDistance:
        member.SetPosition(GetPosition(), GetVelocity());
        member.SetMinMaxDistance(GetMinDistance(), GetMaxDistance());
        break;
    case XoAL1_ChannelType_2D:
        member.SetPan(GetPan());
        break;
    case XoAL1_ChannelType_Direct:
        break;
    }
    // This replaces whatever level the member had, which is why ProcessXFade sets its faded level
    // again after calling Prepare.
    member.SetVolume(XoAddLevels(GetBaseVolume(), GetVolume()));
    member.SetGroup(GetGroup());
    member.SetUseWiimote(m_useWiiMote);
    member.SetPreBufferStreamer(m_PreBufferStreamer);
}

uint32_t XoAL2_SounderGroup::PrepareAndStart(XoAL2_Noise& member)
{
    Prepare(member);
    return member.Start();
}

void XoAL2_SounderGroup::StopAllMembers()
{
    for (Entry* entry : m_NoiseEntries)
        entry->noise->Stop();
}

// The base start comes first and its result is not used, so the group's own state is set before
// any member starts. The result stays 1 unless a kind's branch replaces it.
uint32_t XoAL2_SounderGroup::Start()
{
    XoAL2_Noise::Start();
    uint32_t result = 1;
    if (m_NoiseEntries.GetSize() != 0) {
        switch (m_PerfType) {
        case XoAL2_SounderGroup_PerfType_Chain: {
            StopAllMembers();
            XoAL2_Noise* first = GetNoise(0);
            // The first member is index 0, so the chain goes on from index 1 when UpdateChain
            // finds this one finished.
            m_PerfInfo.chain = {first, 1};
            result = first->Start();
            break;
        }
        case XoAL2_SounderGroup_PerfType_Delay:
            // All flags are cleared before any member starts, since they still hold the last run.
            // Members without a delay start here; the others wait for UpdateDelay, which skips
            // those marked as played.
            for (Entry* entry : m_NoiseEntries)
                entry->noisePerfInfo.delay.m_Played = false;
            for (Entry* entry : m_NoiseEntries) {
                if (entry->noisePerfInfo.delay.m_DelayValue == 0) {
                    PrepareAndStart(*entry->noise);
                    entry->noisePerfInfo.delay.m_Played = true;
                }
            }
            m_PerfInfo.delay = {0, true};
            result = 0;
            break;
        case XoAL2_SounderGroup_PerfType_Sequence: {
            XoAL2_SounderGroup_PerfInfo_Sequence& sequence = m_PerfInfo.sequence;
            // The index is checked when used, not when advanced. With three members, the third
            // start leaves it at 3 and the fourth start wraps it to 0.
            if (sequence.m_NextItemIndex >= static_cast<uint32_t>(m_NoiseEntries.GetSize()))
                sequence.m_NextItemIndex = 0;
            XoAL2_Noise* member = GetNoise(sequence.m_NextItemIndex++);
            result = PrepareAndStart(*member);
            // The new member is already running when the others are stopped. The test compares
            // noises, not entries, so a noise listed twice does not stop itself.
            if (!sequence.m_bMultiplay)
                for (Entry* entry : m_NoiseEntries)
                    if (entry->noise != member)
                        entry->noise->Stop();
            break;
        }
        case XoAL2_SounderGroup_PerfType_Random:
            result = StartRandom();
            break;
        case XoAL2_SounderGroup_PerfType_Index:
            result = StartIndex();
            break;
        case XoAL2_SounderGroup_PerfType_XFade:
            // Everything goes silent first; ProcessXFade then raises the members whose envelope
            // covers the parameter. Members already playing there are not restarted.
            for (Entry* entry : m_NoiseEntries)
                entry->noise->SetVolume(kXoSilentLevel);
            result = ProcessXFade(false);
            break;
        }
    }
    // The remote choice serves this start only. Members that Update starts later get -1 unless it
    // is set again.
    m_useWiiMote = -1;
    return result;
}

uint32_t XoAL2_SounderGroup::Stop()
{
    StopAllMembers();
    if (m_PerfType == XoAL2_SounderGroup_PerfType_Delay)
        m_PerfInfo.delay.m_Started = false;
    // With the reset flag on, the next start begins at member 0. Starting or triggering again
    // without a stop is what moves through the sequence.
    if (m_PerfType == XoAL2_SounderGroup_PerfType_Sequence && m_PerfInfo.sequence.m_ResetIndexOnStop)
        m_PerfInfo.sequence.m_NextItemIndex = 0;
    return XoAL2_Noise::Stop();
}

uint32_t XoAL2_SounderGroup::Pause()
{
    const uint32_t result = XoAL2_Noise::Pause();
    for (Entry* entry : m_NoiseEntries)
        entry->noise->Pause();
    return result;
}

uint32_t XoAL2_SounderGroup::Resume()
{
    const uint32_t result = XoAL2_Noise::Resume();
    for (Entry* entry : m_NoiseEntries)
        entry->noise->Resume();
    return result;
}

uint32_t XoAL2_SounderGroup::Update(uint32_t elapsedMs)
{
    XoAL2_Noise::Update(elapsedMs);
    // A paused group waits: its schedule starts nothing until it resumes.
    const bool started = GetStatus() == XoAL2_Noise_Status_Started;
    switch (m_PerfType) {
    case XoAL2_SounderGroup_PerfType_Delay:
        if (started && m_PerfInfo.delay.m_Started)
            UpdateDelay(elapsedMs);
        break;
    case XoAL2_SounderGroup_PerfType_Chain:
        if (started)
            UpdateChain();
        break;
    case XoAL2_SounderGroup_PerfType_XFade:
        if (started)
            ProcessXFade(false);
        break;
    default:
        // Clearing the flag with no member playing loses nothing: these kinds start members
        // through PrepareAndStart, which hands over the current level.
        if (m_VolumeChange) {
            for (Entry* entry : m_NoiseEntries) {
                if (entry->noise->IsPlaying()) {
                    Prepare(*entry->noise);
                    break;
                }
            }
            m_VolumeChange = false;
        }
        break;
    }
    return 0;
}

// Starts each member once the summed time reaches its delay. With updates of 16 ms, a delay of 500
// is met on the 32nd update, at 512. The group stops itself when no member is waiting and none is
// playing.
void XoAL2_SounderGroup::UpdateDelay(uint32_t elapsedMs)
{
    XoAL2_SounderGroup_PerfInfo_Delay& delay = m_PerfInfo.delay;
    delay.m_MasterDelay += elapsedMs;
    bool waiting = false;
    for (Entry* entry : m_NoiseEntries) {
        XoAL2_SoundGroup_NoisePerfInfo_Delay& member = entry->noisePerfInfo.delay;
        if (member.m_Played)
            continue;
        if (member.m_DelayValue <= delay.m_MasterDelay) {
            PrepareAndStart(*entry->noise);
            // Set whatever the start returned, so a member that fails is not tried again in this
            // run.
            member.m_Played = true;
        } else {
            waiting = true;
        }
    }
    if (waiting)
        return;
    for (const Entry* entry : m_NoiseEntries)
        if (entry->noise->IsPlaying())
            return;
    XoOutput("XoAL2_SounderGroup::Update - Stopping sounder group\n");
    Stop();
}

bool XoAL2_SounderGroup::AdvanceChain()
{
    XoAL2_SounderGroup_PerfInfo_Chain& chain = m_PerfInfo.chain;
    XoAL2_Noise* next = GetNoise(chain.m_NextItemIndex);
    if (next == nullptr)
        return false;
    PrepareAndStart(*next);
    // Recorded even if the start failed; the next UpdateChain then finds it not playing and moves
    // on. At the end of the list neither field changes.
    chain.m_PlayingItem = next;
    ++chain.m_NextItemIndex;
    return true;
}

// Moves on when the current member has ended. With two members the index goes from 1 to 2, and
// once the second ends GetNoise(2) is null and the group stops.
void XoAL2_SounderGroup::UpdateChain()
{
    const XoAL2_Noise* playing = m_PerfInfo.chain.m_PlayingItem;
    if (playing != nullptr && playing->IsPlaying())
        return;
    if (!AdvanceChain())
        Stop();
}

uint32_t XoAL2_SounderGroup::Trigger()
{
    if (GetStatus() == XoAL2_Noise_Status_Stopped)
        return 0;
    // For the other kinds a trigger is another start: a sequence takes its next member, a random
    // group draws again.
    if (m_PerfType != XoAL2_SounderGroup_PerfType_Chain) {
        Start();
        return 0;
    }
    if (XoAL2_Noise* playing = m_PerfInfo.chain.m_PlayingItem; playing != nullptr) {
        if (playing->IsPlaying())
            playing->Stop();
        // The result can be ignored: after the last member, the next UpdateChain finds nothing
        // playing and nothing left, and stops the group.
        AdvanceChain();
    }
    return 0;
}

bool XoAL2_SounderGroup::IsPlaying() const
{
    if (GetStatus() == XoAL2_Noise_Status_Started) {
        // These kinds can be active with every member silent: a cross-fade outside all envelopes,
        // a chain between two members, a delay still running. Asking the members alone would
        // report them as finished.
        if (IsTimerEnabled() || m_PerfType == XoAL2_SounderGroup_PerfType_XFade ||
            m_PerfType == XoAL2_SounderGroup_PerfType_Chain ||
            (m_PerfType == XoAL2_SounderGroup_PerfType_Delay && m_PerfInfo.delay.m_Started))
            return true;
    }
    for (const Entry* entry : m_NoiseEntries)
        if (entry->noise->IsPlaying())
            return true;
    return IsLocationControlEnabled() && IsLocationControlWanted();
}

// True only if at least one member plays and every playing member is buffered; silent members are
// not asked.
bool XoAL2_SounderGroup::IsStreamPreBuffered() const
{
    bool preBuffered = false;
    for (const Entry* entry : m_NoiseEntries) {
        if (!entry->noise->IsPlaying())
            continue;
        if (!entry->noise->IsStreamPreBuffered())
            return false;
        preBuffered = true;
    }
    return preBuffered;
}

uint32_t XoAL2_SounderGroup::SetPosition(const XoVector3& position, const XoVector3& velocity)
{
    // A dropped move drops its velocity too, and neither the group nor its members see it.
    if (IsSmallMove(position))
        return 0;
    XoAL2_Noise::SetPosition(position, velocity);
    uint32_t result = 0;
    for (Entry* entry : m_NoiseEntries)
        if (entry->noise->SetPosition(position, velocity) != 0)
            result = 1;
    return result;
}

uint32_t XoAL2_SounderGroup::SetPan(float pan)
{
    XoAL2_Noise::SetPan(pan);
    uint32_t result = 0;
    for (Entry* entry : m_NoiseEntries)
        if (entry->noise->SetPan(pan) != 0)
            result = 1;
    return result;
}

uint32_t XoAL2_SounderGroup::SetMinMaxDistance(float minimum, float maximum)
{
    // If the group itself refuses the range, no member is touched. If a member refuses it, the
    // members before it keep the new range.
    if (const uint32_t result = XoAL2_Noise::SetMinMaxDistance(minimum, maximum); result != 0)
        return result;
    for (Entry* entry : m_NoiseEntries)
        if (const uint32_t result = entry->noise->SetMinMaxDistance(minimum, maximum); result != 0)
            return result;
    return 0;
}

void XoAL2_SounderGroup::DopplerEnable(bool enable)
{
    XoAL2_Noise::DopplerEnable(enable);
    for (Entry* entry : m_NoiseEntries)
        entry->noise->DopplerEnable(enable);
}

// Here 0 means failure and 1 success, the reverse of Start or AddNoise. An empty group succeeds.
uint32_t XoAL2_SounderGroup::InstanceChildren()
{
    for (const Entry* entry : m_NoiseEntries)
        if (m_AudioManager->InstanceEvent(entry->noise->GetHash()) == 0)
            return 0;
    return 1;
}

XoAL1_PlaybackItem* XoAL2_SounderGroup::Duplicate(uint16_t index)
{
    uint32_t hash = 0;
    if (!ClaimInstanceName(index, "XoA: XoAL2_SounderGroup::Duplicate() - SounderGroup already exists\n", hash))
        return nullptr;
    auto* copy =
        new (1, XoAllocationPool_A, alignof(XoAL2_SounderGroup)) XoAL2_SounderGroup(hash, m_AudioManager);
    if (copy == nullptr)
        return nullptr;
    // The blocks first: the members then keep the channel type they have.
    CopyNoiseInto(*copy);
    // The kind has to be set before the members are added, as AddNoise reads it to fill each
    // entry.
    copy->m_PerfType = m_PerfType;
    copy->m_PerfInfo = m_PerfInfo;
    // The copied pointer names a member of the original; left in place, a trigger on the copy
    // could stop the original's sound.
    if (m_PerfType == XoAL2_SounderGroup_PerfType_Chain)
        copy->m_PerfInfo.chain.m_PlayingItem = nullptr;
    // Adding at the back keeps the order, and makes the last entry the one that receives this
    // member's data.
    for (const Entry* entry : m_NoiseEntries) {
        const uint32_t instance = m_AudioManager->InstanceEvent(entry->noise->GetHash());
        XoAL1_PlaybackItem* item = instance != 0 ? m_AudioManager->GetUpdateItem(instance) : nullptr;
        XoAL2_Noise* member = item != nullptr ? item->AsNoise() : nullptr;
        if (member == nullptr || copy->AddNoise(member, kAddAtBack) != 0) {
            // Deleting the copy releases its entries but not the member instances made so far.
            delete copy;
            return nullptr;
        }
        *copy->GetLastNoisePerfInfo() = entry->noisePerfInfo;
    }
    m_AudioManager->AddUpdateItem(copy);
    return copy;
}
