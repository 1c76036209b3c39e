#include <gtest/gtest.h>

#include <vector>

#include "ControlStatesFixture.h"
#include "control/states/State_Control_Respot.h"
#include "control/states/State_Control_Restart.h"
#include "foundation/VornHash.h"
#include "framework/determinism/Determinism.h"
#include "racer/Racer.h"

namespace {

using Respot = State_Control_Respot;

class RespotRestart : public ControlStates {
protected:
    // A racer driving (a scripted racing state) with a respot pushed over it.
    Control& Respotting(void* cause = nullptr)
    {
        Control& control = Entered(STATE_Control_AIRacing);
        Deliver(control, MSG_RESPOT, cause);
        EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Respot);
        return control;
    }
    static std::vector<uint32_t> HudKeys()
    {
        std::vector<uint32_t> keys;
        for (const HudPost& post : s_hud) {
            EXPECT_EQ(post.target, Hash("hud"));
            keys.push_back(post.message);
        }
        return keys;
    }
    size_t RespotEvents() const
    {
        size_t n = 0;
        for (const uint32_t type : eventRace.events.types)
            n += type == Determinism::EVENT_RACER_ACTION_RESPOT ? 1 : 0;
        return n;
    }
};

// A respot walks delay, fade down, reposition, fade up and returns: the
// respot button on the reposition step, the HUD's start and stop, the
// collision grace and the action event once, and the safe position frozen
// meanwhile. A second MSG_RESPOT on the way is swallowed.
TEST_F(RespotRestart, RespotWalksItsSubStatesAndReturns)
{
    Control& control = Respotting();
    Racer& racer = *control.m_pRacer;
    EXPECT_FALSE(control.m_RacingLineTracker.m_bCanUpdateSafePosition);
    std::vector<int> subStates;
    bool pressedAtReposition = false;
    for (int step = 0; step < 120 && control.GetCurrentStateID() == STATE_Control_Respot; ++step) {
        if (step == 3) {
            Deliver(control, MSG_RESPOT);
            EXPECT_EQ(Depth(control), 2) << "a second respot is ignored";
        } else {
            control.OnUpdate();
        }
        if (control.GetCurrentStateID() != STATE_Control_Respot)
            break;
        const Respot& respot = TopAs<Respot>(control);
        if (subStates.empty() || subStates.back() != respot.m_eSubState)
            subStates.push_back(respot.m_eSubState);
        if (respot.m_eSubState == Respot::RESPOT_RESPOSITION)
            pressedAtReposition = control.m_ControlData.IsButtonHeld(ControlData::BUTTON_RESPOT);
    }
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
    EXPECT_EQ(subStates, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(pressedAtReposition);
    EXPECT_EQ(HudKeys(), (std::vector<uint32_t>{Hash("HUD_RESPOTRACERSTART"), Hash("HUD_RESPOTRACERSTOP")}));
    EXPECT_EQ(s_hud[0].racer, racer.m_uRacerID);
    EXPECT_EQ(RespotEvents(), 1u);
    EXPECT_GT(racer.m_fRacerCollisionsTimeout, 3.0f);
    EXPECT_TRUE(control.m_RacingLineTracker.m_bCanUpdateSafePosition);
}

// A restart covering a respot still in its fade finishes the respot at
// once: respot button, collision grace, the event and the HUD's stop; the
// respot then returns as soon as it is on top again.
TEST_F(RespotRestart, RespotCoveredBeforeItsFadeEndsStillRespots)
{
    Control& control = Respotting();
    for (int step = 0; step < 20 && TopAs<Respot>(control).m_eSubState != Respot::RESPOT_FADING_DOWN; ++step)
        control.OnUpdate();
    ASSERT_EQ(TopAs<Respot>(control).m_eSubState, Respot::RESPOT_FADING_DOWN);
    Deliver(control, MSG_RESTART);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Restart);
    EXPECT_TRUE(control.m_ControlData.IsButtonHeld(ControlData::BUTTON_RESPOT));
    EXPECT_GT(control.m_pRacer->m_fRacerCollisionsTimeout, 3.0f);
    EXPECT_EQ(RespotEvents(), 1u);
    EXPECT_EQ(HudKeys().back(), Hash("HUD_RESPOTRACERSTOP"));

    for (int step = 0; step < 120 && control.GetCurrentStateID() == STATE_Control_Restart; ++step)
        control.OnUpdate();
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Respot);
    control.OnUpdate();
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
    EXPECT_EQ(RespotEvents(), 1u) << "the finished respot sends nothing more";
}

// A respot the special move caused posts the special move's own HUD keys.
TEST_F(RespotRestart, SpecialMoveRespotPostsItsOwnHudKeys)
{
    Control& control = Respotting(reinterpret_cast<void*>(Respot::kSpecialMoveCause));
    for (int step = 0; step < 120 && control.GetCurrentStateID() == STATE_Control_Respot; ++step)
        control.OnUpdate();
    EXPECT_EQ(HudKeys(),
              (std::vector<uint32_t>{Hash("HUD_RESPOTRACERSTART_ZORP"), Hash("HUD_RESPOTRACERSTOP_ZORP")}));
}

// A restart holds the restart button for one step between its HUD start
// and stop, gives the collision grace and returns after the fade up; it
// swallows further restarts and respots.
TEST_F(RespotRestart, RestartPressesItsButtonForOneStep)
{
    Control& control = Entered(STATE_Control_AIRacing);
    Deliver(control, MSG_RESTART);
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_Restart);
    Deliver(control, MSG_RESPOT);
    Deliver(control, MSG_RESTART);
    EXPECT_EQ(Depth(control), 2);
    int held = 0;
    for (int step = 0; step < 120 && control.GetCurrentStateID() == STATE_Control_Restart; ++step) {
        control.OnUpdate();
        held += control.m_ControlData.IsButtonPressed(ControlData::BUTTON_RESTART) ? 1 : 0;
    }
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(HudKeys(), (std::vector<uint32_t>{Hash("HUD_RESTARTRACERSTART"), Hash("HUD_RESTARTRACERSTOP")}));
    EXPECT_GT(control.m_pRacer->m_fRacerCollisionsTimeout, 3.0f);
}

} // namespace
