#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "camera/KoCameraManager.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/gadgets/LeadingRacer.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/ranged/Revenge_BoostSteal.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kBomber = 3;
constexpr uint32_t kBoostStealKind = 6;

class BlimpMove : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kBomber).fRevengeActiveTimeMin = 10.0f;
        ParamsOf(kBomber).fRevengeActiveTimeMax = 10.0f;
        move = &UseMove<Revenge_BoostSteal>(kBomber, kBoostStealKind);
        // The racers' places on the road, and so the race order.
        for (uint32_t r = 0; r < kRacers; ++r)
            RacerOf(r).GetRacingLineTracker()->UpdatePosition(RacerOf(r).m_vPosition);
        RaceHandler::UpdateRacerInfos();
        RaceHandler::UpdateCurrentPositions();
    }
    static void LoadBlimp()
    {
        ASSERT_NE(SetupManager::RequestItemSetupLoad(Revenge_BoostSteal::kBlimpAmmo), nullptr);
        SetupManager::DoPostLoadTasks();
    }
    // The move active and its blimp launched, as the cut-scene's animation
    // starting does.
    void Launched()
    {
        LoadBlimp();
        Begin(kBomber);
        ASSERT_EQ(ManagerOf(kBomber).m_eRevengeMode, kRevengePlaying);
        move->AnimationStateChanged(0, true);
        ASSERT_NE(move->m_pBlimp, nullptr);
    }
    float TrackDist(uint32_t id) { return RacerOf(id).GetRacingLineTracker()->GetTrackDist(); }

    Revenge_BoostSteal* move = nullptr;
};

// The blimp goes to the best-placed racer still racing; with every other
// racer finished, to the one a place ahead, or a place behind for the
// leader.
TEST_F(BlimpMove, TheBlimpGoesForTheLeaderOrTheNextPlaceWhenAllHaveFinished)
{
    const Racer* first = manager->GetPosition(0, nullptr);
    const Racer* second = manager->GetPosition(1, nullptr);
    const Racer* third = manager->GetPosition(2, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(GetLeadingRacerThatIsntYou(second), first);
    EXPECT_EQ(GetLeadingRacerThatIsntYou(first), second);

    for (uint32_t r = 0; r < kRacers; ++r) {
        RacerInfo& info = *RaceHandler::GetRacerInfo(r);
        info.m_uCurrentLap = info.m_uNumLaps;
    }
    EXPECT_EQ(GetLeadingRacerThatIsntYou(third), second);
    EXPECT_EQ(GetLeadingRacerThatIsntYou(first), second);
}

// The blimp leaves from the road ahead of the leader, hidden from its
// launcher through the cut-scene, and its script's movement takes it on
// down the road ahead of the leader.
TEST_F(BlimpMove, TheBlimpFliesAheadOfTheLeader)
{
    DiscItemScripts scripts;
    RocketProfile profile; // the blimp has the rocket's model and so its tracker
    Launched();
    Item& blimp = *move->m_pBlimp;
    EXPECT_EQ(blimp.GetLaunchRacer(), &RacerOf(kBomber));
    EXPECT_EQ(blimp.m_collidableUniqueID.GetRacerOwner(), kBomber);
    EXPECT_TRUE(blimp.Get(Item::kDontRenderForLaunchingRacer));
    EXPECT_TRUE(blimp.Get(Item::kCallRevengePostPhysicsUpdate));
    EXPECT_EQ(move->GetRevengeItem(), &blimp);
    move->OnEndCutscene();
    EXPECT_FALSE(blimp.Get(Item::kDontRenderForLaunchingRacer));

    Racer* leader = GetLeadingRacerThatIsntYou(&RacerOf(kBomber));
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(blimp.m_pNavTracker, nullptr);
    for (int step = 0; step < 100; ++step) {
        RaceSteps(1);
        ASSERT_TRUE(blimp.GetFlag(CollidableBody::kActive)) << step;
    }
    // The leader stands on the grid here: the blimp has gone on down the
    // road ahead of it, a metre or so a step.
    blimp.m_pNavTracker->UpdatePosition(blimp.m_vPosition);
    EXPECT_LT(blimp.m_pNavTracker->GetTrackDistTo(leader->GetRacingLineTracker()), -50.0f) << "ahead of the leader";
    EXPECT_LT((blimp.m_vPosition - blimp.m_pNavTracker->GetWorldPos()).GetLength().v, 15.0f) << "over the road";

    // The phase's end expires it and the move lets it go.
    move->OnEndRevenge();
    EXPECT_EQ(move->m_pBlimp, nullptr);
}

// Left and right turn the aim at 10 radians a second, never past 20
// degrees either way; in the outro the input no longer turns it.
TEST_F(BlimpMove, TheAimStaysWithinTwentyDegreesAndFreezesInTheOutro)
{
    Launched();
    Player(kBomber, 1.0f);
    for (int i = 0; i < 20; ++i)
        move->RevengeItemPostPhysicsUpdate(move->m_pBlimp);
    EXPECT_FLOAT_EQ(move->m_fKriboBombAngle, -Revenge_BoostSteal::ms_MaxLaunchAngle);
    Player(kBomber, -1.0f);
    move->RevengeItemPostPhysicsUpdate(move->m_pBlimp);
    EXPECT_NEAR(move->m_fKriboBombAngle, -Revenge_BoostSteal::ms_MaxLaunchAngle + 10.0f * GameTime::GetFrameTime(),
                1e-5f);
    for (int i = 0; i < 20; ++i)
        move->RevengeItemPostPhysicsUpdate(move->m_pBlimp);
    EXPECT_FLOAT_EQ(move->m_fKriboBombAngle, Revenge_BoostSteal::ms_MaxLaunchAngle);
    // Another item's step is not the blimp's.
    Player(kBomber, 1.0f);
    move->RevengeItemPostPhysicsUpdate(nullptr);
    EXPECT_FLOAT_EQ(move->m_fKriboBombAngle, Revenge_BoostSteal::ms_MaxLaunchAngle);

    move->m_KriboInBlimpState = Revenge_BoostSteal::kKriboOutro;
    move->RevengeItemPostPhysicsUpdate(move->m_pBlimp);
    EXPECT_FLOAT_EQ(move->m_fKriboBombAngle, Revenge_BoostSteal::ms_MaxLaunchAngle);
}

// The outro (here seen as the aim going back to the middle) comes in the
// last 3.8 seconds, or past the racer's absolute cap less 4 seconds; in a
// mission only the first rule holds.
TEST_F(BlimpMove, AMissionStartsTheOutroOnlyNearThePhasesEnd)
{
    Launched();
    RevengeManager& manager = ManagerOf(kBomber);
    const float cap = RacerOf(kBomber).GetRacerSetup()->m_RevengeParams.fvRevengeTimeAbsoluteMax.v;
    struct Case {
        uint32_t gameType;
        float remaining;
        float internal;
        bool outro;
    };
    const Case cases[] = {
        {kGameType_Race, 5.0f, 0.0f, false},
        {kGameType_Race, 3.7f, 0.0f, true},
        {kGameType_Race, 5.0f, cap - 3.9f, true},
        {kGameType_Mission, 5.0f, cap - 3.9f, false},
        {kGameType_Mission, 3.7f, 0.0f, true},
    };
    const uint32_t savedType = RaceHandler::GetGameType();
    for (const Case& c : cases) {
        RaceHandler::SetGameType(c.gameType, 0);
        manager.m_fvRevengeTimer = KoFloatInVec(manager.m_fvRevengeDuration.v - c.remaining);
        manager.m_fvInternalRevengeTimer = KoFloatInVec(c.internal);
        move->m_fKriboBombAngle = 0.2f;
        move->m_KriboInBlimpState = Revenge_BoostSteal::kKriboReady;
        move->RevengeItemPostPhysicsUpdate(move->m_pBlimp);
        EXPECT_EQ(move->m_fKriboBombAngle == 0.0f, c.outro) << c.gameType << " " << c.remaining << " " << c.internal;
    }
    RaceHandler::SetGameType(savedType, 0);
}

// A computer racer has no view: the blimp's camera takes no view when the
// passenger moves over.
TEST_F(BlimpMove, AViewlessRacerKeepsItsCamera)
{
    Launched();
    KoCamera* before[KoCameraManager::kMaxViews];
    for (uint32_t v = 0; v < KoCameraManager::kMaxViews; ++v)
        before[v] = KoCameraManager::GetCurrentCamera(static_cast<int32_t>(v));
    move->AnimationStateChanged(0, false);
    EXPECT_TRUE(move->m_bKickedOffKribo);
    for (uint32_t v = 0; v < KoCameraManager::kMaxViews; ++v)
        EXPECT_EQ(KoCameraManager::GetCurrentCamera(static_cast<int32_t>(v)), before[v]) << v;
}

} // namespace
