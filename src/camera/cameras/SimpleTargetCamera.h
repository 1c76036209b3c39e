#pragma once

#include "engine/camera/KoCamera.h"

// A camera without logic of its own: its owner (a special move's cut-scene)
// writes m_Position, m_Target and m_vUp each logic step; the camera keeps
// the previous step's pose and draws between the two.
class SimpleTargetCamera : public KoCamera {
public:
    SimpleTargetCamera();
    ~SimpleTargetCamera() override;

    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    // The current pose becomes the old one.
    void Update(unsigned int) override;
    void Clean() override {}
    void PrepareForRendering(const KoFloatInVec& fraction) override;

    KoVector3 m_vUp{0.0f, 0.0f, 0.0f};
    KoVector3 m_vOldPosition{0.0f, 0.0f, 0.0f};
    KoVector3 m_vOldTarget{0.0f, 0.0f, 0.0f};
    KoVector3 m_vOldUp{0.0f, 0.0f, 0.0f};
};
