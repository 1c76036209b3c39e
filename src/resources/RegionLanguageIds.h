#pragma once

#include <cstdint>

#include "foundation/VornHash.h"

// The console's region and the system language as the game names them: the
// hashes of their names. The platform object reports them; the resource
// manager picks the language of its localised files from them.

inline constexpr uint32_t REGION_EUROPE = 0x3A7AB201u;
inline constexpr uint32_t REGION_NORTH_AMERICA = 0x5F582AADu;
static_assert(REGION_EUROPE == Hash("REGION_EUROPE"));
static_assert(REGION_NORTH_AMERICA == Hash("REGION_NORTH_AMERICA"));

inline constexpr uint32_t LANGUAGE_ENGLISH = 0x3F977099u;
inline constexpr uint32_t LANGUAGE_GERMAN = 0x48B78AC6u;
inline constexpr uint32_t LANGUAGE_FRENCH = 0xA3920CFFu;
inline constexpr uint32_t LANGUAGE_SPANISH = 0xE771DCBBu;
inline constexpr uint32_t LANGUAGE_ITALIAN = 0x679C321Au;
static_assert(LANGUAGE_ENGLISH == Hash("LANGUAGE_ENGLISH"));
static_assert(LANGUAGE_GERMAN == Hash("LANGUAGE_GERMAN"));
static_assert(LANGUAGE_FRENCH == Hash("LANGUAGE_FRENCH"));
static_assert(LANGUAGE_SPANISH == Hash("LANGUAGE_SPANISH"));
static_assert(LANGUAGE_ITALIAN == Hash("LANGUAGE_ITALIAN"));
