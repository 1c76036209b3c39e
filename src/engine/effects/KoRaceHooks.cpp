/*
 * Forwards the engine's questions about the race through one table of function pointers, kept here
 * by value. Each pointer is tested on its own call, so a partly filled table works and the rest
 * answer false, zero or null.
 */
#include "engine/effects/KoRaceHooks.h"

namespace {

KoRaceHooks s_raceHooks;

} // namespace

// Replaces the whole table, so a default-constructed KoRaceHooks clears it.
void SetRaceHooks(const KoRaceHooks& hooks) { s_raceHooks = hooks; }

namespace RaceFunctions {

bool RenderThisFrame() { return s_raceHooks.renderThisFrame != nullptr && s_raceHooks.renderThisFrame(); }

bool RaceInitialised() { return s_raceHooks.raceInitialised != nullptr && s_raceHooks.raceInitialised(); }

uint32_t NumActiveRacers() { return s_raceHooks.numActiveRacers != nullptr ? s_raceHooks.numActiveRacers() : 0; }

// Without a hook `caster` is left untouched, so read it only after true.
bool GetShadowCaster(uint32_t index, KoRaceShadowCaster* caster)
{
    return s_raceHooks.getShadowCaster != nullptr && s_raceHooks.getShadowCaster(index, caster);
}

void RenderAvatarHeadShadows(uint32_t index)
{
    if (s_raceHooks.renderAvatarHeadShadows != nullptr)
        s_raceHooks.renderAvatarHeadShadows(index);
}

bool HideCircuit() { return s_raceHooks.hideCircuit != nullptr && s_raceHooks.hideCircuit(); }

const Viff::CollisionData::CollisionMeshHeader_V1_1* CircuitCollisionMesh()
{
    return s_raceHooks.circuitCollisionMesh != nullptr ? s_raceHooks.circuitCollisionMesh() : nullptr;
}

} // namespace RaceFunctions
