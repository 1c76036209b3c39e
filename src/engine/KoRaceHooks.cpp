/*
 * Answers questions about the race through a replaceable set of function pointers. An unset hook
 * gives the answer that fits having no race: false, zero racers, a null collision mesh or no
 * drawing.
 */
#include "engine/KoRaceHooks.h"

namespace {

KoRaceHooks s_hooks;

} // namespace

void SetRaceHooks(const KoRaceHooks& hooks) { s_hooks = hooks; }

namespace RaceFunctions {

bool RenderThisFrame() { return s_hooks.renderThisFrame != nullptr && s_hooks.renderThisFrame(); }

bool RaceInitialised() { return s_hooks.raceInitialised != nullptr && s_hooks.raceInitialised(); }

uint32_t NumActiveRacers() { return s_hooks.numActiveRacers != nullptr ? s_hooks.numActiveRacers() : 0; }

// With no hook set, the result is false and *caster is not written, so read it only after true.
bool GetShadowCaster(uint32_t index, KoRaceShadowCaster* caster)
{
    return s_hooks.getShadowCaster != nullptr && s_hooks.getShadowCaster(index, caster);
}

void RenderAvatarHeadShadows(uint32_t index)
{
    if (s_hooks.renderAvatarHeadShadows != nullptr)
        s_hooks.renderAvatarHeadShadows(index);
}

bool HideCircuit() { return s_hooks.hideCircuit != nullptr && s_hooks.hideCircuit(); }

const Viff::CollisionData::CollisionMeshHeader_V1_1* CircuitCollisionMesh()
{
    return s_hooks.circuitCollisionMesh != nullptr ? s_hooks.circuitCollisionMesh() : nullptr;
}

} // namespace RaceFunctions
