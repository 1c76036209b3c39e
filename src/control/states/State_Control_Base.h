#pragma once

#include <cstdint>
#include <initializer_list>

#include "framework/MsgID.h"
#include "framework/StateBase.h"
#include "vehicle/ControlData.h"

class Control;
class NavRacingLineTracker;
class Racer;
struct Message;

// Base of every control state: the states on a controller's machine, the
// top one of which drives the racer by writing the controller's output
// record each logic step. It binds the pointers every state works with,
// reacts to the race's messages the same way for every state (race over,
// respot, restart, a pad disconnected, ...), maps a human's pad to the
// look-back, camera and digital direction buttons, respots a racer that
// fell out of the world, and offers the racing-line monitor, the AI's
// trapped check and the acceleration helper to the states above it.
//
// Derived states handle their own messages first and pass the rest here,
// and call OnUpdate at the end of their own update. Every class the control
// ids (1 to 40) name derives from this one.
class State_Control_Base : public StateBase {
public:
    // Press and release thresholds of the digital direction buttons.
    static constexpr float kDirectionPress = 0.6f;
    static constexpr float kDirectionRelease = 0.4f;
    // How far past the navigation's bounds a racer counts as fallen out.
    static constexpr float kFallOutMargin = 200.0f;
    // Below this height a racer on a track without navigation has fallen out.
    static constexpr float kFallOutMapLevel = -1000.0f;
    // Permission mask that lets a re-pick take any racing line.
    static constexpr unsigned long kAnyRacingLine = 0xFFFFFFFFul;

    void OnMsg(Message* msg) override;
    // Binds the controller (the machine's owner), its racer, record and
    // tracker; the trapped timer starts again.
    void OnEnter() override;
    // The pad's look-back and camera buttons, the digital direction buttons,
    // then the fall-out check.
    void OnUpdate() override;

    // Re-picks a random safe racing line once the racer has been off its
    // line for a short random while (each step, by the states that follow
    // a line).
    virtual void MonitorRacingLine();
    // The AI's trapped check: slower than the handling profile's trapped
    // speed for its time-out pushes the trapped recovery.
    virtual void UpdateTrappedCheck();

    // A human's digital direction buttons from its pad's steering and
    // up/down axes, with hysteresis.
    void UpdateSteeringControls();
    // Lowers *accel to the acceleration that brings the racer to
    // `targetSpeed` (metres per second) within `distance` metres; at 0 m or
    // less it demands full braking (-100). Callers start from the largest
    // float and may ask for several targets.
    void SetAccelGeneral(float* accel, float distance, float targetSpeed) const;

    Racer* m_pRacer = nullptr;
    Control* m_pControl = nullptr;
    ControlData* m_pControlData = nullptr;
    NavRacingLineTracker* m_pRacingLineTracker = nullptr;
    float m_fRacingLineTimeout = 0.0f; // seconds until the next re-pick may happen
    float m_fRacingLineOffTimer = 0.0f; // seconds the racer may stay off its line
    float m_fTrappedTimer = 0.0f;       // seconds the AI has been slower than its trapped speed
    intptr_t m_iGenericData = 0;        // set by whoever pushed the state (the respot's cause)
    intptr_t m_iLastRacerUpdated = 0;   // for derived states

protected:
    // The racer's speed in metres per second.
    float GetRacerSpeedMps() const;
    // The racer reads a local pad: not remote, a pad below 16 whose
    // controller is connected.
    bool ReadsLocalPad() const;
    // The value of slot `slot` of the record's configuration on its pad; 0
    // for an unused slot and for pad numbers of 16 and above (no pad).
    float SlotValue(uint32_t slot) const;
    void SetButton(ControlData::Button button, bool on) const;
    // A state's list of messages it swallows.
    static bool IsOneOf(MsgID id, std::initializer_list<MsgID> ids)
    {
        for (MsgID candidate : ids)
            if (candidate == id)
                return true;
        return false;
    }

private:
    void CheckFallOut();
};
