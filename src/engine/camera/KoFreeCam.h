#pragma once

#include <cstdint>

#include "engine/camera/KoCamera.h"

// A free-flying debug camera. Its owner feeds analogue move and rotate
// inputs and key bits each frame; they accumulate until the next Update,
// which moves the camera one step and clears them.
class KoFreeCam : public KoCamera {
public:
    // Key bits of SetFrameKey.
    enum Key : uint32_t {
        kForwards = 0x0001,
        kBackwards = 0x0002,
        kLeft = 0x0004,
        kRight = 0x0008,
        kPitchDown = 0x0010,
        kPitchUp = 0x0020,
        kYawLeft = 0x0040,
        kYawRight = 0x0080,
        kSpeedSlow = 0x0100,
        kSpeedMedium = 0x0200,
        kSpeedFast = 0x0400,
        kUp = 0x0800,
        kDown = 0x1000,
    };

    KoFreeCam();
    ~KoFreeCam() override;

    // Inputs and position to zero; the view stays.
    void Reset() override;
    uint32_t GetInstanceName() const override { return 0x1556487D; }
    void Update(unsigned int) override;
    void Clean() override { Update(0xFFFFFFFF); }

    void SetFrameRotationX(float value) { m_fFrameRotateX = value; }
    void SetFrameRotationY(float value) { m_fFrameRotateY = value; }
    void SetFrameMoveX(float value) { m_fFrameMoveX = value; }
    void SetFrameMoveY(float value) { m_fFrameMoveY = value; }
    void SetFrameMoveZ(float value) { m_fFrameMoveZ = value; }
    void SetFrameKey(unsigned int keys) { m_uFrameKeys |= keys; }

    uint32_t m_uFrameKeys = 0;
    float m_fFrameMoveX = 0.0f, m_fFrameMoveY = 0.0f, m_fFrameMoveZ = 0.0f;
    float m_fFrameRotateX = 0.0f, m_fFrameRotateY = 0.0f;
    KoVector3 m_Rotation;   // x pitch, y yaw (radians); z stays 0
    KoVector3 m_moveSpeed;  // per-axis step, set by every update
    KoVector3 m_rotateSpeed;
};

// The angle brought into [-pi, pi] by whole turns.
float WrapRotation(float angle);

// The program's free camera.
extern KoFreeCam g_FreeCam;
