#include "foundation/memory/debug/MemPoison.h"

#if defined(__SANITIZE_ADDRESS__)

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

struct Region {
    const void* p;
    size_t bytes;
};

// The banks: one registration each, a few more in programs that set the
// heaps up again. A registration past these is scanned whole.
constexpr size_t kMaxRegions = 8;
constinit Region g_regions[kMaxRegions] = {};
constinit size_t g_regionCount = 0;

constexpr uint64_t kPresent = uint64_t{1} << 63;
constexpr uint64_t kSwapped = uint64_t{1} << 62;
constexpr size_t kEntriesPerRead = 512;
// Touched runs this close are registered as one: the leak check reads the
// whole process map again for every registered region (hundreds of runs made
// that most of a short run's exit), while an untouched page in between reads
// as zeros and holds no pointer.
constexpr size_t kMaxGapPages = 256;

void Register(uintptr_t begin, uintptr_t end)
{
    __lsan_register_root_region(reinterpret_cast<const void*>(begin), end - begin);
}

// Registers the runs of [begin, end) whose pages the process has touched,
// as its page map tells; from a page it cannot tell of on, the rest is kept.
void RegisterTouched(int pageMap, uintptr_t begin, uintptr_t end, uintptr_t page)
{
    uint64_t entries[kEntriesPerRead];
    uintptr_t runStart = 0;
    uintptr_t runEnd = 0; // past the run's last touched page
    bool inRun = false;
    uintptr_t at = begin & ~(page - 1);
    while (at < end) {
        const size_t want = std::min<size_t>(kEntriesPerRead, (end - at + page - 1) / page);
        const ssize_t got = pread(pageMap, entries, want * sizeof entries[0],
                                  static_cast<off_t>(at / page * sizeof entries[0]));
        const size_t count = got > 0 ? static_cast<size_t>(got) / sizeof entries[0] : 0;
        if (count == 0) {
            if (!inRun)
                runStart = at;
            inRun = true;
            runEnd = end;
            break;
        }
        for (size_t i = 0; i < count; ++i, at += page) {
            if ((entries[i] & (kPresent | kSwapped)) == 0)
                continue;
            if (!inRun || at - runEnd > kMaxGapPages * page) {
                if (inRun)
                    Register(std::max(runStart, begin), runEnd);
                runStart = at;
            }
            inRun = true;
            runEnd = at + page;
        }
    }
    if (inRun)
        Register(std::max(runStart, begin), std::min(runEnd, end));
}

// Linux 5.14's; older kernels refuse it, and the pages fault in one by one.
#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

// Gives [begin, end), rounded inwards to whole pages, the advice.
void Advise(uintptr_t begin, uintptr_t end, int advice)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    begin = (begin + page - 1) & ~(page - 1);
    end &= ~(page - 1);
    if (begin < end)
        madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

// The program's own writable segments (listed first), whose static data the
// leak check reads whole: what the run never touched is mapped in one call,
// in huge zero pages where a whole one is untouched, instead of a fault a page.
int MapInStaticData(dl_phdr_info* info, size_t, void*)
{
    for (size_t i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_W) != 0) {
            const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
            Advise(begin, begin + segment.p_memsz, MADV_HUGEPAGE);
            Advise(begin, begin + segment.p_memsz, MADV_POPULATE_READ);
        }
    }
    return 1;
}

void NarrowToTouchedPages()
{
    const int pageMap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pageMap < 0)
        return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (size_t i = 0; i < g_regionCount; ++i) {
        const Region& region = g_regions[i];
        __lsan_unregister_root_region(region.p, region.bytes);
        const auto begin = reinterpret_cast<uintptr_t>(region.p);
        RegisterTouched(pageMap, begin, begin + region.bytes, page);
    }
    close(pageMap);
}

void BeforeLeakCheck()
{
    dl_iterate_phdr(MapInStaticData, nullptr);
    NarrowToTouchedPages();
}

} // namespace

void MemScanForLeaks(const void* p, size_t bytes)
{
    __lsan_register_root_region(p, bytes);
    if (g_regionCount == kMaxRegions)
        return;
    // Registered after the sanitizer's own exit check, so it runs first.
    if (g_regionCount == 0)
        std::atexit(BeforeLeakCheck);
    g_regions[g_regionCount++] = {p, bytes};
}

void MemShadowInHugePages(const void* p, size_t bytes)
{
    size_t scale = 0;
    size_t offset = 0;
    __asan_get_shadow_mapping(&scale, &offset);
    // Rounded outwards to whole huge pages: the ends would fault in page by
    // page, and what lies beside them is shadow too.
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(p);
    const uintptr_t shadowBegin = ((begin >> scale) + offset) & ~(kHugePage - 1);
    const uintptr_t shadowEnd = (((begin + bytes) >> scale) + offset + kHugePage - 1) & ~(kHugePage - 1);
    Advise(shadowBegin, shadowEnd, MADV_HUGEPAGE);
}

#endif
