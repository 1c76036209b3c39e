/*
 * Reserves one block of host memory for two banks and converts between host pointers and 32-bit
 * offsets from its base. The first use of the mapping reads the bank sizes from the environment;
 * later calls share the same block. Offset 0 stands for null in both directions, so the guard at
 * the start holds no bank data.
 */
#include "platform/HostArena.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

#include "platform/OSReport.h"

namespace host_arena {
namespace {

constexpr uint32_t kGuardBytes = 0x10000;
constexpr uint32_t kMiB = 1024 * 1024;
constexpr uint32_t kDefaultMem1MiB = 24;
constexpr uint32_t kDefaultMem2MiB = 64;
// Both banks must fit below 4 GiB together with the guard.
constexpr uint32_t kMaxBankMiB = 2000;

uint32_t BankMiB(const char* variable, uint32_t fallback)
{
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // Trailing text such as "24M" leaves end short of the terminator and is refused; a number too
    // large for strtoul comes back as ULONG_MAX and fails the upper limit.
    if (*end != '\0' || value == 0 || value > kMaxBankMiB) {
        std::fprintf(stderr, "%s=%s: expected a size in MiB from 1 to %u\n", variable, text, kMaxBankMiB);
        std::exit(2);
    }
    return static_cast<uint32_t>(value);
}

struct Mapping {
    Layout layout{};
    uint8_t* base = nullptr;

    Mapping()
    {
        const uint32_t mem1 = BankMiB("KART_MEM1_MB", kDefaultMem1MiB) * kMiB;
        const uint32_t mem2 = BankMiB("KART_MEM2_MB", kDefaultMem2MiB) * kMiB;
        layout.mem1 = {kGuardBytes, kGuardBytes + mem1};
        // Rounds up to a whole MiB, because the guard shifts the end of mem1: with 24 MiB it ends
        // at 0x1810000, so mem2 starts at 0x1900000.
        const uint32_t mem2Lo = (layout.mem1.hi + kMiB - 1) & ~(kMiB - 1);
        layout.mem2 = {mem2Lo, mem2Lo + mem2};
        layout.size = layout.mem2.hi;

        void* p = mmap(nullptr, layout.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            std::fprintf(stderr, "cannot map %u bytes of game memory\n", layout.size);
            std::abort();
        }
        base = static_cast<uint8_t*>(p);
        // Touching the guard is a null dereference in arena terms.
        mprotect(base, kGuardBytes, PROT_NONE);
    }
};

Mapping& TheMapping()
{
    // Built on the first call, once even if several threads arrive together.
    static Mapping mapping;
    return mapping;
}

} // namespace

const Layout& GetLayout() { return TheMapping().layout; }

uint8_t* Base() { return TheMapping().base; }

bool Contains(const void* p)
{
    const Mapping& m = TheMapping();
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= m.base && b < m.base + m.layout.size;
}

} // namespace host_arena

uint32_t ToArenaAddress(const void* p)
{
    if (p == nullptr)
        return 0;
    OS_ASSERT(host_arena::Contains(p));
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - host_arena::Base());
}

void* FromArenaAddress(uint32_t address)
{
    if (address == 0)
        return nullptr;
    // An offset inside the guard passes this check; only using the pointer faults.
    OS_ASSERT(address < host_arena::GetLayout().size);
    return host_arena::Base() + address;
}
