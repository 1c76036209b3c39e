#pragma once

#include <cstdint>

class KoRenderInstance;
namespace Viff::CollisionData {
struct CollisionMeshHeader_V1_1;
}

// One model of a racer as the shadow maps see it: its render instance (null
// when it has none) and whether its object flags ask for it to be drawn
// (bit 0).
struct KoRaceShadowModel {
    KoRenderInstance* instance = nullptr;
    bool draw = false;
};

// What the shadow maps need of one active racer, answered by the race each
// frame. The arrays belong to the racer and stay valid for the frame.
struct KoRaceShadowCaster {
    bool visibleOrForced = false; // seen in a view this frame, or forced through the visibility test
    bool bodyVisible = false;
    bool active = false;          // state at least active
    bool ghostPlaying = true;     // false only for a ghost car whose data is missing or not playing
    bool revengeMode = false;     // its special move is in cutscene, playing or ending
    const KoRaceShadowModel* models = nullptr; // the racer models of its render component
    uint32_t numModels = 0;
    const KoRaceShadowModel* revengeModels = nullptr;
    uint32_t numRevengeModels = 0;
    float shadowRadius = 3.5f; // its setup's, or 3.5 without setup data
};

// The race manager lies above the engine; it sets these hooks when it is
// created and clears them when it goes.
struct KoRaceHooks {
    bool (*renderThisFrame)() = nullptr;
    bool (*raceInitialised)() = nullptr;
    uint32_t (*numActiveRacers)() = nullptr;
    // Fills `caster` for active racer `index`; false when there is none.
    bool (*getShadowCaster)(uint32_t index, KoRaceShadowCaster* caster) = nullptr;
    // Draws the shadows of racer `index`'s avatar heads into the current
    // shadow map (each slot whose model needs it, at its render matrix).
    void (*renderAvatarHeadShadows)(uint32_t index) = nullptr;
    // Whether the race hides the circuit this frame.
    bool (*hideCircuit)() = nullptr;
    // The current circuit's collision mesh, read only (null: none).
    const Viff::CollisionData::CollisionMeshHeader_V1_1* (*circuitCollisionMesh)() = nullptr;
};

void SetRaceHooks(const KoRaceHooks& hooks);

// Without a race: nothing renders, the race is not initialised, no racers.
namespace RaceFunctions {

bool RenderThisFrame();
bool RaceInitialised();
uint32_t NumActiveRacers();
bool GetShadowCaster(uint32_t index, KoRaceShadowCaster* caster);
void RenderAvatarHeadShadows(uint32_t index);
bool HideCircuit();
const Viff::CollisionData::CollisionMeshHeader_V1_1* CircuitCollisionMesh();

} // namespace RaceFunctions
