#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "specialmoves/contact/Revenge_SqueakMania.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kCatRacer = 0;
constexpr uint32_t kCatKind = 11;
constexpr uint32_t kChaseSlot = 12;
constexpr uint32_t kEatsSlot = 11;

class CatChase : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kCatRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kCatRacer).fRevengeActiveTimeMax = 30.0f;
        cat = &UseMove<Revenge_SqueakMania>(kCatRacer, kCatKind);
        for (uint32_t id = 0; id < kRacers; ++id) {
            Calm(RacerOf(id));
            chase[id] = &ProbeEffectOf(id, kChaseSlot);
            eats[id] = &ProbeEffectOf(id, kEatsSlot);
        }
    }
    // The owner at `place` of a running order otherwise in id order.
    static void Order(uint32_t place)
    {
        for (uint32_t id = 0; id < kRacers; ++id)
            PutInPlace(id, id);
        PutInPlace(kCatRacer, place);
    }
    void Touch(Racer& other)
    {
        Message_RacerCollision touch = Contact(MSG_RACER_COLLISION, &other);
        cat->OnMsg(&touch);
    }
    Revenge_SqueakMania* cat = nullptr;
    ProbeEffect* chase[kRacers] = {};
    ProbeEffect* eats[kRacers] = {};
};

// The racers ahead as the phase begins are chased, a protected one not;
// the leader chases nobody.
TEST_F(CatChase, OnlyUnprotectedRacersAheadAtTheStartAreChased)
{
    for (uint32_t place : {4u, 0u}) {
        SCOPED_TRACE(place);
        ManagerOf(kCatRacer).Reset();
        Order(place);
        const uint32_t shielded = RaceHandler::GetRacerInPosition(0)->racer_id;
        RacerOf(shielded).m_uInvulnerabilityFlags = 0x100u; // protected from racers
        Begin(kCatRacer);
        ASSERT_EQ(ManagerOf(kCatRacer).m_eRevengeMode, kRevengePlaying);
        for (uint32_t id = 1; id < kRacers; ++id) {
            const bool ahead = RaceHandler::GetCurrentPosition(id) < place;
            EXPECT_EQ(chase[id]->running, ahead && id != shielded) << id;
        }
        RacerOf(shielded).m_uInvulnerabilityFlags = 0;
    }
}

// A chased racer the owner overtakes is let go on the next step; a racer
// that was behind at the start is never chased, even once it gets ahead.
TEST_F(CatChase, AnOvertakenRacerIsReleasedAndALaterLeaderIsNeverChased)
{
    Order(3);
    Begin(kCatRacer);
    const uint32_t first = RaceHandler::GetRacerInPosition(0)->racer_id;
    const uint32_t last = RaceHandler::GetRacerInPosition(kRacers - 1)->racer_id;
    ASSERT_TRUE(chase[first]->running);
    PutInPlace(first, kRacers - 1); // the last racer takes the lead
    ASSERT_GT(RaceHandler::GetCurrentPosition(first), RaceHandler::GetCurrentPosition(kCatRacer));
    cat->UpdateRevenge(GameTime::ms_fLogicTime);
    EXPECT_FALSE(chase[first]->running);
    EXPECT_FALSE(chase[last]->running);
}

// Any racer the cat touches while active is eaten: spun out, marked, put
// back on the road and told, protected or not; touches in the cut-scene
// or the ending do nothing.
TEST_F(CatChase, TouchesOnlyWhileActiveEatTheRacer)
{
    Racer& other = RacerOf(5);
    ParamsOf(kCatRacer).fRevengeCutsceneTime = 1.0f;
    Begin(kCatRacer);
    ASSERT_EQ(ManagerOf(kCatRacer).m_eRevengeMode, kRevengeCutscene);
    Touch(other);
    EXPECT_EQ(Queued(MSG_RESPOT, other), 0);
    ManagerOf(kCatRacer).RevengeAnimationStateChanged(0, true);
    ManagerOf(kCatRacer).RevengeAnimationStateChanged(0, false);
    ASSERT_EQ(ManagerOf(kCatRacer).m_eRevengeMode, kRevengePlaying);
    other.m_uInvulnerabilityFlags = 0x100u; // protected from racers
    chase[5]->running = true;
    Touch(other);
    EXPECT_NE(other.m_eLargeCollision, RacerBody::kLargeCollUnknown);
    EXPECT_FALSE(chase[5]->running);
    EXPECT_TRUE(eats[5]->running);
    EXPECT_EQ(Queued(MSG_RESPOT, other), 1);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, other), 1);
}

// The cat runs on rails; without input it drifts back toward the middle
// by the frame time's share each step, and the stick steers it within
// +-0.9.
TEST_F(CatChase, TheCatSteersWithinNineTenthsAndDriftsToTheMiddle)
{
    Player(kCatRacer, 1.0f);
    Begin(kCatRacer);
    Vehicle& vehicle = *RacerOf(kCatRacer).m_pVehicle;
    ASSERT_NE(vehicle.m_eRailsMode, Vehicle::RM_OFF);
    for (int i = 0; i < 120; ++i)
        cat->UpdateRevenge(GameTime::ms_fLogicTime);
    EXPECT_FLOAT_EQ(vehicle.m_fRailsOffset, 0.9f);
    Player(kCatRacer, 0.0f);
    cat->UpdateRevenge(GameTime::ms_fLogicTime);
    EXPECT_FLOAT_EQ(vehicle.m_fRailsOffset, 0.9f * (1.0f - GameTime::ms_fLastFrameTime));
    cat->OnEndRevenge();
    cat->OnEndEnding();
    EXPECT_EQ(vehicle.m_eRailsMode, Vehicle::RM_OFF);
    EXPECT_EQ(RacerOf(kCatRacer).m_uInvulnerabilityFlags & 0x20u, 0u);
}

} // namespace
