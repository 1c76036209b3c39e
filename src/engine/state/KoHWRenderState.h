#pragma once

#include <cstdint>

#include "platform/ConsoleArithmetic.h"
#include "platform/gx/GX.h"

// The engine's view of the graphics chip's fixed-function state: the reset to
// known defaults, the blend-mode and alpha-test numbering, the standard vertex
// formats, scissors inside a render target's area, the pixel projection and
// saved viewports. Drawing code compares with the cached values below before
// it sends a state and records what it sends; code that changes the chip
// behind them records the new value (or -1 for an unknown Z mode).

// Blend modes: 0 alpha, 1 additive, 2 additive by source alpha, 3 subtract,
// 4 inverse alpha, 5 by destination alpha, 6 by inverse destination alpha,
// 7 opaque, 8 alpha (recorded as 0), 9 source by its alpha over nothing,
// 10 multiply. Other numbers behave as 0.
inline constexpr int kBlendAlpha = 0;
inline constexpr int kBlendOpaque = 7;
// Not a mode one can request: after a recorded list changed the blend state
// behind the cache, the cache holds this so the next request is sent.
inline constexpr int kBlendUnknown = 8;

// A colour channel of 0 to 1 as the chip's byte, converted as the console
// converts: out-of-range values wrap rather than clamp.
inline uint8_t ColourByte(float value) { return static_cast<uint8_t>(FloatToS32(255.0f * value)); }

extern int RVL_PixelBlendMode;
extern bool RVL_gDisableBlendChanges;
// 0: no alpha test another part must undo; 1: the punch-through test alpha >=
// 128; 2: a test set by DispEnvSetAlphaTest.
extern uint8_t RVL_gAlphaCompareMode;
extern uint8_t RVL_gZCompLocMode; // 1 before texturing, 0 after
extern uint8_t RVL_gCoPlanarMode;
// Non-zero: the engine's winding is the chip's reversed, so front and back
// swap in every cull request.
extern uint8_t RVL_gReverseCullMode;
// The Z mode last sent: bit 5 compare, bit 4 update, bits 0-3 the function;
// -1 unknown.
extern int RVL_ZMode;
extern GXPixelFmt RVL_gEFBPixfmt;
extern GXZFmt16 RVL_gEFBZfmt;

constexpr int PackZMode(bool compare, GXCompare function, bool update)
{
    return (compare ? 0x20 : 0) | (update ? 0x10 : 0) | static_cast<int>(function);
}
// Sends a Z mode unless the cache holds it already.
void RVL_SetZModeCached(bool compare, GXCompare function, bool update);
// Sends the Z mode a packed value stands for (-1 only records that the chip
// is unknown) unless the cache holds it already.
void RVL_SetPackedZModeCached(int packed);
// Blend mode by the cache: sent only when another mode is recorded.
void RVL_SetPixelBlendModeCached(int blendModeType);
// The alpha test every drawing part falls back to: pixels of alpha 0 are
// dropped, with the Z compare after texturing. Nothing is sent when it is on
// already (mode 0).
void RVL_ReleaseAlphaTest();
// The punch-through test alpha >= 128 (mode 1), with the Z compare after
// texturing.
void RVL_SetPunchThroughAlphaTest();
// Opaque drawing: the punch-through alpha test, no blending, Z compare
// less-or-equal with update; each sent only when its cache differs.
void RenderSet4OpaqueBlending();
// No cache: asks the chip and sends only a different mode.
void RVL_SetCullModeIfChanged(GXCullMode mode);

// The cached states a debug view changes, put back as they were by Restore.
// A test set by DispEnvSetAlphaTest cannot be rebuilt: the fall-back test
// then stays, and the cache says so.
class RVL_SavedDrawState {
public:
    RVL_SavedDrawState();
    void Restore() const;

private:
    uint8_t m_alphaCompare;
    uint8_t m_zCompLoc;
    int m_blend;
    int m_zMode;
};

// Untextured drawing in the channel's material colour (set per primitive
// with GXSetChanMatColor), positions sent directly in format 1 through the
// current matrix.
void RVL_SetFlatColourDrawing();

// The combiners of a primitive coloured by channel 0 and, with `textured`,
// by the texture in map 0 (coordinate 0): colour = texture colour x
// rasterised colour. Alpha: with `alphaMap` a second stage multiplies in the
// separate alpha map of map 1 (its green read as alpha through swap table
// 1, which the caller selects); else texture alpha x rasterised alpha when
// `textureAlpha`, else the rasterised alpha. Sends the generator count, the
// orders, the inputs and the stage count; returns the stage count.
uint8_t RVL_SetVertexColourStages(bool textured, bool alphaMap, bool textureAlpha);

enum DispProjectionType : uint32_t {
    PROJTYPE_ORTHO = 0,
    PROJTYPE_3D = 1,
    PROJTYPE_UNKNOWN = 2,
};
// The projection loaded on the chip, shared with the 2-D renderers.
extern DispProjectionType s_CurrentProjection;

// The master scissor: the current render target's area (left, top, right,
// bottom exclusive, then the x and y offsets added to every request) and the
// vertical flip base (-4096 and below: no flip).
extern bool RVL_gMasterScissorActive;
extern int32_t g_nMasterScissorRect[6];
extern int32_t g_nEFBIsUpsideDown;

extern Mtx g_MTXIdentity;
extern Mtx g_BumpMtx;
extern float g_BumpDepth;

struct SSavedViewportInfo {
    float viewport[6]; // x, y, width, height, near, far
    uint32_t scissor[4];
    float projection[7];
    DispProjectionType projType;
};

// Sends the blend settings of `blendModeType` (nothing while blend changes
// are disabled) and records the mode; it does not compare with the cache.
void DispEnvSetPixelBlendMode(int blendModeType);
// Both comparisons in the engine's numbering (0 never, 1 less, 2 less or
// equal, 3 equal, 4 not equal, 5 greater or equal, 6 greater, 7 always) with
// their references' low bytes and the combining operation.
void DispEnvSetAlphaTest(int comp0, int ref0, int op, int comp1, int ref1);
// Resets the chip and the caches to the engine's defaults.
void DispInitRVLHardwareState();
// Formats 1 (all floats) and 2 (compact); format 0 is left alone.
void Wii_SetupDefaultVertexFormats();

void RVL_SetMasterScissor(int32_t x, int32_t y, int32_t width, int32_t height, int32_t xOffset, int32_t yOffset,
                          int32_t flipBase);
// The engine's scissor: inside the master area when one is active (moved by
// its offsets unless `ignoreOffsets`, flipped, clamped). False, with an empty
// box sent, when nothing is left.
bool RVL_GXSetScissor(uint32_t x, uint32_t y, uint32_t wd, uint32_t ht, bool ignoreOffsets);

// A projection in pixels of the drawable frame with the identity position
// matrix; sent only when it is not current already.
void DispSetDirectProjection();
void SaveViewportInfo(SSavedViewportInfo& state);
void RestoreViewportInfo(const SSavedViewportInfo& state);
// The whole drawable frame at the given depths, with a pixel projection that
// the next DispSetDirectProjection replaces.
void ResetViewportInfo(float nearZ, float farZ);
