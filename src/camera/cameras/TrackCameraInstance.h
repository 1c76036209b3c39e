#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

class BKTDynamicObject;
class KoCamera;

// One trackside camera: a sphere of influence and the camera that films a
// racer inside it. Made and owned by TrackCameraManager's list.
struct TrackCameraInstance {
    static constexpr uint32_t kDisabled = 0x1;
    static constexpr uint32_t kNameSize = 64;

    ~TrackCameraInstance();
    TrackCameraInstance() = default;
    TrackCameraInstance(const TrackCameraInstance&) = delete;
    TrackCameraInstance& operator=(const TrackCameraInstance&) = delete;

    // The sphere's centre: the placement moved by the edit offset.
    KoVector3 Centre() const { return m_position + m_EditOffset; }
    bool IsDisabled() const { return (m_EditFlags & kDisabled) != 0; }

    char m_Name[kNameSize] = {};
    BKTDynamicObject* m_pObject = nullptr; // owned; null for an entry the editor file made
    // Owned: a KoCameraInstance on the object's animated camera, or a
    // CameraSimpleTrack without an object.
    KoCamera* m_pCamera = nullptr;
    KoVector3 m_position{0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f; // metres
    KoVector3 m_EditOffset{0.0f, 0.0f, 0.0f};
    float m_EditFOV = 0.0f;
    float m_EditNear = 0.0f;
    float m_EditFar = 0.0f;
    uint32_t m_EditFlags = 0;
    TrackCameraInstance* m_pNext = nullptr;
    TrackCameraInstance* m_pPrev = nullptr;
};
