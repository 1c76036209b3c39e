#pragma once

#include <cstdint>

// The slots of a controller configuration row (ControlData::GetConfig) the
// control states read.
enum ControlPadSlot : uint32_t {
    kSlotAccel1 = 0,
    kSlotAccel2 = 1,
    kSlotBrake1 = 2,
    kSlotBrake2 = 3,
    kSlotSteering = 4,
    kSlotUpDown = 5,
    kSlotLookBack = 6,
    kSlotCameraView = 7,
    kSlotCameraPrev = 8,
    kSlotCameraNext = 9,
    kSlotFire1 = 10,
    kSlotFire2 = 11,
    kSlotFireBackwards = 12,
    kSlotLookBack2 = 13,
    kSlotLookBack3 = 14,
    kSlotSteerLeft = 15,
    kSlotSteerRight = 16,
    kSlotUp = 17,
    kSlotDown = 18,
};
