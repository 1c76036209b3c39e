#pragma once

#include "engine/camera/KoCamera.h"

// The fourth selectable in-game camera of each view: a placeholder whose
// operations do nothing, so a view switched to it keeps its last picture.
class CutSceneCamera : public KoCamera {
public:
    CutSceneCamera();
    ~CutSceneCamera() override;

    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int) override {}
    void Clean() override {}
};
