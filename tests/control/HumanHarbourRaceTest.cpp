/*
 * Runs a full race start on the harbour track with one scripted human and seven AI racers, from
 * the countdown through the go message to a respot of the human. A text script stands in for the
 * remote: the input manager reads it, ManagerPads hands the resulting controller values to the
 * vehicle code, and the control states turn them into each racer's control record. The fixture
 * connects these in SetUp and takes them apart in reverse dependency order in TearDown. Each frame
 * must update the input before the racers, so that they act on that frame's script values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceManagerHarbour.h"
#include "ScriptedInput.h"
#include "control/states/ControlStates.h"
#include "control/states/State_Control_Respot.h"
#include "control/states/State_Control_StartingGrid.h"
#include "race/RaceTypes.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// The game's pad questions answered by the input manager's controllers, as
// the application answers them: the base channel of slot N.
class ManagerPads : public VehicleInputHooks {
public:
    // Keeps only a reference, so the manager has to outlive this object.
    explicit ManagerPads(const VrnInputManager& manager) : m_manager(manager) {}
    bool IsConnected(int32_t controller) const override
    {
        const VrnController* c = Controller(controller);
        return c != nullptr && c->bConnected;
    }
    // Tests only that the slot has a controller, not that it is connected; callers who care ask
    // IsConnected as well.
    bool IsHeld(int32_t controller, int32_t input) const override
    {
        const VrnController* c = Controller(controller);
        return c != nullptr && c->IsHeld(input, eIChan_Base);
    }
    float GetValue(int32_t controller, int32_t input) const override
    {
        const VrnController* c = Controller(controller);
        return c != nullptr ? c->GetValue(input, eIChan_Base) : 0.0f;
    }

private:
    // Returns null both for a slot out of range and for an empty one, so the queries above need a
    // single check and answer false or 0.
    const VrnController* Controller(int32_t controller) const
    {
        if (controller < 0 || controller >= VrnInputManager::kMaxControllerSlots)
            return nullptr;
        return m_manager.pControllers[controller];
    }
    const VrnInputManager& m_manager;
};

// Remote 0 held sideways: level and idle, then 2 held (the accelerator),
// then turned to full lock.
constexpr const char* kScript = "0   remote0 alone acc=0,0,1\n"
                                "30  remote0 alone acc=0,0,1 buttons=2\n"
                                "90  remote0 alone acc=0.5,0.7,0.5 buttons=2\n"
                                "240 remote0 alone acc=0,0,1 buttons=2\n";

// Eight racers on the harbour grid: racer 0 a person on remote 0, played
// by an input script through the input manager, and seven AI.
class HumanHarbourRace : public RaceManagerHarbour {
protected:
    // The host is installed before the input manager is created and initialised, and the script is
    // attached only once it has parsed. A parse error leaves SetUp at the ASSERT with no script
    // attached.
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        RegisterControlStates();
        host_input::SetScript(nullptr);
        SetWiiInputHost(&m_host);
        ControllerWii::AllowJoiners(0);
        ControllerWii::ms_fNoDisconnect = false;
        EnableKpadReading(false);
        m_input = std::make_unique<VrnInputManagerWii>(0);
        m_input->Initialise();
        m_pads = std::make_unique<ManagerPads>(*m_input);
        VehicleInputHooks::Set(m_pads.get());
        InputScriptError error{};
        ASSERT_TRUE(m_script.Parse(kScript, std::char_traits<char>::length(kScript), &error)) << error.message;
        host_input::SetScript(&m_script);
    }
    // The hook is cleared before the pads it points to are destroyed, and the pads go before the
    // manager they refer to.
    void TearDown() override
    {
        VehicleInputHooks::Set(nullptr);
        m_pads.reset();
        m_input.reset();
        host_input::SetScript(nullptr);
        SetWiiInputHost(nullptr);
        RaceManagerHarbour::TearDown();
    }

    Control& ControlOf(uint32_t id) { return *static_cast<Control*>(manager->GetRacer(id)->m_pControl); }
    // The cast is unchecked: confirm the racer's current state ID before asking for its state as
    // T.
    template <class T>
    T& TopAs(uint32_t id)
    {
        return *static_cast<T*>(ControlOf(id).m_StateMachine.m_pStack);
    }
    void SendAll(MsgID id)
    {
        for (uint32_t racer = 0; racer < kRacers; ++racer)
            MessageManager::Send(id, nullptr, &ControlOf(racer), 0, 0);
    }
    // One video frame: the controllers, then the racers.
    void Frame()
    {
        // The retrace count is read before the wait, so input and racers work on the same frame
        // and the next call sees a later count.
        m_input->Update(0, host_vi::GetRetraceCount());
        m_input->PerFrameUpdate();
        VIWaitForRetrace();
        Step();
    }

    TestInputHost m_host;
    InputScript m_script;
    std::unique_ptr<VrnInputManagerWii> m_input;
    std::unique_ptr<ManagerPads> m_pads;
};

TEST_F(HumanHarbourRace, ScriptedHumanAndSevenAIThroughCountdownGoAndARespot)
{
    Describe(kGameType_Race, 1);
    Place();
    RaceHandler::SetInitialRaceState(static_cast<uint8_t>(kRacers));
    manager->ActivateRacers();
    manager->ChangeControlState(RacerBody::kControls_Race, 0xFFFFFFFFu);
    // Taken before the first frame, as the distances at the end are measured from here.
    const std::array<KoVector3, kRacers> grid = StartingPositions();

    // The countdown, a second a message; the human's record follows the
    // script, the AI rev or ready a boost start.
    std::vector<float> accelerator, steering;
    // Latches per racer, since an AI may rev on some countdown frames and not on others.
    std::array<bool, kRacers> aiThrottled{};
    const MsgID countdown[] = {MSG_RACE_COUNTDOWN_3, MSG_RACE_COUNTDOWN_2, MSG_RACE_COUNTDOWN_1};
    for (int frame = 0; frame < 180; ++frame) {
        // Sends at frames 0, 60 and 120, giving indices 0, 1 and 2; the loop ends before 180 would
        // index past the array.
        if (frame % 60 == 0)
            SendAll(countdown[frame / 60]);
        Frame();
        ASSERT_EQ(ControlOf(0).GetCurrentStateID(), STATE_Control_StartingGridHuman) << frame;
        accelerator.push_back(ControlOf(0).m_ControlData.GetAcceleratorFloat());
        steering.push_back(ControlOf(0).m_ControlData.GetLeftRightFloat());
        for (uint32_t id = 1; id < kRacers; ++id) {
            ASSERT_EQ(ControlOf(id).GetCurrentStateID(), STATE_Control_StartingGridAI) << id;
            const State_Control_StartingGridAI& ai = TopAs<State_Control_StartingGridAI>(id);
            aiThrottled[id] = aiThrottled[id] || ai.m_bIsBoostStarting ||
                              ControlOf(id).m_ControlData.GetAcceleratorFloat() > 0.0f;
        }
    }
    // The samples keep clear of the script's changes at 30 and 90: 20 is still idle, 60 has only
    // the button held, 120 has the tilt too.
    EXPECT_EQ(accelerator[20], 0.0f);
    EXPECT_EQ(steering[20], 0.0f);
    EXPECT_EQ(accelerator[60], 1.0f);
    EXPECT_EQ(steering[60], 0.0f);
    EXPECT_EQ(accelerator[120], 1.0f);
    EXPECT_EQ(steering[120], -1.0f) << "full lock from the tilt";
    for (uint32_t id = 1; id < kRacers; ++id)
        EXPECT_TRUE(aiThrottled[id]) << id;

    SendAll(MSG_RACE_COUNTDOWN_GO);
    // Brings the total to 300 frames, past the script's last line at 240, where the remote is
    // level again with 2 still held.
    for (int frame = 0; frame < 120; ++frame)
        Frame();
    EXPECT_EQ(ControlOf(0).GetCurrentStateID(), STATE_Control_Human);
    EXPECT_EQ(ControlOf(0).m_ControlData.GetAcceleratorFloat(), 1.0f);
    for (uint32_t id = 1; id < kRacers; ++id)
        EXPECT_EQ(ControlOf(id).GetCurrentStateID(), STATE_Control_AIRacing) << id;

    // A respot walks its fade sub-states and puts the human back on the
    // track, driving again.
    Racer& human = *manager->GetRacer(0);
    MessageManager::Send(MSG_RESPOT, nullptr, &ControlOf(0), 0, 0);
    std::vector<int> subStates;
    for (int frame = 0; frame < 300; ++frame) {
        Frame();
        // Leaving here keeps the cast below valid and stops on the first frame after the respot.
        // If it never ended, the 300 frame limit would run out and the state check below would
        // fail.
        if (ControlOf(0).GetCurrentStateID() != STATE_Control_Respot)
            break;
        const int sub = TopAs<State_Control_Respot>(0).m_eSubState;
        // Records changes only, so a sub-state lasting many frames gives one entry and the final
        // list shows order and repeats.
        if (subStates.empty() || subStates.back() != sub)
            subStates.push_back(sub);
    }
    EXPECT_EQ(subStates, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ControlOf(0).GetCurrentStateID(), STATE_Control_Human);
    EXPECT_GT(human.m_fRacerCollisionsTimeout, 0.0f);
    EmCollisionRayCastResult hit;
    const KoVector3 at = human.m_vPosition;
    // The ray starts 1 m above the racer and reaches 3 m below it, which allows for a car still
    // settling.
    EXPECT_TRUE(g_pCollisionWorld->RayCast(hit, at + KoVector3(0.0f, 1.0f, 0.0f), KoVector3(0.0f, -4.0f, 0.0f), 0x1) &&
                hit.IsHit())
        << "on the track after the respot";

    // The AI raced on, away from the grid; one that ran wide in the first
    // turn may still be finding its way back onto the road.
    for (int frame = 0; frame < 60; ++frame)
        Frame();
    for (uint32_t id = 1; id < kRacers; ++id) {
        const StateID top = ControlOf(id).GetCurrentStateID();
        EXPECT_TRUE(top == STATE_Control_AIRacing || top == STATE_Control_AIOffTrack) << id << " in " << top;
        // Straight-line distance from the racer's own grid place, not distance along the track.
        EXPECT_GT((manager->GetRacer(id)->m_vPosition - grid[id]).GetLength().v, 5.0f) << id;
    }
    manager->CleanupRace(false);
}

} // namespace
