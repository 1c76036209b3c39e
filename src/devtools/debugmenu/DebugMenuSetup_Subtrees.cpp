// The subtrees of the debug menu that the set-up appends whole: show stuff,
// AI, graphics, engine, camera effects and special moves.
#include <cstdio>
#include <span>

#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "collision/body/CollidableBody.h"
#include "control/ai/AIProfileManager.h"
#include "control/ai/AIProfiles.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/Control.h"
#include "control/ai/State_Control_AIRacing.h"
#include "control/states/State_Control_Human.h"
#include "devtools/debugmenu/DebugMenuActions.h"
#include "devtools/debugmenu/DebugMenuRows.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/viewers/UpdatePause.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "items/Item.h"
#include "race/BKTHost.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerHistory.h"
#include "racer/RacerTweaks.h"
#include "specialmoves/contact/Revenge_CumbioParty.h"
#include "specialmoves/contact/Revenge_Frogs.h"
#include "specialmoves/contact/Revenge_SuperKivo.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/triggers/TriggerManager.h"

// A working copy, not the light's own colour: the sliders in kShadowColour change these three
// floats, and the light changes when SetNewShadowColour runs. It starts as black, so "Get shadow
// colour" has to be run first if the light's present colour is to be the starting point.
float g_shadowColour[3] = {0.0f, 0.0f, 0.0f};

namespace {

using Row = DebugMenuRow;
using SubMenu = DebugMenu::DebugMenuNode_SubMenu;

// The head of the "Show stuff" submenu. AddMenu_ShowStuff puts two nested submenus after it and
// kShowStuffEnd last, so a row added here appears above those submenus.
const Row kShowStuff[] = {
    Action("Show AI - Tagged as Track", ShowAI_TaggedAsTrack),
    Action("Show AI - Errors", ShowAI_TrackErrors),
    Action("Show AI - Tri Mesh", ShowAI_TriMesh),
    Action("Show AI - Surface types - all", ShowAI_Surface),
    Action("Show AI - Surface types - gravity", ShowAI_Surface_Gravity),
    Action("Show AI - Surface types - respotting", ShowAI_Surface_Respotting),
    Action("Show AI - Surface types - audio", ShowAI_Surface_Audio),
    Action("Show AI - Surface types - restrictions", ShowAI_Surface_Restrictions),
    Action("Show AI - Outline", ShowAI_Outline),
    Action("Show Collision", ShowCollision),
    Action("Show Collision Wire", ShowCollisionWire),
    Action("Show Collision drivable", ShowCollisionDrivable),
    Action("Show Respot", ShowRespot),
    Action("Show Surface Speeds", ShowSurfaceSpeeds),
    Action("Show Triggers", ShowTriggers),
    Action("Show Editor Only Triggers", ShowEditorTriggers),
    Action("Show Game - free cam - paused", ShowGame),
    Toggle("Show 2D HUD", &RaceManager::g_bShowHud),
    Action("Screenshots - Hide debug - free cam - paused", HideStuffSoICanTakeScreenShots_FreeCam),
    Action("Screenshots - Hide debug - in game cam - paused", HideStuffSoICanTakeScreenShots_GameCam),
};
// One action in a submenu of its own: the player has to open the submenu, whose only line is the
// question, before ForceLotsOfDebugPrims can be run.
const Row kExtraDebugPrims[] = {Action("Game might crash - Are you sure?", ForceLotsOfDebugPrims)};
// Separate from kShowStuff so that "Return back to the game" stays the last line, below the nested
// submenus. "Hide circuit" edits the same flag as the row of that name in kGraphicsVisibility.
const Row kShowStuffEnd[] = {
    Toggle("Hide circuit", &RaceManager::g_bHideCircuit),
    Action("Return back to the game", ReturnToGame),
};

// "Show car stats" and "Show lap times" edit RaceManager's debug stats and debug HUD flags, which
// kGraphicsDebug offers too under other labels. A change made in one submenu is therefore a change
// in both.
const Row kAIDebugInfo[] = {
    Toggle("Show anim list", &Racer::g_bShowAnimList),
    Toggle("Show dash", &Control::ms_bDebugRender_Controls),
    Toggle("Show racer status", &Control::ms_bDebugRender_Status),
    Toggle("Show racer history", &RacerHistory::ms_bShow),
    Toggle("Show racer history events", &RacerHistory::ms_bShowEvents),
    Toggle("Show racer history frames", &RacerHistory::ms_bShowFrames),
    Toggle("Show racer history lines", &RacerHistory::ms_bShowLines),
    Toggle("Show racer history jump arc", &RacerHistory::ms_bShowJumpArcs),
    Toggle("Show all trackers", &Control::ms_bDebugRender_AllTrackers),
    Toggle("Show current tracker", &Control::ms_bDebugRender_HighlightTracker),
    Toggle("Show nav cluster", &Control::ms_bDebugRender_NavObjectClusters),
    Toggle("Show ALL nav clusters", &Control::ms_bDebugRender_NavObjectClustersAll),
    Toggle("Show all item trackers", &Item::ms_bDebugRender_AllItemTrackers),
    Toggle("Show all item profiles", &Item::ms_bDebugRender_ItemProfile),
    Toggle("Show car stats", &RaceManager::g_bShowDebugStats),
    Toggle("Show lap times", &RaceManager::g_bShowDebugHud),
    Toggle("Show steer target", &State_Control_AIRacing::ms_bDebugShowSteerTarget),
    Toggle("Update route every frame", &State_Control_AIRacing::ms_bUpdateRouteEveryFrame),
    Toggle("Show search sectors visited", &NavRacingLineLocation::ms_bDebugShowSectorsVisited),
    Toggle("Show ai profiles", &Control::ms_bDebugRender_Profile),
    Toggle("Show pack manager info", &AIRacing_PackManager::ms_bShowDebugInfo),
    Toggle("Show current surface", &Control::ms_bDebugRender_CurrentSurface),
    Toggle("Show slow code usage stats", &Viff::NavData::Navigation::ms_bShowSlowCodeUsageStats),
    Toggle("Test catchup", &State_Control_AIRacing::ms_bForceCatchupTest),
    Toggle("Show human catchup", &State_Control_Human::ms_bShowCatchup),
};

// The camera, pause, step and teleport rows call the same functions as those in kControls. "G" and
// "DG" edit the two gravity scales directly, and "Update G" is a separate action that has to be
// chosen by hand.
const Row kAITools[] = {
    Slider("GlobalTargetSpeedMul", &AIProfileManager::ms_fGlobalTargetSpeedScaler, 0.0f, 2.0f, 0.1f),
    Slider("Human catchup test", &State_Control_Human::ms_fHumanCatchUpDebugTest, -1.0f, 2.0f, 0.01f),
    Slider("Human slowdown test", &State_Control_Human::ms_fHumanSlowDownDebugTest, -1.0f, 2.0f, 0.01f),
    Action("Toggle free camera", BKTCameraManager::ToggleFreeCameraMode),
    Action("Toggle logic paused", PauseOrResume),
    Action("Single step logic", SingleStepLogic),
    Action("Teleport racer", TeleportRacer),
    Action("Human ---> AI", AIDebug_AI_Takeover_Humans),
    Action("AI ---> Human", AIDebug_AI_Revert_to_Humans),
    Action("Force Disconnection", AIDebug_Force_Human_Disconnection),
    Action("Force Reconnection", AIDebug_Force_Human_Reconnection),
    Action("Force Human to stop", AIDebug_Force_Human_To_Stop),
    Action("Reload AI Profiles", AIDebug_ReloadAIProfiles),
    Action("Reload Item Profiles", AIDebug_ReloadItemProfiles),
    Slider("G", &CollidableBody::s_fGravityScale, 0.0f, 10.0f, 0.1f),
    Slider("DG", &CollidableBody::s_fDoubleGravityScale, 0.0f, 10.0f, 0.1f),
    Action("Update G", AIDebug_UpdateGravitySettings),
};

// The AI target-speed editor on the current navigation.
template <void (Viff::NavData::Navigation::*kCommand)()>
void OnNavigation(void*)
{
    // Looked up on each press rather than when the menu is built, so the rows act on whichever
    // navigation is current and do nothing while there is none. The command is a template argument
    // because AddRows gives every action a null context, which leaves no other way to tell one row
    // from another.
    if (Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation)
        (nav->*kCommand)();
}
template <Viff::NavData::Navigation::EditRacingLineMode kMode>
void EditMode(void*)
{
    // The mode is a static member, so unlike OnNavigation this needs no navigation to be present.
    // Each mode gets its own instance: choosing "Mode: linear" runs EditMode<EDITMODE_LINEAR>,
    // which stores that one value.
    Viff::NavData::Navigation::ms_eEditRacingLineMode = kMode;
}
using EditedNavigation = Viff::NavData::Navigation;
// The navigation's views.
const Row kAIView[] = {
    Toggle("Render navigation", &EditedNavigation::ms_bRenderDebug),
    Toggle("Tri - Faces", &EditedNavigation::ms_bRenderDebug_TriFaces),
    Toggle("Tri - Edges", &EditedNavigation::ms_bRenderDebug_TriEdges),
    Toggle("Tri - Dodgy faces only", &EditedNavigation::ms_bRenderDebug_TrisDodgyOnly),
    Toggle("Tri - Edges - unlinked", &EditedNavigation::ms_bRenderDebug_TriUnlinkedEdges),
    Toggle("Tri - Links", &EditedNavigation::ms_bRenderDebug_TriLinks),
    Toggle("Tri - Face Normals", &EditedNavigation::ms_bRenderDebug_TriFaceNormal),
    Toggle("Tri - Edge Normals", &EditedNavigation::ms_bRenderDebug_TriEdgeNormal),
    Toggle("Tri - Errors", &EditedNavigation::ms_bRenderDebug_Errors),
    Toggle("WayPt - Position", &EditedNavigation::ms_bRenderDebug_WaypointPosition),
    Toggle("WayPt - Direction", &EditedNavigation::ms_bRenderDebug_WaypointDir),
    Toggle("WayPt - From Links", &EditedNavigation::ms_bRenderDebug_WaypointFromLinks),
    Toggle("WayPt - To Links", &EditedNavigation::ms_bRenderDebug_WaypointToLinks),
    Toggle("WayPt - Tri", &EditedNavigation::ms_bRenderDebug_WaypointTri),
    Toggle("WayPt - Names", &EditedNavigation::ms_bRenderDebug_WayPointNames),
    Toggle("WayPt - Track Dist", &EditedNavigation::ms_bRenderDebug_WayPointTrackDist),
    Toggle("WayPt - Snow values", &EditedNavigation::ms_bRenderDebug_ShowSnowValues),
    Toggle("WayPt - Lighting values", &EditedNavigation::ms_bRenderDebug_ShowLightingValues),
    Toggle("WayPtLnk - Link", &EditedNavigation::ms_bRenderDebug_WayPointLinkLink),
    Toggle("WayPtLnk - Span", &EditedNavigation::ms_bRenderDebug_WayPointLinkSpan),
    Toggle("Racing Lines", &EditedNavigation::ms_bRenderDebug_RacingLine),
    Toggle("Safe Racing Lines", &EditedNavigation::ms_bRenderDebug_SafeRacingLine),
    Toggle("Smooth Edges", &EditedNavigation::ms_bRenderDebug_SmoothEdges),
    Toggle("3D Racing Lines TEST", &EditedNavigation::ms_bRenderDebug_3DRacingLine),
    Toggle("Track Markers", &EditedNavigation::ms_bRenderDebug_TrackMarkers),
    Toggle("Surface flags", &EditedNavigation::ms_bRenderDebug_SurfaceFlags),
    Toggle("Blockers", &EditedNavigation::ms_bRenderDebug_Blockers),
    Toggle("Bad data warning", &EditedNavigation::ms_bRenderDebug_FlashingWarning),
    Toggle("Spatial groups", &EditedNavigation::ms_bRenderDebug_SpatialGroups),
    Toggle("Track marker waypt link", &EditedNavigation::ms_bRenderDebug_TrackMarkerWaypointLinks),
};
// "Racing line" uses the Whole without limits, while "Range" is held to 1 to 64. The toggles,
// numbers and modes are static and can be set at any time; the speed, line and reset actions go
// through OnNavigation and need a current navigation.
const Row kAISpeedEditor[] = {
    Toggle("Edit racing line speeds", &EditedNavigation::ms_bEditRacingLineSpeeds),
    Whole("Racing line", &EditedNavigation::ms_iEditRacingLine),
    Whole("Range", &EditedNavigation::ms_iEditRacingLineRange, 1, 64),
    Action("Mode: smoothed", EditMode<EditedNavigation::EDITMODE_SMOOTHED>),
    Action("Mode: linear", EditMode<EditedNavigation::EDITMODE_LINEAR>),
    Action("Mode: clamped", EditMode<EditedNavigation::EDITMODE_CLAMPED>),
    Action("Increase speed", OnNavigation<&EditedNavigation::EditIncTargetSpeed>),
    Action("Decrease speed", OnNavigation<&EditedNavigation::EditDecTargetSpeed>),
    Action("Previous racing line", OnNavigation<&EditedNavigation::EditPrevRacingLine>),
    Action("Next racing line", OnNavigation<&EditedNavigation::EditNextRacingLine>),
    Slider("Reset value", &EditedNavigation::ms_fEditRacingLineResetValue, 0.0f, 1.0f, 0.01f),
    Action("Reset racing line", OnNavigation<&EditedNavigation::EditResetRacingLine>),
    Toggle("Record human speeds", &EditedNavigation::ms_bEditRacingLineMode_RecordHumanSpeeds),
    Toggle("View all racing lines", &EditedNavigation::ms_bEditRacingLineMode_ViewAllWaypoints),
};

// A line of a profile's submenus, bound to a field of the profile: exactly
// one of the three members is set.
template <class Profile> struct ProfileRow {
    const char* label;
    // A pointer to a member rather than to a variable, so one table serves every profile of its
    // type: the real address exists only once AddProfileRows applies it to a particular profile.
    float Profile::*f = nullptr;
    // Looked at only when `f` is null.
    int32_t Profile::*i = nullptr;
    // Not tested before use: a row is taken as a bool when `f` and `i` are both null, so a row
    // that left all three null would apply a null member pointer.
    bool Profile::*b = nullptr;
    // The limits serve float and integer rows and are ignored for bools. Integer limits are stored
    // as floats and cast back later, which is exact for whole numbers up to 16,777,216.
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
};
// A submenu of a profile: `depth` 0 is a child of the profile's submenu,
// depth n a child of the last submenu of depth n - 1 (a chain).
template <class Profile> struct ProfileSection {
    const char* title;
    // Between 0 and 6, because AddProfiles stores each submenu at depth + 1 in an array of eight.
    // A table must start at depth 0, and a section of depth n needs one of depth n - 1 somewhere
    // before it, or its parent slot is still null.
    uint8_t depth;
    // A view of a row table, not a copy, so the table has to live as long as the section. The
    // tables in this namespace have static storage and meet that.
    std::span<const ProfileRow<Profile>> rows;
};

template <class P>
constexpr ProfileRow<P> F(const char* label, float P::*field, float minimum, float maximum, float step)
{
    // Values are matched by position, so their order must follow the declaration in ProfileRow:
    // label, the three pointers, then minimum, maximum and step.
    return {label, field, nullptr, nullptr, minimum, maximum, step};
}
template <class P> constexpr ProfileRow<P> I(const char* label, int32_t P::*field, int32_t minimum, int32_t maximum)
{
    // The limits -2 and 8 of "Relative To", for example, are kept as -2.0f and 8.0f, and
    // AddProfileRows turns them back into integers.
    return {label, nullptr, field, nullptr, static_cast<float>(minimum), static_cast<float>(maximum)};
}
template <class P> constexpr ProfileRow<P> B(const char* label, bool P::*field)
{
    return {label, nullptr, nullptr, field};
}

// Joins a shared table to one profile. The menu is given addresses inside that profile, so an edit
// changes the profile in place, and the object must stay where it is for as long as its rows
// exist.
template <class P> void AddProfileRows(SubMenu* menu, P& profile, std::span<const ProfileRow<P>> rows)
{
    for (const ProfileRow<P>& row : rows) {
        // The order of the tests sets the kind: float first, then integer, and bool for what is
        // left. Another kind of row needs its own test before the final branch.
        if (row.f != nullptr)
            DebugMenu::Float(menu, row.label, &(profile.*row.f), row.minimum, row.maximum, row.step);
        else if (row.i != nullptr)
            DebugMenu::Int(menu, row.label, &(profile.*row.i), static_cast<int32_t>(row.minimum),
                           static_cast<int32_t>(row.maximum));
        else
            DebugMenu::Bool(menu, row.label, &(profile.*row.b));
    }
}

// One submenu per profile of the list, labelled with its name and holding
// the sections; `extra` adds what is not a field of the profile.
template <class P>
void AddProfiles(SubMenu* parent, const char* title, P* list, std::span<const ProfileSection<P>> sections,
                 void (*extra)(SubMenu*) = nullptr)
{
    // Made before the profiles are counted, so an empty list still shows its title with nothing
    // below it.
    SubMenu* kind = DebugMenu::Menu(parent, title);
    // Taken once, when the menu is built; a profile that joins the list later gets no submenu from
    // this loop.
    const uint32_t count = AIProfileManager::Count(list);
    for (uint32_t index = 0; index < count; ++index) {
        // The result is cast back to P, the type of the list it was fetched from. It has to be
        // checked for null before anything else, since the submenu's label is read from the
        // profile.
        auto* profile = static_cast<P*>(AIProfileManager::FindByIndex(list, index));
        if (profile == nullptr)
            continue;
        SubMenu* menu = DebugMenu::Menu(kind, profile->m_szName);
        // Runs before the sections, so its rows head the profile's submenu. Of the four lists only
        // the general profiles pass a function here; for the others it is null.
        if (extra != nullptr)
            extra(menu);
        // Slot d holds the submenu under which a section of depth d is placed. Slot 0 is the
        // profile's own submenu and the other seven start as null. The array is declared inside
        // the loop, so no parent carries over from the previous profile.
        SubMenu* chain[8] = {menu};
        for (const ProfileSection<P>& section : sections) {
            SubMenu* sub = DebugMenu::Menu(chain[section.depth], section.title);
            // Remembered as the parent for the next depth. In kAggression, "Weapons" (0) goes
            // under slot 0 and fills slot 1, "Bullits" (1) goes under slot 1 and fills slot 2, and
            // so on to "Manual Rocket" (6), which fills slot 7, the last. "Revenge" (0) then
            // returns to slot 0 and so sits beside "Weapons".
            chain[section.depth + 1] = sub;
            AddProfileRows(sub, *profile, section.rows);
        }
    }
}

using Beh = AIProfile_Behaviour;
// The two ends of the timeout are separate rows with the same 0 to 60 range, so either can be
// changed without the menu consulting the other.
const ProfileRow<Beh> kBoosting[] = {
    F("Timeout min", &Beh::m_fBoostTimeoutMin, 0, 60, 1),
    F("Timeout max", &Beh::m_fBoostTimeoutMax, 0, 60, 1),
};
// Three lines share a label: the last two edit the near-any-human range.
const ProfileRow<Beh> kCatchup[] = {
    F("Range min", &Beh::m_fCatchupRangeMin, 0, 500, 1),
    F("Range max", &Beh::m_fCatchupRangeMax, 0, 1000, 10),
    F("Ply boosted timeout min", &Beh::m_fPlyBoostedCatchUpTimeoutMin, 0, 10, 0.1f),
    F("Ply boosted timeout max", &Beh::m_fPlyBoostedCatchUpTimeoutMax, 0, 10, 0.1f),
    F("Ply boosted timeout max", &Beh::m_fCatchupNearAnyHumanRangeMin, 0, 1000, 10),
    F("Ply boosted timeout max", &Beh::m_fCatchupNearAnyHumanRangeMax, 0, 1000, 10),
};
// "Aim ahead travel use real dis" is a yes-or-no choice held in an int32_t, so it is an integer
// row limited to 0 and 1; B accepts only bool members. The two travel adjustments accept negative
// figures, from -10000 to 10000 in tens.
const ProfileRow<Beh> kPack[] = {
    I("Relative To", &Beh::m_iRelativeTo, -2, 8),
    F("Aim ahead of player", &Beh::m_fAimAheadDistance, 0, 100, 1),
    F("Aim ahead slow down range", &Beh::m_fAheadSlowDownRange, 0, 500, 1),
    F("Aim ahead slow down mph", &Beh::m_fAheadSlowDownAmoutMPH, 0, 300, 1),
    F("Aim ahead slow down min", &Beh::m_fAheadSlowDownAmoutMin, 0, 1, 0.01f),
    F("Max catchup", &Beh::m_fMaxCatchup, 0, 1, 0.01f),
    F("Last lap slow down dist", &Beh::m_fLastLapSlowDownDist, 0, 1, 0.01f),
    F("Last lap slow down speed", &Beh::m_fLastLapSlowDownSpeed, 0, 1, 0.01f),
    F("Last lap slow down catch-up", &Beh::m_fLastLapSlowDownCatchup, 0, 1, 0.01f),
    F("Aim ahead travel adj good", &Beh::m_fAimAheadTravelAdjustmentGood, -10000, 10000, 10),
    F("Aim ahead travel adj bad", &Beh::m_fAimAheadTravelAdjustmentBad, -10000, 10000, 10),
    F("Aim ahead travel prog", &Beh::m_fAimAheadTravelRaceProgress, 0, 1, 0.01f),
    I("Aim ahead travel use real dis", &Beh::m_iAimAheadTravelAdjUseRealDist, 0, 1),
    F("Aim ahead travel dist", &Beh::m_fAimAheadTravelDistance, 0, 100000, 100),
};
const ProfileRow<Beh> kRacingLine[] = {
    F("Swap time min", &Beh::m_fSwapRacingLineTimeMin, 0, 120, 1),
    F("Swap time max", &Beh::m_fSwapRacingLineTimeMax, 0, 120, 1),
};
const ProfileRow<Beh> kHumanCatchup[] = {
    F("Range min", &Beh::m_fHumanCatchupRangeMin, 0, 9999, 1),
    F("Range max", &Beh::m_fHumanCatchupRangeMax, 0, 9999, 1),
    F("Max catchup", &Beh::m_fHumanCatchupMax, 0, 1, 0.01f),
};
// The chance is a fraction of 1 set in hundredths, so 0.25 stands for one in four. The same form
// is used for the other rows labelled as chances.
const ProfileRow<Beh> kStunts[] = {
    F("Air time min", &Beh::m_fStuntsAirTimeMin, 0, 5, 0.01f),
    F("Chance", &Beh::m_fStuntsChance, 0, 1, 0.01f),
    F("Timeout min", &Beh::m_fStuntsTimeoutMin, 0, 300, 1),
    F("Timeout max", &Beh::m_fStuntsTimeoutMax, 0, 300, 1),
};
// "Start flat-out time" edits m_fStartingDezozerTime; label and field share little, so a search
// for one does not lead to the other.
const ProfileRow<Beh> kStartingGrid[] = {
    F("Boost start chance", &Beh::m_fAIBoostStartChance, 0, 1, 0.01f),
    I("Max boost starters", &Beh::m_iAIMaxBoostStartRacers, 0, 8),
    F("Starting Accel Delay Max", &Beh::m_fStartingAccelDelayMax, 0, 1, 0.01f),
    F("Start flat-out time", &Beh::m_fStartingDezozerTime, 0, 60, 1),
};
// Bool rows have no range, so the label and the field are the whole entry.
const ProfileRow<Beh> kAbilities[] = {
    B("Can boost", &Beh::m_bCanUseBoost),        B("Can use gadgets", &Beh::m_bCanUseGadgets),
    B("Can drift", &Beh::m_bCanUseDrift),        B("Can boost start", &Beh::m_bCanBoostStart),
    B("Can slipstream", &Beh::m_bCanSlipStream),
};
// Each section has depth 0, so all of them hang directly under the profile, in the order given
// here. A new row table shows up in the menu only once it is listed here.
const ProfileSection<Beh> kBehaviour[] = {
    {"Boosting", 0, kBoosting},
    {"Catchup", 0, kCatchup},
    {"Pack", 0, kPack},
    {"Racing line", 0, kRacingLine},
    {"Human catchup", 0, kHumanCatchup},
    {"Stunts", 0, kStunts},
    {"Starting grid", 0, kStartingGrid},
    {"AI Abilities", 0, kAbilities},
};

using Gen = AIProfile_General;
// The range is entered as a negative number, from -500 up to 0, whereas the sideways limit is
// positive.
const ProfileRow<Gen> kBehindIcons[] = {
    F("Range Racers", &Gen::m_fRangeRacers, -500, 0, 1),
    F("Side", &Gen::m_fSide, 0, 100, 1),
};
// The beeps are whole numbers and use I; the timeouts, lengths, pauses and the chance are floats
// and use F. Lengths and pauses move in hundredths, the timeouts in whole units.
const ProfileRow<Gen> kHorn[] = {
    F("Timeout min", &Gen::m_fHornTimeoutMin, 0, 300, 1), F("Timeout max", &Gen::m_fHornTimeoutMax, 0, 300, 1),
    I("Beeps min", &Gen::m_iHornBeepsMin, 0, 10),         I("Beeps max", &Gen::m_iHornBeepsMax, 0, 10),
    F("Length min", &Gen::m_fHornLengthMin, 0, 5, 0.01f), F("Length max", &Gen::m_fHornLengthMax, 0, 5, 0.01f),
    F("Pause min", &Gen::m_fHornPauseMin, 0, 5, 0.01f),   F("Pause max", &Gen::m_fHornPauseMax, 0, 5, 0.01f),
    F("Chance", &Gen::m_fHornChance, 0, 1, 0.01f),
};
// Lists only what is stored in the profile. The "General control" submenu seen beside these
// sections comes from AddGeneralControl, which AddMenu_AI passes to AddProfiles.
const ProfileSection<Gen> kGeneral[] = {{"Racer behind icons", 0, kBehindIcons}, {"Horn", 0, kHorn}};

// Every general profile's "General control" edits the same four boost
// tweaks.
void AddGeneralControl(SubMenu* profile)
{
    struct Boost {
        const char* label;
        // Looked up by name in RacerTweaks. A name that is not found costs the menu that one row
        // and nothing else, so a spelling slip shows up as a missing line.
        const char* tweak;
        // The step is per row, while the range of 0.01 to 16 is fixed in the loop below for all
        // four.
        float step;
    };
    static const Boost kBoosts[] = {
        {"Boost Multiplier", "Boost_MaxAngVelocityMultiplier_Normal", 0.01f},
        {"Boost Jolt Time", "Boost_InitialJoltTimeLength_Normal", 0.01f},
        {"Boost Torque Base", "Boost_TorqueMul_Base_Normal", 0.05f},
        {"Boost Torque ExtraJolt", "Boost_TorqueMul_ExtraJolt_Normal", 0.05f},
    };
    // Created once per general profile, so the same tweak has a row under every one of them, and
    // an edit made under one profile holds for the others as well.
    SubMenu* control = DebugMenu::Menu(profile, "General control");
    // A tweak that can't be found is passed over. The row is bound to the value's float member, so
    // only tweaks that hold a float belong in the list above.
    for (const Boost& boost : kBoosts)
        if (RacerTweaks::Value* value = RacerTweaks::Find(boost.tweak); value != nullptr)
            DebugMenu::Float(control, boost.label, &value->f, 0.01f, 16.0f, boost.step);
    // Outside the loop, so the action is offered even when none of the tweaks is found. It gets no
    // context and therefore can't tell which profile it was chosen under.
    DebugMenu::Function(control, "Calc Performance", CalcPerformance, nullptr);
}

using Agg = AIProfile_Aggression;
// Speeds here are in metres per second, as the label says, whereas the pack and drift tables have
// rows in miles per hour.
const ProfileRow<Agg> kWeapons[] = {
    F("Timeout min", &Agg::m_fWeaponTimeoutMin, 0, 60, 1),
    F("Timeout max", &Agg::m_fWeaponTimeoutMax, 0, 60, 1),
    F("Speed min (mps)", &Agg::m_fWeaponSpeedMpsMin, 0, 100, 1),
    F("Chance", &Agg::m_fWeaponFireChance, 0, 1, 0.01f),
    F("Used Delay Attacks", &Agg::m_fWeaponUsedDelayAttacks, 0, 60, 1),
    F("Dump time", &Agg::m_fWeaponDumpTimeout, 0, 300, 1),
    F("Front/Back Dump time", &Agg::m_fWeaponFrontBackDumpTimeout, 0, 300, 1),
    F("Lockon Timeout multiplier", &Agg::m_fWeaponLockonTimeoutMultiplier, 0, 10, 0.1f),
    F("Multishot pause time", &Agg::m_fWeaponMultishotPauseTime, 0, 10, 0.1f),
    F("Triple shot chance", &Agg::m_fTripleShotChance, 0, 1, 0.01f),
};
// The aim of one weapon kind: field of view, blocked width, reach.
#define KART_AIM_ROWS(Kind)                                                                                            \
    F("FOV deg", &Agg::m_fWeapon##Kind##FOVdeg, 0, 90, 1),                                                             \
        F("Blocked width (m)", &Agg::m_fWeapon##Kind##BlockedWidth, 0, 20, 1),                                         \
        F("Forwards min", &Agg::m_fWeapon##Kind##ForwardsMin, 0, 100, 1),                                              \
        F("Forwards max", &Agg::m_fWeapon##Kind##ForwardsMax, 0, 1000, 10),                                            \
        F("Backwards min", &Agg::m_fWeapon##Kind##BackwardsMin, -100, 0, 1),                                           \
        F("Backwards max", &Agg::m_fWeapon##Kind##BackwardsMax, -1000, 0, 10)
// The macro pastes its argument into six field names, so "FOV deg" here edits
// m_fWeaponMissileFOVdeg. The menu title and the word in the fields differ: "Bullits" goes with
// Missile.
const ProfileRow<Agg> kBullits[] = {KART_AIM_ROWS(Missile)};
// "Rockets" goes with the HomingMissile fields; the manual rocket has fields and a table of its
// own.
const ProfileRow<Agg> kRockets[] = {KART_AIM_ROWS(HomingMissile)};
// Backward distances are negative, and "min" means the end nearer zero: "Backwards min" runs from
// -100 to 0 and "Backwards max" from -1000 to 0, mirroring the forward ranges of 0 to 100 and 0 to
// 1000.
const ProfileRow<Agg> kMines[] = {KART_AIM_ROWS(Mine)};
// The last use of the macro, which is undefined right after; a table for another weapon kind has
// to be placed above that point.
const ProfileRow<Agg> kGrenades[] = {KART_AIM_ROWS(Grenade)};
#undef KART_AIM_ROWS
// Has a range and no aim fields, so it is written out instead of using the macro.
const ProfileRow<Agg> kSuperHorn[] = {F("Range", &Agg::m_fWeaponHornRange, 0, 250, 1)};
// "Tgt Req Max" is a whole number from 0 to 7; the ranges, abort times and the time for lowering
// it are floats that move by 1.
const ProfileRow<Agg> kManualRocket[] = {
    F("Safe Range", &Agg::m_fWeaponManualRocketSafeRange, 0, 250, 1),
    F("Blast Radius", &Agg::m_fWeaponManualRocketBlastRadius, 0, 250, 1),
    F("Abort Time Min", &Agg::m_fWeaponManualRocketAbortTimeMin, 0, 30, 1),
    F("Abort Time Max", &Agg::m_fWeaponManualRocketAbortTimeMax, 0, 30, 1),
    I("Tgt Req Max", &Agg::m_iWeaponManualRocketTgtReqMax, 0, 7),
    F("Lower Tgt Req Time", &Agg::m_fWeaponManualRocketLowerTgtReqTime, 0, 10, 1),
};
const ProfileRow<Agg> kRevengeChance[] = {F("Chance", &Agg::m_fRevengeFireChance, 0, 1, 0.01f)};
// Each weapon submenu sits inside the one before it.
const ProfileSection<Agg> kAggression[] = {
    {"Weapons", 0, kWeapons},
    {"Bullits", 1, kBullits},
    {"Rockets", 2, kRockets},
    {"Mines", 3, kMines},
    {"Grenades", 4, kGrenades},
    {"Super Horn", 5, kSuperHorn},
    {"Manual Rocket", 6, kManualRocket},
    {"Revenge", 0, kRevengeChance},
};

using Han = AIProfile_Handling;
// Distances while jumping can be set as far as 500, while the ordinary target distances stop at
// 200.
const ProfileRow<Han> kSteering[] = {
    F("Target time", &Han::m_fSteeringTargetTime, 0, 5, 0.1f),
    F("Target dist min", &Han::m_fSteeringTargetDistMin, 0, 200, 1),
    F("Target dist max", &Han::m_fSteeringTargetDistMax, 0, 200, 1),
    F("Target blend", &Han::m_fSteeringTargetBlend, 0, 1, 0.01f),
    F("Steering scale factor", &Han::m_fSteeringScaleFactor, 0, 100, 0.1f),
    F("Drifting extra dist", &Han::m_fSteeringDriftingExtraDist, 0, 100, 1),
    F("Jumping min dist", &Han::m_fSteeringJumpingMinDist, 0, 500, 1),
    F("Jumping dist inc", &Han::m_fSteeringJumpingDistInc, 0, 100, 1),
    F("Jumping dist max", &Han::m_fSteeringJumpingDistMax, 0, 500, 1),
};
// The menu speaks of "Stuck recovery" but the fields are called Trapped, which is the word to
// search for in the profile.
const ProfileRow<Han> kStuck[] = {
    F("Speed min (mps)", &Han::m_fTrappedSpeedMpsMin, 0, 10, 0.1f),
    F("Speed max (mps)", &Han::m_fTrappedSpeedMpsMax, 0, 10, 0.1f),
    F("Timeout", &Han::m_fTrappedTimeout, 0, 20, 1),
};
// Speeds are in miles per hour here, unlike those in kStuck just above, which are in metres per
// second.
const ProfileRow<Han> kDriftChoice[] = {
    F("Drift ignore chance", &Han::m_fDriftIgnoreChance, 0, 1, 0.01f),
    F("Drift steering scale factor", &Han::m_fDriftSteeringScaleFactor, 0, 100, 0.1f),
    F("Drift min speed (mph)", &Han::m_fDriftMinSpeedMPH, 0, 500, 1),
    F("Drift abort speed (mph)", &Han::m_fDriftAbortSpeedMPH, 0, 500, 1),
};
// The steer threshold is the one row here that reaches below zero, from -1 to 1.
const ProfileRow<Han> kAcceleration[] = {
    F("Look ahead time", &Han::m_fAccelLookAheadTime, 0, 60, 0.1f),
    F("Look ahead dist min", &Han::m_fAccelLookAheadDistMin, 0, 100, 1),
    F("Look ahead dist max", &Han::m_fAccelLookAheadDistMax, 0, 1000, 1),
    F("Abort for jump time", &Han::m_fDriftAbortForJumpTime, 0, 10, 0.1f),
    F("Abort wrong way steer threshold", &Han::m_fDriftAbortWrongWaySteerThreshold, -1, 1, 0.01f),
    F("Abort wrong way time", &Han::m_fDriftAbortWrongWayTime, 0, 10, 0.01f),
};
const ProfileRow<Han> kDriftTime[] = {
    F("Time min", &Han::m_fDriftTimeMin, 0, 10, 0.1f),
    F("Time max", &Han::m_fDriftTimeMax, 0, 10, 0.1f),
};
// The drift rows form two sections that share a title, kDriftChoice before "Acceleration" and
// kDriftTime after it.
const ProfileSection<Han> kHandling[] = {
    {"Steering", 0, kSteering},         {"Stuck recovery", 0, kStuck}, {"Drifting", 0, kDriftChoice},
    {"Acceleration", 0, kAcceleration}, {"Drifting", 0, kDriftTime},
};

const Row kGraphicsDebug[] = {
    Toggle("Show Host AI", &BKTHost::ms_bShowHostDebugData),
    Toggle("show debug stats", &RaceManager::g_bShowDebugStats),
    Toggle("show debug data", &RaceManager::g_bShowDebugData),
    Toggle("show debug HUD", &RaceManager::g_bShowDebugHud),
    Toggle("Wireframe", &KoGlobalRenderState::ms_bWireFrameRender),
};
// Repeats the nine collision switches of kCheats on the same flags and adds the one for normals,
// which kCheats lacks.
const Row kGraphicsVisibility[] = {
    Toggle("show triggers", &TriggerManager::s_bDebugRender),
    Toggle("show editor only triggers", &TriggerManager::s_bEditorDebugRender),
    Toggle("hide circuit", &RaceManager::g_bHideCircuit),
    Toggle("hide racer models", &RaceManager::g_bHideRacerModels),
    Toggle("show collision prims", &RaceManager::g_bShowCollision),
    Toggle("---collision: show Track", &RaceManager::g_bShowCollisionTrack),
    Toggle("---collision: show Items", &RaceManager::g_bShowCollisionItems),
    Toggle("---collision: show Racers", &RaceManager::g_bShowCollisionRacers),
    Toggle("---collision: show world as wire", &RaceManager::g_bShowCollisionAsWire),
    Toggle("---collision: colour by angle", &RaceManager::g_bShowCollisionColourByAngle),
    Toggle("---collision: colour by hz angle", &RaceManager::g_bShowCollisionColourByHorizAngle),
    Toggle("---collision: normals", &RaceManager::g_bShowCollisionNormals),
    Toggle("show ITEM collision AABB/COM/etc", &RaceManager::g_bShowCollisionExtra),
    Toggle("Show logic collision extents prims", &RaceManager::g_bShowLogicCollisionExtents),
};
// These switches work in the negative: turning one on hides that class of primitive, so with all
// five off none is hidden by them.
const Row kGraphicsRendering[] = {
    Toggle("Hide Lit Prims", &KoRenderPrimitive::ms_bHideLitPrimitivesEnabled),
    Toggle("Hide Self Illum prims", &KoRenderPrimitive::ms_bHideSelfIllumPrimitivesEnabled),
    Toggle("Hide DXT1 prims", &KoRenderPrimitive::ms_bHideDXT1PrimitivesEnabled),
    Toggle("Hide Transparent prims", &KoRenderPrimitive::ms_bHideTransparentPrimitivesEnabled),
    Toggle("Hide TexMtx prims", &KoRenderPrimitive::ms_bHideTexMatrixPrimitivesEnabled),
};
// Laid out in the order of use: fetch the colour, adjust it, write it back. The sliders reach from
// -1 to 1, so a component may be made negative.
const Row kShadowColour[] = {
    Action("Get shadow colour", GetCurrentShadowColour),     Slider("red", &g_shadowColour[0], -1.0f, 1.0f, 0.01f),
    Slider("green", &g_shadowColour[1], -1.0f, 1.0f, 0.01f), Slider("blue", &g_shadowColour[2], -1.0f, 1.0f, 0.01f),
    Action("Set shadow colour", SetNewShadowColour),
};
// Kept as its own table because AddMenu_Graphics places it between switches that belong to the
// application and may be absent.
const Row kGraphicsTail[] = {
    Toggle("show performance", &RaceManager::g_bShowPerformance),
    Toggle("show HUD", &RaceManager::g_bShowHud),
    Toggle("fast rendering", &RaceManager::g_bFastRendering),
};

// The special-move effect whose waves show only their envelope's end.
constexpr uint32_t kSustainOnlyEffect = 0x608AB89A;
// The waves of an effect that get a submenu, with their labels.
constexpr struct {
    // An index into the effect's m_wave array, so each value listed must be a valid position
    // there. Waves that are not listed get no submenu.
    uint32_t index;
    const char* label;
} kWaves[] = {{0, "Wave 0"}, {2, "Wave 2"}};

// Binds rows to the wave itself, so an edit takes hold in the effect without a copy being written
// back. Every wave gets the four common rows; after them come two more when `sustainOnly` is set
// and eight otherwise, making six or twelve in all.
void AddWave(SubMenu* effectMenu, const char* label, EffectsWave& wave, bool sustainOnly)
{
    SubMenu* menu = DebugMenu::Menu(effectMenu, label);
    ADSREnvelope& envelope = wave.m_ADSREnvelope;
    // Can't be a static table, because the addresses differ for each wave. A local array is
    // enough: AddRows reads it before returning and passes on only the targets, which lie in the
    // wave and not on the stack.
    const Row common[] = {
        Toggle("Enable", &wave.m_enableWave),
        Slider("Frequency", &wave.m_frequency, 0.0f, 20.0f, 0.01f),
        Slider("Magnitude", &wave.m_magnitude, 0.0f, 5.0f, 0.01f),
        Whole("Octaves", &wave.m_iOctaves),
    };
    AddRows(menu, common);
    if (sustainOnly) {
        // The lower limit of sustain is -0.1 here, against 0 in the full set below.
        const Row rows[] = {
            Slider("ADSR - Sustain", &envelope.m_sustain, -0.1f, 5.0f, 0.01f),
            Slider("ADSR - Release", &envelope.m_release, 0.0f, 5.0f, 0.01f),
        };
        AddRows(menu, rows);
        // Leaves before the full set, which has its own sustain and release rows; going on would
        // list both twice.
        return;
    }
    // Sustain and sustain level are two separate fields of the envelope that happen to share the
    // range of 0 to 5.
    const Row rows[] = {
        Slider("Phase", &wave.m_phase, 0.0f, 1.0f, 0.1f),
        Slider("Frequency Persist", &wave.m_fFreqPersistance, 0.0f, 10.0f, 0.1f),
        Slider("Magnitude Persist", &wave.m_fMagPersistance, 0.0f, 1.0f, 0.01f),
        Slider("ADSR - Attack", &envelope.m_attack, 0.0f, 5.0f, 0.01f),
        Slider("ADSR - Decay", &envelope.m_decay, 0.0f, 5.0f, 0.01f),
        Slider("ADSR - Sustain", &envelope.m_sustain, 0.0f, 5.0f, 0.01f),
        Slider("ADSR - Release", &envelope.m_release, 0.0f, 5.0f, 0.01f),
        Slider("ADSR - Sustain level", &envelope.m_sustainLevel, 0.0f, 5.0f, 0.01f),
    };
    AddRows(menu, rows);
}

// The racer number is a template argument because AddRows passes actions a null context.
// AddRevengeTo<2>, for example, calls Racer::DebugAddRevengeToRacer(2) on every press.
template <uint32_t kRacer> void AddRevengeTo(void*) { Racer::DebugAddRevengeToRacer(kRacer); }

// Racers 0 to 3 have a row each; a further racer needs its own instance of AddRevengeTo. The
// lambda is there to fit a function without parameters to the callback form. The blank rows are
// spacers, and the last one parts these rows from the submenus that AddMenu_Revenge appends.
const Row kRevenge[] = {
    Toggle("Debug Draw Revenge", &Racer::ms_bRevengeDebugRender),
    Toggle("ShowRespotMesh", &RaceManager::g_bShowRespot),
    Action("Add Revenge To Racer 0", AddRevengeTo<0>),
    Action("Add Revenge To Racer 1", AddRevengeTo<1>),
    Action("Add Revenge To Racer 2", AddRevengeTo<2>),
    Action("Add Revenge To Racer 3", AddRevengeTo<3>),
    Action("ForceRevengeEndPlaying Racer 0", [](void*) { Racer::DebugForceRevengeEndPlaying(); }),
    Blank(),
    Slider("Time Before First Revenge Allowed", &RaceManager::g_fInitialRevengeTimeout, 1, 180, 1),
    Slider("Minimum Timeout between Revenges", &RaceManager::g_fInterRevengeTimeout, 1, 180, 1),
    Toggle("Permanant Revenge", &Racer::g_bPermanentRevenge),
    Blank(),
};
// Shown as "> Revenge Grumbolo", although the variables belong to Revenge_Frogs.
const Row kRevengeGrumbolo[] = {
    Slider("AnimLengthThreshold", &Revenge_Frogs::ms_fLeapAnimLengthThreshold, 0, 2, 0.1f),
    Slider("LeapAnimFrames", &Revenge_Frogs::ms_fLeapAnimFrames, 0, 120, 1),
};
// The range starts at 1, so the menu does not offer a steering speed of zero.
const Row kRevengeSuperKivo[] = {
    Slider("RailsSteerSpeed", &Revenge_SuperKivo::s_RailsSteerSpeed, 1, 10, 0.1f),
};
// Both "Radius Max" rows carry one label: the conga camera's offset, then
// the capture radius.
const Row kRevengeCumbio[] = {
    Slider("Radius Max", &Revenge_CumbioParty::s_maxCongaCameraOffsetMetres, 0, 100, 1),
    Slider("Radius Max", &Revenge_CumbioParty::s_fCaptureRadius, 0, 1000, 1),
    Slider("MaracoSteerSpeed", &Revenge_CumbioParty::s_fMaracoRailsSteerSpeed, 0.01f, 1, 0.01f),
    Slider("Conga Gap", &Revenge_CumbioParty::s_fCongaGap, 0, 1000, 1),
    Slider("CongaSteerInterpSpeed", &CongaRacer::s_fRailsSteeringSpeed, 0, 10, 0.1f),
};
// Each move's submenu with the tuning it has.
struct RevengeSubmenu {
    const char* name;
    // May be empty, as for "> Revenge Fenn": AddRows then has nothing to loop over, and the
    // submenu appears with its title alone.
    std::span<const Row> rows;
};
// The order here is the order in the menu. To give a move its first tuning rows, write a table
// above and name it here in place of the empty braces.
const RevengeSubmenu kRevengeMoves[] = {
    {"> Revenge SuperOrbitop", {}}, {"> Revenge Grumbolo", kRevengeGrumbolo}, {"> Revenge SuperKivo", kRevengeSuperKivo},
    {"> Revenge Fenn", {}},         {"> Revenge Cumbio", kRevengeCumbio},     {"> Revenge Wingpod", {}},
    {"> Revenge Ridgeclaw", {}},
};

// The shadow light of the "Default" group; null when there is none. With no
// "Default" group the current group is left as it is.
KoLightData* DefaultShadowLight()
{
    // Has a side effect: when the group is found it becomes the manager's current one, so even
    // reading the colour switches the current group.
    if (KoLightGroup* group = KoLightManager::GetLightGroup(Hash("Default")); group != nullptr)
        KoLightManager::SetCurrentLightGroup(group);
    // Asked of the manager again instead of using `group`, so without a "Default" group the search
    // goes on in whatever group is current.
    KoLightGroup* current = KoLightManager::GetCurrentLightGroup();
    // HasShadowLight must be asked before slot 0 is read, because that slot is taken as the shadow
    // light only when it says so. A null result makes both colour actions do nothing.
    return current != nullptr && current->HasShadowLight() ? current->m_Lights[0].m_pLight : nullptr;
}

} // namespace

// Needs the root to exist already. Nodes are appended as they are made, so the sequence of calls
// is the layout: the main table, the extra prims, the output channels, then the closing rows.
void DebugMenuSetup::AddMenu_ShowStuff()
{
    SubMenu* menu = AddMenu(DebugMenu::GetRoot(), "Show stuff", kShowStuff);
    AddMenu(menu, "I want extra debug prims!!!", kExtraDebugPrims);
    // One line per output channel, its mask carried as the context.
    SubMenu* tty = DebugMenu::Menu(menu, "TTY Output");
    // The channels are listed by the output system's own count, so a channel added there gets a
    // line without a change here.
    for (int i = 0; i < NumTTYTypes(); ++i) {
        const TTYType* channel = GetTTYType(i);
        // Built directly because AddRows can't supply a context. The pointer is the mask itself
        // and not an address: a mask of 4 travels as the pointer value 4, and the action has to
        // cast it back and must not dereference it.
        DebugMenu::Function(tty, channel->name, ToggleTTYOutputAction,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(channel->mask)));
    }
    AddRows(menu, kShowStuffEnd);
}

// The profile submenus are made from the lists as they stand at this moment, so the profiles have
// to be loaded before the menu is set up in order to appear.
void DebugMenuSetup::AddMenu_AI()
{
    SubMenu* ai = DebugMenu::Menu(DebugMenu::GetRoot(), "AI");
    AddMenu(ai, "AI View", kAIView);
    AddMenu(ai, "Debug info", kAIDebugInfo);
    AddMenu(ai, "Tools", kAITools);
    AddMenu(ai, "Speed editor", kAISpeedEditor);
    // The profile type is spelled out because it can't be deduced from the section array, which
    // first has to be converted to a span.
    AddProfiles<Beh>(ai, "Profiles - Behaviour", AIProfileManager::ms_pBehaviors, kBehaviour);
    AddProfiles<Gen>(ai, "Profiles - General", AIProfileManager::ms_pGeneral, kGeneral, AddGeneralControl);
    AddProfiles<Agg>(ai, "Profiles - Aggression", AIProfileManager::ms_pAggression, kAggression);
    AddProfiles<Han>(ai, "Profiles - Handling", AIProfileManager::ms_pHandling, kHandling);
}

// Mixes rows for this program's own variables with rows for switches the application supplies
// through its hooks. Each hook may be null, in which case its row is left out and the rows after
// it move up.
void DebugMenuSetup::AddMenu_Graphics()
{
    // Kept in the class so that the submenu can be reached after the set-up; it also serves as the
    // parent for everything below.
    s_pMenuGraphics = DebugMenu::Menu(DebugMenu::GetRoot(), "Graphics");
    // The hooks are consulted only while the menu is being built, so the application must fill
    // them in beforehand; one set later gets no row.
    const DevToolsAppHooks& app = GetDevToolsAppHooks();
    // The display's timing bars lead the debug switches.
    SubMenu* debug = AddMenu(s_pMenuGraphics, "> Debug", {});
    if (app.showTimingBars != nullptr)
        DebugMenu::Bool(debug, "Show Profile Bars", app.showTimingBars);
    // Added by a separate call because rows are appended: had the table been given to AddMenu
    // above, the timing-bar switch would come after it.
    AddRows(debug, kGraphicsDebug);
    AddMenu(s_pMenuGraphics, "> Visibility", kGraphicsVisibility);
    // The pointer is kept because "> Shadow colour" is nested in this submenu, below its five
    // switches.
    SubMenu* rendering = AddMenu(s_pMenuGraphics, "> Rendering", kGraphicsRendering);
    AddMenu(rendering, "> Shadow colour", kShadowColour);
    if (app.showFps != nullptr)
        DebugMenu::Bool(s_pMenuGraphics, "Show Fps", app.showFps);
    if (app.showUpdateTime != nullptr)
        DebugMenu::Bool(s_pMenuGraphics, "Show update time", app.showUpdateTime);
    AddRows(s_pMenuGraphics, kGraphicsTail);
    if (app.showRenderMetrics != nullptr)
        DebugMenu::Bool(s_pMenuGraphics, "show render metrics", app.showRenderMetrics);
    if (app.drawAlphaObjects != nullptr)
        DebugMenu::Bool(s_pMenuGraphics, "render alpha objects", app.drawAlphaObjects);
    // Bound to a variable of Racer and not to a hook, so there is no pointer to test and the row
    // is present in every build-up of the menu.
    DebugMenu::Bool(s_pMenuGraphics, "particle test button Active", &Racer::g_bParticleTestButtonActive);
}

// Describes the first race camera's effects as they are at the time of the call. The rows point
// into those effects, so the subtree has to be taken down and built again when the effects change,
// as CameraEffectsMenu does.
void DebugMenuSetup::AddMenu_Wobble(const char* name)
{
    // Made before the camera is tested, so without a camera an empty submenu remains, which can
    // still be found and removed by its name.
    SubMenu* menu = DebugMenu::Menu(DebugMenu::GetRoot(), name);
    const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[0];
    if (camera == nullptr)
        return;
    for (uint32_t index = 0; index < camera->GetNumEffects(); ++index) {
        RacerCameraEffect* effect = camera->GetEffectByIndex(index);
        // An index without an effect is skipped instead of ending the loop, so the effects after
        // it still get their submenus.
        if (effect == nullptr)
            continue;
        // An effect without a name gets an empty label; its waves can still be reached.
        SubMenu* effectMenu = DebugMenu::Menu(menu, effect->m_szName != nullptr ? effect->m_szName : "");
        // Two submenus per effect, for waves 0 and 2. The effect's type, and not the wave, decides
        // between the short and the full list, so both waves of an effect get the same rows.
        for (const auto& wave : kWaves)
            AddWave(effectMenu, wave.label, effect->m_wave[wave.index], effect->m_Type == kSustainOnlyEffect);
    }
}

// The submenus of the moves come after the whole of kRevenge, and so below its closing blank line.
void DebugMenuSetup::AddMenu_Revenge()
{
    SubMenu* menu = AddMenu(DebugMenu::GetRoot(), "Revenge", kRevenge);
    for (const RevengeSubmenu& move : kRevengeMoves)
        AddMenu(menu, move.name, move.rows);
}

void GetCurrentShadowColour(void*)
{
    // When no shadow light is found, the three floats keep what they held, so an edit in progress
    // is not lost.
    if (const KoLightData* light = DefaultShadowLight(); light != nullptr) {
        // x, y and z of the light's colour serve as red, green and blue; the fourth component is
        // not read.
        g_shadowColour[0] = light->m_ShadowColour.x;
        g_shadowColour[1] = light->m_ShadowColour.y;
        g_shadowColour[2] = light->m_ShadowColour.z;
    }
}

void SetNewShadowColour(void*)
{
    // The whole colour is replaced, and its fourth component becomes 0 whatever it was before,
    // since the edited colour has only three parts. Without a shadow light the edited values
    // simply stay in g_shadowColour.
    if (KoLightData* light = DefaultShadowLight(); light != nullptr)
        light->m_ShadowColour = {g_shadowColour[0], g_shadowColour[1], g_shadowColour[2], 0.0f};
}
