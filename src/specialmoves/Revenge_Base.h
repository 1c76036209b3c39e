#pragma once

#include <cstdint>

#include "engine/tree/KoRenderInstance.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

class BKTDynamicObject;
class Item;
class Racer;
class RevengeManager;
class XoAL2_Noise;
struct Message;

// One step of special-move input: sticks from -1 to 1 and the special-move
// button (the controller's fire button), held and just pressed.
struct RevengeInput {
    float fLR = 0.0f;
    float fUD = 0.0f;
    bool bBtnDn = false;
    bool bBtnPressed = false;
};

// One set of a boost's camera and speed values: field-of-view multiplier,
// camera distance offset and rails speed (metres a logic step).
struct RevengeBoostAffects {
    float m_fFov = 0.0f;
    float m_fDist = 0.0f;
    float m_fSpeed = 0.0f;
};

// How a move steers its rails across the road from the stick. By rate the
// offset moves rate x stick a second; toward the input it closes on the
// stick's value at rate a second. Without input it decays toward the centre
// at decayRate (0: rate) a second when `decay`, else it stays; `clamp`
// holds it within +-limit.
struct RevengeRailsSteering {
    enum Form : uint8_t { kByRate, kTowardInput };
    Form form = kByRate;
    float rate = 1.0f;
    bool decay = true;
    bool clamp = true;
    float limit = 0.9f;
    float decayRate = 0.0f;
};

// What the racer camera takes on while the move is active.
struct RevengeCameraOffsets {
    float fMinDist = 0.0f;
    float fElevation = 0.0f;
    KoVector3 vPosition{0.0f, 0.0f, 0.0f}; // local position offset
    KoVector3 vTarget{0.0f, 0.0f, 0.0f};
};

// A character's special move. The racer's RevengeManager makes one from the
// set-up's move kind and calls these slots as the move passes through its
// cut-scene, active and ending phases; every slot has a default here, and
// the common work (invulnerability, collision objects, the pinned racing
// line, trails, camera offsets, the move's music and ducking) lives in the
// base versions that overrides call first.
//
// After a normal ending the manager's closing reset runs OnEndRevenge and
// OnEndEnding a second time (ResetRevenge -> Reset): every override of them
// must be safe to run again.
class Revenge_Base {
public:
    static constexpr uint32_t kMaxRevengeObjects = 8;
    // A model index that switches every model of its kind.
    static constexpr uint32_t kAllModels = 0xFFFFFFFFu;
    // m_uTrailObject: 0 the vehicle's own trails, 1 the driver, 2-6 the
    // special-move models 0-4, anything else none.
    static constexpr uint32_t kTrailOnVehicle = 0;
    static constexpr uint32_t kTrailOnDriver = 1;
    static constexpr uint32_t kTrailOnFirstRevengeModel = 2;
    static constexpr uint32_t kTrailOnLastRevengeModel = 6;

    Revenge_Base() = default;
    virtual ~Revenge_Base() = default;
    Revenge_Base(const Revenge_Base&) = delete;
    Revenge_Base& operator=(const Revenge_Base&) = delete;

    virtual void Create(Racer* owner);
    virtual void Destroy() { m_pParentRacer = nullptr; }
    // The move may not begin yet (the manager waits in Prepare).
    virtual bool RestrictBegin() { return false; }
    // The active phase may not end yet: by default while the rails catch-up
    // runs.
    virtual bool RestrictEnding();
    virtual void OnMsg(Message*) {}
    virtual void GetUserInput(RevengeInput* input) const;
    virtual void GetAIInput(RevengeInput* input) const;
    virtual void OnBeginCutscene();
    virtual void UpdateCutscene(const KoFloatInVec&) {}
    virtual void OnEndCutscene() {}
    virtual void OnBeginRevenge();
    virtual void UpdateRevenge(const KoFloatInVec&) {}
    virtual void OnEndRevenge();
    virtual void OnBeginEnding() {}
    virtual void UpdateEnding(const KoFloatInVec&) {}
    virtual void OnEndEnding();
    virtual void ResetRevenge();
    virtual KoFloatInVec GetRevengeMaxSpeedMultiplier();
    virtual void DebugRender() {}
    virtual void RevengeIdle(const KoFloatInVec&) {}
    virtual bool HasRevengePostPhysicsUpdate() { return false; }
    virtual void RevengePostPhysicsUpdate() {}
    virtual void RevengeItemPostPhysicsUpdate(Item*) {}
    virtual void LaunchedWeaponHasBeenDeactivated(Item*) {}
    // Animation `id` of the special-move state started (or finished).
    virtual void AnimationStateChanged(uint32_t, bool) {}
    virtual bool GetAllowWeaponFiring() const { return false; }
    virtual bool GetAllowWeaponPickup() const { return false; }
    virtual float GetRevengeBoostFOVMul() const { return 1.0f; }
    virtual Item* GetRevengeItem() { return nullptr; }
    virtual bool GetDisplayVehicleTrails() { return true; }
    virtual void ControlRadialBlur(float&, int) {}
    // A move cut short: its end hooks, through their slots.
    virtual void Reset();

    // --- helpers for the moves -------------------------------------------------------
    // The noise of `eventId` (a new instance of it with `instance`); null
    // when none is registered.
    static XoAL2_Noise* ObtainAudioItem(uint32_t eventId, bool instance);
    // The engine's special-move boost for the manager's duration, at the
    // set-up's torque and top-speed multipliers; ResetDefaultRevengeBoost
    // cancels every boost.
    void LaunchDefaultRevengeBoost();
    void ResetDefaultRevengeBoost();
    // The special-move animation id (0 and 1 are the manager's cut-scene
    // and ending animations), its restart, and the id playing (0xFFFFFFFF
    // without an owner).
    void SetAnimState(uint32_t id);
    void SetAnimRestart();
    uint32_t GetAnimState() const;
    void SetAnimSpeedOverride(float speed);
    void ClearAnimSpeedOverride();
    void ResetCameraOffsets();
    // A computer racer's input: no stick, and the button pressed (held
    // and fresh) when a draw, taken as signed, is a multiple of `chance`.
    static void GetRandomPressInput(RevengeInput* input, int32_t chance);
    // Whether a player gives the move its input: a person at this
    // console's pad, or a player at another's (through their synchronised
    // control data). A computer racer does not, nor, outside online races,
    // a person's racer the AI drives for good (an automatic run hands it
    // over on the grid): nobody presses its buttons, so its move fires as
    // a computer racer's. Online every console reads the same synchronised
    // record for a person's racer, whoever drives it.
    bool IsPlayerDriven() const;
    // A player's racer reads GetUserInput, any other GetAIInput.
    void GetRevengeInput(RevengeInput* input) const;
    KoVector3 GetRevengeObject(uint32_t index) const;
    void ResetRevengeObjects();
    // Appends a marker position; more than kMaxRevengeObjects are dropped.
    void AddRevengeObject(const KoVector3& position);
    // Eases the current boost values (m_xBoostAffects[2]) from the peak
    // [1] back to the rest values [0] as `timer` runs down from `duration`:
    // true while the boost runs. Once it has run out the current values
    // decay by 0.01 a call, held between rest and peak.
    bool UpdateBoostAffects(float duration, float& timer, const KoFloatInVec& dt);
    // Whether a rails mode may start now: on the ground and still racing.
    bool ShouldStartRails() const;
    // One step of rails steering with the stick `lr`: on rails the offset
    // moves as `steering` says (true); off them the unit-offset rails start
    // when ShouldStartRails allows it, the offset untouched (false).
    bool SteerRails(const RevengeRailsSteering& steering, float lr, const KoFloatInVec& dt);
    // The racer a collision message names as its sender (either kind of
    // racer contact); null for other messages and for a contact without a
    // sender.
    static Racer* GetCollidingRacer(const Message& message);
    // The owner's boost exhaust effect and surface effects off for the
    // move (the exhaust ended at once), or back on.
    void SetBoostAndSurfaceEffects(bool on);
    // What the kart leaves and does on the road, off while the character
    // rides without it or back on: tyre marks, the boost exhaust and
    // surface effects, its shadow (bit 0x1 of the shadow-off flags) and
    // drifting.
    void SetKartTraces(bool on);
    // A move's noise placed at the owner with its velocity per logic step
    // (nothing without the noise or an owner); StartLoopSound places it and
    // starts it looping in 3D.
    void PlaceSoundAtOwner(XoAL2_Noise* noise) const;
    void StartLoopSound(XoAL2_Noise* noise) const;
    // The owner's models of a kind (every model) shown or hidden.
    void ShowModels(uint32_t kind, bool show) const;
    // Branch `branch` of the owner's driver model (with what hangs below it)
    // at `visibility`: how the moves switch the driver's skins.
    void SetDriverBranchVisibility(uint32_t branch, KoRenderInstance::VisibilityOverideTypes visibility) const;
    // A racer the owner's move touched: unless its cool-down (`coolDown`,
    // null for a racer kept without one) still runs, world effect 1 shows
    // between the two, the racer is flipped over, its cool-down starts at
    // `coolDownTime`, both views shake with `shake` and the racer is told
    // it was hit. True when it was hit.
    bool FlipTouchedRacer(Racer& other, float* coolDown, float coolDownTime, uint32_t shake) const;
    // Whether the end of the cut-scene led into the active phase. Asked by
    // the moves when the manager reports the cut-scene's end, after it has
    // acted on it: a cancelled move without an ending phase is already
    // back in Idle then, its cancel flag cleared, and must not switch to
    // its active look.
    bool CutsceneLedToActivePhase() const;
    // The manager running this move; null without an owner.
    RevengeManager* GetManager() const;
    // The owner's vehicle top speed in metres a frame; 0 without one.
    float GetVehicleTopSpeedPerFrame() const;
    // Where the owner sits across the road as a rails offset: -1 the left
    // edge to 1 the right.
    float GetRailsOffsetFromRacingLine() const;

    Racer* m_pParentRacer = nullptr;
    BKTDynamicObject* m_pTrailObject = nullptr;
    KoVector3 m_vRevengeObjects[kMaxRevengeObjects] = {};
    uint32_t m_uiNumRevengeObjects = 0;
    bool m_bActivated = false;
    RevengeBoostAffects m_xBoostAffects[3] = {}; // rest, peak, current
    XoAL2_Noise* m_pRevengeTrigger = nullptr;
    XoAL2_Noise* m_pRevengeLoop = nullptr;
    XoAL2_Noise* m_pRevengeEnd = nullptr;
    XoAL2_Noise* m_pRevengeCollision = nullptr;
    XoAL2_Noise* m_pRevengeMusic = nullptr;
    uint32_t m_uiFadeOutTime = 1000; // audio update steps of the music fades
    bool m_bAudioRevengeIsActive = false;
    RevengeCameraOffsets m_CameraOffsets;
    uint32_t m_uiPromtFlags = 0;   // the HUD prompt's kind: lowest of bits 0-4, 0 none
    uint32_t m_uiInvulnFlag = 32;  // OR-ed into the owner's invulnerability while the move runs

private:
    void CreateTrail();
    void CreateMusic();
    void StartMusic();
    void StopMusic();
    // The owner's collision objects for the move ("MAIN_REVENGE" on, the
    // usual ones off) or back to normal.
    void SwitchCollisionObjects(bool revenge);
};

// Fade-end callbacks of the special-move music: the level music pauses;
// the move's music (the context) stops.
void FadeCallbackPauseLevelMusic(void* context, uint32_t groupHash);
void FadeCallbackStopRevengeMusic(void* context, uint32_t groupHash);
