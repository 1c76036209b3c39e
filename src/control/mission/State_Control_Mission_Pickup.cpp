/*
 * Groups pick-ups into clusters on entry, then on each update measures the clusters against the
 * racer and decides whether the one that sorts first is worth collecting. AddToCluster builds the
 * groups one item at a time; UpdateAverages keeps their means, on which both the grouping and the
 * distances rest. Membership is fixed after OnEnter, and later updates only notice items going in
 * or out of play. The outcome is left in m_bDoPickUpItems.
 */
#include "control/mission/State_Control_Mission_Pickup.h"

#include <algorithm>

#include "control/ControlItemServices.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "platform/DebugChannels.h"
#include "racer/Racer.h"

State_Control_Mission_Pickup::State_Control_Mission_Pickup()
    : m_aItemCluster(new ItemCluster[kMaxClusters]), m_uItemHash(Hash("Ring"))
{
}

uint32_t State_Control_Mission_Pickup::ItemCluster::CountActive() const
{
    uint32_t active = 0;
    for (uint32_t i = 0; i < m_uNumItems; ++i)
        active += IsItemActive(*m_apItem[i]) ? 1u : 0u;
    return active;
}

void State_Control_Mission_Pickup::ItemCluster::UpdateAverages()
{
    const ControlItemServices& items = ControlItemServices::Get();
    KoVector3 position(0.0f, 0.0f, 0.0f);
    float trackDist = 0.0f;
    uint32_t active = 0;
    for (uint32_t i = 0; i < m_uNumItems; ++i) {
        if (!items.IsActive(*m_apItem[i]))
            continue;
        position += items.GetPosition(*m_apItem[i]);
        trackDist += m_fTrackDist[i];
        ++active;
    }
    m_uNumActive = active;
    // Returns before the division, which would be by zero, and leaves the last means in place.
    if (active == 0)
        return;
    // Active items at 100 and 110 beside an inactive one at 130 give a share of 0.5 and a mean of
    // 105.
    const float share = 1.0f / static_cast<float>(active);
    m_vAveragePosition = position * KoFloatInVec(share);
    m_fAvTrackDist = trackDist * share;
}

void State_Control_Mission_Pickup::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    m_bDoPickUpItems = false;
    m_uNumItemClusters = 0;
    // All the slots are emptied, not just those used last time, because AddToCluster takes a zero
    // item count to mean a free cluster.
    for (uint32_t c = 0; c < kMaxClusters; ++c)
        m_aItemCluster[c].m_uNumItems = 0;
    if (m_pRacer == nullptr)
        return;
    // Every item could start a cluster of its own or fill one.
    constexpr uint32_t kMaxGathered = kMaxClusters * ItemCluster::kMaxItems;
    const std::unique_ptr<Item*[]> items(new Item*[kMaxGathered]);
    const uint32_t count = GatherItems(m_uItemHash, items.get(), kMaxGathered, "State_Control_Mission_Pickup::OnEnter()");
    uint32_t left = 0;
    for (uint32_t i = 0; i < count; ++i)
        left += AddToCluster(items[i]) ? 0u : 1u;
    if (left != 0)
        DebugTTYPrint(kDebugChannel, "State_Control_Mission_Pickup::OnEnter() - %u pick-ups fit no cluster, ignored\n", left);
    DebugTTYPrint(tty::kGame, "Mission AI: racer %u gathers %u pick-ups in %u clusters\n",
                  static_cast<unsigned>(m_pRacer->m_uRacerID), static_cast<unsigned>(count - left),
                  static_cast<unsigned>(m_uNumItemClusters));
}

bool State_Control_Mission_Pickup::AddToCluster(Item* item)
{
    const ControlItemServices& items = ControlItemServices::Get();
    const KoVector3 at = items.GetPosition(*item);
    for (uint32_t c = 0; c < kMaxClusters; ++c) {
        ItemCluster& cluster = m_aItemCluster[c];
        const bool empty = cluster.m_uNumItems == 0;
        // Squared lengths spare a root: an item 29 m off gives 841 and joins, one at exactly 30 m
        // gives 900 and does not. An empty cluster skips the test, as its mean may be left from an
        // earlier use.
        if (!empty && !((at - cluster.m_vAveragePosition).GetLengthSquared().v < ItemCluster::ms_kfMaxDistanceToBeInClusterSqrd))
            continue;
        // A full cluster takes no more: the item is left out.
        if (cluster.m_uNumItems == ItemCluster::kMaxItems)
            return false;
        // Clusters fill from index 0 without gaps, so this count also marks the end of the used
        // ones.
        if (empty)
            ++m_uNumItemClusters;
        cluster.m_apItem[cluster.m_uNumItems] = item;
        cluster.m_fTrackDist[cluster.m_uNumItems] = ItemTrackDist(*item);
        ++cluster.m_uNumItems;
        // The mean moves as items join, so the grouping depends on the order in which they arrive.
        cluster.UpdateAverages();
        return true;
    }
    return false;
}

void State_Control_Mission_Pickup::OnUpdate()
{
    State_Control_AIRacing::OnUpdate();
    if (m_pRacer == nullptr)
        return;
    const float racer = m_pRacer->GetTrackDist();
    ItemCluster* used = m_aItemCluster.get();
    for (uint32_t c = 0; c < m_uNumItemClusters; ++c) {
        ItemCluster& cluster = used[c];
        // A cluster collected whole keeps its means but counts none active,
        // so it is never worth collecting again.
        if (cluster.CountActive() != cluster.m_uNumActive)
            cluster.UpdateAverages();
        cluster.m_fDistToRacer = cluster.m_fAvTrackDist - racer;
    }
    // Whole clusters change places here, so an index need not name the same cluster from one
    // update to the next.
    std::stable_sort(used, used + m_uNumItemClusters,
                     [](const ItemCluster& a, const ItemCluster& b) { return a.m_fDistToRacer < b.m_fDistToRacer; });
    m_bDoPickUpItems = m_uNumItemClusters > 0 && used[0].m_uNumActive != 0 && used[0].m_fDistToRacer > kCollectMin &&
                       used[0].m_fDistToRacer < kCollectMax;
}

void State_Control_Mission_Pickup::OnExit()
{
    State_Control_AIRacing::OnExit();
    for (uint32_t c = 0; c < kMaxClusters; ++c) {
        m_aItemCluster[c].m_uNumItems = 0;
        m_aItemCluster[c].m_uNumActive = 0;
    }
}
