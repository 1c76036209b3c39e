#pragma once

#include "engine/camera/KoCamera.h"

class Racer;

// Orbits a racer's vehicle at a distance, yaw and pitch in the vehicle's own
// frame: the second selectable in-game camera of each view and the camera
// behind the results screens, the track camera's fallback, and the camera of
// the car viewer, the approval viewer and the video capture, where the
// master controller steers the orbit (and the car viewer can fix one of six
// orthographic views). Angles are radians kept in [-pi, pi], distances
// metres.
class RacerViewerCamera : public KoCamera {
public:
    RacerViewerCamera();
    ~RacerViewerCamera() override;

    // Orbits `racer`, with the view's height offset back at zero; yaw,
    // pitch and distance stay.
    void SetTarget(Racer* racer);
    Racer* GetTarget() const { return m_pRacer; }

    // The default orbit: 8 m off, yaw and pitch 0.
    void Reset() override;
    uint32_t GetInstanceName() const override { return 1; }
    // One logic step; the view is not used. Nothing without a racer that has
    // a vehicle.
    void Update(unsigned int view) override;
    void Clean() override {}
    void PrepareForRendering(const KoFloatInVec& fraction) override;

    Racer* m_pRacer = nullptr; // not owned
    // Off until the first step, which draws its pose without sweeping from
    // the old one.
    bool m_bUseInterpolation = false;
    KoFloatInVec m_fYaw{0.0f};   // about the vehicle's up axis
    KoFloatInVec m_fPitch{0.0f}; // about its side axis
    KoFloatInVec m_fDistance{0.0f};
    KoVector3 m_vOldPosition;
    KoVector3 m_vOldTargetPosition;
    KoVector3 m_vOldUp;
    KoVector3 m_vOldOffset;
    KoVector3 m_vUp;
    KoVector3 m_vLocalOffset; // the whole view's offset in the vehicle's frame (only its height changes)
    KoVector3 m_vOffset;      // m_vLocalOffset turned into world axes
};
