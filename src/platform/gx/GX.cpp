/*
 * Holds the one live chip state, the counters of settings changes and the drawing statistics that
 * the graphics module shares. GXInit refills the state from a power-on image and restarts the
 * statistics. The synchronisation calls have no queue to wait for, so they finish at once, and the
 * vertex metric is the difference between the running statistic and a mark taken at the last
 * clear.
 */
#include "platform/gx/GX.h"

#include <cstring>

#include "platform/gx/GXCommand.h"
#include "platform/os/OSReport.h"

// The header only declares this type, so callers hold the pointer GXInit returns without seeing
// the fields.
struct GXFifoObj {
    void* base;
    uint32_t size;
};

constinit host_gx::State host_gx::detail::g_live{};
// The settings of no kind start above 0, so that GXGetSettingsGeneration
// keeps 0 for an open list; 64 bits never wrap back to a value a caller saw.
constinit uint64_t host_gx::detail::g_changes[kSettingsKinds + 1] = {0, 0, 0, 1};

namespace {

constinit host_gx::Stats s_stats{};
constinit GXFifoObj s_fifo{};

constexpr uint32_t kMinFifoSize = 64 * 1024;

// The counter selection and the vertex count at the last clear.
struct Metric {
    GXPerf0 perf0 = GX_PERF0_NONE;
    GXPerf1 perf1 = GX_PERF1_NONE;
    uint32_t verticesAtClear = 0;
};
constinit Metric s_metric{};
constinit GXDrawSyncCallback s_drawSync = nullptr;

// Every matrix slot of `words` words (rows of four, or three for normals)
// holds the identity.
void FillIdentity(float* words, uint32_t count, uint32_t rowWords, uint32_t rows)
{
    const uint32_t slotWords = rowWords * rows;
    for (uint32_t i = 0; i < count; ++i) {
        // The ones fall where row equals column: words 0, 5 and 10 of each 12-word slot for rows
        // of four, and words 0, 4 and 8 of each 9-word slot for normals.
        const uint32_t inSlot = i % slotWords;
        words[i] = inSlot / rowWords == inSlot % rowWords ? 1.0f : 0.0f;
    }
}

// Power-on state: what the hardware holds before the game sets anything.
host_gx::State PowerOnState()
{
    host_gx::State s{};
    s.pixelFormat = GX_PF_RGB8_Z24;
    s.zFormat = GX_ZC_LINEAR;
    s.copyYScale = 1.0f;
    s.copyGamma = GX_GM_1_0;
    s.copyClearZ = GX_MAX_Z24;
    s.texCopyFormat = GX_TF_RGBA8;

    s.viewport = {0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, 0};
    s.scissor = {0, 0, 640, 480};
    s.zScale = 1.0f;
    // Only the projection type is set here; the six terms after it stay zero until a projection is
    // loaded.
    s.projection[0] = static_cast<float>(GX_PERSPECTIVE);
    FillIdentity(s.matrices, host_gx::kMatrixWords, 4, 3);
    FillIdentity(s.normals, host_gx::kNormalWords, 3, 3);
    FillIdentity(s.postMatrices, host_gx::kPostWords, 4, 3);
    s.numTexGens = 1;
    // Generator n passes texture coordinate n through, with identity for both its matrix and its
    // post-transform matrix.
    for (uint32_t n = 0; n < GX_MAX_TEXCOORD; ++n)
        s.texGens[n] = {GX_TG_MTX2x4, static_cast<uint8_t>(GX_TG_TEX0 + n), GX_IDENTITY, false, GX_PTIDENTITY};
    // In sixths of a pixel, so lines and points start one pixel wide.
    s.lineWidth = 6;
    s.pointSize = 6;

    for (auto& channel : s.channels)
        channel = {false, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE};
    s.material[0] = s.material[1] = GXColor{255, 255, 255, 255};

    s.numTevStages = 1;
    for (auto& stage : s.tevStages) {
        stage.coord = GX_TEXCOORD_NULL;
        stage.map = GX_TEXMAP_NULL;
        stage.channel = GX_COLOR_NULL;
        // With a, b and c zero, the add leaves d alone, so a stage outputs the rasterised colour,
        // and likewise the alpha below.
        stage.colourIn = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC};
        stage.alphaIn = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA};
        stage.colourOut = {GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV};
        stage.alphaOut = stage.colourOut;
        stage.kColorSel = GX_TEV_KCSEL_1_4;
        stage.kAlphaSel = GX_TEV_KASEL_1;
    }
    s.swapTables[0] = {GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA};
    // Tables 1 to 3 each spread one colour channel over red, green and blue and keep alpha in
    // place.
    s.swapTables[1] = {GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA};
    s.swapTables[2] = {GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA};
    s.swapTables[3] = {GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA};

    s.z = {true, GX_LEQUAL, true};
    s.zBeforeTexture = true;
    s.colourUpdate = true;
    s.alphaUpdate = true;
    s.cullMode = GX_CULL_BACK;
    s.blend = {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR};
    s.alphaCompare = {GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0};
    s.dither = true;
    s.oddFieldMask = s.evenFieldMask = true;
    s.zTextureFormat = GX_TF_Z8;
    s.poke = {true,       false,
              false,      {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR},
              GX_ALWAYS,  0,
              GX_READ_FF, false,
              0,          {true, GX_LEQUAL, true}};
    return s;
}

} // namespace

namespace host_gx {

Stats& MutableStats() { return s_stats; }
const State& GetState() { return LiveView(); }
const Stats& GetStats() { return s_stats; }

} // namespace host_gx

GXFifoObj* GXInit(void* base, uint32_t size)
{
    OS_ASSERT(base != nullptr && (reinterpret_cast<uintptr_t>(base) & 31) == 0);
    OS_ASSERT(size >= kMinFifoSize && (size & 31) == 0);
    OS_ASSERT(!host_gx::IsRecording());
    host_gx::State& live = host_gx::Live();
    // Start-up sets these before the FIFO exists; they survive.
    const uint32_t xfFlush = live.xfFlushVertices;
    host_gx::AttrFormat formats[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    std::memcpy(formats, live.vtxFormats, sizeof formats);

    // This overwrites the whole state, so whatever must survive has to be copied out above and put
    // back below.
    live = PowerOnState();
    live.xfFlushVertices = xfFlush;
    std::memcpy(live.vtxFormats, formats, sizeof formats);
    s_stats = {};
    // The mark must restart with the statistics. A mark left at 500 with 20 vertices drawn since
    // would make the unsigned difference read 4294966816.
    s_metric.verticesAtClear = 0;
    s_fifo = {base, size};
    live.fifo = base;
    live.fifoSize = size;
    // There is a single FIFO object, so another GXInit changes what an earlier returned pointer
    // shows.
    return &s_fifo;
}

void GXSetMisc(GXMiscToken token, uint32_t value)
{
    // Other tokens are ignored.
    if (token == GX_MT_XF_FLUSH)
        host_gx::Live().xfFlushVertices = value;
}

uint64_t GXGetSettingsGeneration(uint32_t ignoring)
{
    using host_gx::detail::g_changes;
    if (host_gx::IsRecording())
        return 0;
    uint64_t generation = g_changes[host_gx::detail::kOtherSettings];
    // Bit n of the mask drops counter n, while the counter for other settings is always included.
    // With kinds at 4, 2 and 7, others at 3 and bit 1 ignored, the sum is 14. Compare only results
    // obtained with the same mask.
    for (uint32_t kind = 0; kind < host_gx::detail::kSettingsKinds; ++kind)
        generation += (ignoring >> kind & 1) == 0 ? g_changes[kind] : 0;
    return generation;
}

void GXDrawDone()
{
    if (host_gx::NotRecording())
        ++s_stats.drawDones;
}

void GXPixModeSync() {}

void GXSetGPMetric(GXPerf0 perf0, GXPerf1 perf1)
{
    // Selecting a counter does not zero it: a later read still counts from the last clear.
    s_metric.perf0 = perf0;
    s_metric.perf1 = perf1;
}

void GXClearGPMetric() { s_metric.verticesAtClear = s_stats.vertices; }

// Both pointers are written unconditionally, so neither may be null.
void GXReadGPMetric(uint32_t* count0, uint32_t* count1)
{
    *count0 = s_metric.perf0 == GX_PERF0_VERTICES ? s_stats.vertices - s_metric.verticesAtClear : 0;
    *count1 = 0;
}

GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback)
{
    const GXDrawSyncCallback previous = s_drawSync;
    s_drawSync = callback;
    return previous;
}

void GXSetDrawSync(uint16_t token)
{
    // The callback runs inside this call, before it returns to the caller; with none set the token
    // is dropped.
    if (!host_gx::IsRecording() && s_drawSync != nullptr)
        s_drawSync(token);
}
