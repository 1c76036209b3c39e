#pragma once

#include <cstddef>
#include <cstdint>

// The keys of a US keyboard by their USB keyboard-page usage id: the name an
// input script gives a key, and the character it types. One table serves the
// script parser and the keyboard library.

inline constexpr uint8_t kUsageCapsLock = 0x39;
inline constexpr uint8_t kUsageScrollLock = 0x47;
inline constexpr uint8_t kUsageNumLock = 0x53;
inline constexpr uint8_t kUsageLeftControl = 0xE0;
inline constexpr uint8_t kUsageRightGui = 0xE7;

// The usage named `name` (`length` bytes, case ignored), or a decimal or 0x
// hexadecimal code from 1 to 255. False when neither.
bool KeyboardUsageByName(const char* name, size_t length, uint8_t* usage);

// The character `usage` types with Shift (`shift`) and Caps Lock (`caps`,
// which shifts letters only): its code, or 0 for a key that types nothing.
uint16_t KeyboardUsageCharacter(uint8_t usage, bool shift, bool caps);
