#include "ArenaScratch.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/memory/GlobalAllocation.h"

ArenaScratch::~ArenaScratch()
{
    std::for_each(m_destroy.rbegin(), m_destroy.rend(), [](const std::function<void()>& f) { f(); });
    for (void* p : m_taken)
        mem::Mem2Free(p);
}

// From the second bank's heap, as graphics and other large data are.
void* ArenaScratch::Take(uint32_t size, uint32_t alignment)
{
    void* p = mem::Mem2MemAlign(alignment, size);
    KART_ASSERT(p != nullptr);
    m_taken.push_back(p);
    return p;
}
