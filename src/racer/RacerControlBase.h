#pragma once

#include <cstdint>

#include "framework/MessageReceiver.h"
#include "framework/StateID.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/ControlData.h"

class Racer;

// A racer's controller as the racer owns and calls it: who drives (the
// control type), the output record the driver writes each step, and the
// racer's place along the track. The racer makes one through the creator
// that the control layer sets at start-up and deletes it with itself; the
// control layer's controller derives from this and answers the calls with
// its state machine and AI profiles.
//
// Until a creator is set the racer gets this class itself: a controller
// without states or profiles that follows its racer along the track and
// writes nothing, so the record keeps its released controls.
//
// Controllers live in game memory (their tracker joins the navigation's
// spatial groups by arena address): make them with new.
class RacerControlBase : public MessageReceiver {
public:
    using Creator = RacerControlBase* (*)();

    // The creator in force makes every racer's controller; null restores
    // the plain one.
    static void SetCreator(Creator creator);
    // A new controller from the creator in force; null when it could not
    // be made.
    static RacerControlBase* Create();

    RacerControlBase() = default;
    ~RacerControlBase() override = default;

    // Binds the racer driven; its tracker follows that racer from now on.
    virtual void SetRacer(Racer* racer);
    // Starts driving from state `id`. The plain controller has no states and
    // keeps its control type.
    virtual void SetStartingState(StateID) {}
    // One logic step, run by the racer's Think: the plain controller moves
    // its tracker to the racer.
    virtual void OnUpdate();
    // Rebuilds the racer's world transform if dirty and moves the tracker
    // there; the racer calls it after it has been placed.
    virtual void UpdatePosition();
    virtual void OnRenderDebug() {}
    // The developer's labels over the racer and its dash, each rendered
    // view; neutral-by-design: the plain controller has no states, profiles
    // or dash to show.
    virtual void RenderDebugLabels() {}

    // The top state of the controller's state machine; STATE_Undefined
    // without one.
    virtual StateID GetCurrentStateID() const { return STATE_Undefined; }
    // Driven by the AI: an AI controller, or one in an AI state.
    virtual bool IsAIDriven() const { return m_eControlType == kControlType_Ai; }
    // Driven by the AI for good: an AI controller, or a person's whose
    // driving state (the bottom of its stack) is the AI's, as an automatic
    // run hands it over on the grid. An AI state pushed over a person's (a
    // special move's cut-scene autopilot, a disconnected pad) does not
    // count: the person still drives.
    virtual bool IsHandedToAI() const { return m_eControlType == kControlType_Ai; }
    // The remote tilted as a steering column, or held as a wheel.
    virtual bool IsMotionControlled() const { return false; }
    virtual bool IsSteeringWheel() const { return false; }
    virtual bool IsAllowedToHaveRevenge() const { return true; }

    // AI profiles by name hash. The handling profile answers whether one of
    // that name exists.
    virtual void SetProfileBehaviour(uint32_t) {}
    virtual void SetProfileGeneral(uint32_t) {}
    virtual void SetProfileAggression(uint32_t) {}
    virtual bool SetProfileHandling(uint32_t) { return false; }

    // The distance (a fraction of its range) of the nearest HUD marker
    // that has locked on to this racer; false when none has.
    virtual bool GetLockedOnMarkerDistance(float&) const { return false; }
    // Empties the HUD's marker arrays.
    virtual void ResetHudMarkerArray() {}

    Racer* m_pRacer = nullptr; // not owned
    ControlType_t m_eControlType = kControlType_None;
    ControlData m_ControlData;
    NavRacingLineTracker m_RacingLineTracker;
};
