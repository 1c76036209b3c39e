#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

// One point of a planned AI route. Points come from one pool of 1024
// shared by every route.
struct NavObjectRouteNode {
    static constexpr uint32_t kPoolSize = 1024;

    enum eRouteNodeType : uint32_t {
        NOT_SET = 0,
        RACING_LINE = 1,
        POSTIVE = 2,
        NEGATIVE_LEFT = 3,  // passing an obstacle on its left
        NEGATIVE_RIGHT = 4, // passing it on its right
    };

    // A point from the pool, or null when all are in use.
    static NavObjectRouteNode* Allocate();
    static void Free(NavObjectRouteNode* node);
    static uint32_t InUse() { return ms_uiInUse; }
    static uint32_t HighWaterMark() { return ms_uiHighWaterMark; }

    KoVector3 m_vPos{0.0f, 0.0f, 0.0f};
    KoVector3 m_vSide{0.0f, 0.0f, 0.0f}; // left to right across the track
    float m_fTrackDist = 0.0f;
    eRouteNodeType m_eRouteNodeType = NOT_SET;
    NavObjectRouteNode* m_pNext = nullptr;      // towards the goal
    NavObjectRouteNode* m_pAllocNext = nullptr; // in the free list

private:
    static uint32_t ms_uiInUse;
    static uint32_t ms_uiHighWaterMark;
};

// A planned AI route: a polyline from the racer's position (when it was
// planned) to a goal on its racing line, each point tagged with how it
// passes an obstacle. It keeps its points until cleared or destroyed.
class NavObjectRoute {
public:
    NavObjectRoute() = default;
    ~NavObjectRoute() { Clear(); }
    NavObjectRoute(const NavObjectRoute&) = delete;
    NavObjectRoute& operator=(const NavObjectRoute&) = delete;

    // Every point back to the pool; m_bSuccess stays.
    void Clear();
    // A point at the end (Append) or the front (Add). When the pool is used
    // up nothing is added and the answer is false: the route ends at the
    // last point it got.
    bool Append(NavObjectRouteNode::eRouteNodeType type, const KoVector3& pos, const KoVector3& side, float trackDist);
    bool Add(NavObjectRouteNode::eRouteNodeType type, const KoVector3& pos, const KoVector3& side, float trackDist);

    // The point to steer at for a racer at `position` wanting to be at track
    // distance `trackDist`: the route interpolated there (its first point
    // when the distance lies before it, its last beyond it), and *side (when
    // given) the across direction there. Where the racer would cut inside an
    // obstacle edge that the route passes on the way, the target becomes the
    // point 20 m from the racer towards that edge. An empty route answers
    // the racer's position.
    KoVector3 GetSteeringTarget(const KoVector3& position, float trackDist, KoVector3* side) const;

    NavObjectRouteNode* m_pStart = nullptr;
    NavObjectRouteNode* m_pEnd = nullptr;
    float m_fTotalLength = 0.0f; // of the straight legs between the points
    bool m_bSuccess = false;     // a path was found (or nothing was in the way)
    int m_iNodeCount = 0;
};
