/*
 * Turns vertex descriptions and primitives, sent one at a time or read from a display list, into
 * counted, recorded and rendered draws. The GXSet calls send commands, while the apply functions
 * check such settings and store them in a State. GXBegin opens one shared immediate primitive and
 * a write window for its bytes, MakeVertexRoom handles bytes that do not fit the window, and GXEnd
 * closes it. Outside recording, GXEnd passes the finished primitive to Drawn, where DrawFromList's
 * primitives also arrive. The renderer and draw sink may change only between primitives, because
 * GXBegin decides from them whether the data is read.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/ArenaPtr.h"
#include "platform/gx/GXCommand.h"
#include "platform/gx/GXRenderer.h"
#include "platform/gx/GXUnseenFrames.h"
#include "platform/gx/GXVertex.h"
#include "platform/os/HostAllocator.h"
#include "platform/os/OSReport.h"

namespace {

using host_gx::State;

// The primitive between GXBegin and GXEnd. There is one for the whole program, so primitives
// cannot nest. `start` points into either the staging buffer or the list being recorded, and the
// bytes sent so far are the write cursor minus `start`.
struct Immediate {
    bool open;
    GXPrimitive type;
    GXVtxFmt format;
    uint16_t count;
    // Its data is read, so its size is known and checked: `expected` bytes
    // from `start`. Unread data goes to the staging buffer, which grows.
    bool checked;
    bool dropped; // a recorded list overflowed under it
    uint32_t expected;
    uint8_t* start;
};

// The wrapper is allocated and freed by SetDrawSink, but the vector belongs to the caller and must
// outlive its use here.
struct Sink {
    std::vector<host_gx::DrawRecord>* records;
};

constinit Immediate s_immediate{};
constinit Sink* s_sink = nullptr;
constinit host_gx::Renderer* s_renderer = nullptr;
// The vertex bytes of an immediate primitive outside a list. Host memory: a
// renderer runs beside the game and must not change what the game's heaps
// hold.
std::vector<uint8_t, host_memory::HostAllocator<uint8_t>> s_staged;
// Most bytes a primitive can send: 65,535 vertices of every attribute.
constexpr uint64_t kMaxPrimitiveBytes = 0xFFFFull * 256;

// Each accepted code has its low three bits clear, which leaves room for the vertex format number
// in the same byte.
bool IsPrimitive(uint32_t type)
{
    switch (type) {
    case GX_QUADS:
    case GX_TRIANGLES:
    case GX_TRIANGLESTRIP:
    case GX_TRIANGLEFAN:
    case GX_LINES:
    case GX_LINESTRIP:
    case GX_POINTS:
        return true;
    default:
        return false;
    }
}

bool IsMatrixIndex(uint32_t attribute) { return attribute <= GX_VA_TEX7MTXIDX; }

// Attributes with a format in a vertex format.
bool HasFormat(uint32_t attribute)
{
    return (attribute >= GX_VA_POS && attribute <= GX_VA_TEX7) || attribute == GX_VA_NBT;
}

// Decodes the positions, first colours and first texture coordinates of
// `count` vertices at `data` into a new record.
void Record(const State& s, GXPrimitive type, GXVtxFmt format, uint16_t count, const uint8_t* data)
{
    host_gx::DrawRecord record{type, format, count, {}, s.z, s.colourUpdate, s.alphaUpdate};
    record.vertices.reserve(count);
    const host_gx::VertexDecoder decoder(s, format);
    host_gx::DecodedVertex v;
    // The decoder's vertex size is the step between vertices, so `data` must hold `count` of them
    // packed end to end.
    for (uint32_t i = 0; i < count; ++i, data += decoder.VertexBytes()) {
        decoder.Decode(data, v);
        record.vertices.push_back({v.pos[0], v.pos[1], v.pos[2], v.posMatrix, v.colour[0], v.tex[0][0], v.tex[0][1]});
    }
    s_sink->records->push_back(std::move(record));
}

// Inline: every primitive of every list passes here.
[[gnu::always_inline]] inline void Drawn(const State& s, GXPrimitive type, GXVtxFmt format, uint16_t count,
                                         const uint8_t* data)
{
    // Counting comes before the sink and renderer tests, so primitives that nobody reads still
    // show in the statistics.
    host_gx::Stats& stats = host_gx::MutableStats();
    ++stats.primitives;
    stats.vertices += count;
    if (s_sink != nullptr)
        Record(s, type, format, count, data);
    if (host_gx::Renderer* renderer = host_gx::GetRenderer(); renderer != nullptr && count != 0) {
        // When the frame is not rasterised, the draw is kept aside instead, and the frame buffer
        // is not marked as drawn.
        if (!host_gx::FrameRasterised()) {
            host_gx::unseen::KeepDraw(s, type, format, count, data);
            return;
        }
        renderer->Draw(s, type, format, count, data);
        host_gx::FrameBufferDrawn();
    }
}

} // namespace

namespace host_gx {

namespace apply {

bool ClearVtxDesc(State& s)
{
    std::memset(s.vtxDesc, GX_NONE, sizeof s.vtxDesc);
    return true;
}

bool VtxDesc(State& s, GXAttr attribute, GXAttrType type)
{
    // Attributes 0 to 20 and the NBT triple can be in a vertex; the matrix and light arrays, 21 to
    // 24, cannot. Matrix indices are further limited to absent or direct.
    const bool known = attribute < GX_VA_MAX_ATTR && (attribute < GX_POS_MTX_ARRAY || attribute == GX_VA_NBT);
    if (!known || type > GX_INDEX16 || (IsMatrixIndex(attribute) && type > GX_DIRECT))
        return false;
    // The normal and the NBT triple share one place in a vertex.
    if (attribute == GX_VA_NRM || attribute == GX_VA_NBT)
        s.vtxDesc[GX_VA_NRM] = s.vtxDesc[GX_VA_NBT] = GX_NONE;
    // Stored after both normal slots were cleared, so at most one of them is ever present; setting
    // either to GX_NONE removes both.
    s.vtxDesc[attribute] = static_cast<uint8_t>(type);
    return true;
}

bool VtxAttrFmt(State& s, GXVtxFmt format, GXAttr attribute, GXCompCnt count, GXCompType type, uint32_t fraction)
{
    if (format >= GX_MAX_VTXFMT || attribute >= GX_VA_MAX_ATTR || !HasFormat(attribute) || fraction > 31)
        return false;
    // The count and type enumerations reuse numbers, so a value can only be judged with its
    // attribute: type 5 is GX_RGBA8 for a colour but invalid for a position.
    bool valid = false;
    if (attribute == GX_VA_POS)
        valid = count <= GX_POS_XYZ && type <= GX_F32;
    else if (attribute == GX_VA_NRM || attribute == GX_VA_NBT)
        valid = count <= GX_NRM_NBT3 && (type == GX_S8 || type == GX_S16 || type == GX_F32);
    else if (attribute == GX_VA_CLR0 || attribute == GX_VA_CLR1)
        valid = count <= GX_CLR_RGBA && type <= GX_RGBA8;
    else
        valid = count <= GX_TEX_ST && type <= GX_F32;
    if (!valid)
        return false;
    s.vtxFormats[format][attribute] = {static_cast<uint8_t>(count), static_cast<uint8_t>(type),
                                       static_cast<uint8_t>(fraction)};
    return true;
}

bool SetArray(State& s, GXAttr attribute, uint32_t base, uint32_t stride, bool hostOrder)
{
    // The NBT triple reads the normal's array.
    const uint32_t a = attribute == GX_VA_NBT ? uint32_t{GX_VA_NRM} : uint32_t{attribute};
    // The stride is kept in one byte, so a larger one is refused rather than cut short.
    if (a < kFirstArray || a >= kFirstArray + kArrayCount || stride > 0xFF)
        return false;
    s.arrays[a - kFirstArray] = {base, static_cast<uint8_t>(stride), hostOrder};
    return true;
}

bool InvalidateVtxCache(State& s)
{
    // The same command can be applied to a state other than the live one, and that must not count
    // as an invalidation.
    if (&s == &LiveView())
        ++MutableStats().vtxCacheInvalidations;
    return true;
}

} // namespace apply

bool ImmediateOpen() { return s_immediate.open; }

bool DrawsRead() { return s_sink != nullptr || s_renderer != nullptr; }

namespace detail {

constinit VertexData g_vertexData{};

// Makes room for `bytes` more at the write cursor. It returns true only when the staging buffer
// has grown to take them; for checked data it always returns false, and the bytes must not be
// written.
bool MakeVertexRoom(uint32_t bytes)
{
    Immediate& im = s_immediate;
    VertexData& d = g_vertexData;
    OS_ASSERT(im.open); // vertex data outside GXBegin and GXEnd
    if (!im.open)
        return false;
    // Taken before the buffer grows, since growing may move it and leave both pointers stale.
    const uint64_t sent = static_cast<uint64_t>(d.at - im.start);
    if (im.checked) {
        OS_ASSERT(sent + bytes <= im.expected); // more vertex data than announced
        // A primitive already dropped stops here, so its list reports the overflow once and not
        // for every later write.
        if (sent + bytes > im.expected || im.dropped)
            return false;
        // Within the announcement but past the list's buffer.
        ListOverflow();
        im.dropped = true;
        return false;
    }
    OS_ASSERT(sent + bytes <= kMaxPrimitiveBytes);
    if (sent + bytes > kMaxPrimitiveBytes)
        return false;
    // Doubling keeps regrowth rare: with 65,536 bytes staged, 65,530 sent and 12 more wanted, the
    // size becomes 131,072. The window is then rebuilt at the same offset.
    s_staged.resize(std::max<uint64_t>(2 * s_staged.size(), sent + bytes));
    im.start = s_staged.data();
    d = {im.start + sent, im.start + s_staged.size()};
    return true;
}

} // namespace detail

// Draws consecutive primitives starting at `at`, which must be below `bytes`. It returns the
// offset after the run, or on failure sets `why` and returns the offset of the primitive that
// failed; those before it are already drawn. `size` carries over between calls and is matched by
// format number alone, so the caller must reset it once vertex state changes.
uint32_t DrawFromList(const uint8_t* list, uint32_t at, uint32_t bytes, ListVertexSize& size, const char*& why)
{
    // Drawing changes no state: a vertex size holds for the whole run.
    const State& s = LiveView();
    do {
        const uint8_t* p = list + at;
        const uint32_t left = bytes - at;
        if (left < 3) {
            why = "primitive header runs past the end";
            return at;
        }
        // The byte 0x92 splits into 0x90, triangles, and vertex format 2. The count follows high
        // byte first: 0x01, 0x2C is 300 vertices.
        const auto type = static_cast<GXPrimitive>(p[0] & 0xF8);
        const auto format = static_cast<GXVtxFmt>(p[0] & 7);
        const auto count = static_cast<uint16_t>(p[1] << 8 | p[2]);
        if (!size.known || size.format != format)
            size = {true, static_cast<uint8_t>(format), VertexBytes(s, format)};
        const uint64_t data = uint64_t{count} * size.bytes;
        // A count of zero is accepted: the primitive is counted but never reaches the renderer.
        if (count != 0 && data == 0) {
            why = "vertex format sends no data";
            return at;
        }
        // `left` is at least 3 here, so the subtraction cannot wrap.
        if (data > left - 3) {
            why = "vertices run past the end";
            return at;
        }
        Drawn(s, type, format, count, p + 3);
        at = SkipNops(list, at + 3 + static_cast<uint32_t>(data), bytes);
    } while (at < bytes && IsDrawCommand(list[at]));
    return at;
}

void SetRenderer(Renderer* renderer)
{
    // An open primitive has already fixed whether its data is kept, so a renderer arriving midway
    // could be handed none.
    OS_ASSERT(!s_immediate.open);
    s_renderer = renderer;
}

Renderer* GetRenderer() { return s_renderer; }

void SetDrawSink(std::vector<DrawRecord>* sink)
{
    OS_ASSERT(!s_immediate.open);
    if (sink == nullptr) {
        delete s_sink;
        s_sink = nullptr;
        return;
    }
    // Replacing one sink by another keeps the wrapper and only redirects it.
    if (s_sink == nullptr)
        s_sink = new Sink{};
    s_sink->records = sink;
}

} // namespace host_gx

void GXClearVtxDesc() { host_gx::Send<host_gx::ClearVtxDescCmd>(); }

void GXSetVtxDesc(GXAttr attribute, GXAttrType type) { host_gx::Send<host_gx::VtxDescCmd>(attribute, type); }

void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attribute, GXCompCnt count, GXCompType type, uint8_t fraction)
{
    host_gx::Send<host_gx::VtxAttrFmtCmd>(format, attribute, count, type, uint32_t{fraction});
}

void GXSetArray(GXAttr attribute, const void* base, uint8_t stride)
{
    host_gx::Send<host_gx::SetArrayCmd>(attribute, ToArenaAddress(base), uint32_t{stride}, false);
}

void GXSetArrayHostOrder(GXAttr attribute, const void* base, uint8_t stride)
{
    host_gx::Send<host_gx::SetArrayCmd>(attribute, ToArenaAddress(base), uint32_t{stride}, true);
}

void GXInvalidateVtxCache() { host_gx::Send<host_gx::InvalidateVtxCacheCmd>(); }

void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertices)
{
    Immediate& im = s_immediate;
    OS_ASSERT(!im.open);
    OS_ASSERT(IsPrimitive(type) && format < GX_MAX_VTXFMT && vertices > 0);
    OS_ASSERT(type != GX_QUADS || vertices % 4 == 0);
    if (im.open || !IsPrimitive(type) || format >= GX_MAX_VTXFMT)
        return;
    const bool recording = host_gx::IsRecording();
    // Data is checked when it goes into a list or when a sink or renderer will read it.
    im = {true, static_cast<GXPrimitive>(type), format, vertices, recording || host_gx::DrawsRead(), false, 0, nullptr};
    host_gx::detail::VertexData& d = host_gx::detail::g_vertexData;
    if (!im.checked) {
        // Nothing reads the data: it is only counted.
        if (s_staged.empty())
            s_staged.resize(64 * 1024);
        im.start = s_staged.data();
        d = {im.start, im.start + s_staged.size()};
        return;
    }
    // A list being recorded has its own state, and the vertex size must come from the settings in
    // force there.
    const State& s = recording ? host_gx::RecordingState() : host_gx::LiveView();
    im.expected = vertices * host_gx::VertexBytes(s, format);
    OS_ASSERT(im.expected > 0); // a vertex format that sends nothing
    if (recording) {
        // The layout DrawFromList reads back: 300 triangle vertices in format 1 give 0x91, 0x01,
        // 0x2C.
        const uint8_t header[3] = {static_cast<uint8_t>(uint32_t{type} | format), static_cast<uint8_t>(vertices >> 8),
                                   static_cast<uint8_t>(vertices)};
        uint32_t room = 0;
        // The header goes in before the room is asked for, so the vertex bytes land right behind
        // it. If it does not fit, the primitive starts out dropped.
        im.dropped = !host_gx::AppendToList(header, sizeof header);
        im.start = host_gx::ListRoom(room);
        // The window ends at the announced size or at the list's end, whichever comes first;
        // MakeVertexRoom tells the two cases apart by `expected`.
        d = {im.start, im.start + std::min(room, im.expected)};
        return;
    }
    if (s_staged.size() < im.expected)
        s_staged.resize(im.expected);
    im.start = s_staged.data();
    d = {im.start, im.start + im.expected};
}

void GXEnd()
{
    Immediate& im = s_immediate;
    host_gx::detail::VertexData& d = host_gx::detail::g_vertexData;
    OS_ASSERT(im.open);
    if (!im.open)
        return;
    // Measured before the window is cleared, as the cursor is the only record of how much was
    // sent.
    const auto sent = static_cast<uint32_t>(d.at - im.start);
    im.open = false;
    d = {nullptr, nullptr};
    if (host_gx::IsRecording())
        host_gx::ListWrote(sent);
    // A primitive that sent fewer vertices than it announced.
    OS_ASSERT(!im.checked || im.dropped || sent == im.expected);
    // A recorded primitive is not drawn or counted now, and one whose checked data has the wrong
    // length is not drawn at all.
    if (host_gx::IsRecording() || (im.checked && sent != im.expected))
        return;
    // Unchecked data passes as null, which works because without a sink or renderer Drawn only
    // counts.
    Drawn(host_gx::LiveView(), im.type, im.format, im.count, im.checked ? im.start : nullptr);
}

// False also while an open primitive's bytes are merely counted, when their contents do not
// matter.
bool GXVertexDataRead() { return s_immediate.open && s_immediate.checked; }

bool GXDrawsRead() { return host_gx::DrawsRead(); }
