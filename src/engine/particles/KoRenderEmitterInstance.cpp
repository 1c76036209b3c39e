/*
 * Draws an emitter's particles as quads that face the camera, through GX. Construction turns the
 * emitter's attributes into flags and a path number; each Render then sends the blend mode and the
 * emitter's set-up, sorts the particles and emits four corners round each position. Set-up
 * commands are recorded once into display lists and replayed, or sent directly when recording
 * fails. Drawing relies on the common state from SetRenderState, as Render sends only what belongs
 * to the emitter. The corner scratch ms_Vtx is shared between emitters, so its contents hold only
 * until the next one computes its own.
 */
#include "engine/particles/KoRenderEmitterInstance.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "engine/camera/KoHWCamera.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/particles/KoEmitterData.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/DebugTTY.h"
#include "foundation/maths/KoMathsConstants.h"
#include "foundation/maths/KoPreciseTrig.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/MTX.h"
#include "platform/os/OSCache.h"

KoRenderEmitterInstance::Vertex KoRenderEmitterInstance::ms_Vtx[4] = {};
uint8_t* KoRenderEmitterInstance::ms_pSetRenderStateDL = nullptr;
uint32_t KoRenderEmitterInstance::ms_SetRenderStateDLSize = 0;
uint32_t KoRenderEmitterInstance::ms_RenderCounter = 1;
uint32_t KoRenderEmitterInstance::ms_NumBuffers = 2;
uint32_t KoRenderEmitterInstance::ms_UpdateCounter = 0;

namespace {

// GX wants display list buffers aligned to 32 bytes and a multiple of 32 long; both sizes keep to
// that, at 5 and 8 blocks.
constexpr uint32_t kSharedListBytes = 160;
constexpr uint32_t kEmitterListBytes = 256;
// Must stay a power of two: TableCos wraps its index with the mask 0x3FFF, which is this count
// less one.
constexpr uint32_t kAngleEntries = 16384;
// 16384 / 2 pi: an angle in radians to a table index.
constexpr float kAngleScale = std::bit_cast<float>(0x4522F983u);
// A quad primitive holds at most this many particles (its vertex count is 16-bit).
constexpr uint32_t kQuadsPerBegin = 0xFFFF / 4;

// cos(2 pi i / 16384): the angles of spinning quads. The maths library's
// table divides by 16383, so this one is the renderer's own.
constexpr std::array<float, kAngleEntries> BuildAngleTable()
{
    std::array<float, kAngleEntries> table{};
    for (uint32_t i = 0; i < kAngleEntries; ++i)
        table[i] = static_cast<float>(KoPreciseCos(2.0 * 3.14159265358979323846 * i / kAngleEntries));
    return table;
}
// Built at compile time, so it is ready before any static constructor runs. It takes 64 KB.
constinit const std::array<float, kAngleEntries> kAngleTable = BuildAngleTable();

// Cosine is even, so dropping the sign lets negative angles use the same table, and the mask
// removes whole turns. An angle of -pi / 2 lands at about entry 4096, a quarter of the way round,
// where the cosine is about 0.
float TableCos(float a) { return kAngleTable[static_cast<uint32_t>(FloatToS32(std::fabs(kAngleScale * a))) & 0x3FFF]; }

// Texture coordinates of the corners before the scroll offset.
constexpr float kCornerU[4] = {0, 1, 1, 0};
// Both arrays follow the corner order of ComputeCorners: the first two corners, at +h, take v = 1
// and the last two v = 0. Changing one order without the other would flip or twist the texture.
constexpr float kCornerV[4] = {1, 1, 0, 0};

GXColor Rgba(uint32_t c)
{
    return {static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
            static_cast<uint8_t>(c)};
}

// A colour lit by another, channel by channel; the alpha stays.
GXColor Lit(GXColor c, GXColor light)
{
    // Shifting by 8 divides by 256 rather than 255, so 255 lit by 255 gives 254, and 128 by 128
    // gives 64.
    const auto mul = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b) >> 8); };
    return {mul(c.r, light.r), mul(c.g, light.g), mul(c.b, light.b), c.a};
}

// Records `send` into `buffer`; the size, or 0 when the list overflowed (the
// buffer is then the caller's to free, and the set-up goes out directly).
template <typename Send>
uint32_t Record(uint8_t* buffer, uint32_t bytes, Send send)
{
    // The recorded commands reach memory through the write-gather pipe, past the data cache. Old
    // cache lines are flushed and dropped first, as a dirty one written back later would overwrite
    // the list.
    DCStoreRange(buffer, bytes);
    DCInvalidateRange(buffer, bytes);
    GXBeginDisplayList(buffer, bytes);
    GXResetWriteGatherPipe();
    send();
    return GXEndDisplayList();
}

// The sorted draw order of the emitter drawn: scratch kept between draws.
std::vector<unsigned short>& SortScratch()
{
    static std::vector<unsigned short> indices;
    return indices;
}

void SharedSetUp()
{
    // With lighting off and the material taken from its register, the channel puts out whatever
    // GXSetChanMatColor last set. That is how the paths below colour their quads without a colour
    // in each vertex.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    for (const GXTevStageID stage : {GX_TEVSTAGE0, GX_TEVSTAGE1}) {
        GXSetTevKAlphaSel(stage, GX_TEV_KASEL_1);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
}

} // namespace

// The emitter must already have its m_uAttributes, run-time controls and data, since the flags
// derive from them. The constant colour and size take the alpha and scale controls as they stand
// at this moment.
KoRenderEmitterInstance::KoRenderEmitterInstance(KoEmitterInstance* emitter) : m_pEmitter(emitter)
{
    const KoEmitterData& data = *emitter->m_pFileEmitter;
    const uint32_t attributes = emitter->m_uAttributes;
    const float scale = emitter->m_RunTimeControls.m_fScale;
    m_bHasTexture = data.m_pTexture;
    m_bPPColr = (attributes & KoEmitterInstance::kColourVaries) != 0;
    if (!m_bPPColr) {
        GXColor c = Rgba(data.m_colour);
        c.a = static_cast<uint8_t>(FloatToS32(static_cast<float>(c.a) * emitter->m_RunTimeControls.m_fAlpha));
        m_MaterialColor = c;
    }
    m_bPPSize = (attributes & KoEmitterInstance::kSizeVaries) != 0;
    m_bPPRot = (attributes & (KoEmitterInstance::kSpins | KoEmitterInstance::kFacesMotion)) != 0;
    // When neither size nor angle differs between particles, one set of corners serves the whole
    // emitter.
    m_GeomIsStationary = !m_bPPSize && !m_bPPRot;
    if (!m_bPPSize) {
        m_wid2 = 0.5f * scale * data.m_width;
        m_hgt2 = 0.5f * scale * data.m_height;
    }
    if (!m_bPPRot)
        SetAngle(data.m_rotation);
    if (m_GeomIsStationary)
        ComputeCorners();
    // Colour counts 4, texture 2 and varying geometry 1: coloured, untextured, spinning particles
    // get 4 + 0 + 1 = 5. The number indexes the table in Render, so the two must change together.
    m_prtType = 4 * (m_bPPColr ? 1 : 0) + 2 * (m_bHasTexture ? 1 : 0) + (m_GeomIsStationary ? 0 : 1);
}

KoRenderEmitterInstance::~KoRenderEmitterInstance() { mem::free(m_pInitHWDL); }

void KoRenderEmitterInstance::SetAngle(float radians)
{
    // The sine is read from the same table as cos(a - pi / 2).
    m_cosAng = TableCos(radians);
    m_sinAng = TableCos(radians - kHalfPi);
}

// Turns a rectangle centred on the origin in the camera's plane. A positive angle turns it
// clockwise with x right and y up: at 90 degrees the point (0, h) goes to (h, 0).
void KoRenderEmitterInstance::ComputeCorners()
{
    const float w = m_wid2, h = m_hgt2, c = m_cosAng, s = m_sinAng;
    const float xs[4] = {-w, w, w, -w};
    const float ys[4] = {h, h, -h, -h};
    for (int i = 0; i < 4; ++i)
        ms_Vtx[i] = {xs[i] * c + ys[i] * s, -xs[i] * s + ys[i] * c, 0.0f};
}

// The static pointer is set only after a successful recording. After a failure it stays null, so
// SetRenderState sends the commands directly and tries again on its next call.
void KoRenderEmitterInstance::Initialise()
{
    if (ms_pSetRenderStateDL != nullptr)
        return;
    auto* buffer = static_cast<uint8_t*>(mem::Mem2MemAlignHigh(32, kSharedListBytes));
    if (buffer == nullptr)
        return;
    const uint32_t size = Record(buffer, kSharedListBytes, SharedSetUp);
    if (size == 0) {
        mem::Mem2Free(buffer);
        return;
    }
    ms_pSetRenderStateDL = buffer;
    ms_SetRenderStateDLSize = size;
}

// Picks the buffer after the render counter's, wrapping round: with the starting values, (1 + 1) %
// 2 = 0. ms_NumBuffers must not be 0.
void KoRenderEmitterInstance::BeginUpdateAll() { ms_UpdateCounter = (ms_RenderCounter + 1) % ms_NumBuffers; }

void KoRenderEmitterInstance::SetRenderState()
{
    GXSetNumChans(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    RVL_ReleaseAlphaTest();
    // Particles are tested against the depth already drawn but write none, so translucent quads do
    // not cut holes in one another.
    RVL_SetZModeCached(true, GX_LEQUAL, false);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP1);
    if (ms_pSetRenderStateDL == nullptr) {
        // Only the shared list's allocation is labelled: nothing else here
        // allocates, and a label costs a debug-heap block of its own, more
        // than the whole set-up.
        const MemoryLibDebug::ScopedAnnotation scope("KoRenderEmitterInstance::SetRenderState");
        Initialise();
    }
    if (ms_pSetRenderStateDL != nullptr)
        GXCallDisplayList(ms_pSetRenderStateDL, ms_SetRenderStateDLSize);
    else
        SharedSetUp();
}

// The emitter's vertex layout, texture and combiners.
void KoRenderEmitterInstance::SendSetUp()
{
    const KoEmitterData& data = *m_pEmitter->m_pFileEmitter;
    // The layout set here must match what SendQuad sends: a position, then texture coordinates
    // only with a texture. Otherwise the chip would misread the vertex stream.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    const KoRenderTexture* texture = data.m_pTexture.get();
    if (texture == nullptr) {
        RVL_SetVertexColourStages(false, false, false);
        return;
    }
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    texture->Set(0);
    // Alpha from a separate map comes in a second stage.
    const KoRenderTextureResource* resource = texture->m_pTextureResource.get();
    RVL_SetVertexColourStages(true, resource != nullptr && resource->m_texinfo.alpha_map_offset != 0, true);
}

// Returns false before sending anything when there is no material, and Render then draws nothing.
bool KoRenderEmitterInstance::InitEmmiterHW()
{
    const KoEmitterInstance& emitter = *m_pEmitter;
    const KoEmitterData& data = *emitter.m_pFileEmitter;
    const KoRenderMaterial* material = data.m_pMaterial.get();
    if (material == nullptr)
        return false;
    // The blend mode is sent on each draw and stays outside the recorded list.
    const int blend = material->m_uFillType == 4 ? 2 : material->m_uFillType == 3 ? 10 : kBlendAlpha;
    RVL_SetPixelBlendModeCached(blend);

    // Recorded at the first draw, not in the constructor. What SendSetUp reads from the data is
    // fixed in the list from then on.
    if (m_pInitHWDL == nullptr && !m_bInitHWDLRefused) {
        auto* buffer = static_cast<uint8_t*>(mem::memalign(32, kEmitterListBytes));
        // A failed allocation and an overflowing recording both end as size 0 and share the
        // fallback below.
        const uint32_t size = buffer != nullptr ? Record(buffer, kEmitterListBytes, [this] { SendSetUp(); }) : 0;
        if (size == 0) {
            // Not kept: this emitter's set-up goes out directly from now on.
            mem::free(buffer);
            m_bInitHWDLRefused = true;
            DebugTTYPrint(tty::kGraphics, "Particle emitter set-up not recorded; sent directly\n");
        } else {
            m_pInitHWDL = buffer;
            m_InitHWDLSize = size;
        }
    }
    if (m_pInitHWDL != nullptr)
        GXCallDisplayList(m_pInitHWDL, m_InitHWDLSize);
    else
        SendSetUp();

    const bool lit = (emitter.m_uAttributes & KoEmitterInstance::kLit) != 0;
    // One constant colour serves every particle only if the light is shared too. A lit local-space
    // emitter uses its current light for all; lit world-space particles carry the light of their
    // birth, so the draw path sets the colour for each.
    if (!m_bPPColr && lit && emitter.IsLocalSpace())
        GXSetChanMatColor(GX_COLOR0A0, Lit(m_MaterialColor, Rgba(emitter.m_uSHLightColour)));
    else if (!m_bPPColr && !lit)
        GXSetChanMatColor(GX_COLOR0A0, m_MaterialColor);
    return true;
}

void KoRenderEmitterInstance::Render()
{
    if (m_pEmitter == nullptr || m_pEmitter->m_uNumParticles == 0 || !InitEmmiterHW())
        return;
    // The quads are for the chip alone: with nothing drawing, none are built.
    if (!GXDrawsRead())
        return;
    const KoEmitterInstance& emitter = *m_pEmitter;
    const int32_t branch = emitter.m_pFileEmitter->m_iParticleBranch;
    // The branch indexes the world matrices, so -1 must not reach the lookup; such an emitter is
    // drawn as world space.
    const bool isLocalSpace = emitter.IsLocalSpace() && branch != -1;
    if (isLocalSpace) {
        // Comes before the path is called, because the path reads the matching inverse from
        // g_hwCamera.
        g_hwCamera.SetWorldMatrix(emitter.m_pRenderInstance->m_pWorldMatrices[branch]);
        GXSetCurrentMtx(GX_PNMTX1);
    } else {
        GXSetCurrentMtx(GX_PNMTX0);
    }
    // Other emitters share the corner scratch.
    if (m_GeomIsStationary)
        ComputeCorners();
    using Path = void (KoRenderEmitterInstance::*)(bool);
    // Ordered by m_prtType, with the three letters standing for colour, texture and geometry per
    // particle. Entry 5 is YNY. The clamp sends any larger number to the last entry.
    static constexpr Path kPaths[kGenericPath + 1] = {
        &KoRenderEmitterInstance::Render_PRT_CTG_NNN, &KoRenderEmitterInstance::Render_PRT_CTG_NNY,
        &KoRenderEmitterInstance::Render_PRT_CTG_NYN, &KoRenderEmitterInstance::Render_PRT_CTG_NYY,
        &KoRenderEmitterInstance::Render_PRT_CTG_YNN, &KoRenderEmitterInstance::Render_PRT_CTG_YNY,
        &KoRenderEmitterInstance::Render_PRT_CTG_YYN, &KoRenderEmitterInstance::Render_PRT_CTG_YYY,
        &KoRenderEmitterInstance::Render_PRT_CTG_GENERIC,
    };
    (this->*kPaths[std::min(m_prtType, kGenericPath)])(isLocalSpace);
}

void KoRenderEmitterInstance::Render_PRT_CTG_NNN(bool local) { RenderPath<false, false, false>(local); }
void KoRenderEmitterInstance::Render_PRT_CTG_NNY(bool local) { RenderPath<false, false, true>(local); }
void KoRenderEmitterInstance::Render_PRT_CTG_NYN(bool local) { RenderPath<false, true, false>(local); }
void KoRenderEmitterInstance::Render_PRT_CTG_NYY(bool local) { RenderPath<false, true, true>(local); }
void KoRenderEmitterInstance::Render_PRT_CTG_YNN(bool local) { RenderPath<true, false, false>(local); }
void KoRenderEmitterInstance::Render_PRT_CTG_YNY(bool local) { RenderPath<true, false, true>(local); }
void KoRenderEmitterInstance::Render_PRT_CTG_YYN(bool local) { RenderPath<true, true, false>(local); }
void KoRenderEmitterInstance::Render_PRT_CTG_YYY(bool local) { RenderPath<true, true, true>(local); }

// `order` points into scratch shared by all emitters and holds only until the next sort. The count
// can be below m_uNumParticles, as the sorter leaves out particles too near the camera.
uint32_t KoRenderEmitterInstance::SortParticles(const unsigned short*& order)
{
    std::vector<unsigned short>& scratch = SortScratch();
    // Grown before the sort, which writes up to one index per particle without checking for room.
    if (scratch.size() < m_pEmitter->m_uNumParticles)
        scratch.resize(m_pEmitter->m_uNumParticles);
    const int n = m_pEmitter->GetSortedIndices(scratch.data());
    order = scratch.data();
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// The particle's own size and angle, as the flags ask, into the corners.
void KoRenderEmitterInstance::ShapeFor(const KoParticle& p)
{
    if (m_bPPSize) {
        m_wid2 = 0.5f * p.Width;
        m_hgt2 = 0.5f * p.Height;
    }
    if (m_bPPRot) {
        // Facing the motion wins over spin when both are set. Sine and cosine come straight from
        // the stored direction, so the quad's +y edge points along it: (0, h) goes to h *
        // (ForwardsX, ForwardsY).
        if ((m_pEmitter->m_uAttributes & KoEmitterInstance::kFacesMotion) != 0) {
            m_cosAng = static_cast<float>(p.ForwardsY) / 32767.0f;
            m_sinAng = static_cast<float>(p.ForwardsX) / 32767.0f;
        } else {
            SetAngle(p.Rotation);
        }
    }
    ComputeCorners();
}

void KoRenderEmitterInstance::TransformCorners(const Mtx toSpace, Vertex* corners)
{
    // The corners are offsets from the particle's centre, so the matrix's translation must stay
    // out. The casts need Vertex to be laid out as three floats, like Vec.
    PSMTXMultVecArraySR(toSpace, reinterpret_cast<const Vec*>(ms_Vtx), reinterpret_cast<Vec*>(corners), 4);
}

// Call it between GXBegin and GXEnd; it sends exactly the four vertices that each quad was counted
// for.
void KoRenderEmitterInstance::SendQuad(const KoParticle& p, const Vertex* corners, bool textured) const
{
    const float u = m_pEmitter->m_UVOffset[0], v = m_pEmitter->m_UVOffset[1];
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(p.Position.x + corners[i].x, p.Position.y + corners[i].y, p.Position.z + corners[i].z);
        if (textured)
            GXTexCoord2f32(u + kCornerU[i], v + kCornerV[i]);
    }
}

// One path per kind: colour per particle (C), texture coordinates (T), quad
// geometry per particle (G). Corners go from camera space into the
// particles' space (the view's inverse, or the model-view's for local
// space) with the rotation and scale only.
template <bool kColour, bool kTexture, bool kGeometry>
void KoRenderEmitterInstance::RenderPath(bool isLocalSpace)
{
    const unsigned short* order = nullptr;
    const uint32_t count = SortParticles(order);
    if (count == 0)
        return;
    const Mtx& toSpace = isLocalSpace ? g_hwCamera.m_HWWorldMatInv : g_hwCamera.m_HWViewMatInv;
    Vertex corners[4];
    // Without varying geometry the corners are transformed once here and reused for each particle;
    // otherwise `draw` redoes them each time.
    if (!kGeometry)
        TransformCorners(toSpace, corners);
    const auto draw = [&](const KoParticle& p) {
        if (kGeometry) {
            ShapeFor(p);
            TransformCorners(toSpace, corners);
        }
        SendQuad(p, corners, kTexture);
    };
    const bool lit = (m_pEmitter->m_uAttributes & KoEmitterInstance::kLit) != 0;
    // The material colour is a register that cannot change inside a primitive, so separate colours
    // or separate birth lights rule out batching.
    if (kColour || (lit && !isLocalSpace)) {
        // A colour per particle: one primitive each.
        for (uint32_t k = 0; k < count; ++k) {
            const KoParticle& p = KoEmitterInstance::Slot(order[k]);
            if (kColour)
                GXSetChanMatColor(GX_COLOR0A0, lit ? Lit(Rgba(p.Colour), Rgba(p.LightColour)) : Rgba(p.Colour));
            else
                GXSetChanMatColor(GX_COLOR0A0, Rgba(p.LightColour));
            GXBegin(GX_QUADS, GX_VTXFMT1, 4);
            draw(p);
            GXEnd();
        }
        return;
    }
    // A batch holds up to 16383 quads, or 65532 vertices, within the 16-bit count. 20000 particles
    // go out as 16383 and then 3617.
    for (uint32_t first = 0; first < count; first += kQuadsPerBegin) {
        const uint32_t batch = std::min(count - first, kQuadsPerBegin);
        GXBegin(GX_QUADS, GX_VTXFMT1, static_cast<uint16_t>(4 * batch));
        for (uint32_t k = first; k < first + batch; ++k)
            draw(KoEmitterInstance::Slot(order[k]));
        GXEnd();
    }
}

// Makes the same choices as RenderPath from the flags at run time, always with one primitive per
// particle. A count of 0 simply skips the loop.
void KoRenderEmitterInstance::Render_PRT_CTG_GENERIC(bool isLocalSpace)
{
    const unsigned short* order = nullptr;
    const uint32_t count = SortParticles(order);
    const Mtx& toSpace = isLocalSpace ? g_hwCamera.m_HWWorldMatInv : g_hwCamera.m_HWViewMatInv;
    const bool lit = (m_pEmitter->m_uAttributes & KoEmitterInstance::kLit) != 0;
    Vertex corners[4];
    if (m_GeomIsStationary)
        TransformCorners(toSpace, corners);
    for (uint32_t k = 0; k < count; ++k) {
        const KoParticle& p = KoEmitterInstance::Slot(order[k]);
        // When neither test holds, the colour that InitEmmiterHW set stays in force for all the
        // quads.
        if (lit && (!isLocalSpace || m_bPPColr))
            GXSetChanMatColor(GX_COLOR0A0, Lit(Rgba(p.Colour), Rgba(p.LightColour)));
        else if (!lit && m_bPPColr)
            GXSetChanMatColor(GX_COLOR0A0, Rgba(p.Colour));
        if (!m_GeomIsStationary) {
            ShapeFor(p);
            TransformCorners(toSpace, corners);
        }
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        SendQuad(p, corners, m_bHasTexture);
        GXEnd();
    }
}
