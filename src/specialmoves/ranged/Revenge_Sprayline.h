#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "specialmoves/Revenge_Base.h"

// The skate and spray: the character leaves the kart and skates on rails;
// holding the button sprays from a can that sweeps from side to side, and
// each racer the spray hits is affected (computer racers drive erratically,
// players' screens are sprayed through the HUD) until it boosts or the
// active phase ends.
class Revenge_Sprayline : public Revenge_Base {
public:
    static constexpr uint32_t kMaxAffectedRacers = 8; // racer ids; traffic is never affected
    static constexpr uint32_t kSprayCanAmmo = 0x8DCDC54Bu;
    static const KoFloatInVec ms_fvSprayRange;
    static constexpr uint32_t kAnimSkate = 2;
    static constexpr uint32_t kAnimSpray = 3;
    static constexpr uint32_t kAnimInAir = 4;
    static constexpr uint32_t kAnimTakeOff = 5;
    static constexpr uint32_t kAnimLand = 6;
    // The "hud" script's messages about a player's racer: hit, released by
    // boosting, released as the move ends.
    static constexpr uint32_t kHudHit = 0xDD761549u;
    static constexpr uint32_t kHudReleasedByBoost = 0x668AD159u;
    static constexpr uint32_t kHudReleasedAtEnd = 0xE2A0E0A1u;
    static constexpr float kSkatingFOV = 1.1f;
    static constexpr float kSprayingFOV = 0.9f;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void DebugRender() override;
    void LaunchedWeaponHasBeenDeactivated(Item* item) override;
    void AnimationStateChanged(uint32_t state, bool started) override;
    float GetRevengeBoostFOVMul() const override { return m_fFOVMul; }

    // Affected racer `id` let go; a player's HUD hears `hudMessage`.
    void ReleaseRacer(uint32_t id, uint32_t hudMessage);

    float m_fFOVMul = 1.0f;
    Racer* m_pAffectedRacers[kMaxAffectedRacers] = {};
    uint32_t m_uiAffectedRacers = 0;
    Item* m_pSpraycanItem = nullptr;
    float m_fAimAngle = 0.0f;
    KoVector3 m_vConeDirection{0.0f, 0.0f, 0.0f};
    float fTimer = 0.0f;

private:
    // Rails steering and speed of a step: the offset stays put and the
    // speed drops while spraying.
    void Skate(float lr, bool spraying, const KoFloatInVec& dt);
    void SetCanCollision(bool on) const;
    void UpdateAir();
};
