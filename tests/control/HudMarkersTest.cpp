#include <gtest/gtest.h>

#include <vector>

#include "ControlFixture.h"
#include "control/ControlItemServices.h"
#include "engine/camera/KoCamera.h"
#include "framework/GameTime.h"

namespace {

// A camera at the origin looking down -z, never dirty.
class StillCamera : public KoCamera {
public:
    StillCamera() : KoCamera(0) {}
    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int) override {}
    void Clean() override { m_Dirty = false; }
};

// The items on the track, as the test lays them out.
class TrackItems : public ControlItemServices {
public:
    uint32_t GetActiveDynamicItems(HudItemView* out, uint32_t capacity) const override
    {
        uint32_t n = 0;
        for (; n < items.size() && n < capacity; ++n)
            out[n] = items[n];
        return n;
    }
    std::vector<HudItemView> items;
};

constexpr uint32_t kMineKind = 0xA0A0C5C8;
constexpr uint32_t kRocketKind = 0x95573CD3;
constexpr uint32_t kManualRocketKind = 0xB50472D7;

class HudMarkersTest : public ControlTest {
protected:
    HudMarkersTest()
    {
        ControlItemServices::Set(&items);
        me = &MakeControlled(STATE_Control_Human);
        other = &Make(1);
        me->m_pRacer->m_vPosition = KoVector3(0.0f, 0.0f, 0.0f);
        AIProfile_General& general = *me->GetProfileGeneral();
        general.m_fRangeMine = general.m_fRangeRocket = general.m_fRangeManualRocket = 100.0f;
        general.m_fRangeRocketTargeted = 100.0f;
        GameTime::ms_uiLogicFrameCount = 0;
    }
    ~HudMarkersTest() override { ControlItemServices::Set(nullptr); }

    // An item `z` metres behind the camera (negative: ahead).
    HudItemView Item(uint32_t kind, Racer* owner, float z = 10.0f) const
    {
        HudItemView view;
        view.pOwner = owner;
        view.uSetupNameHash = kind;
        view.vPosition = KoVector3(0.0f, 0.0f, z);
        return view;
    }

    TrackItems items;
    StillCamera camera;
    Control* me = nullptr;
    Racer* other = nullptr;
};

// Behind the view: an own mine and an opponent's rocket; not an opponent's
// mine, an own rocket sent back down the track, an item in a spent state,
// one ahead or one of a kind the view does not show.
TEST_F(HudMarkersTest, OnlyThreatsBehindAndOwnDroppedItemsAreMarked)
{
    Racer* mine = me->m_pRacer;
    HudItemView firedBack = Item(kManualRocketKind, mine);
    firedBack.bFiredBackDownTrack = true;
    HudItemView spent = Item(kRocketKind, other);
    spent.uStateHash = 0x6CA76DD4;
    items.items = {Item(kMineKind, mine), Item(kMineKind, other), firedBack,   Item(kRocketKind, other),
                   spent,             Item(kRocketKind, other, -10.0f),   Item(0x12345678, other)};
    ASSERT_NE(me->GetProfileGeneral(), nullptr);

    me->UpdateHudRevengePositions(&camera);
    ASSERT_EQ(me->m_iHudRevengeMarkers, 2);
    EXPECT_EQ(me->m_aHudRevengeMarkers[0].m_pRacer, mine);
    EXPECT_EQ(me->m_aHudRevengeMarkers[0].m_uTextureHash, 0xFCE2927Fu);
    EXPECT_FALSE(me->m_aHudRevengeMarkers[0].m_bProjectile);
    EXPECT_EQ(me->m_aHudRevengeMarkers[1].m_pRacer, other);
    EXPECT_EQ(me->m_aHudRevengeMarkers[1].m_uTextureHash, 0x2153782Fu);
    EXPECT_TRUE(me->m_aHudRevengeMarkers[1].m_bProjectile);

    // Without a camera nothing shows; the reset empties the entries.
    me->UpdateHudRevengePositions(nullptr);
    EXPECT_EQ(me->m_iHudRevengeMarkers, 0);
    me->ResetHudMarkerArray();
    EXPECT_EQ(me->m_aHudRevengeMarkers[0].m_pRacer, nullptr);
}

// A rocket locked on the racer comes first and blinks: shown on frames
// whose count has bit 1 clear.
TEST_F(HudMarkersTest, ALockedOnRocketLeadsAndBlinks)
{
    HudItemView locked = Item(kRocketKind, other);
    locked.pTarget = me->m_pRacer;
    items.items = {Item(kMineKind, me->m_pRacer), locked};
    for (uint32_t frame : {0u, 1u, 4u, 5u}) {
        GameTime::ms_uiLogicFrameCount = frame;
        me->UpdateHudRevengePositions(&camera);
        ASSERT_EQ(me->m_iHudRevengeMarkers, 2) << frame;
        EXPECT_TRUE(me->m_aHudRevengeMarkers[0].m_bLockedOn) << frame;
    }
    for (uint32_t frame : {2u, 3u, 6u}) {
        GameTime::ms_uiLogicFrameCount = frame;
        me->UpdateHudRevengePositions(&camera);
        ASSERT_EQ(me->m_iHudRevengeMarkers, 1) << frame;
        EXPECT_FALSE(me->m_aHudRevengeMarkers[0].m_bLockedOn) << frame;
    }
}

// Four markers of any kind, then up to four more projectiles; the list
// itself stops at its 64 entries however many items there are.
TEST_F(HudMarkersTest, AtMostFourPlusFourProjectilesFromAFullList)
{
    for (int i = 0; i < 3; ++i)
        items.items.push_back(Item(kMineKind, me->m_pRacer));
    for (int i = 0; i < 70; ++i)
        items.items.push_back(Item(kRocketKind, other));
    me->UpdateHudRevengePositions(&camera);
    EXPECT_EQ(me->m_iHudRevengeMarkers, 8);
    int mines = 0;
    for (int i = 0; i < 8; ++i)
        mines += me->m_aHudRevengeMarkers[i].m_bProjectile ? 0 : 1;
    EXPECT_EQ(mines, 3) << "the mines come first and stay in the first four";
    EXPECT_NE(me->m_aHudRevengeMarkers[Control::kMaxHudRevengeMarkers - 1].m_pRacer, nullptr);

    // Only mines beyond the fourth: they are not shown.
    items.items.assign(6, Item(kMineKind, me->m_pRacer));
    me->UpdateHudRevengePositions(&camera);
    EXPECT_EQ(me->m_iHudRevengeMarkers, 4);
}

} // namespace
