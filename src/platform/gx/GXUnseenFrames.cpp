#include "platform/gx/GXUnseenFrames.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ArenaPtr.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXCommand.h"
#include "platform/gx/GXVertex.h"
#include "platform/os/HostAllocator.h"

namespace host_gx {

namespace {

template <typename T>
using HostVector = std::vector<T, host_memory::HostAllocator<T>>;

// A draw or a clear the renderer has not been handed yet. A draw's pixels
// lie inside its scissor, a clear's inside its rectangle.
struct Kept {
    Rect area;
    bool draw;
    GXPrimitive type;
    GXVtxFmt format;
    uint16_t count;
    uint32_t state;    // index into s_states
    uint64_t vertices; // offset into s_vertices
    uint32_t rgba, z;  // a clear's
};

// Texels a texture copy wrote over while a kept draw that reads them waited:
// the bytes as that draw would have read them, put back while it is handed
// over.
struct Saved {
    uint32_t address, bytes;
    uint64_t at; // offset into s_savedBytes
};
struct Restore {
    size_t draw; // index into s_kept
    uint32_t saved;
};

constinit FrameWanted s_wanted = nullptr;
constinit bool s_rasterised = true;
constinit bool s_lastExact = true;
// Draws of the frame being built were dropped when the answer changed.
constinit bool s_droppedDraws = false;
HostVector<Kept> s_kept;
// The settings the kept draws were made with, one per settings generation.
HostVector<State> s_states;
constinit uint64_t s_stateGeneration = 0;
HostVector<uint8_t> s_vertices;
HostVector<Saved> s_saved;
HostVector<uint8_t> s_savedBytes;
HostVector<Restore> s_restores;

bool Overlap(const Rect& a, const Rect& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

Rect Union(const Rect& a, const Rect& b)
{
    const uint32_t left = std::min(a.left, b.left);
    const uint32_t top = std::min(a.top, b.top);
    const uint32_t right = std::max(a.left + a.width, b.left + b.width);
    const uint32_t bottom = std::max(a.top + a.height, b.top + b.height);
    return {left, top, right - left, bottom - top};
}

// Whether the kept draw samples a texture whose texels start in the range.
bool Reads(const Kept& k, uint32_t address, uint32_t bytes)
{
    if (!k.draw || bytes == 0)
        return false;
    const State& s = s_states[k.state];
    const auto inside = [&s, address, bytes](uint32_t map) {
        const uint32_t image = map < GX_MAX_TEXMAP ? s.texMaps[map].object.image : 0;
        return map < GX_MAX_TEXMAP && image >= address && image - address < bytes;
    };
    for (uint32_t i = 0; i < s.numTevStages; ++i)
        if ((s.tevStages[i].map & GX_TEX_DISABLE) == 0 && inside(s.tevStages[i].map))
            return true;
    for (uint32_t i = 0; i < s.numIndStages; ++i)
        if (inside(s.indStages[i].map))
            return true;
    return false;
}

// Swaps the saved texels with what game memory holds at their address.
void Swap(const Saved& saved)
{
    auto* memory = static_cast<uint8_t*>(FromArenaAddress(saved.address));
    std::swap_ranges(memory, memory + saved.bytes, s_savedBytes.data() + saved.at);
}

// Issues kept item `index`, with the texels it read put back around a draw
// (the renderer takes texels from game memory as an invalidation tells it
// to, and issues its waiting draws first).
void Issue(Renderer& renderer, size_t index)
{
    const Kept& k = s_kept[index];
    if (!k.draw) {
        renderer.Clear(k.area, k.rgba, k.z);
        return;
    }
    bool restored = false;
    for (const Restore& r : s_restores)
        if (r.draw == index) {
            Swap(s_saved[r.saved]);
            restored = true;
        }
    if (restored)
        renderer.TexturesInvalidated();
    renderer.Draw(s_states[k.state], k.type, k.format, k.count, s_vertices.data() + k.vertices);
    FrameBufferDrawn();
    if (!restored)
        return;
    for (size_t i = s_restores.size(); i-- > 0;)
        if (s_restores[i].draw == index)
            Swap(s_saved[s_restores[i].saved]);
    renderer.TexturesInvalidated();
}

void Forget()
{
    s_kept.clear();
    s_states.clear();
    s_vertices.clear();
    s_saved.clear();
    s_savedBytes.clear();
    s_restores.clear();
    s_stateGeneration = 0;
}

} // namespace

void SetFrameWanted(FrameWanted wanted)
{
    // What the frame kept reads game memory that need not outlive the change
    // (a run that ends): it is dropped, and the frame's display copy says so.
    s_droppedDraws = s_droppedDraws || std::any_of(s_kept.begin(), s_kept.end(), [](const Kept& k) { return k.draw; });
    Forget();
    s_wanted = wanted;
    s_rasterised = true;
}

bool FrameRasterised() { return s_rasterised; }

bool LastDisplayCopyExact() { return s_lastExact; }

namespace unseen {

void KeepDraw(const State& s, GXPrimitive type, GXVtxFmt format, uint16_t count, const uint8_t* vertices)
{
    // Settings of no kind move the generation: a kept state stands while it
    // does not move.
    const uint64_t generation = GXGetSettingsGeneration();
    if (s_states.empty() || generation != s_stateGeneration || &s != &LiveView()) {
        s_states.push_back(s);
        s_stateGeneration = &s == &LiveView() ? generation : 0;
    }
    const uint64_t bytes = uint64_t{count} * VertexBytes(s, format);
    const uint64_t at = s_vertices.size();
    s_vertices.resize(at + bytes);
    std::memcpy(s_vertices.data() + at, vertices, bytes);
    s_kept.push_back({s.scissor, true, type, format, count, static_cast<uint32_t>(s_states.size() - 1), at, 0, 0});
}

void KeepClear(const Rect& r, uint32_t rgba, uint32_t z)
{
    s_kept.push_back({r, false, GX_POINTS, GX_VTXFMT0, 0, 0, 0, rgba, z});
}

void HandOver(const Rect& source, uint32_t address, uint32_t bytes)
{
    Renderer* renderer = GetRenderer();
    if (s_kept.empty() || renderer == nullptr)
        return;
    // From the last kept back: what touches the pixels needed is needed, and
    // so are the pixels it touches (an earlier one under them must be drawn
    // before it).
    HostVector<bool> needed(s_kept.size(), false);
    Rect pixels = source;
    bool any = false;
    for (size_t i = s_kept.size(); i-- > 0;) {
        if (Overlap(s_kept[i].area, pixels)) {
            needed[i] = true;
            pixels = Union(pixels, s_kept[i].area);
            any = true;
        }
    }
    if (any) {
        // Restores name kept items by index: those handed over are gone.
        HostVector<size_t> moved(s_kept.size(), 0);
        size_t left = 0;
        for (size_t i = 0; i < s_kept.size(); ++i) {
            if (needed[i]) {
                Issue(*renderer, i);
                continue;
            }
            moved[i] = left;
            s_kept[left++] = s_kept[i];
        }
        std::erase_if(s_restores, [&needed](const Restore& r) { return needed[r.draw]; });
        for (Restore& r : s_restores)
            r.draw = moved[r.draw];
        s_kept.resize(left);
    }
    // The draws left that read the texels about to be written read them as
    // they are now.
    int32_t saved = -1;
    for (size_t i = 0; i < s_kept.size(); ++i) {
        if (!Reads(s_kept[i], address, bytes))
            continue;
        const auto same = [i, address](const Restore& r) {
            return r.draw == i && s_saved[r.saved].address == address;
        };
        if (std::any_of(s_restores.begin(), s_restores.end(), same))
            continue; // it read what an earlier copy wrote over
        if (saved < 0) {
            saved = static_cast<int32_t>(s_saved.size());
            const auto* memory = static_cast<const uint8_t*>(FromArenaAddress(address));
            s_saved.push_back({address, bytes, s_savedBytes.size()});
            s_savedBytes.insert(s_savedBytes.end(), memory, memory + bytes);
        }
        s_restores.push_back({i, static_cast<uint32_t>(saved)});
    }
}

void HandOverAll()
{
    if (Renderer* renderer = GetRenderer(); renderer != nullptr)
        for (size_t i = 0; i < s_kept.size(); ++i)
            Issue(*renderer, i);
    Forget();
}

void DisplayCopied()
{
    // What was kept draws nothing anyone sees; the clears still bring the
    // renderer's buffer to what the game left in it. The copy holds its
    // frame when nothing was left undrawn.
    bool dropped = s_droppedDraws;
    s_droppedDraws = false;
    Renderer* renderer = GetRenderer();
    for (size_t i = 0; i < s_kept.size(); ++i) {
        dropped = dropped || s_kept[i].draw;
        if (!s_kept[i].draw && renderer != nullptr)
            Issue(*renderer, i);
    }
    Forget();
    s_lastExact = s_rasterised || !dropped;
    s_rasterised = s_wanted == nullptr || s_wanted();
}

} // namespace unseen

} // namespace host_gx
