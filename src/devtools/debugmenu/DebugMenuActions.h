#pragma once

#include <cstdint>

#include "devtools/debugmenu/DebugMenu.h"

class Racer;

// What the debug menu's items and the debug windows' buttons run: stepping
// the logic, moving and resetting the player's racer, handing racers
// between people and the AI, reloading tuning, and the view presets that
// show one kind of overlay at a time. Each has the menu's callback form;
// the context is never read. Main thread only.

void SingleStepLogic(void* context);
void TeleportRacer(void* context);
void KillRacerSpeed(void* context);
void RespotRacer(void* context);
void ChangeConfig(void* context);
void CalcPerformance(void* context);
void PauseOrResume(void* context); // the developer's pause, as ToggleUpdatePause

void AIDebug_AI_Takeover_Humans(void* context);
void AIDebug_AI_Revert_to_Humans(void* context);
void AIDebug_Force_Human_Disconnection(void* context);
void AIDebug_Force_Human_Reconnection(void* context);
void AIDebug_Force_Human_To_Stop(void* context);
void AIDebug_ReloadAIProfiles(void* context);
void AIDebug_UpdateGravitySettings(void* context);
void AIDebug_ReloadItemProfiles(void* context);
void Audio_ReloadMixGroups(void* context);
// The audio self-test the "Audio" page starts (1 to 20, the test types).
extern int32_t g_iAudioSelfTest;
void Audio_StartSelfTest(void* context);
void Audio_StopSelfTest(void* context);

// Asks for the debug-primitive batches to be freed and made again. The
// frame being built still holds them, so it happens at the next frame
// boundary (RebuildDebugPrimsIfAsked).
void ForceLotsOfDebugPrims(void* context);
// At a frame boundary, before any logic or drawing: the asked-for rebuild.
void RebuildDebugPrimsIfAsked();

// View presets. The navigation views draw the navigation data over the
// world from the free camera; the surface views draw only waypoints of some
// surface kinds.
void ShowAI_TaggedAsTrack(void* context);
void ShowAI_TrackErrors(void* context);
void ShowAI_TriMesh(void* context);
void ShowAI_Outline(void* context);
void ShowAI_Surface(void* context);
void ShowAI_Surface_Gravity(void* context);
void ShowAI_Surface_Respotting(void* context);
void ShowAI_Surface_Audio(void* context);
void ShowAI_Surface_Restrictions(void* context);
void ShowCollisionDrivable(void* context);
void ShowCollisionWire(void* context);
void ShowCollision(void* context);
void ShowRespot(void* context);
void ShowSurfaceSpeeds(void* context);
void ShowTriggers(void* context);
void ShowEditorTriggers(void* context);
void ShowGame(void* context);
void ReturnToGame(void* context);
void HideStuffSoICanTakeScreenShots_FreeCam(void* context);
void HideStuffSoICanTakeScreenShots_GameCam(void* context);

// Flips the debug output channels whose bits the context carries (an
// integer, not an address).
void ToggleTTYOutputAction(void* context);

// The wheel selector's values: all, front, rear, then wheels 0 to 3.
inline constexpr int32_t kLastWheelSelection = 6;

// The racer the first race camera follows; null without one.
Racer* FollowedRacer();
// "HUD_SHOW" or "HUD_HIDE" to the front-end script "hud".
void PostHudShown(bool shown);

// The menu's value-changed hook: the changed node's label, hashed, goes to
// UpdateDebugValue.
void DebugValueChanged(void* context, DebugMenu::DebugMenuNode* node);
// A cheat, an invulnerability, the HUD or the wheel selector by label
// hash; any other label is a racer tweak the followed racer takes.
void UpdateDebugValue(uint32_t hash);
