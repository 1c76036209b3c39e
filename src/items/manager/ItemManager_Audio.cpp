// The items' sound pools: for each audio item name of the item profiles a
// few pre-instanced sets of the kind's sound events, lent to the items that
// sound and taken from the farthest holder when all are out.
#include <cstdio>
#include <cstring>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "items/manager/ItemManager.h"
#include "items/manager/ItemProfile.h"
#include "items/manager/ItemProfileManager.h"
#include "platform/DebugChannels.h"
#include "race/LevelMusic.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/anim/AAE_Loader.h"

namespace {

// The wait before an allocation is bounded: at most 10000 updates, each given 1 ms, after which
// the allocation goes ahead even if asynchronous work is still pending.
constexpr uint32_t kAudioPoolWaitMs = 1;
constexpr int kAudioPoolMaxWaits = 10000;
// Index of "MOVE" in kNoiseFixupNames; the two must stay in step, or the Doppler setting lands on
// another sound.
constexpr uint32_t kPoolMoveSlot = 3;
constexpr uint32_t kMoveDopplerParameter = 1;
constexpr size_t kAudioPoolEventNameLength = 64;
// Longest short track name accepted for the animation sound resource; with ".axml" and the
// terminator it takes 9 of the 16 bytes reserved for the name.
constexpr size_t kShortTrackNameMax = 3;

XoVector3 PoolToXo(const KoVector3& v) { return {v.x, v.y, v.z}; }

// Left squared because the callers only compare distances, and squaring keeps their order: 3 m and
// 5 m compare as 9 and 25.
float DistSq(const XoVector3& a, const KoVector3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Allocations of the pools wait until the library's asynchronous work is
// done and go to the current heap, unlocked around them.
class AudioPoolHeapScope {
public:
    // Waiting comes first, while the heap is still locked; it is unlocked only for the allocation
    // itself. Without an audio manager there is nothing to unlock.
    AudioPoolHeapScope()
    {
        for (int wait = 0; wait < kAudioPoolMaxWaits && !XoAudioInterface::IsAsyncFinished(); ++wait)
            XoAudioInterface::Update(kAudioPoolWaitMs);
        if (XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager)
            manager->UnlockCurrentHeap();
    }
    ~AudioPoolHeapScope()
    {
        if (XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager)
            manager->LockCurrentHeap();
    }
    // Not copyable, so that each unlock is matched by exactly one lock.
    AudioPoolHeapScope(const AudioPoolHeapScope&) = delete;
    AudioPoolHeapScope& operator=(const AudioPoolHeapScope&) = delete;
};

template <typename T>
T* AudioPoolNew(uint32_t count)
{
    // The scope lives until the return value has been computed, so the array is allocated while
    // the heap is unlocked and the heap is locked again on the way out, also when the allocation
    // gives null.
    const AudioPoolHeapScope scope;
    return XoAL0_NewArray<T>(count, XoAllocationPool_A, 16);
}

// Takes a null list as one without sounds, which is the case for the track's list when there is no
// usable short track name.
AnimAudioData* FindAnimationSounds(AnimAudioDataList* list, uint32_t objectHash)
{
    return list != nullptr ? list->Find(objectHash) : nullptr;
}

// The noise of a new instance of the event, or null (with the error line
// when the instance cannot be found).
XoAL2_Noise* InstanceSlot(uint32_t eventHash)
{
    // Instance 0 means that the event could not be instanced and is not looked up; both kinds of
    // failure end in the same error line and a null noise.
    const uint32_t instance = XoAudioInterface::InstanceEvent(eventHash);
    XoAL2_Noise* noise = instance != 0 ? XoAudioInterface::GetNoiseFromEventID(instance) : nullptr;
    if (noise == nullptr)
        XoOutput("-XoAudio: ERROR: AudioPool Instance was invalid! \n");
    return noise;
}

// True when nothing more fits. The message counts the item that was refused: with 42 pools in use
// it reports num_items:43 max_items:42.
bool ListIsFull(uint32_t used, uint32_t capacity)
{
    if (used < capacity)
        return false;
    XoOutput("XoAL0_List::add_bottom - Failed to add item - list is full (num_items:%i max_items:%i)\n",
             static_cast<int>(used + 1), static_cast<int>(capacity));
    return true;
}

} // namespace

// The order is the slot order of every container's m_pNoiseArray, so moving a name changes which
// sound a slot plays.
const char* const ItemManager::kNoiseFixupNames[AudioItemContainer::kNumNoiseSlots] = {
    "APPEAR", "DISAPPEAR", "IDLE", "MOVE", "DEST", "ALERT", "ATTACK", "HIT", "MISS", "SLOT0", "SLOT1", "SLOT2", "SLOT3"};

// A null entry is a free slot. Pools fill the first free one, and ForgetAudioPools empties them
// all.
ItemManager::sAudioItemListEntry* ItemManager::m_AudioPoolList[kMaxAudioPools] = {};

void ItemManager::FixupAudioPools()
{
    AnimAudioDataList* trackSounds = nullptr;
    if (const char* shortName = Audio_GetShortTrackName();
        shortName != nullptr && std::strlen(shortName) <= kShortTrackNameMax) {
        char name[16];
        std::snprintf(name, sizeof name, "%s.axml", shortName);
        trackSounds = AnimAudioDataList::OfResource(name);
    }
    AnimAudioDataList* commonSounds = AnimAudioDataList::OfResource("TKCOMM.axml");

    const RaceManager* race = RaceManager::s_pInstance;
    const bool hasTrack = race != nullptr && race->GetCircuit() != nullptr;
    // Without a circuit the third entry is a mere placeholder: the loop below then makes two
    // passes and never asks for it.
    const uint32_t sheets[] = {Hash("common"), Hash("mission"), hasTrack ? Hash(race->GetTrackName()) : 0};
    for (uint32_t pass = 0; pass < (hasTrack ? 3u : 2u); ++pass) {
        for (ItemProfile* profile = ItemProfileManager::GetNextProfileTrack(nullptr, sheets[pass]); profile != nullptr;
             profile = ItemProfileManager::GetNextProfileTrack(profile, sheets[pass])) {
            // The first profile met with an audio item name decides its pool's size. If a common
            // profile asks for 2 containers and a track profile of the same name for 4, the pool
            // has 2, since the common sheet is walked first.
            if (profile->m_AudioItemNameHash != kNoAudioLinkage)
                MakeAudioPool(*profile);
            if (AnimAudioData* sounds = FindAnimationSounds(trackSounds, profile->m_uiModelTreeNameHash)) {
                DebugTTYPrint(tty::kAudio, "Found animation list for object %s\n", profile->m_szModelTreeName);
                profile->m_pAnimAudioData = sounds;
            }
            // Looked up after the track's sounds and written to the same field, so an object
            // present in both lists ends up with its TKCOMM.axml entry.
            if (AnimAudioData* sounds = FindAnimationSounds(commonSounds, profile->m_uiModelTreeNameHash)) {
                DebugTTYPrint(tty::kAudio, "Found animation list for object (TKCOMM.axml) %s\n",
                              profile->m_szModelTreeName);
                profile->m_pAnimAudioData = sounds;
            }
        }
    }
}

void ItemManager::MakeAudioPool(const ItemProfile& profile)
{
    for (const sAudioItemListEntry* pool : m_AudioPoolList) {
        if (pool != nullptr && pool->uiHash == profile.m_AudioItemNameHash) {
            DebugTTYPrint(tty::kAudio, "Audio Item List Entry %s already exists\n", pool->pFixupName);
            return;
        }
    }
    sAudioItemListEntry* pool = AudioPoolNew<sAudioItemListEntry>(1);
    if (pool == nullptr)
        return;
    pool->uiHash = profile.m_AudioItemNameHash;
    pool->uiAicQty = profile.m_AudioPoolQty;
    // Only the pointer is kept, so the profile's name has to outlive the pool.
    pool->pFixupName = profile.m_AudioItemName;
    pool->audioPoolList = pool->uiAicQty > 0 ? AudioPoolNew<AudioItemContainer*>(pool->uiAicQty) : nullptr;

    // The hashes are worked out once here and then shared by all the containers of the pool. A
    // name beyond 63 characters is cut before it is hashed.
    uint32_t events[AudioItemContainer::kNumNoiseSlots];
    for (uint32_t slot = 0; slot < AudioItemContainer::kNumNoiseSlots; ++slot) {
        char name[kAudioPoolEventNameLength];
        std::snprintf(name, sizeof name, "ITEM_%s_%s", profile.m_AudioItemName, kNoiseFixupNames[slot]);
        events[slot] = XoAL0_Hash_String(name);
        DebugTTYPrint(tty::kAudio, "Item Hash 0x%08x '%s'\n", events[slot], name);
    }
    // The MOVE sound pitches with the item's speed.
    if (XoAL2_Noise* move = XoAudioInterface::GetNoiseFromEventID(events[kPoolMoveSlot])) {
        move->DopplerEnable(true);
        move->SetParameter(kMoveDopplerParameter, 0.0f);
    }

    uint32_t used = 0;
    while (used < kMaxAudioPools && m_AudioPoolList[used] != nullptr)
        ++used;
    if (!ListIsFull(used, kMaxAudioPools))
        m_AudioPoolList[used] = pool;

    // A pool of quantity 0 has no array and still counts as built, as there is nothing to make;
    // AttainAIC turns down its items. A missing array for a larger quantity skips the loop and
    // leaves bFixedUp false.
    bool built = pool->audioPoolList != nullptr || pool->uiAicQty == 0;
    for (uint32_t c = 0; built && c < pool->uiAicQty; ++c) {
        AudioItemContainer* container = AudioPoolNew<AudioItemContainer>(1);
        if (container == nullptr) {
            built = false;
            break;
        }
        // Only events that exist are instanced, so a kind may lack some sounds;
        // ReleaseAudioResource therefore checks each slot for null.
        for (uint32_t slot = 0; slot < AudioItemContainer::kNumNoiseSlots; ++slot)
            if (XoAudioInterface::GetNoiseFromEventID(events[slot]) != nullptr)
                container->m_pNoiseArray[slot] = InstanceSlot(events[slot]);
        // Stored only once its slots have been filled; a failed allocation ends the loop, and the
        // containers built before it remain usable.
        pool->audioPoolList[c] = container;
    }
    pool->bFixedUp = built;
}

// Frees from the inside out, containers, then their array, then the entry, because each is reached
// through the next. No item is visited, so items must have given up their containers beforehand.
void ItemManager::ForgetAudioPools()
{
    for (sAudioItemListEntry*& pool : m_AudioPoolList) {
        if (pool == nullptr)
            continue;
        for (uint32_t c = 0; pool->audioPoolList != nullptr && c < pool->uiAicQty; ++c)
            XoAL0_Release(pool->audioPoolList[c]);
        XoAL0_Release(pool->audioPoolList);
        XoAL0_Release(pool);
        pool = nullptr;
    }
}

// Filters out what needs no container before the pools are searched: the wrong race state, an item
// without profile or sound, no audio manager, or a container already held.
bool ItemManager::RequestAudioResource(Item* i_pItem)
{
    const StateID state = RaceHandler::GetCurrentState();
    if (state != STATE_Racing && state != STATE_WaitingForFinishers && state != STATE_NetRace_WaitingForFinishers)
        return false;
    if (i_pItem == nullptr || i_pItem->m_pItemProfile == nullptr)
        return false;
    if (i_pItem->m_pItemProfile->m_AudioItemNameHash == kNoAudioLinkage) {
        DebugTTYPrint(tty::kAudio, "WARNING: Item %s does not have audio linkage\n",
                      i_pItem->m_pItemProfile->m_AudioItemName);
        return false;
    }
    const XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager;
    if (manager == nullptr || i_pItem->m_pAIC != nullptr)
        return false;
    const XoVector3& listener = manager->GetListenerPosition();
    return AttainAIC(i_pItem, DistSq(listener, i_pItem->m_vPosition), listener);
}

float ItemManager::NearestRacerCameraDistSq(const KoVector3& at)
{
    // Negative stands for "no camera yet", which no squared distance can equal. When no view has a
    // racer camera the result is 0, the same as a camera right at the point.
    float nearest = -1.0f;
    for (uint32_t view = 0; view < KoCameraManager::ms_uNumViews && view < BKTCameraManager::kMaxViews; ++view) {
        RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[view];
        if (camera == nullptr)
            continue;
        const float d = DistSq(PoolToXo(camera->GetPosition()), at);
        if (nearest < 0.0f || d < nearest)
            nearest = d;
    }
    return nearest < 0.0f ? 0.0f : nearest;
}

bool ItemManager::AttainAIC(Item* i_pItem, float, const XoVector3& listenerPosition)
{
    if (i_pItem == nullptr || i_pItem->m_pAIC != nullptr || i_pItem->m_pItemProfile == nullptr)
        return false;
    const sAudioItemListEntry* pool = nullptr;
    for (const sAudioItemListEntry* entry : m_AudioPoolList)
        if (entry != nullptr && entry->uiHash == i_pItem->m_pItemProfile->m_AudioItemNameHash) {
            pool = entry;
            break;
        }
    if (pool == nullptr || pool->uiAicQty == 0 || pool->audioPoolList == nullptr)
        return false;

    // A free container is preferred, the first in slot order; no holder loses its sounds while one
    // is left.
    AudioItemContainer* chosen = nullptr;
    for (uint32_t c = 0; c < pool->uiAicQty && chosen == nullptr; ++c)
        if (pool->audioPoolList[c] != nullptr && !pool->audioPoolList[c]->m_bAllocated)
            chosen = pool->audioPoolList[c];
    if (chosen == nullptr) {
        // Every container is lent: the holder farthest away gives its up.
        float farthest = 0.0f;
        // Stands unless some holder measures more than 0, for example when no racer camera exists
        // and every measure is 0.
        chosen = pool->audioPoolList[0];
        for (uint32_t c = 0; c < pool->uiAicQty; ++c) {
            AudioItemContainer* container = pool->audioPoolList[c];
            const Item* holder = container != nullptr ? container->m_pItem : nullptr;
            if (holder == nullptr)
                continue;
            if (holder == i_pItem)
                return true;
            // With several views a holder counts by its nearest camera, so one 2 m from one player
            // and 90 m from another measures 4 and is unlikely to be taken.
            const float measure = KoCameraManager::ms_uNumViews == 1
                                      ? DistSq(listenerPosition, holder->m_vPosition)
                                      : NearestRacerCameraDistSq(holder->GetSoundPosition());
            // Strictly greater, so the earlier slot wins a tie: of 100, 400 and 400 the second is
            // taken.
            if (measure > farthest) {
                farthest = measure;
                chosen = container;
            }
        }
        if (chosen == nullptr)
            return false;
        // The old holder lets go before the container is handed on; a release made after the
        // assignments below would clear the new loan's flag and item.
        if (chosen->m_bAllocated && chosen->m_pItem != nullptr)
            chosen->m_pItem->ReleaseAudioContainer();
    }
    // Item and container point at each other and the flag marks the loan; all three are set before
    // the positions are updated, so that the item already has its container then.
    i_pItem->m_pAIC = chosen;
    chosen->m_pItem = i_pItem;
    chosen->m_bAllocated = true;
    i_pItem->UpdateAICPositions();
    return true;
}

bool ItemManager::ReleaseAudioResource(AudioItemContainer* i_Aic, Item*)
{
    if (i_Aic == nullptr)
        return false;
    // Looping sounds would otherwise go on without an owner. Sounds that do not loop are not
    // stopped here.
    for (XoAL2_Noise* noise : i_Aic->m_pNoiseArray)
        if (noise != nullptr && noise->GetLoop())
            noise->Stop();
    // Clears the container's side only. The item's m_pAIC is not touched, and while it is set
    // RequestAudioResource and AttainAIC refuse that item, so whoever releases has to clear it.
    i_Aic->m_bAllocated = false;
    i_Aic->m_pItem = nullptr;
    return true;
}
