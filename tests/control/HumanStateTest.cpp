#include <gtest/gtest.h>

#include "../track/NavTestTrack.h"
#include "ControlStatesFixture.h"
#include "app/input/VrnController.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/ControlHudHooks.h"
#include "control/ControlItemServices.h"
#include "control/states/State_Control_Human.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

using Human = State_Control_Human;

// Items that forbid firing, and a HUD that counts the wrong-way warnings.
class NoFiring : public ControlItemServices {
public:
    bool CanFireAtThisTime(const Racer&) const override { return false; }
};
class WrongWayHud : public ControlHudHooks {
public:
    void DisplayWrongWayMessage(Racer*) override { ++shown; }
    void HideWrongWayMessage(Racer*) override { ++hidden; }
    int shown = 0, hidden = 0;
};

class HumanState : public ControlStates {
protected:
    HumanState() { pads.connected[0] = true; }
    ~HumanState() override
    {
        ControlItemServices::Set(nullptr);
        ControlHudHooks::Set(nullptr);
        AIRacing_PackManager::Clear();
    }
    // A person driving on pad 0 with the race's controls open.
    Control& Driving(uint32_t id = 0)
    {
        Control& control = MakeControlled(STATE_Control_Human, id);
        control.m_ControlData.m_uiPadNum = 0;
        control.OnUpdate();
        EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Human);
        control.m_pRacer->SetControlState(RacerBody::kControls_Race);
        return control;
    }
};

// The pad's saved scheme picks the configuration, 1 while none is saved;
// a pad that is not connected reads through configuration 4.
TEST_F(HumanState, ConfigurationFollowsThePadsSchemeAndConnection)
{
    Control& control = Driving();
    pads.Set(0, EVI_ButtonTop, 1.0f); // accelerator of configuration 1
    control.OnUpdate();
    EXPECT_EQ(control.m_ControlData.m_uiConfigID, 1u);
    EXPECT_EQ(control.m_ControlData.GetAcceleratorFloat(), 1.0f);
    pads.connected.erase(0);
    control.OnUpdate();
    EXPECT_EQ(control.m_ControlData.m_uiConfigID, 4u);
    EXPECT_EQ(control.m_ControlData.GetAcceleratorFloat(), 0.0f);
}

// Fire pressed while firing is not allowed leaves the fire button as it
// was: a held button stays held, a released one stays released.
TEST_F(HumanState, FireWhileNotAllowedLeavesTheButton)
{
    Control& control = Driving();
    pads.Set(0, EVI_PadUp, 1.0f); // fire in configuration 1
    control.OnUpdate();
    ASSERT_TRUE(control.m_ControlData.IsButtonHeld(ControlData::BUTTON_FIRE));
    NoFiring noFiring;
    ControlItemServices::Set(&noFiring);
    control.OnUpdate();
    EXPECT_TRUE(control.m_ControlData.IsButtonHeld(ControlData::BUTTON_FIRE)) << "held stays held";
    pads.Set(0, EVI_PadUp, 0.0f);
    control.OnUpdate();
    EXPECT_FALSE(control.m_ControlData.IsButtonHeld(ControlData::BUTTON_FIRE)) << "letting go always releases";
    pads.Set(0, EVI_PadUp, 1.0f);
    control.OnUpdate();
    EXPECT_FALSE(control.m_ControlData.IsButtonHeld(ControlData::BUTTON_FIRE)) << "a new press is refused";
}

// The warning needs more than a second against the track and one step the
// right way clears it.
TEST_F(HumanState, WrongWayNeedsMoreThanASecondAndClearsAtOnce)
{
    TestNav track(ModelOf(RingTrack(16, 100.0f)));
    ASSERT_NE(track.FixUp(), nullptr);
    WrongWayHud hud;
    ControlHudHooks::Set(&hud);
    Racer& racer = Make();
    racer.m_vPosition = KoVector3(100.0f, 0.0f, 0.0f);
    Control& control = Of(racer);
    control.SetStartingState(STATE_Control_Human);
    control.m_ControlData.m_uiPadNum = 0;
    control.OnUpdate();
    KoVector3 ahead;
    ASSERT_TRUE(control.m_RacingLineTracker.GetTrackDir(&ahead));
    racer.m_vTravelDirection = -ahead;
    int steps = 0;
    while (!racer.m_bWrongWay && steps < 200) {
        control.OnUpdate();
        ++steps;
    }
    EXPECT_EQ(steps, 61) << "1.0 s is 60 steps; the warning comes after it";
    EXPECT_EQ(hud.shown, 1);
    EXPECT_TRUE(TopAs<Human>(control).m_bWrongWay);
    racer.m_vTravelDirection = ahead;
    control.OnUpdate();
    EXPECT_FALSE(racer.m_bWrongWay);
    EXPECT_EQ(hud.hidden, 1);
    EXPECT_EQ(TopAs<Human>(control).m_fWrongWayTimeout, 0.0f);
    m_racers.clear(); // its tracker leaves the ring before the ring goes
}

// The shake classifier over the newest samples: ranges along each axis.
TEST(StuntHistoryTest, ShakesAreReadByTheirRanges)
{
    struct Case {
        float rx, ry, rz;
        StuntHistory::EStuntType stunt;
    } const cases[] = {
        {2.0f, 2.0f, 6.0f, StuntHistory::kSTUNT_1},
        {2.0f, 4.0f, 6.0f, StuntHistory::kSTUNT_NONE}, // 6 - 4 is not above 2.4
        {2.0f, 6.0f, 2.0f, StuntHistory::kSTUNT_2},
        {4.0f, 1.0f, 3.0f, StuntHistory::kSTUNT_3},
        {4.0f, 1.0f, 1.0f, StuntHistory::kSTUNT_NONE}, // x and z too far apart
        {1.0f, 1.0f, 4.0f, StuntHistory::kSTUNT_NONE}, // too small a shake
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << " " << c.ry << " " << c.rz);
        StuntHistory history;
        history.Add(0.0f, 0.0f, 0.0f);
        history.Add(c.rx, c.ry, c.rz);
        EXPECT_EQ(history.GetMotionCurrentStuntType(), c.stunt);
    }
    // Only the newest 60 samples count: an old shake is forgotten, also
    // once the pool has wrapped.
    StuntHistory history;
    history.Add(0.0f, 0.0f, 6.0f);
    for (int i = 0; i < 60; ++i)
        history.Add(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(history.GetMotionCurrentStuntType(), StuntHistory::kSTUNT_NONE);
    for (int i = 0; i < 200; ++i)
        history.Add(0.0f, 0.0f, i % 2 == 0 ? 6.0f : 0.0f);
    EXPECT_EQ(history.GetMotionCurrentStuntType(), StuntHistory::kSTUNT_1);
}

// On a motorbike the up/down axis pushed up and then down within half a
// second presses the stunt button; a slower flick does nothing.
TEST_F(HumanState, FlickStuntOnlyWithinHalfASecond)
{
    setup->m_VehicleOnWheelsParams.eType = kMotorbike;
    for (const int wait : {20, 40}) {
        SCOPED_TRACE(wait);
        Control& control = Driving();
        pads.Set(0, EVI_TiltAxisY, 1.0f);
        control.OnUpdate();
        pads.Set(0, EVI_TiltAxisY, 0.0f);
        for (int step = 0; step < wait; ++step)
            control.OnUpdate();
        pads.Set(0, EVI_TiltAxisY, -1.0f);
        control.OnUpdate();
        EXPECT_EQ(control.m_ControlData.IsButtonHeld(ControlData::BUTTON_STUNT), wait < 30);
        pads.Set(0, EVI_TiltAxisY, 0.0f);
        m_racers.clear();
    }
}

// Slow with the accelerator held for 3.5 s respots the car; moving more
// than 5 m starts the watch again, and outside the race controls it never
// runs.
TEST_F(HumanState, TrappedCarIsRespottedOnlyInRaceControls)
{
    Control& control = Driving();
    Racer& racer = *control.m_pRacer;
    racer.m_fAccelerator = 1.0f;
    const auto stepsUntilRespot = [&](bool wander) {
        int steps = 0;
        while (control.GetCurrentStateID() == STATE_Control_Human && steps < 400) {
            racer.m_fSpeedMPH = 1.0f;
            racer.m_fAccelerator = 1.0f;
            if (wander && steps % 100 == 99)
                racer.m_vPosition = racer.m_vPosition + KoVector3(6.0f, 0.0f, 0.0f);
            control.OnUpdate();
            ++steps;
        }
        return steps;
    };
    racer.SetControlState(RacerBody::kControls_Disabled);
    EXPECT_EQ(stepsUntilRespot(false), 400);
    racer.SetControlState(RacerBody::kControls_Race);
    EXPECT_EQ(stepsUntilRespot(true), 400) << "moving on resets the watch";
    EXPECT_EQ(stepsUntilRespot(false), 211);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Respot);
}

// Erratic controls cap the accelerator at 0.75 and return on their off
// message or a respot, passing it on.
TEST_F(HumanState, ErraticControlsCapTheAccelerator)
{
    Control& control = Driving();
    pads.Set(0, EVI_ButtonTop, 1.0f);
    Deliver(control, MSG_SWITCH_AUTOPILOT_ERRATIC_ON);
    ASSERT_EQ(control.GetCurrentStateID(), STATE_Control_Human_Erratic);
    control.OnUpdate();
    EXPECT_NEAR(control.m_ControlData.GetAcceleratorFloat(), 0.75f, 0.02f);
    Deliver(control, MSG_SWITCH_AUTOPILOT_ERRATIC_OFF);
    EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Human);
    control.OnUpdate();
    EXPECT_EQ(control.m_ControlData.GetAcceleratorFloat(), 1.0f);
}

// The human's hand-overs to the AI states.
TEST_F(HumanState, MessagesHandTheRacerOver)
{
    struct Case {
        MsgID message;
        StateID top;
        int depth;
    } const cases[] = {
        {MSG_SWITCH_AUTOPILOT_ON, STATE_Control_AIRacing_Autopilot, 2},
        {MSG_SWITCH_ORBITOP_ON, STATE_Control_Human_Orbitop, 2},
        {MSG_HUMAN_TO_AI, STATE_Control_AIRacing, 1},
        {MSG_HUMAN_TO_FADEOUT_AI, STATE_Control_AIRacing_Fadeout, 1},
        {MSG_CONTROLLER_DISCONNECTED, STATE_Control_AIRacing_DisconnectedController, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MessageManager::GetName(c.message));
        Control& control = Driving();
        Deliver(control, c.message);
        control.OnUpdate();
        EXPECT_EQ(control.GetCurrentStateID(), c.top);
        EXPECT_EQ(Depth(control), c.depth);
        m_racers.clear();
    }
}

} // namespace

namespace {

// Catch-up between people: with one human nothing happens; with two the
// leader is slowed by the gap behind it and the last is helped by the gap
// ahead of it.
TEST_F(HumanState, CatchupSlowsTheLeaderAndHelpsTheLastHuman)
{
    LoadProfiles({{"Behaviours", {FloatColumn("DezoZer", {{"HumanSlowDownRangeMin", 10.0f},
                                                            {"HumanSlowDownRangeMax", -50.0f},
                                                            {"HumanSlowDownMin", 0.8f},
                                                            {"HumanCatchupRangeMin", 10.0f},
                                                            {"HumanCatchupRangeMax", 50.0f},
                                                            {"HumanCatchupMax", 0.6f}})}},
                  {"General", {FloatColumn("General", {})}},
                  {"Aggression", {FloatColumn("Normal", {})}},
                  {"Handling", {FloatColumn("KivoCar", {})}}});
    g_GameSettings.Set(Hash("GameSetup.Catchup"), 1u);
    Control& leader = Driving(0);
    eventRace.raceDists = {{0, 130.0f}, {1, 100.0f}};
    leader.OnUpdate();
    EXPECT_EQ(TopAs<Human>(leader).m_fHumanSlowdown, 1.0f) << "a single human is never slowed";

    Control& last = Driving(1);
    AIRacing_PackManager::OnUpdate();
    ASSERT_EQ(AIRacing_PackManager::GetHumanRacersPositionAmoungHumans(leader.m_pRacer), 1);
    leader.OnUpdate();
    last.OnUpdate();
    // 30 m apart: 2/3 of the way through the slow-down range (10 to -50),
    // 1/2 through the catch-up range (10 to 50).
    EXPECT_NEAR(TopAs<Human>(leader).m_fHumanSlowdown, 2.0f / 3.0f * 0.8f + 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(leader.m_pRacer->m_fRetardAcceleration.v, 2.0f / 3.0f * 0.8f + 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(TopAs<Human>(leader).m_fHumanCatchup, 0.0f);
    EXPECT_NEAR(TopAs<Human>(last).m_fHumanCatchup, 0.3f, 1e-5f);
    EXPECT_EQ(TopAs<Human>(last).m_fHumanSlowdown, 1.0f);

    eventRace.raceDists = {{0, 200.0f}, {1, 100.0f}};
    leader.OnUpdate();
    last.OnUpdate();
    EXPECT_NEAR(TopAs<Human>(leader).m_fHumanSlowdown, 0.8f, 1e-5f);
    EXPECT_NEAR(TopAs<Human>(last).m_fHumanCatchup, 0.6f, 1e-5f);
    g_GameSettings.Set(Hash("GameSetup.Catchup"), 0u);
}

} // namespace
