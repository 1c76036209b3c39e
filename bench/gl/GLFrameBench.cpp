// Milliseconds per frame of the gl back end on a race frame's work: eight
// kart shadow maps, each drawn coarsely into a 256 x 256 corner and copied down to a
// 128 x 128 intensity texture that clears it; a textured, lit track of 8,192
// triangles, eight karts of ten textured parts (about 12,000 triangles), 100
// alpha-tested trees and 200 additive particles; the post effects' copies of
// the frame (whole, and halved for the glow) drawn back over it; a HUD of 30
// blended quads; and the display copy, which reads the frame back as every
// frame does. The counters give each stage's share of the frame's wall time
// on the calling thread (the rasteriser draws what was sent when a copy
// first reads it: on the calling thread, unless LP_NUM_THREADS gives it
// threads of its own, which the copy then waits for).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gl/GLContext.h"
#include "platform/gl/GLRenderer.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXRenderer.h"

namespace {

// Game memory, 32-byte aligned.
struct Buffer {
    explicit Buffer(size_t bytes) : raw(new uint8_t[bytes + 32]()) {}
    uint8_t* data() { return raw.get() + (32 - reinterpret_cast<uintptr_t>(raw.get()) % 32) % 32; }
    std::unique_ptr<uint8_t[]> raw;
};

struct Scene {
    Buffer fifo{64 * 1024};
    Buffer xfb{640 * 528 * 2};
    Buffer shadows[8] = {Buffer{128 * 128 / 2}, Buffer{128 * 128 / 2}, Buffer{128 * 128 / 2}, Buffer{128 * 128 / 2},
                         Buffer{128 * 128 / 2}, Buffer{128 * 128 / 2}, Buffer{128 * 128 / 2}, Buffer{128 * 128 / 2}};
    Buffer frame{GXGetTexBufferSize(640, 448, GX_TF_RGBA8, GX_FALSE, 0)};
    Buffer glow{GXGetTexBufferSize(320, 224, GX_TF_RGBA8, GX_FALSE, 0)};
    Buffer ground{GXGetTexBufferSize(64, 64, GX_TF_RGB565, GX_FALSE, 0)};
    Buffer paint{GXGetTexBufferSize(32, 32, GX_TF_RGBA8, GX_FALSE, 0)};
    Buffer leaves{GXGetTexBufferSize(32, 32, GX_TF_IA8, GX_FALSE, 0)};
    GXTexObj groundTex{}, paintTex{}, leavesTex{}, shadowTex[8]{}, frameTex{}, glowTex{};
};

// The frame's stages, in the order they run.
enum Stage { kShadows, kScene, kPost, kHud, kDisplay, kStages };
constexpr const char* kStageNames[kStages] = {"shadows%", "scene%", "post%", "hud%", "display%"};

void Fill(uint8_t* p, size_t bytes, uint32_t seed)
{
    for (size_t i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = static_cast<uint8_t>(seed >> 24);
    }
}

void Perspective()
{
    Mtx44 m{};
    m[0][0] = 1.3f;
    m[1][1] = 1.73f;
    m[2][2] = -0.1f / 999.9f;
    m[2][3] = -100.0f / 999.9f;
    m[3][2] = -1.0f;
    GXSetProjection(m, GX_PERSPECTIVE);
}

void Lit(bool on)
{
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, on ? GX_TRUE : GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0 | GX_LIGHT1, GX_DF_CLAMP,
                  GX_AF_NONE);
}

void Textured(GXTexObj& t, GXTevMode mode)
{
    GXLoadTexObj(&t, GX_TEXMAP0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, mode);
}

void Vertex(float x, float y, float z, float nx, float ny, float nz, uint32_t rgba, float s, float t)
{
    GXPosition3f32(x, y, z);
    GXNormal3f32(nx, ny, nz);
    GXColor1u32(rgba);
    GXTexCoord2f32(s, t);
}

void SetUp(Scene& scene)
{
    GXInit(scene.fifo.data(), 64 * 1024);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetViewport(0, 0, 640, 448, 0, 1);
    GXSetScissor(0, 0, 640, 448);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    for (uint32_t i = 0; i < 2; ++i) {
        GXLightObj light{};
        GXInitLightColor(&light, GXColor{200, 200, 180, 255});
        GXInitLightPos(&light, i == 0 ? 1.0e5f : -1.0e5f, 1.0e5f, 0.0f);
        GXLoadLightObjImm(&light, i == 0 ? GX_LIGHT0 : GX_LIGHT1);
    }
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{60, 60, 70, 255});
    Fill(scene.ground.data(), GXGetTexBufferSize(64, 64, GX_TF_RGB565, GX_FALSE, 0), 1);
    Fill(scene.paint.data(), GXGetTexBufferSize(32, 32, GX_TF_RGBA8, GX_FALSE, 0), 2);
    Fill(scene.leaves.data(), GXGetTexBufferSize(32, 32, GX_TF_IA8, GX_FALSE, 0), 3);
    GXInitTexObj(&scene.groundTex, scene.ground.data(), 64, 64, GX_TF_RGB565, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObj(&scene.paintTex, scene.paint.data(), 32, 32, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObj(&scene.leavesTex, scene.leaves.data(), 32, 32, GX_TF_IA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    for (int i = 0; i < 8; ++i)
        GXInitTexObj(&scene.shadowTex[i], scene.shadows[i].data(), 128, 128, GX_TF_I4, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObj(&scene.frameTex, scene.frame.data(), 640, 448, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObj(&scene.glowTex, scene.glow.data(), 320, 224, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXSetCopyClear(GXColor{100, 150, 220, 255}, GX_MAX_Z24);
}

void Place(float x, float y, float z, float turn)
{
    Mtx m;
    PSMTXIdentity(m);
    m[0][0] = std::cos(turn), m[0][2] = std::sin(turn);
    m[2][0] = -std::sin(turn), m[2][2] = std::cos(turn);
    m[0][3] = x, m[1][3] = y, m[2][3] = z;
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXLoadNrmMtxImm(m, GX_PNMTX0);
}

// A box of `slices` rings of `sides` quads each, as one triangle strip per ring.
void Part(float size, int slices, int sides)
{
    for (int r = 0; r < slices; ++r) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, static_cast<uint16_t>(2 * (sides + 1)));
        for (int k = 0; k <= sides; ++k)
            for (int e = 0; e < 2; ++e) {
                const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
                const float y = size * (static_cast<float>(r + e) / static_cast<float>(slices) - 0.5f);
                Vertex(size * std::cos(a), y, size * std::sin(a), std::cos(a), 0, std::sin(a), 0xC0C0C0FF,
                       static_cast<float>(k) / static_cast<float>(sides), static_cast<float>(r + e) / static_cast<float>(slices));
            }
        GXEnd();
    }
}

// Solid, depth-tested geometry in perspective.
void Opaque()
{
    Perspective();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetCullMode(GX_CULL_BACK);
}

void Ortho()
{
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0, 448, 0, 640, 0, 1);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    Place(0, 0, 0, 0);
}

void Quad(float x, float y, float w, float h, uint32_t rgba)
{
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(x, y, -0.5f, 0, 0, 1, rgba, 0, 0);
    Vertex(x + w, y, -0.5f, 0, 0, 1, rgba, 1, 0);
    Vertex(x + w, y + h, -0.5f, 0, 0, 1, rgba, 1, 1);
    Vertex(x, y + h, -0.5f, 0, 0, 1, rgba, 0, 1);
    GXEnd();
}

void CopyTex(const host_gx::Rect& source, GXTexFmt format, bool halve, void* dest, bool clear)
{
    GXSetTexCopySrc(static_cast<uint16_t>(source.left), static_cast<uint16_t>(source.top),
                    static_cast<uint16_t>(source.width), static_cast<uint16_t>(source.height));
    const uint32_t shift = halve ? 1 : 0;
    GXSetTexCopyDst(static_cast<uint16_t>(source.width >> shift), static_cast<uint16_t>(source.height >> shift), format,
                    halve ? GX_TRUE : GX_FALSE);
    GXCopyTex(dest, clear ? GX_TRUE : GX_FALSE);
}

// Each kart seen from its light into the top-left 256 x 256 pixels, copied
// down to its map; the copies clear the corner for the next.
void DrawShadows(Scene& scene, float t)
{
    Opaque();
    GXSetViewport(0, 0, 256, 256, 0, 1);
    GXSetScissor(0, 0, 256, 256);
    Lit(false);
    Textured(scene.paintTex, GX_PASSCLR);
    for (int kart = 0; kart < 8; ++kart) {
        Place(0, 0, -3.0f, t + kart);
        for (int part = 0; part < 10; ++part)
            Part(0.4f + 0.05f * static_cast<float>(part), 2, 10); // the shadows' coarse level of detail
        CopyTex({0, 0, 256, 256}, GX_CTF_R4, true, scene.shadows[kart].data(), true);
    }
    GXSetViewport(0, 0, 640, 448, 0, 1);
    GXSetScissor(0, 0, 640, 448);
}

void DrawScene(Scene& scene, float t)
{
    Opaque();

    // The track: 64 strips of 64 quads.
    Lit(true);
    Textured(scene.groundTex, GX_MODULATE);
    Place(0, -2, -40, 0);
    for (int row = 0; row < 64; ++row) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 130);
        for (int col = 0; col <= 64; ++col)
            for (int e = 0; e < 2; ++e) {
                const float x = static_cast<float>(col) - 32.0f, z = static_cast<float>(row + e) - 32.0f;
                Vertex(x, 0.2f * std::sin(x * 0.3f + t), z, 0, 1, 0, 0xFFFFFFFF, x * 0.25f, z * 0.25f);
            }
        GXEnd();
    }
    // Karts: ten parts of 6 x 25 quads each.
    Textured(scene.paintTex, GX_MODULATE);
    for (int kart = 0; kart < 8; ++kart) {
        Place(static_cast<float>(kart % 4) * 3.0f - 4.5f, -1.5f, -12.0f - static_cast<float>(kart / 4) * 6.0f, t + kart);
        for (int part = 0; part < 10; ++part) {
            GXSetTevKColor(GX_KCOLOR0, GXColor{static_cast<uint8_t>(part * 20), 128, 200, 255});
            Part(0.4f + 0.05f * static_cast<float>(part), 6, 25);
        }
    }
    // Trees: alpha-tested, two-sided.
    GXSetCullMode(GX_CULL_NONE);
    GXSetAlphaCompare(GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0);
    Textured(scene.leavesTex, GX_MODULATE);
    for (int tree = 0; tree < 100; ++tree) {
        Place(static_cast<float>(tree % 10) * 6.0f - 27.0f, -1.0f, -20.0f - static_cast<float>(tree / 10) * 5.0f, 0);
        Part(1.0f, 4, 12);
    }
    // Particles: additive, no depth writes.
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_COPY);
    Lit(false);
    Place(0, 0, -10, 0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 800);
    for (int p = 0; p < 200; ++p) {
        const float x = std::sin(static_cast<float>(p) * 1.7f + t) * 4.0f, y = std::cos(static_cast<float>(p) * 0.9f) * 2.0f;
        const float z = static_cast<float>(p % 20) * -0.3f;
        Vertex(x, y, z, 0, 0, 1, 0xFF804080, 0, 0);
        Vertex(x + 0.3f, y, z, 0, 0, 1, 0xFF804080, 1, 0);
        Vertex(x + 0.3f, y + 0.3f, z, 0, 0, 1, 0xFF804080, 1, 1);
        Vertex(x, y + 0.3f, z, 0, 0, 1, 0xFF804080, 0, 1);
    }
    GXEnd();
}

// The post effects: the frame copied whole and halved (the glow's source),
// then drawn back over itself with a contrast colour and the glow added.
void DrawPost(Scene& scene)
{
    CopyTex({0, 0, 640, 448}, GX_TF_RGBA8, true, scene.glow.data(), false);
    CopyTex({0, 0, 640, 448}, GX_TF_RGBA8, false, scene.frame.data(), false);
    Ortho();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    Textured(scene.frameTex, GX_MODULATE);
    Quad(0, 0, 640, 448, 0xF0E8E0FF);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_COPY);
    Textured(scene.glowTex, GX_MODULATE);
    Quad(0, 0, 640, 448, 0xFFFFFF40);
}

void DrawHud(Scene& scene)
{
    Ortho();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    for (int q = 0; q < 30; ++q) {
        Textured(scene.shadowTex[q % 8], GX_MODULATE);
        Quad(static_cast<float>(q % 10) * 60.0f + 20.0f, static_cast<float>(q / 10) * 40.0f + 20.0f, 50, 30,
             0xFFFFFFC0);
    }
}

void DrawDisplay(Scene& scene)
{
    GXSetDispCopySrc(0, 0, 640, 448);
    GXSetDispCopyDst(640, 448);
    GXCopyDisp(scene.xfb.data(), GX_TRUE);
    GXInvalidateTexAll();
}

// One frame, each stage's wall time added to `spent` (milliseconds).
void DrawFrame(Scene& scene, int frame, double (&spent)[kStages])
{
    const float t = static_cast<float>(frame) * 0.02f;
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    const auto lap = [&spent, &start](Stage stage) {
        const auto now = Clock::now();
        spent[stage] += std::chrono::duration<double, std::milli>(now - start).count();
        start = now;
    };
    DrawShadows(scene, t);
    lap(kShadows);
    DrawScene(scene, t);
    lap(kScene);
    DrawPost(scene);
    lap(kPost);
    DrawHud(scene);
    lap(kHud);
    DrawDisplay(scene);
    lap(kDisplay);
}

void BM_GlFrame(benchmark::State& state)
{
    static host_gl::GLRenderer renderer;
    static const bool started = [] {
        char error[256] = "";
        const bool ok = host_gl::CreateContext(error, sizeof error) && renderer.Start(error, sizeof error);
        if (!ok)
            std::fprintf(stderr, "the gl back end did not start: %s\n", error);
        return ok;
    }();
    if (!started) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    Scene scene;
    SetUp(scene);
    host_gx::SetRenderer(&renderer);
    int frame = 0;
    double spent[kStages] = {};
    const auto before = host_gx::GetStats().primitives;
    DrawFrame(scene, frame++, spent); // the programs and textures made once
    const auto primitives = host_gx::GetStats().primitives - before;
    double total = 0;
    for (double& s : spent)
        s = 0;
    for (auto _ : state)
        DrawFrame(scene, frame++, spent);
    host_gx::SetRenderer(nullptr);
    for (double s : spent)
        total += s;
    state.counters["draws"] = static_cast<double>(primitives);
    for (int i = 0; i < kStages; ++i)
        state.counters[kStageNames[i]] = total > 0 ? 100.0 * spent[i] / total : 0.0;
}
BENCHMARK(BM_GlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
