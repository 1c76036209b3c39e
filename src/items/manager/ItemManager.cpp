/*
 * Creates, stores, updates and destroys the items of a race, keeping them in lists by volume with
 * dynamic and static items apart. Its state lives in static members shared by all callers, so
 * Initialise has to run before a race's items are made and Cleanup after their last use. A launch
 * first looks for an idle dynamic item of the same setup and allocates a new one only if none is
 * free and the pool may grow. New items pass through Setup and into a list; DestroyItem takes them
 * out again and keeps the pool count right. The update methods then visit the lists once for each
 * pass.
 */
#include "items/manager/ItemManager.h"

#include <cmath>
#include <new>

#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/interface/XoAudioInterface.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/AppFunctions.h"
#include "framework/GameTime.h"
#include "platform/DebugChannels.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"
#include "track/vis/Flagwaver.h"

uint32_t ItemManager::m_uItemCreateCounter = 0;
// Lower end of the range in which running item numbers go round again after reaching the modulo,
// which keeps the numbers below it out of later reuse.
uint32_t ItemManager::m_uDynamicItemStartIndex = 0;
ItemManager::ItemList ItemManager::m_DefaultLists[2];
ItemManager::ItemList ItemManager::m_RidingItems;
// The two default lists serve as a single volume, which is why the single count starts at 1 and
// the total at 2. Pointer and counts describe the same array and must change together.
ItemManager::ItemList* ItemManager::m_ItemVolumeLists = ItemManager::m_DefaultLists;
int32_t ItemManager::m_ItemSingleListCount = 1;
int32_t ItemManager::m_ItemTotalListCount = 2;
ItemManager::sItemListNode* ItemManager::m_pHomingTargetItemListHead = nullptr;
uint32_t ItemManager::m_uHomingTargetItemListSize = 0;
uint32_t ItemManager::m_uManageDynamicPoolsCallCounter = 0;
uint32_t ItemManager::m_uDynamicPoolSize = 0;
Item* ItemManager::m_pNetRacerControl_ItemPtrArray[kNetRacers][kNetItemsPerRacer] = {};
uint32_t ItemManager::m_uNetRacerControl_ItemCountArray[kNetRacers] = {};
float ItemManager::m_fSequencerFrameTimer = 0.0f;
int32_t ItemManager::m_iForceToGroundDelayItemCount = 0;
int32_t ItemManager::m_iForceToGroundDelay_MasterTimer = 0;
bool ItemManager::m_bDoorwaysActive = false;
SimpleRandom ItemManager::m_RandItemSetup;
ItemManager::Counts ItemManager::m_Counts;
uint32_t ItemManager::m_uLeaderLapsReported = 0;

namespace {

// The ground-snap frame counter wraps before it could overflow.
constexpr int32_t kMasterTimerLimit = 0x7FFFFFFD;

} // namespace

// Returns null for an unknown setup after printing a message that ends in the given word, so
// callers have to test the result.
ItemSetup* ItemManager::FindSetup(uint32_t hash, const char* what)
{
    ItemSetup* setup = SetupManager::FindItemSetup(hash);
    if (setup == nullptr)
        DebugTTYPrint(tty::kGame, "Requested ItemSetup not registered with SetupManager so no Items %s\n", what);
    return setup;
}

// Forgets the pointers and counts without destroying an item; the items belong to the lists.
void ItemManager::ClearNetRows()
{
    for (uint32_t racer = 0; racer < kNetRacers; ++racer) {
        for (Item*& item : m_pNetRacerControl_ItemPtrArray[racer])
            item = nullptr;
        m_uNetRacerControl_ItemCountArray[racer] = 0;
    }
}

// Resets counters and pointers but does not empty the default lists or free an item, so it must
// not be called while items from an earlier race still exist: they would drop out of the pool
// count.
void ItemManager::Initialise()
{
    m_uItemCreateCounter = 0;
    m_uDynamicItemStartIndex = 0;
    m_uDynamicPoolSize = 0;
    m_uManageDynamicPoolsCallCounter = 0;
    s_pLogicDataHeader = nullptr;
    m_fSequencerFrameTimer = 0.0f;
    m_iForceToGroundDelayItemCount = 0;
    m_iForceToGroundDelay_MasterTimer = 0;
    ClearNetRows();
    m_ItemVolumeLists = m_DefaultLists;
    m_ItemSingleListCount = 1;
    m_ItemTotalListCount = 2;
    m_pHomingTargetItemListHead = nullptr;
    m_uHomingTargetItemListSize = 0;
    m_bDoorwaysActive = false;
}

// The order matters. Riding items are detached first, and the loop ends because each detach takes
// its item off the riding list. Items are then switched off, and the net rows are cleared before
// the items they point at are destroyed. The dynamic pool size is not reset here, as DestroyItem
// counts it down item by item.
void ItemManager::Cleanup(bool restart)
{
    // Items riding on racers come back to the lists, to go with the rest.
    while (Item* item = m_RidingItems.GetFirst())
        item->DetachFromRacer(false);
    SetActivationAll(false, true, true);
    ClearNetRows();
    ForEachItem(true, true, [](Item& item) { DestroyItem(&item); });
    m_uItemCreateCounter = 0;
    m_uDynamicItemStartIndex = 0;
    m_fSequencerFrameTimer = 0.0f;
    m_iForceToGroundDelayItemCount = 0;
    m_iForceToGroundDelay_MasterTimer = 0;
    m_bDoorwaysActive = false;
    m_Counts = {};
    m_uLeaderLapsReported = 0;
    // On a restart the audio pools are kept for the next run.
    if (!restart)
        ForgetAudioPools();
}

void ItemManager::SetActivationAll(bool bSwitchOnOrOff, bool bDynamicLists, bool bStaticLists)
{
    ActivateAllItemsInLocatorGroup(0, bSwitchOnOrOff, false, bDynamicLists, bStaticLists);
}

Item* ItemManager::NewItem(bool bDynamic)
{
    // Launched items come from the top of the heap, away from level data.
    void* memory = bDynamic ? AppFunctions::Aligned_AllocateHigh(alignof(Item), sizeof(Item))
                            : AppFunctions::Aligned_Allocate(alignof(Item), sizeof(Item));
    // The item is built in place in aligned memory, so it has to be ended by an explicit
    // destructor call and Aligned_Free, as DestroyItem does, and never by delete. A failed
    // allocation gives null.
    return memory != nullptr ? new (memory) Item() : nullptr;
}

ItemManager::ItemList* ItemManager::ListHolding(const Item* item)
{
    return static_cast<ItemList*>(item->m_pCurrentItemList);
}

void ItemManager::DestroyItem(Item* item)
{
    // A flag waver let go of here must not be touched by the wavers later.
    Flagwaver::RegisterDeletionEvent(item);
    // The item is unlinked while it is still whole, since the list's links run through it. An item
    // that is in no list skips this step.
    if (ItemList* list = ListHolding(item)) {
        list->Remove(item);
        item->m_pCurrentItemList = nullptr;
    }
    // The flag has to be read before the destructor runs. Static items were never added to the
    // pool count, so they are not taken off it.
    if (!item->GetFlag(CollidableBody::kIsStatic))
        --m_uDynamicPoolSize;
    item->~Item();
    AppFunctions::Aligned_Free(item);
}

void ItemManager::RemoveItem(Item* pDeadItem)
{
    if (pDeadItem != nullptr)
        DestroyItem(pDeadItem);
}

// Wraps a running number at kItemNumberModulo and restarts it above the dynamic start index. With
// a start index of 10, a count one below the modulo raised by 2 wraps to 1 and becomes 11. A
// result smaller than the old count is the sign that it wrapped, which holds for increments below
// the modulo.
uint32_t ItemManager::GetItemCountWhenIncreasedBy(uint32_t count, uint32_t increment)
{
    uint32_t next = (count + increment) % kItemNumberModulo;
    if (next < count)
        next += m_uDynamicItemStartIndex;
    return next;
}

void ItemManager::AdvanceItemCounter(uint32_t increment)
{
    m_uItemCreateCounter = GetItemCountWhenIncreasedBy(m_uItemCreateCounter, increment);
}

// Hands out an idle item of the setup, or a new one if the pool may grow. A start node continues
// the search behind that item in its own list, so a caller can step through candidates; without
// one, the dynamic lists of the volumes are searched in order. Null means an unknown setup, a
// fixed pool with nothing free, or a failed allocation.
Item* ItemManager::GetNextInactiveItemOfSetupType(uint32_t uItemSetupNameHash, Item* pStartNode)
{
    ItemSetup* setup = FindSetup(uItemSetupNameHash, "launched");
    if (setup == nullptr)
        return nullptr;
    // An item whose collision still travels through the event system keeps
    // its identity until the event has been applied.
    const auto reusable = [uItemSetupNameHash](const Item& item) {
        return item.GetSetupObjNameHash() == uItemSetupNameHash && !item.GetFlag(CollidableBody::kActive) &&
               !item.Get(Item::kCollisionEventPending) && !item.Get(Item::kCollisionEventSent);
    };
    Item* found = nullptr;
    if (pStartNode != nullptr) {
        for (Item* item = ItemList::GetNext(pStartNode); item != nullptr && found == nullptr;
             item = ItemList::GetNext(item))
            if (reusable(*item))
                found = item;
    } else {
        for (int32_t volume = 0; volume < m_ItemSingleListCount && found == nullptr; ++volume)
            for (Item* item = GetDynamicList(volume)->GetFirst(); item != nullptr && found == nullptr;
                 item = ItemList::GetNext(item))
                if (reusable(*item))
                    found = item;
    }
    if (found == nullptr) {
        if (!g_bDynamicPoolManagement || (found = NewItem(true)) == nullptr)
            return nullptr;
        // Setup object and static flag are put in place before Setup runs, and the item joins a
        // list only once it is set up.
        found->m_pSetupObject = setup;
        found->SetFlag(CollidableBody::kIsStatic, false);
        found->Setup(false);
        AddToVolumeList(found, false);
        ++m_uDynamicPoolSize;
    }
    // A reused item gets a fresh number as well, so its old identity ends here. The counter moves
    // on by 2, so two launches from 10 receive 10 and 12.
    found->m_uUniqueID = m_uItemCreateCounter;
    AdvanceItemCounter(2);
    return found;
}

// Places, orients and activates an item at the given transform and sends it along the matrix's
// forward row. The body that launches it is recorded as racer or as item, never both, and also
// provides the vis volume; with neither, the volume stays at -1. Returns null without a transform
// or an available item.
Item* ItemManager::LaunchNewDynamicItem(uint32_t uSetupObjectNameHash, const KoMatrix44* pWorldTransformPtr,
                                        CollidableBody* pLaunchBody, float fLaunchSpeed)
{
    if (pWorldTransformPtr == nullptr)
        return nullptr;
    Item* item = GetNextInactiveItemOfSetupType(uSetupObjectNameHash, nullptr);
    if (item == nullptr)
        return nullptr;

    const KoMatrix44& m = *pWorldTransformPtr;
    // The rotation without the matrix's scale.
    const auto unit = [](KoVector3 row) {
        // A row of zero length has no direction and is left as it is, since normalising it would
        // divide by zero.
        if (row.GetLengthSquared().v > 0.0f)
            row.Normalise();
        return row;
    };
    item->SetPosition(m.GetRowW().AsKoVector3());
    item->m_qRotation.SetTo(KoMatrix33(unit(m.GetRowX().AsKoVector3()), unit(m.GetRowY().AsKoVector3()),
                                       unit(m.GetRowZ().AsKoVector3())));
    item->m_bWorldTransformDirty = true;

    Racer* racer = nullptr;
    Item* launchItem = nullptr;
    item->m_visVolume = -1;
    if (pLaunchBody != nullptr && pLaunchBody->m_eCollidableBodyType == kTypeRacer) {
        racer = static_cast<Racer*>(static_cast<RacerBody*>(pLaunchBody));
        item->m_visVolume = pLaunchBody->m_visVolume;
    } else if (pLaunchBody != nullptr && pLaunchBody->m_eCollidableBodyType == kTypeItem) {
        launchItem = static_cast<Item*>(pLaunchBody);
        item->m_visVolume = pLaunchBody->m_visVolume;
    }
    item->m_bVisVolumeDirty = true;
    item->SetLaunchRacer(racer);
    item->m_pLaunchItem = launchItem;

    item->ChangeUpdateState(Item::kState_Activated, true, false, false);

    // Along the launch matrix's forward row, which a degenerate matrix may
    // leave empty; the speed is a distance a logic step.
    KoVector3 velocity = m.GetRowZ().AsKoVector3();
    if (velocity.GetLengthSquared().v > 1e-7f)
        velocity.Normalise();
    // The speed is divided by the logic time to give a velocity: 2 a step at a logic time of 0.02
    // makes 100. If the logic time were 0 or the matrix held a NaN, the result would not be
    // finite, and the check below makes the item start at rest.
    velocity = velocity * (fLaunchSpeed / GameTime::ms_fLogicTime.v);
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z))
        velocity = KoVector3(0.0f, 0.0f, 0.0f);
    item->m_vLinearVelocity = velocity;
    return item;
}

const KoRenderForest* ItemManager::FindOverrideForest(uint32_t forestHash, uint32_t treeHash)
{
    // Tries the caller's forest first, then the general ones in this order, and stops at the first
    // that has the tree. A fallback equal to the caller's forest is not searched twice. If none
    // has it the result is null, and AddItem then sets no override.
    const uint32_t kFallbacks[] = {forestHash, Hash("item.Forest"), Hash("itemNoSH.Forest"), Hash("track.Forest")};
    const KoRenderForest* forest = nullptr;
    for (uint32_t i = 0; i < 4 && forest == nullptr; ++i)
        if (i == 0 || kFallbacks[i] != forestHash)
            forest = g_forestManager.FindForestAndTree(kFallbacks[i], treeHash, nullptr);
    return forest;
}

// Makes a new item and never reuses one, unlike a launch. The static flag and the model override
// are stored before Setup so that they are there when it runs. The running number moves on by 1,
// and only if the caller asks for a number.
Item* ItemManager::AddItem(uint32_t uItemSetupNameHash, bool bStatic, bool bUseItemCounter, bool bUseModelOverride,
                           uint32_t uOverrideForestHash, uint32_t uOverrideTreeHash)
{
    ItemSetup* setup = FindSetup(uItemSetupNameHash, "launched");
    if (setup == nullptr)
        return nullptr;
    Item* item = NewItem(!bStatic);
    if (item == nullptr)
        return nullptr;
    item->m_pSetupObject = setup;
    if (bUseItemCounter) {
        item->m_uUniqueID = m_uItemCreateCounter;
        AdvanceItemCounter(1);
    }
    item->SetFlag(CollidableBody::kIsStatic, bStatic);
    if (bUseModelOverride && uOverrideForestHash != 0 && uOverrideTreeHash != 0) {
        if (const KoRenderForest* forest = FindOverrideForest(uOverrideForestHash, uOverrideTreeHash)) {
            item->m_pModelForestOverride = forest;
            item->m_uModelTreeNameOverride = uOverrideTreeHash;
        }
    }
    item->Setup(false);
    AddToVolumeList(item, bStatic);
    if (!bStatic)
        ++m_uDynamicPoolSize;
    return item;
}

void ItemManager::ManageDynamicPools()
{
    // The counter moves only while pool management is on. The test is made after the increment, so
    // the purge runs on the call after kPurgeCallInterval calls have been passed over.
    if (!g_bDynamicPoolManagement || ++m_uManageDynamicPoolsCallCounter <= kPurgeCallInterval)
        return;
    m_uManageDynamicPoolsCallCounter = 0;
    // The visit destroys the item it is given, so ForEachItem must not read that item afterwards
    // to find the next. Items held by a racer are spared however long they have been idle, as the
    // racer still points at them.
    ForEachItem(false, true, [](Item& item) {
        if (item.m_fDeactivationTime.v > kPurgeIdleSeconds && !IsHeldByRacer(&item))
            DestroyItem(&item);
    });
}

void ItemManager::UpdateLogic()
{
    const XoAL1_AudioManager* audio = XoAudioInterface::m_AudioManager;
    const auto logic = [audio](Item& item) {
        item.UpdateLogicAlways();
        // Only an item that wants a sound takes a container back: a silent
        // one would take it from an item that is sounding, stopping its loop
        // for nothing.
        if (audio != nullptr && item.m_pAIC == nullptr && item.m_bfActiveNoiseArray != 0) {
            // The distance is passed on squared, which saves a square root.
            const XoVector3& listener = audio->GetListenerPosition();
            const float dx = listener.x - item.m_vPosition.x;
            const float dy = listener.y - item.m_vPosition.y;
            const float dz = listener.z - item.m_vPosition.z;
            AttainAIC(&item, dx * dx + dy * dy + dz * dz, listener);
        }
    };
    ForEachItem(false, true, logic);
    ForEachItem(true, false, logic);
    // The increment comes before the test, so 0x7FFFFFFD is the highest value kept, and the next
    // step returns to 0.
    if (++m_iForceToGroundDelay_MasterTimer > kMasterTimerLimit)
        m_iForceToGroundDelay_MasterTimer = 0;
    m_fSequencerFrameTimer += GameTime::ms_fLastFrameTime;
    ReportLeaderLaps();
}

void ItemManager::DoPhysicsUpdate()
{
    ForEachItem(false, true, [](Item& item) { item.DoPhysicsUpdate(); });
    // Dynamic items are stepped each time; a static one only if its collision is animated or it
    // was moved this frame, as one at rest has nothing to update.
    ForEachItem(true, false, [](Item& item) {
        if (item.GetFlag(CollidableBody::kIsCollisionAnimated) ||
            item.GetFlag(CollidableBody::kWasRepositionedThisFrame))
            item.DoPhysicsUpdate();
    });
}

void ItemManager::PostPhysicsUpdate(uint32_t numViews, const int32_t* cameraVolumes)
{
    ForEachItem(true, true, [=](Item& item) { item.CollidableBody::PostPhysicsUpdate(numViews, cameraVolumes); });
}
