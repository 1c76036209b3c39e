#pragma once

#include <cstdint>

struct OSContext;

// Stores up to `maxCount` return addresses of the calling chain into `out`,
// innermost first, and returns how many were stored. Entry 0 is the return
// address into the caller's caller; `skip` passes over further callers.
int GetCallStack(void** out, int maxCount, int skip);

// Fatal-error hook of the allocation entry points. Writes the message on the
// system channel and returns, so the failure reaches the caller as a null
// result.
void BSOD(const char* message, uint32_t a, uint32_t b, uint32_t c, const OSContext* context);
