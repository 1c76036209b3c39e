#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "vehicle/VehicleTypes.h"

class Item;
class Racer;
struct Message;

// A racer's special move as the racer holds and calls it: the phase it is
// in and the calls the racer's set-up, step, triggers and clean-up make.
// Every racer holds one from its construction, made by the creator that the
// special-moves layer sets at start-up; that layer's manager derives from
// this and picks and runs the racer's move.
//
// Without a creator a racer gets this class itself: no move, for ever
// kRevengeOff, and every call does nothing.
class RevengeManagerBase {
public:
    using Creator = RevengeManagerBase* (*)(Racer* owner);

    // The creator in force makes every racer's manager; null restores the
    // plain one.
    static void SetCreator(Creator creator);
    // A new manager for `owner` from the creator in force; null when it
    // could not be made.
    static RevengeManagerBase* Create(Racer* owner);

    RevengeManagerBase() = default;
    virtual ~RevengeManagerBase() = default;
    RevengeManagerBase(const RevengeManagerBase&) = delete;
    RevengeManagerBase& operator=(const RevengeManagerBase&) = delete;

    // Makes the racer's move from its set-up (first set-up, not traffic);
    // Destroy deletes it (full clean-up).
    virtual void CreateRevenge() {}
    virtual void DestroyRevenge() {}
    // Back to idle: the racer's camera restored, timers and animation
    // control cleared.
    virtual void Reset() {}
    // Once per logic step of an active racer: starts the move when it is due.
    virtual void Update() {}
    // The move's prepare phase begins.
    virtual void PrepareForRevenge() {}
    // Cuts a playing move short.
    virtual void ForceEndRevengePlaying() {}
    // An animation of the special-move state changed; `playing` while it
    // still plays under a play-to-end request.
    virtual void RevengeAnimationStateChanged(uint32_t, bool) {}
    virtual void DebugRender() {}
    // A message to the racer while the move plays (cut-scene, playing or
    // ending) reaches the move too.
    virtual void OnMsg(Message*) {}
    // The race ended for the racer: the move is called off.
    virtual void CancelRevenge() {}
    // The move begins on every console (the special-move event came in).
    virtual void BeginRevengeEvent() {}
    // Whether the vehicle trails show while the move runs.
    virtual bool GetDisplayVehicleTrails() const { return true; }
    // The move's own post-physics step, run while it plays.
    virtual bool HasRevengePostPhysicsUpdate() const { return false; }
    virtual void RevengePostPhysicsUpdate() {}
    // Whether the racer may pick gadgets up while the move is on.
    virtual bool GetAllowWeaponPickup() const { return true; }
    // The move's button-prompt flags (its lowest of bits 0-4 picks the
    // prompt shown); 0 for none.
    virtual uint32_t GetPromptFlags() const { return 0; }
    // An item the racer launched has been switched off.
    virtual void LaunchedWeaponHasBeenDeactivated(Item*) {}
    // After the physics step of an item the racer's move launched and asked
    // to be called for (while the move plays).
    virtual void RevengeItemPostPhysicsUpdate(Item*) {}
    // The racer camera's field of view is the race's times this while the
    // move is active.
    virtual float GetRevengeBoostFOVMul() const { return 1.0f; }
    // Where the move's objects are, for the other racers' HUD markers.
    virtual uint32_t GetNumRevengeObjects() const { return 0; }
    virtual KoVector3 GetRevengeObject(uint32_t) const { return KoVector3(0.0f, 0.0f, 0.0f); }

    // Past kRevengeIdle the move is on.
    bool GetIsRevengeOn() const { return m_eRevengeMode > kRevengeIdle; }

    eRevengeMode_t m_eRevengeMode = kRevengeOff;
};
