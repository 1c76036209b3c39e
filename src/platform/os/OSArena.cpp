#include "platform/os/OSArena.h"

#include <cstdint>

#include "platform/os/HostArena.h"
#include "platform/os/OSReport.h"

namespace {

struct Arena {
    uint8_t* lo;
    uint8_t* hi;
};

enum { kMem1, kMem2, kArenaCount };

const host_arena::Bank& BankRange(int bank)
{
    return bank == kMem1 ? host_arena::GetLayout().mem1 : host_arena::GetLayout().mem2;
}

// Built on first use, which may come before main: static storage only. The
// high bound of MEM2 is one past the mapping, so it is formed from the base
// rather than through FromArenaAddress.
Arena* Arenas()
{
    static Arena arenas[kArenaCount] = {
        {host_arena::Base() + BankRange(kMem1).lo, host_arena::Base() + BankRange(kMem1).hi},
        {host_arena::Base() + BankRange(kMem2).lo, host_arena::Base() + BankRange(kMem2).hi},
    };
    return arenas;
}

void SetLo(int bank, void* lo)
{
    // The low bound may move anywhere inside its bank, up to and including its end.
    const auto* p = static_cast<const uint8_t*>(lo);
    const host_arena::Bank& range = BankRange(bank);
    const bool inBank = p >= host_arena::Base() + range.lo && p <= host_arena::Base() + range.hi;
    OS_ASSERT(inBank);
    if (inBank)
        Arenas()[bank].lo = static_cast<uint8_t*>(lo);
}

} // namespace

void* OSGetMEM1ArenaLo() { return Arenas()[kMem1].lo; }
void* OSGetMEM1ArenaHi() { return Arenas()[kMem1].hi; }
void OSSetMEM1ArenaLo(void* lo) { SetLo(kMem1, lo); }

void* OSGetMEM2ArenaLo() { return Arenas()[kMem2].lo; }
void* OSGetMEM2ArenaHi() { return Arenas()[kMem2].hi; }
void OSSetMEM2ArenaLo(void* lo) { SetLo(kMem2, lo); }
