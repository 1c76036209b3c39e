#pragma once

#include "collision/body/BktVector.h"
#include "foundation/VornHash.h"
#include "items/gadgets/GadgetKinds.h"
#include "specialmoves/Revenge_Base.h"

// The rocket volley: the kart rides rails (in the air too) and each press
// of the special-move button, at most one every 0.75 s, fires a rocket from
// the left and right launch points in turn, each weaving by its own entry
// of two pattern tables. The live rockets are the move's HUD markers; those
// still flying when the active phase ends expire.
class Revenge_DrovikRockets : public Revenge_Base {
public:
    static constexpr uint32_t kRocketAmmo = Ammo::kMissileDrovik;
    static constexpr uint32_t kPatterns = 8;
    static constexpr uint32_t kInitialCapacity = 32;
    static constexpr uint32_t kNoTarget = 0xFFFFFFFFu;
    // Animation states of the move's own clips.
    static constexpr uint32_t kAnimRide = 2;
    static constexpr uint32_t kAnimFireLeft = 4;
    static constexpr uint32_t kAnimFireRight = 5;
    static constexpr uint32_t kAnimNoFireFrom = 6; // this state and above fire nothing
    static constexpr uint32_t kAnimRecover = 7;
    static constexpr uint32_t kAnimHold = 8;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void OnEndEnding() override;
    void LaunchedWeaponHasBeenDeactivated(Item* item) override;
    void AnimationStateChanged(uint32_t state, bool started) override;

    // Fires the rocket of the current pattern entry (`target`: a racer
    // id, kNoTarget for none).
    void LaunchRocket(uint32_t target);

    int32_t m_iRocketsLeft = 0; // the next pattern entry, 7 down to 0 and round again
    float m_fTimer = 0.0f;      // seconds since the last rocket
    float m_fWaitTime = 0.0f;
    BktVector<Item*> m_rocketItems; // this activation's rockets; null entries are free
    const float kMinFireDelay = 0.75f; // seconds

private:
    void StoreRocket(Item* rocket);
    void ListRocketsOnHud();
};
