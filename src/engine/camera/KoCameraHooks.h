#pragma once

#include <cstdint>

class KoCamera;

// The camera manager lies above the engine: it keeps the registered cameras
// and decides which one draws. It sets these hooks at its start-up and clears
// them at shutdown.
struct KoCameraHooks {
    // Links a camera into the manager's repository, sorted by type.
    void (*registerCamera)(KoCamera* camera) = nullptr;
    // Unlinks a camera (harmless for one never registered) and clears the
    // views that still show it.
    void (*unRegisterCamera)(KoCamera* camera) = nullptr;
    // The camera to draw with this frame; never null.
    KoCamera* (*getCurrentCamera)() = nullptr;
    // Split-screen views this frame (1 to 4) and the camera of view n (null
    // for a view without one).
    uint32_t (*getNumViews)() = nullptr;
    KoCamera* (*getViewCamera)(uint32_t view) = nullptr;
    // View n's rectangle on the frame buffer (x, y, width, height, each a
    // fraction of the frame buffer's); false for a view without one.
    bool (*getViewRect)(uint32_t view, float rect[4]) = nullptr;
    // The camera that draws instead of every view's own while set (null:
    // none).
    void (*setOverrideCamera)(KoCamera* camera) = nullptr;
};

void SetCameraHooks(const KoCameraHooks& hooks);

namespace AppFunctions {

// Without a camera manager registering does nothing and the current camera
// is the free camera, as the manager answers for a view without a camera.
void RegisterCamera(KoCamera* camera);
void UnRegisterCamera(KoCamera* camera);
KoCamera* GetCurrentCamera();
// Without a camera manager: one view, whose camera is the current camera,
// and no override.
uint32_t GetNumViews();
KoCamera* GetViewCamera(uint32_t view);
// Without a camera manager view 0 is the whole screen and others have none.
bool GetViewRect(uint32_t view, float rect[4]);
void SetOverrideCamera(KoCamera* camera);

} // namespace AppFunctions
