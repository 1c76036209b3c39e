#pragma once

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"

// A camera the test places: at m_Position looking at m_Target with `up`
// above. Look marks it dirty, so the next query brings its view up to date.
class LookCamera final : public KoCamera {
public:
    // At the origin looking down -z.
    explicit LookCamera(const KoVector3& up = KoVector3(0.0f, 1.0f, 0.0f)) : KoCamera(0), m_up(up)
    {
        m_Target = KoVector3(0.0f, 0.0f, -1.0f);
    }
    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int) override {}
    void Clean() override
    {
        m_ViewMat.SetLookAt(m_Position, m_Target, m_up);
        m_Dirty = false;
    }
    void Look(const KoVector3& from, const KoVector3& at)
    {
        m_Position = from;
        m_Target = at;
        m_Dirty = true;
    }

private:
    KoVector3 m_up;
};

// While it lives, `camera` is the engine's current camera.
class CurrentCamera {
public:
    explicit CurrentCamera(LookCamera& camera)
    {
        s_camera = &camera;
        KoCameraHooks hooks;
        hooks.getCurrentCamera = [] { return static_cast<KoCamera*>(s_camera); };
        SetCameraHooks(hooks);
    }
    ~CurrentCamera()
    {
        SetCameraHooks({});
        s_camera = nullptr;
    }
    CurrentCamera(const CurrentCamera&) = delete;
    CurrentCamera& operator=(const CurrentCamera&) = delete;

private:
    static inline LookCamera* s_camera = nullptr;
};
