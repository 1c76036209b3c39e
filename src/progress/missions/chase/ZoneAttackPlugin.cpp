/*
 * Lays coloured strips along stretches of the racing line and keeps, for each racer, the strip it
 * is in and the stretch it is driving. AddZone measures the strip edges once, as positions across
 * the track for the lookup and as world points for DebugRender. After that UpdateCurrentZone
 * writes a racer's colour and DisplayInstructions its stretch index, and the two getters read them
 * for scoring. Both writers share one record per racer, so each must leave the other's field
 * alone.
 */
#include "progress/missions/chase/ZoneAttackPlugin.h"

#include "engine/debug/KoDebugPrims.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"

namespace {

using Viff::NavData::Navigation;
using Viff::NavData::NavRacingLine;

constexpr uint32_t kZoneColours[] = {0x000000FFu, 0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu}; // by ZoneColor
constexpr float kZoneSphereRadius = 3.5f;

// Gives null when there is no navigation data or no such line, which callers take as nothing to
// measure or draw.
NavRacingLine* ZoneLine(int index)
{
    const Navigation* nav = Navigation::s_pNavigation;
    return nav != nullptr && index >= 0 && static_cast<uint32_t>(index) < nav->m_uiRacingLines
               ? &nav->m_aRacingLines.get()[index]
               : nullptr;
}

const NavRacingLineLocation* ZoneLocation(const Racer* racer)
{
    return racer != nullptr && racer->m_pControl != nullptr
               ? racer->m_pControl->m_RacingLineTracker.GetBestValidLocation()
               : nullptr;
}

// The track distance where segment `seg` of `line` starts; `seg` is one of
// its segments.
float ZoneSegmentDist(const NavRacingLine& line, int seg)
{
    return line.m_aSegments.get()[seg].m_pLink->m_pFrom->m_fTrackDist;
}

} // namespace

void ZoneAttackPlugin::InitState()
{
    eType = eZoneAttack_Plugin;
    ResetState();
}

// Clears the racers' records only; the stretches stay laid.
void ZoneAttackPlugin::ResetState()
{
    for (ZoneAttackRacerInfo& info : m_RacerInfo)
        info = {};
}

void ZoneAttackPlugin::DestructState()
{
    for (ZoneColorData& zone : m_Zones)
        zone.pEdges.reset();
    // A count of 0 also lets the rule's start-up lay the stretches again, since it skips a plugin
    // that already has some.
    m_iNumZones = 0;
}

void ZoneAttackPlugin::AddZone(int start, int end, float width, ZoneColor target, ZoneColor c0, ZoneColor c1,
                               ZoneColor c2)
{
    // A reversed or negative range, or one too many, is dropped without a report.
    if (end < start || start < 0 || m_iNumZones >= kMaxZones)
        return;
    ZoneColorData& zone = m_Zones[m_iNumZones];
    zone.racing_line = 0;
    zone.start_sector = start;
    zone.end_sector = end;
    zone.target_color = target;
    zone.colors[0] = c0;
    zone.colors[1] = c1;
    zone.colors[2] = c2;
    // Red, Blue, None gives 2 colours and 3 edges. None has to come last, because the strips are
    // read from colors[0] up to this count.
    zone.num_colors = (c0 != eZoneColor_None) + (c1 != eZoneColor_None) + (c2 != eZoneColor_None);
    zone.num_edges = zone.num_colors + 1;
    zone.color_strip_width = width;
    // One record per segment with both ends included: 5 to 35 takes 31. The last one closes the
    // strips of the segment before it.
    zone.pEdges = std::make_unique<ColorStripEdgeLimits[]>(static_cast<size_t>(end - start + 1));
    ++m_iNumZones;
    NavRacingLine* line = ZoneLine(zone.racing_line);
    // On a missing or shorter line the stretch still counts, and the records not reached keep
    // their initial values.
    for (int s = start; line != nullptr && s <= end && s < line->m_iSegments; ++s) {
        // Centred on the racing line halfway through the segment.
        const auto* segments = line->m_aSegments.get();
        const KoVector3 middle =
            (segments[s].m_vRacingLine.Get() + segments[line->GetNext(s)].m_vRacingLine.Get()) * KoFloatInVec(0.5f);
        NavRacingLineLocation at;
        at.m_pRacingLine = line;
        at.m_uiSeg = static_cast<uint32_t>(s);
        at.WorldToLocal(middle);
        // Kept in a copy because `at` moves to each edge in turn below.
        const KoVector3 normal = at.m_vLeftToRightNormal;
        // Starts at the leftmost edge: three strips of width 10 put the edges at -15, -5, 5 and 15
        // from the middle.
        KoVector3 p = middle - normal * KoFloatInVec(width * static_cast<float>(zone.num_colors) * 0.5f);
        ColorStripEdgeLimits& limits = zone.pEdges[s - start];
        for (int e = 0; e < zone.num_edges; ++e) {
            at.WorldToLocal(p);
            limits.across_seg[e] = at.m_fAcrossSeg;
            limits.through_seg[e] = at.m_fThroughSeg;
            limits.vp[e] = p;
            // The local values are stored before this call. The first eMaxEdges points hold the
            // edges as computed, the second set the surface positions that DebugRender draws.
            at.LocalToWorldSurface();
            limits.vp[eMaxEdges + e] = at.m_vWorldPos;
            p = p + normal * KoFloatInVec(width);
        }
    }
}

// Finds the strip under the racer at this moment, without the hold that the overload by id adds.
// The first stretch that matches wins; a racer with no valid location gets None.
ZoneAttackPlugin::ZoneColor ZoneAttackPlugin::UpdateCurrentZone(const Racer* racer) const
{
    const NavRacingLineLocation* at = ZoneLocation(racer);
    if (at == nullptr || at->m_pRacingLine == nullptr)
        return eZoneColor_None;
    const int s = static_cast<int>(at->m_uiSeg);
    const int n = at->m_pRacingLine->GetNext(s);
    const float t = at->m_fThroughSeg;
    const float a = at->m_fAcrossSeg;
    for (int z = 0; z < m_iNumZones; ++z) {
        const ZoneColorData& zone = m_Zones[z];
        // The end segment is left out: 5 to 35 covers segments 5 to 34, and 35 only supplies their
        // far edges.
        if (s < zone.start_sector || s >= zone.end_sector || zone.num_colors == 0)
            continue;
        // Past a wrap the next segment lies outside the stretch's record:
        // its own segment's edges stand in.
        const int here = s - zone.start_sector;
        const int next = n - zone.start_sector;
        const ColorStripEdgeLimits& e0 = zone.pEdges[here];
        const ColorStripEdgeLimits& e1 = zone.pEdges[next >= 0 && next <= zone.end_sector - zone.start_sector ? next : here];
        // Blends the edge between the two records by how far through the segment the racer is: at
        // t = 0.25, edges of 0.2 and 0.4 give 0.75 * 0.2 + 0.25 * 0.4 = 0.25.
        const auto edge = [&](int k) { return (1.0f - t) * e0.across_seg[k] + t * e1.across_seg[k]; };
        if (a < edge(0) || a > edge(zone.num_colors))
            continue;
        // A racer exactly on a shared edge counts for the strip on the left, which is tried first.
        for (int k = 0; k < zone.num_colors; ++k)
            if (edge(k) <= a && a <= edge(k + 1)) {
                const KoVector3& pos = racer->m_vPosition;
                Debug_DrawSphere3d(pos.x, pos.y, pos.z, kZoneSphereRadius, kZoneColours[zone.colors[k]]);
                return zone.colors[k];
            }
    }
    return eZoneColor_None;
}

void ZoneAttackPlugin::UpdateCurrentZone(int i)
{
    if (i < 0 || static_cast<uint32_t>(i) >= kMaxRacers)
        return;
    const ZoneColor c = UpdateCurrentZone(MissionKind::RacerOfId(static_cast<uint32_t>(i)));
    ZoneAttackRacerInfo& info = m_RacerInfo[i];
    if (info.current_zone_color == eZoneColor_None) {
        ++info.time_outside_zone;
        // Entering a strip counts at once and restarts both counters; the stretch index is carried
        // over so that the target is not lost.
        if (c != eZoneColor_None)
            info = {info.current_zone_index, c, 0, 0};
        return;
    }
    ++info.time_in_zone;
    // time_in_zone runs from entry and goes on while the racer is outside. After a brief touch the
    // colour is therefore held until the count passes kStripHoldSteps, while after a longer stay
    // it goes at once. Moving into another colour never waits.
    if (c == eZoneColor_None && info.time_in_zone > kStripHoldSteps)
        info = {info.current_zone_index, eZoneColor_None, 0, 0};
    else if (c != eZoneColor_None && c != info.current_zone_color)
        info = {info.current_zone_index, c, 0, 0};
}

void ZoneAttackPlugin::DisplayInstructions(int i)
{
    if (i < 0 || static_cast<uint32_t>(i) >= kMaxRacers)
        return;
    const NavRacingLineLocation* at = ZoneLocation(MissionKind::RacerOfId(static_cast<uint32_t>(i)));
    if (at == nullptr || at->m_pRacingLine == nullptr)
        return;
    static constexpr const char* kTexts[] = {nullptr, "DRIVE_THRU_RED", "DRIVE_THRU_GREEN", "DRIVE_THRU_BLUE"};
    ZoneAttackRacerInfo& info = m_RacerInfo[i];
    const float d = at->GetTrackDist();
    const NavRacingLine& line = *at->m_pRacingLine;
    for (int k = 0; k < m_iNumZones; ++k) {
        const ZoneColorData& zone = m_Zones[k];
        // A stretch past the end of this track's line is not on it.
        if (zone.end_sector >= line.m_iSegments)
            continue;
        // Letting go of a finished stretch first allows a later one to be taken in the same pass,
        // and this one again on the next lap.
        if (info.current_zone_index == k && d > ZoneSegmentDist(line, zone.end_sector))
            info.current_zone_index = -1;
        const float ahead = Navigation::GetTrackDistTo(d, ZoneSegmentDist(line, zone.start_sector));
        // While a stretch is current no other is taken, so each approach is announced once.
        if (info.current_zone_index != -1 || !(ahead > 0.0f && ahead < kInstructionDistance))
            continue;
        info.current_zone_index = k;
        // A stretch without a target becomes current silently; the guard also keeps the null text
        // from being hashed.
        if (zone.target_color != eZoneColor_None)
            RequestMissionInstruction(static_cast<uint32_t>(i), Hash(kTexts[zone.target_color]),
                                      2 * GameTime::ms_uiLogicRate, 0xFFFFFFFFu, true);
    }
}

ZoneAttackPlugin::ZoneColor ZoneAttackPlugin::GetCurrentZoneColor(int i) const
{
    return i >= 0 && static_cast<uint32_t>(i) < kMaxRacers ? m_RacerInfo[i].current_zone_color : eZoneColor_None;
}

ZoneAttackPlugin::ZoneColor ZoneAttackPlugin::GetCurrentZoneTargetColor(int i) const
{
    // A negative index means no current stretch and must not reach m_Zones.
    if (i < 0 || static_cast<uint32_t>(i) >= kMaxRacers || m_RacerInfo[i].current_zone_index < 0)
        return eZoneColor_None;
    return m_Zones[m_RacerInfo[i].current_zone_index].target_color;
}

void ZoneAttackPlugin::DebugRender(int, int)
{
    for (int z = 0; z < m_iNumZones; ++z) {
        const ZoneColorData& zone = m_Zones[z];
        const NavRacingLine* line = ZoneLine(zone.racing_line);
        // Stops before the end segment because each step also reads the record after it.
        for (int s = zone.start_sector; line != nullptr && s < zone.end_sector && s < line->m_iSegments; ++s) {
            const ColorStripEdgeLimits& here = zone.pEdges[s - zone.start_sector];
            const ColorStripEdgeLimits& next = zone.pEdges[s - zone.start_sector + 1];
            for (int k = 0; k < zone.num_colors; ++k) {
                const uint32_t colour = kZoneColours[zone.colors[k]];
                // Two triangles sharing a diagonal fill the strip between this record's edges and
                // the next one's.
                Debug_DrawTri3D(here.vp[eMaxEdges + k], next.vp[eMaxEdges + k], next.vp[eMaxEdges + k + 1], colour);
                Debug_DrawTri3D(here.vp[eMaxEdges + k], next.vp[eMaxEdges + k + 1], here.vp[eMaxEdges + k + 1],
                                colour);
            }
        }
    }
}
