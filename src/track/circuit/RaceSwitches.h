#pragma once

#include "collision/CollisionDebugSwitches.h"

// The race-wide switches that the track, the vehicles and the racers read.
// The race manager derives from this, so each reads as
// RaceManager::g_b...; the developer menus and the race flow set them. The
// values here are those of normal play.
struct RaceSwitches : CollisionDebugSwitches {
    // Driving.
    static inline bool g_bEnableDrifting = true;   // false: no new drift starts
    static inline bool g_bHoldToDrift = true;      // a drift lasts only while its button is held
    static inline bool g_bEnableSlipAngle = true;  // the slip-angle term of the sideways grip
    static inline bool g_bUseMotionControl = false;

    // Vehicle and racer sound, each silenced on its own.
    static inline bool g_bAudioDisableVehicle = false;
    static inline bool g_bAudioDisablePlayer = false;
    static inline bool g_bAudioDisableAI = false;
    static inline bool g_bAudioDisableEngine = false;
    static inline bool g_bAudioDisableExhaust = false;
    static inline bool g_bAudioDisableGears = false;
    static inline bool g_bAudioDisableTurbo = false;
    static inline bool g_bAudioDisableRoadNoise = false;
    static inline bool g_bAudioDisableLanding = false;
    static inline bool g_bAudioDisableSkidding = false;
    static inline bool g_bAudioDebug_Surfaces = false;
    static inline bool g_bAudioDebug_Engine = false;

    // The track's own sound.
    static inline bool g_bAudioDisableMusic = false;
    static inline bool g_bAudioDisableCrowds = false;
    static inline bool g_bAudioDisableAmbiance = false;
    static inline bool g_bAudioDisableSpotSounds = false;
    static inline bool g_bAudioDebug_DrawSpots = false;

    // Track events: whether the race has them at all, and what starts one.
    static inline bool g_bTrackEvents_Available = false;
    static inline bool g_bTrackEvents_ObjectTriggered = false;
    static inline bool g_bTrackEvents_GadgetTriggered = false;
    static inline bool g_bTrackEvents_RandomTimerTriggered = false;
    static inline bool g_bTrackEvents_LapPlaneTriggered = true;
    static inline bool g_bTrackEventTriggerWaitForAnimMessage = false;

    // Race flow: a developer switch that stops the race clock.
    static inline bool g_bDisableRaceTimer = false;

    // Developer views and drawing (the collision views are the base's).
    static inline bool g_bShowDebugStats = false;
    static inline bool g_bShowDebugData = false;
    // Items draw their collision extents over the debug data.
    static inline bool g_bShowLogicCollisionExtents = false;
    static inline bool g_bShowDebugHud = false;
    // The followed racer's torque curve, graphed over the race.
    static inline bool g_bShowTorqueCurve = false;
    static inline bool g_bHideRacerModels = false;
    static inline bool g_bFastRendering = false;
    static inline bool g_bSplitScreenRendering = false;
    static inline bool g_bUseLogicBones = false;
};
