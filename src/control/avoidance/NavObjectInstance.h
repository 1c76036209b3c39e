#pragma once

#include <cstdint>

#include "control/avoidance/NavObjectPool.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "track/nav/NavRacingLineLocation.h"

class NavRacingLineTracker;

// One object on the track as one AI racer sees it during one planning pass:
// its place on that racer's racing line (after prediction) and its extent
// across the road. Instances come from one pool of 256 that the pass
// releases at its end.
class NavObjectInstance {
public:
    static constexpr uint32_t kPoolSize = 256;
    // m_uiFlags: the avoid extent comes within a tenth of the road's width of
    // its left (right) edge.
    static constexpr uint32_t kNearLeftEdge = 0x1;
    static constexpr uint32_t kNearRightEdge = 0x2;

    // What ProjectForwards decides.
    enum eProjection : int { KEEP = 0, MOVE = 1, DROP = 2 };

    // A fresh instance, or null when all are in use.
    static NavObjectInstance* Allocate() { return ms_Pool.Allocate(); }
    static void FreeAll() { ms_Pool.FreeAll(); }
    static uint32_t InUse() { return ms_Pool.InUse(); }

    // Back to a fresh instance of `tracker`, whose avoid radius adds the
    // viewer's own radius.
    void Init(NavRacingLineTracker* tracker, float viewerRadius);

    // Puts the object on the viewer's racing line (m_locCurrent) and
    // predicts where it will be when the viewer reaches it: KEEP it where it
    // is, MOVE it to *predicted, or DROP it (it cannot be placed on the
    // viewer's line, or it will not be met).
    eProjection ProjectForwards(NavRacingLineTracker* viewer, NavRacingLineLocation* predicted);

    void OnRenderDebug() const;

    KoVector3 m_vLeft{0.0f, 0.0f, 0.0f};
    KoVector3 m_vRight{0.0f, 0.0f, 0.0f};
    KoVector3 m_vLeftAvoid{0.0f, 0.0f, 0.0f};
    KoVector3 m_vRightAvoid{0.0f, 0.0f, 0.0f};
    KoFloatInVec m_vfRadius{0.0f};
    KoFloatInVec m_vfAvoidRadius{0.0f}; // the object's radius plus the viewer's
    uint32_t m_uiFlags = 0;
    float m_fSearchBias = 0.0f;
    bool m_bHasBeenProjected = false;
    NavRacingLineLocation m_locCurrent; // on the viewer's racing line
    NavRacingLineTracker* m_pTracker = nullptr;
    NavObjectInstance* m_pClusterNext = nullptr;

private:
    static NavObjectPool<NavObjectInstance, kPoolSize> ms_Pool;
};
