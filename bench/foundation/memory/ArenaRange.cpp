/*
 * Holds one Mem2 block, requested with 4096 alignment, from construction to destruction.
 */
#include "ArenaRange.h"

#include "foundation/Assert.h"
#include "foundation/memory/GlobalAllocation.h"

ArenaRange::ArenaRange(uint32_t size) : m_p(mem::Mem2MemAlign(4096, size)) { KART_ASSERT(m_p != nullptr); }

ArenaRange::~ArenaRange() { mem::Mem2Free(m_p); }
