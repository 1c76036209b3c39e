#pragma once

#include <memory>

#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoTempAlloc.h"

// What a scene drawn by the engine's walks needs beside a reset chip: the
// per-frame buffers, the light manager, and a free camera at the origin
// looking down -z (a 45-degree view) as the current camera, loaded into the
// chip. Make it after the chip's reset; the camera hooks go with it.
class FreeCameraScene {
public:
    FreeCameraScene()
    {
        KoTempAllocInit(64 * 1024, 64 * 1024);
        KoLightManager::Initialise();
        s_camera = std::make_unique<KoFreeCam>();
        s_camera->Update(0);
        KoCameraHooks hooks;
        hooks.getCurrentCamera = [] { return static_cast<KoCamera*>(s_camera.get()); };
        SetCameraHooks(hooks);
        s_camera->SetHardwareCamera();
    }
    ~FreeCameraScene()
    {
        SetCameraHooks({});
        s_camera.reset();
    }
    FreeCameraScene(const FreeCameraScene&) = delete;
    FreeCameraScene& operator=(const FreeCameraScene&) = delete;

    KoFreeCam& Camera() const { return *s_camera; }

private:
    static inline std::unique_ptr<KoFreeCam> s_camera;
};
