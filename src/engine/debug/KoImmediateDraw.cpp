/*
 * Finishes and plays display lists whose vertices the processor has already written, and holds the
 * small drawing helpers shared by the debug overlays. A caller leaves room for the header, stores
 * vertices through the two store functions, which move its pointer on, and passes the final
 * pointer as the end.
 */
#include "engine/debug/KoImmediateDraw.h"

#include <cstring>

#include "engine/state/KoHWRenderState.h"
#include "foundation/ByteOrder.h"
#include "platform/MTX.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"

namespace {

// The last copy is overwritten by the real command and count.
constexpr uint8_t dlHeader[kRawListHeaderBytes] = {0x91, 0, 0, 0x91, 0, 0, 0x91, 0, 0, 0x91, 0, 0};

} // namespace

uint32_t KoPlayRawDisplayList(uint8_t* list, uint8_t command, uint16_t vertices, uint8_t* end)
{
    // The caller's buffer must have these 32 bytes free past its last vertex.
    std::memset(end, 0, kRawListClosingBytes);
    // Rounding down loses at most 31 bytes, all of them closing zeros: 72 vertex bytes end at 84,
    // the zeros at 116, and 96 are played.
    const auto length = static_cast<uint32_t>(end + kRawListClosingBytes - list) & ~31u;
    std::memcpy(list, dlHeader, sizeof dlHeader);
    list[9] = command;
    StoreBE16(list + 10, vertices);
    DCStoreRange(list, length);
    GXCallDisplayList(list, length);
    return length;
}

void KoStoreVertexFloat(uint8_t*& p, float value)
{
    StoreBEFloat(p, value);
    p += 4;
}

void KoStoreVertexColour(uint8_t*& p, uint32_t rgba)
{
    StoreBE32(p, rgba);
    p += 4;
}

void KoSetDebugScreenProjection()
{
    // 639 and 479: the last pixel's edge, as the overlays were laid out.
    Mtx44 projection;
    // Top 0 and bottom 479 make y grow downwards.
    C_MTXOrtho(projection, 0.0f, 479.0f, 0.0f, 639.0f, 0.0f, -65535.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    // GXSetProjection is called directly, so the engine's own record of the projection type is
    // updated by hand.
    s_CurrentProjection = PROJTYPE_ORTHO;
}

// Only the vertex layout is set here; texture, stages and matrices are used as the caller left
// them.
void KoDrawTexturedQuad(float width, float height)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(0.0f, 0.0f, 0.0f);
    GXTexCoord2f32(0.0f, 0.0f);
    GXPosition3f32(width, 0.0f, 0.0f);
    GXTexCoord2f32(1.0f, 0.0f);
    GXPosition3f32(width, height, 0.0f);
    GXTexCoord2f32(1.0f, 1.0f);
    GXPosition3f32(0.0f, height, 0.0f);
    GXTexCoord2f32(0.0f, 1.0f);
    GXEnd();
}
