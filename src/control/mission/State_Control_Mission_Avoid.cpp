/*
 * Keeps a list of mission items in track order and counts those close ahead of the racer. OnEnter
 * fills the list once; from then on OnUpdate refreshes each entry's track distance, and
 * SortAndCountClose puts the list back in order and recounts. The AI driver's own update runs
 * first, and nothing here steers or brakes.
 */
#include "control/mission/State_Control_Mission_Avoid.h"

#include <algorithm>

#include "control/ControlItemServices.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/DebugTTY.h"
#include "platform/DebugChannels.h"
#include "racer/Racer.h"

State_Control_Mission_Avoid::State_Control_Mission_Avoid() : m_aAvoid(new ItemInfo[kMaxAvoid]) {}

void State_Control_Mission_Avoid::OnEnter()
{
    State_Control_AIRacing::OnEnter();
    // Cleared before the racer check, so an entry without a racer leaves no items from an earlier
    // one.
    m_uNumClose = 0;
    m_uNumToAvoid = 0;
    if (m_pRacer == nullptr)
        return;
    Item* items[kMaxAvoid];
    m_uNumToAvoid = GatherItems(m_uItemToAvoid, items, kMaxAvoid, "State_Control_Mission_Avoid::OnEnter()");
    for (uint32_t i = 0; i < m_uNumToAvoid; ++i)
        m_aAvoid[i] = {items[i], ItemTrackDist(*items[i])};
    SortAndCountClose();
    DebugTTYPrint(tty::kGame, "Mission AI: racer %u watches %u items to avoid, %u close ahead\n",
                  static_cast<unsigned>(m_pRacer->m_uRacerID), static_cast<unsigned>(m_uNumToAvoid),
                  static_cast<unsigned>(m_uNumClose));
}

void State_Control_Mission_Avoid::OnUpdate()
{
    State_Control_AIRacing::OnUpdate();
    if (m_pRacer == nullptr)
        return;
    for (uint32_t i = 0; i < m_uNumToAvoid; ++i)
        m_aAvoid[i].fTrackDist = ItemTrackDist(*m_aAvoid[i].pItem);
    SortAndCountClose();
}

void State_Control_Mission_Avoid::SortAndCountClose()
{
    std::stable_sort(m_aAvoid.get(), m_aAvoid.get() + m_uNumToAvoid,
                     [](const ItemInfo& a, const ItemInfo& b) { return a.fTrackDist < b.fTrackDist; });
    m_uNumClose = 0;
    const KoVector3 racer = m_pRacer->m_vPosition;
    for (uint32_t i = 0; i < m_uNumToAvoid; ++i) {
        // The sort uses plain track distance, since subtracting the racer's would change no order.
        // With the racer at 500, items at 505, 620 and 900 lie 5, 120 and 400 ahead, so only the
        // second counts.
        const float ahead = DistanceAhead(m_aAvoid[i].fTrackDist);
        if (!(ahead > kCloseMin && ahead < kCloseMax))
            continue;
        ++m_uNumClose;
        if (!ms_bDebugShowSteerTarget)
            continue;
        const KoVector3 at = ControlItemServices::Get().GetPosition(*m_aAvoid[i].pItem);
        Debug_DrawSphere3d(at.x, at.y, at.z, kDebugRadius, kDebugColour);
        Debug_DrawLine3D(at, racer, kDebugColour, kDebugColour);
    }
}
