#include "online/wfc/Mma.h"

#include <cstring>

#include "platform/os/HostArena.h"

namespace {

mmaArea s_areas[kMmaAreas];

uint32_t Address(const void* p) { return ToArenaAddress(p); }

bool InUse(const mmaEmt& e) { return e.Len != 0; }

void Invalidate(mmaArea* area)
{
    area->LargestValid = false;
    area->TotalValid = false;
}

// Keeps the list short: an empty last element is dropped, or the last one
// moves into an empty one just before it.
void TidyEnd(mmaArea* area)
{
    const int32_t used = static_cast<int32_t>(area->FreeListL - area->FreeListS);
    if (used < 2)
        return;
    mmaEmt* last = area->FreeListL - 1;
    if (used > 4 && !InUse(*last)) {
        --area->FreeListL;
    } else if (!InUse(*(last - 1))) {
        *(last - 1) = *last;
        --area->FreeListL;
    }
}

bool Touches(const mmaEmt& e, uint32_t start, uint32_t end) { return e.LocS == end || e.LocE == start; }

} // namespace

mmaArea* mmaOpen(void* memory, uint32_t size, int32_t blocksMax)
{
    if (!memory || blocksMax <= 0)
        return nullptr;
    const uint64_t listBytes = static_cast<uint64_t>(sizeof(mmaEmt)) * 2 * static_cast<uint64_t>(blocksMax);
    if (listBytes >= size)
        return nullptr;
    mmaArea* area = nullptr;
    for (mmaArea& a : s_areas) {
        if (a.Flag == 0) {
            area = &a;
            break;
        }
    }
    if (!area)
        return nullptr;
    // The heap reads as cleared memory, but is cleared only as blocks first
    // reach it: most of a pool is never used, and clearing it all at once
    // touches every page.
    std::memset(memory, 0, listBytes);
    *area = mmaArea{};
    area->BlocksMax = blocksMax;
    area->FreeListS = static_cast<mmaEmt*>(memory);
    area->FreeListE = area->FreeListS + 2 * blocksMax;
    area->FreeListL = area->FreeListS + 1;
    mmaEmt& first = *area->FreeListS;
    first.LocS = Address(area->FreeListE);
    first.Len = size - static_cast<uint32_t>(listBytes);
    first.LocE = first.LocS + first.Len;
    area->Cleared = first.LocS;
    area->Flag = 1;
    return area;
}

int32_t mmaClose(mmaArea* area)
{
    if (!area)
        return 0;
    area->Flag = 0;
    return area->BlocksCnt;
}

void* mmaAlloc(int32_t size, mmaArea* area)
{
    if (!area || size <= 0 || area->BlocksCnt >= area->BlocksMax)
        return nullptr;
    TidyEnd(area);
    // The header plus the size rounded up to 32 bytes.
    const uint64_t need64 = (static_cast<uint64_t>(size) + 63) & ~uint64_t{31};
    const uint32_t need = need64 > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(need64);
    mmaEmt* best = nullptr;
    for (mmaEmt* e = area->FreeListS; e < area->FreeListL; ++e) {
        if (e->Len == need) {
            best = e;
            break;
        }
        // A later element wins a tie.
        if (e->Len > need && (!best || e->Len - need <= best->Len - need))
            best = e;
    }
    if (!best)
        return nullptr;
    if (const uint32_t end = best->LocS + need; end > area->Cleared) {
        std::memset(FromArenaAddress(area->Cleared), 0, end - area->Cleared);
        area->Cleared = end;
    }
    auto* header = static_cast<mmaHdr*>(FromArenaAddress(best->LocS));
    header->Len = need;
    best->Len -= need;
    if (best->Len != 0)
        best->LocS += need;
    ++area->BlocksCnt;
    Invalidate(area);
    return header + 1;
}

int32_t mmaFree(void* pointer, mmaArea* area)
{
    if (!area || !pointer || area->BlocksCnt <= 0)
        return -1;
    const uint32_t start = Address(pointer) - kMmaHeader;
    // No block was ever handed out past the cleared part of the heap.
    if (Address(pointer) < Address(area->FreeListE) + kMmaHeader || Address(pointer) >= area->Cleared)
        return -1;
    const uint32_t len = static_cast<mmaHdr*>(FromArenaAddress(start))->Len;
    if (len < 2 * kMmaHeader || len % kMmaHeader != 0 || len > area->Cleared - start)
        return -1;
    const uint32_t end = start + len;
    TidyEnd(area);

    mmaEmt* grown = nullptr;
    for (mmaEmt* e = area->FreeListS; e < area->FreeListL && !grown; ++e) {
        if (!InUse(*e))
            continue;
        if (e->LocS == end) {
            e->LocS = start;
            grown = e;
        } else if (e->LocE == start) {
            e->LocE = end;
            grown = e;
        }
    }
    if (grown) {
        grown->Len += len;
        for (mmaEmt* e = area->FreeListS; e < area->FreeListL; ++e) {
            if (e == grown || !InUse(*e) || !Touches(*e, grown->LocS, grown->LocE))
                continue;
            if (e->LocS == grown->LocE)
                e->LocS = grown->LocS;
            else
                e->LocE = grown->LocE;
            e->Len += grown->Len;
            grown->Len = 0;
            break;
        }
    } else {
        // Past FreeListL every element counts as empty, whatever it last held.
        mmaEmt* slot = area->FreeListS;
        while (slot < area->FreeListL && InUse(*slot))
            ++slot;
        // 2 x BlocksMax elements always hold every free range: one more than
        // the blocks can split the heap into.
        if (slot == area->FreeListE)
            return -1;
        *slot = mmaEmt{start, end, len};
        if (slot >= area->FreeListL)
            area->FreeListL = slot + 1;
    }
    --area->BlocksCnt;
    Invalidate(area);
    return 0;
}

uint32_t mmaAllBlocks(mmaArea* area)
{
    if (!area)
        return 0;
    if (!area->TotalValid) {
        uint32_t total = 0;
        for (const mmaEmt* e = area->FreeListS; e < area->FreeListL; ++e)
            total += e->Len;
        area->TotalLen = total;
        area->TotalValid = true;
    }
    return area->TotalLen;
}
