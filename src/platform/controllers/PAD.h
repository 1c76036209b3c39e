#pragma once

#include <cstdint>

// The GameCube pad library over the input script (InputScript.h): a pad is
// plugged into a port while the script has it "on" there. Reads are instant;
// resets and recalibrations always succeed.

inline constexpr int32_t kPADPorts = 4;

// Pad button word.
inline constexpr uint16_t kPADButtonLeft = 0x0001;
inline constexpr uint16_t kPADButtonRight = 0x0002;
inline constexpr uint16_t kPADButtonDown = 0x0004;
inline constexpr uint16_t kPADButtonUp = 0x0008;
inline constexpr uint16_t kPADTriggerZ = 0x0010;
inline constexpr uint16_t kPADTriggerR = 0x0020;
inline constexpr uint16_t kPADTriggerL = 0x0040;
inline constexpr uint16_t kPADButtonA = 0x0100;
inline constexpr uint16_t kPADButtonB = 0x0200;
inline constexpr uint16_t kPADButtonX = 0x0400;
inline constexpr uint16_t kPADButtonY = 0x0800;
inline constexpr uint16_t kPADButtonStart = 0x1000;

// Per-pad read result (PADStatus::err).
inline constexpr int8_t kPADErrNone = 0;
inline constexpr int8_t kPADErrNoController = -1;
inline constexpr int8_t kPADErrNotReady = -2;
inline constexpr int8_t kPADErrTransfer = -3;

// Counts of a stick's full deflection; PADClamp keeps each axis within it.
inline constexpr int8_t kPADStickFullScale = 75;

// Port bits of the reset and recalibrate masks: port 0 is the top bit.
constexpr uint32_t PADPortBit(int32_t port) { return 0x80000000u >> port; }

struct PADStatus {
    uint16_t button;
    int8_t stickX, stickY;   // up is +Y
    int8_t cStickX, cStickY;
    uint8_t triggerL, triggerR; // 0 .. 255
    uint8_t analogA, analogB;
    int8_t err;
};

// Sets the library up; the host's pads need nothing more than the script.
void PADInit();

// Fills one record per port; a port without a pad reads zeroes with
// kPADErrNoController.
void PADRead(PADStatus status[kPADPorts]);

// Keeps every stick axis within the full scale.
void PADClamp(PADStatus status[kPADPorts]);

bool PADReset(uint32_t mask);
bool PADRecalibrate(uint32_t mask);
