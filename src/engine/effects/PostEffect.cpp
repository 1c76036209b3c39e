/*
 * Keeps the post-effect settings of four viewports and wraps the drawing of each one. Initalise
 * fills the settings and creates the two collectors that all viewports share. RenderViewportStart
 * then makes the collectors current and publishes contrast and brightness, RenderViewportPreAlpha
 * runs the back end's step before the alpha drawing, and RenderViewportEnd hands settings and
 * collectors to the back end's final passes.
 */
#include "engine/effects/PostEffect.h"

#include <algorithm>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/effects/KoPostEffectWii.h"
#include "engine/effects/KoRaceHooks.h"
#include "engine/material/KoColourUtils.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoPrimCollector.h"

sViewportSettings PostEffect::sm_vp[PostEffect::kNumViewports];
KoBloomPrimCollector* PostEffectData::sm_pBloomCollector = nullptr;
KoRefractionPrimCollector* PostEffectData::sm_pRefractionCollector = nullptr;

namespace {

// A list filled exactly to its limit already counts as full, because nothing more would fit. A
// null collector does not.
bool AtCapacity(const IPrimCollector* collector)
{
    return collector != nullptr && collector->m_RenderList.m_uMaxNodesUsed >= collector->m_RenderList.m_uMaxNodeCount;
}

bool ValidView(int view) { return view >= 0 && view < PostEffect::kNumViewports; }

} // namespace

// Overwrites whatever the controllers had set in all viewports. The radial blur fields are left
// alone, so they stay zero from static storage until something else sets them.
void PostEffect::SetDefaults()
{
    for (sViewportSettings& vp : sm_vp) {
        vp.vFakeBloomBrightnessThreshold = KoVector4(0.7f, 0.7f, 0.7f, 0.7f);
        vp.vFakeBloomMultiplier = KoVector4(16.0f, 16.0f, 16.0f, 16.0f);
        vp.vBloomPersistence = KoVector4(0.125f, 0.125f, 0.125f, 0.125f);
        for (KoVector4& amount : vp.vBloomAmounts)
            amount = KoVector4(1.0f, 1.0f, 1.0f, 1.0f);
        vp.vContrastMultiplier = KoVector4(1.0f, 1.0f, 1.0f, 1.0f);
        vp.vBrightnessBias = KoVector4(0.0f, 0.0f, 0.0f, 0.0f);
        vp.fFinalOutputSaturation = 0.99f;
        vp.bFakeBloom = false;
    }
}

// A repeated call resets the settings but keeps the existing collectors, so pointers to them stay
// valid.
void PostEffect::Initalise()
{
    SetDefaults();
    if (PostEffectData::sm_pBloomCollector == nullptr)
        PostEffectData::sm_pBloomCollector = new KoBloomPrimCollector(PostEffectData::kCollectorNodes);
    if (PostEffectData::sm_pRefractionCollector == nullptr)
        PostEffectData::sm_pRefractionCollector = new KoRefractionPrimCollector(PostEffectData::kCollectorNodes);
}

// Empties only the lists; the collectors and their chain remain. It may run before Initalise, when
// both are still null.
void PostEffect::ClearCollectors()
{
    if (PostEffectData::sm_pBloomCollector != nullptr)
        PostEffectData::sm_pBloomCollector->m_RenderList.Clear();
    if (PostEffectData::sm_pRefractionCollector != nullptr)
        PostEffectData::sm_pRefractionCollector->m_RenderList.Clear();
}

void PostEffect::RenderViewportStart(int view)
{
    if (!ValidView(view))
        return;
    KoBloomPrimCollector* bloom = PostEffectData::sm_pBloomCollector;
    KoRefractionPrimCollector* refraction = PostEffectData::sm_pRefractionCollector;
    // Primitives are offered to bloom first, with refraction next and last in the chain. Without
    // both collectors the current one is left unchanged.
    if (bloom != nullptr && refraction != nullptr) {
        KoGlobalRenderState::ms_pCurrentPrimCollector = bloom;
        bloom->m_pNext = refraction;
        refraction->m_pNext = nullptr;
    }
    RenderSet4OpaqueBlending();
    const sViewportSettings& vp = sm_vp[view];
    KoGlobalRenderState::ms_vViewportContrastMultiplier = vp.vContrastMultiplier;
    KoGlobalRenderState::ms_vViewportBrightnessBias = vp.vBrightnessBias;
    // The vectors above are stored as set, but these single values are held to 0..1: a brightness
    // of 1.3 is stored as 1 and -0.2 as 0.
    KoGlobalRenderState::ms_fViewportContrastMultiplier =
        std::clamp(KoColourUtils::ColourToBrightness(vp.vContrastMultiplier), 0.0f, 1.0f);
    KoGlobalRenderState::ms_fViewportBrightnessBias =
        std::clamp(KoColourUtils::ColourToBrightness(vp.vBrightnessBias), 0.0f, 1.0f);
}

void PostEffect::RenderViewportPreAlpha(int view)
{
    // The view is checked first because it indexes the back end's table below.
    if (!ValidView(view) || !RaceFunctions::RaceInitialised())
        return;
    KoCamera* camera = AppFunctions::GetViewCamera(static_cast<uint32_t>(view));
    if (camera != nullptr)
        KoPostEffectsWii::ms_PostEffect[view].PreAlpha(camera);
}

// Uses the current camera, not the camera looked up for `view`, so the caller must have made the
// right one current. When Render returns false, the capacity messages and the render target reset
// still happen.
bool PostEffect::RenderViewportEnd(int view)
{
    KoBloomPrimCollector* bloom = PostEffectData::sm_pBloomCollector;
    KoRefractionPrimCollector* refraction = PostEffectData::sm_pRefractionCollector;
    if (!ValidView(view) || bloom == nullptr || refraction == nullptr)
        return false;
    KoCamera* camera = AppFunctions::GetCurrentCamera();
    camera->BringUpToDate();
    const KoVector3& eye = camera->m_Position;
    const KoVector4 cameraPos(eye.x, eye.y, eye.z, 1.0f);
    sViewportSettings& vp = sm_vp[view];
    const bool result = KoPostEffectsWii::ms_PostEffect[view].Render(
        vp.bFakeBloom, &vp.vFakeBloomBrightnessThreshold, &vp.vFakeBloomMultiplier, &vp.vBloomPersistence,
        vp.vBloomAmounts, &vp.vContrastMultiplier, &vp.vBrightnessBias, vp.fFinalOutputSaturation, cameraPos, bloom,
        refraction);
    const KoDebugPrintColour white{255, 255, 255, 255};
    if (AtCapacity(bloom))
        KoDebugPrint(5, 11, white, "Bloom prim Collector has maxxed out! needs capacity increasing!");
    if (AtCapacity(refraction))
        KoDebugPrint(5, 12, white, "Refraction prim Collector has maxxed out! needs capacity increasing!");
    KoGlobalRenderState::SetRenderTarget(nullptr);
    return result;
}
