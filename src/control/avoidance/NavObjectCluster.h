#pragma once

#include <cstdint>

#include "control/avoidance/NavObjectRoute.h"

class NavObjectInstance;
class NavRacingLineTracker;
struct NavObjectSearchSlice;

// What an AI racer plans its way round: on a planning pass it gathers the
// trackers ahead on its racing line, keeps those that matter to it,
// predicts where the moving ones will be when it reaches them, cuts the next
// 250 m of track into slices (racing-line points and obstacle extents) and
// has the route search plan a route through them. Between passes it keeps
// only the route (which the AI steers along), its look-ahead settings and
// its ignore mask; instances and slices come from shared pools that every
// pass leaves empty, so passes run one at a time on the main thread.
class NavObjectCluster {
public:
    // m_uiIgnore: the classes of objects the racer leaves out.
    static constexpr uint32_t kIgnoreRacers = 0x1; // and traffic
    static constexpr uint32_t kIgnoreItems = 0x2;
    static constexpr uint32_t kIgnorePositiveItems = 0x4;
    static constexpr uint32_t kIgnoreNegativeItems = 0x8;
    static constexpr uint32_t kIgnoreZippers = 0x10;
    static constexpr uint32_t kIgnorePickups = 0x20;
    static constexpr uint32_t kIgnoreWeapons = 0x40;
    // Slices reach this far ahead of the racer (metres).
    static constexpr float kPlanDistance = 250.0f;

    // One planning pass for the racer of `tracker` (its own tracker, whose
    // racer's controller is a Control), moving at `speedMps`, its racing
    // line moved *offset metres to the right (null: not moved). Without a
    // tracker, or for a tracker off the racing lines, the route keeps its
    // last contents.
    void OnUpdate(NavRacingLineTracker* tracker, float speedMps, float* offset);
    // How far ahead a racer at `speedMps` gathers: m_fLookAheadTime of
    // travel within [m_fLookAheadDistMin, m_fLookAheadDistMax].
    float GetLookAheadDist(float speedMps) const;

    // The steps of a pass. AddInstance is offered every tracker gathered and
    // keeps those that count for this racer; ProjectForwards puts them on
    // its racing line at their predicted places (dropping those it will not
    // meet); SortInstances orders a list nearest first; PlotRoute builds the
    // slices (BuildSlices, which answers how many are obstacles) and plans
    // m_Route through them.
    void AddInstance(NavRacingLineTracker* tracker);
    void ProjectForwards();
    NavObjectInstance* SortInstances(NavObjectInstance* list);
    int BuildSlices(float* offset);
    void PlotRoute(float* offset);

    // The slices of the pass and the route.
    void OnRenderDebug() const;

    NavObjectInstance* m_pInstances = nullptr; // during a pass
    NavRacingLineTracker* m_pPOVTracker = nullptr;
    NavObjectSearchSlice* m_pSlicesStart = nullptr; // during a pass
    NavObjectSearchSlice* m_pSlicesEnd = nullptr;
    float m_fLookAheadTime = 2.5f;      // seconds of travel to gather
    float m_fLookAheadDistMin = 50.0f;  // metres
    float m_fLookAheadDistMax = 500.0f; // metres
    NavObjectRoute m_Route;
    uint32_t m_uiLastGatherTime = 0; // logic frame of the last pass
    uint32_t m_uiIgnore = 0;

    // Draw instances and slices while planning (the developer options).
    static bool m_bFullDebugRender;

private:
    // Ends a pass: the instance pool released, the list empty.
    void ReleaseInstances();
    void RenderInstances() const;
    // Whether the racer ignores weapon `tracker` for now, deciding (and
    // remembering the decision in the weapon's tracker) when undecided.
    bool IgnoresWeapon(NavRacingLineTracker* weapon) const;
};
