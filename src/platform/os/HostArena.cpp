#include "platform/os/HostArena.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/os/OSReport.h"

namespace host_arena {

constinit uint8_t* g_pMappedBase = nullptr;
constinit uint32_t g_uMappedSize = 0;

namespace {

constexpr uint32_t kGuardBytes = 0x10000;
constexpr uint32_t kMiB = 1024 * 1024;
constexpr uint32_t kBaseAlignment = kMiB;
constexpr uint32_t kDefaultMem1MiB = 24;
constexpr uint32_t kDefaultMem2MiB = 64;
// Both banks must fit below 4 GiB together with the guard.
constexpr uint32_t kMaxBankMiB = 2000;

uint32_t BankMiB(const char* variable, uint32_t fallback)
{
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0')
        return fallback;
    // Digits only: no sign, space or base prefix that strtoul would take.
    uint32_t value = 0;
    const char* c = text;
    for (; *c >= '0' && *c <= '9' && value <= kMaxBankMiB; ++c)
        value = value * 10 + static_cast<uint32_t>(*c - '0');
    if (*c != '\0' || value == 0 || value > kMaxBankMiB) {
        std::fprintf(stderr, "kart: %s=%s: expected a size in MiB from 1 to %u\n", variable, text, kMaxBankMiB);
        // This runs inside the heaps' own set-up: nothing may run after it,
        // not even the static destructors that std::exit would call.
        std::_Exit(2);
    }
    return value;
}

struct Mapping {
    Layout layout{};
    uint8_t* base = nullptr;

    Mapping()
    {
        const uint32_t mem1 = BankMiB("KART_MEM1_MB", kDefaultMem1MiB) * kMiB;
        const uint32_t mem2 = BankMiB("KART_MEM2_MB", kDefaultMem2MiB) * kMiB;
        layout.mem1 = {kGuardBytes, kGuardBytes + mem1};
        const uint32_t mem2Lo = (layout.mem1.hi + kMiB - 1) & ~(kMiB - 1);
        layout.mem2 = {mem2Lo, mem2Lo + mem2};
        layout.size = layout.mem2.hi;

        // Mapped on a 1 MiB boundary (the largest alignment the heaps name),
        // so that a host pointer is aligned wherever its arena address is:
        // more is mapped, and the ends beyond the aligned range given back.
        const size_t mapped = size_t{layout.size} + kBaseAlignment;
        void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            std::fprintf(stderr, "cannot map %u bytes of game memory\n", layout.size);
            std::abort();
        }
        auto* start = static_cast<uint8_t*>(p);
        base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kBaseAlignment - 1) &
                                          ~uintptr_t{kBaseAlignment - 1});
        if (base != start)
            munmap(start, static_cast<size_t>(base - start));
        if (start + mapped != base + layout.size)
            munmap(base + layout.size, static_cast<size_t>(start + mapped - (base + layout.size)));
        g_pMappedBase = base;
        g_uMappedSize = layout.size;
        // Touching the guard is a null dereference in arena terms.
        mprotect(base, kGuardBytes, PROT_NONE);
        // No huge pages: the heaps touch some 2 MiB stretches at a page or two
        // (block headers, the banks' tops), each of which a huge page clears
        // whole, and after other programs have run the host compacts memory
        // to find one at first touch, which costs more than small pages'
        // faults.
    }
};

// The program's zeroed statics (the save data, the pools and tables) come to
// megabytes that a run touches within its first second; in huge pages that
// is a few faults instead of hundreds. Advised before any constructor
// touches them: the priority runs this ahead of the program's other static
// constructors.
[[gnu::constructor(101)]] void AdviseZeroedStatics()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || segment.p_memsz <= segment.p_filesz)
                    continue;
                // The pages past the file's: the kernel maps them zeroed on their own.
                const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
                const uintptr_t lo = (info->dlpi_addr + segment.p_vaddr + segment.p_filesz + page - 1) & ~(page - 1);
                const uintptr_t hi = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz + page - 1) & ~(page - 1);
                if (hi > lo)
                    madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
            }
            return 1; // the program is listed first; the libraries keep their own
        },
        nullptr);
}

Mapping& TheMapping()
{
    static Mapping mapping;
    return mapping;
}

} // namespace

const Layout& GetLayout() { return TheMapping().layout; }

void* MapSideMemory(size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        std::fprintf(stderr, "cannot map %zu bytes for the heaps' indexes\n", bytes);
        std::abort();
    }
    return p;
}

void UnmapSideMemory(void* p, size_t bytes) { munmap(p, bytes); }

void* MapHugeSideMemory(size_t bytes)
{
    // A huge page backs only a whole aligned 2 MiB of a mapping: more is
    // mapped, and the ends beyond the aligned range given back.
    constexpr size_t kHugePage = size_t{2} * kMiB;
    const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    auto* start = static_cast<uint8_t*>(MapSideMemory(size + kHugePage));
    auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) &
                                            ~uintptr_t{kHugePage - 1});
    if (base != start)
        munmap(start, static_cast<size_t>(base - start));
    munmap(base + size, static_cast<size_t>(start + size + kHugePage - (base + size)));
    madvise(base, size, MADV_HUGEPAGE);
    return base;
}

void ExitBanksTooSmall(const char* what, uint32_t bytes)
{
    const Layout& l = GetLayout();
    std::fprintf(stderr, "kart: KART_MEM1_MB=%u KART_MEM2_MB=%u: too small for start-up (%s: no memory for %u bytes)\n",
                 (l.mem1.hi - l.mem1.lo) / kMiB, (l.mem2.hi - l.mem2.lo) / kMiB, what, bytes);
    std::exit(2);
}

uint8_t* Base() { return TheMapping().base; }

} // namespace host_arena
