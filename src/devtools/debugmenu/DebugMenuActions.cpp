/*
 * Each action changes shared static state: display switches, pause flags, the current camera, the
 * followed racer's bits, or a message queued for a racer. The view presets pass through
 * ShowTrackView or ShowNavigationView, which rewrite a whole group of switches so that the last
 * view chosen replaces the one before it. Edited values take another path: DebugValueChanged
 * hashes the node's label and UpdateDebugValue decides by that hash what to touch. Rebuilding the
 * debug primitives is the one deferred action; it raises a flag that RebuildDebugPrimsIfAsked
 * consumes.
 */
#include "devtools/debugmenu/DebugMenuActions.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_MixPreset.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "collision/body/CollidableBody.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/viewers/UpdatePause.h"
#include "engine/camera/KoCamera.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "items/manager/ItemManager.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerTweaks.h"
#include "resources/setup/SetupManager.h"
#include "track/nav/NavData.h"
#include "track/triggers/TriggerManager.h"

namespace {

// Set by the menu, run at the next frame boundary.
bool s_bRebuildDebugPrims = false;

// Invulnerability bits a developer can give the followed racer.
constexpr uint32_t kInvulnerableAttack = 0x8;
// The three masks are separate single bits (3, 7 and 11), so SetBit can change one and leave the
// others in the same word alone.
constexpr uint32_t kInvulnerablePush = 0x80;
constexpr uint32_t kInvulnerableGhost = 0x800;
// The preset applied when the mixer has none yet.
constexpr uint32_t kDefaultMixPreset = 0x033D0E80;

// A message to `racer` on the next message frame; nothing without one.
void SendTo(Racer* racer, MsgID message)
{
    if (racer != nullptr)
        MessageManager::Send(message, nullptr, racer, 0, 1);
}

// Null both without a race manager and when the manager has no such racer; SendTo makes the one
// check that covers both.
Racer* FirstHumanRacer()
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr ? race->GetFirstHumanRacer() : nullptr;
}

// The HUD needs two steps: the flag for the game's own state and the posted message for the
// front-end script. Changing only one would leave them disagreeing.
void SetDisplay(bool on)
{
    const DevToolsAppHooks& app = GetDevToolsAppHooks();
    // The app hooks are pointers to the app's own switches, and a null one is skipped.
    for (bool* shown : {app.showDebugPrims, app.showDebugText, app.showFps})
        if (shown != nullptr)
            *shown = on;
    RaceManager::g_bShowHud = on;
    PostHudShown(on);
}

// Other bits are kept: 0x88 with bit 0x80 off gives 0x08, and with it on stays 0x88.
void SetBit(uint32_t& bits, uint32_t bit, bool on) { bits = on ? bits | bit : bits & ~bit; }

// A track preset's switches: -1 leaves one as it is.
struct TrackView {
    // The presets fill these by position, so reordering or inserting a field changes the meaning
    // of each braced list below. Each int8_t is 0 for off, 1 for on, or -1.
    int8_t hideCircuit, collision, asWire, drivable, respot, surfaceSpeeds, triggers, editorTriggers;
    bool freeCamera;
};

// Any negative value leaves the target alone, which lets a preset keep a choice made by an earlier
// view.
void Apply(int8_t value, bool& target)
{
    if (value >= 0)
        target = value != 0;
}

void ShowTrackView(const TrackView& view)
{
    // Only the navigation overlay's master switch goes off; its individual switches keep their
    // values until the next navigation view writes them.
    Viff::NavData::Navigation::ms_bRenderDebug = false;
    // These get the same values here as in ShowNavigationView, so they do not depend on which kind
    // of view was shown before.
    RaceManager::g_bShowCollisionTrack = RaceManager::g_bShowCollisionItems = RaceManager::g_bShowCollisionRacers =
        true;
    RaceManager::g_bShowCollisionExtra = false;
    Apply(view.hideCircuit, RaceManager::g_bHideCircuit);
    Apply(view.collision, RaceManager::g_bShowCollision);
    Apply(view.asWire, RaceManager::g_bShowCollisionAsWire);
    Apply(view.drivable, RaceManager::g_bShowCollisionDrivable);
    Apply(view.respot, RaceManager::g_bShowRespot);
    Apply(view.surfaceSpeeds, RaceManager::g_bShowSurfaceSpeeds);
    Apply(view.triggers, TriggerManager::s_bDebugRender);
    Apply(view.editorTriggers, TriggerManager::s_bEditorDebugRender);
    // The camera is switched in both cases, so a game-camera preset also ends a free camera left
    // by an earlier view.
    if (view.freeCamera)
        BKTCameraManager::SwitchToFreeCam(nullptr);
    else
        BKTCameraManager::SwitchToGameCam(nullptr);
}

// Turns the display back on as well, since a screenshot preset may have left the text, primitives
// and HUD off.
void ShowWithDisplay(const TrackView& view)
{
    ShowTrackView(view);
    SetDisplay(true);
}

// The screenshot presets: the game paused with nothing drawn over it.
void HideForScreenshots(bool freeCamera)
{
    // The two -1 entries keep the wire and drivable choices, so they are still set when a later
    // view leaves them alone too.
    ShowTrackView({0, 0, -1, -1, 0, 0, 0, 0, freeCamera});
    DebugMenu::Show(false);
    GameTime::ms_bPausedUpdate = true;
    GameTime::ms_bFrameSteppingMode = false;
    SetDisplay(false);
}

// A navigation view's switches, in ShowNavigationView's order; -1 leaves
// one as it is.
struct NavigationView {
    // Entries left out of a braced list become 0, which switches those overlays off; leaving one
    // unchanged takes an explicit -1.
    int8_t switches[16];
};

// The surface kinds each surface view draws (bits of a waypoint's flags).
constexpr uint32_t kAllSurfaceKinds = 0xFFF;
// These masks pick bits 0 and 5 to 7 here, then 1 and 2, then 4 and 8 to 10. All of them lie
// inside kAllSurfaceKinds, which is bits 0 to 11.
constexpr uint32_t kGravitySurfaceKinds = 0xE1;
constexpr uint32_t kRespottingSurfaceKinds = 0x6;
constexpr uint32_t kAudioSurfaceKinds = 0x710;
// Bits 24 to 26 lie outside kAllSurfaceKinds, so the plain surface view's mask does not include
// them.
constexpr uint32_t kRestrictionSurfaceKinds = 0x7000000;

// The navigation views: each one kind of overlay of the navigation data over
// the world's collision, from the free camera.
void ShowNavigationView(const NavigationView& view)
{
    using Nav = Viff::NavData::Navigation;
    // Entry i here is driven by column i of the view tables, so a new overlay needs a pointer here
    // and a column in each table, at the same position.
    bool* const switches[] = {
        &Nav::ms_bRenderDebug_TriFaces,           &Nav::ms_bRenderDebug_TriEdges,
        &Nav::ms_bRenderDebug_TrisDodgyOnly,      &Nav::ms_bRenderDebug_TriUnlinkedEdges,
        &Nav::ms_bRenderDebug_WaypointPosition,   &Nav::ms_bRenderDebug_WaypointFromLinks,
        &Nav::ms_bRenderDebug_WayPointLinkSpan,   &Nav::ms_bRenderDebug_RacingLine,
        &Nav::ms_bRenderDebug_SmoothEdges,        &Nav::ms_bRenderDebug_SafeRacingLine,
        &Nav::ms_bRenderDebug_TrackMarkers,       &Nav::ms_bRenderDebug_SurfaceFlags,
        &Nav::ms_bRenderDebug_Blockers,           &Nav::ms_bRenderDebug_Errors,
        &Nav::ms_bRenderDebug_SpatialGroups,      &Nav::ms_bRenderDebug_TrackMarkerWaypointLinks,
    };
    // Catches a differing count only; two pointers swapped in the list would still compile and
    // drive the wrong overlays.
    static_assert(std::size(switches) == std::size(NavigationView{}.switches));
    Nav::ms_bRenderDebug = true;
    for (size_t i = 0; i < std::size(switches); ++i)
        Apply(view.switches[i], *switches[i]);
    // The track switches are written directly because ShowTrackView would clear the master
    // navigation switch set above.
    RaceManager::g_bHideCircuit = true;
    TriggerManager::s_bDebugRender = TriggerManager::s_bEditorDebugRender = false;
    RaceManager::g_bShowCollision = false;
    RaceManager::g_bShowCollisionTrack = RaceManager::g_bShowCollisionItems = RaceManager::g_bShowCollisionRacers =
        true;
    RaceManager::g_bShowCollisionExtra = RaceManager::g_bShowRespot = RaceManager::g_bShowSurfaceSpeeds = false;
    BKTCameraManager::SwitchToFreeCam(nullptr);
    SetDisplay(true);
}

// Columns, in the order of ShowNavigationView's switches: faces, edges,
// dodgy only, unlinked edges, waypoint position, from links, link span,
// racing line, smooth edges, safe racing line, track markers, surface flags,
// blockers, errors, spatial groups, marker-waypoint links.
constexpr NavigationView kTaggedAsTrack{{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0}};
// The only view that writes the errors column. The others hold -1 there, so errors switched on
// here stay on when another navigation view is chosen.
constexpr NavigationView kTrackErrors{{0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}};
constexpr NavigationView kTriMesh{{1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, -1, 0, 0}};
constexpr NavigationView kOutline{{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0}};
// Differs from kTriMesh in two columns: faces off and surface flags on.
constexpr NavigationView kSurface{{0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, -1, 0, 0}};

} // namespace

// This is whichever racer the camera has as its target, which need not be the local racer that
// TeleportRacer and KillRacerSpeed act on.
Racer* FollowedRacer()
{
    const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[0];
    return camera != nullptr ? camera->GetTarget() : nullptr;
}

void PostHudShown(bool shown)
{
    FEMessagePort::Post(Hash("RaceManager"), Hash("hud"), Hash(shown ? "HUD_SHOW" : "HUD_HIDE"));
}

void PauseOrResume(void*) { ToggleUpdatePause(); }

// Sets the opposite pair to HideForScreenshots: stepping on and the pause off.
void SingleStepLogic(void*)
{
    GameTime::ms_bFrameSteppingMode = true;
    GameTime::ms_bPausedUpdate = false;
}

// Puts the player's racer 10 units in front of the camera in use, at rest,
// and resumes the game behind it.
void TeleportRacer(void*)
{
    KoCamera* camera = KoCameraManager::GetCurrentCamera(-1);
    Racer* racer = RaceManager::GetLocalRacer(0);
    // Leaves before anything is changed, so the menu, the pause and the camera stay as they were.
    if (camera == nullptr || racer == nullptr)
        return;
    // Must come before the matrix and position are read, or the racer could be placed from an
    // outdated view.
    camera->BringUpToDate();
    const KoMatrix44& view = camera->m_ViewMat;
    // Taking z from each row reads the view matrix's third column, the camera's z axis in world
    // space. The axis is subtracted below: a camera at (0, 5, 0) with axis (0, 0, 1) puts the
    // racer at (0, 5, -10).
    const KoVector3 ahead(view.GetRowX().z, view.GetRowY().z, view.GetRowZ().z);
    racer->SetPosition(camera->m_Position - ahead * 10.0f);
    // The two speeds are stored apart from the velocity, so each is cleared; otherwise they would
    // still hold the speed from before the move.
    racer->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    racer->m_fSpeed = KoFloatInVec(0.0f);
    racer->m_fSpeedMPH = KoFloatInVec(0.0f);
    BKTCameraManager::SwitchToGameCam(nullptr);
    DebugMenu::Show(false);
    GameTime::ms_bPausedUpdate = false;
    GameTime::ms_bFrameSteppingMode = false;
}

void KillRacerSpeed(void*)
{
    if (Racer* racer = RaceManager::GetLocalRacer(0); racer != nullptr)
        racer->ResetCar();
}

void RespotRacer(void*) { SendTo(FollowedRacer(), MSG_RESPOT); }
void ChangeConfig(void*) {}
void CalcPerformance(void*) {}
void AIDebug_ReloadAIProfiles(void*) {}

// Sent to the followed racer rather than the first human one, so the revert can reach the same
// racer after the AI has taken it, provided the camera still follows it.
void AIDebug_AI_Takeover_Humans(void*) { SendTo(FollowedRacer(), MSG_HUMAN_TO_AI); }
void AIDebug_AI_Revert_to_Humans(void*) { SendTo(FollowedRacer(), MSG_AI_TO_HUMAN); }
// This and the next two go to the first human racer, whatever the camera is following.
void AIDebug_Force_Human_Disconnection(void*) { SendTo(FirstHumanRacer(), MSG_CONTROLLER_DISCONNECTED); }
void AIDebug_Force_Human_Reconnection(void*) { SendTo(FirstHumanRacer(), MSG_CONTROLLER_RECONNECTED); }
void AIDebug_Force_Human_To_Stop(void*) { SendTo(FirstHumanRacer(), MSG_DEBUG_FORCE_STOP); }

// "G" and "DG" only store the scales; this applies them.
void AIDebug_UpdateGravitySettings(void*)
{
    CollidableBody::SetGravity(CollidableBody::s_fGravityScale);
    CollidableBody::SetDoubleGravity(CollidableBody::s_fDoubleGravityScale);
}

void AIDebug_ReloadItemProfiles(void*)
{
    SetupManager::ReloadItemProfilesParams();
    // Runs after the reload so that the items' pointers are fixed up against the newly loaded
    // parameters.
    ItemManager::FixupAllItemResourcePointers();
}

// Read only when a test is started; editing it during a test does not start another.
int32_t g_iAudioSelfTest = 1;

void Audio_StartSelfTest(void*) { XoAudioInterface::StartTest(g_iAudioSelfTest); }

void Audio_StopSelfTest(void*) { XoAudioInterface::StopTest(); }

void Audio_ReloadMixGroups(void*)
{
    // The load comes first so that the preset looked up and applied below is taken after it.
    // Without an audio manager the file is still loaded, but no mix is applied.
    XoAudioInterface::LoadAudioXML("global\\mixpresets.xml", 1, nullptr, nullptr);
    XoAL1_AudioManager* audio = XoAudioInterface::m_AudioManager;
    if (audio == nullptr)
        return;
    XoAL1_MixPreset* preset = audio->GetCurrentMixPreset();
    if (preset == nullptr)
        preset = audio->GetMixPreset(kDefaultMixPreset);
    if (preset != nullptr)
        preset->ApplyMix();
}

// Asking several times before the frame boundary still gives a single rebuild.
void ForceLotsOfDebugPrims(void*) { s_bRebuildDebugPrims = true; }

void RebuildDebugPrimsIfAsked()
{
    if (!s_bRebuildDebugPrims)
        return;
    s_bRebuildDebugPrims = false;
    // The old batches are deleted before new ones are made, in that order.
    Debug_DeleteDebugPrims();
    Debug_InitDebugPrims(true);
}

void ShowCollisionDrivable(void*)
{
    // The colour-by-angle modes are cleared here because TrackView has no field for them, so
    // ShowTrackView would leave them on.
    RaceManager::g_bShowCollisionColourByAngle = RaceManager::g_bShowCollisionColourByHorizAngle = false;
    ShowWithDisplay({1, 1, 1, 1, 0, 0, 0, 0, true});
}
void ShowCollisionWire(void*) { ShowWithDisplay({1, 1, 1, 0, 0, 0, 0, 0, true}); }
// Writes 0 for wire and drivable rather than -1, so choosing it after ShowCollisionWire goes back
// to the non-wire form.
void ShowCollision(void*) { ShowWithDisplay({1, 1, 0, 0, 0, 0, 0, 0, true}); }
void ShowRespot(void*) { ShowWithDisplay({0, 0, -1, -1, 1, 0, 0, 0, true}); }
void ShowSurfaceSpeeds(void*) { ShowWithDisplay({1, 0, -1, -1, 0, 1, 0, 0, true}); }
void ShowTriggers(void*) { ShowWithDisplay({1, 0, -1, -1, 0, 0, 1, 0, true}); }
void ShowEditorTriggers(void*) { ShowWithDisplay({1, 0, -1, -1, 0, 0, 0, 1, true}); }
// The same switches as ReturnToGame but with the free camera, and the menu and pause are left
// alone.
void ShowGame(void*) { ShowWithDisplay({0, 0, -1, -1, 0, 0, 0, 0, true}); }

namespace {

// The surface view with only one family of surface kinds drawn.
void ShowSurfaceKinds(uint32_t kinds)
{
    // The order matters: ShowAI_Surface sets the mask to all kinds, so the narrower mask has to be
    // written after it.
    ShowAI_Surface(nullptr);
    Viff::NavData::NavWaypoint::ms_uiShowSurfaceFlags = kinds;
}

} // namespace

void ShowAI_TaggedAsTrack(void*) { ShowNavigationView(kTaggedAsTrack); }
void ShowAI_TrackErrors(void*) { ShowNavigationView(kTrackErrors); }
void ShowAI_TriMesh(void*) { ShowNavigationView(kTriMesh); }
void ShowAI_Outline(void*) { ShowNavigationView(kOutline); }
void ShowAI_Surface(void*)
{
    // Resets the mask a family view may have left; after the gravity view it goes from 0xE1 back
    // to 0xFFF.
    Viff::NavData::NavWaypoint::ms_uiShowSurfaceFlags = kAllSurfaceKinds;
    ShowNavigationView(kSurface);
}
void ShowAI_Surface_Gravity(void*) { ShowSurfaceKinds(kGravitySurfaceKinds); }
void ShowAI_Surface_Respotting(void*) { ShowSurfaceKinds(kRespottingSurfaceKinds); }
void ShowAI_Surface_Audio(void*) { ShowSurfaceKinds(kAudioSurfaceKinds); }
void ShowAI_Surface_Restrictions(void*) { ShowSurfaceKinds(kRestrictionSurfaceKinds); }

// Undoes a screenshot preset: the display returns, the pause ends and the game camera is used,
// whichever of the two was chosen.
void ReturnToGame(void*)
{
    ShowTrackView({0, 0, -1, -1, 0, 0, 0, 0, false});
    DebugMenu::Show(false);
    GameTime::ms_bPausedUpdate = false;
    GameTime::ms_bFrameSteppingMode = false;
    SetDisplay(true);
}

void HideStuffSoICanTakeScreenShots_FreeCam(void*) { HideForScreenshots(true); }
void HideStuffSoICanTakeScreenShots_GameCam(void*) { HideForScreenshots(false); }

void ToggleTTYOutputAction(void* context)
{
    // Goes through uintptr_t because a pointer wider than 32 bits cannot be cast straight to
    // uint32_t; only the low 32 bits are kept.
    ToggleTTYOutput(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context)));
}

// The label is the key, so renaming a menu item also means changing the string UpdateDebugValue or
// the tweaks compare with.
void DebugValueChanged(void*, DebugMenu::DebugMenuNode* node)
{
    if (node != nullptr && node->m_pName != nullptr)
        UpdateDebugValue(Hash(node->m_pName));
}

// The new value is already stored when this runs; the job here is to pass it on. Labels needing
// special handling are tested first and return, and what remains goes to the tweaks.
void UpdateDebugValue(uint32_t hash)
{
    Racer* racer = FollowedRacer();
    // The label of each switch and the bits it sets in the followed racer.
    struct Switch {
        const char* label;
        bool* value;
        // A pointer to member, so one loop can serve both the cheat word and the invulnerability
        // word.
        uint32_t Racer::*bits;
        uint32_t bit;
    };
    static const Switch kSwitches[] = {
        {"Low Rider", &Racer::g_bJumpCheat, &Racer::m_uCheats, Racer::kCheat_LowRider},
        {"Hop", &Racer::g_bHopCheat, &Racer::m_uCheats, Racer::kCheat_Hop},
        {"Invulnerable Attack", &Racer::g_bInvulnerableAttack, &Racer::m_uInvulnerabilityFlags, kInvulnerableAttack},
        {"Invulnerable Push", &Racer::g_bInvulnerablePush, &Racer::m_uInvulnerabilityFlags, kInvulnerablePush},
        {"Invulnerable Ghost", &Racer::g_bInvulnerableGhost, &Racer::m_uInvulnerabilityFlags, kInvulnerableGhost},
        {"Infinite Boost", &Racer::g_bInfiniteBoostCheat, &Racer::m_uCheats, Racer::kCheat_InfiniteBoost},
    };
    if (hash == Hash("Edit:")) {
        // Clamps the selection to 0 to 6 before the wheel tweaks are fetched: -1 becomes 0 and 9
        // becomes 6.
        if (RacerTweaks::Value* wheel = RacerTweaks::Find("EditWheel"); wheel != nullptr)
            wheel->i = wheel->i < 0 ? 0 : wheel->i > kLastWheelSelection ? kLastWheelSelection : wheel->i;
        RacerTweaks::GetWheelTweaks();
        return;
    }
    // Returns here so that this label is not passed on as a racer tweak.
    if (hash == Hash("show performance"))
        return;
    // The flight menu's decay item is labelled apart from the tweak it edits.
    if (hash == Hash("AirBrakeDecayTime"))
        hash = Hash("AirBrakeDecay");
    for (const Switch& s : kSwitches)
        if (hash == Hash(s.label)) {
            // With "Invulnerable Push" switched on, flags of 0x8 become 0x88. Without a racer the
            // static switch keeps its value but no bit is set, and the label still counts as
            // handled.
            if (racer != nullptr)
                SetBit(racer->*s.bits, s.bit, *s.value);
            return;
        }
    // The edit has already changed the flag, so only the front-end script remains to be told.
    if (hash == Hash("show HUD")) {
        PostHudShown(RaceManager::g_bShowHud);
        return;
    }
    RacerTweaks::UpdateTweaks(hash);
}
