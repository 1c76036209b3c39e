#pragma once

#include <cstdint>

// The effects' developer switches, set from the debug menus; without them
// they keep these defaults, which leave the effects as the art and the
// surfaces say.
struct EffectsDebugSwitches {
    // Every racer collision plays world-effect type ms_iCollisionOverrideIndex
    // (the surface-collision types 3 to 11 only) whatever the surface.
    static inline bool ms_bUseCollisionEffectOverride = false;
    static inline int32_t ms_iCollisionOverrideIndex = 3;
    // Collision effects scale over this speed range (miles per hour)
    // instead of the surface's.
    static inline bool ms_bUseDebugCollisionValues = false;
    static inline float ms_fDebugCollisionMinSpeed = 0.0f;
    static inline float ms_fDebugCollisionMaxSpeed = 50.0f;
    // Surface effects show the surface's light, medium or heavy group (the
    // last set wins) whatever the driving, or the group named here whatever
    // the surface.
    static inline bool ms_bUseLightEffect = false;
    static inline bool ms_bUseMediumEffect = false;
    static inline bool ms_bUseHeavyEffect = false;
    static inline bool ms_bUseParticleOverride = false;
    static inline const char* ms_szParticleOverrideName = "none";
};
