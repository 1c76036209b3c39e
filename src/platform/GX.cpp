/*
 * Models the graphics processor as one record of state, s_gx, and draws nothing. GXInit resets it,
 * the setters store their arguments, asserting those with a limited range, and GetState exposes
 * the result. A display copy combines values set earlier: source rectangle, destination width and
 * vertical scale meet in GXCopyDisp, which notes what would be written. Immediate primitives
 * follow a strict order, tracked in s_immediate: GXBegin, the announced number of vertices, GXEnd.
 */
#include "platform/GX.h"

#include <cstring>

#include "platform/ConsoleArithmetic.h"
#include "platform/OSReport.h"

struct GXFifoObj {
    void* base;
    uint32_t size;
};

namespace {

// The primitive in progress: expected is the count given to GXBegin, sent the vertices since, and
// open is true until GXEnd.
struct Immediate {
    bool open;
    uint16_t expected;
    uint16_t sent;
};

// Constant-initialised to zero, so GXSetMisc can store here before GXInit has run.
constinit host_gx::State s_gx{};
constinit GXFifoObj s_fifo{};
constinit Immediate s_immediate{};

constexpr uint32_t kMinFifoSize = 64 * 1024;
// The copy scale is kept as a 9-bit fixed-point step (256 / scale).
constexpr float kYScaleUnit = 256.0f;

// Identity for position matrix slots nobody has loaded.
void SetIdentity(float (&m)[3][4])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

// Power-on state: what the hardware holds before the game sets anything.
host_gx::State PowerOnState()
{
    // Members not set below stay zero, among them the counters, the copy source and the constant
    // colours.
    host_gx::State s{};
    s.pixelFormat = GX_PF_RGB8_Z24;
    s.zFormat = GX_ZC_LINEAR;
    s.copyYScale = 1.0f;
    s.copyGamma = GX_GM_1_0;
    s.copyClearZ = GX_MAX_Z24;
    s.viewport = {0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, 0};
    s.scissor = {0, 0, 640, 480};
    s.projection[0] = static_cast<float>(GX_PERSPECTIVE);
    for (auto& m : s.posMatrices)
        SetIdentity(m);
    s.zCompare = true;
    s.zFunction = GX_LEQUAL;
    s.zUpdate = true;
    s.zBeforeTexture = true;
    s.colourUpdate = true;
    s.alphaUpdate = true;
    s.cullMode = GX_CULL_BACK;
    s.blendMode = GX_BM_NONE;
    s.blendSource = GX_BL_ONE;
    s.blendDestination = GX_BL_ZERO;
    s.alphaComp0 = GX_ALWAYS;
    s.alphaComp1 = GX_ALWAYS;
    s.numTevStages = 1;
    s.numChans = 0;
    s.numTexGens = 1;
    for (auto& stage : s.tevStages)
        stage = {GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL, GX_TEV_KCSEL_K0, GX_TEV_KASEL_K0_A};
    return s;
}

// Counts the lines a copy writes, with the step cut to a whole number. 240 lines at scale 2.0 give
// step 128 and 239 * 256 / 128 + 1 = 479 lines, not 480. A scale above 256 would make the step 0,
// which is kept out of the division.
uint32_t CopyLines(uint32_t sourceHeight, float yScale)
{
    if (yScale == 1.0f)
        return sourceHeight;
    const uint32_t step = FloatToU32(kYScaleUnit / yScale);
    return step == 0 ? sourceHeight : (sourceHeight - 1) * 256 / step + 1;
}

// The size is tested before it is subtracted, since 640 - width would wrap for a wider rectangle.
// Width 640 allows only left 0.
bool InsideEfb(uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    return width <= GX_EFB_MAX_WIDTH && height <= GX_EFB_MAX_HEIGHT && left <= GX_EFB_MAX_WIDTH - width &&
           top <= GX_EFB_MAX_HEIGHT - height;
}

} // namespace

GXFifoObj* GXInit(void* base, uint32_t size)
{
    OS_ASSERT(base != nullptr && (reinterpret_cast<uintptr_t>(base) & 31) == 0);
    OS_ASSERT(size >= kMinFifoSize && (size & 31) == 0);
    // The misc settings survive: start-up sets them before the FIFO exists.
    const uint32_t xfFlush = s_gx.xfFlushVertices;
    s_gx = PowerOnState();
    s_gx.xfFlushVertices = xfFlush;
    // Forgets a primitive left open, so GXBegin is allowed again.
    s_immediate = {};
    s_fifo = {base, size};
    s_gx.fifo = base;
    s_gx.fifoSize = size;
    return &s_fifo;
}

// Tokens other than GX_MT_XF_FLUSH are accepted and change nothing.
void GXSetMisc(GXMiscToken token, uint32_t value)
{
    if (token == GX_MT_XF_FLUSH)
        s_gx.xfFlushVertices = value;
}

void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 zFormat)
{
    OS_ASSERT(pixelFormat <= GX_PF_RGB565_Z16);
    s_gx.pixelFormat = pixelFormat;
    s_gx.zFormat = zFormat;
}

// Both tables are copied, so the caller's arrays need not outlive the call, and either may be null
// when its flag is false.
void GXSetCopyFilter(GXBool aa, const uint8_t samplePattern[12][2], GXBool vf, const uint8_t vFilter[7])
{
    s_gx.copyAntiAlias = aa != GX_FALSE;
    if (aa != GX_FALSE) {
        OS_ASSERT(samplePattern != nullptr);
        std::memcpy(s_gx.copySamplePattern, samplePattern, sizeof s_gx.copySamplePattern);
    } else {
        std::memset(s_gx.copySamplePattern, 6, sizeof s_gx.copySamplePattern);
    }
    s_gx.copyVerticalFilter = vf != GX_FALSE;
    if (vf != GX_FALSE) {
        OS_ASSERT(vFilter != nullptr);
        std::memcpy(s_gx.copyVFilter, vFilter, sizeof s_gx.copyVFilter);
    } else {
        // A single tap of full weight: lines pass unchanged.
        constexpr uint8_t kPass[7] = {0, 0, 21, 22, 21, 0, 0};
        std::memcpy(s_gx.copyVFilter, kPass, sizeof s_gx.copyVFilter);
    }
}

void GXSetCopyClear(GXColor colour, uint32_t z)
{
    OS_ASSERT(z <= GX_MAX_Z24);
    s_gx.copyClearColour = colour;
    s_gx.copyClearZ = z;
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    OS_ASSERT(InsideEfb(left, top, width, height));
    s_gx.copySource = {left, top, width, height};
}

void GXSetDispCopyDst(uint16_t width, uint16_t height)
{
    // The external buffer's lines are whole 16-pixel units.
    OS_ASSERT((width & 15) == 0);
    s_gx.copyDestWidth = width;
    s_gx.copyDestHeight = height;
}

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight)
{
    OS_ASSERT(efbHeight > 0 && xfbHeight > 0);
    // The stored step rounds the scale, so look for the largest scale whose
    // copy still fits in xfbHeight lines, starting from the plain ratio.
    float scale = static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
    if (scale <= 1.0f)
        return 1.0f;
    // Each pass raises the step by one, to the next smaller scale. For 448 to 480 lines the plain
    // ratio gives step 238 and 481 lines, one too many; step 239 gives 479, so 256 / 239 is
    // returned.
    while (CopyLines(efbHeight, scale) > xfbHeight)
        scale = kYScaleUnit / static_cast<float>(FloatToU32(kYScaleUnit / scale) + 1);
    return scale;
}

uint32_t GXSetDispCopyYScale(float yScale)
{
    // Within this range the step lies between 1 and 256, so CopyLines does not meet a step of 0.
    OS_ASSERT(yScale >= 1.0f && yScale <= kYScaleUnit);
    s_gx.copyYScale = yScale;
    // Uses the source height set so far, so GXSetDispCopySrc has to come first; GXCopyDisp counts
    // again from the source current at that time.
    return CopyLines(s_gx.copySource.height, yScale);
}

void GXSetDispCopyGamma(GXGamma gamma)
{
    OS_ASSERT(gamma <= GX_GM_2_2);
    s_gx.copyGamma = gamma;
}

void GXCopyDisp(void* dest, GXBool clear)
{
    OS_ASSERT(dest != nullptr && (reinterpret_cast<uintptr_t>(dest) & 31) == 0);
    const uint32_t lines = CopyLines(s_gx.copySource.height, s_gx.copyYScale);
    // Checked here because the source and destination setters may be called in either order.
    OS_ASSERT(s_gx.copySource.width <= s_gx.copyDestWidth);
    ++s_gx.copies;
    s_gx.lastCopy = {dest, s_gx.copySource, s_gx.copyDestWidth, lines, clear != GX_FALSE};
}

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ)
{
    s_gx.viewport = {left, top, width, height, nearZ, farZ, 0};
}

void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ, uint32_t field)
{
    OS_ASSERT(field <= 1);
    // Even fields sample half a line lower, so the two fields interleave.
    const float shift = field == 0 ? -0.5f : 0.0f;
    // With top 0, field 0 stores top -0.5 and jitterField 1, while field 1 stores top 0 and
    // jitterField 2; 0 is left to mean no jitter.
    s_gx.viewport = {left, top + shift, width, height, nearZ, farZ, 1 + field};
}

// Gives the shifted top after GXSetViewportJitter but not jitterField, so handing the values back
// to GXSetViewport keeps the shift and clears the field mark.
void GXGetViewportv(float viewport[6])
{
    const host_gx::Viewport& v = s_gx.viewport;
    const float values[6] = {v.left, v.top, v.width, v.height, v.nearZ, v.farZ};
    std::memcpy(viewport, values, sizeof values);
}

// The limit 1706 is 2048 - 342. Testing left and top first keeps the subtractions from wrapping;
// left 1000 allows a width up to 706.
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    // The hardware holds corners in 11 bits with a 342-pixel offset.
    OS_ASSERT(left < 1706 && top < 1706 && width <= 1706 - left && height <= 1706 - top);
    s_gx.scissor = {left, top, width, height};
}

void GXGetScissor(uint32_t* left, uint32_t* top, uint32_t* width, uint32_t* height)
{
    *left = s_gx.scissor.left;
    *top = s_gx.scissor.top;
    *width = s_gx.scissor.width;
    *height = s_gx.scissor.height;
}

// Keeps six of the sixteen terms, two each from the x, y and z rows, behind the type. This is the
// layout GXGetProjectionv returns and GXSetProjectionv takes back.
void GXSetProjection(const Mtx44 m, GXProjectionType type)
{
    float* p = s_gx.projection;
    p[0] = static_cast<float>(type);
    p[1] = m[0][0];
    p[3] = m[1][1];
    p[5] = m[2][2];
    p[6] = m[2][3];
    // Perspective keeps the x and y shear terms, orthographic the offsets.
    p[2] = type == GX_PERSPECTIVE ? m[0][2] : m[0][3];
    p[4] = type == GX_PERSPECTIVE ? m[1][2] : m[1][3];
}

void GXGetProjectionv(float projection[7]) { std::memcpy(projection, s_gx.projection, sizeof s_gx.projection); }

void GXSetProjectionv(const float projection[7])
{
    OS_ASSERT(projection[0] == static_cast<float>(GX_PERSPECTIVE) ||
                projection[0] == static_cast<float>(GX_ORTHOGRAPHIC));
    std::memcpy(s_gx.projection, projection, sizeof s_gx.projection);
}

// Slots count matrix rows, three to a matrix: slot 6 is posMatrices[2], and slot 27 is the last of
// ten.
void GXLoadPosMtxImm(const Mtx matrix, uint32_t slot)
{
    OS_ASSERT(slot <= GX_MAX_PNMTX_SLOT && slot % 3 == 0);
    std::memcpy(s_gx.posMatrices[slot / 3], matrix, sizeof s_gx.posMatrices[0]);
}

void GXSetCurrentMtx(uint32_t slot)
{
    OS_ASSERT(slot <= GX_MAX_PNMTX_SLOT && slot % 3 == 0);
    // Keeps the row number, not the array index, so a reader of the state divides it by 3.
    s_gx.currentPosMatrix = slot;
}

void GXSetZMode(GXBool compare, GXCompare function, GXBool update)
{
    OS_ASSERT(function <= GX_ALWAYS);
    s_gx.zCompare = compare != GX_FALSE;
    s_gx.zFunction = function;
    s_gx.zUpdate = update != GX_FALSE;
}

void GXSetZCompLoc(GXBool beforeTexture) { s_gx.zBeforeTexture = beforeTexture != GX_FALSE; }

void GXSetColorUpdate(GXBool update) { s_gx.colourUpdate = update != GX_FALSE; }

void GXSetAlphaUpdate(GXBool update) { s_gx.alphaUpdate = update != GX_FALSE; }

void GXSetCullMode(GXCullMode mode)
{
    OS_ASSERT(mode <= GX_CULL_ALL);
    s_gx.cullMode = mode;
}

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op)
{
    OS_ASSERT(mode <= GX_BM_SUBTRACT && source <= GX_BL_INVDSTALPHA && destination <= GX_BL_INVDSTALPHA);
    s_gx.blendMode = mode;
    s_gx.blendSource = source;
    s_gx.blendDestination = destination;
    s_gx.logicOp = op;
}

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1)
{
    OS_ASSERT(comp0 <= GX_ALWAYS && comp1 <= GX_ALWAYS && op <= GX_AOP_XNOR);
    s_gx.alphaComp0 = comp0;
    s_gx.alphaRef0 = ref0;
    s_gx.alphaOp = op;
    s_gx.alphaComp1 = comp1;
    s_gx.alphaRef1 = ref1;
}

void GXSetNumTevStages(uint8_t stages)
{
    OS_ASSERT(stages >= 1 && stages <= GX_MAX_TEVSTAGE);
    s_gx.numTevStages = stages;
}

void GXSetNumChans(uint8_t channels)
{
    OS_ASSERT(channels <= 2);
    s_gx.numChans = channels;
}

void GXSetNumTexGens(uint8_t texGens)
{
    OS_ASSERT(texGens <= 8);
    s_gx.numTexGens = texGens;
}

// Leaves the stage's constant selections alone, so it can come before or after GXSetTevKColorSel
// and GXSetTevKAlphaSel.
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, GXChannelID channel)
{
    OS_ASSERT(stage < GX_MAX_TEVSTAGE);
    host_gx::TevStage& s = s_gx.tevStages[stage];
    s.coord = coord;
    s.map = map;
    s.channel = channel;
}

void GXSetTevKColor(GXTevKColorID id, GXColor colour)
{
    OS_ASSERT(id < GX_MAX_KCOLOR);
    s_gx.tevKColors[id] = colour;
}

void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel select)
{
    OS_ASSERT(stage < GX_MAX_TEVSTAGE);
    s_gx.tevStages[stage].kColorSel = select;
}

void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel select)
{
    OS_ASSERT(stage < GX_MAX_TEVSTAGE);
    s_gx.tevStages[stage].kAlphaSel = select;
}

// Primitives do not nest: the previous one must have been ended. Only quads have their count
// checked against the shape, in fours.
void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertices)
{
    OS_ASSERT(!s_immediate.open);
    OS_ASSERT(format < GX_MAX_VTXFMT && vertices > 0);
    OS_ASSERT(type != GX_QUADS || vertices % 4 == 0);
    s_immediate = {true, vertices, 0};
}

// The coordinates are discarded; only the number of vertices is tracked.
void GXPosition2s16(int16_t, int16_t)
{
    OS_ASSERT(s_immediate.open && s_immediate.sent < s_immediate.expected);
    ++s_immediate.sent;
    ++s_gx.vertices;
}

void GXEnd()
{
    OS_ASSERT(s_immediate.open && s_immediate.sent == s_immediate.expected);
    s_immediate.open = false;
    ++s_gx.primitives;
}

void GXDrawDone()
{
    OS_ASSERT(!s_immediate.open);
    ++s_gx.drawDones;
}

void GXInvalidateVtxCache() { ++s_gx.vtxCacheInvalidations; }

void GXInvalidateTexAll() { ++s_gx.texInvalidations; }

namespace host_gx {

// A live reference, not a snapshot: later calls show through it, so copy the state to compare
// before and after.
const State& GetState() { return s_gx; }

} // namespace host_gx
