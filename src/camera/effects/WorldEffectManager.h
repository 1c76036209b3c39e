#pragma once

#include <cstdint>

#include "camera/effects/BKTEffectSetup.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/memory/VornSortList.h"

class BKTEffect;
class IWorldEffectParamData;

// One pool entry: an effect built at race set-up and replayed on request.
struct WorldEffect {
    WorldEffect() = default;
    ~WorldEffect();
    WorldEffect(const WorldEffect&) = delete;
    WorldEffect& operator=(const WorldEffect&) = delete;

    VornSortListHook<WorldEffect> m_VornListHook_WorldEffectListHook;
    float m_fTimer = 0.0f;          // seconds of looping left; 0 when not timed
    BKTEffect* m_pEffect = nullptr; // owned
};

struct WorldEffectTypeSetup {
    uint32_t m_uMaxInstances = 0; // the pool size
    BKTEffectSetup m_efffectSetup;
};

// Effects played at places in the world: sparks and debris where racers hit
// scenery, special-move landings and hits, mission markers. Each of the 13
// types has a fixed pool sized per race from the "WorldEffects" and
// "RacerWorldEffects" sheets; a request takes the type's next entry in
// turn, restarting it if it still runs, so requests never allocate and the
// oldest effect of a type is the one reused.
class WorldEffectManager {
public:
    static constexpr uint32_t kNumTypes = 13;
    static constexpr uint32_t kMaxPoolSize = 24;
    // The type of a sheet row, from the hash of its name; kNumTypes for none.
    static uint32_t TypeFromName(uint32_t nameHash);

    static WorldEffectManager& Instance();

    // Race set-up: loads the sheets and builds the pools.
    void Init();
    void LoadDataFromSpreadSheet();
    // Plays an effect of `type` as `params` says; nothing before Init.
    void SpawnEffect(uint32_t type, const IWorldEffectParamData* params);
    void Update();
    void PrepareForRendering(const KoFloatInVec& t);
    void Render();
    // Race clean-up: every pool and set-up gone; requests are ignored until
    // the next Init.
    void Cleanup();

    using RunningList = VornSortList<WorldEffect, &WorldEffect::m_VornListHook_WorldEffectListHook>;

    bool m_bInitialised = false;
    WorldEffect* m_pEffectBuffer[kNumTypes] = {}; // owned arrays
    RunningList m_UpdatePtrs;                     // running entries, newest first
    WorldEffectTypeSetup m_effectSetup[kNumTypes];
    int m_iNextEffect[kNumTypes] = {};

private:
    WorldEffectManager() = default;
    void DestroyPool(uint32_t type);
    bool IsLinked(WorldEffect* entry) const;
};
