#pragma once

#include <cstdint>

#include "platform/gx/GXEnum.h"
#include "platform/MTX.h"

// The graphics processor. The module keeps the chip state the game sets
// (host_gx::GetState in GXState.h reads it back), records and replays display
// lists, decodes the vertices it is sent, counts primitives, vertices and
// copies, and checks its arguments. Copies read a modelled embedded frame
// buffer that only clears write, unless a renderer (GXRenderer.h) rasterises
// what is drawn; then copies and peeks read its pixels. Addresses the chip
// keeps (arrays, texels) are arena addresses, so everything it reads must be
// game memory.
//
// State calls made between GXBeginDisplayList and GXEndDisplayList are
// recorded instead of applied (GXDisplayList.cpp).

struct GXColor {
    uint8_t r, g, b, a;
    friend constexpr bool operator==(const GXColor&, const GXColor&) = default;
};

// A texture as the chip samples it. Lives in game memory (loaded images hold
// its arena address), so every field is fixed-width.
struct GXTexObj {
    uint32_t image; // arena address of the texels, 32-aligned
    uint16_t width;
    uint16_t height;
    uint8_t format; // GXTexFmt
    uint8_t wrapS;  // GXTexWrapMode
    uint8_t wrapT;
    uint8_t mipmap;
    uint8_t minFilter; // GXTexFilter
    uint8_t magFilter;
    uint8_t biasClamp;
    uint8_t edgeLod;
    uint8_t maxAniso; // GXAnisotropy
    uint8_t pad[3];
    float minLod;
    float maxLod;
    float lodBias;
    friend bool operator==(const GXTexObj&, const GXTexObj&) = default;
};
static_assert(sizeof(GXTexObj) == 32);

// A hardware light before it is loaded: colour, angular (a) and distance (k)
// attenuation, position and direction in view space.
struct GXLightObj {
    GXColor colour;
    float a[3];
    float k[3];
    float pos[3];
    float dir[3];
};

// Ten range-adjustment factors (4.8 fixed point) across the screen.
struct GXFogAdjTable {
    uint16_t r[10];
    friend bool operator==(const GXFogAdjTable&, const GXFogAdjTable&) = default;
};

struct GXFifoObj;

// -- Start-up and synchronisation (GX.cpp) ----------------------------------

// Resets the chip to its power-on state and takes `base` (32-aligned, `size`
// a multiple of 32 and at least 64 KiB) as the command FIFO. What start-up
// sets before the FIFO exists survives: the GXSetMisc settings and the vertex
// formats.
GXFifoObj* GXInit(void* base, uint32_t size);
void GXSetMisc(GXMiscToken token, uint32_t value);
// Waits until everything sent has been drawn; here at once.
void GXDrawDone();
void GXPixModeSync();
// The two performance counters: what they count, zeroing them, and their
// values since. Here only GX_PERF0_VERTICES counts (the vertices drawn); every
// other selection reads 0.
void GXSetGPMetric(GXPerf0 perf0, GXPerf1 perf1);
void GXClearGPMetric();
void GXReadGPMetric(uint32_t* count0, uint32_t* count1);
// A draw-sync token: the callback runs with it once the chip has drawn
// everything sent before, which here is at once (in a display list the token
// is not recorded). Setting the callback returns the previous one.
using GXDrawSyncCallback = void (*)(uint16_t token);
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback);
void GXSetDrawSync(uint16_t token);

// Host only: a count that moves whenever the chip's settings may have changed
// (a setting applied or replayed from a list, a reset; draws and reads leave
// it), so that a caller may skip re-sending settings it sent itself while the
// count stands still. 0 while a display list is being recorded: the list must
// get every call. `ignoring` (GXSettingsKind bits) leaves out kinds of
// setting the caller does not rely on the count for (it never sends them, or
// sends them again each time): the count then stands still while only those
// change.
enum GXSettingsKind : uint32_t {
    GX_SETTINGS_MATRICES = 1u << 0,    // matrix memory, loaded directly or from its arrays
    GX_SETTINGS_DEPTH_SCALE = 1u << 1, // GXSetZScaleOffset
    GX_SETTINGS_PIXEL_MODES = 1u << 2, // GXSetZMode, GXSetCullMode, GXSetBlendMode, GXSetAlphaCompare
};
uint64_t GXGetSettingsGeneration(uint32_t ignoring = 0);

// -- Display lists (GXDisplayList.cpp) --------------------------------------

// Records into `list` (32-aligned, `size` a multiple of 32) until
// GXEndDisplayList, which pads the list with no-ops to a multiple of 32 and
// returns its size; 0 if the list did not fit, in which case nothing was
// written past `size`.
void GXBeginDisplayList(void* list, uint32_t size);
uint32_t GXEndDisplayList();
// Plays `bytes` bytes of `list` (32-aligned, a multiple of 32). A command the
// chip does not know, or one that runs past the end, stops the list.
void GXCallDisplayList(const void* list, uint32_t bytes);
void GXResetWriteGatherPipe();

// -- Vertices (GXGeometry.cpp) ----------------------------------------------

void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attribute, GXAttrType type);
// Component count, type and, for integer types, fraction bits of `attribute`
// in vertex format `format`.
void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attribute, GXCompCnt count, GXCompType type, uint8_t fraction);
// The array an indexed attribute (or an indexed matrix load) reads:
// `stride` bytes apart from `base`, in big-endian order as the chip reads
// graphics data.
void GXSetArray(GXAttr attribute, const void* base, uint8_t stride);
// The same for an array the processor writes in its own byte order (skinning
// palettes, texture matrices, blended positions). Host only.
void GXSetArrayHostOrder(GXAttr attribute, const void* base, uint8_t stride);
void GXInvalidateVtxCache();

// Immediate primitives: Begin announces the vertex count, then each vertex is
// sent attribute by attribute in the order of GXAttr, and End checks that
// exactly the announced vertices were sent. The vertex calls are inline: each
// appends its components, big-endian as the chip reads them, to the display
// list being recorded or to the buffer a back end draws from. Without a back
// end nothing reads them: a primitive is then only counted, and its data is
// neither checked nor kept.
void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertices);
void GXEnd();
// Host only: whether the open primitive's vertex data is read (a display list
// records it or a back end draws it). When it is not, a caller may leave its
// vertices unsent: the primitive counts as announced.
bool GXVertexDataRead();
// Host only: whether anything reads what is drawn (a back end rasterises it,
// or the draw sink records it). When nothing does, drawing code may leave out
// what only the chip would read: vertex data, and the primitives that carry
// it.
bool GXDrawsRead();

namespace host_gx::detail {
// Where the open primitive's next component goes, and the end of the room
// it has; outside a primitive both are null.
struct VertexData {
    uint8_t* at;
    uint8_t* end;
};
extern VertexData g_vertexData;
// The slow path of a write that does not fit: more room, or false (after an
// assertion or a report) when the data has nowhere to go.
[[gnu::cold]] bool MakeVertexRoom(uint32_t bytes);

template <typename T>
[[gnu::always_inline]] inline uint8_t* StoreBigEndian(uint8_t* at, T value)
{
    if constexpr (sizeof(T) == 4)
        value = __builtin_bswap32(value);
    else if constexpr (sizeof(T) == 2)
        value = __builtin_bswap16(value);
    __builtin_memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

template <typename... V>
[[gnu::always_inline]] inline void PutVertexData(V... components)
{
    constexpr uint32_t bytes = (0 + ... + sizeof(V));
    VertexData& d = g_vertexData;
    if (static_cast<uint32_t>(d.end - d.at) < bytes && !MakeVertexRoom(bytes)) [[unlikely]]
        return;
    uint8_t* at = d.at;
    ((at = StoreBigEndian(at, components)), ...);
    d.at = at;
}

[[gnu::always_inline]] inline uint32_t FloatBits(float value) { return __builtin_bit_cast(uint32_t, value); }
} // namespace host_gx::detail

inline void GXMatrixIndex1x8(uint8_t index) { host_gx::detail::PutVertexData(index); }
inline void GXPosition3f32(float x, float y, float z)
{
    using host_gx::detail::FloatBits;
    host_gx::detail::PutVertexData(FloatBits(x), FloatBits(y), FloatBits(z));
}
inline void GXPosition2f32(float x, float y)
{
    using host_gx::detail::FloatBits;
    host_gx::detail::PutVertexData(FloatBits(x), FloatBits(y));
}
inline void GXPosition3s16(int16_t x, int16_t y, int16_t z)
{
    host_gx::detail::PutVertexData(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
}
inline void GXPosition2s16(int16_t x, int16_t y)
{
    host_gx::detail::PutVertexData(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}
inline void GXPosition1x8(uint8_t index) { host_gx::detail::PutVertexData(index); }
inline void GXPosition1x16(uint16_t index) { host_gx::detail::PutVertexData(index); }
inline void GXNormal3f32(float x, float y, float z)
{
    using host_gx::detail::FloatBits;
    host_gx::detail::PutVertexData(FloatBits(x), FloatBits(y), FloatBits(z));
}
inline void GXNormal1x8(uint8_t index) { host_gx::detail::PutVertexData(index); }
inline void GXNormal1x16(uint16_t index) { host_gx::detail::PutVertexData(index); }
inline void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    host_gx::detail::PutVertexData(uint32_t{r} << 24 | uint32_t{g} << 16 | uint32_t{b} << 8 | a);
}
inline void GXColor1u32(uint32_t rgba) { host_gx::detail::PutVertexData(rgba); }
inline void GXColor1x8(uint8_t index) { host_gx::detail::PutVertexData(index); }
inline void GXColor1x16(uint16_t index) { host_gx::detail::PutVertexData(index); }
inline void GXTexCoord2f32(float s, float t)
{
    using host_gx::detail::FloatBits;
    host_gx::detail::PutVertexData(FloatBits(s), FloatBits(t));
}
inline void GXTexCoord2s16(int16_t s, int16_t t)
{
    host_gx::detail::PutVertexData(static_cast<uint16_t>(s), static_cast<uint16_t>(t));
}
inline void GXTexCoord1x8(uint8_t index) { host_gx::detail::PutVertexData(index); }
inline void GXTexCoord1x16(uint16_t index) { host_gx::detail::PutVertexData(index); }

// -- Transform (GXTransform.cpp) --------------------------------------------

void GXSetProjection(const Mtx44 matrix, GXProjectionType type);
// The projection as {type, then the six terms the chip keeps}.
void GXGetProjectionv(float projection[7]);
void GXSetProjectionv(const float projection[7]);
void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ);
// The same, shifted half a line on even fields, for field rendering.
void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ, uint32_t field);
// The viewport as {left, top, width, height, near, far}.
void GXGetViewportv(float viewport[6]);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void GXGetScissor(uint32_t* left, uint32_t* top, uint32_t* width, uint32_t* height);
void GXSetZScaleOffset(float scale, float offset);

void GXLoadPosMtxImm(const Mtx matrix, uint32_t id);
// The upper 3x3 of `matrix`.
void GXLoadNrmMtxImm(const Mtx matrix, uint32_t id);
// `id` a GXTexMtx (3x4 or 2x4) or a GXPTTexMtx (3x4 only).
void GXLoadTexMtxImm(const Mtx matrix, uint32_t id, GXTexMtxType type);
// Loads from element `index` of the position, normal or texture matrix array.
void GXLoadPosMtxIndx(uint16_t index, uint32_t id);
void GXLoadNrmMtxIndx3x3(uint16_t index, uint32_t id);
void GXLoadTexMtxIndx(uint16_t index, uint32_t id, GXTexMtxType type);
void GXSetCurrentMtx(uint32_t id);

void GXSetNumTexGens(uint8_t texGens);
// Generator `coord` turns `source` by matrix `matrix`, optionally normalises,
// then applies post-transform matrix `postMatrix`.
void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType function, GXTexGenSrc source, uint32_t matrix, GXBool normalise,
                       uint32_t postMatrix);
inline void GXSetTexCoordGen(GXTexCoordID coord, GXTexGenType function, GXTexGenSrc source, uint32_t matrix)
{
    GXSetTexCoordGen2(coord, function, source, matrix, GX_FALSE, GX_PTIDENTITY);
}

// Line width and point size in sixths of a pixel, with the texture-coordinate
// offset they apply to coordinates that have offsets enabled.
void GXSetLineWidth(uint8_t width, uint32_t texOffsets);
void GXSetPointSize(uint8_t size, uint32_t texOffsets);
void GXEnableTexOffsets(GXTexCoordID coord, GXBool lineEnable, GXBool pointEnable);

// -- Colour channels and lights (GXLight.cpp) ------------------------------

void GXSetNumChans(uint8_t channels);
void GXSetChanCtrl(GXChannelID channel, GXBool enable, GXColorSrc ambientSource, GXColorSrc materialSource,
                   uint32_t lightMask, GXDiffuseFn diffuse, GXAttnFn attenuation);
void GXSetChanAmbColor(GXChannelID channel, GXColor colour);
void GXSetChanMatColor(GXChannelID channel, GXColor colour);
void GXInitLightColor(GXLightObj* light, GXColor colour);
void GXInitLightPos(GXLightObj* light, float x, float y, float z);
void GXInitLightDir(GXLightObj* light, float nx, float ny, float nz);
void GXInitLightAttn(GXLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2);
// A specular light along (nx, ny, nz): the light sits far away against that
// direction, and its direction becomes the half-angle with the view axis.
void GXInitSpecularDir(GXLightObj* light, float nx, float ny, float nz);
void GXLoadLightObjImm(const GXLightObj* light, GXLightID id);

// -- Textures (GXTexture.cpp) -----------------------------------------------

// Bytes of a texture of `width` x `height` texels in `format`, whole tiles,
// with `maxLod` levels when `mipmap` is set (halving down to 1 x 1).
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod);
void GXInitTexObj(GXTexObj* object, void* image, uint16_t width, uint16_t height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap);
void GXInitTexObjLOD(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso);
void GXInitTexObjWrapMode(GXTexObj* object, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXLoadTexObj(const GXTexObj* object, GXTexMapID map);
void GXInvalidateTexAll();

// -- Texture environment (GXTev.cpp) ----------------------------------------

void GXSetNumTevStages(uint8_t stages);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID channel);
// A preset combiner: modulate, decal, blend, replace or pass the colour on.
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor colour);
void GXSetTevKColor(GXTevKColorID id, GXColor colour);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel select);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel select);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasterised, GXTevSwapSel texture);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha);

void GXSetNumIndStages(uint8_t stages);
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map);
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT);
// The chip keeps the entries as signed 1.10 fixed point scaled by 2^exponent
// (exponent -17 to 46): `offset` is quantised to that.
void GXSetIndTexMtx(GXIndTexMtxID id, const Mtx23 offset, int8_t exponent);
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrevious,
                      GXBool unmodifiedLod, GXIndTexAlphaSel alpha);
void GXSetTevDirect(GXTevStageID stage);

// -- Pixel engine (GXPixel.cpp) ---------------------------------------------

void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 zFormat);
void GXSetZMode(GXBool compare, GXCompare function, GXBool update);
void GXSetZCompLoc(GXBool beforeTexture);
void GXSetColorUpdate(GXBool update);
void GXSetAlphaUpdate(GXBool update);
void GXSetCullMode(GXCullMode mode);
void GXGetCullMode(GXCullMode* mode);
void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op);
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);
void GXSetDither(GXBool dither);
void GXSetDstAlpha(GXBool enable, uint8_t alpha);
void GXSetFieldMask(GXBool oddMask, GXBool evenMask);
void GXSetCoPlanar(GXBool enable);
void GXSetZTexture(GXZTexOp op, GXTexFmt format, uint32_t bias);
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor colour);
// `table` may be null when range adjustment is off.
void GXSetFogRangeAdj(GXBool enable, uint16_t center, const GXFogAdjTable* table);

// Direct frame-buffer access settings: processor writes, not commands, so
// they are never recorded.
void GXPokeColorUpdate(GXBool update);
void GXPokeAlphaUpdate(GXBool update);
void GXPokeDither(GXBool dither);
void GXPokeBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op);
void GXPokeAlphaMode(GXCompare function, uint8_t threshold);
void GXPokeAlphaRead(GXAlphaReadMode mode);
void GXPokeDstAlpha(GXBool enable, uint8_t alpha);
void GXPokeZMode(GXBool compare, GXCompare function, GXBool update);

// -- Copies out of the embedded frame buffer (GXCopy.cpp) -------------------
// Copy settings and copies are never recorded.

// Colour and depth written into the embedded frame buffer by a clearing copy.
void GXSetCopyClear(GXColor colour, uint32_t z);
// The copy's anti-aliasing resolve and vertical filter; with aa false the
// sample pattern is ignored, with vf false the filter passes lines unchanged.
void GXSetCopyFilter(GXBool aa, const uint8_t samplePattern[12][2], GXBool vf, const uint8_t vFilter[7]);

// Display copy: source rectangle in the embedded frame buffer, destination
// stride and height in the external one, vertical scale and gamma.
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetDispCopyDst(uint16_t width, uint16_t height);
// The scale that turns efbHeight source lines into xfbHeight copied lines.
float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight);
// Sets the scale (1.0 to 256.0 / 1, stored in 1/256 steps) and returns the
// number of lines the copy of the current source will write.
uint32_t GXSetDispCopyYScale(float yScale);
void GXSetDispCopyGamma(GXGamma gamma);
// Copies the source rectangle to `dest`, clearing it behind the copy when
// `clear` is set. `dest` must be 32-aligned.
void GXCopyDisp(void* dest, GXBool clear);

// Texture copy: the source rectangle, and the destination texture's width,
// height and format; with `mipmap` the copy halves the source by a box filter.
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, GXBool mipmap);
// Writes the source rectangle's tiles at `dest` (32-aligned), one row of tiles
// per destination row stride (the destination width), then clears the source
// when `clear` is set.
void GXCopyTex(void* dest, GXBool clear);

// One pixel of the embedded frame buffer read by the processor: colour as
// 0xAARRGGBB with alpha as GXPokeAlphaRead says, depth in 24 bits.
void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* colour);
void GXPeekZ(uint16_t x, uint16_t y, uint32_t* z);
