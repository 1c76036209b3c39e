#include <bit>
#include <cstring>

#include "platform/ArenaPtr.h"
#include "platform/gx/GXCommand.h"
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
};

// The sink, and the vertex bytes of the immediate primitive being sent while
// it is on.
struct Sink {
    std::vector<host_gx::DrawRecord>* records;
    std::vector<uint8_t> staged;
};

constinit Immediate s_immediate{};
constinit Sink* s_sink = nullptr;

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

uint32_t ComponentBytes(uint32_t type) { return type == GX_F32 ? 4 : type >= GX_U16 ? 2 : 1; }

uint32_t ColourBytes(uint32_t type)
{
    constexpr uint8_t kBytes[] = {2, 3, 4, 2, 3, 4}; // RGB565, RGB8, RGBX8, RGBA4, RGBA6, RGBA8
    return kBytes[type];
}

uint32_t ComponentCount(uint32_t attribute, const host_gx::AttrFormat& f)
{
    if (attribute == GX_VA_POS)
        return f.count == GX_POS_XY ? 2 : 3;
    if (attribute == GX_VA_NRM || attribute == GX_VA_NBT)
        return f.count == GX_NRM_XYZ ? 3 : 9;
    return f.count == GX_TEX_S ? 1 : 2; // texture coordinates
}

// Bytes of one element of `attribute` in format `f`, as its array holds it or
// as it follows in a vertex sent directly.
uint32_t ElementBytes(uint32_t attribute, const host_gx::AttrFormat& f)
{
    if (attribute == GX_VA_CLR0 || attribute == GX_VA_CLR1)
        return ColourBytes(f.type);
    return ComponentCount(attribute, f) * ComponentBytes(f.type);
}

// The attribute that fills the normal's place: the normal or the NBT triple.
uint32_t NormalAttribute(const State& s) { return s.vtxDesc[GX_VA_NBT] != GX_NONE ? GX_VA_NBT : GX_VA_NRM; }

// Bytes `attribute` takes in one vertex of format `format`.
uint32_t AttributeBytes(const State& s, uint32_t attribute, GXVtxFmt format)
{
    const uint32_t type = s.vtxDesc[attribute];
    if (type == GX_NONE)
        return 0;
    if (IsMatrixIndex(attribute))
        return 1;
    const host_gx::AttrFormat& f = s.vtxFormats[format][attribute];
    if (type == GX_DIRECT)
        return ElementBytes(attribute, f);
    const uint32_t indexBytes = type == GX_INDEX8 ? 1 : 2;
    // Three separately indexed vectors.
    return attribute == GX_VA_NBT && f.count == GX_NRM_NBT3 ? 3 * indexBytes : indexBytes;
}

// The attributes of a vertex, in the order their data follows.
template <typename Visit>
void ForEachAttribute(const State& s, Visit visit)
{
    for (uint32_t a = GX_VA_PNMTXIDX; a <= GX_VA_TEX7; ++a)
        visit(a == GX_VA_NRM ? NormalAttribute(s) : a);
}

uint32_t VertexBytes(const State& s, GXVtxFmt format)
{
    uint32_t bytes = 0;
    ForEachAttribute(s, [&](uint32_t a) { bytes += AttributeBytes(s, a, format); });
    return bytes;
}

void PutBE(uint8_t* out, uint32_t value, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> 8 * (bytes - 1 - i));
}

uint32_t GetBytes(const uint8_t* in, uint32_t bytes, bool hostOrder)
{
    uint32_t value = 0;
    if (hostOrder) {
        std::memcpy(&value, in, bytes); // little-endian host: low bytes first
        return value;
    }
    for (uint32_t i = 0; i < bytes; ++i)
        value = value << 8 | in[i];
    return value;
}

// One component of type `type` with `fraction` fraction bits.
float Component(const uint8_t* in, uint32_t type, uint32_t fraction, bool hostOrder)
{
    const uint32_t raw = GetBytes(in, ComponentBytes(type), hostOrder);
    float value = 0.0f;
    switch (type) {
    case GX_U8:
    case GX_U16:
        value = static_cast<float>(raw);
        break;
    case GX_S8:
        value = static_cast<float>(static_cast<int8_t>(raw));
        break;
    case GX_S16:
        value = static_cast<float>(static_cast<int16_t>(raw));
        break;
    default:
        return std::bit_cast<float>(raw);
    }
    return value / static_cast<float>(1u << fraction);
}

// The position element at `in`, into `out`; z is 0 for XY positions.
void ReadPosition(const uint8_t* in, const host_gx::AttrFormat& f, bool hostOrder, host_gx::DrawnVertex& out)
{
    const uint32_t size = ComponentBytes(f.type);
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    const uint32_t count = ComponentCount(GX_VA_POS, f);
    for (uint32_t i = 0; i < count; ++i)
        xyz[i] = Component(in + i * size, f.type, f.fraction, hostOrder);
    out.x = xyz[0];
    out.y = xyz[1];
    out.z = xyz[2];
}

// A channel of `bits` bits widened to 8 by repeating its top bits, as the
// chip does.
uint32_t Widen(uint32_t value, uint32_t bits)
{
    const uint32_t v = value & ((1u << bits) - 1);
    return (v << (8 - bits) | v >> (2 * bits - 8)) & 0xFF;
}

// The colour element at `in` in any of the six colour formats, as RGBA8.
uint32_t ReadColour(const uint8_t* in, uint32_t type, bool hostOrder)
{
    const uint32_t raw = GetBytes(in, ColourBytes(type), hostOrder);
    switch (type) {
    case GX_RGB565:
        return Widen(raw >> 11, 5) << 24 | Widen(raw >> 5, 6) << 16 | Widen(raw, 5) << 8 | 0xFF;
    case GX_RGB8:
        return raw << 8 | 0xFF;
    case GX_RGBX8:
        return raw | 0xFF;
    case GX_RGBA4:
        return Widen(raw >> 12, 4) << 24 | Widen(raw >> 8, 4) << 16 | Widen(raw >> 4, 4) << 8 | Widen(raw, 4);
    case GX_RGBA6:
        return Widen(raw >> 18, 6) << 24 | Widen(raw >> 12, 6) << 16 | Widen(raw >> 6, 6) << 8 | Widen(raw, 6);
    default:
        return raw; // RGBA8
    }
}

void ReadTexCoord(const uint8_t* in, const host_gx::AttrFormat& f, bool hostOrder, host_gx::DrawnVertex& out)
{
    out.s = Component(in, f.type, f.fraction, hostOrder);
    if (ComponentCount(GX_VA_TEX0, f) == 2)
        out.t = Component(in + ComponentBytes(f.type), f.type, f.fraction, hostOrder);
}

// The bytes of element `index` of the array of `attribute`, or null when the
// element does not lie in game memory.
const uint8_t* ArrayElement(const State& s, uint32_t attribute, uint32_t index, uint32_t bytes, bool& hostOrder)
{
    const host_gx::Array& array = s.arrays[attribute - host_gx::kFirstArray];
    hostOrder = array.hostOrder;
    const uint64_t address = uint64_t{array.base} + uint64_t{index} * array.stride;
    const host_arena::Layout& layout = host_arena::GetLayout();
    if (array.base == 0 || address + bytes > layout.size)
        return nullptr;
    return static_cast<const uint8_t*>(FromArenaAddress(static_cast<uint32_t>(address)));
}

// Decodes the positions, first colours and first texture coordinates of
// `count` vertices at `data` into a new record.
void Record(const State& s, GXPrimitive type, GXVtxFmt format, uint16_t count, const uint8_t* data)
{
    host_gx::DrawRecord record{type, format, count, {}, s.z, s.colourUpdate, s.alphaUpdate};
    record.vertices.reserve(count);
    for (uint32_t v = 0; v < count; ++v) {
        host_gx::DrawnVertex vertex{0.0f, 0.0f, 0.0f, s.currentPosMatrix};
        ForEachAttribute(s, [&](uint32_t a) {
            const uint32_t bytes = AttributeBytes(s, a, format);
            const bool decoded = a == GX_VA_POS || a == GX_VA_CLR0 || a == GX_VA_TEX0;
            if (a == GX_VA_PNMTXIDX && bytes != 0) {
                vertex.matrix = data[0];
            } else if (decoded && bytes != 0) {
                const host_gx::AttrFormat& f = s.vtxFormats[format][a];
                bool hostOrder = false;
                const uint8_t* element =
                    s.vtxDesc[a] == GX_DIRECT ? data
                                              : ArrayElement(s, a, GetBytes(data, bytes, false), ElementBytes(a, f), hostOrder);
                if (element != nullptr && a == GX_VA_POS)
                    ReadPosition(element, f, hostOrder, vertex);
                else if (element != nullptr && a == GX_VA_CLR0)
                    vertex.colour = ReadColour(element, f.type, hostOrder);
                else if (element != nullptr)
                    ReadTexCoord(element, f, hostOrder, vertex);
            }
            data += bytes;
        });
        record.vertices.push_back(vertex);
    }
    s_sink->records->push_back(std::move(record));
}

void Drawn(const State& s, GXPrimitive type, GXVtxFmt format, uint16_t count, const uint8_t* data)
{
    host_gx::Stats& stats = host_gx::MutableStats();
    ++stats.primitives;
    stats.vertices += count;
    if (s_sink != nullptr)
        Record(s, type, format, count, data);
}

// Sends `count` bytes of immediate vertex data (already big-endian).
void Emit(const uint8_t* bytes, uint32_t count)
{
    Immediate& im = s_immediate;
    OS_ASSERT(im.open && count <= im.expected - im.sent);
    if (!im.open || count > im.expected - im.sent)
        return;
    im.sent += count;
    if (host_gx::IsRecording())
        host_gx::AppendToList(bytes, count);
    else if (s_sink != nullptr)
        s_sink->staged.insert(s_sink->staged.end(), bytes, bytes + count);
}

template <typename... V>
void EmitBE(uint32_t componentBytes, V... values)
{
    uint8_t bytes[sizeof...(V) * 4];
    uint32_t at = 0;
    ((PutBE(bytes + at, static_cast<uint32_t>(values), componentBytes), at += componentBytes), ...);
    Emit(bytes, at);
}

template <typename... F>
void EmitFloats(F... values)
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
    if (&s == &Live())
        ++MutableStats().vtxCacheInvalidations;
    return true;
}

} // namespace apply

bool ImmediateOpen() { return s_immediate.open; }

uint32_t DrawFromList(const uint8_t* p, uint32_t left, const char*& why)
{
    if (left < 3) {
        why = "primitive header runs past the end";
        return 0;
    }
    const auto type = static_cast<GXPrimitive>(p[0] & 0xF8);
    const auto format = static_cast<GXVtxFmt>(p[0] & 7);
    const auto count = static_cast<uint16_t>(BitReader(p + 1).Get(16));
    const State& s = Live();
    const uint64_t bytes = uint64_t{count} * VertexBytes(s, format);
    if (count != 0 && bytes == 0) {
        why = "vertex format sends no data";
        return 0;
    }
    if (bytes > left - 3) {
        why = "vertices run past the end";
        return 0;
    }
    Drawn(s, type, format, count, p + 3);
    return static_cast<uint32_t>(3 + bytes);
}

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
    const State& s = host_gx::IsRecording() ? host_gx::RecordingState() : host_gx::Live();
    const uint32_t vertexBytes = format < GX_MAX_VTXFMT ? VertexBytes(s, format) : 0;
    OS_ASSERT(!im.open);
    OS_ASSERT(IsPrimitive(type) && format < GX_MAX_VTXFMT && vertices > 0 && vertexBytes > 0);
    OS_ASSERT(type != GX_QUADS || vertices % 4 == 0);
    if (im.open || !IsPrimitive(type) || format >= GX_MAX_VTXFMT || vertexBytes == 0)
        return;
    im = {true, type, format, vertices, vertices * vertexBytes, 0};
    if (host_gx::IsRecording()) {
        const uint8_t header[3] = {static_cast<uint8_t>(uint32_t{type} | format), static_cast<uint8_t>(vertices >> 8),
                                   static_cast<uint8_t>(vertices)};
        host_gx::AppendToList(header, sizeof header);
    } else if (s_sink != nullptr) {
        s_sink->staged.clear();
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
    Drawn(host_gx::Live(), im.type, im.format, im.count, s_sink != nullptr ? s_sink->staged.data() : nullptr);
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
