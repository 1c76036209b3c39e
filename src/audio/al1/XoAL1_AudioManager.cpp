/*
 * Holds the audio library's registries, finds registered objects by name hash, lends out channels
 * and streamers, and advances everything once a frame. Init makes the lists, so it has to run
 * before anything is registered. Items then arrive through the Add calls, and Update carries time
 * from the groups down to channels, streamers, playback items and the reverb. The update items are
 * kept sorted by hash for binary search, whereas the hash lookups in the other lists are linear.
 * Changes to the update list or to an item's dormancy are signalled through a wake count, which
 * lets the frame walk skip sleeping items.
 */
#include "audio/al1/XoAL1_AudioManager.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Error.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_Channel.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al1/XoAL1_MixPreset.h"
#include "audio/al1/XoAL1_Reverb.h"
#include "audio/al1/XoAL1_Streamer.h"

float XoAL1_AudioManager::m_DopplerFactor = 0.3f;

namespace {

// Indexed by CriticalSection, so the order has to follow the enum. An enum entry added without a
// name here would leave a null pointer for CreateCriticalSections to hash.
constexpr const char* kCriticalSectionNames[XoAL1_AudioManager::CS_Count] = {
    "CS_AddAudioBank",    "CS_ChannelList",          "CS_ChannelGroupList", "CS_SubGroupList",
    "CS_MasterGroupList", "CS_UpdateItemsList",      "CS_ChannelDataItemsList", "CS_StreamerList",
    "CS_SoundInfoList",   "CS_MixPresetList",
};

// The first listed item whose name hash is `hash`, or null.
template <typename T>
T* FindByHash(XoAL0_StaticList<T>& list, uint32_t hash)
{
    // A linear search, since these lists are not ordered by hash. When two items share a hash, the
    // earlier place wins.
    for (int32_t i = 0; i < list.GetNumItems(); ++i)
        if (list.get(i)->GetHash() == hash)
            return list.get(i);
    return nullptr;
}

template <typename T>
bool Contains(const XoAL0_StaticList<T>& list, const T* item)
{
    // Compares addresses only and never follows `item`, so a caller can test a pointer before
    // calling anything on it.
    for (int32_t i = 0; i < list.GetNumItems(); ++i)
        if (list.get(i) == item)
            return true;
    return false;
}

// The index of the first update item whose hash is not below `hash`.
int32_t LowerBound(const XoAL0_StaticList<XoAL1_PlaybackItem>& list, uint32_t hash)
{
    // Everything before `low` has a smaller hash, and everything from `high` on does not. With
    // hashes 10, 20, 30, a search for 25 moves low to 2, then high to 2, and returns 2. A search
    // for 40 returns 3, the item count, so callers must check the index before using it.
    int32_t low = 0;
    int32_t high = list.GetNumItems();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (list.get(middle)->GetHash() < hash)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Shared by PauseAll and ResumeAll so that both pick from the same items. The type hash must match
// exactly; items of other types are left running by a pause.
bool IsPausable(const XoAL1_PlaybackItem* item)
{
    return item->GetItemTypeHash() == Hash_XoAL2_Sounder || item->GetItemTypeHash() == Hash_XoAL2_SounderGroup;
}

// The places of the update items a whole walk of one manager's list found
// awake, in order, and the count of wakes they hold for (UpdateWakes):
// until it moves, a frame's walk visits only these. Kept by each thread for
// the manager it walked last; a walk that finds more awake keeps none.
struct AwakePlaces {
    const XoAL1_AudioManager* manager = nullptr;
    uint32_t wakes = 0;
    int32_t count = 0;
    // Only the first `count` entries mean anything.
    int32_t places[64];
};
thread_local AwakePlaces t_awake;

} // namespace

XoAL1_AudioManager::XoAL1_AudioManager(const char* name) : XoAL1_Item(name)
{
    m_ItemTypeHash = Hash_XoAL1_AudioManager;
    // Places remembered for a manager that stood here are not this one's.
    XoAL1_PlaybackItem::NoteUpdateListChange();
}

XoAL1_AudioManager::~XoAL1_AudioManager()
{
    // In a destructor, virtual calls stop at this class, so the release hook reached here is the
    // base one. A derived class with real sections has to release them in its own destructor; the
    // count is then 0 and this call does nothing.
    ReleaseCriticalSections();
    delete m_Reverb; // before the heaps go: it may have come from the main heap
    DestroyHeaps();
    delete m_SystemFlags;
}

uint32_t XoAL1_AudioManager::Init(const XoAL1_AudioManager_Init* init)
{
    m_SystemFlags = nullptr;
    m_SRAMGlobalHeap = m_SRAMGameHeap = m_DataGlobalHeap = m_DataGameHeap = nullptr;
    m_ItemTypeHash = Hash_XoAL1_AudioManager;
    if (init != nullptr) {
        // A list that already exists is left alone, so a repeated Init keeps what is registered
        // and ignores the new capacity.
        const auto create = [](auto& list, uint16_t capacity) {
            if (!list.IsCreated())
                list.Create(capacity);
        };
        create(m_UpdateItems, init->m_MaxUpdateItems);
        create(m_AudioBanks, init->m_MaxAudioBanks);
        create(m_ChannelDataItems, init->m_MaxChannelDataItems);
        create(m_Channels, init->m_MaxChannels);
        create(m_Streamers, init->m_MaxStreamers);
        create(m_SubGroups, init->m_MaxSubGroups);
        create(m_MasterGroups, init->m_MaxMasterGroups);
        create(m_InstanceList, init->m_MaxInstances);
        create(m_ChannelGroups, init->m_MaxChannelGroups);
        create(m_SoundInfos, init->m_MaxSoundInfos);
        create(m_MixPresets, init->m_MaxMixPresets);
        create(m_DelayedFreeStreamers, kDelayedFreeStreamers);
        m_DataSubHeapList = m_SRAMSubHeapList = nullptr;
        m_NumSubHeaps = 0;
        m_HeapStage = XoAL1_AudioManager_HeapStage_Uninitilised;
        m_pLoadingAudioBank = nullptr;
    }
    CreateCriticalSections();
    // Before Reset, which also resets the flags when the platform made some. The base version
    // makes none and leaves the pointer null.
    CreateSystemFlags();
    Reset();
    return 0;
}

// Returns the mix state to its defaults without touching the registries: what was registered stays
// registered.
void XoAL1_AudioManager::Reset()
{
    m_MasterFreqOffset = 1.0f;
    m_MasterVolume = 0;
    m_MasterMute = false;
    XoAL1_PlaybackItem::NoteGroupChange();
    // Makes the next Update call UpdatePlatformListener even if no new listener has been set.
    m_ListenerChanged = true;
    if (m_SystemFlags != nullptr)
        m_SystemFlags->Reset();
    m_NextChannelIndex = 0;
}

// Stops with 1 at the first section whose handle is still 0. The empty base hook never sets a
// handle, so with it the loop ends after one section; Init ignores the result and goes on.
uint32_t XoAL1_AudioManager::CreateCriticalSections()
{
    for (int32_t i = 0; i < CS_Count; ++i) {
        m_CriticalSectionNameList[i] = XoAL0_Hash_String(kCriticalSectionNames[i]);
        InternalCreateCriticalSection(m_CriticalSectionNameList[i], m_CriticalSectionHandleList[i]);
        // Counted before the handle is tested, so ReleaseCriticalSections also covers a section
        // whose creation failed.
        m_NumCriticalSections = i + 1;
        if (m_CriticalSectionHandleList[i] == 0)
            return 1;
    }
    return 0;
}

// An index outside the enum gives 1 and reaches no hook. Section ignores the result, so a walk
// goes ahead whether or not the section was entered.
uint32_t XoAL1_AudioManager::WaitEnterCriticalSection(int32_t index)
{
    if (index < 0 || index >= CS_Count)
        return 1;
    return InternalWaitEnterCriticalSection(m_CriticalSectionHandleList[index]);
}

uint32_t XoAL1_AudioManager::LeaveCriticalSection(int32_t index)
{
    if (index < 0 || index >= CS_Count)
        return 1;
    return InternalLeaveCriticalSection(m_CriticalSectionHandleList[index]);
}

uint32_t XoAL1_AudioManager::ReleaseCriticalSections()
{
    for (int32_t i = 0; i < m_NumCriticalSections; ++i)
        InternalReleaseCriticalSection(m_CriticalSectionHandleList[i]);
    // With the count at 0, a second release does nothing.
    m_NumCriticalSections = 0;
    return 0;
}

uint32_t XoAL1_AudioManager::AddChannel(XoAL1_Channel* channel)
{
    Section section(*this, CS_ChannelList);
    if (FindByHash(m_Channels, channel->GetHash()) != nullptr)
        return 1;
    m_Channels.add_bottom(channel);
    return 0;
}

// Hands back the list's own result, which is how the caller learns that there was no room.
uint32_t XoAL1_AudioManager::AddChannelGroup(XoAL1_ChannelGroup* group)
{
    Section section(*this, CS_ChannelGroupList);
    return m_ChannelGroups.add_bottom(group);
}

uint32_t XoAL1_AudioManager::AddMasterGroup(XoAL1_Group* group)
{
    Section section(*this, CS_MasterGroupList);
    m_MasterGroups.add_bottom(group);
    return 0;
}

uint32_t XoAL1_AudioManager::AddSubGroup(XoAL1_Group* group)
{
    Section section(*this, CS_SubGroupList);
    m_SubGroups.add_bottom(group);
    return 0;
}

uint32_t XoAL1_AudioManager::AddChannelDataItem(XoAL1_ChannelData* data)
{
    Section section(*this, CS_ChannelDataItemsList);
    m_ChannelDataItems.add_bottom(data);
    return 0;
}

uint32_t XoAL1_AudioManager::AddSoundInfo(XoAL1_Item* info)
{
    Section section(*this, CS_SoundInfoList);
    m_SoundInfos.add_bottom(info);
    return 0;
}

uint32_t XoAL1_AudioManager::AddMixPreset(XoAL1_MixPreset* preset)
{
    Section section(*this, CS_MixPresetList);
    m_MixPresets.add_bottom(preset);
    return 0;
}

uint32_t XoAL1_AudioManager::AddAudioBank(XoAL1_AudioBank* bank)
{
    Section section(*this, CS_AddAudioBank);
    m_AudioBanks.add_bottom(bank);
    m_pLoadingAudioBank = bank;
    return 0;
}

uint32_t XoAL1_AudioManager::RemoveAudioBank(XoAL1_AudioBank* bank)
{
    Section section(*this, CS_AddAudioBank);
    m_AudioBanks.remove(bank);
    m_pLoadingAudioBank = nullptr;
    return 0;
}

uint32_t XoAL1_AudioManager::RemoveChannelDataItem(XoAL1_ChannelData* data)
{
    Section section(*this, CS_ChannelDataItemsList);
    m_ChannelDataItems.remove(data);
    return 0;
}

uint32_t XoAL1_AudioManager::AddStreamer(XoAL1_Streamer* streamer)
{
    if (streamer == nullptr)
        return 1;
    Section section(*this, CS_StreamerList);
    if (FindByHash(m_Streamers, streamer->GetHash()) != nullptr)
        return 1;
    m_Streamers.add_bottom(streamer);
    return 0;
}

uint32_t XoAL1_AudioManager::AddUpdateItem(XoAL1_PlaybackItem* item)
{
    Section section(*this, CS_UpdateItemsList);
    // One search answers both questions: whether the hash is listed, and where it belongs. Adding
    // 20 to 10, 30 gives index 1 and the order 10, 20, 30.
    const int32_t index = LowerBound(m_UpdateItems, item->GetHash());
    // An equal hash also returns 0, so the result does not tell the caller whether this object or
    // an earlier one is listed.
    if (index < m_UpdateItems.GetNumItems() && m_UpdateItems.get(index)->GetHash() == item->GetHash())
        return 0;
    m_UpdateItems.insert_at(index, item);
    // The insertion shifts the places after it, so places remembered by UpdateItems would point at
    // the wrong items. This notice makes them stale.
    XoAL1_PlaybackItem::NoteUpdateListChange();
    return 0;
}

XoAL1_PlaybackItem* XoAL1_AudioManager::GetUpdateItem(uint32_t hash)
{
    Section section(*this, CS_UpdateItemsList);
    const int32_t index = LowerBound(m_UpdateItems, hash);
    // The index may equal the item count, for which the list returns null. The test below checks
    // the index first, so the null is never followed.
    XoAL1_PlaybackItem* item = m_UpdateItems.get(index);
    return index < m_UpdateItems.GetNumItems() && item->GetHash() == hash ? item : nullptr;
}

XoAL1_ChannelData* XoAL1_AudioManager::GetChannelDataItem(uint32_t hash)
{
    Section section(*this, CS_ChannelDataItemsList);
    return FindByHash(m_ChannelDataItems, hash);
}

XoAL1_Item* XoAL1_AudioManager::GetSoundInfo(uint32_t hash)
{
    Section section(*this, CS_SoundInfoList);
    return FindByHash(m_SoundInfos, hash);
}

XoAL1_MixPreset* XoAL1_AudioManager::GetMixPreset(uint32_t hash)
{
    Section section(*this, CS_MixPresetList);
    return FindByHash(m_MixPresets, hash);
}

XoAL1_Group* XoAL1_AudioManager::GetGroup(uint32_t hash)
{
    {
        // The inner block leaves this section before the sub groups' one is entered, so the two
        // are not held together.
        Section section(*this, CS_MasterGroupList);
        if (XoAL1_Group* group = FindByHash(m_MasterGroups, hash); group != nullptr)
            return group;
    }
    Section section(*this, CS_SubGroupList);
    return FindByHash(m_SubGroups, hash);
}

uint32_t XoAL1_AudioManager::StopAllItems()
{
    XoOutput("XoA: XoAL1_AudioManager::StopAllItems()\n");
    Section section(*this, CS_UpdateItemsList);
    for (int32_t i = 0; i < m_UpdateItems.GetNumItems(); ++i)
        m_UpdateItems.get(i)->Stop();
    return 0;
}

uint32_t XoAL1_AudioManager::AllocateStreamer(XoAL1_Streamer*& out)
{
    Section section(*this, CS_StreamerList);
    for (int32_t i = 0; i < m_Streamers.GetNumItems(); ++i) {
        XoAL1_Streamer* streamer = m_Streamers.get(i);
        if (streamer->GetStatus() == XoAL1_StreamerStatus_Free) {
            // Claimed in the same section as the status check, so no other caller can be given
            // this streamer in between.
            streamer->Allocate();
            out = streamer;
            return 0;
        }
    }
    // `out` keeps its old value here, whereas AllocateChannel sets its own to null on failure.
    return XoAL0_Error_NoAvailableStreamers;
}

uint32_t XoAL1_AudioManager::ReleaseStreamer(XoAL1_Streamer* streamer)
{
    Section section(*this, CS_StreamerList);
    // Membership is tested by address first, so Deallocate runs only on a registered streamer.
    return Contains(m_Streamers, streamer) ? streamer->Deallocate() : XoAL0_Error_StreamerNotFound;
}

bool XoAL1_AudioManager::AreAllStreamersFree()
{
    Section section(*this, CS_StreamerList);
    for (int32_t i = 0; i < m_Streamers.GetNumItems(); ++i)
        if (m_Streamers.get(i)->GetStatus() != XoAL1_StreamerStatus_Free)
            return false;
    return true;
}

// Parks a streamer until Update finds that it can be released. The waiting list has a fixed 16
// places, not set by Init's capacities, so the caller should look at the result.
uint32_t XoAL1_AudioManager::AddDelayedFreeStreamer(XoAL1_Streamer* streamer)
{
    if (streamer == nullptr)
        return 1;
    return m_DelayedFreeStreamers.add_bottom(streamer);
}

uint32_t XoAL1_AudioManager::ConnectSubToMaster(uint32_t subHash, uint32_t masterHash)
{
    // Both groups are looked up before anything changes, so a missing one leaves the existing
    // connection as it was.
    XoAL1_Group* sub = nullptr;
    {
        Section section(*this, CS_SubGroupList);
        sub = FindByHash(m_SubGroups, subHash);
    }
    XoAL1_Group* master = nullptr;
    {
        Section section(*this, CS_MasterGroupList);
        master = FindByHash(m_MasterGroups, masterHash);
    }
    if (sub == nullptr || master == nullptr)
        return XoAL0_Error_ItemNotFound;
    return sub->SetParentGroup(master);
}

namespace {

// Child and parent from one pass over one list.
uint32_t ConnectWithin(XoAL0_StaticList<XoAL1_Group>& list, uint32_t childHash, uint32_t parentHash)
{
    // The null tests below keep the first match for each hash, as FindByHash does. The caller must
    // already hold the list's section.
    XoAL1_Group* child = nullptr;
    XoAL1_Group* parent = nullptr;
    for (int32_t i = 0; i < list.GetNumItems(); ++i) {
        XoAL1_Group* group = list.get(i);
        if (child == nullptr && group->GetHash() == childHash)
            child = group;
        if (parent == nullptr && group->GetHash() == parentHash)
            parent = group;
    }
    if (child == nullptr || parent == nullptr)
        return XoAL0_Error_ItemNotFound;
    return child->SetParentGroup(parent);
}

} // namespace

uint32_t XoAL1_AudioManager::ConnectMasterToMaster(uint32_t childHash, uint32_t parentHash)
{
    Section section(*this, CS_MasterGroupList);
    return ConnectWithin(m_MasterGroups, childHash, parentHash);
}

uint32_t XoAL1_AudioManager::ConnectSubToSub(uint32_t childHash, uint32_t parentHash)
{
    Section section(*this, CS_SubGroupList);
    return ConnectWithin(m_SubGroups, childHash, parentHash);
}

uint32_t XoAL1_AudioManager::DuckGroups(const XoAL1_GroupDuckInfo* infos, uint32_t count, uint16_t steps,
                                        bool restore)
{
    if (infos == nullptr)
        return 0;
    uint32_t result = 0;
    for (uint32_t i = 0; i < count; ++i) {
        XoAL1_Group* group = GetGroup(infos[i].m_hashGroup);
        if (group == nullptr) {
            // Remembered while the loop goes on, so one unknown name does not keep the remaining
            // groups from ducking.
            result = XoAL0_Error_ItemNotFound;
            continue;
        }
        // A restore ignores the volume in the entry and heads for 0, the level without ducking,
        // over the same number of steps. The same table can therefore serve both directions.
        group->SetDuckVolume(restore ? 0 : infos[i].m_volume, steps);
    }
    return result;
}

uint32_t XoAL1_AudioManager::ResetAllDucking()
{
    for (XoAL0_StaticList<XoAL1_Group>* list : {&m_MasterGroups, &m_SubGroups})
        for (int32_t i = 0; i < list->GetNumItems(); ++i)
            list->get(i)->ResetDucking();
    return 0;
}

uint32_t XoAL1_AudioManager::DoesEventExist(uint32_t eventId)
{
    // The list holds pointers to ids, so the values behind them are compared.
    for (int32_t i = 0; i < m_InstanceList.GetNumItems(); ++i)
        if (*m_InstanceList.get(i) == eventId)
            return 1;
    return 0;
}

void XoAL1_AudioManager::SetMasterReverbVolume(uint32_t unit, bool wet, float volume)
{
    if (m_Reverb != nullptr)
        m_Reverb->SetTargetMasterVolume(unit, wet, volume);
}

// Muting never overwrites the stored volume, so unmuting brings the earlier level straight back.
uint16_t XoAL1_AudioManager::GetMasterVolume() const { return m_MasterMute ? kXoSilentLevel : m_MasterVolume; }

void XoAL1_AudioManager::SetMasterMute(bool mute)
{
    m_MasterMute = mute;
    XoAL1_PlaybackItem::NoteGroupChange();
}

uint32_t XoAL1_AudioManager::AllocateChannel(XoAL1_Channel*& out, StolenCallback callback, void* context,
                                             uint32_t groupHash, int32_t priority)
{
    // A negative priority opts out of channel groups. Once a group with slots is found its answer
    // is final: a failure there does not fall back to the round-robin search. Only the group
    // receives the callback and context; a round-robin channel is handed out without them.
    if (priority >= 0) {
        XoAL1_ChannelGroup* group = nullptr;
        {
            Section section(*this, CS_ChannelGroupList);
            group = FindByHash(m_ChannelGroups, groupHash);
        }
        // A group without slots cannot serve anyone: the request goes round-robin.
        if (group != nullptr && group->HasSlots())
            return group->AllocateChannel(callback, context, out, priority);
    }
    // With no channels the loop body never runs, so the remainder by `count` never divides by
    // zero.
    const int32_t count = m_Channels.GetNumItems();
    for (int32_t i = 0; i < count; ++i) {
        // Starts at the remembered place and wraps round once. With 4 channels and a next index of
        // 3 the order is 3, 0, 1, 2; if 3 is busy and 0 is free, 0 is handed out and the next
        // search starts at 1.
        const int32_t index = (m_NextChannelIndex + i) % count;
        XoAL1_Channel* channel = m_Channels.get(index);
        if (channel->GetStatus() == XoAL1_ChannelStatus_Free) {
            m_NextChannelIndex = static_cast<uint16_t>((index + 1) % count);
            channel->Allocate();
            out = channel;
            return 0;
        }
    }
    out = nullptr;
    return XoAL0_Error_NoAvailableChannels;
}

uint32_t XoAL1_AudioManager::ReleaseChannel(XoAL1_Channel* channel, uint32_t groupHash)
{
    // A group that is found decides the release alone. A hash of 0, or one that names no group,
    // falls through to the main list, where the channel has to be a member.
    if (groupHash != 0) {
        Section section(*this, CS_ChannelGroupList);
        if (XoAL1_ChannelGroup* group = FindByHash(m_ChannelGroups, groupHash); group != nullptr)
            return group->ReleaseChannel(channel);
    }
    Section section(*this, CS_ChannelList);
    return Contains(m_Channels, channel) ? channel->Deallocate() : XoAL0_Error_ChannelNotFound;
}

uint32_t XoAL1_AudioManager::InstanceEvent(uint32_t hash)
{
    // The lookup's section has been left by the time this returns, so the duplication below runs
    // outside it.
    XoAL1_PlaybackItem* item = GetUpdateItem(hash);
    if (item == nullptr)
        return 0;
    // The first request for an item finds no parent: the item becomes its own parent and can be
    // returned itself. Later requests find that parent and return the hash of a fresh copy,
    // numbered by AddInstance.
    if (XoAL1_PlaybackItem* parent = item->GetInstancingParent(); parent != nullptr) {
        XoAL1_PlaybackItem* copy = item->Duplicate(parent->AddInstance());
        if (copy == nullptr)
            return 0;
        // A copy shares the original's parent rather than becoming one, so instancing a copy draws
        // its number from the same parent.
        copy->SetInstancingParent(parent);
        return copy->GetHash();
    }
    item->SetInstancingParent(item);
    return item->InstanceChildren() == 1 ? item->GetHash() : 0;
}

uint32_t XoAL1_AudioManager::PauseAll()
{
    // The reverb is muted before the items pause and, in ResumeAll, unmuted after they resume, so
    // it stays silent during both changes.
    if (m_Reverb != nullptr)
        m_Reverb->Mute();
    Section section(*this, CS_UpdateItemsList);
    for (int32_t i = 0; i < m_UpdateItems.GetNumItems(); ++i)
        if (XoAL1_PlaybackItem* item = m_UpdateItems.get(i); IsPausable(item))
            item->Pause();
    return 0;
}

void XoAL1_AudioManager::ApplyGroupVolumes()
{
    {
        Section section(*this, CS_ChannelList);
        for (int32_t i = 0; i < m_Channels.GetNumItems(); ++i)
            m_Channels.get(i)->UpdateGroupVolumes();
    }
    Section section(*this, CS_StreamerList);
    for (int32_t i = 0; i < m_Streamers.GetNumItems(); ++i)
        m_Streamers.get(i)->UpdateGroupVolumes();
}

uint32_t XoAL1_AudioManager::ResumeAll()
{
    Section section(*this, CS_UpdateItemsList);
    // PauseAll makes no exception for pre-buffered streams, but here they are passed over and do
    // not receive Resume.
    for (int32_t i = 0; i < m_UpdateItems.GetNumItems(); ++i)
        if (XoAL1_PlaybackItem* item = m_UpdateItems.get(i); IsPausable(item) && !item->IsStreamPreBuffered())
            item->Resume();
    if (m_Reverb != nullptr)
        m_Reverb->UnMute();
    return 0;
}

uint32_t XoAL1_AudioManager::LoadChannelData(XoAL1_ChannelData* data, bool async, bool& done)
{
    // Folds every failure code into 1. The base ParseFileFormat always fails, so loading works
    // only where a platform overrides it.
    return ParseFileFormat(data, nullptr, async, done) != 0 ? 1 : 0;
}

uint32_t XoAL1_AudioManager::LoadChannelDataFromSource(XoAL1_ChannelData* data, const char* /*fileName*/, bool async,
                                                       bool& done)
{
    // The file name is not used; the load depends on `data` alone. For null data the result is 1
    // and `done` is left unset.
    return data != nullptr ? LoadChannelData(data, async, done) : 1;
}

uint32_t XoAL1_AudioManager::Update(uint32_t elapsedMs)
{
    // Stored before anything advances, because the getters offer the step and its inverse to
    // whatever updates below. A step of 16 ms gives an inverse of 0.0625.
    m_UpdateTimeDelta = elapsedMs;
    // An update of no time (the first one) has no rate.
    m_InverseTimeDelta = elapsedMs != 0 ? 1.0f / static_cast<float>(elapsedMs) : 0.0f;
    // Drawn ahead of all the updates below, so the displays show the state from before this
    // frame's step.
    if (m_bDebugAudioFullScreen)
        DrawFullScreenDebug();
    if (m_bDebugGroups)
        DrawGroupDebug();

    // Walked with the list's own iterator, so that remove_current can drop an entry without
    // upsetting the walk. Streamers that cannot be released yet stay for a later frame.
    m_DelayedFreeStreamers.reset_iterate();
    for (XoAL1_Streamer* streamer = m_DelayedFreeStreamers.next(); streamer != nullptr;
         streamer = m_DelayedFreeStreamers.next()) {
        if (!streamer->CanBeReleased())
            continue;
        {
            Section section(*this, CS_StreamerList);
            // Only a streamer still registered is deallocated; either way it leaves the waiting
            // list.
            if (Contains(m_Streamers, streamer))
                streamer->Deallocate();
        }
        m_DelayedFreeStreamers.remove_current();
    }

    uint32_t result = 0;
    // Update does not clear this flag, so the call repeats each frame until something else clears
    // it. A failure skips groups, channels and streamers for the frame, while items and the reverb
    // still run.
    if (m_ListenerChanged)
        result = UpdatePlatformListener();
    if (result == 0) {
        const auto updateAll = [elapsedMs, this](auto& list, CriticalSection index) {
            Section section(*this, index);
            for (int32_t i = 0; i < list.GetNumItems(); ++i)
                list.get(i)->Update(elapsedMs);
        };
        // Groups come before channels and streamers, so that these work with the group levels of
        // this frame and not the last.
        updateAll(m_MasterGroups, CS_MasterGroupList);
        updateAll(m_SubGroups, CS_SubGroupList);
        updateAll(m_Channels, CS_ChannelList);
        updateAll(m_Streamers, CS_StreamerList);
    }
    UpdateItems(elapsedMs);
    if (m_Reverb != nullptr && m_Reverb->Update(elapsedMs) != 0)
        result = 1;
    // Cleared last, so a reset requested before the update is visible to everything in it and
    // lasts one frame. A request made during the update is cleared here too.
    m_bResetDoppler = false;
    return result;
}

void XoAL1_AudioManager::UpdateItems(uint32_t elapsedMs)
{
    Section section(*this, CS_UpdateItemsList);
    // Taken before any item runs, so that a later comparison reveals any wake caused by the
    // updates themselves.
    const uint32_t wakes = XoAL1_PlaybackItem::UpdateWakes();
    // Every awake item from place `from` on, in order, each found as the
    // walk reaches it: an update may wake a later item, which is then
    // updated in the same frame. The search between updates keeps the list
    // in registers.
    const auto walk = [&](int32_t from, auto&& found) {
        const auto awake = [](const XoAL1_PlaybackItem* item) { return !item->IsUpdateDormant(); };
        for (int32_t i = m_UpdateItems.find_from(from, awake); i < m_UpdateItems.GetNumItems();
             i = m_UpdateItems.find_from(i + 1, awake)) {
            // Noted before the update, so an item that goes dormant during it still has its place
            // recorded; a frame using the remembered places checks dormancy again.
            found(i);
            m_UpdateItems.get(i)->Update(elapsedMs);
        }
    };
    AwakePlaces& remembered = t_awake;
    if (remembered.manager == this && remembered.wakes == wakes) {
        // No item has woken and the list is as it was: the items awake are
        // among the remembered ones, which the same walk would find.
        for (int32_t k = 0; k < remembered.count; ++k) {
            const int32_t i = remembered.places[k];
            XoAL1_PlaybackItem* item = m_UpdateItems.get(i);
            if (item->IsUpdateDormant())
                continue;
            item->Update(elapsedMs);
            // A wake may concern an item between the remembered places, so the rest of the list is
            // searched in full. With places 2, 5, 9, if item 5 wakes item 7, the walk from 6 finds
            // 7 and then 9. An item woken at an earlier place waits for the next frame, when the
            // changed count forces a whole walk.
            if (XoAL1_PlaybackItem::UpdateWakes() != wakes) {
                walk(i + 1, [](int32_t) {});
                return;
            }
        }
        return;
    }
    // Collected locally, so the remembered set is replaced only once the walk has proved complete.
    int32_t places[std::size(AwakePlaces{}.places)];
    int32_t count = 0;
    walk(0, [&](int32_t i) {
        if (count < static_cast<int32_t>(std::size(places)))
            places[count] = i;
        // Counts on past the array's end so that the check below notices the overflow: 65 awake
        // items store 64 places, reach 65, and nothing is kept.
        ++count;
    });
    // A wake during the walk may have roused an item already passed, which would be missing from
    // the places. Keeping nothing makes the next frame search the whole list.
    if (count > static_cast<int32_t>(std::size(places)) || XoAL1_PlaybackItem::UpdateWakes() != wakes)
        return;
    remembered.manager = this;
    remembered.wakes = wakes;
    remembered.count = count;
    std::copy_n(places, count, remembered.places);
}

void XoAL1_AudioManager::SetDebugDisplays(bool fullScreen, bool groups, bool streamerStats)
{
    m_bDebugAudioFullScreen = fullScreen;
    m_bDebugGroups = groups;
    m_bDebugStreamerStats = streamerStats;
}
