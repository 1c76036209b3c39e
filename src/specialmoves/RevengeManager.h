#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "racer/RevengeManagerBase.h"

class Racer;
class Revenge_Base;

// A racer's special move: it makes the move of the racer's set-up kind
// once, at the racer's first set-up, and runs each use of it from Prepare
// through the cut-scene, active and ending phases back to Idle, keeping
// the phase timers, the racer's special-move animation control, the racer
// camera, the vehicle's special-move sound switches and the race-wide lock
// that keeps the next special move away for a while.
//
// Every transition depends only on the logic step, the race's state and
// the racer's animation reports, so a move started by the ordered
// item-activation event runs alike on every console; nothing is sent.
//
// Each mode change is written to the game channel as
// "Special move: racer R: MODE".
//
// The racer holds its manager through the base (made by the creator that
// InstallRevengeManagerCreator sets); the manager owns its move.
class RevengeManager : public RevengeManagerBase {
public:
    explicit RevengeManager(Racer* racer);
    ~RevengeManager() override;

    static const char* GetModeName(eRevengeMode_t mode);
    // The move of set-up kind `type`; null for kRevenge_None and kinds out
    // of range.
    static Revenge_Base* CreateMove(uint32_t type);

    // Create: the racer's move from its set-up and back to Idle; a racer
    // without a move stays Off. Destroy forgets the racer and deletes it.
    void CreateRevenge() override;
    void DestroyRevenge() override;
    void Reset() override;
    void PrepareForRevenge() override;
    void BeginRevengeEvent() override;
    void RevengeBeginPlaying();
    void Update() override;
    void ForceEndRevengePlaying() override;
    void CancelRevenge() override;
    void RevengeAnimationStateChanged(uint32_t id, bool started) override;
    void DebugRender() override;

    // Hands the owner's view back to its racer camera while it still races.
    void RestoreRacerCamera();

    // What the layers below read of the move.
    void OnMsg(Message* message) override;
    bool GetDisplayVehicleTrails() const override;
    bool HasRevengePostPhysicsUpdate() const override;
    void RevengePostPhysicsUpdate() override;
    bool GetAllowWeaponPickup() const override;
    uint32_t GetPromptFlags() const override;
    void LaunchedWeaponHasBeenDeactivated(Item* item) override;
    void RevengeItemPostPhysicsUpdate(Item* item) override;
    float GetRevengeBoostFOVMul() const override;
    uint32_t GetNumRevengeObjects() const override;
    KoVector3 GetRevengeObject(uint32_t index) const override;

    KoFloatInVec m_fvInternalRevengeTimer{0.0f}; // cut-scene and active seconds of this use
    KoFloatInVec m_fvRevengeTimer{0.0f};         // seconds in the current phase
    KoFloatInVec m_fvRevengeDuration{0.0f};      // the active phase's length; 0 until chosen
    Revenge_Base* m_pRevenge = nullptr;          // owned
    Racer* m_pOwnerRacer = nullptr;              // between CreateRevenge and DestroyRevenge
    bool m_bIsRevengeEventSent = false;
    bool m_bRevengeInGameCamera = true; // the owner's view shows the racer camera
    bool m_bOverrideResetRevengeCutSceneCamera = false;
    bool m_bCancelRevenge = false;

private:
    void SetMode(eRevengeMode_t mode);
    // The active phase is over (or a cut-scene was cancelled): to the
    // ending phase or straight back to Idle, and the race-wide lock on.
    void EndActivePhase();
    void SetRevengeSounds(bool engineOff, bool surfaceOff);
    void PlayOnRevengeModels(const uint32_t* animHashes, uint32_t loopCount);
    void SetAutopilot(bool on);
    // The active phase's length for the owner's race position.
    float ChooseDuration() const;

    Racer* m_pRacer; // the racer this manager belongs to
};

// Every racer made from now on gets a RevengeManager; Remove restores the
// plain manager without moves.
void InstallRevengeManagerCreator();
void RemoveRevengeManagerCreator();
