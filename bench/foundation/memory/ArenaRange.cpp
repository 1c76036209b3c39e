#include "ArenaRange.h"

#include "foundation/Assert.h"
#include "platform/HostArena.h"

namespace {
// Bump-allocated from MEM2, which nothing else in this program uses.
uint32_t s_used = 0;
} // namespace

ArenaRange::ArenaRange(uint32_t size)
{
    const host_arena::Bank& bank = host_arena::GetLayout().mem2;
    const uint32_t start = (bank.lo + s_used + 4095) & ~4095u;
    KART_ASSERT(start + size <= bank.hi);
    s_used = start + size - bank.lo;
    m_p = FromArenaAddress(start);
}

ArenaRange::~ArenaRange() { s_used = 0; }
