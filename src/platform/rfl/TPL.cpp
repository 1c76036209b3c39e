/*
 * Turns a big-endian texture palette file into host-order structures in place, then sets up
 * texture objects from it. TPLBind first has Check validate the file without changing it, and only
 * then rewrites its headers, turning file offsets into arena addresses. It marks the palette as
 * bound by storing the palette's own address in versionNumber, which TPLGet asserts before any
 * lookup. Texels are neither moved nor converted, so the file's memory must stay in place as long
 * as its textures are used.
 */
#include "platform/rfl/TPL.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/os/HostArena.h"
#include "platform/os/OSReport.h"

namespace {

constexpr uint32_t kHeaderBytes = sizeof(TPLPalette);
constexpr uint32_t kDescriptorBytes = sizeof(TPLDescriptor);
constexpr uint32_t kTextureHeaderBytes = sizeof(TPLHeader);
constexpr uint16_t kMaxTexSize = 1024;
constexpr uint8_t kMaxLOD = 10; // 1024 halves ten times down to 1

uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Load32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

bool IsTextureFormat(uint32_t format)
{
    switch (format) {
    case GX_TF_I4: case GX_TF_I8: case GX_TF_IA4: case GX_TF_IA8:
    case GX_TF_RGB565: case GX_TF_RGB5A3: case GX_TF_RGBA8: case GX_TF_CMPR:
        return true;
    default:
        return false;
    }
}

// A byte range of the file that binding rewrites.
struct Span {
    uint32_t offset;
    uint32_t length;
};

// Ranges are half-open, so ones that merely touch do not overlap: offset 0 length 12 and offset 12
// length 8 are apart. The sums cannot wrap, because callers pass ranges already known to lie
// inside the file.
bool Overlap(const Span& a, const Span& b) { return a.offset < b.offset + b.length && b.offset < a.offset + a.length; }

// Subtracts rather than adds, because offset + length could wrap: 0xFFFFFFF0 + 32 would come to 16
// and seem to fit.
bool Inside(uint32_t offset, uint32_t length, uint32_t size) { return offset <= size && length <= size - offset; }

// Checks everything binding will touch; the bytes are not changed. Returns
// null when the file is sound, else why not.
const char* Check(const uint8_t* file, uint32_t size)
{
    if (size < kHeaderBytes)
        return "shorter than its header";
    if (Load32(file) != kTPLMagic)
        return "not a texture palette";
    const uint32_t count = Load32(file + 4);
    const uint32_t table = Load32(file + 8);
    // Bounding the count here keeps the table size below from overflowing and the span array from
    // being overrun.
    if (count == 0 || count > kTPLMaxTextures)
        return "texture count outside 1 .. 256";
    if (table % 4 != 0 || !Inside(table, count * kDescriptorBytes, size))
        return "descriptor table outside the file or misaligned";

    // Slot 0 is the file header, slot 1 the descriptor table, and slot 2 + i the header of texture
    // i.
    Span written[2 + kTPLMaxTextures];
    written[0] = {0, kHeaderBytes};
    written[1] = {table, count * kDescriptorBytes};
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = Load32(file + table + i * kDescriptorBytes);
        if (offset % 4 != 0 || !Inside(offset, kTextureHeaderBytes, size))
            return "texture header outside the file or misaligned";
        written[2 + i] = {offset, kTextureHeaderBytes};
    }
    const uint32_t spans = 2 + count;
    // Binding reads big-endian fields and writes host-order ones over them, one header after
    // another. An overlap would make it read bytes it had already converted, so two descriptors
    // that share one texture header are refused as well.
    for (uint32_t i = 0; i < spans; ++i) {
        for (uint32_t j = i + 1; j < spans; ++j) {
            if (Overlap(written[i], written[j]))
                return "headers overlap";
        }
    }

    for (uint32_t i = 2; i < spans; ++i) {
        const uint8_t* h = file + written[i].offset;
        const uint16_t height = Load16(h);
        const uint16_t width = Load16(h + 2);
        const uint32_t format = Load32(h + 4);
        const uint32_t texels = Load32(h + 8);
        const uint8_t edgeLod = h[32];
        const uint8_t minLod = h[33];
        const uint8_t maxLod = h[34];
        if (width == 0 || width > kMaxTexSize || height == 0 || height > kMaxTexSize)
            return "texture size outside 1 .. 1024";
        if (!IsTextureFormat(format))
            return "unknown texel format";
        if (Load32(h + 12) > GX_MIRROR || Load32(h + 16) > GX_MIRROR)
            return "unknown wrap mode";
        if (Load32(h + 20) > GX_LIN_MIP_LIN || Load32(h + 24) > GX_LINEAR)
            return "unknown filter";
        // Refuses infinities as well as NaNs.
        if (!std::isfinite(std::bit_cast<float>(Load32(h + 28))))
            return "level-of-detail bias is not a number";
        if (edgeLod > 1 || minLod > maxLod || maxLod > kMaxLOD || h[35] != 0)
            return "levels of detail out of range";
        // maxLod is the index of the last level, so the level count is one more: a maxLod of 2
        // means three levels, and 0 means a single image without mipmaps.
        const uint32_t bytes =
            GXGetTexBufferSize(width, height, format, maxLod > 0 ? GX_TRUE : GX_FALSE, static_cast<uint8_t>(maxLod + 1));
        // The palette itself must be 32-byte aligned, so an offset that is a multiple of 32 gives
        // an aligned texel address too.
        if (texels % 32 != 0 || !Inside(texels, bytes, size))
            return "texels outside the file or misaligned";
        // Only overlaps with rewritten ranges matter. Two textures may share texels, since binding
        // leaves those bytes alone.
        for (uint32_t j = 0; j < spans; ++j) {
            if (Overlap({texels, bytes}, written[j]))
                return "texels overlap a header";
        }
    }
    return nullptr;
}

} // namespace

// Nothing is written to the palette until all checks pass, so a refused one keeps its bytes.
bool TPLBind(TPLPalette* palette, uint32_t size, const char** reason)
{
    auto refuse = [&](const char* why) {
        OSReport("TPL: palette refused: %s\n", why);
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (palette == nullptr || reinterpret_cast<uintptr_t>(palette) % 32 != 0 || !host_arena::Contains(palette))
        return refuse("not 32-byte aligned in game memory");
    auto* file = reinterpret_cast<uint8_t*>(palette);
    const uint32_t self = ToArenaAddress(palette);
    // Comes before Check so that a second bind gets its own reason instead of failing on headers
    // already converted. The size test keeps versionNumber from being read beyond a file that is
    // too short.
    if (size >= kHeaderBytes && palette->versionNumber == self)
        return refuse("already bound");
    if (const char* why = Check(file, size); why != nullptr)
        return refuse(why);

    // Both are read before the palette's own header is overwritten below.
    const uint32_t count = Load32(file + 4);
    const uint32_t table = Load32(file + 8);
    auto* descriptors = reinterpret_cast<TPLDescriptor*>(file + table);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = Load32(file + table + i * kDescriptorBytes);
        const uint8_t* h = file + offset;
        // Built in a local because it is copied back over the same bytes that `h` is still being
        // read from.
        TPLHeader header{};
        header.height = Load16(h);
        header.width = Load16(h + 2);
        header.format = Load32(h + 4);
        // Offsets count from the start of the file, so adding the palette's address gives the
        // texel address: offset 0x40 in a palette at 0x1000 becomes 0x1040.
        header.data = ArenaPtr<uint8_t>::FromAddress(self + Load32(h + 8));
        header.wrapS = Load32(h + 12);
        header.wrapT = Load32(h + 16);
        header.minFilter = Load32(h + 20);
        header.magFilter = Load32(h + 24);
        header.LODBias = std::bit_cast<float>(Load32(h + 28));
        header.edgeLODEnable = h[32];
        header.minLOD = h[33];
        header.maxLOD = h[34];
        std::memcpy(file + offset, &header, sizeof header);
        descriptors[i].textureHeader = ArenaPtr<TPLHeader>::FromAddress(self + offset);
    }
    palette->numDescriptors = count;
    palette->descriptorArray = ArenaPtr<TPLDescriptor>::FromAddress(self + table);
    // The mark goes in once the headers, descriptors and count are all converted.
    palette->versionNumber = self;
    return true;
}

TPLDescriptor* TPLGet(TPLPalette* palette, uint32_t id)
{
    // The mark is an address, so this also fails for a bound palette copied elsewhere, whose
    // pointers would still lead to the old place.
    OS_ASSERT(palette->versionNumber == ToArenaAddress(palette));
    return id < palette->numDescriptors ? &palette->descriptorArray.get()[id] : nullptr;
}

// An id past the last texture returns false and leaves `object` untouched.
bool TPLGetGXTexObjFromPalette(TPLPalette* palette, GXTexObj* object, uint32_t id)
{
    const TPLDescriptor* descriptor = TPLGet(palette, id);
    if (descriptor == nullptr)
        return false;
    // The enum casts below rely on Check having limited format, wrap modes and filters to known
    // values.
    const TPLHeader& h = *descriptor->textureHeader;
    const GXBool mipmap = h.maxLOD > 0 ? GX_TRUE : GX_FALSE;
    GXInitTexObj(object, h.data.get(), h.width, h.height, static_cast<GXTexFmt>(h.format),
                 static_cast<GXTexWrapMode>(h.wrapS), static_cast<GXTexWrapMode>(h.wrapT), mipmap);
    GXInitTexObjLOD(object, static_cast<GXTexFilter>(h.minFilter), static_cast<GXTexFilter>(h.magFilter),
                    static_cast<float>(h.minLOD), static_cast<float>(h.maxLOD), h.LODBias, GX_FALSE,
                    h.edgeLODEnable != 0 ? GX_TRUE : GX_FALSE, GX_ANISO_1);
    return true;
}
