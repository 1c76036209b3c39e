#pragma once

#include "engine/camera/KoCamera.h"

class Racer;
class RacerViewerCamera;
struct TrackCameraInstance;

// Films one racer from the trackside entry whose sphere it is in, looking
// just above it; between spheres the last entry keeps filming, and before
// any entry is chosen the camera orbits the racer through its own viewer
// camera. With the leader switch on, a followed racer entering another
// entry's sphere hands the camera to the race leader.
class TrackCamera : public KoCamera {
public:
    TrackCamera();
    ~TrackCamera() override;

    // Follows `racer` (the orbit too); the chosen entry is forgotten.
    void SetTarget(Racer* racer);
    Racer* GetTarget() const { return m_pRacer; }

    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    // One logic step; `view` gives the aspect ratio when it names a view
    // with a viewport. Nothing without a racer.
    void Update(unsigned int view) override;
    void Clean() override {}
    void PrepareForRendering(const KoFloatInVec& fraction) override;

    TrackCameraInstance* m_pTCI = nullptr; // not owned
    Racer* m_pRacer = nullptr;             // not owned
    RacerViewerCamera* m_pRacerViewerCamera; // owned
    KoVector3 m_vOldPosition;
    KoVector3 m_vOldTarget;
    bool m_bUseInterpolation = false;
    bool m_bUseRacerViewerCamera = false;
    bool m_bRecalcTarget = false;
    float m_fCamTimer = 0.0f; // seconds since an entry was chosen, counting down from 2
    KoVector3 m_vInterpolatedPosition;

private:
    // The leader takes over when the followed racer enters another sphere.
    void HandOverToLeader();
    void ChooseEntry(unsigned int view);
    void FilmFromEntry(unsigned int view);
};
