#pragma once

#include <cstdint>

#include "platform/rfl/RFL.h"

// Shared by the avatar files only.
namespace miis_detail {

// Memory for the library (32-byte aligned from the high end of MEM2),
// counted in the running total the start-up reports.
void* Alloc(uint32_t size);
// One avatar's line in the log listings.
void LogAvatar(uint32_t index, const RFLAdditionalInfo& info);

} // namespace miis_detail
