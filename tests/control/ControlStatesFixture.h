#pragma once

#include <utility>
#include <vector>

#include "ControlFixture.h"
#include "control/states/ControlStates.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "framework/determinism/DeterministicEvent.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManager.h"

// An event manager that keeps the type of every event sent.
class KeptEvents final : public DeterministicEventManager {
public:
    explicit KeptEvents(const DeterministicEventFactory* factory) : DeterministicEventManager(factory, &Ignore, nullptr) {}
    void Reset() override {}
    bool IsMaster() const override { return true; }
    NetId GetYourNetId() const override { return NetId{}; }
    void SendEvent(DeterministicEvent* event) override
    {
        types.push_back(event->GetType());
        m_pEventFactory->Destroy(event);
    }
    Determinism::EventsStateType UpdateEvents() override { return Determinism::EventsStateType{}; }
    void NextTurn() override {}

    std::vector<uint32_t> types;

private:
    static void Ignore(Determinism::EventCallbackType, const DeterministicEvent*, const NetId&, const void*) {}
};

// The racer layer's race services with an event manager that keeps what
// the racers send.
class EventRacerRace : public TestRacerRace {
public:
    const DeterministicEventFactory* GetEventFactory() const override { return &factory; }
    DeterministicEventManager* GetEventManager() override { return &events; }
    DeterministicEventFactory factory;
    KeptEvents events{&factory};
};

// The control states of this folder registered, but the AI driver (and every
// state not in this folder) stays a scripted state; the front end's "hud"
// posts are kept; one 60 Hz step per update.
class ControlStates : public ControlTest {
protected:
    ControlStates()
    {
        RegisterControlStates();
        StateBase::SetCreator(STATE_Control_AIRacing, &StateBase::New<ScriptedState>);
        RacerRaceServices::Set(&eventRace);
        s_hud.clear();
        FEMessagePort::Connect(&KeepHud);
        GameTime::ms_fLastFrameTime = 1.0f / 60.0f;
        GameTime::ms_fLogicTime = 1.0f / 60.0f;
    }
    ~ControlStates() override { FEMessagePort::Disconnect(); }

    // A racer whose starting state `start` has been entered.
    Control& Entered(StateID start, uint32_t id = 0)
    {
        Control& control = MakeControlled(start, id);
        control.OnUpdate();
        EXPECT_EQ(control.GetCurrentStateID(), start);
        return control;
    }
    // `id` delivered to the controller, then its next step.
    static void Deliver(Control& control, MsgID id, void* from = nullptr)
    {
        MessageManager::Send(id, from, &control, 0, 0);
        MessageManager::Update();
        control.OnUpdate();
    }
    template <class T>
    static T& TopAs(Control& control)
    {
        return *static_cast<T*>(control.m_StateMachine.m_pStack);
    }

    struct HudPost {
        uint32_t target, message;
        uint32_t racer;
    };
    static bool KeepHud(uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value)
    {
        s_hud.push_back({target, message, value.m_data.valu});
        return true;
    }
    static inline std::vector<HudPost> s_hud;

    EventRacerRace eventRace;
};
