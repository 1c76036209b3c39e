#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "track/nav/NavData.h"

class KoMatrix44;
class NavRacingLineTracker;

// A position in racing-line terms: a racing line, a segment of it, how far
// across the road (0 left edge, 1 right edge, unclamped: outside means off
// the road) and how far through the segment (0 at its link's start plane, 1
// at the next segment's), with the road's edges there. A location without a
// racing line is "no location": its queries give the defaults noted. It
// points into the current navigation and must be cleared when that goes.
class NavRacingLineLocation {
public:
    using NavRacingLine = Viff::NavData::NavRacingLine;
    using NavRacingLineRef = Viff::NavData::NavRacingLineRef;
    using NavWaypoint = Viff::NavData::NavWaypoint;
    using NavWaypointLink = Viff::NavData::NavWaypointLink;

    static constexpr int kUnboundedSearch = 0x7FFFFFFF;

    NavRacingLineLocation() { Clear(); }
    // Zero position, +X left-to-right, no racing line, segment 0, across and
    // through 0; m_bDebugShowMe is kept.
    void Clear();

    // Finds the segment of m_pRacingLine that holds m_vWorldPos, searching
    // out from m_uiSeg (c, c+1, c-1, c+2, ...) over at most searchLimit
    // segments (kUnboundedSearch: the whole line, counted against the
    // frame's budget of big searches). With requireOnSurface the first
    // candidate whose road the position lies on, within yRange of its
    // height, wins at once; otherwise the candidate nearest its start edge.
    // False, changing nothing, when no segment holds the position.
    bool UpdatePositionInternal(float yRange, int searchLimit, int lookBack, bool requireOnSurface);
    // Whether `pos` lies between segment s's start plane and the next one's;
    // when its squared distance to s's start edge is below bestSq, both are
    // updated.
    static bool CheckForBest(const KoVector3& pos, const NavRacingLine* line, int s, float& bestSq, int& bestSeg);

    // Sets m_vWorldPos and the across, through and edges of `pos` on the
    // current segment (no racing line: nothing). A position as far from both
    // start planes gets through 0.
    void WorldToLocal(const KoVector3& pos);
    // m_vWorldPos becomes the road surface at the location's across and
    // through.
    void LocalToWorldSurface();
    KoVector3 GetWorldPosInTrackSpace() const;
    // Moves the location *offset metres sideways, kept inside the racing
    // limits; *offset becomes the shift actually made.
    void AdjustAcrossSeg(float* offset);
    void ChangeRacingLine(const NavRacingLineRef* ref);

    float GetTrackDist() const;
    float GetTrackWidth() const;
    float GetTrackSpeedMps(const KoVector3& velocity) const;
    float GetRacingLineOffset(bool safe) const;
    // Unit vectors of the road there; without a racing line *out is left.
    void GetTrackDir(KoVector3* out) const;
    void GetTrackUp(KoVector3* out) const;
    void GetTrackSide(KoVector3* out) const; // leftward
    void GetMatrixOnSurface(KoMatrix44* m) const;
    void GetMatrixOnSurface(KoMatrix44* m, float across, float through) const;
    KoVector3 GetPositionOnRacinglineSurface(float across, KoVector3* normal) const;
    KoVector3 GetPointOnCrossSection(float across, KoVector3* normal) const;

    // Zone flags of the segment's start waypoint (defaults without a line:
    // 0, false, respotting allowed).
    uint32_t GetSurfaceFlags() const;
    bool IsOnStickyTrack() const;
    bool IsOnWeakStickyTrack() const;
    bool IsOnDoubleGravity() const;
    bool IsOnSpaceWarp() const;
    bool IsBoostAllowed() const;
    bool IsStuntsAllowed() const;
    bool IsRespottingAllowed() const;
    bool ShouldRespotForwards() const;
    // A jump start within `distance` of racing line ahead.
    bool IsJumpWithinRange(float distance) const;
    NavWaypoint* GetWaypoint() const;
    bool IsWaypointOnRacingLine(const NavWaypoint* wp) const;
    NavRacingLineRef* FindRacingLineRef(const NavRacingLine* line) const;

    // This location moved, across 0.5, to the first segment ahead (behind)
    // whose start allows respotting; after one pass without one it stays.
    void GetForwardRespotPosition(NavRacingLineLocation* out) const;
    void GetBackwardRespotPosition(NavRacingLineLocation* out) const;
    void GetRespotPosition(KoVector3* pos, KoVector3* dir, KoVector3* up, float* targetSpeed) const;

    // The racing line's point `distance` metres further on (see
    // PointDownRacingLine); with `out`, that location moved sideways by
    // *offset.
    KoVector3 GetPointDownRacingLine(float distance, NavRacingLineLocation* out, float* offset) const;
    // Seconds until a body moving with `velocity` and `acceleration` falls
    // below the road of a waypoint ahead (within 2000 m); 0 when none or when
    // it does not move horizontally.
    float EstimateTimeToLanding(const KoVector3& velocity, const KoVector3& acceleration) const;

    float GetFogLevel(uint32_t settingHash) const;
    float GetBloomLevel(uint32_t settingHash) const;
    float GetExposureLevel(uint32_t settingHash) const;

    // An obstacle's extent across the road here, for the AI's obstacle
    // instances (any type with these fields): m_vLeft and m_vRight lie
    // m_vfRadius to the left and right of the location, m_vLeftAvoid and
    // m_vRightAvoid m_vfAvoidRadius; flag 0x1 (0x2) joins m_uiFlags when the
    // avoid extent comes within a tenth of the road's width of its left
    // (right) edge. Without a racing line the points lie one metre along -X
    // (left) and +X (right) and no flag is set.
    template <class Instance>
    void CalculateSides(Instance* instance) const
    {
        instance->m_uiFlags |= CalculateSides(instance->m_vfRadius.v, instance->m_vfAvoidRadius.v, &instance->m_vLeft,
                                              &instance->m_vRight, &instance->m_vLeftAvoid, &instance->m_vRightAvoid);
    }
    // The same for the radii given; returns the edge flags.
    uint32_t CalculateSides(float radius, float avoidRadius, KoVector3* left, KoVector3* right, KoVector3* leftAvoid,
                            KoVector3* rightAvoid) const;

    // Hands the trackers registered in the spatial groups of the next
    // `distance` metres of racing line to `visit`, each group once, leaving
    // out those that `ignore` excludes (0x1 racers, 0x2 items, 0x4 items of
    // positive threat, 0x8 of negative threat, 0x10 zippers, 0x20 pick-ups,
    // 0x40 weapons) and those not on a racing line.
    void VisitTrackersAhead(float distance, uint32_t ignore, void (*visit)(NavRacingLineTracker* tracker, void* context),
                            void* context) const;

    // The point `distance` metres along `line` from segment `seg`, through
    // `through` (backwards when negative; a distance beyond a lap is first
    // reduced by whole laps, a non-finite one gives the start), on the
    // Catmull-Rom curve through the segments' racing (or safe) points. The
    // segment reached goes to *segOut.
    static KoVector3 PointDownRacingLine(const NavRacingLine& line, uint32_t seg, float through, float distance,
                                         bool safe, uint32_t* segOut);
    // Places `out` on segment `seg` of `line` at `point`, then moves it by
    // *offset (null: none) as AdjustAcrossSeg does; returns its position.
    static KoVector3 PlaceOnLine(NavRacingLineLocation* out, NavRacingLine* line, uint32_t seg, const KoVector3& point,
                                 float* offset);

    static void ClearBigSearchRequestCount();

    // With a racing line: the line's walls in `colour`, the road between
    // this segment's start and the next one's outlined in white, filled in
    // the colour and joined to the position, and an orange cross there.
    void Highlight(uint32_t colour) const;

    KoVector3 m_vWorldPos;
    KoVector3 m_vLeft;              // left edge at the through fraction
    KoVector3 m_vLeftToRightNormal; // unit
    NavRacingLine* m_pRacingLine;
    uint32_t m_uiSeg;
    float m_fAcrossSeg;
    float m_fThroughSeg;
    NavWaypointLink* m_pLink; // the segment's link once converted
    bool m_bDebugShowMe = false; // draw this location's searches under ms_bDebugShowOneOnly

    // Developer switches: each search draws the segments it visits (only
    // marked locations' searches with ms_bDebugShowOneOnly).
    static inline bool ms_bDebugShowSectorsVisited = false;
    static inline bool ms_bDebugShowOneOnly = false;

    static int ms_iBigSearchRequests;
    static int ms_iBigSearchRequestLimit;
    static int ms_iBigSearchRequestMax;
    static int ms_iBigSearchRequestRecentPeak;

private:
    const NavWaypointLink& SegLink() const;
    const NavWaypointLink& NextLink() const;
    // Edges at the through fraction.
    void Edges(KoVector3* left, KoVector3* right) const;
    // WorldToLocal on a location with a racing line, whose segment's link
    // and the next are a and b; gives the right edge, which the location
    // does not keep.
    KoVector3 Place(const KoVector3& pos, const NavWaypointLink& a, const NavWaypointLink& b);
    void DrawVisitedSegment(int s) const;
    void MoveToRespot(NavRacingLineLocation* out, float through, bool forwards) const;
};
