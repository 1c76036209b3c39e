#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "progress/missions/battle/MissionPluginArenaBase.h"

class CollidableBody;
class Item;
class Racer;

// Capture the flag: one flag waits at one of up to five spawn places; the
// racer who takes it earns while carrying it and earns a bonus delivering
// it to the one live base of four; a bump or a weapon hit knocks it loose.
class CTFPlugin final : public MissionPluginArenaBase {
public:
    static constexpr uint32_t kNumBases = 4;
    static constexpr uint32_t kNumFlagPositions = 5;
    static constexpr uint32_t kFlagSetup = 0x217B634A;
    static constexpr float kTagLockout = 1.5f;
    // Nobody may take a flag just knocked loose for as long as a bump may
    // not knock it loose after a grab.
    static constexpr float kDropLockout = 1.5f;
    static constexpr float kDeliveryPoints = 500.0f;

    CTFPlugin();

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override {}
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;
    void OnStartHud() override;
    void SetupHudControllerObjects(int racer) override;

    void FlagGet(Racer& racer);
    void FlagDrop(Racer& racer, bool knockedLoose);
    void FlagMove();
    void FlagRespawn();

    float m_fFlagCarryingScore = 1.0f;
    Item* m_pTheFlag = nullptr;
    Item* m_pTheBases[kNumBases] = {};
    uint32_t m_nBaseTreeHashes[kNumBases] = {};
    uint32_t m_nBaseGroupHashes[kNumBases] = {};
    uint32_t m_nFlagPosGroupHashes[kNumFlagPositions] = {};
    KoVector3 m_FlagSpawnPos[kNumFlagPositions];
    int m_iAltMipoPositionsFound = 0;
    float m_TagLockoutTimer = 0.0f;
    float m_DropLockoutTimer = 0.0f;
    uint32_t m_uRandMipoPos = 0;
    bool m_bFlagWasDropped = false;
    int m_racerWithObject = -1;
    uint8_t m_uCurrentActiveBase = 0;

private:
    void HideLiveBase();
    // Every view's flag arrow shows `texture` and points at `target`.
    void PointArrows(CollidableBody* target, uint32_t texture);
    // The flag brought out at spawn place `index`.
    void PlaceFlag(uint32_t index);
};

// The most the loose flag may move in one logic step.
extern float g_fMaxFlagSpeed;
