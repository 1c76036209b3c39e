#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

// What the racers' animation needs of the application: its animation sound
// hooks and the fraction of a logic step the loop has reached.
struct RacerAnimationHooks {
    void (*triggerAnimSound)(uint32_t eventHash, bool is3D, bool distance2D, bool loop, const KoVector3& position,
                             const KoVector3& velocity) = nullptr;
    void (*updateAnimAudioPositions)(uint32_t eventHash, const KoVector3& position,
                                     const KoVector3& velocity) = nullptr;
    float (*loopInterpolation)() = nullptr;
};

// At start-up: the objects' mixers become AnimMixers, the engine's animators
// get their clip records and sound events from here, and the hooks are kept.
// Removing puts all of it back to unset.
void InstallRacerAnimation(const RacerAnimationHooks& hooks);
void RemoveRacerAnimation();
const RacerAnimationHooks& GetRacerAnimationHooks();
