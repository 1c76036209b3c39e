// The lap checkpoints: track distances from the navigation's markers, and
// the race's questions about them.
#include "foundation/DebugTTY.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"

using Viff::NavData::Navigation;
using Viff::NavData::NavTrackMarker;

namespace {

// Ascending; an insertion sort keeps any value, NaN included, in the table.
void SortAscending(float* values, uint32_t count)
{
    for (uint32_t i = 1; i < count; ++i) {
        const float v = values[i];
        uint32_t j = i;
        for (; j > 0 && values[j - 1] > v; --j)
            values[j] = values[j - 1];
        values[j] = v;
    }
}

} // namespace

// The start line's distance first, then every finish and checkpoint
// marker's, sorted and turned round to begin at the start line. The table
// holds the start line and 15 markers: a track with more keeps the first 15
// in marker order.
void Circuit::CreateCheckpoints(uint32_t)
{
    m_uNumCheckpoints = 0;
    m_eCircuitType = CIRCUIT_LOOPING;
    const Navigation* nav = m_pNavigation;
    const NavTrackMarker* start = nav != nullptr ? nav->FindTrackMarker(NavTrackMarker::START_LINE) : nullptr;
    if (start == nullptr || nav->CountTrackMarkersOfType(NavTrackMarker::CHECKPOINT) < 2)
        return;
    float distances[kMaxCheckpoints];
    uint32_t count = 0;
    uint32_t dropped = 0;
    distances[count++] = start->m_fTrackDist;
    for (uint32_t i = 0; i < nav->m_uiTrackMarkers; ++i) {
        const NavTrackMarker& marker = nav->m_aTrackMarkers.get()[i];
        if (marker.m_eType != NavTrackMarker::FINISH_LINE && marker.m_eType != NavTrackMarker::CHECKPOINT)
            continue;
        if (marker.m_eType == NavTrackMarker::FINISH_LINE)
            m_eCircuitType = CIRCUIT_POINT_TO_POINT;
        if (count < kMaxCheckpoints)
            distances[count++] = marker.m_fTrackDist;
        else
            ++dropped;
    }
    if (dropped != 0)
        DebugTTYPrint(tty::kGame, "Circuit: %u finish and checkpoint markers past the first %u are not used\n",
                      dropped, kMaxCheckpoints - 1);
    SortAscending(distances, count);
    uint32_t first = 0;
    while (first < count && distances[first] != start->m_fTrackDist)
        ++first;
    if (first == count)
        first = 0; // a start line of no number: the table as sorted
    for (uint32_t i = 0; i < count; ++i)
        m_afCheckpoints[i] = distances[(first + i) % count];
    m_uNumCheckpoints = count;
    m_vStartPos = start->m_vPos.Get();
    m_vStartDir = start->m_vDir.Get();
}

int32_t Circuit::CalcCurrentCheckpoint(float trackDist, uint32_t& current) const
{
    if (m_eCircuitType == CIRCUIT_POINT_TO_POINT)
        return 0;
    const uint32_t n = m_uNumCheckpoints;
    uint32_t index = n;
    for (uint32_t i = 0; i < n; ++i) {
        const float a = m_afCheckpoints[i];
        const float b = m_afCheckpoints[(i + 1) % n];
        // The interval past the lap's end (and a lone checkpoint's) wraps.
        const bool holds = b > a ? a <= trackDist && trackDist <= b : trackDist >= a || trackDist <= b;
        if (holds) {
            index = i;
            break;
        }
    }
    if (index == current)
        return 0;
    int32_t crossed = 0;
    if (n != 0 && index == 0 && current == n - 1)
        crossed = 1;
    else if (n != 0 && current == 0 && index == n - 1)
        crossed = -1;
    current = index;
    return crossed;
}

float Circuit::CalcSubFrameDeltaForCheckpointCrossing(float prev, float cur, uint32_t checkpoint) const
{
    if (prev == cur || m_eCircuitType == CIRCUIT_POINT_TO_POINT || checkpoint >= m_uNumCheckpoints ||
        m_pNavigation == nullptr)
        return 1.0f;
    const float lap = m_pNavigation->m_fTotalTrackDist;
    float c = m_afCheckpoints[checkpoint];
    if (prev > c) {
        c += lap;
        cur += lap;
    }
    if (cur < c)
        cur += lap;
    if (prev <= c && c <= cur)
        return (c - prev) / (cur - prev);
    return 1.0f;
}
