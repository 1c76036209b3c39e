#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "progress/missions/battle/MissionPluginArenaBase.h"

class Item;
class Racer;

// The gem grab's gems: eight at their locators, collected by driving into
// them, thrown out round a racer that is hit and back at their locators
// when a thrown gem's life runs out.
class ObjectGrabPlugin final : public MissionPluginArenaBase {
public:
    static constexpr uint32_t kNumGems = 8;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override {}
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;
    void OnStartHud() override;
    void SetupHudControllerObjects(int racer) override { PointAtOtherPlayers(racer); }

    // Throws every gem the racer holds out round it.
    void DropAllFluxGems(Racer& racer);
    // Whether the set-up name hash is one of the gems'.
    static bool IsFluxGem(uint32_t setupHash);

    Item* m_pTheObject = nullptr;
    float m_TagLockoutTimer = 0.0f;
    KoVector3 m_ObjSpawnPos;
    Item* m_FluxGems[kNumGems] = {};
    Racer* m_pFluxGemOwners[kNumGems] = {};
    Item* m_pItemsToDrop[kNumGems] = {};
};

// The largest distance a gem may move in one logic step.
extern float g_fMaxFluxGemSpeed;
