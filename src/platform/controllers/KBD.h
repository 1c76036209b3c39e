#pragma once

#include <cstdint>

// The USB keyboard library: up to four keyboards (channels 0-3). Here the
// keyboards are the input script's kbd0 .. kbd3 lines: each retrace poll
// compares every keyboard's line with what the library last saw and turns
// the difference into attach and detach callbacks and key events, queued per
// channel until KBDGetKey takes them. A key held on from one poll to the
// next repeats: first after kKBDRepeatDelay polls, then every
// kKBDRepeatInterval.

enum KBDEc : int32_t {
    KBD_SUCCESS = 0,
    KBD_ERR_NOT_INITIALIZED = -1,
    KBD_ERR_BAD_CHANNEL = -2,
    KBD_ERR_NOT_ATTACHED = -3,
};

// Event modes.
inline constexpr uint8_t KBD_KM_DOWN = 0x1;
inline constexpr uint8_t KBD_KM_REPEAT = 0x2;

// Modifier and lock state bits.
using KBDModState = uint32_t;
inline constexpr KBDModState KBD_MS_CTRL = 0x1;
inline constexpr KBDModState KBD_MS_SHIFT = 0x2;
inline constexpr KBDModState KBD_MS_ALT = 0x4;
inline constexpr KBDModState KBD_MS_GUI = 0x8;
inline constexpr KBDModState KBD_MS_NUM_LOCK = 0x100;
inline constexpr KBDModState KBD_MS_CAPS_LOCK = 0x200;
inline constexpr KBDModState KBD_MS_SCROLL_LOCK = 0x400;
inline constexpr KBDModState KBD_MS_LOCKS = KBD_MS_NUM_LOCK | KBD_MS_CAPS_LOCK | KBD_MS_SCROLL_LOCK;

// LED bits: the lock state shifted down by 8.
inline constexpr uint8_t KBD_LED_NUM_LOCK = 0x1;
inline constexpr uint8_t KBD_LED_CAPS_LOCK = 0x2;
inline constexpr uint8_t KBD_LED_SCROLL_LOCK = 0x4;

inline constexpr uint32_t kKBDWorkMemorySize = 3264;
inline constexpr uint32_t kKBDRepeatDelay = 30;
inline constexpr uint32_t kKBDRepeatInterval = 6;

struct _KBDKeyEvent {
    uint8_t channel;
    uint8_t hid;  // USB keyboard-page usage id; 0: no event
    uint8_t mode; // KBD_KM_DOWN, with KBD_KM_REPEAT for a repeat; 0: released
    KBDModState modState;
    uint16_t unicode; // the character typed; 0xF000 | usage for a key without one
};

struct KBDDevEvent {
    uint8_t channel;
};

using KBDDevCallback = void (*)(KBDDevEvent event);
using KBDKeyCallback = void (*)(const _KBDKeyEvent* event);

// Starts the library with its work memory (kKBDWorkMemorySize bytes). The
// key callback, when given, sees every event as it is queued.
KBDEc KBDInit(void* memory, KBDDevCallback attach, KBDDevCallback detach, KBDKeyCallback key);
// The key layouts of the three regions; the host keyboards are US ones.
KBDEc KBDInitRegionUS();
KBDEc KBDInitRegionJP();
KBDEc KBDInitRegionEU();
KBDEc KBDExit();

KBDEc KBDSetModState(uint8_t channel, KBDModState state);
KBDEc KBDGetModState(uint8_t channel, KBDModState* state);
KBDEc KBDSetLeds(uint8_t channel, uint8_t leds);
// As KBDSetLeds, retried by the library until the keyboard takes it.
KBDEc KBDSetLedsRetry(uint8_t channel, uint8_t leds);

// The channel's oldest queued event. With none queued it succeeds with hid
// 0; a channel without a keyboard fails.
KBDEc KBDGetKey(uint8_t channel, _KBDKeyEvent* event);

namespace host_kbd {

// The LEDs a keyboard shows (0 without one).
uint8_t Leds(uint8_t channel);

} // namespace host_kbd
