#pragma once

#include <cstdint>

#include "control/avoidance/NavObjectPool.h"
#include "foundation/maths/KoVector3.h"

class NavObjectInstance;

enum eSliceType : uint32_t {
    NOT_SET = 0,
    POSTIVE = 1,    // a positive object (a pick-up): the path may go through its middle
    NEGATIVE = 2,   // an obstacle: the path passes its left or its right edge
    RACINGLINE = 3, // a point on the racing line
};

// One cross-section of the track ahead of an AI racer: a point of its
// racing line or the extent of an obstacle. A planning pass lists them in
// order of track distance; they come from one pool of 256 that the pass
// releases at its end.
struct NavObjectSearchSlice {
    static constexpr uint32_t kPoolSize = 256;

    // m_uiFlags.
    static constexpr uint32_t kLeftUsable = 0x1;
    static constexpr uint32_t kMiddleUsable = 0x2;
    static constexpr uint32_t kRightUsable = 0x4;
    static constexpr uint32_t kLeftSqueezed = 0x10;  // the left passage runs along the road's left edge
    static constexpr uint32_t kRightSqueezed = 0x40; // the right passage along its right edge

    // A cleared slice, or null when all are in use.
    static NavObjectSearchSlice* Allocate() { return ms_Pool.Allocate(); }
    static void FreeAll() { ms_Pool.FreeAll(); }
    static uint32_t InUse() { return ms_Pool.InUse(); }

    // The point a route ending here heads for: the middle when usable, else
    // between usable left and right, else whichever side is usable; the
    // origin when none is.
    KoVector3 GetGoalPoint() const;
    bool IsObject() const { return m_eSliceType == POSTIVE || m_eSliceType == NEGATIVE; }

    float m_fTrackDist = 0.0f;
    eSliceType m_eSliceType = NOT_SET;
    uint32_t m_uiFlags = 0;
    NavObjectInstance* m_pObject = nullptr; // the obstacle of an object slice
    KoVector3 m_vLeft{0.0f, 0.0f, 0.0f};
    KoVector3 m_vMiddle{0.0f, 0.0f, 0.0f};
    KoVector3 m_vRight{0.0f, 0.0f, 0.0f};
    KoVector3 m_vLeftToRightNormal{0.0f, 0.0f, 0.0f}; // unit, across the track
    KoVector3 m_vLimitLeft{0.0f, 0.0f, 0.0f};         // drivable edges of a racing-line slice
    KoVector3 m_vLimitRight{0.0f, 0.0f, 0.0f};
    KoVector3 m_vUp{0.0f, 0.0f, 0.0f};
    NavObjectSearchSlice* m_pPrev = nullptr;
    NavObjectSearchSlice* m_pNext = nullptr;

private:
    static NavObjectPool<NavObjectSearchSlice, kPoolSize> ms_Pool;
};
