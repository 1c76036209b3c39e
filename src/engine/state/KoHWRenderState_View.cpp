// Scissors inside the master area, the pixel projection and saved viewports.
#include <algorithm>
#include <cstring>

#include "engine/state/KoHWRenderState.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/MTX.h"

DispProjectionType s_CurrentProjection = PROJTYPE_UNKNOWN;
bool RVL_gMasterScissorActive = false;
int32_t g_nMasterScissorRect[6] = {};
int32_t g_nEFBIsUpsideDown = -4096;

namespace {

// No flip at or below this base.
constexpr int32_t kNoFlip = -4096;

// The empty box sent when a scissor keeps nothing: the bottom-right corner.
constexpr uint32_t kEmptyLeft = 639;
constexpr uint32_t kEmptyTop = 527;

// The drawable frame: the frame-buffer width by the height above the 32
// lines kept for the lighting maps.
uint32_t DrawableWidth() { return WiiRenderMode::ms_Info.fbWidth; }
uint16_t DrawableHeight() { return static_cast<uint16_t>(WiiRenderMode::ms_Info.efbHeight - 32); }

// Loading a matrix fills slot 0 without selecting it, so the slot is made current too; the
// lighting-map commands, for one, leave slot 9 current.
void LoadIdentityPosition()
{
    GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

// Top is 0 and bottom is `height`, so y grows downward as in pixels. C_MTXOrtho takes distances
// along negative z, so a negative `farZ` makes positive z visible: with -65535, z = 0 lies on the
// near plane and z = 65535 on the far one.
void SendOrtho(float width, float height, float farZ)
{
    Mtx44 m;
    C_MTXOrtho(m, 0.0f, height, 0.0f, width, 0.0f, farZ);
    GXSetProjection(m, GX_ORTHOGRAPHIC);
}

} // namespace

void RVL_SetMasterScissor(int32_t x, int32_t y, int32_t width, int32_t height, int32_t xOffset, int32_t yOffset,
                          int32_t flipBase)
{
    const int32_t rect[6] = {x, y, x + width, y + height, xOffset, yOffset};
    std::memcpy(g_nMasterScissorRect, rect, sizeof rect);
    RVL_gMasterScissorActive = true;
    g_nEFBIsUpsideDown = flipBase + 2 * yOffset;
}

bool RVL_GXSetScissor(uint32_t x, uint32_t y, uint32_t wd, uint32_t ht, bool ignoreOffsets)
{
    if (!RVL_gMasterScissorActive) {
        GXSetScissor(x, y, wd, ht);
        return wd != 0 && ht != 0;
    }
    // Signed arithmetic throughout: offsets and the flip may go negative.
    const int64_t xOffset = ignoreOffsets ? 0 : g_nMasterScissorRect[4];
    const int64_t yOffset = ignoreOffsets ? 0 : g_nMasterScissorRect[5];
    int64_t left = int64_t{x} + xOffset;
    int64_t top = int64_t{y} + yOffset;
    int64_t right = left + wd;
    int64_t bottom = top + ht;
    if (g_nEFBIsUpsideDown > kNoFlip) {
        // Mirroring swaps the edges: the new top comes from the old bottom, held apart until `top`
        // has been read.
        const int64_t flippedTop = g_nEFBIsUpsideDown - bottom;
        bottom = g_nEFBIsUpsideDown - top;
        top = flippedTop;
    }
    // In a master area from 0 to 640, a box from 600 to 700 keeps 600 to 640, while one from 700
    // to 740 ends with right 640 below left 700 and counts as empty.
    left = std::max<int64_t>(left, g_nMasterScissorRect[0]);
    right = std::min<int64_t>(right, g_nMasterScissorRect[2]);
    top = std::max<int64_t>(top, g_nMasterScissorRect[1]);
    bottom = std::min<int64_t>(bottom, g_nMasterScissorRect[3]);
    if (right > left && bottom > top) {
        GXSetScissor(static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(right - left),
                     static_cast<uint32_t>(bottom - top));
        return true;
    }
    // Sent even so, since drawing that ignores the false result would otherwise land in the
    // previous scissor.
    GXSetScissor(kEmptyLeft, kEmptyTop, 0, 0);
    return false;
}

void DispSetDirectProjection()
{
    if (s_CurrentProjection == PROJTYPE_ORTHO)
        return;
    unsigned short dims[2];
    KoRenderTarget::GetOrthoDim(dims);
    SendOrtho(dims[0], dims[1], -65535.0f);
    LoadIdentityPosition();
    s_CurrentProjection = PROJTYPE_ORTHO;
}

void SaveViewportInfo(SSavedViewportInfo& state)
{
    GXGetProjectionv(state.projection);
    GXGetViewportv(state.viewport);
    GXGetScissor(&state.scissor[0], &state.scissor[1], &state.scissor[2], &state.scissor[3]);
    state.projType = s_CurrentProjection;
}

void RestoreViewportInfo(const SSavedViewportInfo& state)
{
    GXSetProjectionv(state.projection);
    const float* v = state.viewport;
    GXSetViewport(v[0], v[1], v[2], v[3], v[4], v[5]);
    GXSetScissor(state.scissor[0], state.scissor[1], state.scissor[2], state.scissor[3]);
    // Goes with the projection just sent: DispSetDirectProjection trusts this value when it
    // decides whether to send its own.
    s_CurrentProjection = state.projType;
}

void ResetViewportInfo(float nearZ, float farZ)
{
    const auto width = static_cast<float>(DrawableWidth());
    const auto height = static_cast<float>(DrawableHeight());
    GXSetViewport(0.0f, 0.0f, width, height, nearZ, farZ);
    GXSetScissor(0, 0, DrawableWidth(), DrawableHeight());
    SendOrtho(width, height, -16777216.0f);
    // Not the direct projection: the next DispSetDirectProjection sends its own.
    s_CurrentProjection = PROJTYPE_UNKNOWN;
    LoadIdentityPosition();
}
