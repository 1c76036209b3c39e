#pragma once

// What the collision debug views show, set from the race's debug menus and
// windows. The collision world and the race's switches (RaceSwitches) both
// derive from this, so RaceManager::g_bShowCollisionTrack and
// EmCollisionWorld::g_bShowCollisionTrack are one switch.
struct CollisionDebugSwitches {
    // The collision pass draws every contact point's normal, and the race
    // draws the collision objects.
    static inline bool g_bShowCollision = false;
    // The race asks for DebugRenderExtra: item axes and boxes.
    static inline bool g_bShowCollisionExtra = false;
    // Which objects DebugRender draws: the track, items, racers.
    static inline bool g_bShowCollisionTrack = true;
    static inline bool g_bShowCollisionItems = true;
    static inline bool g_bShowCollisionRacers = true;
    // How the world's collision mesh would be drawn. The mesh shapes draw
    // nothing of themselves, so these only keep the developer's choice.
    static inline bool g_bShowCollisionAsWire = false;
    static inline bool g_bShowCollisionDrivable = false;
    static inline bool g_bShowCollisionColourByAngle = false;
    static inline bool g_bShowCollisionColourByHorizAngle = false;
    static inline bool g_bShowCollisionNormals = false;
};
