/*
 * Holds the smaller submenus as constant tables of rows, each tied to a variable or an action, and
 * builds the root menu from them. SetupDebugMenu creates the root first, because the AddMenu_
 * helpers fetch it through DebugMenu::GetRoot, then appends the entries in the order they are
 * listed, and ends with the camera hooks and the debug windows. Two submenu classes refresh their
 * variables on Right before the base class acts. Later, CameraEffectsMenu removes and rebuilds the
 * camera-effects subtree by its name.
 */
#include "devtools/debugmenu/DebugMenuSetup.h"

#include <iterator>

#include "audio/al1/XoAL1_Channel.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "collision/body/CollidableBody.h"
#include "devtools/debugmenu/DebugMenuActions.h"
#include "devtools/debugmenu/DebugMenuColours.h"
#include "devtools/debugmenu/DebugMenuRows.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/widgets/KoGui.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/effects/KoPostEffectWii.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/state/KoGlobalRenderState.h"
#include "framework/GameTime.h"
#include "items/gadgets/DebugGadgets.h"
#include "online/transport/NetCoalescePacket.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerTweaks.h"
#include "track/circuit/Circuit.h"

using Row = DebugMenuRow;

// Null until AddMenu_Graphics stores the "Graphics" submenu here, so code that can run before the
// set-up has to expect null.
DebugMenu::DebugMenuNode_SubMenu* DebugMenuSetup::s_pMenuGraphics = nullptr;

namespace {

// Both switches point at the same flags as their namesakes in kControls, so the two submenus edit
// one shared setting.
const Row kController[] = {
    Action("Change Config", ChangeConfig),
    Toggle("hold to drift", &RaceManager::g_bHoldToDrift),
    Toggle("sixaxis control", &RaceManager::g_bUseMotionControl),
};

// The ranges of logic speed and gravity start at 0.2, not 0; halting the logic is the job of the
// "toggle logic paused" action.
const Row kControls[] = {
    Action("Kill racer speed", KillRacerSpeed),
    Slider("logic speed", &GameTime::ms_fLogicSpeed, 0.2f, 16.0f, 0.2f),
    Slider("gravity factor", &CollidableBody::g_fGravityFactor, 0.2f, 16.0f, 0.2f),
    Toggle("enable drifting", &RaceManager::g_bEnableDrifting),
    Toggle("hold to drift", &RaceManager::g_bHoldToDrift),
    Toggle("sixaxis control", &RaceManager::g_bUseMotionControl),
    Toggle("enable slip angle", &RaceManager::g_bEnableSlipAngle),
    Action("toggle free camera", BKTCameraManager::ToggleFreeCameraMode),
    Action("toggle logic paused", PauseOrResume),
    Action("single step logic", SingleStepLogic),
    Action("teleport racer", TeleportRacer),
    Toggle("use logic bones", &RaceManager::g_bUseLogicBones),
};

// "FOV" and "Boost FOV" use different scales, 30 to 135 against 0.1 to 3.14, so a figure can't be
// carried over from one to the other.
const Row kCamera[] = {
    Toggle("Use Debug Values", &RacerCamera::g_bUseDebugValues),
    Action("Get Current Camera Params", RacerCamera::GetCurrentParams),
    Slider("Default Distance ", &RacerCamera::g_fMinDistance, 0.0f, 20.0f, 0.01f),
    Slider("Default Elevation", &RacerCamera::g_fMinElevation, -45.0f, 45.0f, 0.1f),
    Slider("Target X", &RacerCamera::g_fTargetX, -10.0f, 10.0f, 0.01f),
    Slider("Target Y", &RacerCamera::g_fTargetY, 0.0f, 10.0f, 0.01f),
    Slider("Target Z", &RacerCamera::g_fTargetZ, -10.0f, 10.0f, 0.01f),
    Slider("FOV", &RacerCamera::g_fMinFOVAngle, 30.0f, 135.0f, 0.1f),
    Slider("Drift Angle", &RacerCamera::g_fDriftAngle, 0.01f, 1.0f, 0.01f),
    Slider("Boost FOV", &RacerCamera::g_fBoostFOV, 0.1f, 3.14f, 0.01f),
    Slider("Boost Camera Forward", &RacerCamera::g_fBoostCameraMoveForward, -10.0f, 10.0f, 0.1f),
    Action("Cycle Racer 0 Camera", BKTCameraManager::CycleRacerZeroCamera),
    Toggle("View Toggle - Hold/Release", &BKTCameraManager::m_bHoldAndReleaseView),
    Toggle("Bloom Enabled", &KoPostEffectWii::ms_bEnabled),
    Toggle("PostEffectMultiplayerHack Enabled", &KoGlobalRenderState::ms_bPostEffectMultiplayerHackEnabled),
    Toggle("Lock View Enabled", &KoHWCamera::ms_bLockViewEnabled),
    Slider("Clip Far Z", &KoHWCamera::ms_fBackupFarDist, 2.0f, 10000.0f, 100.0f),
    Slider("RaceCamera Far Z", &RacerCamera::g_fOverideFarZ, 2.0f, 10000.0f, 100.0f),
    Toggle("Render View Volume", &KoHWCamera::ms_bRenderViewVolumeEnabled),
    Toggle("Render Prim Volume", &KoRenderPrimitive::ms_bRenderPrimSphereVolume),
    Toggle("Render Prim Wire Frame", &KoRenderPrimitive::ms_bRenderPrimWire),
    Action("Toggle free camera", BKTCameraManager::ToggleFreeCameraMode),
    Whole("Render Prim N only Start", &KoRenderPrimitive::ms_PrimNOnlyStart, -1, 10000),
    Whole("Render Prim N only End", &KoRenderPrimitive::ms_PrimNOnlyEnd, -1, 10000),
};

// Rotation thresholds move by 22.5, which makes sixteen steps to the full 360. Position and
// velocity thresholds move by 0.5, or 2000 steps across their range.
const Row kNetwork[] = {
    Slider("Drop Packet Rate", &NetDebugDrop::g_fSimulateDropPacketRate, 0.0f, 0.5f, 0.01f),
    Toggle("Pos Snap Enable", &Racer::s_bPosSnapEnable),
    Slider("Pos Snap Thresh", &Racer::s_fPosSnapThresh, 0.0f, 1000.0f, 0.5f),
    Toggle("Pos Blend Enable", &Racer::s_bPosBlendEnable),
    Slider("Pos Blend Thresh", &Racer::s_fPosBlendThresh, 0.0f, 1000.0f, 0.5f),
    Toggle("Vel Blend Enable", &Racer::s_bVelBlendEnable),
    Slider("Vel Blend Thresh", &Racer::s_fVelBlendThresh, 0.0f, 1000.0f, 0.5f),
    Toggle("Rot Snap Enable", &Racer::s_bRotSnapEnable),
    Slider("Rot Snap Thresh", &Racer::s_fRotSnapThresh, 0.0f, 360.0f, 22.5f),
    Toggle("Rot Blend Enable", &Racer::s_bRotBlendEnable),
    Slider("Rot Blend Thresh", &Racer::s_fRotBlendThresh, 0.0f, 360.0f, 22.5f),
    Toggle("Debug AI Enable", &Racer::s_bDebugAIEnable),
    Slider("Interp Blend Factor", &Racer::s_fInterpBlendFactor, 0.0f, 1.0f, 0.05f),
    Slider("Error Blend Factor", &Racer::s_fErrorBlendFactor, 0.0f, 1.0f, 0.05f),
    Slider("Error Snap Thresh", &Racer::s_fErrorSnapThresh, 0.0f, 1000.0f, 0.5f),
};

const Row kCircuit[] = {
    Toggle("Render geometry", &Circuit::m_bRenderGeometry),
    Toggle("Show reflection", &Circuit::m_bRenderReflection),
    Toggle("Show shadow mesh", &Circuit::m_bRenderShadowGeometry),
};

// Every label begins with a blank.
const Row kAudio[] = {
    Toggle(" toggle Disable Audio Music", &RaceManager::g_bAudioDisableMusic),
    Toggle(" toggle Disable Audio Ambiance", &RaceManager::g_bAudioDisableAmbiance),
    Toggle(" toggle Disable Audio SpotSounds", &RaceManager::g_bAudioDisableSpotSounds),
    Toggle(" toggle Disable Audio Crowds", &RaceManager::g_bAudioDisableCrowds),
    Toggle(" toggle Disable Audio Player", &RaceManager::g_bAudioDisablePlayer),
    Toggle(" toggle Disable Audio AI", &RaceManager::g_bAudioDisableAI),
    Toggle(" toggle Disable Audio Engine", &RaceManager::g_bAudioDisableEngine),
    Toggle(" toggle Disable Audio Exhaust", &RaceManager::g_bAudioDisableExhaust),
    Toggle(" toggle Disable Audio Gears", &RaceManager::g_bAudioDisableGears),
    Toggle(" toggle Disable Audio Turbo", &RaceManager::g_bAudioDisableTurbo),
    Toggle(" toggle Disable Audio RoadNoise", &RaceManager::g_bAudioDisableRoadNoise),
    Toggle(" toggle Disable Audio Skidding", &RaceManager::g_bAudioDisableSkidding),
    Toggle(" toggle Disable Audio Landing", &RaceManager::g_bAudioDisableLanding),
    Toggle(" toggle Enable DEBUG Surfaces", &RaceManager::g_bAudioDebug_Surfaces),
    Toggle(" toggle Enable DEBUG Draw Spots", &RaceManager::g_bAudioDebug_DrawSpots),
    Toggle(" toggle on-screen channel debug", &RaceManager::g_bAudioEnableChannelDebug),
    Toggle(" toggle on-screen group debug", &RaceManager::g_bAudioEnableGroupDebug),
    Toggle(" toggle on-screen streamer stats", &RaceManager::g_bAudioEnableStreamerDebug),
    Toggle(" toggle on-screen engine debug", &RaceManager::g_bAudioDebug_Engine),
    Toggle(" toggle channel 3D debugs", &XoAL1_Channel::m_ShowChannelDebug),
    Action(" Reload MixerGroup Preset", Audio_ReloadMixGroups),
    Whole(" self-test number", &g_iAudioSelfTest, 1, 20),
    Action(" start self-test", Audio_StartSelfTest),
    Action(" stop self-test", Audio_StopSelfTest),
};

// These rows go into a CheatsDebugMenu rather than a plain submenu, so that Racer::GetCheats runs
// on each Right. The collision switches share their flags with the "> Visibility" submenu under
// "Graphics".
const Row kCheats[] = {
    Action("Toggle free camera", BKTCameraManager::ToggleFreeCameraMode),
    Action("Toggle logic paused", PauseOrResume),
    Action("Single step logic", SingleStepLogic),
    Toggle("Show collision prims", &RaceManager::g_bShowCollision),
    Toggle("---collision: show Track", &RaceManager::g_bShowCollisionTrack),
    Toggle("---collision: show Items", &RaceManager::g_bShowCollisionItems),
    Toggle("---collision: show Racers", &RaceManager::g_bShowCollisionRacers),
    Toggle("---collision: show world as wire", &RaceManager::g_bShowCollisionAsWire),
    Toggle("---collision: colour by angle", &RaceManager::g_bShowCollisionColourByAngle),
    Toggle("---collision: colour by hz angle", &RaceManager::g_bShowCollisionColourByHorizAngle),
    Toggle("show ITEM collision AABB/COM/etc", &RaceManager::g_bShowCollisionExtra),
    Toggle("Show logic collision extents prims", &RaceManager::g_bShowLogicCollisionExtents),
    Slider("Set Simple Revenge Duration", &RaceManager::g_fSimpleSuperBoostDuration, 1, 20, 0.5f),
    Toggle("Low Rider", &Racer::g_bJumpCheat),
    Toggle("Hop", &Racer::g_bHopCheat),
    Toggle("Invulnerable Attack", &Racer::g_bInvulnerableAttack),
    Toggle("Invulnerable Push", &Racer::g_bInvulnerablePush),
    Toggle("Invulnerable Ghost", &Racer::g_bInvulnerableGhost),
    Toggle("Infinite Boost", &Racer::g_bInfiniteBoostCheat),
    Toggle("Allow Trackevents = ", &RaceManager::g_bTrackEvents_Available),
    Toggle("Trackevent triggered by: Lap Plane Triggers", &RaceManager::g_bTrackEvents_LapPlaneTriggered),
    Toggle("Trackevent triggered by: Target Object", &RaceManager::g_bTrackEvents_ObjectTriggered),
    Toggle("Trackevent triggered by: Gadget Pickup", &RaceManager::g_bTrackEvents_GadgetTriggered),
    Toggle("Trackevent triggered by: Random Timer", &RaceManager::g_bTrackEvents_RandomTimerTriggered),
    Toggle("Jump assistance allowed", &Racer::ms_bJumpAssistEnabled),
    Toggle("Double gravity allowed", &CollidableBody::ms_bDoubleGravityAllowed),
    Toggle("Zero gravity allowed", &CollidableBody::ms_bSpaceWarpGravityAllowed),
    Toggle("Disable Timer Countdown", &RaceManager::g_bDisableRaceTimer),
};

// Just the fixed head of the submenu: SetupDebugMenu appends one function row per DebugGadgets
// entry below these three.
const Row kGadgets[] = {
    Action("Toggle free camera", BKTCameraManager::ToggleFreeCameraMode),
    Action("Toggle logic paused", PauseOrResume),
    Action("Single step logic", SingleStepLogic),
};

// The wheel selector's values as the wheels they pick.
const char* const kWheelSelections[] = {"All Wheels", "Front Wheels", "Rear Wheels", "Wheel 0",
                                        "Wheel 1",    "Wheel 2",      "Wheel 3"};

} // namespace

bool DebugMenuSetup::RacerTweaksDebugMenu::Right()
{
    // Has to come before the base call, so that the variables already hold the racer's figures
    // when the submenu reacts to the key.
    RacerTweaks::GetTweaks();
    // The base still does the navigation, and its result goes back to the caller unchanged.
    return DebugMenuNode_SubMenu::Right();
}

bool DebugMenuSetup::CheatsDebugMenu::Right()
{
    // Unlike GetTweaks, this is told which racer to read, and the followed racer is looked up
    // again on each press.
    Racer::GetCheats(FollowedRacer());
    return DebugMenuNode_SubMenu::Right();
}

// Replaces the integer node's drawing without calling it. The last parameter is unnamed because
// the selector prints its one line whatever the caller asks about children.
void DebugMenuSetup::RacerEditWheel_Enum::Render(int x, int y, uint32_t colour, bool)
{
    // Read once, so the range test and the lookup below work on the same number.
    const int32_t value = *m_pValue;
    // The size is cast to a signed type so that both tests are signed, and a negative value fails
    // the first one. With seven names, 0 prints "All Wheels", 3 prints "Wheel 0", and 7 or -1
    // falls through to "Invalid" with the number.
    if (value >= 0 && value < static_cast<int32_t>(std::size(kWheelSelections)))
        KoDebugPrint(x, y, debug_menu_colours::Unpack(colour), "%s = %s", m_pName, kWheelSelections[value]);
    else
        KoDebugPrint(x, y, debug_menu_colours::Unpack(colour), "%s = Invalid %d", m_pName, value);
}

// The order of the steps is the order of the root's entries.
void DebugMenuSetup::SetupDebugMenu()
{
    // Comes first because AddMenu_ShowStuff, AddMenu_AI, AddMenu_Graphics and AddMenu_Revenge take
    // no parent and ask DebugMenu::GetRoot for it.
    DebugMenu::DebugMenuNode_SubMenu* root = DebugMenu::Root("Menu");
    // Registered with the menu as a whole, which is why the value rows in the tables carry no
    // callback of their own.
    DebugMenu::SetValueChangedCallback(DebugValueChanged, nullptr);
    // This entry and the next run the same action under two labels.
    DebugMenu::Function(root, "Reset Position", RespotRacer, nullptr);
    DebugMenu::Function(root, "RespotRacer", RespotRacer, nullptr);
    AddMenu(root, "Controller", kController);
    AddMenu_ShowStuff();
    AddMenu_AI();
    AddMenu_Graphics();
    AddMenu(root, "Controls", kControls);
    AddMenu(root, "Camera", kCamera);
    AddMenu_HandlingTweaks();
    AddMenu_Engine();
    AddMenu_FlightTweaks();
    AddMenu(root, "Network", kNetwork);
    AddMenu(root, "Circuit", kCircuit);
    DebugMenu::Menu(root, "FX");
    AddMenu(root, "Audio", kAudio);
    // Made by hand because AddMenu gets its node from DebugMenu::Menu, which would lack the Right
    // override. Once it is appended to the root, nothing here deletes it.
    auto* cheats = new CheatsDebugMenu("Cheats");
    root->AppendChildNode(cheats);
    AddRows(cheats, kCheats);
    AddMenu_Revenge();
    // The pointer is kept so that the gadget entries can be appended below the fixed rows.
    DebugMenu::DebugMenuNode_SubMenu* gadgets = AddMenu(root, "Gadgets", kGadgets);
    for (const DebugGadgets::Entry& entry : DebugGadgets::Entries())
        DebugMenu::Function(gadgets, entry.label, entry.callback, nullptr);
    // Set after the root exists, since CameraEffectsMenu both searches and builds under it.
    RacerCamera::ms_pEffectsMenuHook = CameraEffectsMenu;
    // The lambda captures nothing and asks for the button whenever the camera calls it; the state
    // is not sampled here.
    RacerCamera::ms_pPullOutHeld = [] { return DevToolsHeld(DevToolsInput::ButtonAccept); };
    // The two desktops are tested separately, as either may exist without the other. The test is
    // made once, so a desktop created later gets no windows from this function.
    if (g_pUI != nullptr)
        SetupDebugUI();
    if (g_pSimpleUI != nullptr)
        SetupSimpleUI();
}

void DebugMenuSetup::RemoveMenuTree(const char* name)
{
    // The root is null until SetupDebugMenu has run, so an earlier call simply does nothing.
    if (name != nullptr && DebugMenu::GetRoot() != nullptr)
        DebugMenu::GetRoot()->DestroyChildTree(name);
}

bool DebugMenuSetup::Exists(const char* name)
{
    // Evaluated from left to right: a null name or a missing root ends the test before the lookup
    // is reached. False can therefore also mean that there is no menu yet.
    return name != nullptr && DebugMenu::GetRoot() != nullptr && DebugMenu::GetRoot()->Exists(name);
}

// The camera passed in is ignored, because AddMenu_Wobble reads the first race camera itself. With
// `show` false the call only removes; with `show` true it removes and rebuilds, so the subtree
// matches the effects of that moment.
void DebugMenuSetup::CameraEffectsMenu(RacerCamera&, bool show)
{
    // AddMenu_Wobble does not copy the name, so it has to outlive the subtree; a string literal
    // does.
    static const char* const kName = "Camera Effects";
    // Removing first keeps two calls in a row with `show` set from leaving two subtrees of the
    // same name, the older one bound to the earlier effects.
    if (Exists(kName))
        RemoveMenuTree(kName);
    // Must follow the removal, or the fresh subtree would be found by name and taken down again.
    if (show)
        AddMenu_Wobble(kName);
}
