#pragma once

#include <cstdint>

#include "platform/rfl/RFL.h"

// Internal to the avatar library: whether it is set up, and the avatars it
// reads from.
namespace host_rfl {

bool Ready();
// The built-in default avatar `index` (0 .. 5), or null.
const RFLAdditionalInfo* DefaultAvatar(uint16_t index);
// The console's avatar at `index`, or null when none is stored there.
const RFLAdditionalInfo* OfficialAvatar(uint16_t index);
// Reads the avatar an address names; false when there is none.
bool FindAvatar(RFLDataSource source, const RFLMiddleDB* db, uint16_t index, RFLAdditionalInfo* info);

} // namespace host_rfl
