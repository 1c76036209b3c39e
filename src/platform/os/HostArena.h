#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/OSReport.h"

// All game memory lives in one host mapping that holds both memory banks.
// A 32-bit arena address names a byte of it by its offset from the mapping's
// base; 0 is null, and the mapping's first 64 KiB are never handed out, so no
// object has address 0.
//
//   0x00000000  guard (never handed out)
//   0x00010000  MEM1, 24 MiB by default (KART_MEM1_MB)
//   MEM1 end rounded up to 1 MiB: MEM2, 64 MiB by default (KART_MEM2_MB)
//
// The mapping starts on a 1 MiB boundary, so a host pointer is aligned (up to
// 1 MiB) exactly when its arena address is. It is made on first use, which
// can come before main; so its sizes come from the environment, not the
// command line.
namespace host_arena {

struct Bank {
    uint32_t lo; // arena address of the first byte
    uint32_t hi; // arena address one past the last byte
};

struct Layout {
    Bank mem1;
    Bank mem2;
    uint32_t size; // of the whole mapping
};

const Layout& GetLayout();

// Zeroed host memory outside the arena for the heaps' own indexes, which no
// 32-bit word ever names: its pages are touched only as they are written.
// Failing to get it stops the program, as failing to map the arena does.
void* MapSideMemory(size_t bytes);
void UnmapSideMemory(void* p, size_t bytes);
// The same in huge pages where the host offers them, for a host table that a
// run touches all over: each small page's first touch is a fault of its own,
// and on a virtual machine a fault costs tens of microseconds. It is kept
// until the program ends.
void* MapHugeSideMemory(size_t bytes);

// Start-up could not place a buffer it must have: the banks (sized through
// KART_MEM1_MB and KART_MEM2_MB) are too small. Says so, as for a bad
// setting, and exits with status 2.
[[noreturn]] void ExitBanksTooSmall(const char* what, uint32_t bytes);

uint8_t* Base();

// The mapping's base, null until the mapping is made: read without the
// first-use check of Base() on the heaps' hot paths, which only ever run on
// memory they bound inside the mapping.
extern uint8_t* g_pMappedBase;
// The mapping's size, 0 until it is made.
extern uint32_t g_uMappedSize;

// Inline, as the address conversions below use it.
inline bool Contains(const void* p)
{
    if (g_uMappedSize == 0)
        Base(); // made on first use
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= g_pMappedBase && b < g_pMappedBase + g_uMappedSize;
}

} // namespace host_arena

// The arena address of `p`; null gives 0. `p` must lie in the mapping.
// Inline: game structures hold arena addresses and convert them all the time.
inline uint32_t ToArenaAddress(const void* p)
{
    if (p == nullptr)
        return 0;
    OS_ASSERT(host_arena::Contains(p));
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - host_arena::g_pMappedBase);
}

// The pointer that arena address `address` names; 0 gives null. A non-zero
// address only ever comes from the mapping, so this needs no first-use check:
// until the mapping is made its size is 0, and the bound check below catches
// a corrupt address then as it does afterwards.
inline void* FromArenaAddress(uint32_t address)
{
    if (address == 0)
        return nullptr;
    OS_ASSERT(address < host_arena::g_uMappedSize);
    return host_arena::g_pMappedBase + address;
}
