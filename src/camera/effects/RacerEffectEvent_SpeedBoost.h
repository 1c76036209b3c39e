#pragma once

#include <cstdint>

#include "camera/effects/RacerEffectEvent.h"

// The boost exhausts: per exhaust of the vehicle model six effects (boost
// levels 0 to 3, boost active, the flare), chosen every step from the
// engine's boost state, plus the streaks of speed over the views that
// follow the racer.
class RacerEffectEvent_SpeedBoost final : public RacerEffectEvent {
public:
    enum E_BOOST_FX_IDX : uint32_t {
        kBoostFX_IDX_Boost_Lvl0 = 0,
        kBoostFX_IDX_Boost_Lvl1 = 1,
        kBoostFX_IDX_Boost_Lvl2 = 2,
        kBoostFX_IDX_Boost_Lvl3 = 3,
        kBoostFX_IDX_BoostActive = 4,
        kBoostFX_IDX_Flare = 5,
        kBoostFX_IDX_MAX = 6,
        kBoostFX_IDX_None = 7,
    };
    static constexpr uint32_t kMaxExhausts = 4;
    static constexpr float kBoostMangaLines_fMaxAngle = 0.8f;      // radians off the camera's forward
    static constexpr float kBoostMangaLines_fMinSpeedFactor = 0.4f;

    struct ArtistData {
        float fParticleAlphaScale = 0.0f;
        float fParticleSizeScale = 0.0f;
        float fParticleLifeScale = 0.0f;
        float fParticleSpeedScale = 0.0f;
        float fEmissionRateScale = 0.0f;
    };

    explicit RacerEffectEvent_SpeedBoost(uint32_t eventHash) : RacerEffectEvent(eventHash) {}

    // The exhaust count and each exhaust's scales from the vehicle model's
    // "FXDATA_Vehicle" and "FXDATA_Exhaust_<n>" branches; the count is kept
    // to what the sheet supplies (six effects an exhaust) and to four.
    void InitArtistData() override;
    void Update() override;

    // The state the engine asks for: boost active, a mini-boost level, or none.
    E_BOOST_FX_IDX WantedState() const;

    ArtistData m_ExhaustArtistData[kMaxExhausts];
    uint32_t m_uNumExhausts = 0;
    uint32_t m_uBoostStartedLogicFrame = 0;
    bool m_bPrevBoosting = false;
    bool m_bPrevAngleOk = false;
    E_BOOST_FX_IDX m_eCurrentBoostState = kBoostFX_IDX_None;

private:
    BKTEffect* ExhaustEffect(uint32_t exhaust, uint32_t state) const
    {
        return state < kBoostFX_IDX_MAX ? EffectAt(exhaust * kBoostFX_IDX_MAX + state) : nullptr;
    }
    void UpdateMangaLines(bool boosting);
};
