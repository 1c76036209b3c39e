/*
 * Turns the locators of the logic data and of an edit file into items, and later finds, triggers
 * or switches those items by name or group hash. AddAllLocatorItems filters the locators and hands
 * them to InstanceLocatorAsItem, which picks a set-up, numbers the item, places it and files it in
 * a volume list. The items keep a link to their locator, and the group and name lookups compare
 * hashes through it. A separate pair of calls turns static items off and on again around a
 * sequence, using a mark on the item to remember which ones were turned off.
 */
#include "camera/BKTCameraManager.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/GameplayEvents.h"
#include "items/manager/ItemManager.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "resources/setup/ItemSetup.h"
#include "resources/formats/LogicDataImage.h"
#include "resources/setup/SetupManager.h"

// Only the pointer is kept here, so the logic data has to stay in memory while locators are read
// from it.
const Viff::LogicData::LogicHeader* ItemManager::s_pLogicDataHeader = nullptr;
bool ItemManager::m_bEditFile = false;
const Viff::LogicData::Locator* ItemManager::s_pEditFileLocators = nullptr;
// Nonzero only while s_pEditFileLocators is set, so a loop up to this count needs no null check.
uint32_t ItemManager::s_uNumEditFileLocators = 0;

namespace {

// Locator flags: which lists hold the item, and which locators are left out.
constexpr uint32_t kLocatorDynamic = 0x8;
// Tested only for locators from the edit file; the same bit in the logic data has no effect on
// loading.
constexpr uint32_t kLocatorNotFromEditFile = 0x4;
constexpr uint32_t kLocatorNever = 0x100;
constexpr uint32_t kLocatorNotForTwoPlayers = 0x400;
constexpr uint32_t kLocatorNotForMorePlayers = 0x800;

// Items set up by no locator belong to no owner racer.
constexpr uint16_t kNoOwner = 31;

// Set-ups the character introduction leaves alone.
constexpr uint32_t kSyncExempt[] = {0xD3ED6613u, 0x588F818Fu};

// Group 0 matches all items, even those without a locator. For another group, an item without a
// locator does not match.
bool InGroup(const Item& item, uint32_t group)
{
    return group == 0 || (item.m_pLogicLocator != nullptr && item.m_pLogicLocator->m_uGroupNameHash == group);
}

// A set-up whose resources have finished loading, else null.
ItemSetup* LoadedSetup(uint32_t hash)
{
    ItemSetup* setup = SetupManager::FindItemSetup(hash);
    return setup != nullptr && setup->m_eSetupLoadFlag == kSetupLoad_Finished ? setup : nullptr;
}

} // namespace

void ItemManager::SetLogicDataPtr(const Viff::LogicData::LogicHeader* logicData) { s_pLogicDataHeader = logicData; }

void ItemManager::SetDataFromEditFile(bool use, const Viff::LogicData::Locator* locators, uint32_t count)
{
    m_bEditFile = use;
    s_pEditFileLocators = use ? locators : nullptr;
    s_uNumEditFileLocators = use && locators != nullptr ? count : 0;
}

// A group hash of 0 takes the locators of all groups. With bLeaveInactivate the items are created
// and seeded but not activated.
void ItemManager::AddAllLocatorItems(uint32_t uGroupNameHash, bool bLeaveInactivate)
{
    const auto process = [=](const Viff::LogicData::Locator& locator) {
        if (uGroupNameHash != 0 && locator.m_uGroupNameHash != uGroupNameHash)
            return;
        // A locator that gives no item returns before a seed is drawn. The seeds therefore depend
        // on which items are created and in what order, and both must agree between consoles.
        Item* item = InstanceLocatorAsItem(&locator);
        if (item == nullptr)
            return;
        // Every console seeds the same item with the same value.
        item->m_randNetEvents.SetSeed(m_RandItemSetup.GetInt());
        if (!bLeaveInactivate)
            item->ChangeUpdateState(Item::kState_Activated, false, false, true);
    };
    // The edit file adds to the logic data and does not replace it: its locators are processed
    // first, then those of the logic data.
    if (m_bEditFile)
        for (uint32_t i = 0; i < s_uNumEditFileLocators; ++i)
            if ((s_pEditFileLocators[i].m_uFlags & kLocatorNotFromEditFile) == 0)
                process(s_pEditFileLocators[i]);
    if (s_pLogicDataHeader != nullptr && s_pLogicDataHeader->m_pLocators.get() != nullptr)
        for (uint32_t i = 0; i < s_pLogicDataHeader->m_numLocators; ++i)
            process(s_pLogicDataHeader->m_pLocators.get()[i]);
    // Items created from here on get numbers at or above this one, which separates them from the
    // locator items.
    m_uDynamicItemStartIndex = m_uItemCreateCounter;
}

// Returns null when the locator is left out for the number of players, when no set-up is found or
// when NewItem gives no item. The counter, the pool size and the placed count change only after
// those checks.
Item* ItemManager::InstanceLocatorAsItem(const Viff::LogicData::Locator* pLocator)
{
    const uint32_t flags = pLocator->m_uFlags;
    const uint32_t players = BKTCameraManager::ms_uNumPlayers;
    // With 2 players a locator flagged 0x400 is left out and one flagged 0x800 stays; with 3
    // players it is the other way round. One with both flags appears only in a game for one.
    if ((flags & kLocatorNever) != 0 || ((flags & kLocatorNotForTwoPlayers) != 0 && players == 2) ||
        ((flags & kLocatorNotForMorePlayers) != 0 && players > 2))
        return nullptr;
    // The locator's own set-up comes first, then one named after its mesh tree. Either counts only
    // once loaded, so a set-up still loading falls through to the next choice.
    ItemSetup* setup = LoadedSetup(pLocator->m_uSetupObjectNameHash);
    if (setup == nullptr)
        setup = LoadedSetup(pLocator->m_uMeshTreeNameHash);
    // The generic set-up is the last resort and is looked up directly, without the loaded check.
    if (setup == nullptr)
        setup = SetupManager::FindItemSetup(Hash("GenericTrackObject"));
    if (setup == nullptr)
        return nullptr;
    const uint32_t meshForest = pLocator->m_uMeshForestNameHash;
    const uint32_t meshTree = pLocator->m_uMeshTreeNameHash;
    // An override needs both hashes. If either is 0 or the forest is not found, the item gets no
    // model override.
    const KoRenderForest* forest =
        meshForest != 0 && meshTree != 0 ? FindOverrideForest(meshForest, meshTree) : nullptr;
    Item* item = NewItem(false);
    if (item == nullptr)
        return nullptr;
    item->m_pSetupObject = setup;
    // Both ids come from the same counter value, so the counter must not advance until both are
    // set. The collidable id takes the low 16 bits of it.
    item->SetCollidableUniqueID(static_cast<uint16_t>(m_uItemCreateCounter), kNoOwner);
    item->m_uUniqueID = m_uItemCreateCounter;
    AdvanceItemCounter(1);
    const bool dynamic = (flags & kLocatorDynamic) != 0;
    item->SetFlag(CollidableBody::kIsStatic, !dynamic);
    item->SetLogicLocator(pLocator);
    if (forest != nullptr) {
        item->m_pModelForestOverride = forest;
        item->m_uModelTreeNameOverride = pLocator->m_uMeshTreeNameHash;
    }
    item->Setup(false);
    const float* p = pLocator->m_fPositionAsFloats;
    const float* q = pLocator->m_fRotationAsFloats;
    item->SetPosition(KoVector3(p[0], p[1], p[2]));
    item->m_qRotation = KoQuaternion(KoVector4(q[0], q[1], q[2], q[3]));
    // The rotation is written straight into its field, so the world transform is marked out of
    // date by hand.
    item->m_bWorldTransformDirty = true;
    // Filing has to follow SetPosition, because the volume may be worked out from the position.
    AddToVolumeList(item, !dynamic);
    if (dynamic)
        ++m_uDynamicPoolSize;
    ++m_Counts.placed;
    return item;
}

// Clears the marks on static items, so that a later enable pass does not activate items marked by
// an earlier sequence.
void ItemManager::SyncLocatorItemsReset()
{
    ForEachItem(true, false, [](Item& item) { item.Set(Item::kItemSyncEnable, false); });
}

void ItemManager::SyncLocatorItemsDisable(bool bSyncSequencedItems)
{
    ForEachItem(true, false, [=](Item& item) {
        for (const uint32_t exempt : kSyncExempt)
            if (item.GetSetupObjNameHash() == exempt)
                return;
        // Items waiting to respawn are included, since they could otherwise reappear during the
        // sequence. Items that are neither active nor waiting stay unmarked and are not woken
        // later.
        if ((!item.GetFlag(CollidableBody::kActive) && !item.Get(Item::kInRespawnCountdown)) ||
            item.Get(Item::kHasSequenceData) != bSyncSequencedItems)
            return;
        DebugTTYPrint(CollidableBody::kEventChannel, "Deactivating %u...\n", item.m_uUniqueID);
        // This mark is what SyncLocatorItemsEnable looks for, so that it activates the items
        // turned off here and leaves alone those that were already off.
        item.Set(Item::kItemSyncEnable, true);
        item.ChangeUpdateState(Item::kState_Deactivated, true, false, true);
    });
}

// Pass the same bSyncSequencedItems as in the disable call, or the marked items do not match and
// stay off. The frame timer restarts even if no item matches.
void ItemManager::SyncLocatorItemsEnable(bool bSyncSequencedItems)
{
    m_fSequencerFrameTimer = 0.0f;
    ForEachItem(true, false, [=](Item& item) {
        if (!item.Get(Item::kItemSyncEnable) || item.Get(Item::kHasSequenceData) != bSyncSequencedItems)
            return;
        DebugTTYPrint(CollidableBody::kEventChannel, "Activating %u...\n", item.m_uUniqueID);
        item.ChangeUpdateState(Item::kState_Activated, false, false, true);
    });
}

Item* ItemManager::FindItemByLocatorNameHash(uint32_t hash)
{
    Item* found = nullptr;
    ForEachItem(true, true, [&](Item& item) {
        // The walk does not stop at a match, so the null test keeps the first one found. An item
        // also matches through its parent locator's name.
        if (found == nullptr && ((item.m_pLogicLocator != nullptr && item.m_pLogicLocator->m_uLocatorNameHash == hash) ||
                                 (item.m_pParentLocatorInstance != nullptr &&
                                  item.m_pParentLocatorInstance->m_uNameHash == hash)))
            found = &item;
    });
    return found;
}

// Sends an event for the trigger and does not trigger the item here. Traffic, racers driven
// elsewhere and items that have already received a trigger event are skipped.
void ItemManager::TriggerItemByHash(uint32_t itemHash, uint32_t racerIndex)
{
    RaceManager* race = RaceManager::s_pInstance;
    Racer* racer = race != nullptr ? race->GetRacer(racerIndex) : nullptr;
    // Only the console that drives the racer announces its triggers.
    if (racer == nullptr || racer->m_bIsTraffic || !racer->IsLocalControl())
        return;
    Item* item = FindItemByLocatorNameHash(itemHash);
    if (item == nullptr || item->Get(Item::kReceivedTriggerEvent) || race->GetEventManager() == nullptr)
        return;
    DeterministicEvent* created = DeterministicEventFactory().Create(Determinism::EVENT_ACTIVATE_TRIGGER);
    if (created == nullptr)
        return;
    DebugTTYPrint(CollidableBody::kEventChannel, "Sending activate trigger event...\n");
    auto* event = static_cast<NetworkActivateTriggerEvent*>(created);
    // The event carries ids instead of pointers, as an address means nothing on another console.
    event->m_triggerItemID = item->m_collidableUniqueID.collidableUID;
    event->m_triggeredByID = racer->m_collidableUniqueID.collidableUID;
    race->GetEventManager()->SendEvent(event);
}

void ItemManager::ActivateItemByHash(uint32_t hash, bool bActivate)
{
    Item* item = FindItemByLocatorNameHash(hash);
    if (item == nullptr)
        return;
    const bool active = item->GetFlag(CollidableBody::kActive);
    if (bActivate) {
        if (!active)
            item->ChangeUpdateState(Item::kState_Activated, false, false, true);
    } else if (active) {
        item->ChangeUpdateState(Item::kState_FadeOut, true, false, true);
    } else {
        // An inactive item may still be counting down to respawn. Stopping the countdown keeps it
        // from coming back after it was switched off.
        item->m_fCurrentSpawnTime = 0.0f;
        item->Set(Item::kInRespawnCountdown, false);
    }
}

void ItemManager::ActivateAllItemsInLocatorGroup(uint32_t uGroupNameHash, bool bActivate, bool bUseFade,
                                                 bool bDynamicLists, bool bStaticLists)
{
    const auto change = [=](Item& item) {
        if (!InGroup(item, uGroupNameHash))
            return;
        if (bActivate) {
            if (!item.GetFlag(CollidableBody::kActive))
                item.ChangeUpdateState(Item::kState_Activated, false, bUseFade, true);
        } else if (item.GetFlag(CollidableBody::kActive)) {
            // The fade is chosen by the state itself here, while activation passes bUseFade as an
            // argument. The first true asks for no respawn.
            item.ChangeUpdateState(bUseFade ? Item::kState_FadeOut : Item::kState_Deactivated, true, false, true);
        } else {
            item.m_fCurrentSpawnTime = 0.0f;
            item.Set(Item::kInRespawnCountdown, false);
        }
    };
    // With both list flags false nothing is changed.
    if (bStaticLists)
        ForEachItem(true, bDynamicLists, change);
    else if (bDynamicLists)
        ForEachItem(false, true, change);
}

void ItemManager::TriggerAllItemsInLocatorGroup(uint32_t uGroupNameHash)
{
    ForEachItem(true, true, [=](Item& item) {
        if (InGroup(item, uGroupNameHash))
            item.Trigger(nullptr);
    });
}

// Without an array this counts the whole group; with one it returns how many were written. For 5
// matching items and a capacity of 3, it writes 3 and returns 3, but returns 5 when items is null.
uint32_t ItemManager::GetGroupItems(uint32_t uGroupNameHash, Item** items, uint32_t capacity)
{
    uint32_t count = 0;
    ForEachItem(true, true, [&](Item& item) {
        if (InGroup(item, uGroupNameHash)) {
            if (items != nullptr && count < capacity)
                items[count] = &item;
            ++count;
        }
    });
    return items != nullptr && count > capacity ? capacity : count;
}

uint32_t ItemManager::GetGroupItemCount(uint32_t uGroupNameHash) { return GetGroupItems(uGroupNameHash, nullptr, 0); }

Item* ItemManager::GetItemsFromLocatorGroupByIndex(uint32_t uGroupNameHash, uint32_t index)
{
    Item* found = nullptr;
    uint32_t at = 0;
    ForEachItem(true, true, [&](Item& item) {
        // The index advances on matching items only, because at++ is reached after the group test.
        // Index 2 gives the third match, and an index past the end gives null.
        if (found == nullptr && InGroup(item, uGroupNameHash) && at++ == index)
            found = &item;
    });
    return found;
}

void ItemManager::FixupAllItemResourcePointers()
{
    ForEachItem(true, true, [](Item& item) { item.SetupItemProfile(); });
}
