/*
 * Flies a camera from the keys and stick values left in its m_uFrameKeys and m_fFrame members.
 * Update turns them into a step and a turn, adds these to the position and rotation it keeps
 * between calls, rebuilds the view and then clears the input. Input must therefore be set anew
 * before each Update.
 */
#include "engine/camera/KoFreeCam.h"

#include "engine/camera/KoCameraHooks.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMathsConstants.h"

KoFreeCam g_FreeCam;

namespace {

// Values up to and including 0.2 either way are ignored; beyond that the full value counts, so
// 0.25 moves by 0.25 and not by 0.05.
constexpr float kDeadZone = 0.2f;

struct SpeedMode {
    uint32_t key;
    float move, rotate;
};
// The first key held decides; none gives the default steps.
constexpr SpeedMode kSpeedModes[] = {
    {KoFreeCam::kSpeedSlow, 0.035f, 0.02f},
    {KoFreeCam::kSpeedMedium, 3.0f, 0.05f},
    {KoFreeCam::kSpeedFast, 30.0f, 0.05f},
};
constexpr SpeedMode kDefaultSpeed = {0, 0.5f, 0.03f};

struct KeyStep {
    uint32_t key;
    float x, y, z;
};
// In the order their terms are added.
constexpr KeyStep kMoveKeys[] = {
    {KoFreeCam::kRight, 1.0f, 0.0f, 0.0f},    {KoFreeCam::kLeft, -1.0f, 0.0f, 0.0f},
    {KoFreeCam::kForwards, 0.0f, 0.0f, -1.0f}, {KoFreeCam::kBackwards, 0.0f, 0.0f, 1.0f},
    {KoFreeCam::kUp, 0.0f, 1.0f, 0.0f},        {KoFreeCam::kDown, 0.0f, -1.0f, 0.0f},
};
// Half weights: at the default speed a held key turns 0.5 * 0.03 = 0.015 radians per Update.
constexpr KeyStep kRotateKeys[] = {
    {KoFreeCam::kPitchDown, -0.5f, 0.0f, 0.0f},
    {KoFreeCam::kPitchUp, 0.5f, 0.0f, 0.0f},
    {KoFreeCam::kYawLeft, 0.0f, -0.5f, 0.0f},
    {KoFreeCam::kYawRight, 0.0f, 0.5f, 0.0f},
};

bool Beyond(float input) { return input > kDeadZone || input < -kDeadZone; }

} // namespace

float WrapRotation(float angle)
{
    // Whole turns are taken off until the angle lies within -pi to pi, both ends included: 4.0
    // becomes about -2.283.
    while (angle > kPi)
        angle -= kTwoPi;
    while (angle < -kPi)
        angle += kTwoPi;
    return angle;
}

KoFreeCam::KoFreeCam() : KoCamera(Hash("KoFreeCam")), m_moveSpeed(3.0f), m_rotateSpeed(0.02f)
{
    m_projectDirty = true;
    // 45 degrees instead of the base's 40, so the projection built by the base constructor no
    // longer fits.
    m_fFov = 0.785398f;
    Reset();
}

KoFreeCam::~KoFreeCam() { AppFunctions::UnRegisterCamera(this); }

void KoFreeCam::Reset()
{
    // Pending input goes too, or the next Update would move the camera off the origin. The view
    // matrix stays as it is until that Update.
    m_uFrameKeys = 0;
    m_fFrameMoveX = m_fFrameMoveY = m_fFrameMoveZ = 0.0f;
    m_fFrameRotateX = m_fFrameRotateY = 0.0f;
    m_Position = KoVector3(0.0f);
    m_Rotation = KoVector3(0.0f);
}

void KoFreeCam::Update(unsigned int)
{
    SpeedMode speed = kDefaultSpeed;
    // Table order settles several keys held at once: slow with fast gives slow.
    for (const SpeedMode& mode : kSpeedModes) {
        if ((m_uFrameKeys & mode.key) != 0) {
            speed = mode;
            break;
        }
    }
    m_moveSpeed = KoVector3(speed.move);
    m_rotateSpeed = KoVector3(speed.rotate);

    // The step in camera space. Stick and keys add up: at the default speed a full forward stick
    // (1.0) plus the forwards key give z = -0.5 - 0.5 = -1.
    KoVector3 d(0.0f);
    if (Beyond(m_fFrameMoveX))
        d += KoVector3(m_fFrameMoveX, 0.0f, 0.0f) * m_moveSpeed;
    if (Beyond(m_fFrameMoveZ))
        d += KoVector3(0.0f, 0.0f, -m_fFrameMoveZ) * m_moveSpeed;
    if (Beyond(m_fFrameMoveY))
        d += KoVector3(0.0f, m_fFrameMoveY, 0.0f) * m_moveSpeed;
    for (const KeyStep& step : kMoveKeys)
        if ((m_uFrameKeys & step.key) != 0)
            d += KoVector3(step.x, step.y, step.z) * m_moveSpeed;

    for (const KeyStep& step : kRotateKeys)
        if ((m_uFrameKeys & step.key) != 0)
            m_Rotation += KoVector3(step.x, step.y, step.z) * m_rotateSpeed;
    // The stick's x turns about the y axis and its y, negated, about the x axis.
    if (Beyond(m_fFrameRotateX))
        m_Rotation += KoVector3(0.0f, m_fFrameRotateX, 0.0f) * m_rotateSpeed;
    if (Beyond(m_fFrameRotateY))
        m_Rotation += KoVector3(-m_fFrameRotateY, 0.0f, 0.0f) * m_rotateSpeed;
    m_Rotation.x = WrapRotation(m_Rotation.x);
    m_Rotation.y = WrapRotation(m_Rotation.y);
    m_Rotation.z = 0.0f;

    KoMatrix44 rx, ry, rz;
    rx.SetToXRotation(m_Rotation.x);
    ry.SetToYRotation(m_Rotation.y);
    rz.SetToZRotation(m_Rotation.z);
    // Camera space into world space.
    const auto toWorld = [&](const KoVector3& v) {
        // A transposed rotation is its inverse, so this undoes the view's rz, ry, rx, last one
        // first.
        return v.MatrixTransposeMultiply(rx).MatrixTransposeMultiply(ry).MatrixTransposeMultiply(rz);
    };
    // Uses the rotation just updated, so this call's turn already steers its step.
    m_Position += toWorld(d);

    KoMatrix44 view;
    // The eye is moved to the origin first, so the rotations turn the world about the camera.
    view.SetToTranslation(KoVector3(-m_Position.x, -m_Position.y, -m_Position.z));
    view.Mul(rz);
    view.Mul(ry);
    view.Mul(rx);
    m_ViewMat = view;
    m_Target = m_Position + toWorld(KoVector3(0.0f, 0.0f, -1.0f));

    // The far plane follows the global distance up, never down.
    if (GetFarPlane() < KoGlobalRenderState::ms_fFarClipPlaneDistance)
        SetFarPlane(KoGlobalRenderState::ms_fFarClipPlaneDistance);

    m_Dirty = false;
    m_uFrameKeys = 0;
    m_fFrameMoveX = m_fFrameMoveY = m_fFrameMoveZ = 0.0f;
    m_fFrameRotateX = m_fFrameRotateY = 0.0f;
}
