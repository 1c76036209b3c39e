#pragma once

#include <cstdint>

// A user's online identity (the friend code on this console), compared as a
// whole.
using NetOnlineId = uint64_t;
// A match, named by the friend-roster slot of the console hosting it.
using NetMatchId = int32_t;
