#include "platform/gx/GXVertex.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/ArenaPtr.h"
#include "platform/BigEndianBytes.h"

namespace host_gx {

namespace {

bool IsMatrixIndexAttribute(uint32_t attribute) { return attribute <= GX_VA_TEX7MTXIDX; }

uint32_t ComponentBytes(uint32_t type) { return type == GX_F32 ? 4 : type >= GX_U16 ? 2 : 1; }

uint32_t ColourBytes(uint32_t type)
{
    constexpr uint8_t kBytes[] = {2, 3, 4, 2, 3, 4}; // RGB565, RGB8, RGBX8, RGBA4, RGBA6, RGBA8
    return kBytes[type];
}

bool IsNormal(uint32_t attribute) { return attribute == GX_VA_NRM || attribute == GX_VA_NBT; }

uint32_t ComponentCount(uint32_t attribute, const AttrFormat& f)
{
    if (attribute == GX_VA_POS)
        return f.count == GX_POS_XY ? 2 : 3;
    if (IsNormal(attribute))
        return f.count == GX_NRM_XYZ ? 3 : 9;
    return f.count == GX_TEX_S ? 1 : 2; // texture coordinates
}

// Three separately indexed vectors: each index names a three-component element.
bool SeparateNbt(uint32_t attribute, const AttrFormat& f) { return attribute == GX_VA_NBT && f.count == GX_NRM_NBT3; }

// Bytes of one element of `attribute` in format `f`, as its array holds it or
// as it follows in a vertex sent directly.
uint32_t ElementBytes(uint32_t attribute, const AttrFormat& f)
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
    if (IsMatrixIndexAttribute(attribute))
        return 1;
    const AttrFormat& f = s.vtxFormats[format][attribute];
    if (type == GX_DIRECT)
        return ElementBytes(attribute, f);
    const uint32_t indexBytes = type == GX_INDEX8 ? 1 : 2;
    return SeparateNbt(attribute, f) ? 3 * indexBytes : indexBytes;
}

// The attributes of a vertex, in the order their data follows.
template <typename Visit>
void ForEachAttribute(const State& s, Visit visit)
{
    for (uint32_t a = GX_VA_PNMTXIDX; a <= GX_VA_TEX7; ++a)
        visit(a == GX_VA_NRM ? NormalAttribute(s) : a);
}

uint32_t GetBytes(const uint8_t* in, uint32_t bytes, bool hostOrder)
{
    uint32_t value = 0;
    if (hostOrder) {
        std::memcpy(&value, in, bytes); // little-endian host: low bytes first
        return value;
    }
    // Every vertex component passes here: the common widths in one load.
    switch (bytes) {
    case 1:
        return in[0];
    case 2:
        return host_bytes::Load16(in);
    case 4:
        return host_bytes::Load32(in);
    default:
        for (uint32_t i = 0; i < bytes; ++i)
            value = value << 8 | in[i];
        return value;
    }
}

// The components of one element of type `Type` (a GXCompType) with
// `fraction` fraction bits: every vertex component passes here, so the type
// is fixed per call and the loads are the plain ones.
template <uint32_t Type>
void ComponentsOf(const uint8_t* in, uint32_t count, uint32_t fraction, bool hostOrder, float* out)
{
    constexpr uint32_t kBytes = Type == GX_F32 ? 4 : Type >= GX_U16 ? 2 : 1;
    for (uint32_t i = 0; i < count; ++i, in += kBytes) {
        uint32_t raw = 0;
        if constexpr (kBytes == 1) {
            raw = in[0];
        } else if (hostOrder) {
            std::memcpy(&raw, in, kBytes); // little-endian host: low bytes first
        } else {
            raw = kBytes == 2 ? host_bytes::Load16(in) : host_bytes::Load32(in);
        }
        if constexpr (Type == GX_F32) {
            out[i] = std::bit_cast<float>(raw);
            continue;
        }
        float value = 0.0f;
        if constexpr (Type == GX_U8 || Type == GX_U16)
            value = static_cast<float>(raw);
        else if constexpr (Type == GX_S8)
            value = static_cast<float>(static_cast<int8_t>(raw));
        else
            value = static_cast<float>(static_cast<int16_t>(raw));
        out[i] = value / static_cast<float>(1u << fraction);
    }
}

using ComponentsFn = void (*)(const uint8_t*, uint32_t, uint32_t, bool, float*);
// By GXCompType; the formats' check leaves only these.
constexpr ComponentsFn kComponents[] = {ComponentsOf<GX_U8>, ComponentsOf<GX_S8>, ComponentsOf<GX_U16>,
                                        ComponentsOf<GX_S16>, ComponentsOf<GX_F32>};

void Components(const uint8_t* in, const AttrFormat& f, uint32_t count, bool hostOrder, float* out)
{
    kComponents[std::min<uint32_t>(f.type, GX_F32)](in, count, f.fraction, hostOrder, out);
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

// The bytes of element `index` of the array of `attribute`, or null when the
// element does not lie in game memory.
const uint8_t* ArrayElement(const State& s, uint32_t attribute, uint32_t index, uint32_t bytes, bool& hostOrder)
{
    // The NBT triple reads the normal's array.
    const uint32_t a = attribute == GX_VA_NBT ? uint32_t{GX_VA_NRM} : attribute;
    const Array& array = s.arrays[a - kFirstArray];
    hostOrder = array.hostOrder;
    const uint64_t address = uint64_t{array.base} + uint64_t{index} * array.stride;
    const host_arena::Layout& layout = host_arena::GetLayout();
    if (array.base == 0 || address + bytes > layout.size)
        return nullptr;
    return static_cast<const uint8_t*>(FromArenaAddress(static_cast<uint32_t>(address)));
}

// Reads the element of `attribute` at `element` into `out`.
void ReadElement(uint32_t attribute, const AttrFormat& f, const uint8_t* element, bool hostOrder, DecodedVertex& out)
{
    switch (attribute) {
    case GX_VA_POS:
        Components(element, f, ComponentCount(attribute, f), hostOrder, out.pos);
        break;
    case GX_VA_NRM:
    case GX_VA_NBT: {
        float nbt[9] = {};
        Components(element, f, ComponentCount(attribute, f), hostOrder, nbt);
        std::memcpy(out.normal, nbt, sizeof out.normal);
        std::memcpy(out.binormal, nbt + 3, sizeof out.binormal);
        std::memcpy(out.tangent, nbt + 6, sizeof out.tangent);
        break;
    }
    case GX_VA_CLR0:
    case GX_VA_CLR1:
        out.colour[attribute - GX_VA_CLR0] = ReadColour(element, f.type, hostOrder);
        break;
    default:
        Components(element, f, ComponentCount(attribute, f), hostOrder, out.tex[attribute - GX_VA_TEX0]);
        break;
    }
}

// The three separately indexed vectors of an NBT3 attribute; false when one
// lies outside game memory.
bool ReadSeparateNbt(const State& s, const AttrFormat& f, const uint8_t* data, uint32_t indexBytes, DecodedVertex& out)
{
    AttrFormat vector = f;
    vector.count = GX_NRM_XYZ;
    float* targets[3] = {out.normal, out.binormal, out.tangent};
    for (uint32_t i = 0; i < 3; ++i) {
        bool hostOrder = false;
        const uint8_t* element = ArrayElement(s, GX_VA_NBT, GetBytes(data + i * indexBytes, indexBytes, false),
                                              ElementBytes(GX_VA_NRM, vector), hostOrder);
        if (element == nullptr)
            return false;
        Components(element, vector, 3, hostOrder, targets[i]);
    }
    return true;
}

// Whether the `Bytes` bytes at `a` and `b` are equal: a fixed run, compared
// a word at a time without a call (a vertex size is asked for every
// primitive); the last word may overlap the one before.
template <size_t Bytes>
bool SameBytes(const void* a, const void* b)
{
    static_assert(Bytes >= sizeof(uint64_t));
    const auto word = [](const void* p, size_t at) {
        uint64_t w = 0;
        std::memcpy(&w, static_cast<const uint8_t*>(p) + at, sizeof w);
        return w;
    };
    uint64_t differ = word(a, Bytes - sizeof(uint64_t)) ^ word(b, Bytes - sizeof(uint64_t));
#pragma GCC unroll 16
    for (size_t at = 0; at + sizeof(uint64_t) < Bytes; at += sizeof(uint64_t))
        differ |= word(a, at) ^ word(b, at);
    return differ == 0;
}

} // namespace

uint32_t VertexBytes(const State& s, GXVtxFmt format)
{
    // Primitives come in runs of one layout: the last layout's size is kept,
    // and comparing the layout costs less than walking its attributes.
    struct Layout {
        uint8_t desc[GX_VA_MAX_ATTR];
        AttrFormat formats[GX_VA_MAX_ATTR];
    };
    static_assert(sizeof(Layout) == sizeof s.vtxDesc + sizeof s.vtxFormats[0]); // no padding to compare
    thread_local Layout last{};
    thread_local uint32_t lastBytes = 0;
    thread_local bool known = false;
    if (known && SameBytes<sizeof last.desc>(last.desc, s.vtxDesc) &&
        SameBytes<sizeof last.formats>(last.formats, s.vtxFormats[format]))
        return lastBytes;
    uint32_t bytes = 0;
    ForEachAttribute(s, [&](uint32_t a) { bytes += AttributeBytes(s, a, format); });
    std::memcpy(last.desc, s.vtxDesc, sizeof last.desc);
    std::memcpy(last.formats, s.vtxFormats[format], sizeof last.formats);
    lastBytes = bytes;
    known = true;
    return bytes;
}

VertexDecoder::VertexDecoder(const State& s, GXVtxFmt format)
    : m_state(s), m_vertexBytes(host_gx::VertexBytes(s, format)), m_posMatrix(static_cast<uint8_t>(s.currentPosMatrix))
{
    ForEachAttribute(s, [&](uint32_t a) {
        const uint32_t bytes = AttributeBytes(s, a, format);
        if (bytes == 0)
            return;
        const AttrFormat& f = s.vtxFormats[format][a];
        Step step{static_cast<uint8_t>(a), static_cast<uint8_t>(bytes), s.vtxDesc[a], kGeneral, 0, 0, 0, 0, nullptr,
                  &f};
        if (a == GX_VA_CLR0 || a == GX_VA_CLR1)
            step.present = a == GX_VA_CLR0 ? DecodedVertex::kHasColour0 : DecodedVertex::kHasColour1;
        else if (IsNormal(a))
            step.present = DecodedVertex::kHasNormal;
        if (IsMatrixIndexAttribute(a)) {
            step.kind = kMatrixIndex;
            step.offset = static_cast<uint16_t>(a == GX_VA_PNMTXIDX ? offsetof(DecodedVertex, posMatrix)
                                                                     : offsetof(DecodedVertex, texMatrix) +
                                                                           (a - GX_VA_TEX0MTXIDX));
            step.texMatrixPresent = a == GX_VA_PNMTXIDX ? 0 : static_cast<uint8_t>(1u << (a - GX_VA_TEX0MTXIDX));
            m_step[m_steps++] = step;
            return;
        }
        if (step.type != GX_DIRECT) {
            m_step[m_steps++] = step;
            return;
        }
        if (a == GX_VA_CLR0 || a == GX_VA_CLR1) {
            if (f.type == GX_RGBA8) {
                step.kind = kColour;
                step.offset = static_cast<uint16_t>(offsetof(DecodedVertex, colour) + (a - GX_VA_CLR0) * 4);
            }
            m_step[m_steps++] = step;
            return;
        }
        // Direct positions, normals and coordinates are read straight into
        // their floats.
        size_t offset = 0;
        if (a == GX_VA_POS)
            offset = offsetof(DecodedVertex, pos);
        else if (a == GX_VA_NRM && f.count == GX_NRM_XYZ)
            offset = offsetof(DecodedVertex, normal);
        else if (a >= GX_VA_TEX0 && a <= GX_VA_TEX7)
            offset = offsetof(DecodedVertex, tex) + (a - GX_VA_TEX0) * sizeof(float[2]);
        else {
            m_step[m_steps++] = step; // the NBT triple
            return;
        }
        step.kind = f.type == GX_F32 ? kBigFloats : kFloats;
        step.count = static_cast<uint8_t>(ComponentCount(a, f));
        step.offset = static_cast<uint16_t>(offset);
        step.read = kComponents[std::min<uint32_t>(f.type, GX_F32)];
        m_step[m_steps++] = step;
    });
    Plan();
}

void VertexDecoder::Plan()
{
    uint32_t from = 0;
    for (uint32_t i = 0; i < m_steps; ++i) {
        const Step& step = m_step[i];
        const uint32_t words = step.kind == kBigFloats ? step.count : step.kind == kColour ? 1 : 0;
        if (step.kind == kMatrixIndex) {
            m_byte[m_bytes++] = {static_cast<uint16_t>(from), step.offset};
            m_texMatrixPresent |= step.texMatrixPresent;
        } else if (words == 0 || m_words + words > kMostWords) {
            return;
        }
        for (uint32_t w = 0; w < words; ++w)
            m_word[m_words++] = {static_cast<uint16_t>(from + 4 * w), static_cast<uint16_t>(step.offset + 4 * w)};
        m_present |= step.present;
        from += step.bytes;
    }
    m_planned = true;
}

inline void VertexDecoder::Clear(DecodedVertex& out) const
{
    // Absent attributes read as zeros: nine plain stores (a call or a string
    // operation costs more at this size).
    auto* fields = reinterpret_cast<uint8_t*>(&out);
    using Zeros = uint8_t __attribute__((vector_size(16)));
    constexpr Zeros kZeros = {};
#pragma GCC unroll 8
    for (size_t at = 0; at < 128; at += 16)
        std::memcpy(fields + at, &kZeros, 16);
    std::memset(fields + 128, 0, sizeof out - 128);
    out.posMatrix = m_posMatrix;
}

inline void VertexDecoder::DecodePlanned(const uint8_t* data, DecodedVertex& out) const
{
    Clear(out);
    auto* fields = reinterpret_cast<uint8_t*>(&out);
    const uint32_t words = m_words, bytes = m_bytes;
    for (uint32_t i = 0; i < words; ++i) {
        const Move move = m_word[i];
        const uint32_t word = host_bytes::Load32(data + move.from);
        std::memcpy(fields + move.to, &word, 4);
    }
    for (uint32_t i = 0; i < bytes; ++i) {
        const Move move = m_byte[i];
        fields[move.to] = data[move.from];
    }
    out.present = m_present;
    out.texMatrixPresent = m_texMatrixPresent;
}

void VertexDecoder::Decode(const uint8_t* data, uint32_t count, DecodedVertex* out) const
{
    const uint32_t stride = m_vertexBytes;
    if (m_planned) {
        for (uint32_t i = 0; i < count; ++i)
            DecodePlanned(data + std::size_t{i} * stride, out[i]);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        Decode(data + std::size_t{i} * stride, out[i]);
}

void VertexDecoder::Decode(const uint8_t* data, DecodedVertex& out) const
{
    if (m_planned) {
        DecodePlanned(data, out);
        return;
    }
    // Fields are written through bytes, so the steps are copied out: such
    // stores might otherwise change them for all the compiler knows.
    Clear(out);
    auto* fields = reinterpret_cast<uint8_t*>(&out);
    uint8_t present = 0, texMatrixPresent = 0;
    const uint32_t steps = m_steps;
    for (uint32_t i = 0; i < steps; ++i) {
        const Step step = m_step[i];
        switch (step.kind) {
        case kBigFloats: {
            // Positions and normals have three, coordinates two or one.
            const uint32_t words[3] = {host_bytes::Load32(data), step.count > 1 ? host_bytes::Load32(data + 4) : 0,
                                       step.count > 2 ? host_bytes::Load32(data + 8) : 0};
            std::memcpy(fields + step.offset, words, 4);
            if (step.count > 1)
                std::memcpy(fields + step.offset + 4, words + 1, 4);
            if (step.count > 2)
                std::memcpy(fields + step.offset + 8, words + 2, 4);
            present |= step.present;
            break;
        }
        case kFloats:
            step.read(data, step.count, step.format->fraction, false, reinterpret_cast<float*>(fields + step.offset));
            present |= step.present;
            break;
        case kColour: {
            const uint32_t colour = host_bytes::Load32(data);
            std::memcpy(fields + step.offset, &colour, 4);
            present |= step.present;
            break;
        }
        case kMatrixIndex:
            fields[step.offset] = data[0];
            texMatrixPresent |= step.texMatrixPresent;
            break;
        default: {
            const uint32_t a = step.attribute;
            const AttrFormat& f = *step.format;
            bool read = true;
            if (step.type == GX_DIRECT) {
                ReadElement(a, f, data, false, out);
            } else if (SeparateNbt(a, f)) {
                read = ReadSeparateNbt(m_state, f, data, step.bytes / 3, out);
            } else {
                bool hostOrder = false;
                const uint8_t* element =
                    ArrayElement(m_state, a, GetBytes(data, step.bytes, false), ElementBytes(a, f), hostOrder);
                read = element != nullptr;
                if (read)
                    ReadElement(a, f, element, hostOrder, out);
            }
            if (read)
                present |= step.present;
            break;
        }
        }
        data += step.bytes;
    }
    out.present = present;
    out.texMatrixPresent = texMatrixPresent;
}

} // namespace host_gx
