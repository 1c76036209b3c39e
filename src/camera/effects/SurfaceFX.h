#pragma once

#include <cstdint>

#include "camera/effects/BKTEffectSetup.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

class BKTDynamicObject;
class BKTEffect;
class Racer;
struct SurfaceType;

struct SurfaceFX_EmissionPointArtistData {
    float fParticleAlphaScale = 0.0f;
    float fParticleSizeScale = 0.0f;
    float fParticleLifeScale = 0.0f;
    float fParticleSpeedScale = 0.0f;
    float fEmissionRateScale = 0.0f;
    float fMaxHeight = 0.0f;
};

// One locator of the vehicle model where the ground throws up dust, spray
// or sparks: one pre-built effect per particle group that may show there,
// of which it keeps the one the surface and the driving ask for running.
class SurfaceFX_EmissionPoint {
public:
    static constexpr uint32_t kNoBranch = 0xFFFFFFFF;
    static constexpr uint32_t kNoEffect = 0xFFFFFFFF;
    // The source that follows no wheel: its effects stand at the locator and
    // fade with its height above the ground.
    static constexpr uint32_t kSourceLocator = 0x589E9221;

    SurfaceFX_EmissionPoint() = default;
    ~SurfaceFX_EmissionPoint();
    SurfaceFX_EmissionPoint(const SurfaceFX_EmissionPoint&) = delete;
    SurfaceFX_EmissionPoint& operator=(const SurfaceFX_EmissionPoint&) = delete;

    void Init(Racer* racer, uint32_t locatorHash, uint32_t sourceHash, uint32_t numEffects);
    // Effect `index` (below the count, still empty) of `groupName` in
    // `forestName`, on the locator of `parent`.
    void SetupEffect(uint32_t index, const char* forestName, const char* groupName, uint32_t locatorHash,
                     BKTDynamicObject* parent);
    void SetEnabledUpdateAndPrepareForRendering(bool enabled, const KoFloatInVec& t);
    void Render();
    // Switched off: every effect ends at once.
    void Disable();

    // The particle group the racer's driving asks of `surface` (null: none).
    static uint32_t WantedGroup(const Racer& racer, const SurfaceType* surface);
    // The particle scale at `speedMPH` for a surface's speed range: 0 for
    // an empty or reversed range.
    static float SpeedFactor(float speedMPH, float minimum, float maximum);

    uint32_t m_uLocatorNameHash = Hash("none");
    uint32_t m_uEmissionPointBranchIndex = kNoBranch;
    uint32_t m_uSurfaceSource = 0;
    uint32_t m_uNumEffects = 0;
    BKTEffect** m_aEffects = nullptr;         // owned; null entries where creation failed
    BKTEffectSetup* m_aEffectSetups = nullptr; // owned
    uint32_t m_uCurrentEffect = kNoEffect;
    SurfaceFX_EmissionPointArtistData m_artistData;
    Racer* m_pRacer = nullptr;
    bool m_bEnabled = false;

private:
    // Deactivates effect `i`, then keeps it going this frame if it still runs.
    void Finish(uint32_t i, bool immediate, const KoFloatInVec& t);
    void DeactivateShown();
    // The locator's height fade for alpha: 1 on the ground, 0 at fMaxHeight
    // or higher (or with nothing below).
    float HeightFade(const KoVector3& at) const;
    void PlaceAtLocator(BKTEffect& effect) const;
};

// A racer's surface effects: one emission point per locator of the vehicle
// model that the "SurfaceFX_Locators" sheet names.
class SurfaceFX {
public:
    SurfaceFX() = default;
    ~SurfaceFX() { delete[] m_aEmissionPoints; }
    SurfaceFX(const SurfaceFX&) = delete;
    SurfaceFX& operator=(const SurfaceFX&) = delete;

    // False without a vehicle model, without the sheets or without a
    // locator on the model; the racer then has no surface effects.
    bool Init(Racer* racer);
    void SetEnabled(bool enabled);
    // Once per drawn frame, after the racer's effect events.
    void UpdateAndPrepareForRendering(const KoFloatInVec& t);
    void Render();
    // Whether the points may show effects this frame.
    bool PointsEnabled() const;

    SurfaceFX_EmissionPoint* m_aEmissionPoints = nullptr; // owned
    uint32_t m_uNumEmissionPoints = 0;
    Racer* m_pRacer = nullptr;
    bool m_bEnabled = false;
};
