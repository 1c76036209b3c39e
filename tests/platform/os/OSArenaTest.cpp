/*
 * Runs the same checks over the MEM1 and MEM2 arenas, comparing their bounds with the host
 * layout's banks. The bounds are state of the whole process, so a test that moves one puts it
 * back. Bounds set outside their bank must raise an assertion and change nothing.
 */
#include "platform/os/OSArena.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "AssertCounter.h"
#include "platform/os/HostArena.h"

namespace {

struct ArenaCalls {
    const char* name;
    void* (*getLo)();
    void* (*getHi)();
    void (*setLo)(void*);
    // A pointer to member, so one loop can pick each arena's own bank out of the layout.
    host_arena::Bank host_arena::Layout::*bank;
};

const ArenaCalls kArenas[] = {
    {"MEM1", OSGetMEM1ArenaLo, OSGetMEM1ArenaHi, OSSetMEM1ArenaLo, &host_arena::Layout::mem1},
    {"MEM2", OSGetMEM2ArenaLo, OSGetMEM2ArenaHi, OSSetMEM2ArenaLo, &host_arena::Layout::mem2},
};

TEST(OSArena, EachArenaLiesInItsBankAndCanBeClaimedWhole)
{
    for (const ArenaCalls& arena : kArenas) {
        SCOPED_TRACE(arena.name);
        const host_arena::Bank& bank = host_arena::GetLayout().*arena.bank;
        auto* lo = static_cast<uint8_t*>(arena.getLo());
        auto* hi = static_cast<uint8_t*>(arena.getHi());
        EXPECT_EQ(hi, host_arena::Base() + bank.hi);
        EXPECT_GE(lo, host_arena::Base() + bank.lo);
        EXPECT_LE(lo, hi);

        arena.setLo(hi);
        EXPECT_EQ(arena.getLo(), hi);
        EXPECT_EQ(arena.getHi(), hi);
        // Without this the arena would stay empty for whatever runs later in the process.
        arena.setLo(lo);
        EXPECT_EQ(arena.getLo(), lo);
    }
}

TEST(OSArena, ALowBoundOutsideTheBankIsAProgrammingError)
{
    AssertCounter asserts;
    const host_arena::Layout& layout = host_arena::GetLayout();
    void* const mem1Lo = OSGetMEM1ArenaLo();
    void* const mem2Lo = OSGetMEM2ArenaLo();
    // Each arena is given an address inside the other's bank.
    OSSetMEM1ArenaLo(host_arena::Base() + layout.mem2.lo + 64);
    OSSetMEM2ArenaLo(host_arena::Base() + layout.mem1.lo);
    EXPECT_EQ(asserts.Failures(), 2);
    EXPECT_EQ(OSGetMEM1ArenaLo(), mem1Lo);
    EXPECT_EQ(OSGetMEM2ArenaLo(), mem2Lo);
}

} // namespace
