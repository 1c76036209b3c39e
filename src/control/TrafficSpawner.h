#pragma once

// Puts traffic cars that are out of play back on the track while the race
// lets traffic spawn: each step every inactive car tries one random traffic
// route, and takes it when no traffic car in play is near the route's
// start.
class TrafficSpawner {
public:
    // A car is not placed where an active traffic car lies within this
    // distance of the route's first node.
    static constexpr float kClearRadius = 100.0f;
    // Where along the route a car is placed, and the point it faces.
    static constexpr float kSpawnDistance = 5.0f;
    static constexpr float kFacingDistance = 6.0f;

    // Once per logic step, after the AI pack manager.
    static void OnUpdate();

    // Set by the race while traffic may spawn.
    static bool ms_bActive;
};
