#include "ArenaScratch.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "platform/HostArena.h"

namespace {

// Bump-allocated from the top half of MEM2, which nothing else in this
// program uses; every scratch starts over.
uint32_t s_used = 0;

} // namespace

ArenaScratch::~ArenaScratch()
{
    std::for_each(m_destroy.rbegin(), m_destroy.rend(), [](const std::function<void()>& f) { f(); });
    s_used = 0;
}

void* ArenaScratch::Take(uint32_t size, uint32_t alignment)
{
    const host_arena::Bank& bank = host_arena::GetLayout().mem2;
    const uint32_t base = bank.lo + (bank.hi - bank.lo) / 2;
    const uint32_t start = (base + s_used + alignment - 1) & ~(alignment - 1);
    KART_ASSERT(start + size <= bank.hi);
    s_used = start + size - base;
    m_taken.push_back(FromArenaAddress(start));
    return m_taken.back();
}
