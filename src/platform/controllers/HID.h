#pragma once

#include <cstdint>

// The USB HID stack the keyboard library runs on. Here there is no USB: the
// stack opens at once and reports success through the callback, inside the
// call.
using HIDClientCallback = void (*)(int32_t result, void* argument);

inline constexpr uint32_t kHIDWorkMemorySize = 15072;

// `memory` is the stack's work area (kHIDWorkMemorySize bytes, 32-byte
// aligned). Returns 0 when the open was started.
int32_t HIDOpenAsync(void* memory, HIDClientCallback callback, void* argument);
