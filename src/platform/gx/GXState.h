#pragma once

#include <cstdint>
#include <vector>

#include "platform/gx/GX.h"

// What the host graphics module keeps, for tests and tools to read back.
// State is the chip's state and compares equal when two ways of setting it
// (direct calls, a replayed display list) agree; Stats counts what was drawn
// and copied and is kept apart from it.
namespace host_gx {

struct Viewport {
    float left, top, width, height, nearZ, farZ;
    uint32_t jitterField; // 0 without jitter, else 1 + the field
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

struct Rect {
    uint32_t left, top, width, height;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct AttrFormat {
    uint8_t count; // GXCompCnt
    uint8_t type;  // GXCompType
    uint8_t fraction;
    friend bool operator==(const AttrFormat&, const AttrFormat&) = default;
};

struct Array {
    uint32_t base; // arena address
    uint8_t stride;
    bool hostOrder; // written by the processor in its own byte order
    friend bool operator==(const Array&, const Array&) = default;
};

// Arrays exist for the attributes from GX_VA_POS to GX_LIGHT_ARRAY.
inline constexpr uint32_t kFirstArray = GX_VA_POS;
inline constexpr uint32_t kArrayCount = GX_LIGHT_ARRAY - GX_VA_POS + 1;

struct TexGen {
    uint8_t function; // GXTexGenType
    uint8_t source;   // GXTexGenSrc
    uint8_t matrix;   // GXTexMtx
    bool normalise;
    uint8_t postMatrix; // GXPTTexMtx
    friend bool operator==(const TexGen&, const TexGen&) = default;
};

// Colour channels in the order colour 0, colour 1, alpha 0, alpha 1.
struct Channel {
    bool enable;
    uint8_t ambientSource; // GXColorSrc
    uint8_t materialSource;
    uint8_t lightMask;
    uint8_t diffuse;     // GXDiffuseFn
    uint8_t attenuation; // GXAttnFn
    friend bool operator==(const Channel&, const Channel&) = default;
};

struct Light {
    GXColor colour;
    float a[3], k[3], pos[3], dir[3];
    friend bool operator==(const Light&, const Light&) = default;
};

// A texture as loaded into a texture map: the object's fields at load time.
struct TexMap {
    GXTexObj object;
    friend bool operator==(const TexMap&, const TexMap&) = default;
};

struct TevInputs {
    uint8_t a, b, c, d;
    friend bool operator==(const TevInputs&, const TevInputs&) = default;
};

struct TevOutput {
    uint8_t op;    // GXTevOp
    uint8_t bias;  // GXTevBias
    uint8_t scale; // GXTevScale
    bool clamp;
    uint8_t reg; // GXTevRegID
    friend bool operator==(const TevOutput&, const TevOutput&) = default;
};

struct TevIndirect {
    uint8_t indStage, format, bias, matrix, wrapS, wrapT;
    bool addPrevious, unmodifiedLod;
    uint8_t alpha;
    friend bool operator==(const TevIndirect&, const TevIndirect&) = default;
};

struct TevStage {
    GXTexCoordID coord;
    uint32_t map; // GXTexMapID, possibly with GX_TEX_DISABLE
    GXChannelID channel;
    TevInputs colourIn;
    TevInputs alphaIn;
    TevOutput colourOut;
    TevOutput alphaOut;
    GXTevKColorSel kColorSel;
    GXTevKAlphaSel kAlphaSel;
    uint8_t rasSwap; // GXTevSwapSel
    uint8_t texSwap;
    TevIndirect indirect;
    friend bool operator==(const TevStage&, const TevStage&) = default;
};

struct SwapTable {
    uint8_t red, green, blue, alpha; // GXTevColorChan
    friend bool operator==(const SwapTable&, const SwapTable&) = default;
};

struct IndStage {
    uint8_t coord;          // GXTexCoordID
    uint8_t map;            // GXTexMapID
    uint8_t scaleS, scaleT; // GXIndTexScale
    friend bool operator==(const IndStage&, const IndStage&) = default;
};

// An indirect matrix as the chip keeps it: signed 1.10 entries and a scale
// exponent.
struct IndMatrix {
    int16_t m[2][3];
    int8_t exponent;
    friend bool operator==(const IndMatrix&, const IndMatrix&) = default;
};

struct Fog {
    uint8_t type; // GXFogType
    float startZ, endZ, nearZ, farZ;
    GXColor colour;
    bool rangeAdjust;
    uint16_t rangeCenter;
    GXFogAdjTable rangeTable;
    friend bool operator==(const Fog&, const Fog&) = default;
};

struct ZMode {
    bool compare;
    uint8_t function; // GXCompare
    bool update;
    friend bool operator==(const ZMode&, const ZMode&) = default;
};

struct Blend {
    uint8_t mode;        // GXBlendMode
    uint8_t source;      // GXBlendFactor
    uint8_t destination; // GXBlendFactor
    uint8_t logicOp;     // GXLogicOp
    friend bool operator==(const Blend&, const Blend&) = default;
};

struct AlphaCompare {
    uint8_t comp0;
    uint8_t ref0;
    uint8_t op;
    uint8_t comp1;
    uint8_t ref1;
    friend bool operator==(const AlphaCompare&, const AlphaCompare&) = default;
};

// The direct frame-buffer access settings.
struct Poke {
    bool colourUpdate;
    bool alphaUpdate;
    bool dither;
    Blend blend;
    uint8_t alphaFunction;
    uint8_t alphaThreshold;
    uint8_t alphaRead; // GXAlphaReadMode
    bool dstAlphaEnable;
    uint8_t dstAlpha;
    ZMode z;
    friend bool operator==(const Poke&, const Poke&) = default;
};

// Matrix memory, in 32-bit words: position and texture matrices from word 0
// (id × 4), normal matrices (id × 3 from their own base), post-transform
// matrices ((id − 64) × 4 from theirs).
inline constexpr uint32_t kMatrixWords = 256;
inline constexpr uint32_t kNormalWords = 96;
inline constexpr uint32_t kPostWords = 256;

struct State {
    const void* fifo;
    uint32_t fifoSize;
    uint32_t xfFlushVertices;

    // Embedded frame buffer and copies.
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
    Rect texCopySource;
    uint16_t texCopyWidth;
    uint16_t texCopyHeight;
    GXTexFmt texCopyFormat;
    bool texCopyMipmap;

    // Transform.
    Viewport viewport;
    Rect scissor;
    float zScale, zOffset;
    float projection[7];
    float matrices[kMatrixWords];
    float normals[kNormalWords];
    float postMatrices[kPostWords];
    uint32_t currentPosMatrix;
    uint8_t numTexGens;
    TexGen texGens[GX_MAX_TEXCOORD];
    uint8_t lineWidth, pointSize;
    uint8_t lineTexOffsets, pointTexOffsets;
    bool lineOffsetEnabled[GX_MAX_TEXCOORD];
    bool pointOffsetEnabled[GX_MAX_TEXCOORD];

    // Vertices.
    uint8_t vtxDesc[GX_VA_MAX_ATTR]; // GXAttrType; the normal and NBT share one slot
    AttrFormat vtxFormats[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    Array arrays[kArrayCount];

    // Lighting.
    uint8_t numChans;
    Channel channels[4];
    GXColor ambient[2];
    GXColor material[2];
    Light lights[8];

    // Textures and texture environment.
    TexMap texMaps[GX_MAX_TEXMAP];
    uint8_t numTevStages;
    TevStage tevStages[GX_MAX_TEVSTAGE];
    GXColor tevColours[GX_MAX_TEVREG];
    GXColor tevKColors[GX_MAX_KCOLOR];
    SwapTable swapTables[GX_MAX_TEVSWAP];
    uint8_t numIndStages;
    IndStage indStages[GX_MAX_INDTEXSTAGE];
    IndMatrix indMatrices[3];

    // Pixel engine.
    ZMode z;
    bool zBeforeTexture;
    bool colourUpdate;
    bool alphaUpdate;
    GXCullMode cullMode;
    Blend blend;
    AlphaCompare alphaCompare;
    bool dither;
    bool dstAlphaEnable;
    uint8_t dstAlpha;
    bool oddFieldMask, evenFieldMask;
    bool coPlanar;
    uint8_t zTextureOp;
    uint8_t zTextureFormat;
    uint32_t zTextureBias;
    Fog fog;
    Poke poke;

    friend bool operator==(const State&, const State&) = default;
};

struct CopyRecord {
    const void* dest;
    Rect source;
    uint16_t destWidth; // pixels per external-buffer line
    uint32_t lines;     // lines written
    bool clear;
};

struct TexCopyRecord {
    const void* dest;
    Rect source;
    GXTexFmt format;
    uint32_t bytes; // written at dest
    bool clear;
};

struct Stats {
    uint32_t copies; // display copies since GXInit
    CopyRecord lastCopy;
    uint32_t texCopies;
    TexCopyRecord lastTexCopy;
    uint32_t primitives; // primitives drawn since GXInit
    uint32_t vertices;   // vertices drawn since GXInit
    uint32_t drawDones;
    uint32_t vtxCacheInvalidations;
    uint32_t texInvalidations;
    uint32_t displayListCalls;
    uint32_t displayListErrors; // lists stopped by a bad command
};

const State& GetState();
const Stats& GetStats();

// Tests: see every copy once it is made, before the clear that may follow
// it (a null function: none).
struct CopyObserver {
    void (*display)(const CopyRecord& copy) = nullptr;
    void (*texture)(const TexCopyRecord& copy) = nullptr;
};
void SetCopyObserver(const CopyObserver& observer);

// One drawn primitive as the draw sink sees it: positions decoded from the
// vertex data or the position array, each with the position matrix that
// transforms it (the vertex's own index, else the current matrix), and the
// first colour and texture coordinate when the vertex has them.
struct DrawnVertex {
    float x, y, z;
    uint32_t matrix;
    uint32_t colour = 0; // colour 0 widened to RGBA8, red in the top byte
    float s = 0.0f;      // texture coordinate 0
    float t = 0.0f;
    friend bool operator==(const DrawnVertex&, const DrawnVertex&) = default;
};

struct DrawRecord {
    GXPrimitive primitive;
    GXVtxFmt format;
    uint16_t count;
    std::vector<DrawnVertex> vertices;
    // What the draw writes besides its pixels: the depth test and the
    // colour and alpha write switches in force.
    ZMode z = {};
    bool colourUpdate = false;
    bool alphaUpdate = false;
    friend bool operator==(const DrawRecord&, const DrawRecord&) = default;
};

// Every primitive drawn from now on is appended to `sink`; null turns the
// sink off (the default: decoding costs time).
void SetDrawSink(std::vector<DrawRecord>* sink);

} // namespace host_gx
