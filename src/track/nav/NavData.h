#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/maths/KoMathsImage.h"
#include "foundation/maths/KoVector3.h"
#include "platform/ArenaPtr.h"
#include "track/nav/Plane3.h"

class TrackSetup;
class NavRacingLineTracker;

// The navigation blob of a track: one block, chunk "TRAK" of the track's
// chunked data file, used in place. Stored big-endian; every record has a
// fixed size and its arrays are reached through refs, u32 byte offsets from
// the blob's first byte (0 = none). Linking checks the whole blob and swaps
// it to host order once (NavigationImage.h); Navigation::FixupPointers then
// turns each ref into the arena address of its target. The layouts below are
// the stored ones, offset for offset (static_asserts at the end).
namespace Viff::NavData {

// The racing-line calculator's settings, edited in its developer window
// (NavRacingLineRelaxation says how each acts): the pulls out to the side
// of the road, towards its centre and along the line, the metres kept
// inside the racing-line limits, the steps a run takes and the neighbours
// each point looks at either way.
struct NavBuild3DRacingLine {
    static inline float ms_fTensionEnds = 0.0f;
    static inline float ms_fTensionCentre = 0.1f;
    static inline float ms_fTensionLinks = 1.0f;
    static inline float ms_fSideConstraint = 1.0f;
    static inline int32_t ms_iIterationsToRun = 200;
    static inline int32_t ms_iRange = 5;
};

struct NavTri;
struct NavWaypoint;
struct NavWaypointLink;
struct NavRacingLine;
struct NavRacingLineSeg;
struct NavTrackMarker;
struct NavTrafficRoute;
struct NavSpatialGroup;
struct NavWaypointSHSampleSet;

// Waypoint zone flags (NavWaypoint::m_uiFlags) that the game reads.
enum eWaypointFlags : uint32_t {
    WAYPOINT_STICKY = 0x1,
    WAYPOINT_NO_RESPOT = 0x2,
    WAYPOINT_RESPOT_FORWARDS = 0x4,
    WAYPOINT_NO_LANDING = 0x8,
    WAYPOINT_AUDIO_REVERB = 0x10,
    WAYPOINT_WEAK_STICKY = 0x20,
    WAYPOINT_DOUBLE_GRAVITY = 0x40,
    WAYPOINT_SPACE_WARP = 0x80,
    WAYPOINT_AMBIENCE_1 = 0x100,
    WAYPOINT_AMBIENCE_2 = 0x200,
    WAYPOINT_AMBIENCE_3 = 0x400,
    WAYPOINT_NO_STUNTS = 0x2000000,
    WAYPOINT_NO_BOOST = 0x4000000,
};

// 64 bytes: one triangle of the navigation mesh. Edge i runs from corner i
// to corner i + 1; m_apLinks[i] is the triangle across it, or none.
struct NavTri {
    KoVector3Image m_vCentre;
    ArenaPtr<KoVector3Image> m_apVerts[3];
    ArenaPtr<NavTri> m_apLinks[3];
    ArenaPtr<KoVector3Image> m_apEdgeNormals[3];
    uint32_t m_uiFlags;
    ArenaPtr<KoVector3Image> m_pvFaceNormal;
    uint32_t m_uiSearchMarker;

    void OnRenderDebug() const;
};

// 176 bytes: a point on the road, named "waypoint_<route>_<number>".
struct NavWaypoint {
    KoVector3Image m_vPos;
    KoVector3Image m_vDir; // travel direction, unit
    KoVector3Image m_vUp;
    char m_szName[64];  // zero-terminated (checked at link)
    float m_fTrackDist; // [0, T)
    uint32_t m_uiFlags; // eWaypointFlags of the road that starts here
    uint32_t m_uiToLinks;
    uint32_t m_uiFromLinks;
    ArenaPtr<ArenaPtr<NavWaypointLink>> m_ppToLinks; // links that end here
    ArenaPtr<NavWaypointLink> m_pFromLinks;          // the link records that start here
    float m_fTargetSpeed;    // run time: AI target-speed fraction, 0 to 1
    ArenaPtr<NavWaypointSHSampleSet> m_pSHSampleSet; // run time: the waypoint's lighting samples
    ArenaPtr<ArenaPtr<NavTrackMarker>> m_apTrackMarkers;
    uint32_t m_uiTrackMarkers;
    float m_fSnowLevel;
    uint8_t m_aucFogBlend[4]; // weights 0-255 of the header's four settings
    uint8_t m_aucBloomBlend[4];
    uint8_t m_aucExposureBlend[4];
    int32_t m_aiPadding[2];

    // From the name; -1 when it has no "waypoint_<route>_<number>" form.
    int GetRoute() const;
    int GetWaypointID() const;
    // The first attached marker of the kind, or null.
    NavTrackMarker* FindTrackMarker(uint32_t type) const;
    // Weight 0 to 1 of the named setting on the current navigation; 0 when
    // the name is not one of its four settings or there is no navigation.
    float GetFogLevel(uint32_t settingHash) const;
    float GetBloomLevel(uint32_t settingHash) const;
    float GetExposureLevel(uint32_t settingHash) const;

    void OnRenderDebug() const;
    // The zone flags the surface view colours.
    static uint32_t ms_uiShowSurfaceFlags;
};

// 16 bytes: a racing line that runs along a link, and its segment there.
struct NavRacingLineRef {
    ArenaPtr<NavRacingLine> m_pRacingLine;
    int32_t m_iSegIndex;
    int32_t m_aiPadding[2];
};

// 160 bytes: the road from m_pFrom to m_pTo. Across fractions run from the
// left edge (0) to the right edge (1); left is up x direction.
struct NavWaypointLink {
    KoVector3Image m_vFromToNormal;
    KoVector3Image m_vRight; // road edges at the start of the link
    KoVector3Image m_vLeft;
    KoVector3Image m_vRacingLineLimitLeft;
    KoVector3Image m_vRacingLineLimitRight;
    Plane3 m_Plane; // start plane, normal along the road
    float m_fRacingLineLimitLeft;
    float m_fRacingLineLimitRight;
    ArenaPtr<NavWaypoint> m_pFrom;
    ArenaPtr<NavWaypoint> m_pTo;
    float m_fLength;
    float m_fWidth;
    uint32_t m_uiCrossSection;
    ArenaPtr<KoVector3Image> m_avCrossSection; // left edge to right edge, even in across
    uint32_t m_pTrackers;                      // run time, unused
    ArenaPtr<NavRacingLineRef> m_aRacingLines;
    uint32_t m_uiRacingLines;
    ArenaPtr<NavSpatialGroup> m_pSpatialGroup;

    // The cross-section at across f (Catmull-Rom through the points); a
    // cross-section of fewer than two points gives the start waypoint.
    KoVector3 SampleCrossSection(float f) const;
    // The road's up vector at across f: the plane normal crossed with the
    // leftward side between the samples just right and just left of f.
    KoVector3 GetCrossSectionUp(float f) const;
    // The surface point at `across` along straight pieces of the
    // cross-section; the surface normal and the rightward side when asked.
    KoVector3 GetPositionOnSurface(float across, KoVector3* normal, KoVector3* side) const;
    NavRacingLineRef* FindRacingLineRef(const NavRacingLine* line) const;

    void OnRenderDebug() const;
};

// 64 bytes: the racing line along one link.
struct NavRacingLineSeg {
    enum eTurnType : uint32_t { LEFT = 0, RIGHT = 1, STRAIGHT = 2 };

    KoVector3Image m_vRacingLine; // at the start of the link
    KoVector3Image m_vSafeRacingLine;
    float m_fRacingLine; // across
    float m_fSafeRacingLine;
    ArenaPtr<NavWaypointLink> m_pLink;
    float m_fRacingLineLength; // to the next segment's point
    uint32_t m_eTurnType;      // computed by the fix-up
    float m_fSmoothSideLeft;
    float m_fSmoothSideRight;
    int32_t m_iPadding;

    // The across of the racing line, moved by *shift metres when given and
    // nonzero, within the link's racing-line limits.
    float GetRacingLineAcross(const float* shift) const;
};

// 32 bytes: a loop or strip of segments, one per link.
struct NavRacingLine {
    int32_t m_iSegments; // at least 1 (checked at link)
    ArenaPtr<NavRacingLineSeg> m_aSegments;
    int32_t m_bLooping;
    uint32_t m_uiPermissions; // a tracker needs every one of these bits
    float m_fTotalLength;
    float m_fTotalBaseTime;
    int32_t m_aiPadding[2];

    int GetNext(int i) const;
    int GetPrev(int i) const;
    NavRacingLineSeg* GetSegment(unsigned i) const;
    // The sum of the segment lengths in segment order when it is at most
    // `limit`; else a part of that sum already above `limit` (the lengths are
    // never negative, so the whole sum is above it too). Enough for callers
    // that only need the lap when `limit` reaches past it.
    float GetLengthUpTo(float limit) const;
    bool IsWaypointOnRacingLine(const NavWaypoint* wp) const;

    // The road surface across segment `seg`, through of the way to the next
    // segment, at acrossStart on its link and acrossEnd on the next link;
    // fractions outside (-100, 100) count as 0.5. A segment out of range
    // gives the origin and +Y.
    void GetPositionOnSurface(int seg, float acrossStart, float acrossEnd, float through, KoVector3* pos,
                              KoVector3* normal) const;
    // The same on the Catmull-Rom cross-sections, with the road's up vector.
    void GetPointOnCrossSection(int seg, float acrossStart, float acrossEnd, float through, KoVector3* pos,
                                KoVector3* normal) const;

    void OnRenderDebug() const;
    // A wall one unit high over every segment's link, in `colour`.
    void Highlight(uint32_t colour) const;
};

// 96 bytes: a marker placed on the track.
struct NavTrackMarker {
    enum eType : uint32_t {
        NOT_SET, START_LINE, FINISH_LINE, CHECKPOINT, GRIDPOSITION, DRIFT, PINCH_RACING_LINE, STICKY_TRACK,
        AUDIO_REVERB, RESPOTTING, RESPOT_FORWARDS, PODIUM, JUMP_START, JUMP_END, TARGET, STICKY_WEAK_TRACK,
        EXTRA_GRID, DRIFT_CANCEL, BOOST_REQUIRED, WEAPON_REQUIRED, BOOST_FIRE, WEAPON_FIRE, DOUBLE_GRAVITY,
        SPACE_WARP, AUDIO_AMBIENCE_1, AUDIO_AMBIENCE_2, AUDIO_AMBIENCE_3, SNOWING, LIGHTING_FOG_1, LIGHTING_FOG_2,
        LIGHTING_FOG_3, LIGHTING_FOG_4, LIGHTING_BLOOM_1, LIGHTING_BLOOM_2, LIGHTING_BLOOM_3, LIGHTING_BLOOM_4,
        LIGHTING_EXPOSURE_1, LIGHTING_EXPOSURE_2, LIGHTING_EXPOSURE_3, LIGHTING_EXPOSURE_4, NO_CATCHUP, NO_STUNTS,
        NO_BOOST,
        NUM_TYPES
    };

    KoVector3Image m_vPos;
    KoVector3Image m_vDir;
    KoVector3Image m_vUp;
    uint32_t m_eType;
    float m_fRadius;
    ArenaPtr<NavWaypoint> m_pWaypoint;
    int32_t m_iValue; // grid slot, podium place, target number, ...
    float m_fTrackDist;
    ArenaPtr<NavTrackMarker> m_pLinkedTrackMarker; // the other end of a line (a jump's landing)
    float m_fJumpSpeedPercentage;
    uint32_t m_uiFlags;
    char m_szText[16]; // zero-terminated (checked at link)

    // The grid-group override that FindGridPosition compares with m_szText;
    // empty = none.
    static char ms_szSeachText[16];

    // The parameter of pos along the line to the linked marker (clamped to
    // [0, 1] when limited); -1 without a linked marker.
    float GetProgress(const KoVector3& pos, bool limited) const;
    // A jump start's ballistic arc to its linked landing: the arc's height
    // over pos and the progress along the jump. True while pos is over the
    // jump; progress is the largest float when there is no arc.
    bool GetFakedJumpArc(const KoVector3& pos, float gravity, float* height, float* progress) const;

    void OnRenderDebug() const;
};

// 32 bytes.
struct NavTrafficRouteNode {
    KoVector3Image m_vPos;
    float m_fLength;     // to the next node
    float m_fDistToHere; // along the route, computed by the fix-up
    int32_t m_aiPadding[2];
};

// 16 bytes: a route of nodes; node k's leg runs to node (k + 1) mod n.
struct NavTrafficRoute {
    int32_t m_iNodes;
    ArenaPtr<NavTrafficRouteNode> m_aNodes;
    float m_fTotalLength;
    int32_t m_iPadding;

    // Follows pos along the route from *node (lost or null: the nearest leg
    // of the whole route). False once the end is reached.
    bool UpdatePosition(const KoVector3& pos, NavTrafficRouteNode** node, float* fraction) const;
    // The point `distance` along the route from `fraction` of node's leg.
    KoVector3* GetPointDownRoute(const NavTrafficRouteNode* node, float fraction, float distance,
                                 KoVector3* pos) const;
};

// 64 bytes.
struct NavTrafficSpawn {
    KoVector3Image m_vPos;
    KoVector3Image m_vDir;
    KoVector3Image m_vUp;
    ArenaPtr<NavTrafficRoute> m_pRoute;
    int32_t m_iUsed; // run time: nonzero while taken
    int32_t m_aiPadding[2];
};

// 48 bytes.
struct NavBlockerTri {
    KoVector3Image m_aVerts[3];
};

// 16 bytes.
struct NavBlockerMesh {
    uint32_t m_uiTris;
    ArenaPtr<NavBlockerTri> m_aTris;
    int32_t m_aiPadding[2];
};

// 32 bytes: a problem the level build found, for the debug view.
struct NavError {
    enum eType : uint32_t {
        TRIANGLE_ZERO_AREA, TRIANGLE_TINY_AREA, TRIANGLE_VERY_THIN, TRIGGER_NOT_USE_DOUBLE_GRAVITY,
        TRIGGER_NOT_USE_SPACE_WARP, TRIGGER_WRONG_WAY_DOUBLE_GRAVITY, TRIGGER_WRONG_WAY_SPACE_WARP,
        TRIANGLE_SHARED_EDGE, TRIANGLE_FOLDED_EDGE
    };

    KoVector3Image m_vCentrePos;
    uint32_t m_eType;
    int32_t m_aiPadding[3];

    void OnRenderDebug() const;
};

// 16 bytes: nearby links, so that searches can stay local.
struct NavSpatialGroup {
    uint32_t m_uiWaypointLinks;
    ArenaPtr<ArenaPtr<NavWaypointLink>> m_apWaypointLinks;
    ArenaPtr<NavRacingLineTracker> m_pTrackers; // run time: head of the group's tracker list
    uint32_t m_uiLastSearchID;                  // run time: the last search that visited it

    // A new search identifier (never 0, which groups start with).
    static uint32_t AllocateSearchID();
    static uint32_t ms_uiNextSearchID;
};

// 212 bytes at offset 0: the header. The member queries read this blob; the
// static ones read the current navigation, s_pNavigation.
struct Navigation {
    static constexpr uint32_t kVersion = 8;

    uint32_t m_uiNameHash; // Hash of the blob's name, e.g. "track.NavData"
    uint32_t m_uiVersion;
    uint32_t m_bRemapped; // set by the fix-up
    uint32_t m_uiVerts;
    uint32_t m_uiNormals;
    uint32_t m_uiTris;
    uint32_t m_uiWaypoints;
    uint32_t m_uiRacingLines;
    uint32_t m_uiTrackMarkers;
    uint32_t m_uiTrafficRoutes;
    uint32_t m_uiTrafficSpawn;
    uint32_t m_uiBlockers;
    uint32_t m_uiErrors;
    uint32_t m_uiSpatialGroups;
    ArenaPtr<KoVector3Image> m_avVerts;
    ArenaPtr<KoVector3Image> m_avNormals;
    ArenaPtr<NavTri> m_aTris;
    ArenaPtr<NavWaypoint> m_aWaypoints;
    ArenaPtr<NavRacingLine> m_aRacingLines;
    ArenaPtr<NavTrackMarker> m_aTrackMarkers;
    ArenaPtr<NavTrafficRoute> m_aTrafficRoutes;
    ArenaPtr<NavTrafficSpawn> m_aTrafficSpawn;
    ArenaPtr<NavBlockerMesh> m_aBlockers;
    ArenaPtr<NavError> m_aErrors;
    ArenaPtr<NavSpatialGroup> m_aSpatialGroups;
    float m_fTotalTrackDist; // T, the lap; positive (checked at link)
    float m_fLowestPoint;
    float m_fTrackBottomLeftX;
    float m_fTrackBottomLeftZ;
    float m_fTrackTopRightX;
    float m_fTrackTopRightZ;
    uint32_t m_p3DracingLines; // always 0: the calculator keeps its lines aside
    float m_fHighestPoint;     // 0 in the file = none given
    uint32_t m_auiSettingsFogNameHash[4];
    uint32_t m_auiSettingsBloomNameHash[4];
    uint32_t m_auiSettingsExposureNameHash[4];
    int32_t m_aiPadding[8];

    // Makes this blob the current navigation, turning its refs into
    // addresses; once per load (m_bRemapped). A blob of another version
    // becomes no navigation, with a warning.
    void FixupPointers();
    static void SetNavigation(Navigation* nav) { s_pNavigation = nav; }
    // Once per logic step: clears the per-frame search budgets, after
    // printing their peaks when ms_bShowSlowCodeUsageStats is on.
    static void Update();
    static bool ms_bShowSlowCodeUsageStats;
    // Applies "resource/ai/AI_<track name>.txt" to the waypoints' target
    // speeds; a missing file changes nothing.
    void LoadRacingLines(const TrackSetup& setup);
    // The same for the race's circuit (the speed editor's "Load").
    void LoadRacingLines();
    void SaveRacingLines() {}
    // Resets every target speed to 1, then applies the target-speed text:
    // lines of "<waypoint name> <percentage>" (see the .cpp). `path` names
    // the file in warnings.
    void ApplyTargetSpeeds(const char* text, size_t length, const char* path);

    // Track distance on the current lap: to - from wrapped into [-T/2, T/2],
    // and a + d wrapped into [0, T]. Non-finite values come back unchanged.
    static float GetTrackDistTo(float from, float to);
    static float AddTrackDist(float a, float d);

    int GetRacingLineIndex(const NavRacingLine* line) const;
    NavWaypoint* FindWaypoint(int route, int id) const;
    // The nearest waypoint with a link; null when the frame's budget of these
    // searches is spent.
    NavWaypoint* FindClosestWaypoint(const KoVector3& pos) const;
    int FindFogIndex(uint32_t hash) const;
    int FindBloomIndex(uint32_t hash) const;
    int FindExposureIndex(uint32_t hash) const;

    NavTrackMarker* FindTrackMarker(uint32_t type) const;
    NavTrackMarker* FindTrackMarker(uint32_t type, int value) const;
    NavTrackMarker* FindNextTrackMarker(const NavTrackMarker* marker) const;
    int CountTrackMarkersOfType(uint32_t type) const;
    static void OverrideGridPositionGroup(const char* group);
    NavTrackMarker* FindGridPosition(int slot) const;

    // The AI target-speed editor, a developer tool writing the loaded blob's
    // target speeds: while it is on, the segment of the edited racing line
    // under the camera's view is selected each frame, and the commands step
    // the speed of its start waypoint and of the segments around it.
    enum EditRacingLineMode : int32_t { EDITMODE_SMOOTHED = 0, EDITMODE_LINEAR = 1, EDITMODE_CLAMPED = 2 };
    static constexpr float kEditSpeedStep = 0.01f;
    // Once a frame: the current navigation's editor.
    static void UpdateEditor();
    void UpdateRacingLineEditor();
    // Selects the segment whose road the current camera looks at, or none.
    void EditFindTargetSeg();
    // The selection's speed up or down one step (within [0, 1]), the range
    // around it as the mode spreads it; nothing without a selection.
    void EditIncTargetSpeed();
    void EditDecTargetSpeed();
    // Tells the editor's window to show the editor as it now is.
    static void EditorChanged();
    // The edited line steps down or up, wrapping at the ends.
    void EditPrevRacingLine();
    void EditNextRacingLine();
    // Every start waypoint of the edited line gets the reset value.
    void EditResetRacingLine();
    // Racer 0 restarts and the AI drives it on the edited line, to try
    // the line's speeds.
    void TestRacingLine();
    // The start waypoint of the segment of any racing line under the
    // camera's view (its end waypoint when the start is the extra start-line
    // waypoint), highlighted; null when the view meets no road.
    NavWaypoint* EditFindClosestWaypointToCamera() const;
    // Where the camera's view first meets the road of a segment of racing
    // lines [firstLine, endLine); segment -1: nowhere.
    struct RoadHit {
        int32_t line = -1;
        int32_t segment = -1;
        KoVector3 point{0.0f, 0.0f, 0.0f};
    };
    RoadHit FindRoadUnderView(int32_t firstLine, int32_t endLine) const;
    // The editor steps aside while the debug menu is open.
    static bool IsDebugMenuOpen();

    // Developer views, once a frame from the race's drawing: the flashing
    // warning of a navigation without racing lines, and, with
    // ms_bRenderDebug, the world axes and the speed editor's view: the
    // target speeds as colours over the road and the selection flashing
    // with its speed as a percentage.
    static void RenderDebug();
    void OnRenderDebug() const;
    void RenderRacingLineEditor() const;
    // Each group's links joined, and lines to its trackers, which draw
    // themselves whatever the switch.
    void RenderSpatialGroups() const;
    // The traffic routes as splines with posts, the spawn points as flags,
    // the blockers' triangles.
    void RenderTraffic() const;
    // The road of segment `segment` of racing line `line`, lifted over it,
    // in a colour that flashes from call to call, with its start
    // waypoint's speed; nothing for a segment the line lacks.
    void HighlightSegment(int32_t line, int32_t segment, bool flag) const;
    // The views' switches; the record kinds draw what theirs allow.
    static bool ms_bRenderDebug;
    static bool ms_bRenderDebug_FlashingWarning;
    static bool ms_bRenderDebug_TriFaces;
    static bool ms_bRenderDebug_TriEdges;
    static bool ms_bRenderDebug_TrisDodgyOnly;
    static bool ms_bRenderDebug_TriUnlinkedEdges;
    static bool ms_bRenderDebug_TriLinks;
    static bool ms_bRenderDebug_TriFaceNormal;
    static bool ms_bRenderDebug_TriEdgeNormal;
    static bool ms_bRenderDebug_WaypointPosition;
    static bool ms_bRenderDebug_WaypointFromLinks;
    static bool ms_bRenderDebug_WaypointToLinks;
    static bool ms_bRenderDebug_WaypointDir;
    // The developer windows' waypoint-triangle view: no record kind draws
    // anything for it.
    static inline bool ms_bRenderDebug_WaypointTri = false;
    static bool ms_bRenderDebug_WayPointNames;
    static bool ms_bRenderDebug_WayPointTrackDist;
    static bool ms_bRenderDebug_WayPointLinkLink;
    static bool ms_bRenderDebug_WayPointLinkSpan;
    static bool ms_bRenderDebug_SurfaceFlags;
    static bool ms_bRenderDebug_RacingLine;
    static bool ms_bRenderDebug_SafeRacingLine;
    static bool ms_bRenderDebug_SmoothEdges;
    static bool ms_bRenderDebug_TrackMarkers;
    static bool ms_bRenderDebug_SpatialGroups;
    static bool ms_bRenderDebug_Errors;
    static bool ms_bRenderDebug_ShowSnowValues;
    static bool ms_bRenderDebug_ShowLightingValues;
    static bool ms_bRenderDebug_TrackMarkerWaypointLinks;
    static bool ms_bRenderDebug_Blockers;
    // The racing-line calculator's lines over the road (drawn whether or not
    // the rest of the view is on).
    static bool ms_bRenderDebug_3DRacingLine;
    // The calculator's commands (NavRacingLineRelaxation): run its
    // iterations, take one step, or start again from the track data's lines.
    void StartRacingLineProcessRun() const;
    void StepRacingLineProcess() const;
    void ResetacingLineProcess() const;
    static bool ms_bEditRacingLineMode_ViewAllWaypoints;

    static bool ms_bEditRacingLineSpeeds;
    static int32_t ms_iEditRacingLine;
    static int32_t ms_iEditRacingLineSeg;   // -1: none
    static int32_t ms_iEditRacingLineRange; // segments each side an edit reaches, the selection counted
    static EditRacingLineMode ms_eEditRacingLineMode;
    // The editor window's radio boxes, from which it derives the mode and
    // the selection; a point or a range around it.
    enum EditRacingLineSelection : int32_t { EDITMODE_SELECT_POINT = 0, EDITMODE_SELECT_RANGE = 1 };
    static EditRacingLineSelection ms_eEditRacingLineSelection;
    static bool ms_bEditRacingLineMode_Smoothed;
    static bool ms_bEditRacingLineMode_Linear;
    static bool ms_bEditRacingLineMode_Clamped;
    static bool ms_bEditRacingLineSelection_Point;
    static bool ms_bEditRacingLineSelection_Range;
    static float ms_fEditRacingLineResetValue;
    // The first human racer's speed, as a fraction of its tracker's top
    // speed, raises the target speed of the waypoint it is at.
    static bool ms_bEditRacingLineMode_RecordHumanSpeeds;

    NavTrafficSpawn* GetFreeTrafficSpawnPoint() const;
    int CountFreeTrafficSpawnPoints() const;
    void FreeAllTrafficSpawners() const;
    void ResetTrafficSpawners() const;

    static Navigation* s_pNavigation;
    // Height below which objects count as fallen off the track; the fix-up
    // puts it 1000 below the track's lowest point.
    static float ms_fFallOutMapLevel;
    static int ms_iNearestWaypointSearchRequests;
    static int ms_iNearestWaypointSearchRequestLimit;
    static int ms_iNearestWaypointSearchRequestMax;
    static int ms_iNearestWaypointSearchRequestRecentPeak;
};

// The arena address of the blob being fixed up.
extern uint32_t g_pBaseAddress;

static_assert(sizeof(NavTri) == 64 && offsetof(NavTri, m_uiFlags) == 0x34 && offsetof(NavTri, m_pvFaceNormal) == 0x38);
static_assert(sizeof(NavWaypoint) == 176 && offsetof(NavWaypoint, m_szName) == 0x30 &&
              offsetof(NavWaypoint, m_fTrackDist) == 0x70 && offsetof(NavWaypoint, m_fTargetSpeed) == 0x88 &&
              offsetof(NavWaypoint, m_aucFogBlend) == 0x9C);
static_assert(sizeof(NavRacingLineRef) == 16);
static_assert(sizeof(NavWaypointLink) == 160 && offsetof(NavWaypointLink, m_Plane) == 0x50 &&
              offsetof(NavWaypointLink, m_pFrom) == 0x78 && offsetof(NavWaypointLink, m_pSpatialGroup) == 0x9C);
static_assert(sizeof(NavRacingLineSeg) == 64 && offsetof(NavRacingLineSeg, m_pLink) == 0x28 &&
              offsetof(NavRacingLineSeg, m_fSmoothSideRight) == 0x38);
static_assert(sizeof(NavRacingLine) == 32);
static_assert(sizeof(NavTrackMarker) == 96 && offsetof(NavTrackMarker, m_pLinkedTrackMarker) == 0x44 &&
              offsetof(NavTrackMarker, m_szText) == 0x50);
static_assert(NavTrackMarker::NUM_TYPES == 43);
static_assert(sizeof(NavTrafficRouteNode) == 32 && sizeof(NavTrafficRoute) == 16 && sizeof(NavTrafficSpawn) == 64);
static_assert(sizeof(NavBlockerTri) == 48 && sizeof(NavBlockerMesh) == 16 && sizeof(NavError) == 32);
static_assert(sizeof(NavSpatialGroup) == 16);
static_assert(sizeof(Navigation) == 212 && offsetof(Navigation, m_avVerts) == 0x38 &&
              offsetof(Navigation, m_fTotalTrackDist) == 0x64 && offsetof(Navigation, m_p3DracingLines) == 0x7C &&
              offsetof(Navigation, m_auiSettingsFogNameHash) == 0x84 && offsetof(Navigation, m_aiPadding) == 0xB4);

} // namespace Viff::NavData
