/*
 * Files items by kind and visibility volume: a volume has one static and one dynamic list, and
 * items riding on a racer go into a list of their own. Filing records the list in the item's
 * m_pCurrentItemList, which later removals and volume checks read back. Kind switches, list
 * rebuilds and volume refreshes take an item out of its old list before they file it again.
 */
#include "collision/CollisionGameServices.h"
#include "items/manager/ItemManager.h"

// Tries the item's own volume, then the one containing its position, then the nearest, and settles
// for 0. With 4 volumes, a stored 7 is rejected and the position decides.
int32_t ItemManager::VolumeOf(const Item& item)
{
    // A volume the lists do not have counts as unknown.
    const auto valid = [](int32_t volume) { return volume >= 0 && volume < m_ItemSingleListCount; };
    if (valid(item.m_visVolume))
        return item.m_visVolume;
    const CollisionGameServices& world = CollisionGameServices::Get();
    const int32_t containing = world.FindItemVolume(item.m_vPosition, 0);
    if (valid(containing))
        return containing;
    const int32_t nearest = world.FindNearestItemVolume(item.m_vPosition);
    return valid(nearest) ? nearest : 0;
}

void ItemManager::AddToVolumeList(Item* item, bool bStatic)
{
    const int32_t volume = VolumeOf(*item);
    ItemList* list = bStatic ? GetStaticList(volume) : GetDynamicList(volume);
    list->AddTail(item);
    item->m_pCurrentItemList = list;
}

bool ItemManager::Holds(const ItemList& list, const Item* item)
{
    for (const Item* i = list.GetFirst(); i != nullptr; i = ItemList::GetNext(i))
        if (i == item)
            return true;
    return false;
}

// A recorded list wins and bStatic is then ignored. Without one, the lists of that kind are
// searched, so bStatic must be the kind the item was filed under.
void ItemManager::RemoveFromList(Item* item, bool bStatic)
{
    auto* current = static_cast<ItemList*>(item->m_pCurrentItemList);
    if (current != nullptr) {
        if (Holds(*current, item))
            current->Remove(item);
    } else {
        for (int32_t volume = 0; volume < m_ItemSingleListCount; ++volume) {
            ItemList* list = bStatic ? GetStaticList(volume) : GetDynamicList(volume);
            if (Holds(*list, item)) {
                list->Remove(item);
                break;
            }
        }
    }
    item->m_pCurrentItemList = nullptr;
}

void ItemManager::FileRidingItem(Item* item)
{
    m_RidingItems.AddTail(item);
    item->m_pCurrentItemList = &m_RidingItems;
}

void ItemManager::SwitchItemToDynamic(Item* pStaticItem) { SwitchItemKind(pStaticItem, false); }

void ItemManager::SwitchItemToStatic(Item* pDynamicItem) { SwitchItemKind(pDynamicItem, true); }

void ItemManager::SwitchItemKind(Item* item, bool bStatic)
{
    // An item riding on a racer stays filed as riding: its racer updates it.
    const bool riding = item->m_pCurrentItemList == &m_RidingItems;
    // Removal takes the old kind, the opposite of bStatic.
    if (!riding)
        RemoveFromList(item, !bStatic);
    item->SetFlag(CollidableBody::kIsStatic, bStatic);
    if (!riding)
        AddToVolumeList(item, bStatic);
}

void ItemManager::CreateItemLists(int32_t numVolumes)
{
    if (numVolumes < 1)
        return;
    ItemList* old = m_ItemVolumeLists;
    const int32_t oldTotal = m_ItemTotalListCount;
    m_ItemVolumeLists = new ItemList[2 * static_cast<size_t>(numVolumes)];
    // The counts must change before the items move, because VolumeOf checks volumes against them.
    m_ItemSingleListCount = numVolumes;
    m_ItemTotalListCount = 2 * numVolumes;
    // The items move into the new lists by their kind and volume.
    for (int32_t list = 0; list < oldTotal; ++list)
        while (Item* item = old[list].GetFirst()) {
            old[list].Remove(item);
            AddToVolumeList(item, item->GetFlag(CollidableBody::kIsStatic));
        }
    // The default lists are not from new[], so they must not be deleted.
    if (old != m_DefaultLists)
        delete[] old;
}

void ItemManager::DestroyItemLists()
{
    Cleanup(false);
    if (m_ItemVolumeLists != m_DefaultLists)
        delete[] m_ItemVolumeLists;
    m_ItemVolumeLists = m_DefaultLists;
    m_ItemSingleListCount = 1;
    m_ItemTotalListCount = 2;
}

void ItemManager::UpdateVisibilityVolumeLists()
{
    const auto refile = [](bool bStatic) {
        return [bStatic](Item& item) {
            if (item.m_visVolume == item.m_lastVisVolume)
                return;
            auto* list = static_cast<ItemList*>(item.m_pCurrentItemList);
            const int32_t volume = VolumeOf(item);
            // Different volume numbers can resolve to the same list, and then the item stays where
            // it is.
            if (list != (bStatic ? GetStaticList(volume) : GetDynamicList(volume))) {
                RemoveFromList(&item, bStatic);
                AddToVolumeList(&item, bStatic);
            }
            item.m_lastVisVolume = item.m_visVolume;
        };
    };
    ForEachItem(false, true, refile(false));
    ForEachItem(true, false, refile(true));
}
