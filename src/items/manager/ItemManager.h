#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/memory/VornSortList.h"
#include "foundation/random/SimpleRandom.h"
#include "audio/al0/XoVector3.h"
#include "items/AudioItemContainer.h"
#include "items/Item.h"

class CollidableBody;
class ItemSetup;
struct ItemProfile;
class KoCamera;
struct KoRenderForest;
class Racer;
struct CollidableUniqueID;

namespace Viff::LogicData {
struct LogicHeader;
struct Locator;
}

// The one owner of every item of a race: the track's locator items, the
// items missions place and the items launched during the race. All static.
// Items are kept in intrusive lists, static and dynamic, one of each per
// item volume; inactive dynamic items of a set-up are reused before new ones
// are made. The manager hands out the item numbers that name items in
// network events, drives the items through the race's phases and answers
// the other subsystems' questions about them.
//
// Item numbers run modulo 2047 so that they fit the 11-bit index of a
// collidable unique id. The locator items take the first ones; every later
// number skips past them (m_uDynamicItemStartIndex) when the counter wraps.
class ItemManager {
public:
    using ItemList = VornSortList<Item, &Item::m_VornListHook_ItemListHook>;

    // A node of the list of items homing weapons may target.
    struct sItemListNode {
        Item* pItem;
        sItemListNode* pNext;
        sItemListNode* pPrevious;
    };

    static constexpr uint32_t kItemNumberModulo = 2047;
    static constexpr uint32_t kNetRacers = 8;
    static constexpr uint32_t kNetItemsPerRacer = 32;
    // Dynamic items idle longer than kPurgeIdleSeconds go on every
    // (kPurgeCallInterval + 1)th ManageDynamicPools.
    static constexpr uint32_t kPurgeCallInterval = 250;
    static constexpr float kPurgeIdleSeconds = 20.0f;

    ItemManager() = delete;

    // --- life and phases --------------------------------------------------------------
    // With the race manager: counters, rows and lists empty.
    static void Initialise();
    // Every item deactivated and destroyed; the lists stay, empty.
    // `restart`: the same race again.
    static void Cleanup(bool restart);
    // Once an application update: purges long-idle dynamic items.
    static void ManageDynamicPools();
    static void UpdateLogic();
    static void DoPhysicsUpdate();
    static void PostPhysicsUpdate(uint32_t numViews, const int32_t* cameraVolumes);
    // Once a frame: the items of the volumes some view can see and whose
    // box some view's frustum touches (every item without visibility data;
    // none for a view count other than 1, 2 or 4) prepare to be drawn.
    static void PrepareForRendering(const KoFloatInVec& rfInterpolation);
    // For each view drawn: the items the current camera sees, likewise.
    static void Render();
    // Items handed to the last frame's prepare and render calls.
    static inline uint32_t dbgLogItemsPrepared = 0;
    static inline uint32_t dbgLogItemsRendered = 0;

    // --- creation and removal ------------------------------------------------------------
    // An inactive dynamic item of the set-up that no collision event still
    // names, reused or new, with the next item number; null for a set-up
    // that is not registered or when no item can be made. With
    // `pStartNode`, only the items after it in its list are tried.
    static Item* GetNextInactiveItemOfSetupType(uint32_t uItemSetupNameHash, Item* pStartNode);
    // Such an item placed at the matrix, launched by `pLaunchBody` (a racer
    // or an item), activated and moving along the matrix's forward row at
    // `fLaunchSpeed` metres a logic step; null when none.
    static Item* LaunchNewDynamicItem(uint32_t uSetupObjectNameHash, const KoMatrix44* pWorldTransformPtr,
                                      CollidableBody* pLaunchBody, float fLaunchSpeed);
    // A new item of the set-up, optionally with another model; null for an
    // unregistered set-up or when it cannot be allocated.
    static Item* AddItem(uint32_t uItemSetupNameHash, bool bStatic, bool bUseItemCounter, bool bUseModelOverride,
                         uint32_t uOverrideForestHash, uint32_t uOverrideTreeHash);
    // Unlinks and destroys one item.
    static void RemoveItem(Item* pDeadItem);

    // --- item numbers ----------------------------------------------------------------------
    static uint32_t GetItemCreateCount() { return m_uItemCreateCounter; }
    // (count + increment) mod 2047, past the locator items' numbers when it
    // wrapped; the counter is left alone.
    static uint32_t GetItemCountWhenIncreasedBy(uint32_t count, uint32_t increment);
    // Sets where dynamic numbers start after a wrap (past the locator items).
    static void SetDynamicItemStartIndex(uint32_t index) { m_uDynamicItemStartIndex = index; }
    static void SetItemCreateCount(uint32_t count) { m_uItemCreateCounter = count % kItemNumberModulo; }
    static void SetItemSetupRandom(uint32_t seed) { m_RandItemSetup.SetSeed(static_cast<int>(seed & 0xFFFFu)); }

    // --- lists kept through the manager --------------------------------------------------
    static void AddItemToHomingTargetItemList(Item* pNewItem);
    // Every node of the item goes.
    static void RemoveItemFromHomingTargetItemList(Item* pItemToRemove);
    static sItemListNode* GetFirstHomingTargetItemListNode() { return m_pHomingTargetItemListHead; }
    static sItemListNode* GetNextHomingTargetItemListNode(sItemListNode* node)
    {
        return node != nullptr ? node->pNext : nullptr;
    }
    static uint32_t GetHomingTargetItemListSize() { return m_uHomingTargetItemListSize; }
    // The items a remote racer launched, by racer id; ignored for a null
    // item or racer, an id of 8 or more or a full row.
    static void AddItemToNetRacerArray(Item* item, Racer* racer);
    static void RemoveItemFromNetRacerArray(Item* item, Racer* racer);
    static uint32_t GetNetRacerItemCount(uint32_t racerId);
    static Item* GetNetRacerItem(uint32_t racerId, uint32_t index);
    // --- the lists per item volume (ItemManager_Lists.cpp) ----------------------------
    // One static and one dynamic list per item volume of the track's
    // visibility data, the items moved into them; back to the two default
    // lists when the data goes, every item destroyed.
    static void CreateItemLists(int32_t numVolumes);
    static void DestroyItemLists();
    // Once an application update: items that changed volume move lists.
    static void UpdateVisibilityVolumeLists();
    // Files the item at the tail of the static or dynamic list of its item
    // volume: its own, else the one holding its position, else the nearest,
    // else 0.
    static void AddToVolumeList(Item* item, bool bStatic);
    // Unlinks the item from its list, or when none is recorded from the
    // static or dynamic list that holds it.
    static void RemoveFromList(Item* item, bool bStatic);
    // Files an item that rides on a racer, out of its volume list: no
    // update of the manager reaches it (its racer runs its steps), but a
    // clean-up still finds it.
    static void FileRidingItem(Item* item);
    // Moves the item to the other kind's list of its volume.
    static void SwitchItemToDynamic(Item* pStaticItem);
    static void SwitchItemToStatic(Item* pDynamicItem);
    // Whatever still points at `item` outside the item itself (racers'
    // marks and manual rocket, other items' links, the homing list, the
    // network rows) lets go of it.
    static void ForgetItem(Item* item);

    // --- queries by set-up --------------------------------------------------------------
    static Item* PickRandomStaticItemOfSetupType(uint32_t uItemSetupNameHash, bool bIgnoreActiveFlag);
    static void ChangeStateOfAllItemsOfSetupType(uint32_t uItemSetupNameHash, uint32_t uStateNameHash,
                                                 bool bNoRespawn, bool bUseFade, bool bStaticList, bool bDynamicList);
    // Writes at most `capacity` static items of the set-up (active ones only
    // when asked) and returns how many.
    static uint32_t FindAllItemsBySetupHash(uint32_t uItemSetupHash, Item** items, uint32_t capacity,
                                            bool bActiveOnly);
    // The active static items of the set-up, at most `capacity` of them.
    static uint32_t PlaceAllActiveItemsInArray(uint32_t uItemSetupHash, Item** items, uint32_t capacity);
    static Item* FindItemByTreeNameHash(uint32_t uTreeNameHash);
    // Calls the script function on every static item of the set-up, each
    // item put in element 0 of `args` first; nothing for an unknown set-up.
    static void CallScriptFunctionOnAllItemsOfSetupType(uint32_t uItemSetupNameHash, uint32_t uFunctionNameHash,
                                                        const VrnScriptVM::VMValue& args);
    // The item whose whole 16-bit id matches, in the static or the dynamic
    // lists.
    static Item* FindItemFromCollidableUniqueID(const CollidableUniqueID& id, bool bStaticLists);

    // Sends the collision of two bodies through the race's event manager
    // so that every console applies it in the same turn; nothing when
    // either body has no valid unique id.
    static void SendCollisionEvent(CollidableBody* pBody1, uint8_t collidableIdx1, CollidableBody* pBody2,
                                   uint8_t collidableIdx2);

    // --- items on the track's locators (ItemManager_Locators.cpp) ------------------------
    // The track's logic data, whose locators become items; null for none.
    static void SetLogicDataPtr(const Viff::LogicData::LogicHeader* logicData);
    // The editor file's locators (owned by the editor file) instanced too,
    // or with `use` false, none.
    static void SetDataFromEditFile(bool use, const Viff::LogicData::Locator* locators, uint32_t count);
    static bool UseEditFileData() { return m_bEditFile; }
    // An item for every locator of the group (0: every group), the editor
    // file's first, each seeded from the set-up generator and, unless
    // `bLeaveInactivate`, activated; later item numbers skip theirs.
    static void AddAllLocatorItems(uint32_t uGroupNameHash, bool bLeaveInactivate);
    // The item of one locator; null when the locator is left out for the
    // number of players or no set-up serves it.
    static Item* InstanceLocatorAsItem(const Viff::LogicData::Locator* pLocator);
    // The character introduction holds locator items back and lets exactly
    // those go again.
    static void SyncLocatorItemsReset();
    static void SyncLocatorItemsDisable(bool bSyncSequencedItems);
    static void SyncLocatorItemsEnable(bool bSyncSequencedItems);
    static Item* FindItemByLocatorNameHash(uint32_t hash);
    // Announces, as a gameplay event, that racer `racerIndex` set the item
    // off; only for a racer driven on this console, once per event.
    static void TriggerItemByHash(uint32_t itemHash, uint32_t racerIndex);
    static void ActivateItemByHash(uint32_t hash, bool bActivate);
    // Group 0 is every item; deactivating an inactive item stops its
    // respawn countdown.
    static void ActivateAllItemsInLocatorGroup(uint32_t uGroupNameHash, bool bActivate, bool bUseFade,
                                               bool bDynamicLists, bool bStaticLists);
    static void TriggerAllItemsInLocatorGroup(uint32_t uGroupNameHash);
    static uint32_t GetGroupItemCount(uint32_t uGroupNameHash);
    // Writes the group's items in walk order, at most `capacity`; returns
    // how many it wrote.
    static uint32_t GetGroupItems(uint32_t uGroupNameHash, Item** items, uint32_t capacity);
    // The group's item at `index` in walk order, else null.
    static Item* GetItemsFromLocatorGroupByIndex(uint32_t uGroupNameHash, uint32_t index);

    // Every item takes its profile again, after the profiles are reloaded.
    static void FixupAllItemResourcePointers();

    // --- sound pools (ItemManager_Audio.cpp) ------------------------------------------
    // One pool of sound sets per audio item name: items of a kind borrow a
    // set while they sound, since instancing one per item would not fit.
    struct sAudioItemListEntry {
        uint32_t uiHash;                     // the profiles' audio item name hash
        bool bFixedUp;                       // every container was built
        AudioItemContainer** audioPoolList;  // uiAicQty slots, null where none was built
        uint32_t uiAicQty;
        const char* pFixupName;              // the audio item name, in the profile
    };
    static constexpr uint32_t kMaxAudioPools = 42;
    // The audio item name hash of a profile without sound.
    static constexpr uint32_t kNoAudioLinkage = 0xE75636CB;
    // Slot n of a container holds the event "ITEM_<audio name>_<kNoiseFixupNames[n]>".
    static const char* const kNoiseFixupNames[AudioItemContainer::kNumNoiseSlots];

    // Once a track's set-ups and sound banks have loaded: a pool for each
    // audio item name of the profiles, and the profiles' animation sounds.
    static void FixupAudioPools();
    // A container for the item before it plays; only while racing or
    // waiting for finishers, and false when it holds one already.
    static bool RequestAudioResource(Item* i_pItem);
    // Hands the item a container of its pool, taken from the holder
    // farthest from the listener (or every racer camera in split screen)
    // when all are lent. The squared distance is not used.
    static bool AttainAIC(Item* i_pItem, float, const XoVector3& listenerPosition);
    // Takes a container back, its looping sounds stopped; false for null.
    static bool ReleaseAudioResource(AudioItemContainer* i_Aic, Item*);
    // The pool in list slot `index`, or null.
    static const sAudioItemListEntry* GetAudioPool(uint32_t index)
    {
        return index < kMaxAudioPools ? m_AudioPoolList[index] : nullptr;
    }
    // The smallest squared distance from `at` to a racer camera of the views.
    static float NearestRacerCameraDistSq(const KoVector3& at);

    // --- small accessors -------------------------------------------------------------------
    static float GetSequencerFrameTimer() { return m_fSequencerFrameTimer; }
    static void SetSequencerFrameTimer(float seconds) { m_fSequencerFrameTimer = seconds; }
    static int32_t GetAndIncrement_ForceToGroundDelayItemCount() { return m_iForceToGroundDelayItemCount++; }
    static int32_t GetForceToGroundDelay_MasterTimer() { return m_iForceToGroundDelay_MasterTimer; }
    static bool GetDoorwaysActive() { return m_bDoorwaysActive; }
    static void SetDoorwaysActive(bool active) { m_bDoorwaysActive = active; }
    static uint32_t GetDynamicPoolSize() { return m_uDynamicPoolSize; }
    // Every item of the chosen lists switched on or off, without fading.
    static void SetActivationAll(bool bSwitchOnOrOff, bool bDynamicLists, bool bStaticLists);
    // Dynamic pool management: on unless a developer switches it off.
    static inline bool g_bDynamicPoolManagement = true;

    // What the race has done with items since its start (cleared with the
    // items): locator items placed, touches of racers by items, items
    // awarded to racers, weapons fired and the hits launched items scored.
    struct Counts {
        uint32_t placed = 0;
        uint32_t touched = 0;
        uint32_t awarded = 0;
        uint32_t fired = 0;
        uint32_t hits = 0;
    };
    static const Counts& GetCounts() { return m_Counts; }
    // An item touched a racer; `hit` when the item was launched and not by
    // that racer.
    static void CountRacerTouch(bool hit)
    {
        ++m_Counts.touched;
        m_Counts.hits += hit ? 1u : 0u;
    }
    // A gadget given to a racer (the randomiser and the detonator aside),
    // and a gadget used.
    static void CountAward() { ++m_Counts.awarded; }
    static void CountFire() { ++m_Counts.fired; }
    // Prints the counts on the game channel once for each lap the race
    // leader has completed since the last call.
    static void ReportLeaderLaps();

    // The lists, static ones first: list i < N is volume i's static list,
    // N + i its dynamic list.
    static ItemList* GetStaticList(int32_t volume) { return &m_ItemVolumeLists[volume]; }
    static ItemList* GetDynamicList(int32_t volume) { return &m_ItemVolumeLists[m_ItemSingleListCount + volume]; }
    static int32_t GetItemSingleListCount() { return m_ItemSingleListCount; }

private:
    // Visits every item of the chosen lists in list order; the next item is
    // taken before the call, so the visit may unlink its item.
    template <typename Visit>
    static void ForEachItem(bool bStaticLists, bool bDynamicLists, Visit visit);
    // Builds an item in game memory (the dynamic ones high in the main
    // heap); null when it cannot be allocated.
    static Item* NewItem(bool bDynamic);
    // Unlinks, counts off and destroys.
    static void DestroyItem(Item* item);
    // A racer still keeps the item (its manual rocket): it may not go.
    static bool IsHeldByRacer(const Item* item);
    // The item off racer `racerId`'s row, the later entries moved up.
    static void RemoveFromNetRow(const Item* item, uint32_t racerId);
    // Each racer of the race, traffic included.
    template <typename Visit>
    static void ForEachRacer(Visit visit);
    static void AdvanceItemCounter(uint32_t increment);
    static void ClearNetRows();
    static ItemList* ListHolding(const Item* item);
    // The item becomes static or dynamic, moving to that kind's list of its
    // volume unless it rides on a racer.
    static void SwitchItemKind(Item* item, bool bStatic);
    static int32_t VolumeOf(const Item& item);
    static bool Holds(const ItemList& list, const Item* item);
    // The registered set-up, else null with the message "no Items `what`".
    static ItemSetup* FindSetup(uint32_t hash, const char* what);
    // Visits the items of the item volumes `cameras` see (each item once),
    // or every item without visibility data.
    template <typename Visit>
    static void ForSeenItems(KoCamera* const* cameras, uint32_t views, Visit visit);
    // The forest holding the tree: the one named, else the item and track
    // forests in turn; null when none does.
    static const KoRenderForest* FindOverrideForest(uint32_t forestHash, uint32_t treeHash);

    // The pools go with the track (their memory is the audio heap's).
    static void ForgetAudioPools();
    // The pool of the profile's audio item name, unless one exists.
    static void MakeAudioPool(const ItemProfile& profile);

    static sAudioItemListEntry* m_AudioPoolList[kMaxAudioPools];
    static uint32_t m_uItemCreateCounter;
    static uint32_t m_uDynamicItemStartIndex;
    static ItemList m_DefaultLists[2];
    static ItemList m_RidingItems;
    static ItemList* m_ItemVolumeLists;
    static int32_t m_ItemSingleListCount;
    static int32_t m_ItemTotalListCount;
    static sItemListNode* m_pHomingTargetItemListHead;
    static uint32_t m_uHomingTargetItemListSize;
    static uint32_t m_uManageDynamicPoolsCallCounter;
    static uint32_t m_uDynamicPoolSize;
    static Item* m_pNetRacerControl_ItemPtrArray[kNetRacers][kNetItemsPerRacer];
    static uint32_t m_uNetRacerControl_ItemCountArray[kNetRacers];
    static float m_fSequencerFrameTimer;
    static int32_t m_iForceToGroundDelayItemCount;
    static int32_t m_iForceToGroundDelay_MasterTimer;
    static bool m_bDoorwaysActive;
    static SimpleRandom m_RandItemSetup;
    static const Viff::LogicData::LogicHeader* s_pLogicDataHeader;
    static bool m_bEditFile;
    static const Viff::LogicData::Locator* s_pEditFileLocators;
    static uint32_t s_uNumEditFileLocators;
    static Counts m_Counts;
    static uint32_t m_uLeaderLapsReported;
};

// Every file of the manager visits its items; the visit is defined here.
template <typename Visit>
void ItemManager::ForEachItem(bool bStaticLists, bool bDynamicLists, Visit visit)
{
    const int32_t begin = bStaticLists ? 0 : m_ItemSingleListCount;
    const int32_t end = bDynamicLists ? m_ItemTotalListCount : m_ItemSingleListCount;
    for (int32_t list = begin; list < end; ++list)
        for (Item* item = m_ItemVolumeLists[list].GetFirst(); item != nullptr;) {
            Item* next = ItemList::GetNext(item);
            visit(*item);
            item = next;
        }
}
