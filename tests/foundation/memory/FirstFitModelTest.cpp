// The list and tiny-list managers against plain models of their first-fit
// walk: each model keeps the blocks in an ordered map and answers every
// request by walking it, lowest (or highest) block first. Long random traces
// go through the manager and its model side by side; every address must
// agree, and now and then the whole block layout. KART_MEMORY_STEPS sets the
// length of each trace.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "ArenaScratch.h"
#include "MemTestSupport.h"
#include "foundation/memory/managers/MemoryManager_FasterList.h"
#include "foundation/memory/managers/MemoryManager_TinyList.h"
#include "platform/os/HostArena.h"

namespace {

// Blocks by header address (arena addresses, so alignment is the arena's).
struct ModelBlock {
    uint32_t size;
    bool free;
    uint32_t alignment = 0; // list blocks: asked alignment above 32, else 0
    bool high = false;
};
using Blocks = std::map<uint32_t, ModelBlock>;

struct LayoutEntry {
    uint32_t data;
    uint32_t size;
    bool allocated;
    bool operator==(const LayoutEntry&) const = default;
};

class LayoutWalker : public HeapWalkBase {
public:
    bool Callback(MemoryTagWalkData& d) override
    {
        layout.push_back({ToArenaAddress(d.m_pMem), d.m_size, d.m_bAllocated});
        return true;
    }
    bool BlockCallback(MemoryBlockWalkData&) override { return true; }
    std::vector<LayoutEntry> layout;
};

// Blocks in address order with `kHeader`-byte headers; freeing merges with
// free neighbours, as both managers do.
template <uint32_t kHeader>
class BlockModel {
public:
    void Free(uint32_t data)
    {
        auto it = m_blocks.find(data - kHeader);
        it->second = ModelBlock{it->second.size, true};
        auto next = std::next(it);
        if (next != m_blocks.end() && next->second.free) {
            it->second.size += next->second.size + kHeader;
            m_blocks.erase(next);
        }
        if (it != m_blocks.begin() && std::prev(it)->second.free) {
            std::prev(it)->second.size += it->second.size + kHeader;
            m_blocks.erase(it);
        }
    }

    std::vector<LayoutEntry> Layout() const
    {
        std::vector<LayoutEntry> layout;
        for (const auto& [at, b] : m_blocks)
            layout.push_back({at + kHeader, b.size, !b.free});
        return layout;
    }

protected:
    Blocks m_blocks;
};

// The list manager's walk: 32-byte headers and granules.
class ListModel : public BlockModel<32> {
public:
    static constexpr uint32_t kHeader = 32;

    ListModel(uint32_t start, uint32_t size) { m_blocks[start] = {size - kHeader, true}; }

    uint32_t Alloc(uint32_t size, uint32_t alignment, bool high)
    {
        const uint32_t need = Round(size);
        const uint32_t a = alignment > kHeader ? alignment : 0;
        auto fits = [&](Blocks::iterator it, uint32_t* pad) {
            const ModelBlock& b = it->second;
            if (!b.free || b.size < need)
                return false;
            const uint32_t data = it->first + kHeader;
            if (a == 0) {
                *pad = high && b.size - need > kHeader ? b.size - need : 0;
                return true;
            }
            if (high) {
                const uint32_t aligned = (data + b.size - need) & ~(a - 1);
                if (aligned < data)
                    return false;
                *pad = aligned - data;
                return true;
            }
            *pad = ((data + a - 1) & ~(a - 1)) - data;
            return need + *pad <= b.size;
        };
        // Plain iterators and the ends read once: the walk is most of the
        // trace's time in the unoptimised sanitizer build.
        uint32_t pad = 0;
        const auto first = m_blocks.begin();
        const auto last = m_blocks.end();
        auto it = last;
        if (high) {
            for (auto b = last; b != first;) {
                --b;
                if (fits(b, &pad)) {
                    it = b;
                    break;
                }
            }
        } else {
            for (auto b = first; b != last; ++b) {
                if (fits(b, &pad)) {
                    it = b;
                    break;
                }
            }
        }
        if (it == last)
            return 0;
        if (a == 0 && high && pad != 0) {
            // Carved from the top; the free block keeps the rest.
            it->second.size -= need + kHeader;
            const uint32_t at = it->first + kHeader + it->second.size;
            m_blocks[at] = {need, false, 0, true};
            return at + kHeader;
        }
        it = MoveStart(it, pad);
        const uint32_t at = it->first;
        ModelBlock& b = it->second;
        if (b.size - need > kHeader) {
            m_blocks[at + kHeader + need] = {b.size - need - kHeader, true};
            b.size = need;
        }
        b.free = false;
        b.alignment = a;
        b.high = high;
        return at + kHeader;
    }

    // A failed move keeps the block.
    uint32_t Realloc(uint32_t data, uint32_t size)
    {
        auto it = m_blocks.find(data - kHeader);
        const uint32_t need = Round(size);
        const uint32_t cur = it->second.size;
        if (need <= cur) {
            if (cur - need >= 2 * kHeader) {
                it->second.size = need;
                m_blocks[data + need] = {cur - need - kHeader, false};
                Free(data + need + kHeader);
            }
            return data;
        }
        auto next = std::next(it);
        if (next != m_blocks.end() && next->second.free && cur + next->second.size + kHeader >= need) {
            const uint32_t joined = cur + next->second.size + kHeader;
            m_blocks.erase(next);
            if (joined - need < 2 * kHeader) {
                it->second.size = joined;
            } else {
                it->second.size = need;
                m_blocks[data + need] = {joined - need - kHeader, true};
            }
            return data;
        }
        const uint32_t moved = Alloc(size, it->second.alignment, it->second.high);
        if (moved != 0)
            Free(data);
        return moved;
    }

private:
    static uint32_t Round(uint32_t size) { return size == 0 ? kHeader : (size + kHeader - 1) & ~(kHeader - 1); }

    // Makes the block start `pad` bytes later: one granule moves the header
    // and gives the granule to the block before; more splits off a free block.
    Blocks::iterator MoveStart(Blocks::iterator it, uint32_t pad)
    {
        if (pad == 0)
            return it;
        const uint32_t at = it->first;
        const uint32_t size = it->second.size;
        if (pad == kHeader) {
            if (it != m_blocks.begin())
                std::prev(it)->second.size += kHeader;
            m_blocks.erase(it);
            return m_blocks.emplace(at + kHeader, ModelBlock{size - kHeader, true}).first;
        }
        it->second.size = pad - kHeader;
        return m_blocks.emplace(at + pad, ModelBlock{size - pad, true}).first;
    }
};

// The tiny list's walk: 8-byte headers and granules, every request from the
// low end, more than 16 spare bytes split off.
class TinyModel : public BlockModel<8> {
public:
    static constexpr uint32_t kHeader = 8;

    TinyModel(uint32_t start, uint32_t size)
    {
        const uint32_t first = (start + 7) & ~7u;
        const uint32_t sentinel = (start + size - 16) & ~7u;
        m_blocks[first] = {sentinel - first - kHeader, true};
    }

    uint32_t Alloc(uint32_t size)
    {
        uint32_t need = (size + 7) & ~7u;
        need = need < 8 ? 8 : need;
        for (auto& [at, b] : m_blocks) {
            if (!b.free || b.size < need)
                continue;
            if (b.size - need > 16) {
                m_blocks[at + kHeader + need] = {b.size - need - kHeader, true};
                b.size = need;
            }
            b.free = false;
            return at + kHeader;
        }
        return 0;
    }

    uint32_t SizeOf(uint32_t data) const { return m_blocks.at(data - kHeader).size; }

};

template <typename Manager>
std::vector<LayoutEntry> LayoutOf(Manager& manager)
{
    LayoutWalker walker;
    manager.WalkHeap(walker);
    return walker.layout;
}

// Replays a random trace through a manager and its model: half requests
// (`allocate`, given whether to ask for an alignment, returns the model's
// answer after checking the manager's, 0 when both refused), a quarter
// resizes of a live block (`resize` moves it when both did) and a quarter
// frees. Now and then the whole layouts must agree.
template <typename Manager, typename Model, typename Allocate, typename Resize>
void ReplayAgainstModel(Manager& manager, Model& model, std::mt19937& rng, Allocate&& allocate, Resize&& resize)
{
    std::vector<uint32_t> live;
    uint32_t refused = 0;
    const uint32_t steps = RandomTraceSteps();
    for (uint32_t step = 0; step < steps && !testing::Test::HasFailure(); ++step) {
        SCOPED_TRACE(step);
        const uint32_t op = rng() % 8;
        if (live.empty() || op < 4) {
            const uint32_t made = allocate(op == 3);
            if (made == 0)
                ++refused;
            else
                live.push_back(made);
        } else if (op < 6) {
            resize(live[rng() % live.size()]);
        } else {
            const size_t index = rng() % live.size();
            manager.Free(FromArenaAddress(live[index]));
            model.Free(live[index]);
            live[index] = live.back();
            live.pop_back();
        }
        if (step % 64 == 0) {
            ASSERT_EQ(LayoutOf(manager), model.Layout());
            ASSERT_TRUE(manager.FullSanityCheck());
        }
    }
    EXPECT_EQ(LayoutOf(manager), model.Layout());
    EXPECT_GT(refused, 0u); // the range ran full now and then
}

TEST(FirstFitModel, ListManagerGivesTheAddressesOfTheLinearWalk)
{
    constexpr uint32_t kRange = 2u << 20;
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        ArenaScratch scratch;
        auto* list = scratch.Make<MemoryManager_FasterList>("TestHeap", "Main");
        auto* range = static_cast<uint8_t*>(scratch.Take(kRange, 4096));
        list->Bind(range, kRange);
        ListModel model(ToArenaAddress(range), kRange);
        std::mt19937 rng(seed);
        auto allocate = [&](bool aligned) {
            const uint32_t size = RandomRequestSize(rng);
            const bool high = rng() % 2 == 0;
            const uint32_t alignment = aligned ? 64u << (rng() % 8) : 0;
            void* p = alignment == 0 ? (high ? list->AllocHigh(size) : list->AllocLow(size))
                                     : (high ? list->CustomAlignHigh(size, alignment)
                                             : list->CustomAlignLow(size, alignment));
            const uint32_t expected = model.Alloc(size, alignment, high);
            EXPECT_EQ(ToArenaAddress(p), expected) << "allocation of " << size << " aligned " << alignment;
            return expected;
        };
        auto resize = [&](uint32_t& block) {
            const uint32_t size = RandomRequestSize(rng);
            const uint32_t expected = model.Realloc(block, size);
            EXPECT_EQ(ToArenaAddress(list->Realloc(FromArenaAddress(block), size)), expected) << "resize to " << size;
            if (expected != 0)
                block = expected;
        };
        ReplayAgainstModel(*list, model, rng, allocate, resize);
    }
}

TEST(FirstFitModel, TinyListGivesTheAddressesOfTheLinearWalk)
{
    constexpr uint32_t kRange = 256u << 10;
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        ArenaScratch scratch;
        // Off an 8-byte boundary, so that the start is rounded.
        auto* range = static_cast<uint8_t*>(scratch.Take(kRange + 4)) + 4;
        MemoryManager_TinyList tiny("TestHeap", "Main");
        tiny.Bind(range, kRange);
        TinyModel model(ToArenaAddress(range), kRange);
        std::mt19937 rng(seed);
        auto allocate = [&](bool) {
            const uint32_t size = RandomRequestSize(rng) / 4;
            const uint32_t expected = model.Alloc(size);
            EXPECT_EQ(ToArenaAddress(tiny.AllocLow(size)), expected) << "allocation of " << size;
            return expected;
        };
        // Never moves: the block itself when it holds the size, else nothing.
        auto resize = [&](uint32_t& block) {
            const uint32_t size = rng() % (model.SizeOf(block) + 16);
            EXPECT_EQ(tiny.Realloc(FromArenaAddress(block), size),
                      size <= model.SizeOf(block) ? FromArenaAddress(block) : nullptr);
        };
        ReplayAgainstModel(tiny, model, rng, allocate, resize);
    }
}

} // namespace
