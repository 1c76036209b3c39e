#pragma once

#include <cstdint>
#include <memory>

#include "foundation/maths/KoVector3.h"
#include "progress/missions/battle/MissionPluginArenaBase.h"

class Item;
class Racer;

// King of the hill: one of four zones is live at a time and moves to
// another every fifth of the time limit; a racer parked alone in it scores
// 100 points a second.
class KingOfTheHillPlugin final : public MissionPluginArenaBase {
public:
    enum eKOTHRacerState : uint32_t { eKOTHState_Parked = 0, eKOTHState_NotParked = 1, eKOTHState_None = 2 };
    struct KOTHData {
        Racer* lpRacer = nullptr;
        eKOTHRacerState eRacerState = eKOTHState_None;
    };
    static constexpr uint32_t kNumZones = 4;
    static constexpr float kPointsPerSecond = 100.0f;
    // The warning comes as the countdown passes this many seconds...
    static constexpr float kWarningSeconds = 5.0f;
    // ...unless less than this much of the race is left.
    static constexpr float kWarningRaceLeft = 7.0f;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;
    void SetupHudControllerObjects(int view) override;

    // The racer parked alone in the live zone scores this step's share.
    void UpdateScore();
    // Every racer counts as not parked until its zone message comes.
    void ResetRacerState();
    void RacerEnteredZone(Racer* racer);
    eKOTHRacerState GetRacerState(const Racer* racer) const;
    // The name hash of zone group `zone` ("MISSION1_KOTHZone<zone>").
    static uint32_t ZoneGroup(uint32_t zone);
    // The zone after `zone` when a draw gives it again: 3 goes down to 2,
    // the others up by one.
    static uint32_t OtherZone(uint32_t zone) { return zone >= 3 ? zone - 1 : zone + 1; }

    KoVector3 ZonePos{0.0f, 0.0f, 0.0f};
    Item* m_pCurrentZone = nullptr;
    std::unique_ptr<KOTHData[]> lpKOTHData;
    int iKOTHDataSize = 0;
    int iNumParkedCarsLastFrame = 0;
    float fPlayTime = 0.0f;
    int iZoneOn = 0;
    float fZoneDuration = 0.0f;
    // The countdown before this step's update.
    float fOldPlayTime = 0.0f;

private:
    void FillRacers();
    // The four zones hidden, the gadget boxes shown, a random zone live.
    void SetupZones();
    void ShowZone(uint32_t zone);
    int CountParked() const;
    void MoveZone();
};
