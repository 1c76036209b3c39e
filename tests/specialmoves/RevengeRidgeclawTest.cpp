#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "SpecialMoveHarbour.h"
#include "framework/GameTime.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "specialmoves/contact/Revenge_Ridgeclaw.h"

namespace {

constexpr uint32_t kPunchRacer = 4; // fifth: racers 0 to 3 are ahead
constexpr uint32_t kPunchKind = 10;

// What a racer ahead shows after a punch: level 1 a medium shunt, 2 a
// heavy one, 3 a flip; 0 none.
uint32_t PunchLevelSeen(const Racer& victim)
{
    if (victim.m_eLargeCollision == RacerBody::kLargeCollFlipOut)
        return 3;
    if (victim.m_eCollisionType != RacerBody::kShunt)
        return 0;
    return victim.m_eShuntCollSeverity == Racer::kShuntCollSeverity_Heavy ? 2 : 1;
}

class ChargedPunch : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        for (uint32_t id = 0; id < kRacers; ++id)
            RaceHandler::GetRacerInfo(id)->m_uCurrentPosition = id;
        ParamsOf(kPunchRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kPunchRacer).fRevengeActiveTimeMax = 30.0f;
        punch = &UseMove<Revenge_Ridgeclaw>(kPunchRacer, kPunchKind);
        Begin(kPunchRacer);
        CalmAll();
    }
    void CalmAll()
    {
        for (uint32_t id = 0; id < kRacers; ++id) {
            Calm(RacerOf(id));
            RacerOf(id).m_eCollisionType = RacerBody::kNoCollision;
        }
    }
    void Step() { ManagerOf(kPunchRacer).Update(); }
    Revenge_Ridgeclaw* punch = nullptr;
};

// Holding raises the level at once, then exactly when the charge reaches
// 1.25 s and 3.0 s; holding on keeps level 3. Letting go strikes every
// racer ahead (none behind) at that level and starts the cool-down.
TEST_F(ChargedPunch, HoldingChargesThroughThreeLevelsAndReleaseStrikesThoseAhead)
{
    ControlData& data = Player(kPunchRacer);
    data.PressButton(ControlData::BUTTON_FIRE);
    Step();
    EXPECT_EQ(punch->m_ePowerLevel, 1u);
    EXPECT_EQ(RacerOf(kPunchRacer).m_revengeAnimationControl.m_uAnimationId, Revenge_Ridgeclaw::kAnimChargeStart);
    for (const auto& [threshold, level] : {std::pair{1.25f, 2u}, std::pair{3.0f, 3u}}) {
        while (punch->m_fBuildTime + GameTime::ms_fLogicTime.v < threshold) {
            Step();
            ASSERT_EQ(punch->m_ePowerLevel, level - 1) << punch->m_fBuildTime;
        }
        Step();
        EXPECT_GE(punch->m_fBuildTime, threshold);
        EXPECT_EQ(punch->m_ePowerLevel, level);
    }
    for (int i = 0; i < 50; ++i)
        Step();
    EXPECT_EQ(punch->m_ePowerLevel, 3u);

    data.ReleaseButton(ControlData::BUTTON_FIRE);
    Step();
    for (uint32_t id = 0; id < kRacers; ++id)
        EXPECT_EQ(PunchLevelSeen(RacerOf(id)), id < kPunchRacer ? 3u : 0u) << id;
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, RacerOf(0)), 1);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, RacerOf(5)), 0);
    EXPECT_EQ(RacerOf(kPunchRacer).m_revengeAnimationControl.m_uAnimationId, Revenge_Ridgeclaw::kAnimBigPunch);
    EXPECT_EQ(punch->m_ePowerLevel, 0u);
    EXPECT_EQ(punch->m_fFiringCooldownTimer, Revenge_Ridgeclaw::ms_fFiringCooldownDelay);

    // The cool-down ignores the button: no charge builds.
    data.PressButton(ControlData::BUTTON_FIRE);
    for (float t = GameTime::ms_fLogicTime.v; t < Revenge_Ridgeclaw::ms_fFiringCooldownDelay - 1e-4f;
         t += GameTime::ms_fLogicTime.v) {
        Step();
        ASSERT_EQ(punch->m_fBuildTime, 0.0f) << t;
    }
}

// A one-step tap still charges for a quarter second, then strikes at level
// 1 with the small punch; the leader's punch hits nobody.
TEST_F(ChargedPunch, ATapStrikesAtLevelOneAndTheLeaderHitsNobody)
{
    ControlData& data = Player(kPunchRacer);
    data.PressButton(ControlData::BUTTON_FIRE);
    Step();
    data.ReleaseButton(ControlData::BUTTON_FIRE);
    int steps = 1;
    while (punch->m_fBuildTime > 0.0f && steps < 100) {
        Step();
        ++steps;
    }
    EXPECT_NEAR(static_cast<float>(steps - 1) * GameTime::ms_fLogicTime.v, Revenge_Ridgeclaw::ms_fMinimumBuildTime,
                GameTime::ms_fLogicTime.v);
    for (uint32_t id = 0; id < kPunchRacer; ++id)
        EXPECT_EQ(PunchLevelSeen(RacerOf(id)), 1u) << id;
    EXPECT_EQ(RacerOf(kPunchRacer).m_revengeAnimationControl.m_uAnimationId, Revenge_Ridgeclaw::kAnimSmallPunch);

    CalmAll();
    RaceHandler::GetRacerInfo(kPunchRacer)->m_uCurrentPosition = 0;
    RaceHandler::GetRacerInfo(0u)->m_uCurrentPosition = kPunchRacer;
    for (int i = 0; i < 30; ++i)
        Step();
    data.PressButton(ControlData::BUTTON_FIRE);
    Step();
    data.ReleaseButton(ControlData::BUTTON_FIRE);
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_EQ(punch->m_fBuildTime, 0.0f) << "released";
    for (uint32_t id = 0; id < kRacers; ++id)
        EXPECT_EQ(PunchLevelSeen(RacerOf(id)), 0u) << id;
}

// The computer holds for 3 s and lets go for a step: its first punch is at
// level 3; the next holds lose their first half second to the cool-down
// and strike at level 2.
TEST_F(ChargedPunch, TheComputersFirstPunchIsLevelThreeAndLaterOnesLevelTwo)
{
    RacerOf(kPunchRacer).m_pControl->m_eControlType = kControlType_Ai;
    std::vector<uint32_t> levels;
    for (int i = 0; i < 1200 && levels.size() < 3; ++i) {
        Step();
        if (const uint32_t seen = PunchLevelSeen(RacerOf(0)); seen != 0) {
            levels.push_back(seen);
            CalmAll();
        }
    }
    EXPECT_EQ(levels, (std::vector<uint32_t>{3, 2, 2}));
}

} // namespace
