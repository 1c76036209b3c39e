#pragma once

#include <cstdint>

// Per-frame temporary memory: one bump buffer in each memory bank, emptied at
// the start of every frame (a session). Nothing is freed one by one; a holder
// keeps the session number of its block to tell later whether the block is
// still valid. Every block is 32-byte aligned, as the graphics chip reads it.

// Allocates the buffers (sizes rounded up to 64 bytes) and starts a session.
// A second call gives the first buffers back first.
void KoTempAllocInit(int tempAllocMem1Size, int tempAllocMem2Size);
// Starts a new session: both buffers are empty again. The argument (the
// frame's parity) selects nothing.
void KoTempAllocSetCurrentBuffer(int buffer);
// The current session's number: never 0 (a holder keeps 0 to mean nothing);
// after 0xFFFFFFFF comes 2.
extern uint32_t g_uTempAllocSession;
// A holder compares this with the number it kept.
uint32_t KoTempAllocGetSession();
// At least `size` bytes, or null when the buffer cannot give them (a request
// that would end exactly at the buffer's end fails too), when `size` is
// negative, or before KoTempAllocInit. A failure leaves the buffer as it was.
void* KoTempAllocMem1(int size);
// The same from the MEM2 buffer; unless `failureAccepted`, a failure is also
// reported through the fatal-error hook.
void* KoTempAllocMem2(int size, bool failureAccepted);
// Where the next MEM1 block would start.
void* KoTempAllocGetMem1Next();

// The largest number of bytes requested from each buffer in one session
// (failed requests count too).
uint32_t KoTempAllocMem1Watermark();
uint32_t KoTempAllocMem2Watermark();
