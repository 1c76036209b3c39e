#pragma once

#include "engine/camera/KoCamera.h"

// The viewing tools' camera: a fixed default placement and a plain look-at
// view. It answers to the free camera's instance name, as the tools expect.
class ToolOrbitCamera : public KoCamera {
public:
    // The name hash the tools know this camera by.
    static constexpr unsigned long kTypeHash = 0xDA7001B6;

    // Looks from (0, 10, 30) at the origin with y up, out to the engine's
    // far plane.
    ToolOrbitCamera();

    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0x1556487D; }
    // Rebuilds the projection (45 degrees with `m_ortho`, else 40; always a
    // perspective one) and the view.
    void Update(unsigned int) override;
    void Clean() override { Update(0xFFFFFFFF); }

    KoVector3 m_up;
    bool m_ortho = false;
    bool m_bRequiresAltPressed = false; // cleared by the viewer state on exit
    bool m_bAltPressed = false;
    bool m_bFreeCamera = false;
};

extern ToolOrbitCamera g_ToolCam;
