#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpecialMoveHarbour.h"
#include "TTYCapture.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "platform/DebugChannels.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "racer/RacerControlBase.h"
#include "control/Control.h"
#include "engine/camera/KoCamera.h"

namespace {

constexpr uint32_t kManagerBlaze = 0; // the super-form boost
constexpr uint32_t kManagerMarla = 1; // the avatar rails

// Steps of the manager alone until it is back in Idle (at most `limit`).
int StepsToIdle(RevengeManager& moves, int limit)
{
    int steps = 0;
    while (moves.m_eRevengeMode != kRevengeIdle && steps < limit) {
        moves.Update();
        ++steps;
    }
    return steps;
}

using SpecialMoveManager = SpecialMoveHarbour;

TEST_F(SpecialMoveManager, EachRacerGetsTheMoveOfItsSetUpKind)
{
    for (uint32_t id = 0; id < kRacers; ++id) {
        EXPECT_EQ(ManagerOf(id).m_eRevengeMode, kRevengeIdle) << id;
        ASSERT_NE(ManagerOf(id).m_pRevenge, nullptr) << id;
    }
    // The super-form boost prompts the player; the rails move does not.
    EXPECT_EQ(ManagerOf(kManagerBlaze).GetPromptFlags(), 2u);
    EXPECT_EQ(ManagerOf(kManagerMarla).GetPromptFlags(), 0u);

    // No move for kind 0 and kinds out of range; a racer of such a kind
    // stays Off and ignores the trigger.
    for (uint32_t kind : {0u, 26u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(RevengeManager::CreateMove(kind), nullptr);
        ParamsOf(kManagerBlaze).eType = static_cast<RevengeType_t>(kind);
        RevengeManager bare(&RacerOf(kManagerBlaze));
        bare.CreateRevenge();
        bare.PrepareForRevenge();
        bare.Update();
        EXPECT_EQ(bare.m_eRevengeMode, kRevengeOff);
    }
}

TEST_F(SpecialMoveManager, TheActivePhaseLastsFromTheMinimumForTheLeaderToTheMaximumForTheLast)
{
    Probe(kManagerBlaze);
    const RevengeParams& params = ParamsOf(kManagerBlaze);
    ASSERT_EQ(params.fRevengeActiveTimeMin.v, 4.0f);
    ASSERT_EQ(params.fRevengeActiveTimeMax.v, 8.0f);
    struct Case {
        uint32_t position;
        float duration;
    };
    // Eight racers: position p of 0..7 is p / 7 of the way; a position past
    // the last counts as the last.
    const Case cases[] = {{0, 4.0f}, {7, 8.0f}, {3, 4.0f + 4.0f * 3.0f / 7.0f}, {8, 8.0f}, {200, 8.0f}};
    RacerInfo* info = RaceHandler::GetRacerInfo(&RacerOf(kManagerBlaze));
    ASSERT_NE(info, nullptr);
    for (const Case& c : cases) {
        ManagerOf(kManagerBlaze).Reset();
        info->m_uCurrentPosition = c.position;
        Begin(kManagerBlaze);
        EXPECT_FLOAT_EQ(ManagerOf(kManagerBlaze).m_fvRevengeDuration.v, c.duration) << c.position;
    }

    // A length chosen beforehand (a mission rule's) is kept.
    ManagerOf(kManagerBlaze).Reset();
    ManagerOf(kManagerBlaze).m_fvRevengeDuration = 2.5f;
    Begin(kManagerBlaze);
    EXPECT_EQ(ManagerOf(kManagerBlaze).m_fvRevengeDuration.v, 2.5f);
}

TEST_F(SpecialMoveManager, AMoveWithoutCutSceneOrEndingGoesPreparePlayingIdleAndLocksTheRace)
{
    ProbeMove& probe = Probe(kManagerBlaze);
    RevengeManager& moves = ManagerOf(kManagerBlaze);
    TTYCapture tty(tty::kGame);

    // A move that may not begin yet waits in Prepare.
    probe.holdBegin = true;
    moves.PrepareForRevenge();
    moves.Update();
    moves.Update();
    EXPECT_EQ(moves.m_eRevengeMode, kRevengePrepare);
    probe.holdBegin = false;
    moves.Update();
    ASSERT_EQ(moves.m_eRevengeMode, kRevengePlaying);

    const float duration = moves.m_fvRevengeDuration.v;
    const float dt = GameTime::ms_fLogicTime.v;
    float highest = 0.0f;
    int steps = 0;
    while (moves.m_eRevengeMode == kRevengePlaying && steps < 1000) {
        moves.Update();
        highest = std::max(highest, moves.m_fvRevengeTimer.v);
        ++steps;
    }
    EXPECT_EQ(moves.m_eRevengeMode, kRevengeIdle);
    EXPECT_LE(highest, duration);
    EXPECT_NEAR(static_cast<float>(probe.activeSteps) * dt, duration, 2.0f * dt);
    EXPECT_TRUE(manager->IsRevengeLocked());
    EXPECT_EQ(manager->GetRevengeUnlockTimer(), RaceManager::g_fInterRevengeTimeout);
    // The normal end runs the end hooks, and the closing reset once more.
    EXPECT_EQ(probe.calls,
              (std::vector<std::string>{"OnBeginRevenge", "OnEndRevenge", "OnEndRevenge", "OnEndEnding"}));
    EXPECT_EQ(tty.Take(), "Special move: racer 0: Prepare\nSpecial move: racer 0: Playing\n"
                          "Special move: racer 0: Idle\n");
}

TEST_F(SpecialMoveManager, ForcingTheEndActsOnlyOnAPlayingMoveThatMayEnd)
{
    ProbeMove& probe = Probe(kManagerBlaze);
    RevengeManager& moves = ManagerOf(kManagerBlaze);

    moves.ForceEndRevengePlaying();
    EXPECT_EQ(moves.m_eRevengeMode, kRevengeIdle);
    moves.PrepareForRevenge();
    moves.ForceEndRevengePlaying();
    EXPECT_EQ(moves.m_fvRevengeTimer.v, 0.0f);
    moves.Update();
    ASSERT_EQ(moves.m_eRevengeMode, kRevengePlaying);

    // Held back, the forced end waits, the timer never passing the length.
    probe.holdEnding = true;
    moves.ForceEndRevengePlaying();
    moves.Update();
    EXPECT_EQ(moves.m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(moves.m_fvRevengeTimer.v, moves.m_fvRevengeDuration.v);
    probe.holdEnding = false;
    moves.ForceEndRevengePlaying();
    moves.Update();
    EXPECT_EQ(moves.m_eRevengeMode, kRevengeIdle);
}

// Outside missions the absolute cap (12 s on the sample disc) ends a move
// that holds its ending back; in a mission only the move can.
TEST_F(SpecialMoveManager, TheAbsoluteCapEndsAHeldMoveOutsideMissionsOnly)
{
    const float cap = ParamsOf(kManagerBlaze).fvRevengeTimeAbsoluteMax.v;
    ASSERT_EQ(cap, 12.0f);
    const int capSteps = static_cast<int>(cap / GameTime::ms_fLogicTime.v);
    for (uint32_t gameType : {kGameType_Race, kGameType_Mission}) {
        SCOPED_TRACE(gameType);
        RaceHandler::SetGameType(gameType, 0);
        ProbeMove& probe = Probe(kManagerBlaze);
        RevengeManager& moves = ManagerOf(kManagerBlaze);
        probe.holdEnding = true;
        Begin(kManagerBlaze);
        const int steps = StepsToIdle(moves, capSteps + 10);
        if (gameType == kGameType_Race) {
            EXPECT_EQ(moves.m_eRevengeMode, kRevengeIdle);
            EXPECT_GE(steps, capSteps);
        } else {
            EXPECT_EQ(moves.m_eRevengeMode, kRevengePlaying);
            EXPECT_GT(moves.m_fvInternalRevengeTimer.v, cap);
        }
        moves.Reset();
    }
}

TEST_F(SpecialMoveManager, TheEndingPhaseRunsUntilItsAnimationEnds)
{
    ProbeMove& probe = Probe(kManagerBlaze);
    RevengeManager& moves = ManagerOf(kManagerBlaze);
    Racer& racer = RacerOf(kManagerBlaze);
    ParamsOf(kManagerBlaze).fRevengeCutsceneEndTime = 1.0f;
    Begin(kManagerBlaze);
    moves.ForceEndRevengePlaying();
    moves.Update();
    ASSERT_EQ(moves.m_eRevengeMode, kRevengeEnding);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, 1u);
    EXPECT_NE(racer.m_revengeAnimationControl.m_uFlags & Racer::kRevengeAnimRestart, 0u);
    EXPECT_TRUE(manager->IsRevengeLocked());

    // A cancel now changes nothing; the ending animation runs out.
    moves.CancelRevenge();
    moves.RevengeAnimationStateChanged(1, true);
    moves.Update();
    EXPECT_EQ(moves.m_eRevengeMode, kRevengeEnding);
    moves.RevengeAnimationStateChanged(1, false);
    EXPECT_EQ(moves.m_eRevengeMode, kRevengeIdle);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, 0xFFFFFFFFu);
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"OnBeginRevenge", "OnEndRevenge", "OnBeginEnding", "OnEndEnding",
                                                     "OnEndRevenge", "OnEndEnding"}));
}

// A racer whose move is playing as it crosses the line hears of its finish
// one step later (messages go one step late), and the move leaves its
// playing phase in the step it hears: two steps after the line.
TEST_F(SpecialMoveManager, AMovePlayingAtTheFinishLeavesItsPlayingPhaseWithinTwoSteps)
{
    RevengeManager& moves = ManagerOf(kManagerBlaze);
    Racer& racer = RacerOf(kManagerBlaze);
    Begin(kManagerBlaze);
    ASSERT_EQ(moves.m_eRevengeMode, kRevengePlaying);
    racer.m_eState = RacerBody::kRacer_Active;
    RaceHandler::AddFinisher(static_cast<uint8_t>(kManagerBlaze), eFinish_Complete);
    for (int step = 0; step < 2; ++step) {
        MessageManager::Update();
        moves.Update();
    }
    EXPECT_NE(moves.m_eRevengeMode, kRevengePlaying);
}

TEST_F(SpecialMoveManager, ACancelDuringTheCutSceneSkipsTheActivePhaseButEndsAndLocks)
{
    ProbeMove& probe = Probe(kManagerBlaze);
    RevengeManager& moves = ManagerOf(kManagerBlaze);
    ParamsOf(kManagerBlaze).fRevengeCutsceneTime = 1.0f;
    ParamsOf(kManagerBlaze).fRevengeCutsceneEndTime = 1.0f;

    // A cancel before the move begins is dropped.
    moves.PrepareForRevenge();
    moves.CancelRevenge();
    moves.Update();
    ASSERT_EQ(moves.m_eRevengeMode, kRevengeCutscene);
    EXPECT_FALSE(moves.m_bCancelRevenge);
    EXPECT_EQ(RacerOf(kManagerBlaze).m_revengeAnimationControl.m_uAnimationId, 0u);

    moves.RevengeAnimationStateChanged(0, true);
    EXPECT_FALSE(moves.m_bRevengeInGameCamera);
    const float lockBefore = manager->GetRevengeUnlockTimer();
    moves.CancelRevenge();
    moves.RevengeAnimationStateChanged(0, false);
    EXPECT_EQ(moves.m_eRevengeMode, kRevengeEnding);
    EXPECT_TRUE(moves.m_bRevengeInGameCamera);
    EXPECT_EQ(manager->GetRevengeUnlockTimer(), RaceManager::g_fInterRevengeTimeout) << lockBefore;
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"OnBeginCutscene", "OnBeginEnding"}));
}

// Only the console driving a local player's racer hands its controller to
// the autopilot for the cut-scene.
TEST_F(SpecialMoveManager, OnlyALocalPlayerGetsTheAutopilotMessages)
{
    ParamsOf(kManagerBlaze).fRevengeCutsceneTime = 1.0f;
    struct Case {
        ControlType_t type;
        int messages;
    };
    for (const Case c : {Case{kControlType_Human, 2}, Case{kControlType_Ai, 0}, Case{kControlType_Remote, 0}}) {
        SCOPED_TRACE(c.type);
        Probe(kManagerBlaze);
        RevengeManager& moves = ManagerOf(kManagerBlaze);
        RacerControlBase* control = RacerOf(kManagerBlaze).m_pControl;
        control->m_eControlType = c.type;
        MessageManager::DeleteMessagesFor(control);
        Begin(kManagerBlaze);
        moves.RevengeAnimationStateChanged(0, true);
        moves.RevengeAnimationStateChanged(0, false);
        EXPECT_EQ(moves.m_eRevengeMode, kRevengePlaying);
        int autopilot = 0;
        for (const Message* m = MessageManager::s_pQueue; m != nullptr; m = m->m_pNext)
            if (m->m_pTo == control &&
                (m->m_eType == MSG_SWITCH_AUTOPILOT_ON || m->m_eType == MSG_SWITCH_AUTOPILOT_OFF))
                ++autopilot;
        EXPECT_EQ(autopilot, c.messages);
        moves.Reset();
    }
}

// A camera at `position` looking along `forwards`, never dirty.
class ManagerTestCamera : public KoCamera {
public:
    ManagerTestCamera(const KoVector3& position, const KoVector3& forwards) : KoCamera(0)
    {
        m_Position = position;
        m_ViewMat.m_vRowX.z = -forwards.x;
        m_ViewMat.m_vRowY.z = -forwards.y;
        m_ViewMat.m_vRowZ.z = -forwards.z;
        m_Dirty = false;
    }
    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int) override {}
    void Clean() override { m_Dirty = false; }
};

// The HUD of a racer ahead marks the objects of a move behind it, the
// running move's flagged; objects ahead of the view are not marked.
TEST_F(SpecialMoveManager, TheHudOfARacerAheadMarksTheObjectsOfAMoveBehind)
{
    Racer& ahead = RacerOf(0);
    Racer& behind = RacerOf(2);
    ProbeMove& probe = Probe(2);
    Begin(2);
    ahead.m_pControl->UpdatePosition();
    behind.m_pControl->UpdatePosition();
    KoVector3 forwards = ahead.m_vPosition - behind.m_vPosition;
    forwards.Normalise();
    ManagerTestCamera camera(ahead.m_vPosition + forwards * 5.0f, forwards);
    auto& control = static_cast<Control&>(*ahead.m_pControl);

    probe.AddRevengeObject(behind.m_vPosition);
    probe.AddRevengeObject(ahead.m_vPosition + forwards * 20.0f);
    control.UpdateHudRevengePositions(&camera);
    ASSERT_EQ(control.m_iHudRevengeMarkers, 1);
    EXPECT_EQ(control.m_aHudRevengeMarkers[0].m_pRacer, &behind);
    EXPECT_TRUE(control.m_aHudRevengeMarkers[0].m_bValtor);
    EXPECT_FALSE(control.m_aHudRevengeMarkers[0].m_bProjectile);

    probe.ResetRevengeObjects();
    control.UpdateHudRevengePositions(&camera);
    EXPECT_EQ(control.m_iHudRevengeMarkers, 0);
}

} // namespace
