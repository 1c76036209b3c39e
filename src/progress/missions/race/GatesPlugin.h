#pragma once

#include <cstdint>
#include <memory>

#include "progress/missions/MissionPlugin.h"

class Item;
class Racer;

// The gates of an ordered run: its start and end triggers and the gates
// between them.
struct OrderedGatesSection {
    static constexpr uint32_t kMaxGates = 64;

    // Forgets the triggers and the gates.
    void ResetGatesSection();
    // Triggers every listed gate of locator index `index`: its own trigger
    // behaviour lights it or puts it out.
    void ActivateGate(int index);
    void DeActivateGate(int index);

    Item* m_pSectionTriggers[2] = {};
    Item* m_pSectionGatesList[kMaxGates] = {};
    uint32_t m_uLastGate = 0;
};

// One racer's gate run: which gates count for it now and how many it passed.
struct GatesRacer {
    // Gate modes of m_uGatesFlag: which gates count.
    static constexpr uint32_t kNormal = 0x01;
    static constexpr uint32_t kOrdered = 0x02;
    static constexpr uint32_t kRed = 0x04;
    static constexpr uint32_t kBlue = 0x08;
    static constexpr uint32_t kGreen = 0x10;
    static constexpr uint32_t kYellow = 0x20;

    // The run from trigger `start` to the next end trigger along the track
    // (`arena`: every gate of the track), its first gate lit.
    void PopulateGatesSection(Item* start, bool arena);
    // The mode; normal scoring and an ordered run start counting afresh.
    void SetGateFlags(uint32_t flags);

    Racer* m_lpRacer = nullptr;
    OrderedGatesSection m_GatesSection;
    int m_iGatesPassed = 0;
    int m_iFoulHits = 0;
    uint32_t m_NextGateInfo = 0;
    uint32_t m_uGatesFlag = kNormal;
};

// Gates: the gates that count (all, one colour, or an ordered run) switch
// as the track's triggers say; each counted gate adds the value its model
// shows.
class GatesPlugin final : public MissionPlugin {
public:
    struct GateScore {
        uint32_t branchHash; // a value branch of the gate's model
        int value;
    };
    static constexpr uint32_t ms_GatesListSize = 11;
    static const GateScore GateScores[ms_GatesListSize];
    // The gates' and the run triggers' item set-ups.
    static constexpr uint32_t kGateSetup = 0x6A10DF66;
    static constexpr uint32_t kTriggerSetup = 0xFEDB9D4F;
    // The actions a gate's script asks of its model: show the value its
    // locator names, and tell the value shown.
    static constexpr uint32_t kShowLocatorValue = 0x45059C67;
    static constexpr uint32_t kShownValue = 0x1E48E247;
    // A gate whose value cannot be read is worth this.
    static constexpr int kDefaultGateValue = 10;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;

    // The value the gate's model shows.
    static int GetGatesScore(const Item* gate);
    static uint32_t PerformActionOnGatesModel(uint32_t action, Item* gate);
    int GetGatesPassed(const Racer* racer) const;
    void AddGateHit(const Racer* racer);
    GatesRacer* GetGateRacer(const Racer* racer) const;

    long m_iNumRacers = 0;
    std::unique_ptr<GatesRacer[]> m_lpGatesRacers;
    bool m_bStartFinishTimer = false;
    bool m_bFinishTimerRunning = false;
    uint32_t m_uFinishTimer = 0;
};
