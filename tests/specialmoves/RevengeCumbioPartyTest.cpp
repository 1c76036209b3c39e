#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SpecialMoveHarbour.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "framework/GameTime.h"
#include "race/RacerInfo.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"
#include "specialmoves/contact/Revenge_CumbioParty.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kCongaRacer = 0;
constexpr uint32_t kCongaKind = 14;
const KoVector3 kRoad(0.0f, 0.0f, 1.0f); // every racer's travel direction here

class CongaLine : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kCongaRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kCongaRacer).fRevengeActiveTimeMax = 30.0f;
        conga = &UseMove<Revenge_CumbioParty>(kCongaRacer, kCongaKind);
        // Everyone on the racing line of its grid slot, then far apart, out
        // of reach, travelling along +z.
        for (uint32_t id = 0; id < kRacers; ++id) {
            Calm(RacerOf(id));
            RacerOf(id).m_pControl->m_RacingLineTracker.UpdatePosition(RacerOf(id).m_vPosition);
            RacerOf(id).m_vTravelDirection = kRoad;
            RacerOf(id).m_vPosition = Owner().m_vPosition + KoVector3(1000.0f * static_cast<float>(id), 0.0f, 0.0f);
        }
    }
    Racer& Owner() { return RacerOf(kCongaRacer); }
    // Racer `id` `metres` behind the owner on the road (ahead when negative).
    void Behind(uint32_t id, float metres) { RacerOf(id).m_vPosition = Owner().m_vPosition - kRoad * metres; }
    // The running order: the owner at `ownerPlace`, the rest after it in id
    // order.
    static void Order(uint32_t ownerPlace)
    {
        for (uint32_t id = 0; id < kRacers; ++id)
            PutInPlace(id, id);
        for (uint32_t place = 0; place < ownerPlace; ++place)
            PutInPlace(kCongaRacer, place + 1);
    }
    void Step() { conga->UpdateRevenge(GameTime::ms_fLogicTime); }
    // The move begins, the owner back on its racing line as its controller
    // keeps it in a race.
    void BeginConga()
    {
        Begin(kCongaRacer);
        Owner().m_pControl->m_RacingLineTracker.UpdatePosition(Owner().m_vPosition);
    }
    // The owner leads; racers 1 and 2 close behind are caught into its line.
    void CatchOneAndTwo()
    {
        Order(0);
        BeginConga();
        Behind(1, 10.0f);
        Behind(2, 20.0f);
        Step();
        ASSERT_EQ(conga->m_uiCongaLineSize, 2u);
    }
    Revenge_CumbioParty* conga = nullptr;
};

// The racers ahead drive erratically from the start; a racer is caught only
// when it is behind the end of the line in the running order, on the road
// and within 45 m.
TEST_F(CongaLine, ARacerIsCaughtOnlyBehindTheLineInOrderAndOnTheRoadWithinReach)
{
    struct Case {
        uint32_t ownerPlace; // racer 3 is behind in the order when the owner leads
        float metresBehind;
        bool caught;
    };
    for (const Case& c : {Case{0, 20.0f, true}, Case{0, 44.0f, true}, Case{0, 46.0f, false}, Case{0, -20.0f, false},
                          Case{5, 20.0f, false}}) {
        SCOPED_TRACE(testing::Message() << c.ownerPlace << " " << c.metresBehind);
        ManagerOf(kCongaRacer).Reset();
        ClearMessages();
        Order(c.ownerPlace);
        BeginConga();
        ASSERT_EQ(ManagerOf(kCongaRacer).m_eRevengeMode, kRevengePlaying);
        for (uint32_t id = 1; id < kRacers; ++id) {
            const bool ahead = RaceHandler::GetCurrentPosition(id) < c.ownerPlace;
            EXPECT_EQ(Queued(MSG_SWITCH_AUTOPILOT_ERRATIC_ON, *RacerOf(id).m_pControl), ahead ? 1 : 0) << id;
        }
        // Flipped out as the last case's line broke up.
        Calm(RacerOf(3));
        RacerOf(3).ResetRacerCollisionsTimeout();
        Behind(3, c.metresBehind);
        Step();
        EXPECT_EQ(conga->m_bRacerCaught[3], c.caught);
        EXPECT_EQ(conga->m_uiCongaLineSize, c.caught ? 1u : 0u);
        EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, RacerOf(3)), c.caught ? 1 : 0);
        if (c.caught) {
            EXPECT_EQ(conga->m_CongaLine[0].m_pCongaGuide, &Owner());
            EXPECT_EQ(conga->m_CongaLine[0].m_eState, uint32_t{CongaRacer::kJoining});
            EXPECT_NE(RacerOf(3).m_uInvulnerabilityFlags & 32u, 0u);
            EXPECT_EQ(Queued(MSG_SWITCH_AUTOPILOT_ERRATIC_OFF, *RacerOf(3).m_pControl), 1);
        }
    }
}

// In last place the owner catches nobody, however close they are behind.
TEST_F(CongaLine, AnOwnerInLastPlaceCatchesNobody)
{
    Order(kRacers - 1);
    BeginConga();
    for (uint32_t id = 1; id < kRacers; ++id)
        Behind(id, 5.0f * static_cast<float>(id));
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_EQ(conga->m_uiCongaLineSize, 0u);
}

// A column of racers behind the leader joins one by one, each following the
// one before: never more than the seven others, each once.
TEST_F(CongaLine, TheLineTakesEachOtherRacerOnceBehindTheOneBefore)
{
    Order(0);
    BeginConga();
    for (uint32_t id = 1; id < kRacers; ++id)
        Behind(id, 10.0f * static_cast<float>(id));
    for (int i = 0; i < 5; ++i)
        Step();
    ASSERT_EQ(conga->m_uiCongaLineSize, kRacers - 1);
    for (uint32_t j = 0; j < conga->m_uiCongaLineSize; ++j) {
        EXPECT_EQ(conga->m_CongaLine[j].m_pCongaRacer, &RacerOf(j + 1)) << j;
        EXPECT_EQ(conga->m_CongaLine[j].m_pCongaGuide, j == 0 ? &Owner() : &RacerOf(j)) << j;
        EXPECT_EQ(conga->m_CongaLine[j].m_iCongaPosition, static_cast<int32_t>(j));
    }
}

// Taking out a middle racer hands its guide to the racer behind it and
// closes the line; taking out the last changes no guide.
TEST_F(CongaLine, RemovingAMiddleRacerHandsItsGuideOnAndTheLastChangesNone)
{
    Order(0);
    BeginConga();
    for (uint32_t id = 1; id <= 3; ++id)
        Behind(id, 10.0f * static_cast<float>(id));
    Step();
    ASSERT_EQ(conga->m_uiCongaLineSize, 3u);
    conga->RemoveRacerFromConga(2);
    ASSERT_EQ(conga->m_uiCongaLineSize, 2u);
    EXPECT_EQ(conga->m_CongaLine[1].m_pCongaRacer, &RacerOf(3));
    EXPECT_EQ(conga->m_CongaLine[1].m_pCongaGuide, &RacerOf(1));
    EXPECT_EQ(conga->m_CongaLine[2].m_pCongaRacer, nullptr);
    EXPECT_EQ(conga->m_CongaLine[2].m_iCongaPosition, -1);
    EXPECT_FALSE(conga->m_bRacerCaught[2]);
    EXPECT_EQ(RacerOf(2).m_uInvulnerabilityFlags & 32u, 0u);
    EXPECT_EQ(RacerOf(2).m_uDisabledFlags & 1u, 0u);
    EXPECT_EQ(RacerOf(2).m_pVehicle->m_eRailsMode, Vehicle::RM_OFF);
    conga->RemoveRacerFromConga(3);
    ASSERT_EQ(conga->m_uiCongaLineSize, 1u);
    EXPECT_EQ(conga->m_CongaLine[0].m_pCongaGuide, &Owner());
    conga->RemoveRacerFromConga(5); // not in the line
    EXPECT_EQ(conga->m_uiCongaLineSize, 1u);
}

// A joining racer is never dropped for distance; a dancing one is dropped
// past about 22.4 m from its guide while active and past 67.5 m while the
// move ends.
TEST_F(CongaLine, DancersAreDroppedPastTheirPhasesReachJoinersNever)
{
    struct Case {
        bool ending;
        uint32_t state;
        float metres;
        bool kept;
    };
    for (const Case& c : {Case{false, CongaRacer::kJoining, 60.0f, true}, Case{false, CongaRacer::kDancing, 22.0f, true},
                          Case{false, CongaRacer::kDancing, 23.0f, false}, Case{true, CongaRacer::kDancing, 67.0f, true},
                          Case{true, CongaRacer::kDancing, 68.0f, false}, Case{true, CongaRacer::kJoining, 90.0f, true}}) {
        SCOPED_TRACE(testing::Message() << c.ending << " " << c.state << " " << c.metres);
        conga->ResetConga();
        Order(0);
        Behind(1, 10.0f);
        conga->m_CongaLine[0].CatchRacer(&RacerOf(1), &Owner(), 0);
        conga->m_bRacerCaught[1] = true;
        conga->m_uiCongaLineSize = 1;
        conga->m_CongaLine[0].m_eState = c.state;
        Behind(1, c.metres);
        if (c.ending)
            conga->UpdateEnding(GameTime::ms_fLogicTime);
        else
            Step();
        EXPECT_EQ(conga->m_uiCongaLineSize, c.kept ? 1u : 0u);
    }
}

// A racer let go faster than its own top speed leaves at 0.9 of it; a
// slower one keeps its speed.
TEST_F(CongaLine, AReleasedRacerLeavesAtNoMoreThanNineTenthsOfItsTopSpeed)
{
    Racer& racer = RacerOf(1);
    const float top = racer.m_pVehicle->GetMaxSpeedMps();
    for (float mps : {1.5f * top, 0.5f * top}) {
        SCOPED_TRACE(mps);
        conga->ResetConga();
        conga->m_CongaLine[0].CatchRacer(&racer, &Owner(), 0);
        conga->m_bRacerCaught[1] = true;
        conga->m_uiCongaLineSize = 1;
        racer.m_vLinearVelocity = kRoad * mps;
        racer.m_fSpeed = KoFloatInVec(mps * GameTime::ms_fLogicTime.v);
        conga->RemoveRacerFromConga(1);
        EXPECT_NEAR(racer.m_vLinearVelocity.GetLength().v, std::fmin(mps, 0.9f * top), 0.01f * top);
    }
}

// The owner steers within +-0.8 and drifts back to the centre without
// input.
TEST_F(CongaLine, TheOwnerSteersWithinEightTenthsAndDriftsBackToTheCentre)
{
    Player(kCongaRacer, 1.0f);
    BeginConga();
    Vehicle& vehicle = *Owner().m_pVehicle;
    ASSERT_NE(vehicle.m_eRailsMode, Vehicle::RM_OFF);
    for (int i = 0; i < 600; ++i)
        conga->UpdateCumbioMovement();
    EXPECT_FLOAT_EQ(vehicle.m_fRailsOffset, Revenge_CumbioParty::kRailsOffsetLimit);
    Player(kCongaRacer, 0.0f);
    conga->UpdateCumbioMovement();
    EXPECT_FLOAT_EQ(vehicle.m_fRailsOffset, 0.8f * (1.0f - GameTime::ms_fLastFrameTime));
}

// The camera backs off a third of the way to the end of the line, at most
// 50 m; a racer on the focus itself backs off nothing (no NaN from a zero
// direction), and an empty line none.
TEST_F(CongaLine, TheCameraBacksOffTowardTheEndOfTheLineAtMostFiftyMetres)
{
    BKTCameraManager::Init();
    BKTCameraManager::AddRacer(&Owner(), 0);
    RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(&Owner());
    ASSERT_NE(camera, nullptr);
    conga->m_uiCongaLineSize = 1;
    struct Case {
        float metres;
        float offset;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{30.0f, 0.33f * 30.0f * std::sqrt(1.0f + 0.09f * 0.09f)},
                          Case{300.0f, 50.0f}}) {
        SCOPED_TRACE(c.metres);
        conga->UpdateCamera(&Owner(), Owner().m_vPosition - kRoad * c.metres);
        const KoVector3 offset = camera->m_vLocalPosOffset;
        ASSERT_TRUE(std::isfinite(offset.x) && std::isfinite(offset.y) && std::isfinite(offset.z));
        EXPECT_NEAR(offset.GetLength().v, c.offset, 0.05f);
        EXPECT_LE(offset.z, 0.0f);
    }
    conga->m_uiCongaLineSize = 0;
    conga->UpdateCamera(&Owner(), Owner().m_vPosition - kRoad * 30.0f);
    EXPECT_EQ(camera->m_vLocalPosOffset, KoVector3(0.0f, 0.0f, 0.0f));
    BKTCameraManager::Reset();
}

// As the move ends every caught racer is flipped out and let go, and every
// racer drives normally again.
TEST_F(CongaLine, TheEndFlipsOutAndReleasesEveryCaughtRacer)
{
    ASSERT_NO_FATAL_FAILURE(CatchOneAndTwo());
    ClearMessages();
    conga->OnEndRevenge();
    conga->OnEndEnding();
    EXPECT_EQ(conga->m_uiCongaLineSize, 0u);
    for (uint32_t id : {1u, 2u}) {
        EXPECT_EQ(RacerOf(id).m_eLargeCollision, RacerBody::kLargeCollFlipOut) << id;
        EXPECT_EQ(RacerOf(id).m_uInvulnerabilityFlags & 32u, 0u) << id;
        EXPECT_FALSE(conga->m_bRacerCaught[id]);
    }
    for (uint32_t id = 1; id < kRacers; ++id)
        EXPECT_EQ(Queued(MSG_SWITCH_AUTOPILOT_ERRATIC_OFF, *RacerOf(id).m_pControl), 1) << id;
    EXPECT_EQ(Owner().m_pVehicle->m_eRailsMode, Vehicle::RM_OFF);
}

// A line that breaks up once the race is over for its owner, or for one
// of its dancers, lets those racers go upright: nobody is flipped out
// after the finish. Each case: who has finished, and who is flipped.
struct FinishCase {
    const char* name;
    std::vector<uint32_t> finished;
    std::vector<uint32_t> flipped;
};

class CongaLineAtTheFinish : public CongaLine, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(CongaLineAtTheFinish, TheEndFlipsOutOnlyRacersStillRacing)
{
    ASSERT_NO_FATAL_FAILURE(CatchOneAndTwo());
    for (uint32_t id : GetParam().finished) {
        RacerInfo& info = *RaceHandler::GetRacerInfo(&RacerOf(id));
        info.m_uCurrentLap = info.m_uNumLaps;
        ASSERT_TRUE(info.IsMyRaceComplete()) << id;
    }
    conga->OnEndRevenge();
    conga->OnEndEnding();
    EXPECT_EQ(conga->m_uiCongaLineSize, 0u);
    const std::vector<uint32_t>& flipped = GetParam().flipped;
    for (uint32_t id : {1u, 2u}) {
        const bool expected = std::find(flipped.begin(), flipped.end(), id) != flipped.end();
        EXPECT_EQ(RacerOf(id).m_eLargeCollision == RacerBody::kLargeCollFlipOut, expected) << id;
        EXPECT_EQ(RacerOf(id).m_uInvulnerabilityFlags & 32u, 0u) << id << " let go";
        EXPECT_FALSE(conga->m_bRacerCaught[id]) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Finishers, CongaLineAtTheFinish,
                         ::testing::Values(FinishCase{"NobodyFinished", {}, {1u, 2u}},
                                           FinishCase{"OwnerFinished", {kCongaRacer}, {}},
                                           FinishCase{"LastDancerFinished", {2u}, {1u}}),
                         [](const ::testing::TestParamInfo<FinishCase>& info) { return std::string(info.param.name); });

} // namespace
