#include "ItemFixture.h"
#include "collision/CollisionGameServices.h"

namespace {

// Item volumes as the visibility data answers them here: the volume
// holding a point is its x coordinate (metres) when 0 to 3, and none holds
// a point past 100 m, whose nearest volume is 3.
class VolumesByX : public CollisionGameServices {
public:
    int32_t FindItemVolume(const KoVector3& point, int32_t) const override
    {
        return point.x >= 0.0f && point.x < 4.0f ? static_cast<int32_t>(point.x) : -1;
    }
    int32_t FindNearestItemVolume(const KoVector3& point) const override { return point.x > 100.0f ? 3 : -1; }
};

class ItemLists : public ItemFixture {
protected:
    ItemLists() { CollisionGameServices::Set(&m_volumes); }
    ~ItemLists() override
    {
        ItemManager::DestroyItemLists();
        CollisionGameServices::Set(nullptr);
    }
    // A new item of the kind, in volume `volume` (-1: unknown) at x.
    static Item* At(bool isStatic, int32_t volume, float x)
    {
        Item* item = ItemManager::AddItem(Hash("Plain"), isStatic, false, false, 0, 0);
        ItemManager::RemoveFromList(item, isStatic);
        item->m_visVolume = volume;
        item->m_lastVisVolume = volume;
        item->m_vPosition = KoVector3(x, 0.0f, 0.0f);
        ItemManager::AddToVolumeList(item, isStatic);
        return item;
    }
    static bool IsIn(const Item* item, const ItemManager::ItemList* list)
    {
        for (const Item* i = list->GetFirst(); i != nullptr; i = ItemManager::ItemList::GetNext(i))
            if (i == item)
                return item->m_pCurrentItemList == list;
        return false;
    }

    VolumesByX m_volumes;
};

// Linking visibility data moves every item of the default lists into the
// list of its kind and volume: its own volume, else the one holding it,
// else the nearest, else 0; a volume the data does not have counts as
// unknown.
TEST_F(ItemLists, LinkingVisibilityDataFilesEveryItemByKindAndVolume)
{
    Item* ownVolume = At(false, 2, 0.0f);
    Item* byPosition = At(false, -1, 1.5f);
    Item* nearest = At(true, -1, 150.0f);
    Item* nowhere = At(true, -1, 50.0f);
    Item* pastTheData = At(false, 7, 3.0f);
    EXPECT_EQ(ItemManager::GetItemSingleListCount(), 1);
    ItemManager::CreateItemLists(4);
    EXPECT_EQ(ItemManager::GetItemSingleListCount(), 4);
    EXPECT_TRUE(IsIn(ownVolume, ItemManager::GetDynamicList(2)));
    EXPECT_TRUE(IsIn(byPosition, ItemManager::GetDynamicList(1)));
    EXPECT_TRUE(IsIn(nearest, ItemManager::GetStaticList(3)));
    EXPECT_TRUE(IsIn(nowhere, ItemManager::GetStaticList(0)));
    EXPECT_TRUE(IsIn(pastTheData, ItemManager::GetDynamicList(3)));

    // Unlinking destroys them and goes back to the default lists.
    ItemManager::DestroyItemLists();
    EXPECT_EQ(ItemManager::GetItemSingleListCount(), 1);
    EXPECT_EQ(ItemManager::GetStaticList(0)->GetFirst(), nullptr);
    EXPECT_EQ(ItemManager::GetDynamicList(0)->GetFirst(), nullptr);
    EXPECT_EQ(ItemManager::GetDynamicPoolSize(), 0u);
}

// Items that changed volume move once an update; one that lost its volume
// is filed by where it is.
TEST_F(ItemLists, ItemsFollowTheirVolumes)
{
    ItemManager::CreateItemLists(4);
    Item* moving = At(false, 3, 3.0f);
    Item* lost = At(true, 3, 1.0f);
    Item* still = At(true, 2, 2.0f);
    moving->m_visVolume = 0;
    lost->m_visVolume = -1;
    ItemManager::UpdateVisibilityVolumeLists();
    EXPECT_TRUE(IsIn(moving, ItemManager::GetDynamicList(0)));
    EXPECT_EQ(moving->m_lastVisVolume, 0);
    EXPECT_TRUE(IsIn(lost, ItemManager::GetStaticList(1)));
    EXPECT_EQ(lost->m_lastVisVolume, -1);
    EXPECT_TRUE(IsIn(still, ItemManager::GetStaticList(2)));
}

// Switching kind keeps the volume and the pool count; removal finds an
// item whose list was not recorded.
TEST_F(ItemLists, SwitchingKindKeepsTheVolume)
{
    ItemManager::CreateItemLists(4);
    Item* item = At(true, 2, 2.0f);
    const uint32_t pool = ItemManager::GetDynamicPoolSize();
    ItemManager::SwitchItemToDynamic(item);
    EXPECT_FALSE(item->GetFlag(CollidableBody::kIsStatic));
    EXPECT_TRUE(IsIn(item, ItemManager::GetDynamicList(2)));
    ItemManager::SwitchItemToStatic(item);
    EXPECT_TRUE(IsIn(item, ItemManager::GetStaticList(2)));
    EXPECT_EQ(ItemManager::GetDynamicPoolSize(), pool);

    item->m_pCurrentItemList = nullptr;
    ItemManager::RemoveFromList(item, true);
    EXPECT_EQ(ItemManager::GetStaticList(2)->GetFirst(), nullptr);
    ItemManager::AddToVolumeList(item, true); // back, for the clean-up
}

} // namespace
