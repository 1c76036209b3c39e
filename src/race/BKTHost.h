#pragma once

#include <cstdint>
#include <memory>

#include "foundation/maths/KoFloatInVec.h"
#include "race/HostStat.h"
#include "race/RaceTypes.h"

// The race host's running statistics: a heat per racer (its "rage", raised
// by misfortune and lost places, lowered by gained places; the item
// awards read it), the race-wide weapon-hit heat and frequency, and how
// closely the field is bunched along the track. One exists for the run
// (s_pInstance): made and initialised at start-up, updated once per logic
// step after the race manager's logic, reset by the race manager around
// each race. Main thread only.
class BKTHost {
public:
    static constexpr uint32_t kNumStats = 6;
    enum StatIndex : uint32_t { kWeaponHitsHeat = 0, kWeaponHitsFrequency = 1, kPackDensity = 2 };

    struct HostRacerStats {
        HostStatHeat m_statWeaponHitsHeat{0.0f, 0xFFFFFFFFu, "", 0.0f};
    };

    // Tuning. Event values are scaled by ms_fWeaponHitsPowerMultiplier into
    // heat: a spin-out's 3000 is 0.3. The variables are tuned live from the
    // race-host debug window.
    static inline float ms_fFrameInteval = 20.0f; // seconds between interval updates
    static constexpr float ms_fWeaponHitsPowerMultiplier = 0.0001f;
    static constexpr float ms_PackDensity_TrackLengths = 0.125f; // share of a lap that is a fully spread field
    static inline float ms_fRage_Flipout = 3000.0f;
    static inline float ms_fRage_Spinout = 3000.0f;
    static inline float ms_fRage_Respot = 3000.0f;
    static inline float ms_fRage_Flatten = 3000.0f;
    static inline float ms_fRage_PositionLost = 1000.0f;
    static inline float ms_fRage_PositionGained = -1000.0f;
    static constexpr float ms_fRage_WallCollisionPerFrame = 1.0f;
    // Heat each logic step by place, first to eighth (before scaling).
    static inline float ms_fRage_PositionPerFrame[kMaxRacers] = {-3, -2, -1, 0, 0, 1, 2, 3};
    static inline bool ms_bRage_AffectGadgetWeighting = true;
    static inline float ms_fRage_GadgetWeightingAdd = 0.1f;
    static inline bool ms_bRage_ClampValues = true;
    static constexpr float ms_fRageMax = 4.0f; // the per-racer cap while clamping
    static inline float ms_fWeaponHitsNeutral = 0.0f;
    static inline float ms_fWeaponHitsCooldownPerSecond = 0.0f;
    static inline bool ms_bShowHostDebugData = false;

    // Registers itself as s_pInstance; the race-wide statistics come with
    // Initialise.
    BKTHost();
    ~BKTHost();
    BKTHost(const BKTHost&) = delete;
    BKTHost& operator=(const BKTHost&) = delete;

    void Initialise();
    void Destroy();
    // Race set-up: the racers' heats start again.
    void SetupRace();
    // Race clean-up: the race time and every statistic start again.
    void Reset();
    void CleanupRace() {}
    // Once per logic step: nothing while paused or not racing.
    void Update();
    // An event of value `value` for racer `racerId` (ids of 8 and above
    // are traffic: only the race-wide statistics change). Only while racing.
    void AddHeatGuageValue(uint32_t racerId, float value);
    // The pack density from the field: `racers` counted, their lowest and
    // highest race distance, and the lap's length; one racer or none (or
    // no lap) leaves it at its default.
    void SetPackDensity(uint32_t racers, float lowest, float highest, float lapLength);

    void PrepareForRendering(const KoFloatInVec&) {}
    // The debug display, while ms_bShowHostDebugData is set and racing.
    void Render();

    // Racer `racerId`'s heat; 0 for traffic and unknown ids.
    float GetRacerHeat(uint32_t racerId) const;
    HostStat* GetStat(StatIndex index) const { return m_pStats[index].get(); }
    HostStatHeat& GetRacerStat(uint32_t racerId) { return m_RacerStats[racerId].m_statWeaponHitsHeat; }
    float GetTotalRaceTime() const { return m_fTotalRaceTime; }

    static BKTHost* s_pInstance;

private:
    // Every statistic, then every racer's heat.
    template <typename F>
    void ForEachStat(F&& f);

    std::unique_ptr<HostStat> m_pStats[kNumStats];
    float m_fTotalRaceTime = 0.0f;  // seconds
    float m_fInterFrameTime = 0.0f; // seconds since the last interval update
    KoFloatInVec m_PackDensity{0.0f};
    HostRacerStats m_RacerStats[kMaxRacers];
};
