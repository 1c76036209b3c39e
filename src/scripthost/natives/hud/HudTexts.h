#pragma once

#include <cstddef>
#include <cstdint>

// The texts the race HUD shows: times, single digits, racer names and the
// tutorial texts with their button pictures. Each writes a terminated text
// into `out` of `size` bytes (at least 1) and never past it.
namespace VM {

// Race time (logic frames) as "mm:ss:hh" (hundredths); an hour or more
// shows as "59:59:99".
void HudTimeToString(uint32_t frames, char* out, size_t size);
// Race time (logic frames) as "h:mm:ss", hours uncapped.
void HudTimeToHMSString(uint32_t frames, char* out, size_t size);
// Lap time (1/4096 logic frames) as "mm:ss:mmm", capped at an hour;
// "--'--'--" for no time.
void HudLapTimeToString(uint32_t time, char* out, size_t size);

// The character at `position` of `number` printed with `digits` digits
// (zero-filled). A number of 0 or of 99,999 and more, and a position
// outside the print, give '0'.
char HudDigit(int32_t number, int32_t position, int digits);

// A racer's display name with its first %d, %i or %u replaced by the racer
// index and %% by %; every other character is copied as it is.
void HudRacerName(const char* displayName, size_t nameSize, uint32_t racerIndex, char* out, size_t size);

// Tutorial texts: a token between braces becomes a button picture, the
// three bytes 0xEF 0x80 code. "{#...}" names a button outright; "{...}"
// names a role whose button depends on the master pad's scheme (0 to 3;
// any other scheme, or no master pad, shows none). Unknown tokens vanish.
inline constexpr size_t kTutorialTextSize = 1003; // 1,000 copied, plus a glyph's overrun, plus the NUL
inline constexpr int32_t kNoPadScheme = -1;
void TranslateTutorialText(const char* text, int32_t scheme, char (&out)[kTutorialTextSize]);

} // namespace VM
