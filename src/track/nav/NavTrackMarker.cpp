/*
 * Answers questions about track markers: how far a position lies along the line from a marker to
 * its linked one, how high a faked jump between the two is at that point, and which marker fits a
 * type, value or grid slot. The searches scan the marker array from the front, so array order
 * decides between duplicates. OverrideGridPositionGroup stores a group name in the shared static
 * text that FindGridPosition reads later. Navigation::FixupPointers empties that text, so an
 * override has to be set after linking.
 */
#include <cstring>
#include <limits>

#include "track/nav/Line3.h"
#include "track/nav/NavData.h"

namespace Viff::NavData {

char NavTrackMarker::ms_szSeachText[16] = {};

namespace {

// The horizontal speed of a faked jump, metres per second.
constexpr float kJumpSpeed = 84.93f;

} // namespace

// Gives the fraction of the way from this marker (0) to the linked one (1), or -1 without a link.
// The unlimited fraction also goes below 0 for positions behind the marker.
float NavTrackMarker::GetProgress(const KoVector3& pos, bool limited) const
{
    if (!m_pLinkedTrackMarker)
        return -1.0f;
    const KoVector3 a = m_vPos.Get();
    const KoVector3 b = m_pLinkedTrackMarker->m_vPos.Get();
    return limited ? Line3::GetClosestPointOnLineLimited(a, b, pos) : Line3::GetClosestPointOnLine(a, b, pos);
}

// Markers at one place have no arc between them (the flight time would be
// 0 and the launch speed a division by it).
bool NavTrackMarker::GetFakedJumpArc(const KoVector3& pos, float gravity, float* height, float* progress) const
{
    // Set before the early returns, so a caller that gets false can tell "no arc" from "beyond an
    // end of the arc". Those returns leave *height untouched.
    if (progress != nullptr)
        *progress = std::numeric_limits<float>::max();
    if (m_eType != JUMP_START || !m_pLinkedTrackMarker)
        return false;
    const KoVector3 start = m_vPos.Get();
    const KoVector3 end = m_pLinkedTrackMarker->m_vPos.Get();
    const float distance = (end - start).GetLength().v;
    // Written as a negation so that a NaN distance is turned away as well as 0.
    if (!(distance > 0.0f))
        return false;
    const float p = Line3::GetClosestPointOnLine(start, end, pos);
    if (progress != nullptr)
        *progress = p;
    if (p >= 0.0f && p <= 1.0f) {
        const float flight = distance / kJumpSpeed;
        const float t = flight * p;
        // Solves end.y = start.y + launch * flight + gravity * flight² / 2 for the launch speed;
        // gravity is signed, negative pulling down. With level ends 84.93 apart and gravity -10,
        // flight is 1 and launch is 5, so halfway (t = 0.5) the height is 2.5 - 1.25 = 1.25 above
        // the start.
        const float launch = (end.y - start.y - 0.5f * gravity * flight * flight) / flight;
        *height = start.y + launch * t + 0.5f * gravity * t * t;
        return true;
    }
    // Outside the arc the height of the nearer end is still written, although the result is false.
    if (p > 1.0f)
        *height = end.y;
    else if (p < 0.0f)
        *height = start.y;
    return false;
}

NavTrackMarker* Navigation::FindTrackMarker(uint32_t type) const
{
    for (uint32_t i = 0; i < m_uiTrackMarkers; ++i)
        if (m_aTrackMarkers.get()[i].m_eType == type)
            return &m_aTrackMarkers.get()[i];
    return nullptr;
}

NavTrackMarker* Navigation::FindTrackMarker(uint32_t type, int value) const
{
    for (uint32_t i = 0; i < m_uiTrackMarkers; ++i) {
        NavTrackMarker& marker = m_aTrackMarkers.get()[i];
        if (marker.m_eType == type && marker.m_iValue == value)
            return &marker;
    }
    return nullptr;
}

// The marker is recognised by its address, so it must point into this array; a copy finds nothing.
// The search doesn't wrap: the last marker of its type gives nullptr.
NavTrackMarker* Navigation::FindNextTrackMarker(const NavTrackMarker* marker) const
{
    bool after = false;
    for (uint32_t i = 0; i < m_uiTrackMarkers; ++i) {
        NavTrackMarker& m = m_aTrackMarkers.get()[i];
        if (after && m.m_eType == marker->m_eType)
            return &m;
        // Updated after the test above, otherwise the marker itself would be returned as its own
        // successor.
        after = after || &m == marker;
    }
    return nullptr;
}

int Navigation::CountTrackMarkersOfType(uint32_t type) const
{
    int count = 0;
    for (uint32_t i = 0; i < m_uiTrackMarkers; ++i)
        count += m_aTrackMarkers.get()[i].m_eType == type ? 1 : 0;
    return count;
}

void Navigation::OverrideGridPositionGroup(const char* group)
{
    char* text = NavTrackMarker::ms_szSeachText;
    // Keeps at most 15 characters, leaving room for the terminator. A null or empty group gives
    // length 0, which switches the override off.
    const size_t length = group == nullptr ? 0 : strnlen(group, sizeof NavTrackMarker::ms_szSeachText - 1);
    if (length > 0)
        std::memcpy(text, group, length);
    text[length] = '\0';
}

// An extra grid slot of the overriding group wins wherever it lies;
// otherwise the last ordinary slot of the number.
NavTrackMarker* Navigation::FindGridPosition(int slot) const
{
    const char* group = NavTrackMarker::ms_szSeachText;
    NavTrackMarker* found = nullptr;
    for (uint32_t i = 0; i < m_uiTrackMarkers; ++i) {
        NavTrackMarker& marker = m_aTrackMarkers.get()[i];
        if (marker.m_iValue != slot)
            continue;
        if (marker.m_eType == NavTrackMarker::EXTRA_GRID && group[0] != '\0' &&
            std::strcmp(marker.m_szText, group) == 0)
            return &marker;
        // No return here, since a matching extra slot further on must still win.
        if (marker.m_eType == NavTrackMarker::GRIDPOSITION)
            found = &marker;
    }
    return found;
}

} // namespace Viff::NavData
