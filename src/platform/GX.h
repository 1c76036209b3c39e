#pragma once

#include <cstdint>

// The graphics processor. Here nothing is drawn: the module keeps the state
// the game sets (pixel format, copy filter and clear, display copy, viewport,
// scissor, depth, culling, blending, the few texture-environment settings of
// the flat-colour passes), counts copies and primitives, and checks its
// arguments. host_gx::GetState reads it all back. The external frame buffers
// belong to the caller; a display copy records where it would have written.

using GXBool = uint8_t;
inline constexpr GXBool GX_FALSE = 0;
inline constexpr GXBool GX_TRUE = 1;

struct GXColor {
    uint8_t r, g, b, a;
    friend constexpr bool operator==(const GXColor&, const GXColor&) = default;
};

// The embedded frame buffer is 640 x 528 pixels whatever the mode.
inline constexpr uint16_t GX_EFB_MAX_WIDTH = 640;
inline constexpr uint16_t GX_EFB_MAX_HEIGHT = 528;
inline constexpr uint32_t GX_MAX_Z24 = 0x00FFFFFF;

enum GXPixelFmt : uint32_t {
    GX_PF_RGB8_Z24 = 0,
    GX_PF_RGBA6_Z24 = 1,
    GX_PF_RGB565_Z16 = 2,
};

enum GXZFmt16 : uint32_t {
    GX_ZC_LINEAR = 0,
};

enum GXCompare : uint32_t {
    GX_NEVER = 0,
    GX_LESS = 1,
    GX_EQUAL = 2,
    GX_LEQUAL = 3,
    GX_GREATER = 4,
    GX_NEQUAL = 5,
    GX_GEQUAL = 6,
    GX_ALWAYS = 7,
};

enum GXAlphaOp : uint32_t {
    GX_AOP_AND = 0,
    GX_AOP_OR = 1,
    GX_AOP_XOR = 2,
    GX_AOP_XNOR = 3,
};

enum GXCullMode : uint32_t {
    GX_CULL_NONE = 0,
    GX_CULL_FRONT = 1,
    GX_CULL_BACK = 2,
    GX_CULL_ALL = 3,
};

enum GXBlendMode : uint32_t {
    GX_BM_NONE = 0,
    GX_BM_BLEND = 1,
    GX_BM_LOGIC = 2,
    GX_BM_SUBTRACT = 3,
};

enum GXBlendFactor : uint32_t {
    GX_BL_ZERO = 0,
    GX_BL_ONE = 1,
    GX_BL_SRCALPHA = 4,
    GX_BL_INVSRCALPHA = 5,
    GX_BL_DSTALPHA = 6,
    GX_BL_INVDSTALPHA = 7,
};

enum GXLogicOp : uint32_t {
    GX_LO_CLEAR = 0,
    GX_LO_COPY = 3,
};

// Gamma of the display copy.
enum GXGamma : uint32_t {
    GX_GM_1_0 = 0,
    GX_GM_1_7 = 1,
    GX_GM_2_2 = 2,
};

enum GXMiscToken : uint32_t {
    GX_MT_XF_FLUSH = 1, // flush the transform unit after this many vertices
    GX_MT_DL_SAVE_CONTEXT = 2,
};

enum GXProjectionType : uint32_t {
    GX_PERSPECTIVE = 0,
    GX_ORTHOGRAPHIC = 1,
};

// Position matrix slots, three rows of four floats apart in matrix memory.
enum GXPosNrmMtx : uint32_t {
    GX_PNMTX0 = 0,
    GX_PNMTX9 = 27,
};
inline constexpr uint32_t GX_MAX_PNMTX_SLOT = GX_PNMTX9;

enum GXPrimitive : uint32_t {
    GX_QUADS = 0x80,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xA0,
    GX_LINES = 0xA8,
    GX_LINESTRIP = 0xB0,
    GX_POINTS = 0xB8,
};

enum GXVtxFmt : uint32_t {
    GX_VTXFMT0 = 0,
    GX_MAX_VTXFMT = 8,
};

enum GXTevStageID : uint32_t {
    GX_TEVSTAGE0 = 0,
    GX_MAX_TEVSTAGE = 16,
};

enum GXTexCoordID : uint32_t {
    GX_TEXCOORD0 = 0,
    GX_TEXCOORD_NULL = 0xFF,
};

enum GXTexMapID : uint32_t {
    GX_TEXMAP0 = 0,
    GX_TEXMAP_NULL = 0xFF,
};

enum GXChannelID : uint32_t {
    GX_COLOR0A0 = 4,
    GX_COLOR_NULL = 0xFF,
};

enum GXTevKColorID : uint32_t {
    GX_KCOLOR0 = 0,
    GX_MAX_KCOLOR = 4,
};

// Constant-colour selections of a stage: the whole constant colour K0..K3, or
// one of its components.
enum GXTevKColorSel : uint32_t {
    GX_TEV_KCSEL_K0 = 0x0C,
};
enum GXTevKAlphaSel : uint32_t {
    GX_TEV_KASEL_K0_A = 0x1F,
};

using Mtx = float[3][4];
using Mtx44 = float[4][4];

struct GXFifoObj;

// Resets every state but the GXSetMisc settings to its power-on value and
// takes `base` (32-aligned, `size` a multiple of 32 and at least 64 KiB) as
// the command FIFO.
GXFifoObj* GXInit(void* base, uint32_t size);

void GXSetMisc(GXMiscToken token, uint32_t value);

void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 zFormat);

// The copy's anti-aliasing resolve and vertical filter; with aa false the
// sample pattern is ignored, with vf false the filter passes lines unchanged.
void GXSetCopyFilter(GXBool aa, const uint8_t samplePattern[12][2], GXBool vf, const uint8_t vFilter[7]);

// Colour and depth written into the embedded frame buffer by a clearing copy.
void GXSetCopyClear(GXColor colour, uint32_t z);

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

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ);
// The same, shifted half a line down on odd fields, for field rendering.
void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ, uint32_t field);
// The viewport as {left, top, width, height, near, far}.
void GXGetViewportv(float viewport[6]);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void GXGetScissor(uint32_t* left, uint32_t* top, uint32_t* width, uint32_t* height);

void GXSetProjection(const Mtx44 matrix, GXProjectionType type);
// The projection as {type, then the seven terms the hardware keeps}.
void GXGetProjectionv(float projection[7]);
void GXSetProjectionv(const float projection[7]);

void GXLoadPosMtxImm(const Mtx matrix, uint32_t slot);
void GXSetCurrentMtx(uint32_t slot);

void GXSetZMode(GXBool compare, GXCompare function, GXBool update);
void GXSetZCompLoc(GXBool beforeTexture);
void GXSetColorUpdate(GXBool update);
void GXSetAlphaUpdate(GXBool update);
void GXSetCullMode(GXCullMode mode);
void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op);
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);

void GXSetNumTevStages(uint8_t stages);
void GXSetNumChans(uint8_t channels);
void GXSetNumTexGens(uint8_t texGens);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, GXChannelID channel);
void GXSetTevKColor(GXTevKColorID id, GXColor colour);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel select);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel select);

// Immediate primitives: Begin announces the vertex count, each vertex is
// sent as its position, End checks that the count was met.
void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertices);
void GXPosition2s16(int16_t x, int16_t y);
void GXEnd();

// Waits until everything sent has been drawn; here at once.
void GXDrawDone();
void GXInvalidateVtxCache();
void GXInvalidateTexAll();

namespace host_gx {

struct Viewport {
    float left, top, width, height, nearZ, farZ;
    uint32_t jitterField; // 0 without jitter, else 1 + the field
};

struct Rect {
    uint32_t left, top, width, height;
};

struct CopyRecord {
    const void* dest;
    Rect source;
    uint16_t destWidth; // pixels per external-buffer line
    uint32_t lines;     // lines written
    bool clear;
};

struct TevStage {
    GXTexCoordID coord;
    GXTexMapID map;
    GXChannelID channel;
    GXTevKColorSel kColorSel;
    GXTevKAlphaSel kAlphaSel;
};

struct State {
    const void* fifo;
    uint32_t fifoSize;
    uint32_t xfFlushVertices;

    GXPixelFmt pixelFormat;
    GXZFmt16 zFormat;
    bool copyAntiAlias;
    uint8_t copySamplePattern[12][2];
    bool copyVerticalFilter;
    uint8_t copyVFilter[7];
    GXColor copyClearColour;
    uint32_t copyClearZ;
    Rect copySource;
    uint16_t copyDestWidth;
    uint16_t copyDestHeight;
    float copyYScale;
    GXGamma copyGamma;

    Viewport viewport;
    Rect scissor;
    float projection[7];
    float posMatrices[GX_MAX_PNMTX_SLOT / 3 + 1][3][4];
    uint32_t currentPosMatrix;

    bool zCompare;
    GXCompare zFunction;
    bool zUpdate;
    bool zBeforeTexture;
    bool colourUpdate;
    bool alphaUpdate;
    GXCullMode cullMode;
    GXBlendMode blendMode;
    GXBlendFactor blendSource;
    GXBlendFactor blendDestination;
    GXLogicOp logicOp;
    GXCompare alphaComp0;
    uint8_t alphaRef0;
    GXAlphaOp alphaOp;
    GXCompare alphaComp1;
    uint8_t alphaRef1;

    uint8_t numTevStages;
    uint8_t numChans;
    uint8_t numTexGens;
    TevStage tevStages[GX_MAX_TEVSTAGE];
    GXColor tevKColors[GX_MAX_KCOLOR];

    uint32_t copies;         // display copies since GXInit
    CopyRecord lastCopy;
    uint32_t primitives;     // primitives ended since GXInit
    uint32_t vertices;       // vertices sent since GXInit
    uint32_t drawDones;
    uint32_t vtxCacheInvalidations;
    uint32_t texInvalidations;
};

const State& GetState();

} // namespace host_gx
