#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../track/NavTestTrack.h"
#include "ControlFixture.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/ai/State_Control_AIRacing.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "track/nav/NavRacingLineTracker.h"

using Pack = AIRacing_PackManager;
using Driver = State_Control_AIRacing;

// Computer drivers on a flat ring 40 m wide, radius 100, driven
// anticlockwise from +X: a racer at (100, 0, 0) with no rotation faces +Z
// along the road, its left (+X) towards the outer edge. The drivers read
// the test's profiles.
class AIRacingState : public ControlTest {
protected:
    explicit AIRacingState(const std::string& track = RingTrack(16, 100.0f, "", 40.0f)) : m_track(ModelOf(track))
    {
        EXPECT_NE(m_track.FixUp(), nullptr);
        m_saved = StateBase::SetCreator(STATE_Control_AIRacing, &StateBase::New<Driver>);
        Pack::Clear();
        GameTime::ms_fLastFrameTime = 0.02f;
        RandGame.initRandMT(11u);
        handling.m_fSteeringTargetTime = 0.5f;
        handling.m_fSteeringTargetDistMin = 8.0f;
        handling.m_fSteeringTargetDistMax = 30.0f;
        handling.m_fSteeringTargetBlend = 1.0f;
        handling.m_fSteeringScaleFactor = 1.0f;
        handling.m_fSteeringDriftingExtraDist = 5.0f;
        handling.m_fSteeringJumpingMinDist = 10.0f;
        handling.m_fSteeringJumpingDistInc = 5.0f;
        handling.m_fSteeringJumpingDistMax = 40.0f;
        handling.m_fTrappedTimeout = 100.0f;
        handling.m_fAccelLookAheadDistMin = 20.0f;
        handling.m_fAccelLookAheadDistMax = 60.0f;
        behaviour.m_fSwapRacingLineTimeMin = 100.0f;
        behaviour.m_fSwapRacingLineTimeMax = 100.0f;
        behaviour.m_iRelativeTo = -1;
    }
    ~AIRacingState() override
    {
        m_racers.clear(); // their trackers leave the ring before it goes
        StateBase::SetCreator(STATE_Control_AIRacing, m_saved);
        Pack::Clear();
    }

    // A computer racer at `position`, entered into the driver state.
    Driver& Drive(uint32_t id = 0, const KoVector3& position = KoVector3(100.0f, 0.0f, 0.0f))
    {
        Racer& racer = Make(id);
        racer.m_vPosition = position;
        racer.m_bWorldTransformDirty = true;
        racer.m_pVehicle->m_bOnGround = true;
        Control& control = Of(racer);
        control.m_pHandling = &handling;
        control.m_pBehaviour = &behaviour;
        control.m_pGeneral = &general;
        control.m_pAggression = &aggression;
        control.SetStartingState(STATE_Control_AIRacing);
        control.OnUpdate();
        EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_AIRacing);
        return *static_cast<Driver*>(control.m_StateMachine.m_pStack);
    }
    static Racer& RacerOf(Driver& driver) { return *driver.m_pRacer; }
    // The racer moved, its tracker following.
    static void Place(Driver& driver, const KoVector3& position)
    {
        driver.m_pRacer->m_vPosition = position;
        driver.m_pRacer->m_bWorldTransformDirty = true;
        driver.m_pControl->UpdatePosition();
    }
    static void SetSpeed(Racer& racer, float mps) { racer.m_fSpeed = mps * GameTime::ms_fLogicTime.v; }

    AIProfile_Handling handling{};
    AIProfile_Behaviour behaviour{};
    AIProfile_General general{};
    AIProfile_Aggression aggression{};

private:
    TestNav m_track;
    StateBase::Creator m_saved = nullptr;
};

// Drivers with other AI states pushed on top of them or started in them.
class AIStates : public AIRacingState {
protected:
    using AIRacingState::AIRacingState;
    ~AIStates() override
    {
        for (const auto& [id, creator] : m_saved)
            StateBase::SetCreator(id, creator);
    }
    // Makes state `id` of class State.
    template <class State>
    void Use(StateID id)
    {
        m_saved.emplace_back(id, StateBase::SetCreator(id, &StateBase::New<State>));
    }
    // Pushes state `id` of class State on the driver's controller.
    template <class State>
    State& Push(Driver& driver, StateID id)
    {
        Use<State>(id);
        driver.GosubState(id);
        Control& control = *driver.m_pControl;
        control.m_StateMachine.ProcessStateChanges();
        EXPECT_EQ(control.GetCurrentStateID(), id);
        return *static_cast<State*>(control.m_StateMachine.m_pStack);
    }
    static void Deliver(Control& control, MsgID message)
    {
        MessageManager::Send(message, nullptr, &control, 0, 0);
        MessageManager::Update();
        control.m_StateMachine.ProcessStateChanges();
    }

private:
    std::vector<std::pair<StateID, StateBase::Creator>> m_saved;
};
