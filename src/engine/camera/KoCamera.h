#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/memory/VornSortList.h"

// The base of every camera: a view matrix (world to camera space, looking
// down -z with +y up), a projection built from field of view, aspect and the
// two planes, the eye and a point looked at. Game cameras derive from it and
// the camera manager links them by their hook. A camera is dirty (Clean must
// run) from construction until its first refresh; the projection is dirty
// until rebuilt.
class KoCamera {
public:
    // 40 degrees, 4:3 (16:9 when the screen is widescreen now), planes at 1
    // and 1,000,000; the view the identity.
    explicit KoCamera(unsigned long type);
    virtual ~KoCamera() = default;
    // Copies the view, projection and their settings; the type and the
    // manager's links stay this camera's.
    KoCamera& operator=(const KoCamera& other);
    KoCamera(const KoCamera&) = delete;

    virtual void Reset() = 0;
    virtual uint32_t GetInstanceName() const = 0;
    virtual const char* GetBrachName() { return nullptr; }
    virtual void Update(unsigned int flags) = 0;
    // Brings the view up to date.
    virtual void Clean() = 0;
    // Loads view and projection into the hardware camera, the identity as
    // world matrix.
    virtual void SetHardwareCamera();
    virtual void PrepareForRendering(const KoFloatInVec& interpolation);

    void UpdateProjection();
    // Clean when the view is dirty, then the projection when it is.
    void BringUpToDate();

    float GetFarPlane() const { return m_fFar; }
    // Marks the projection dirty, also for the same value.
    void SetFarPlane(float farPlane);

    // These bring the camera up to date first.
    const KoVector3& GetPosition();
    // The viewing direction in world space.
    KoVector3 GetForwards();
    KoVector3 GetUp();

    VornSortListHook<KoCamera> m_VornSortListHook_CameraEntryHook;
    KoMatrix44 m_ViewMat;
    KoMatrix44 m_ProjMat;
    KoVector3 m_Position;
    KoVector3 m_Target;
    uint32_t m_Type;
    bool m_Dirty;
    float m_fAspect;
    float m_fFov; // vertical, radians
    float m_fNear;
    float m_fFar;
    bool m_projectDirty;
};
