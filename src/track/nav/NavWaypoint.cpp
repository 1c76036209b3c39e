/*
 * Reads route and waypoint numbers out of waypoint names, turns a waypoint's blend bytes into fog,
 * bloom and exposure weights, and finds waypoints by number or by position. The numbers are parsed
 * from the name at every query, so a search by number parses names until one matches. A weight is
 * found in two steps: the current Navigation maps the setting's hash to one of four indices, and
 * that index picks the byte in the waypoint's own blend array. The closest-waypoint search draws
 * on a counted budget, which must be cleared once a frame.
 */
#include <cstdlib>
#include <cstring>
#include <limits>

#include "track/nav/NavData.h"
#include "track/nav/NavSearchBudget.h"

namespace Viff::NavData {

namespace {

// One decimal number as "%d" reads it (leading white space, a sign),
// saturated to int.
bool ScanNumber(const char*& p, int* out)
{
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    // No digits were read: the caller's pointer and output both stay as they were.
    if (end == p)
        return false;
    constexpr long long kMin = std::numeric_limits<int>::min();
    constexpr long long kMax = std::numeric_limits<int>::max();
    *out = static_cast<int>(v < kMin ? kMin : (v > kMax ? kMax : v));
    p = end;
    return true;
}

// How many of the numbers of "waypoint_<route>_<number>" the name holds.
int ScanName(const char* name, int* route, int* id)
{
    static constexpr char kPrefix[] = "waypoint_";
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0)
        return 0;
    const char* p = name + sizeof kPrefix - 1;
    // "waypoint_3_12" yields 2 with route 3 and id 12, "waypoint_3" yields 1, and "waypoint_x"
    // yields 0. Text after the last number read is ignored, so "waypoint_3_12b" also yields 2.
    if (!ScanNumber(p, route))
        return 0;
    if (*p != '_')
        return 1;
    ++p;
    return ScanNumber(p, id) ? 2 : 1;
}

// The index is shared with the blend arrays of the waypoints, so the order of the hashes matters.
// The first of equal hashes wins.
int FindSetting(const uint32_t (&hashes)[4], uint32_t hash)
{
    for (int i = 0; i < 4; ++i)
        if (hashes[i] == hash)
            return i;
    return -1;
}

// The weight of setting `index` (-1 for none) out of 255.
float Level(const uint8_t (&blend)[4], int index) { return index < 0 ? 0.0f : static_cast<float>(blend[index]) / 255.0f; }

} // namespace

// One number in the name is enough here, while GetWaypointID needs both.
int NavWaypoint::GetRoute() const
{
    int route = -1, id = -1;
    return ScanName(m_szName, &route, &id) >= 1 ? route : -1;
}

int NavWaypoint::GetWaypointID() const
{
    int route = -1, id = -1;
    return ScanName(m_szName, &route, &id) == 2 ? id : -1;
}

NavTrackMarker* NavWaypoint::FindTrackMarker(uint32_t type) const
{
    for (uint32_t i = 0; i < m_uiTrackMarkers; ++i) {
        NavTrackMarker* marker = m_apTrackMarkers.get()[i];
        if (marker != nullptr && marker->m_eType == type)
            return marker;
    }
    return nullptr;
}

// A missing Navigation and an unknown setting both give 0. Otherwise a blend byte of 51 gives 51 /
// 255 = 0.2.
float NavWaypoint::GetFogLevel(uint32_t settingHash) const
{
    const Navigation* nav = Navigation::s_pNavigation;
    return nav == nullptr ? 0.0f : Level(m_aucFogBlend, nav->FindFogIndex(settingHash));
}

float NavWaypoint::GetBloomLevel(uint32_t settingHash) const
{
    const Navigation* nav = Navigation::s_pNavigation;
    return nav == nullptr ? 0.0f : Level(m_aucBloomBlend, nav->FindBloomIndex(settingHash));
}

float NavWaypoint::GetExposureLevel(uint32_t settingHash) const
{
    const Navigation* nav = Navigation::s_pNavigation;
    return nav == nullptr ? 0.0f : Level(m_aucExposureBlend, nav->FindExposureIndex(settingHash));
}

int Navigation::FindFogIndex(uint32_t hash) const { return FindSetting(m_auiSettingsFogNameHash, hash); }
int Navigation::FindBloomIndex(uint32_t hash) const { return FindSetting(m_auiSettingsBloomNameHash, hash); }
int Navigation::FindExposureIndex(uint32_t hash) const { return FindSetting(m_auiSettingsExposureNameHash, hash); }

NavWaypoint* Navigation::FindWaypoint(int route, int id) const
{
    for (uint32_t i = 0; i < m_uiWaypoints; ++i) {
        NavWaypoint& wp = m_aWaypoints.get()[i];
        int r = -1, w = -1;
        // The count must be 2: a name with only a route leaves w at -1, which would otherwise
        // match a search for id -1.
        if (ScanName(wp.m_szName, &r, &w) == 2 && r == route && w == id)
            return &wp;
    }
    return nullptr;
}

// A nullptr means either that the budget is spent or that no waypoint qualified; callers can't
// tell which. The request is counted before the scan, whatever the scan finds.
NavWaypoint* Navigation::FindClosestWaypoint(const KoVector3& pos) const
{
    if (!NavSearchBudget::Take(ms_iNearestWaypointSearchRequests, ms_iNearestWaypointSearchRequestLimit,
                               ms_iNearestWaypointSearchRequestMax, ms_iNearestWaypointSearchRequestRecentPeak))
        return nullptr;

    NavWaypoint* best = nullptr;
    float bestSq = std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < m_uiWaypoints; ++i) {
        NavWaypoint& wp = m_aWaypoints.get()[i];
        // A waypoint without links in either direction leads nowhere, so it is never offered as
        // the closest.
        if (wp.m_uiToLinks == 0 && wp.m_uiFromLinks == 0)
            continue;
        const float sq = (wp.m_vPos.Get() - pos).GetLengthSquared().v;
        // Strictly nearer, so the first of equally near waypoints stays. A NaN distance fails the
        // test and is never kept.
        if (sq < bestSq) {
            bestSq = sq;
            best = &wp;
        }
    }
    return best;
}

} // namespace Viff::NavData
