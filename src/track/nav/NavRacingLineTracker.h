#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "track/nav/NavObjectInfo.h"
#include "track/nav/NavRacingLineLocation.h"

class Item;
class Racer;

// One object's place along the track: each racer (through its controller),
// traffic car and track-following item owns one and feeds it the object's
// position every logic step. It keeps the current location, the last one
// that lay on the road, its registration in a spatial group of the current
// navigation (so the AI finds the objects near a stretch of road), the
// racing lines it may use and a few timers. Queries answer from the current
// location when it has a racing line, else from the last safe one.
//
// Trackers live in game memory: a spatial group links its trackers by arena
// address. All trackers form one list (ms_pGlobalList).
class NavRacingLineTracker {
public:
    using NavRacingLine = Viff::NavData::NavRacingLine;
    using NavRacingLineRef = Viff::NavData::NavRacingLineRef;
    using NavRacingLineSeg = Viff::NavData::NavRacingLineSeg;
    using NavSpatialGroup = Viff::NavData::NavSpatialGroup;
    using NavWaypoint = Viff::NavData::NavWaypoint;

    enum eIgnoreSetting : uint32_t { NOT_DECIDED = 0, IGNORING = 1, NOT_IGNORING = 2 };
    static constexpr int kIgnoreEntries = 8;

    NavRacingLineTracker();
    ~NavRacingLineTracker();
    NavRacingLineTracker(const NavRacingLineTracker&) = delete;
    NavRacingLineTracker& operator=(const NavRacingLineTracker&) = delete;

    // Items on activation and deactivation: out of its group, both
    // locations cleared, unpinned, movement and ignore decisions forgotten.
    void Reset();
    // Leaves the racing lines: out of its group, the current location
    // cleared; the last safe location stays.
    void RemoveFromRacingLine();
    // Belongs to `racer` from now on and takes its top speed.
    void SetRacer(Racer* racer);
    void SetMaxSpeedMps(float speed) { m_fMaxSpeed = speed; }
    // Pins the tracker to `line` (null: unpins); the next update places it
    // on the line wherever the object is.
    void SetFixedRacingLine(NavRacingLine* line);
    // Entry 0-7; other indices are ignored.
    void SetIgnoreState(int index, eIgnoreSetting setting, float timeout);

    // Once per logic step with the object's position.
    void UpdatePosition(const KoVector3& pos);
    // Re-places a lost tracker on a racing line it may use near `pos`
    // (lines sharing a bit with `permissionMask`; with window > 0 only
    // segments whose start lies within `window` of `trackDist`): a random
    // one of those whose road it lies on (drawn from RandGame), else the
    // nearest. An AI-driven tracker takes a line of permission bit 0x10, or
    // `avoidLine`, only when nothing else is on offer.
    void PickRandomSafeRacingLine(const KoVector3& pos, unsigned long permissionMask, float trackDist,
                                  float trackDistWindow, NavRacingLine* avoidLine);

    const NavRacingLineLocation* GetBestValidLocation() const;
    NavRacingLine* GetBestValidRacingLine() const;
    KoVector3 GetWorldPos() const;
    float GetTrackDist() const;
    bool GetTrackDir(KoVector3* out) const;
    uint32_t GetSurfaceFlags() const;
    bool IsOnStickyTrack() const;
    bool IsOnWeakStickyTrack() const;
    bool IsOnDoubleGravity() const;
    bool IsOnSpaceWarp() const;
    bool IsBoostAllowed() const;
    bool IsStuntsAllowed() const;
    bool IsJumpWithinRange(float distance) const;
    bool IsWaypointOnRacingLine(const NavWaypoint* wp) const;
    NavRacingLineRef* FindRacingLineRef(const NavRacingLine* line) const;
    float GetRacingLineOffset() const;
    float GetFogLevel(uint32_t settingHash) const;
    float GetBloomLevel(uint32_t settingHash) const;
    float GetExposureLevel(uint32_t settingHash) const;
    // The trackers ahead of this one (NavRacingLineLocation::VisitTrackersAhead).
    void VisitTrackersAhead(float distance, uint32_t ignore, void (*visit)(NavRacingLineTracker* tracker, void* context),
                            void* context) const;
    // Offers each tracker ahead (as VisitTrackersAhead finds them) to the
    // AI's obstacle cluster: cluster->AddInstance(tracker) decides.
    template <class Cluster>
    void AddInstancesToCluster(Cluster* cluster, float distance, uint32_t ignore) const
    {
        auto offer = [](NavRacingLineTracker* tracker, void* c) { static_cast<Cluster*>(c)->AddInstance(tracker); };
        VisitTrackersAhead(distance, ignore, offer, cluster);
    }
    float GetTrackSpeedMps() const;

    // On the current location.
    bool IsOnTrack() const;
    NavRacingLineSeg* GetCurrentSeg() const;
    NavRacingLineSeg* GetNextSeg() const;
    NavRacingLineSeg* GetOffsetSegFromCurrent(int offset) const;
    float EstimateTimeToLanding(const KoVector3& velocity, const KoVector3& acceleration) const;

    // On the last safe location.
    bool IsRespottingAllowed() const;
    // Where to put the object back: the road's middle ahead of (or behind)
    // the last safe location, 1 m up, facing along the road; false without a
    // last safe location.
    bool GetRespotPosition(KoVector3* pos, KoVector3* dir, KoVector3* up, float* targetSpeed) const;

    // Track distance from this tracker to the other (to a track distance),
    // wrapped into half a lap: positive when the other is ahead.
    float GetTrackDistTo(const NavRacingLineTracker* other) const;
    float GetTrackDistTo(float trackDist) const;
    // The distance of `pos` from the nearest piece of racing line within
    // `lookAhead` metres: positive to its right, negative to its left.
    float GetDistFrom(float lookAhead, const KoVector3& pos) const;

    // The racing (or safe) line's point `distance` metres on from `from`
    // (the current location when null; negative: back); with `out`, that
    // location moved sideways by *offset.
    KoVector3 GetPointDownRacingLine(float distance, NavRacingLineLocation* out, float* offset,
                                     const NavRacingLineLocation* from, bool safe) const;
    // The same forwards, passing over segments that start where nothing may
    // stop (waypoint flag 0x8).
    KoVector3 GetPointDownRacingLineWithCollision(float distance, NavRacingLineLocation* out, float* offset,
                                                  const NavRacingLineLocation* from, bool safe) const;
    // Lowers *accel to what the waypoints' target speeds within `lookAhead`
    // metres need (-100: brake hard); returns the lowest target fraction met
    // (1 without a current racing line, *accel untouched).
    float SetAccel(float* accel, float lookAhead, float targetScale) const;
    // The last step's movement per second; zero when the frame took no time.
    float GetLinearVelocityMps(KoVector3* out) const;

    bool IsLowerPriority(const NavRacingLineTracker* other) const;
    bool UpdatedRecently(unsigned frames) const;

    static void ClearRandomSearchRequestCount();

    // A red cross and diagonals round the position and a red sphere of the
    // owner's radius there.
    void OnRenderDebug() const;
    // The current location's highlight, then the last safe one's.
    void Highlight(uint32_t colour) const;
    void HighlightLastSafe(uint32_t colour) const;

    NavRacingLineLocation m_locationCurrent;
    NavRacingLineLocation m_locationLastSafe;
    bool m_bRespotForwards = false;
    Racer* m_pRacer = nullptr;
    Item* m_pItem = nullptr;
    NavRacingLine* m_pFixedRacingLine = nullptr;
    NavRacingLine* m_pCurrentRacingLine = nullptr; // last reported to the other consoles
    uint32_t m_uiPermissions = 7;
    float m_fMaxSpeed = 1.0f; // metres per second
    float m_fRadius = 0.0f;   // the owner's business
    NavObjectInfo m_NavObjectInfo;
    bool m_bCanUpdateSafePosition = true;
    float m_fSectorYRange = 10.0f;
    int32_t m_iSearchLimit = 0; // 0: unbounded
    int32_t m_iSectorLookBack = -1;
    uint32_t m_uiForceRandomSeachFrame = 0;
    uint32_t m_uiForceRandomSeachModValue = 0; // 0: off
    uint32_t m_uiLastUpdate = 0;
    KoVector3 m_vOldPos{0.0f, 0.0f, 0.0f};
    KoVector3 m_vDelta{0.0f, 0.0f, 0.0f};
    NavSpatialGroup* m_pSpatialGroup = nullptr;
    NavRacingLineTracker* m_pSpatialPrev = nullptr;
    NavRacingLineTracker* m_pSpatialNext = nullptr;
    float m_afIgnoreTimeout[kIgnoreEntries] = {};
    eIgnoreSetting m_aeIgnore[kIgnoreEntries] = {};
    NavRacingLineTracker* m_pGlobalNext = nullptr;

    static NavRacingLineTracker* ms_pGlobalList;
    static int ms_iTrackers;
    static int ms_iRandomSearchRequests;
    static int ms_iRandomSearchRequestLimit;
    static int ms_iRandomSearchRequestMax;
    static int ms_iRandomSearchRequestRecentPeak;

private:
    void JoinSpatialGroup(NavSpatialGroup* group);
    void LeaveSpatialGroup();
    bool IsAIDriven() const;
    const NavRacingLineLocation* StartOf(const NavRacingLineLocation* from) const;
};
