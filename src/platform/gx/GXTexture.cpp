/*
 * Describes textures and binds them to texture maps. The GXInit functions only fill in the
 * caller's GXTexObj; GXLoadTexObj sends it, Field<GXTexObj> converts it to and from packed bits,
 * and apply::LoadTexObj checks it and keeps a copy in the State. An object must therefore be
 * initialised, then adjusted, then loaded, and a later change needs another load. Invalidation
 * changes no State: it acts on the live view's statistics, pending draws and renderer.
 */
#include <bit>
#include <cstring>

#include "platform/ArenaPtr.h"
#include "platform/gx/GXCommand.h"
#include "platform/gx/GXRenderer.h"
#include "platform/gx/GXTexFormat.h"
#include "platform/gx/GXUnseenFrames.h"
#include "platform/os/OSReport.h"

namespace {

using host_gx::State;

constexpr uint16_t kMaxTexSize = 1024;

bool ValidObject(const GXTexObj& o)
{
    // The packed fields can hold more than is valid, such as 3 in the two bits of a wrap mode, so
    // an unpacked object needs these tests too. The three LOD floats are not checked.
    return o.width >= 1 && o.width <= kMaxTexSize && o.height >= 1 && o.height <= kMaxTexSize &&
           host_gx::TexFormatOf(o.format) != nullptr && o.wrapS <= GX_MIRROR && o.wrapT <= GX_MIRROR && o.mipmap <= 1 &&
           o.minFilter <= GX_LIN_MIP_LIN && o.magFilter <= GX_LINEAR && o.biasClamp <= 1 && o.edgeLod <= 1 &&
           o.maxAniso <= GX_ANISO_4;
}

} // namespace

namespace host_gx {

// Get must read the same fields in the same order and widths, since nothing in the stream marks
// them. A new member needs a line in both.
void Field<GXTexObj>::Put(BitWriter& w, const GXTexObj& o, uint32_t)
{
    w.Put(o.image, 32);
    // Eleven bits, because the largest size, 1024, does not fit in ten.
    w.Put(o.width, 11);
    w.Put(o.height, 11);
    w.Put(o.format, 6);
    w.Put(o.wrapS, 2);
    w.Put(o.wrapT, 2);
    w.Put(o.mipmap, 1);
    w.Put(o.minFilter, 3);
    w.Put(o.magFilter, 1);
    w.Put(o.biasClamp, 1);
    w.Put(o.edgeLod, 1);
    w.Put(o.maxAniso, 2);
    for (float v : {o.minLod, o.maxLod, o.lodBias})
        Field<float>::Put(w, v, 32);
}

GXTexObj Field<GXTexObj>::Get(BitReader& r, uint32_t)
{
    // Starts zeroed because pad is not part of the stream.
    GXTexObj o{};
    o.image = r.Get(32);
    o.width = static_cast<uint16_t>(r.Get(11));
    o.height = static_cast<uint16_t>(r.Get(11));
    o.format = static_cast<uint8_t>(r.Get(6));
    o.wrapS = static_cast<uint8_t>(r.Get(2));
    o.wrapT = static_cast<uint8_t>(r.Get(2));
    o.mipmap = static_cast<uint8_t>(r.Get(1));
    o.minFilter = static_cast<uint8_t>(r.Get(3));
    o.magFilter = static_cast<uint8_t>(r.Get(1));
    o.biasClamp = static_cast<uint8_t>(r.Get(1));
    o.edgeLod = static_cast<uint8_t>(r.Get(1));
    o.maxAniso = static_cast<uint8_t>(r.Get(2));
    o.minLod = Field<float>::Get(r, 32);
    o.maxLod = Field<float>::Get(r, 32);
    o.lodBias = Field<float>::Get(r, 32);
    return o;
}

namespace apply {

bool LoadTexObj(State& s, GXTexMapID map, GXTexObj object)
{
    if (map >= GX_MAX_TEXMAP || !ValidObject(object))
        return false;
    // Whatever pad held in the caller's object does not reach the State.
    std::memset(object.pad, 0, sizeof object.pad);
    s.texMaps[map].object = object;
    return true;
}

bool InvalidateTexAll(State& s)
{
    // Another State has no draws or renderer behind it here, so the command succeeds without
    // effect.
    if (&s != &LiveView())
        return true;
    ++MutableStats().texInvalidations;
    // Texels may have changed under draws not yet handed over.
    unseen::HandOverAll();
    if (Renderer* renderer = GetRenderer(); renderer != nullptr)
        renderer->TexturesInvalidated();
    return true;
}

} // namespace apply

} // namespace host_gx

uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod)
{
    const host_gx::TexFormat* f = host_gx::TexFormatOf(format);
    OS_ASSERT(f != nullptr);
    if (f == nullptr)
        return 0;
    // Here maxLod counts levels, so 1 means the base level alone and 0 with mipmaps gives a size
    // of 0.
    const uint32_t levels = mipmap != GX_FALSE ? maxLod : 1;
    uint32_t w = width;
    uint32_t h = height;
    uint32_t bytes = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        // Part tiles count as whole ones: 20 x 10 in GX_TF_RGB565 takes 5 * 3 tiles of 32 bytes,
        // 480 in all, and its next level, 10 x 5, takes 3 * 2, or 192.
        bytes += host_gx::TileCount(w, f->tileWidth) * host_gx::TileCount(h, f->tileHeight) * f->tileBytes;
        // Nothing is smaller than 1 x 1, so a larger maxLod adds no more bytes.
        if (w == 1 && h == 1)
            break;
        // A side that reaches 1 stays there while the other shrinks: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return bytes;
}

void GXInitTexObj(GXTexObj* object, void* image, uint16_t width, uint16_t height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap)
{
    OS_ASSERT(object != nullptr && (reinterpret_cast<uintptr_t>(image) & 31) == 0);
    OS_ASSERT(width >= 1 && width <= kMaxTexSize && height >= 1 && height <= kMaxTexSize);
    OS_ASSERT(host_gx::TexFormatOf(format) != nullptr && wrapS <= GX_MIRROR && wrapT <= GX_MIRROR);
    *object = {};
    // The object keeps a 32-bit arena address, the width that Put writes, not the host pointer.
    object->image = ToArenaAddress(image);
    object->width = width;
    object->height = height;
    object->format = static_cast<uint8_t>(format);
    object->wrapS = static_cast<uint8_t>(wrapS);
    object->wrapT = static_cast<uint8_t>(wrapT);
    object->mipmap = mipmap != GX_FALSE ? 1 : 0;
    object->minFilter = mipmap != GX_FALSE ? GX_LIN_MIP_LIN : GX_LINEAR;
    object->magFilter = GX_LINEAR;
    object->edgeLod = mipmap != GX_FALSE ? 1 : 0;
    // Mipmaps run down to 1 x 1: the largest level number is log2 of the
    // larger side.
    const uint32_t larger = width > height ? width : height;
    // 640 x 480 gives a bit width of 10 and so a largest level of 9.
    object->maxLod = mipmap != GX_FALSE ? static_cast<float>(std::bit_width(larger) - 1) : 0.0f;
}

// Call this after GXInitTexObj, which clears the object and sets its own filters and LOD range.
void GXInitTexObjLOD(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso)
{
    OS_ASSERT(minFilter <= GX_LIN_MIP_LIN && magFilter <= GX_LINEAR && maxAniso <= GX_ANISO_4);
    object->minFilter = static_cast<uint8_t>(minFilter);
    object->magFilter = static_cast<uint8_t>(magFilter);
    object->minLod = minLod;
    object->maxLod = maxLod;
    object->lodBias = lodBias;
    object->biasClamp = biasClamp != GX_FALSE ? 1 : 0;
    object->edgeLod = edgeLod != GX_FALSE ? 1 : 0;
    object->maxAniso = static_cast<uint8_t>(maxAniso);
}

void GXInitTexObjWrapMode(GXTexObj* object, GXTexWrapMode wrapS, GXTexWrapMode wrapT)
{
    OS_ASSERT(wrapS <= GX_MIRROR && wrapT <= GX_MIRROR);
    object->wrapS = static_cast<uint8_t>(wrapS);
    object->wrapT = static_cast<uint8_t>(wrapT);
}

void GXLoadTexObj(const GXTexObj* object, GXTexMapID map) { host_gx::Send<host_gx::LoadTexObjCmd>(map, *object); }

void GXInvalidateTexAll() { host_gx::Send<host_gx::InvalidateTexAllCmd>(); }
