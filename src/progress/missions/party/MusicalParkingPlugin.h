#pragma once

#include <cstdint>
#include <memory>

#include "progress/missions/MissionPlugin.h"

class Item;
class Racer;

// Musical parking: while the music plays racers drive; when it stops, one
// parking zone fewer than the racers still in opens among ten, and a racer
// entering a free zone parks there. Once all but one are parked, the one
// left without a zone is out and the music starts again, until one racer
// is left: it has won.
class MusicalParkingPlugin final : public MissionPlugin {
public:
    enum eMPMusicState : uint32_t {
        eMPMusicState_Waiting = 0,
        eMPMusicState_Running = 1,
        eMPMusicState_Stopped = 2,
        eMPMusicState_Done = 3,
        // Before InitState: no state yet, so that its Waiting takes effect.
        eMPMusicState_Unset = 4,
    };
    enum eMPRacerState : uint32_t { eMPState_Parked = 0, eMPState_NotParked = 1, eMPState_Out = 2, eMPState_None = 3 };
    struct ParkingData {
        Racer* lpRacer = nullptr;
        eMPRacerState eRacerState = eMPState_None;
    };
    static constexpr uint32_t kNumZones = 10;
    static constexpr uint32_t kMaxTakenZones = 8;
    static constexpr float kMusicSeconds = 10.0f;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override;

    eMPRacerState GetRacerState(const Racer* racer) const;
    void RacerEnteredZone(Racer* racer, Item* zone);
    void RacerExitedZone(Racer* racer);
    void SetMusicState(eMPMusicState state);
    eMPMusicState GetMusicState() const { return eMusicState; }
    // The name hash of zone group `zone` ("MISSION1_ParkingZone<zone>").
    static uint32_t ZoneGroup(uint32_t zone);

    uint32_t ValidCollectible;
    std::unique_ptr<ParkingData[]> lpParkingData;
    int iParkingDataSize = 0;
    int iPlayersLeftIn = 0;
    float fPlayTime = 0.0f;
    eMPMusicState eMusicState = eMPMusicState_Unset;
    Item* pParkingZones[kMaxTakenZones] = {};
    int iZonesInUse = 0;

    MusicalParkingPlugin();

private:
    ParkingData* Entry(const Racer* racer) const;
    int CountParked() const;
    bool HasRacers() const;
    // The end of a cycle: the racers without a zone are out, the parked
    // drive on, every zone closes.
    void EndCycle();
    void LastOneStanding(Mission& mission);
    // Opens a zone for each racer still driving but one.
    void OpenZones();
};
