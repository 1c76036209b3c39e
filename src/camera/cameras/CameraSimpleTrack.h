#pragma once

#include "engine/camera/KoCamera.h"

// The fixed camera behind a trackside entry that the track's editor file
// adds: it stays at the origin looking down -z; the entry films from its
// own offset and sets the field of view.
class CameraSimpleTrack : public KoCamera {
public:
    CameraSimpleTrack();
    ~CameraSimpleTrack() override;

    void Reset() override {}
    // Never found as a named camera of the repository.
    uint32_t GetInstanceName() const override { return 0xFFFFFFFFu; }
    void Update(unsigned int) override {}
    void Clean() override { Update(0); }
};
