#include <bit>
#include <cstring>

#include "platform/ArenaPtr.h"
#include "platform/gx/GXCommand.h"
#include "platform/gx/GXRenderer.h"
#include "platform/gx/GXVertex.h"
#include "platform/os/HostAllocator.h"
#include "platform/os/OSReport.h"

namespace {

using host_gx::State;

struct Immediate {
    bool open;
    GXPrimitive type;
    GXVtxFmt format;
    uint16_t count;
    uint32_t expected; // bytes of vertex data announced
    uint32_t sent;
    bool keep; // its bytes go to a list or to what reads them
};

struct Sink {
    std::vector<host_gx::DrawRecord>* records;
};

constinit Immediate s_immediate{};
constinit Sink* s_sink = nullptr;
constinit host_gx::Renderer* s_renderer = nullptr;
// The vertex bytes of the immediate primitive being sent, while the sink or a
// renderer reads them. Host memory: a renderer runs beside the game and must
// not change what the game's heaps hold.
std::vector<uint8_t, host_memory::HostAllocator<uint8_t>> s_staged;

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

void PutBE(uint8_t* out, uint32_t value, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> 8 * (bytes - 1 - i));
}

// Decodes the positions, first colours and first texture coordinates of
// `count` vertices at `data` into a new record.
void Record(const State& s, GXPrimitive type, GXVtxFmt format, uint16_t count, const uint8_t* data)
{
    host_gx::DrawRecord record{type, format, count, {}, s.z, s.colourUpdate, s.alphaUpdate};
    record.vertices.reserve(count);
    const host_gx::VertexDecoder decoder(s, format);
    host_gx::DecodedVertex v;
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
    host_gx::Stats& stats = host_gx::MutableStats();
    ++stats.primitives;
    stats.vertices += count;
    if (s_sink != nullptr)
        Record(s, type, format, count, data);
    if (host_gx::Renderer* renderer = host_gx::GetRenderer(); renderer != nullptr && count != 0) {
        renderer->Draw(s, type, format, count, data);
        host_gx::FrameBufferDrawn();
    }
}

// Immediate vertex data is kept while something reads it.
bool Staging() { return s_sink != nullptr || host_gx::GetRenderer() != nullptr; }

// Counts `count` bytes of immediate vertex data as sent; true when their
// bytes are to be kept (a list records them, or something reads them).
[[gnu::always_inline]] inline bool Take(uint32_t count)
{
    Immediate& im = s_immediate;
    OS_ASSERT(im.open && count <= im.expected - im.sent);
    if (!im.open || count > im.expected - im.sent)
        return false;
    im.sent += count;
    return im.keep;
}

// Encodes kept immediate vertex data big-endian, into the list being
// recorded or the staged vertices. Out of line: most vertex data is only
// counted, and its path then saves no registers.
template <typename... V>
[[gnu::noinline]] void Keep(uint32_t componentBytes, V... values)
{
    uint8_t bytes[sizeof...(V) * 4];
    uint32_t at = 0;
    ((PutBE(bytes + at, static_cast<uint32_t>(values), componentBytes), at += componentBytes), ...);
    if (host_gx::IsRecording())
        host_gx::AppendToList(bytes, at);
    else
        s_staged.insert(s_staged.end(), bytes, bytes + at);
}

// Sends the components of immediate vertex data; they are encoded only when
// kept.
template <typename... V>
[[gnu::always_inline]] inline void EmitBE(uint32_t componentBytes, V... values)
{
    if (Take(sizeof...(V) * componentBytes))
        Keep(componentBytes, values...);
}

template <typename... F>
[[gnu::always_inline]] inline void EmitFloats(F... values)
{
    EmitBE(4, std::bit_cast<uint32_t>(values)...);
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
    const bool known = attribute < GX_VA_MAX_ATTR && (attribute < GX_POS_MTX_ARRAY || attribute == GX_VA_NBT);
    if (!known || type > GX_INDEX16 || (IsMatrixIndex(attribute) && type > GX_DIRECT))
        return false;
    // The normal and the NBT triple share one place in a vertex.
    if (attribute == GX_VA_NRM || attribute == GX_VA_NBT)
        s.vtxDesc[GX_VA_NRM] = s.vtxDesc[GX_VA_NBT] = GX_NONE;
    s.vtxDesc[attribute] = static_cast<uint8_t>(type);
    return true;
}

bool VtxAttrFmt(State& s, GXVtxFmt format, GXAttr attribute, GXCompCnt count, GXCompType type, uint32_t fraction)
{
    if (format >= GX_MAX_VTXFMT || attribute >= GX_VA_MAX_ATTR || !HasFormat(attribute) || fraction > 31)
        return false;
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
    if (a < kFirstArray || a >= kFirstArray + kArrayCount || stride > 0xFF)
        return false;
    s.arrays[a - kFirstArray] = {base, static_cast<uint8_t>(stride), hostOrder};
    return true;
}

bool InvalidateVtxCache(State& s)
{
    if (&s == &LiveView())
        ++MutableStats().vtxCacheInvalidations;
    return true;
}

} // namespace apply

bool ImmediateOpen() { return s_immediate.open; }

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
        const auto type = static_cast<GXPrimitive>(p[0] & 0xF8);
        const auto format = static_cast<GXVtxFmt>(p[0] & 7);
        const auto count = static_cast<uint16_t>(p[1] << 8 | p[2]);
        if (!size.known || size.format != format)
            size = {true, static_cast<uint8_t>(format), VertexBytes(s, format)};
        const uint64_t data = uint64_t{count} * size.bytes;
        if (count != 0 && data == 0) {
            why = "vertex format sends no data";
            return at;
        }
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
    const State& s = host_gx::IsRecording() ? host_gx::RecordingState() : host_gx::LiveView();
    const uint32_t vertexBytes = format < GX_MAX_VTXFMT ? VertexBytes(s, format) : 0;
    OS_ASSERT(!im.open);
    OS_ASSERT(IsPrimitive(type) && format < GX_MAX_VTXFMT && vertices > 0 && vertexBytes > 0);
    OS_ASSERT(type != GX_QUADS || vertices % 4 == 0);
    if (im.open || !IsPrimitive(type) || format >= GX_MAX_VTXFMT || vertexBytes == 0)
        return;
    im = {true, type, format, vertices, vertices * vertexBytes, 0, host_gx::IsRecording() || Staging()};
    if (host_gx::IsRecording()) {
        const uint8_t header[3] = {static_cast<uint8_t>(uint32_t{type} | format), static_cast<uint8_t>(vertices >> 8),
                                   static_cast<uint8_t>(vertices)};
        host_gx::AppendToList(header, sizeof header);
    } else if (Staging()) {
        s_staged.clear();
    }
}

void GXEnd()
{
    Immediate& im = s_immediate;
    // A primitive that sent fewer vertices than it announced.
    OS_ASSERT(im.open && im.sent == im.expected);
    if (!im.open)
        return;
    im.open = false;
    if (host_gx::IsRecording() || im.sent != im.expected)
        return;
    Drawn(host_gx::LiveView(), im.type, im.format, im.count, Staging() ? s_staged.data() : nullptr);
}

void GXMatrixIndex1x8(uint8_t index) { EmitBE(1, index); }
void GXPosition3f32(float x, float y, float z) { EmitFloats(x, y, z); }
void GXPosition2f32(float x, float y) { EmitFloats(x, y); }
void GXPosition3s16(int16_t x, int16_t y, int16_t z) { EmitBE(2, x, y, z); }
void GXPosition2s16(int16_t x, int16_t y) { EmitBE(2, x, y); }
void GXPosition1x8(uint8_t index) { EmitBE(1, index); }
void GXPosition1x16(uint16_t index) { EmitBE(2, index); }
void GXNormal3f32(float x, float y, float z) { EmitFloats(x, y, z); }
void GXNormal1x8(uint8_t index) { EmitBE(1, index); }
void GXNormal1x16(uint16_t index) { EmitBE(2, index); }
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { EmitBE(1, r, g, b, a); }
void GXColor1u32(uint32_t rgba) { EmitBE(4, rgba); }
void GXColor1x8(uint8_t index) { EmitBE(1, index); }
void GXColor1x16(uint16_t index) { EmitBE(2, index); }
void GXTexCoord2f32(float s, float t) { EmitFloats(s, t); }
void GXTexCoord2s16(int16_t s, int16_t t) { EmitBE(2, s, t); }
void GXTexCoord1x8(uint8_t index) { EmitBE(1, index); }
void GXTexCoord1x16(uint16_t index) { EmitBE(2, index); }
