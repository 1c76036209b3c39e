/*
 * Answers questions about existing items and keeps the references that racers, other items and the
 * network code hold to them. The network rows are packed arrays, one for each racer id below
 * kNetRacers, and the homing targets form a doubly linked list whose nodes are allocated here.
 * ForgetItem ties these together: it clears the links to an item from racers, rows, other items
 * and the homing list. The queries by set-up walk the volume lists, many of them the static ones
 * alone, and collisions go out as deterministic events carrying ids.
 */
#include "collision/CollisionGameServices.h"
#include "foundation/random/MTRandom.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/GameplayEvents.h"
#include "items/manager/ItemManager.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"
#include "resources/setup/SetupManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/ScriptHandleTypes.h"

// Goes through the racer ids and then the further ids reserved for traffic, skipping those without
// a racer. Without a race manager nothing is visited.
template <typename Visit>
void ItemManager::ForEachRacer(Visit visit)
{
    const RaceManager* race = RaceManager::s_pInstance;
    if (race == nullptr)
        return;
    for (uint32_t id = 0; id < kMaxRacers + RaceManager::kMaxTraffic; ++id)
        if (Racer* racer = race->GetRacer(id))
            visit(*racer);
}

// --- the network rows ---------------------------------------------------------------------

void ItemManager::AddItemToNetRacerArray(Item* item, Racer* racer)
{
    if (item == nullptr || racer == nullptr || racer->m_uRacerID >= kNetRacers)
        return;
    // The count is held by reference, so count++ below updates the stored value. An item that
    // finds the row full is left out without notice, and duplicates are not checked for.
    uint32_t& count = m_uNetRacerControl_ItemCountArray[racer->m_uRacerID];
    if (count < kNetItemsPerRacer)
        m_pNetRacerControl_ItemPtrArray[racer->m_uRacerID][count++] = item;
}

void ItemManager::RemoveItemFromNetRacerArray(Item* item, Racer* racer)
{
    if (item != nullptr && racer != nullptr && racer->m_uRacerID < kNetRacers)
        RemoveFromNetRow(item, racer->m_uRacerID);
}

// Takes out the first match and closes the gap, so that entries 0 to count - 1 stay filled and in
// order. Removing A from A, B, C leaves B, C, null with a count of 2.
void ItemManager::RemoveFromNetRow(const Item* item, uint32_t racerId)
{
    Item** row = m_pNetRacerControl_ItemPtrArray[racerId];
    uint32_t& count = m_uNetRacerControl_ItemCountArray[racerId];
    for (uint32_t i = 0; i < count; ++i)
        if (row[i] == item) {
            for (uint32_t j = i + 1; j < count; ++j)
                row[j - 1] = row[j];
            row[--count] = nullptr;
            return;
        }
}

uint32_t ItemManager::GetNetRacerItemCount(uint32_t racerId)
{
    return racerId < kNetRacers ? m_uNetRacerControl_ItemCountArray[racerId] : 0;
}

Item* ItemManager::GetNetRacerItem(uint32_t racerId, uint32_t index)
{
    // The count is 0 for a racer id out of range, so the comparison fails before the row is read.
    return index < GetNetRacerItemCount(racerId) ? m_pNetRacerControl_ItemPtrArray[racerId][index] : nullptr;
}

// --- the homing target list ---------------------------------------------------------------

void ItemManager::AddItemToHomingTargetItemList(Item* pNewItem)
{
    // The new node goes in at the head, whose previous link is null. The list owns its nodes but
    // not the items, and adding an item twice makes two nodes.
    auto* node = new sItemListNode{pNewItem, m_pHomingTargetItemListHead, nullptr};
    if (m_pHomingTargetItemListHead != nullptr)
        m_pHomingTargetItemListHead->pPrevious = node;
    m_pHomingTargetItemListHead = node;
    ++m_uHomingTargetItemListSize;
}

// Walks the whole list and removes each node for the item, so duplicates go too.
void ItemManager::RemoveItemFromHomingTargetItemList(Item* pItemToRemove)
{
    for (sItemListNode* node = m_pHomingTargetItemListHead; node != nullptr;) {
        // The next node is read first because this one may be deleted below. A node without a
        // previous one is the head, so removing it moves the head pointer.
        sItemListNode* next = node->pNext;
        if (node->pItem == pItemToRemove) {
            (node->pPrevious != nullptr ? node->pPrevious->pNext : m_pHomingTargetItemListHead) = next;
            if (next != nullptr)
                next->pPrevious = node->pPrevious;
            delete node;
            --m_uHomingTargetItemListSize;
        }
        node = next;
    }
}

// --- references to an item ----------------------------------------------------------------

void ItemManager::ForgetItem(Item* item)
{
    // A racer can refer to the item through several fields at once, so each is tested on its own.
    ForEachRacer([item](Racer& racer) {
        if (racer.m_pTargetedByItem == item)
            racer.m_pTargetedByItem = nullptr;
        if (racer.m_pManualRocketItem == item)
            racer.m_pManualRocketItem = nullptr;
        if (racer.m_pIncoming == item)
            racer.m_pIncoming = nullptr;
    });
    // The rows are searched for all racer ids, because the item does not tell which row holds it.
    for (uint32_t racerId = 0; racerId < kNetRacers; ++racerId)
        RemoveFromNetRow(item, racerId);
    ForEachItem(true, true, [item](Item& other) {
        if (other.m_pLaunchItem == item)
            other.m_pLaunchItem = nullptr;
        if (other.m_pTargetedItem == item)
            other.m_pTargetedItem = nullptr;
        if (other.m_pTargetedByItem == item)
            other.m_pTargetedByItem = nullptr;
    });
    RemoveItemFromHomingTargetItemList(item);
}

// Being held means being a racer's manual rocket item; the targeting and incoming links do not
// count.
bool ItemManager::IsHeldByRacer(const Item* item)
{
    bool held = false;
    ForEachRacer([&held, item](const Racer& racer) { held = held || racer.m_pManualRocketItem == item; });
    return held;
}

// --- queries by set-up ------------------------------------------------------------------------

Item* ItemManager::PickRandomStaticItemOfSetupType(uint32_t uItemSetupNameHash, bool bIgnoreActiveFlag)
{
    if (FindSetup(uItemSetupNameHash, "triggered") == nullptr)
        return nullptr;
    // Both walks below use this same test, so the number counted and the number picked from agree.
    const auto matches = [=](const Item& item) {
        return item.GetSetupObjNameHash() == uItemSetupNameHash &&
               (bIgnoreActiveFlag || item.GetFlag(CollidableBody::kActive));
    };
    uint32_t count = 0;
    ForEachItem(true, false, [&](Item& item) { count += matches(item) ? 1 : 0; });
    if (count == 0)
        return nullptr;
    // The count is not 0 here, so the remainder is defined. With 3 matches, a draw of 7 gives 7 %
    // 3 = 1, which picks the second match.
    uint32_t pick = RandGame.getRandMT_uint32_t() % count;
    Item* picked = nullptr;
    ForEachItem(true, false, [&](Item& item) {
        // The order of the tests matters: pick goes down only on a match, and no longer once an
        // item has been picked.
        if (picked == nullptr && matches(item) && pick-- == 0)
            picked = &item;
    });
    return picked;
}

// The two list flags are independent: with both set the static items change first, then the
// dynamic ones, and with neither nothing happens.
void ItemManager::ChangeStateOfAllItemsOfSetupType(uint32_t uItemSetupNameHash, uint32_t uStateNameHash,
                                                   bool bNoRespawn, bool bUseFade, bool bStaticList,
                                                   bool bDynamicList)
{
    if (FindSetup(uItemSetupNameHash, "triggered") == nullptr)
        return;
    const auto change = [=](Item& item) {
        if (item.GetSetupObjNameHash() == uItemSetupNameHash)
            item.ChangeUpdateState(uStateNameHash, bNoRespawn, bUseFade, true);
    };
    if (bStaticList)
        ForEachItem(true, false, change);
    if (bDynamicList)
        ForEachItem(false, true, change);
}

// Looks at static items only. The result stops at capacity, so a return equal to capacity may mean
// that more items match.
uint32_t ItemManager::FindAllItemsBySetupHash(uint32_t uItemSetupHash, Item** items, uint32_t capacity,
                                              bool bActiveOnly)
{
    uint32_t count = 0;
    ForEachItem(true, false, [&](Item& item) {
        // Capacity is tested before the write, which keeps the array from being overrun; with a
        // capacity of 0 it is not touched.
        if (count < capacity && item.GetSetupObjNameHash() == uItemSetupHash &&
            (!bActiveOnly || item.GetFlag(CollidableBody::kActive)))
            items[count++] = &item;
    });
    return count;
}

uint32_t ItemManager::PlaceAllActiveItemsInArray(uint32_t uItemSetupHash, Item** items, uint32_t capacity)
{
    return FindAllItemsBySetupHash(uItemSetupHash, items, capacity, true);
}

void ItemManager::CallScriptFunctionOnAllItemsOfSetupType(uint32_t uItemSetupNameHash, uint32_t uFunctionNameHash,
                                                          const VrnScriptVM::VMValue& args)
{
    if (SetupManager::FindItemSetup(uItemSetupNameHash) == nullptr)
        return;
    ForEachItem(true, false, [&](Item& item) {
        if (item.GetSetupObjNameHash() != uItemSetupNameHash)
            return;
        // Element 0 of the caller's array is overwritten with the current item before each call,
        // so args must be an array that leaves this element free. The other elements are passed on
        // as given.
        VrnScriptVMArrayTypeHandler::Set(args, 0, ScriptObject::PointerValue(&item, VM::gCollidableBodyPointerType.type));
        item.CallScriptFunction(uFunctionNameHash, args);
    });
}

Item* ItemManager::FindItemByTreeNameHash(uint32_t uTreeNameHash)
{
    Item* found = nullptr;
    ForEachItem(true, true, [&](Item& item) {
        if (found == nullptr && item.m_uModelTreeNameHash == uTreeNameHash)
            found = &item;
    });
    return found;
}

// Walks the lists itself instead of using ForEachItem, so it can return at the first match. Only
// the kind asked for is searched, so an item of the other kind gives null.
Item* ItemManager::FindItemFromCollidableUniqueID(const CollidableUniqueID& id, bool bStaticLists)
{
    for (int32_t volume = 0; volume < m_ItemSingleListCount; ++volume) {
        const ItemList* list = bStaticLists ? GetStaticList(volume) : GetDynamicList(volume);
        for (Item* item = list->GetFirst(); item != nullptr; item = ItemList::GetNext(item))
            if (item->m_collidableUniqueID.collidableUID == id.collidableUID)
                return item;
    }
    return nullptr;
}

// --- network collisions -------------------------------------------------------------------

void ItemManager::SendCollisionEvent(CollidableBody* pBody1, uint8_t collidableIdx1, CollidableBody* pBody2,
                                     uint8_t collidableIdx2)
{
    // Both bodies need a real id, since the event names them by id alone and kNone would identify
    // nothing.
    const RaceManager* race = RaceManager::s_pInstance;
    if (pBody1 == nullptr || pBody2 == nullptr || race == nullptr || race->GetEventManager() == nullptr ||
        pBody1->m_collidableUniqueID.collidableUID == CollidableUniqueID::kNone ||
        pBody2->m_collidableUniqueID.collidableUID == CollidableUniqueID::kNone)
        return;
    // The factory holds no state of its own: every factory makes the event
    // class registered for the type.
    DeterministicEvent* created = DeterministicEventFactory().Create(Determinism::EVENT_COLLIDED);
    if (created == nullptr)
        return;
    auto* event = static_cast<NetworkCollidedEvent*>(created);
    event->m_collidableID1 = pBody1->m_collidableUniqueID.collidableUID;
    event->m_collidableID2 = pBody2->m_collidableUniqueID.collidableUID;
    event->m_uCollisionObjectIndex1 = collidableIdx1;
    event->m_uCollisionObjectIndex2 = collidableIdx2;
    // The seed is cut to the low 8 bits, 0 to 255, to fit the event's field.
    event->m_uRandSeed = static_cast<uint8_t>(RandGame.getRandMT_uint32_t() & 0xFFu);
    // If both bodies are racers, the first one supplies the flags below. If neither is, the flags
    // keep the values the event was created with.
    const CollidableBody* racer = pBody1->m_eCollidableBodyType == kTypeRacer   ? pBody1
                                  : pBody2->m_eCollidableBodyType == kTypeRacer ? pBody2
                                                                                : nullptr;
    if (racer != nullptr) {
        const auto& r = static_cast<const Racer&>(static_cast<const RacerBody&>(*racer));
        event->m_bInvulnerableFromRespot = r.IsInvulnerableFromRespot();
        event->m_bInvulnerableJoltBoost = r.GetIsJoltBoosting();
        // Bit 0 of the flags is the one reported; the other bits are not sent.
        event->m_bInvulnerableAttackBoost = (r.m_uInvulnerabilityFlags & 1u) != 0;
    }
    // Items are marked before the event goes out, so the mark is already in place while SendEvent
    // runs.
    for (CollidableBody* body : {pBody1, pBody2})
        if (body->m_eCollidableBodyType == kTypeItem)
            static_cast<Item*>(body)->Set(Item::kCollisionEventSent, true);
    race->GetEventManager()->SendEvent(event);
}
