#pragma once

#include "engine/camera/KoCamera.h"

// A square 90-degree camera looking along +x from a position: the dynamic
// environment map renders its cube faces with it. SetPosition must precede
// every Reset, which consumes the position.
class KoCubeMapCam : public KoCamera {
public:
    KoCubeMapCam();
    ~KoCubeMapCam() override;

    void SetPosition(const KoVector3& position) { m_Position = position; }

    // The view from the position along +x; the position returns to the origin.
    void Reset() override;
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int) override {}
    void Clean() override { m_Dirty = false; }
};
