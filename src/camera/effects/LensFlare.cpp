/*
 * Takes the sun's position from a chunk, builds one render instance per flare sprite and draws
 * them for the current camera. Both loaders pass their payload to LinkChunk, which checks it,
 * stores the sun in static state and has CreateElements make the instances; Unlink deletes them.
 * Render draws nothing until sbEnabled is set, then asks See where the sun falls on the screen and
 * dims the sprites by the ambient light at the camera.
 */
#include "camera/effects/LensFlare.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "camera/KoCameraManager.h"
#include "engine/camera/KoCamera.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoSHSample.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/ForestManager.h"
#include "track/nav/NavData.h"
#include "track/vis/SHSampleManager.h"

sLensFlareElement LensFlare_Imp::sElements[kNumElements];
KoVector4 LensFlare_Imp::sunPosition{0.0f};
float LensFlare_Imp::sFullSunRatio = LensFlare_Imp::kFullSunRatio;
float LensFlare_Imp::sLensScale = 4.0f;
bool LensFlare_Imp::sbWSFlares = true;
bool LensFlare_Imp::sbEnabled = false;

namespace {

struct ElementDef {
    const char* tree;
    float a0, a1, a2, a3;
};

// Rows are indexed by element number, so their order must agree with the constants below. A tree
// may appear twice, as LF_14 and LF_06 do; each row gets its own instance.
constexpr ElementDef kElements[LensFlare_Imp::kNumElements] = {
    {"LF_14", 0.0f, 77.0f, 0.0f, 0.0f},      {"LF_00", 0.0f, 700.0f, 0.0f, 2.0f},
    {"LF_14", 0.0f, 77.0f, 0.0f, 1.0f},      {"LF_13", 0.0f, 77.0f, 0.0f, 0.0f},
    {"LF_04", 0.0f, 15.0f, 0.0f, 1.22f},     {"LF_12", -1.7f, 0.18f, 0.0f, 1.21f},
    {"LF_01", -0.52f, 0.15f, 0.0f, 1.2f},    {"LF_02", -0.47f, 0.15f, 0.0f, 1.19f},
    {"LF_03", -0.15f, 0.15f, 0.0f, 1.18f},   {"LF_05", 0.12f, 0.1f, 0.0f, 1.17f},
    {"LF_06", 0.16f, 0.09f, 0.0f, 1.16f},    {"LF_08", 0.17f, 0.06f, 0.0f, 1.15f},
    {"LF_07", 0.18f, 0.11f, 0.0f, 1.14f},    {"LF_09", 0.21f, 0.12f, 0.0f, 1.13f},
    {"LF_10", 0.27f, 0.05f, 0.0f, 1.12f},    {"LF_11", 0.3f, 0.03f, 0.0f, 1.11f},
    {"LF_06", -0.003f, 1.5f, 0.0f, 1.1f},
};

// The glow: element 0 always, 1 to 3 with the extra sprites; the line from
// 5 on; 9 at full alpha and 16 the flash.
constexpr uint32_t kGlowEnd = 4;
constexpr uint32_t kLineStart = 5;
constexpr uint32_t kLightScaledGlow = 1;
constexpr uint32_t kFullAlphaLine = 9;
constexpr uint32_t kFlash = 16;

constexpr uint32_t kLF1Size = 16;
constexpr uint32_t kLF2Size = 24;

// How far off the screen the sun may be, and the fade towards the edges in
// pixels of a 640 x 480 screen.
constexpr float kMaxScreenX = 1.46875f;
// In pixels from the centre, 1.46875 x 320 is 470, where the horizontal fade in See reaches 0, and
// 1.83333 x 240 is 440.
constexpr float kMaxScreenY = 1.83333f;
constexpr float kRadiansToDegrees = 57.2958f;

float LoadFloatBE(const char* p)
{
    // Assembling single bytes works at any alignment and on any host byte order, and unsigned
    // bytes keep a set top bit from spreading into the higher ones.
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return std::bit_cast<float>(static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                                static_cast<uint32_t>(b[2]) << 8 | b[3]);
}

KoVector3 TransformPoint(const KoVector3& p, const KoMatrix44& m) { return p.MatrixMultiply33(m) + m.m_vTran.AsKoVector3(); }

// The third column of the view's rotation is the camera's z axis in world space; the camera looks
// down its negative z, hence the signs.
KoVector3 Forward(const KoMatrix44& view) { return KoVector3(-view.m_vRowX.z, -view.m_vRowY.z, -view.m_vRowZ.z); }

// The ambient light's brightness at the camera from the lighting samples;
// 0 without navigation or a waypoint.
float BrightnessAt(const KoVector3& position)
{
    const Viff::NavData::Navigation* navigation = Viff::NavData::Navigation::s_pNavigation;
    const Viff::NavData::NavWaypoint* waypoint = navigation != nullptr ? navigation->FindClosestWaypoint(position) : nullptr;
    if (waypoint == nullptr)
        return 0.0f;
    KoSHSample sample{};
    SHSampleManager::sm_pInstance->CreateEstimateFromNearbySamples(waypoint, position, sample);
    // Only the first coefficient of each channel counts, mixed with the usual luma weights. These
    // add up to 1, so three channels of 0.5 give 0.5.
    const float b = 0.299f * sample.m_fCoeffs[0][0] + 0.587f * sample.m_fCoeffs[1][0] + 0.114f * sample.m_fCoeffs[2][0];
    return std::clamp(b, 0.0f, 1.0f);
}

void Draw(sLensFlareElement& e, const KoMatrix44& world, float alpha)
{
    // The instance points at e.world since CreateElements, so writing the matrix here is what
    // moves it. The transforms have to be updated from it before the draw.
    e.world = world;
    if (e.alphaIndex >= 0)
        e.pInstance->SetFloatVal(static_cast<unsigned int>(e.alphaIndex), alpha);
    e.pInstance->UpdateWorldTransforms();
    e.pInstance->Render();
}

} // namespace

const char* LensFlare_Imp::LinkChunk(const char* data, uint32_t size, bool second)
{
    // The payload is big-endian: four position floats from byte 0 and, in the second kind, a
    // four-byte flag at 16 and a float share at 20. Every check must stay ahead of the first
    // assignment, or a refused chunk would leave a half-changed flare.
    if (size < (second ? kLF2Size : kLF1Size))
        return second ? "the chunk is shorter than its 24 bytes" : "the chunk is shorter than its 16 bytes";
    for (uint32_t at = 0; at < 16; at += 4)
        if (!std::isfinite(LoadFloatBE(data + at)))
            return "the sun's position is not a finite number";
    // The negated >= also refuses NaN, which fails every comparison; the finite test is there for
    // infinity.
    if (second && !(LoadFloatBE(data + 20) >= 0.0f && std::isfinite(LoadFloatBE(data + 20))))
        return "the sun's share is not a finite number of 0 or more";
    sunPosition = KoVector4(LoadFloatBE(data), LoadFloatBE(data + 4), LoadFloatBE(data + 8), LoadFloatBE(data + 12));
    if (!second) {
        // Resets what an earlier chunk of the second kind may have set, since the first kind
        // carries neither value.
        sFullSunRatio = kFullSunRatio;
        sbWSFlares = true;
    } else {
        const auto* b = reinterpret_cast<const uint8_t*>(data + 16);
        // Any non-zero byte sets the flag, so its byte order does not matter.
        sbWSFlares = (b[0] | b[1] | b[2] | b[3]) != 0;
        sFullSunRatio = kFullSunRatio * LoadFloatBE(data + 20);
        KoGlobalRenderState::ms_fSunPositionX = sunPosition.x;
        KoGlobalRenderState::ms_fSunPositionY = sunPosition.y;
        KoGlobalRenderState::ms_fSunPositionZ = sunPosition.z;
        KoGlobalRenderState::ms_fSunDispersion = 7.5f;
        KoGlobalRenderState::ms_fSunColourR = 0.96f;
        KoGlobalRenderState::ms_fSunColourG = 0.64f;
        KoGlobalRenderState::ms_fSunColourB = 0.48f;
        KoGlobalRenderState::ms_fSunSize = 100.0f;
    }
    // A missing forest does not refuse the chunk: the sun is already stored, a message is printed
    // and sprites from an earlier chunk stay in place.
    CreateElements();
    return nullptr;
}

void LensFlare_Imp::CreateElements()
{
    const ForestHeader* header = g_forestManager.FindForest(Hash("LensFlare.Forest"), 0u);
    if (header == nullptr || header->m_pForest.get() == nullptr) {
        DebugTTYPrint(tty::kGraphics, "Lens flare: no LensFlare.Forest\n");
        return;
    }
    Unlink(); // a second chunk replaces the first's sprites
    const KoRenderForest& forest = *header->m_pForest.get();
    for (uint32_t i = 0; i < kNumElements; ++i) {
        const KoRenderTree* tree = forest.GetTree(Hash(kElements[i].tree));
        // The slot stays disabled and Render passes over it, so one missing tree costs only its
        // own sprite.
        if (tree == nullptr)
            continue;
        sLensFlareElement& e = sElements[i];
        e.args = KoVector4(kElements[i].a0, kElements[i].a1, kElements[i].a2, kElements[i].a3);
        e.pInstance = tree->CreateInstance(Hash("LensFlare"), true);
        // The address lies in the static array, so it holds for as long as the instance lives.
        e.pInstance->m_pWorldTransform = &e.world;
        e.alphaIndex = tree->GetFloatPropertyIndex(Hash("alpha"));
        e.bEnabled = true;
    }
    // Set even if some trees were missing, because Unlink releases the instances only while this
    // is true.
    sbEnabled = true;
}

void LensFlare_Imp::Unlink()
{
    // Lets a second call pass without effect, as when both loaders unlink the one flare they
    // share.
    if (!sbEnabled)
        return;
    sbEnabled = false;
    for (sLensFlareElement& e : sElements) {
        delete e.pInstance;
        e.pInstance = nullptr;
        e.bEnabled = false;
    }
}

const char* LensFlareLoader::Link(char* data, uint32_t dataSize, void*, uint32_t) const
{
    const char* why = LensFlare_Imp::LinkChunk(data, dataSize, false);
    if (why != nullptr)
        DebugTTYPrint(tty::kSystem, "Lens flare chunk LF 1 of %u bytes refused: %s\n", dataSize, why);
    return why;
}

void LensFlareLoader::Unlink(char*, uint32_t) const { LensFlare_Imp::Unlink(); }

const char* LensFlareLoader2::Link(char* data, uint32_t dataSize, void*, uint32_t) const
{
    const char* why = LensFlare_Imp::LinkChunk(data, dataSize, true);
    if (why != nullptr)
        DebugTTYPrint(tty::kSystem, "Lens flare chunk LF 2 of %u bytes refused: %s\n", dataSize, why);
    return why;
}

void LensFlareLoader2::Unlink(char*, uint32_t) const { LensFlare_Imp::Unlink(); }

void RegisterCameraChunkHandlers(KViffLoader& loader)
{
    // Both kinds write the same static flare: the one linked last replaces the other, and
    // unlinking either releases the sprites.
    loader.RegisterChunkHandler<LensFlareLoader>(ChunkId("LF 1"));
    loader.RegisterChunkHandler<LensFlareLoader2>(ChunkId("LF 2"));
}

// Between its limits the factor rises three times as fast as the brightness: 0.5 gives 0.75.
float LensFlare::LightFactor(float brightness) { return std::min(1.0f, 3.0f * std::max(0.0f, brightness - 0.25f)); }

LensFlareView LensFlare::See(const KoVector3& sun, const KoMatrix44& view, const KoMatrix44& projection)
{
    LensFlareView seen;
    const KoVector3 c = TransformPoint(sun, view);
    // A sun behind the camera or level with it is not seen; the test also keeps the divisions
    // below away from zero.
    if (c.z >= 0.0f)
        return seen;
    // Only the diagonal terms are used, which takes a projection centred on the view axis. A term
    // of 1.5 with c.x = 2 and c.z = -4 gives sx = 0.75.
    seen.sx = projection.m_vRowX.x * c.x / -c.z;
    seen.sy = projection.m_vRowY.y * c.y / -c.z;
    if (std::abs(seen.sx) > kMaxScreenX || std::abs(seen.sy) > kMaxScreenY)
        return seen;
    seen.visible = true;
    const float px = 320.0f * seen.sx;
    const float py = 240.0f * seen.sy;
    float r = 0.99f;
    // Beyond 100 pixels the horizontal fade replaces 0.99, while the vertical one multiplies
    // whatever is there. At px = 285 the first is 185/370 = 0.5; with py = 350 the second is
    // 170/340 = 0.5, leaving 0.25.
    if (px < -100.0f)
        r = (470.0f + px) / 370.0f;
    if (px > 100.0f)
        r = (470.0f - px) / 370.0f;
    if (py < -100.0f)
        r *= (520.0f + py) / 340.0f;
    if (py > 100.0f)
        r *= (520.0f - py) / 340.0f;
    seen.edgeFade = r;

    const KoVector3 eye = view.GetInverse().m_vTran.AsKoVector3();
    seen.facing = (sun - eye).GetNormalised().DotProduct(Forward(view).GetNormalised()).v;
    // The flash starts from the edge fade, held to 0.4, and gains once the cosine passes 0.92: at
    // 0.97 it adds 0.34 for 0.74 in all, and looking straight at the sun gives 0.944. A fade of
    // exactly 0 gets no gain.
    float f = std::min(r, 0.4f);
    if (seen.facing > 0.92f && f != 0.0f)
        f += 6.8f * (seen.facing - 0.92f);
    seen.flash = std::min(f, 0.999f);
    return seen;
}

void LensFlare::Render(unsigned int)
{
    if (!LensFlare_Imp::sbEnabled)
        return;
    KoCamera* camera = KoCameraManager::GetCurrentCamera(-1);
    if (camera == nullptr)
        return;
    camera->BringUpToDate();
    const KoMatrix44& view = camera->m_ViewMat;
    const KoMatrix44& projection = camera->m_ProjMat;
    const KoVector3 sun = LensFlare_Imp::sunPosition.AsKoVector3();
    const LensFlareView seen = See(sun, view, projection);
    if (!seen.visible)
        return;
    const KoMatrix44 inverse = view.GetInverse();
    const KoVector3 eye = inverse.m_vTran.AsKoVector3();
    const KoVector3 forward = Forward(view).GetNormalised();
    // Sampled at the camera and not at the sun, so the flare dims as the camera enters a dark
    // place. Without a waypoint the light is 0, which takes the line's alpha to 0 as well.
    const float light = LightFactor(BrightnessAt(eye));

    // The glow: camera-facing sprites at the sun.
    for (uint32_t i = 0; i < kGlowEnd; ++i) {
        sLensFlareElement& e = LensFlare_Imp::sElements[i];
        if (!e.bEnabled || (i != 0 && !LensFlare_Imp::sbWSFlares))
            continue;
        const KoVector3 at = sun + forward * e.args.w;
        const float m = i == kLightScaledGlow ? light : 1.0f;
        // The a2 branch grows with distance to hold the size on the screen. Every glow row in the
        // table has a2 at 0, so they take a1 as a world size, 77 for element 0.
        const float size = e.args.z > e.args.y ? m * e.args.z * (at - eye).GetLength().v : m * e.args.y;
        // The inverse view turns the sprite to face the camera. Its translation, the camera's own
        // position, is then replaced by the sprite's.
        KoMatrix44 world = inverse;
        world.m_vRowX *= KoVector4(size);
        world.m_vRowY *= KoVector4(size);
        world.m_vRowZ *= KoVector4(size);
        world.SetTranslation(at);
        Draw(e, world, i == kLightScaledGlow ? light : 1.0f);
    }

    // The line through the centre, each sprite at its depth in front of the
    // camera so that it projects to a0 times the sun's screen position.
    const float px = projection.m_vRowX.x;
    const float py = projection.m_vRowY.y;
    // The vertical field of view in degrees: a py of 1 gives 90, and k is then 1.44 at the default
    // lens scale of 4.
    const float fov = 2.0f * std::atan(1.0f / py) * kRadiansToDegrees;
    const float k = fov * 0.01f * LensFlare_Imp::sLensScale * 0.4f;
    const float lineAlpha = 0.65f * seen.edgeFade * light;
    for (uint32_t i = kLineStart; i < LensFlare_Imp::kNumElements; ++i) {
        sLensFlareElement& e = LensFlare_Imp::sElements[i];
        if (!e.bEnabled)
            continue;
        const float a0 = e.args.x, a3 = e.args.w;
        // Multiplying by the depth a3 cancels the perspective shrink, so a1 alone sets the
        // relative sizes on screen. The depths fall from 1.21 to 1.1, each sprite a little nearer
        // than the one before.
        const float scale = k * e.args.y * a3;
        KoMatrix44 local = KoMatrix44Constants::IDENTITY();
        local.m_vRowX.x = local.m_vRowY.y = local.m_vRowZ.z = scale;
        // For element 6, a0 is -0.52 and a3 is 1.2. With sx = 0.5 and px = 1.5, x becomes -0.208,
        // which projects to 1.5 x -0.208 / 1.2 = -0.26, the same as a0 times sx.
        local.SetTranslation(KoVector3(a0 * a3 * seen.sx / px, a0 * a3 * seen.sy / py, -a3));
        KoMatrix44 world;
        // The local placement is in camera space, so the inverse view must come second to carry it
        // into the world.
        world.SetMul(local, inverse);
        const float alpha = i == kFullAlphaLine ? seen.edgeFade * light : i == kFlash ? seen.flash * light : lineAlpha;
        Draw(e, world, alpha);
    }
}
