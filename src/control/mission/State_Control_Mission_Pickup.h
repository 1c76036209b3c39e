#pragma once

#include <cstdint>
#include <memory>

#include "control/mission/State_Control_Mission_Base.h"
#include "foundation/maths/KoVector3.h"

// A mission driver among pick-ups: it groups the mission's pick-ups into
// clusters of items close together and keeps the clusters in order of
// their distance ahead, judging whether the nearest is worth collecting.
// It drives as the AI driver does.
class State_Control_Mission_Pickup : public State_Control_Mission_Base {
public:
    struct ItemCluster {
        static constexpr uint32_t kMaxItems = 16;
        // An item joins a cluster whose mean position is nearer than 30 m.
        static constexpr float ms_kfMaxDistanceToBeInClusterSqrd = 900.0f;

        // Mean position and track distance of the active items, and their
        // count; a cluster with none keeps its last means.
        void UpdateAverages();
        // Items whose body is in play.
        uint32_t CountActive() const;

        Item* m_apItem[kMaxItems] = {};
        float m_fTrackDist[kMaxItems] = {}; // each item's when it joined
        KoVector3 m_vAveragePosition{0.0f, 0.0f, 0.0f};
        uint32_t m_uNumActive = 0;
        uint32_t m_uNumItems = 0;
        float m_fAvTrackDist = 0.0f;
        float m_fDistToRacer = 0.0f;
    };
    static constexpr uint32_t kMaxClusters = 64;
    // The nearest cluster is worth collecting between these distances ahead.
    static constexpr float kCollectMin = 15.0f;
    static constexpr float kCollectMax = 250.0f;

    State_Control_Mission_Pickup();

    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

    std::unique_ptr<ItemCluster[]> m_aItemCluster; // kMaxClusters; the first m_uNumItemClusters in use
    uint32_t m_uNumItemClusters = 0;
    uint32_t m_uItemHash;
    bool m_bDoPickUpItems = false;

private:
    // The first cluster that is empty or near enough takes the item; false
    // when none does.
    bool AddToCluster(Item* item);
};
