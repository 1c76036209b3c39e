#include <cmath>
#include <cstring>
#include <initializer_list>

#include "app/input/ControllerWii.h"
#include "app/input/PadMan.h"
#include "platform/ConsoleArithmetic.h"
#include "foundation/maths/KoPreciseTrig.h"

// Conversion of one report into the physical inputs of the current logic
// buffer. Buttons read 1 or 0; sticks and steering -1 .. 1.

namespace {

// Steering of the remote held sideways: pulls below the dead zone (in g)
// steer nothing; a remote turned so far that the sideways pull exceeds
// fMaxLockY while x stays under fMaxLockX steers fully.
constexpr float fDeadZone = 0.1f;
constexpr float fMaxLockX = 0.95f;
constexpr float fMaxLockY = 0.5f;
// Below this both planes are level: no steering at all.
constexpr float kLevel = 1.0f / 8388608.0f; // 2^-23

// Tilt (slot 24) per g of Z acceleration: the remote alone multiplies by
// the reciprocal, the nunchuk path divides; kept apart, they may differ in
// the last bit.
constexpr float kTiltPerGRemote = 0.318471f;
constexpr float kTiltDivisorNunchuk = 3.14f;

// Full deflection of each stick in report counts (the stick rule's pre-scale).
constexpr int32_t kPreScaleNunchuk = 75;
constexpr int32_t kPreScaleClassic = 322;
constexpr int32_t kPreScaleGameCube = 75;

// Stick directions as buttons (slots 28 to 31) past this deflection.
constexpr float kStickAsButton = 0.6f;

constexpr double kHalfPi = 1.5707963267948966;

// GameCube analogue triggers count as pressed above this.
constexpr uint8_t kTriggerPressed = 30;

// WPADClampStick's shape for the sticks of both extensions.
constexpr uint32_t kClampShape = 3;

float Button(uint32_t word, uint32_t bit) { return (word & bit) != 0 ? 1.0f : 0.0f; }

// Acceleration in g; a remote that never reported its unit reads 0, not NaN.
float PerG(int16_t raw, int16_t unit)
{
    return unit == 0 ? 0.0f : static_cast<float>(raw) / static_cast<float>(unit);
}

float StickValue(int32_t raw, int32_t preScale)
{
    return static_cast<float>(ControllerWii::StickRule(raw, preScale)) / 255.0f;
}

// Slots 5 to 10 from four directions.
void SetPad(float* slots, float up, float down, float left, float right)
{
    slots[ControllerWii::kSlotPadX] = right - left;
    slots[ControllerWii::kSlotPadY] = up - down;
    slots[ControllerWii::kSlotPadUp] = up;
    slots[ControllerWii::kSlotPadDown] = down;
    slots[ControllerWii::kSlotPadLeft] = left;
    slots[ControllerWii::kSlotPadRight] = right;
}

// The remote's own accelerometer, read alike with or without the nunchuk:
// per g into the record, raw counts into the acceleration slots.
void ReadRemoteAcc(WiiContInfo& c, const WPADStatusEx& report, float* slots)
{
    c.calibAccX = PerG(report.acc[0], c.wunit.x);
    c.calibAccY = PerG(report.acc[1], c.wunit.y);
    c.calibAccZ = PerG(report.acc[2], c.wunit.z);
    slots[ControllerWii::kSlotAccX] = static_cast<float>(report.acc[0]);
    slots[ControllerWii::kSlotAccY] = static_cast<float>(report.acc[1]);
    slots[ControllerWii::kSlotAccZ] = static_cast<float>(report.acc[2]);
}

} // namespace

int32_t ControllerWii::StickRule(int32_t raw, int32_t preScale)
{
    constexpr int32_t kDeadZone = 32;
    const int32_t t = DivS32(raw * 255, preScale);
    int32_t value = 0;
    if (t > kDeadZone)
        value = (t - kDeadZone) * 255 / 223;
    else if (t < -kDeadZone)
        value = (t + kDeadZone) * 255 / 223;
    return value > 255 ? 255 : (value < -255 ? -255 : value);
}

float ControllerWii::UpdateMotionSteering(float x, float y, float z)
{
    const float a = x * x + y * y;
    const float b = y * y + z * z;
    if (a < kLevel && b < kLevel)
        return 0.0f;
    float v = y * std::sqrt(a > b ? a : b);
    if (std::fabs(v) < fDeadZone) {
        v = 0.0f;
    } else {
        v = (v > 0.0f ? v - fDeadZone : v + fDeadZone) * -(1.1f + fDeadZone);
        v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    }
    if (x > 0.0f && x < fMaxLockX) {
        if (y > fMaxLockY)
            return -1.0f;
        if (y < -fMaxLockY)
            return 1.0f;
    }
    return v;
}

float ControllerWii::CalcTiltSteer(float x, float y, float z)
{
    const float a = x * x + y * y;
    const float b = y * y + z * z;
    if (a < kLevel && b < kLevel)
        return 0.0f;
    // s measures the tilt, carried on past +-1 once the remote turns beyond 90 degrees.
    float s = 0.0f;
    if (a > b) {
        const float length = std::sqrt(a);
        s = y / length;
        if (x > 0.0f)
            s = s >= 0.0f ? 1.0f + x / length : -1.0f - x / length;
    } else {
        const float length = std::sqrt(b);
        s = y / length;
        const float beyond = -z / length;
        if (beyond > 0.0f)
            s = s >= 0.0f ? 1.0f + beyond : -1.0f - beyond;
    }
    // Full lock at |s| = 0.5, the sign reversed.
    float c = -2.0f * s;
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    // asin through the machine-independent arc-cosine.
    const double angle = kHalfPi - KoPreciseAcos(static_cast<double>(c));
    return static_cast<float>(angle / kHalfPi);
}

const Pad* ControllerWii::GameCubePad(const WiiContInfo& c) const
{
    if (s_pPadMan == nullptr || c.cstate != eDisconnected || !s_pPadMan->m_Pad[m_nHWID].m_bDataValid)
        return nullptr;
    return &s_pPadMan->m_Pad[m_nHWID];
}

void ControllerWii::ConvertPadData(WiiContInfo& c)
{
    float* slots = m_pPhysicalInputs[iToggle];
    const Pad* pad = GameCubePad(c);

    // Without a good report each logic buffer takes the cleared report once
    // and is then left alone.
    const uint8_t bufferBit = static_cast<uint8_t>(1u << iToggle);
    WPADStatusEx report{};
    if (c.haveValidRead || pad != nullptr) {
        c.clearedMask &= static_cast<uint8_t>(~bufferBit);
        if (c.haveValidRead)
            report = c.history[c.lastValidRead];
    } else if ((c.clearedMask & bufferBit) != 0) {
        return;
    } else {
        c.clearedMask |= bufferBit;
    }

    if (pad != nullptr) {
        ConvertGameCubePad(*pad, slots);
        c.homeButton = false;
    } else {
        switch (c.type) {
        case kWPADDevRemote:
        case kWPADDevUnknown1:
        case kWPADDevUnknown2:
            ConvertCore(c, report, slots);
            break;
        case kWPADDevNunchuk:
            ConvertNunchuk(c, report, slots);
            break;
        case kWPADDevClassic:
            ConvertClassic(c, report, slots);
            break;
        default:
            memset(slots, 0, kSlotCount * sizeof(float));
            c.homeButton = false;
            return;
        }
    }

    // The left stick as four direction buttons, unless the D-pad is in use.
    if (slots[kSlotPadX] != 0.0f || slots[kSlotPadY] != 0.0f) {
        slots[kSlotStickUp] = slots[kSlotStickDown] = slots[kSlotStickLeft] = slots[kSlotStickRight] = 0.0f;
    } else {
        slots[kSlotStickUp] = slots[kSlotStickY] >= kStickAsButton ? 1.0f : 0.0f;
        slots[kSlotStickDown] = slots[kSlotStickY] <= -kStickAsButton ? 1.0f : 0.0f;
        slots[kSlotStickLeft] = slots[kSlotStickX] <= -kStickAsButton ? 1.0f : 0.0f;
        slots[kSlotStickRight] = slots[kSlotStickX] >= kStickAsButton ? 1.0f : 0.0f;
    }
}

void ControllerWii::ConvertGameCubePad(const Pad& pad, float* slots)
{
    const PADStatus& s = pad.pst;
    slots[kSlotL] = Button(s.button, kPADTriggerL);
    slots[kSlotZL] = s.triggerL > kTriggerPressed ? 1.0f : 0.0f;
    slots[kSlotR] = Button(s.button, kPADTriggerR);
    slots[kSlotZR] = s.triggerR > kTriggerPressed ? 1.0f : 0.0f;
    SetPad(slots, Button(s.button, kPADButtonUp), Button(s.button, kPADButtonDown), Button(s.button, kPADButtonLeft),
           Button(s.button, kPADButtonRight));
    // The pad's sticks reach a little past 1 (255 / 243) at full deflection.
    auto stick = [](int8_t raw) {
        return static_cast<float>(StickRule(raw, kPreScaleGameCube)) * (255.0f / 243.0f) / 255.0f;
    };
    slots[kSlotStickX] = stick(s.stickX);
    slots[kSlotStickY] = stick(s.stickY);
    slots[kSlotStick2X] = stick(s.cStickX);
    slots[kSlotStick2Y] = stick(s.cStickY);
    slots[kSlotPlus] = slots[kSlotMinus] = Button(s.button, kPADButtonStart);
    slots[kSlot1] = Button(s.button, kPADButtonX);
    slots[kSlot2] = Button(s.button, kPADButtonY);
    slots[kSlotZ] = Button(s.button, kPADTriggerZ);
    slots[kSlotA] = Button(s.button, kPADButtonA);
    slots[kSlotB] = Button(s.button, kPADButtonB);
    slots[kSlotC] = 0.0f;
}

void ControllerWii::ConvertCore(WiiContInfo& c, const WPADStatusEx& report, float* slots)
{
    const uint16_t b = report.button;
    const float up = Button(b, kWPADButtonUp), down = Button(b, kWPADButtonDown);
    const float left = Button(b, kWPADButtonLeft), right = Button(b, kWPADButtonRight);
    // Held sideways, the remote's right is up.
    if (m_yDPadRot == 1)
        SetPad(slots, right, left, up, down);
    else
        SetPad(slots, up, down, left, right);
    slots[kSlotPlus] = Button(b, kWPADButtonPlus);
    slots[kSlotMinus] = Button(b, kWPADButtonMinus);
    slots[kSlotA] = Button(b, kWPADButtonA);
    slots[kSlotB] = Button(b, kWPADButtonB);
    slots[kSlot1] = Button(b, kWPADButton1);
    slots[kSlot2] = Button(b, kWPADButton2);
    c.homeButton = (b & kWPADButtonHome) != 0;
    for (int32_t slot : {kSlotL, kSlotZL, kSlotR, kSlotZR, kSlotStickX, kSlotStickY, kSlotStick2X, kSlotStick2Y,
                         kSlotZ, kSlotC})
        slots[slot] = 0.0f;
    c.calibChuckAccX = c.calibChuckAccY = c.calibChuckAccZ = 0.0f;
    c.calibChuckStickX = c.calibChuckStickY = 0.0f;

    ReadRemoteAcc(c, report, slots);
    slots[kSlotTiltX] = UpdateMotionSteering(c.calibAccX, c.calibAccY, c.calibAccZ);
    slots[kSlotTiltY] = c.calibAccZ * kTiltPerGRemote;
}

void ControllerWii::ConvertNunchuk(WiiContInfo& c, WPADStatusEx& report, float* slots)
{
    const uint16_t b = report.button;
    SetPad(slots, Button(b, kWPADButtonUp), Button(b, kWPADButtonDown), Button(b, kWPADButtonLeft),
           Button(b, kWPADButtonRight));
    slots[kSlotPlus] = Button(b, kWPADButtonPlus);
    slots[kSlotMinus] = Button(b, kWPADButtonMinus);
    slots[kSlot1] = Button(b, kWPADButton1);
    slots[kSlot2] = Button(b, kWPADButton2);
    slots[kSlotZ] = Button(b, kWPADButtonZ);
    slots[kSlotA] = Button(b, kWPADButtonA);
    slots[kSlotB] = Button(b, kWPADButtonB);
    slots[kSlotC] = Button(b, kWPADButtonC);
    c.homeButton = (b & kWPADButtonHome) != 0;
    slots[kSlotL] = slots[kSlotZL] = slots[kSlotR] = slots[kSlotZR] = 0.0f;

    ReadRemoteAcc(c, report, slots);
    slots[kSlotTiltX] = CalcTiltSteer(c.calibAccX, c.calibAccY, c.calibAccZ);
    slots[kSlotTiltY] = c.calibAccZ / kTiltDivisorNunchuk;

    WPADClampStick(m_nHWID, &report, kClampShape);
    c.calibChuckStickX = StickValue(report.nunchukStick[0], kPreScaleNunchuk);
    c.calibChuckStickY = StickValue(report.nunchukStick[1], kPreScaleNunchuk);
    c.calibChuckAccX = PerG(report.nunchukAcc[0], c.funit.x);
    c.calibChuckAccY = PerG(report.nunchukAcc[1], c.funit.y);
    c.calibChuckAccZ = PerG(report.nunchukAcc[2], c.funit.z);
    if (c.expectedType == kWPADDevClassic) {
        c.calibChuckStickX = c.calibChuckStickY = 0.0f;
        c.calibChuckAccX = c.calibChuckAccY = c.calibChuckAccZ = 0.0f;
    }
    slots[kSlotStickX] = c.calibChuckStickX;
    slots[kSlotStickY] = c.calibChuckStickY;
    slots[kSlotStick2X] = slots[kSlotStick2Y] = 0.0f;
}

void ControllerWii::ConvertClassic(WiiContInfo& c, WPADStatusEx& report, float* slots)
{
    const uint16_t b = report.classicButton;
    slots[kSlotL] = Button(b, kWPADClassicL);
    slots[kSlotZL] = Button(b, kWPADClassicZL);
    slots[kSlotR] = Button(b, kWPADClassicR);
    slots[kSlotZR] = Button(b, kWPADClassicZR);
    SetPad(slots, Button(b, kWPADClassicUp), Button(b, kWPADClassicDown), Button(b, kWPADClassicLeft),
           Button(b, kWPADClassicRight));
    slots[kSlotPlus] = Button(b, kWPADClassicPlus);
    slots[kSlotMinus] = Button(b, kWPADClassicMinus);
    slots[kSlot1] = Button(b, kWPADClassicX);
    slots[kSlot2] = Button(b, kWPADClassicY);
    slots[kSlotZ] = 0.0f;
    slots[kSlotA] = Button(b, kWPADClassicA);
    slots[kSlotB] = Button(b, kWPADClassicB);
    slots[kSlotC] = 0.0f;
    c.homeButton = (b & kWPADClassicHome) != 0 || (report.button & kWPADButtonHome) != 0;

    WPADClampStick(m_nHWID, &report, kClampShape);
    const int16_t* sticks[] = {&report.classicStickL[0], &report.classicStickL[1], &report.classicStickR[0],
                               &report.classicStickR[1]};
    const int32_t stickSlots[] = {kSlotStickX, kSlotStickY, kSlotStick2X, kSlotStick2Y};
    for (int i = 0; i < 4; ++i)
        slots[stickSlots[i]] = c.expectedType == kWPADDevNunchuk ? 0.0f : StickValue(*sticks[i], kPreScaleClassic);
}
