/*
 * Blends the fog, bloom and exposure presets for the place where a view's camera stands and writes
 * the results out for rendering. SetupEffects finds the location once and hands it to the three
 * controllers, and each sums its presets through Blend with their levels as weights. The sums are
 * not divided by the total level, so they are true averages only where the levels add up to 1. Fog
 * goes to globals that all views share, while bloom and exposure go to the view's own entry in
 * PostEffect::sm_vp.
 */
#include "camera/BKTCameraPostProcessController.h"

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "engine/camera/KoCamera.h"
#include "engine/effects/PostEffect.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/VornHash.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"

using Viff::NavData::Navigation;
using Viff::NavData::NavWaypoint;

namespace {

constexpr float kDefaultFarClipPlane = 10000.0f;

KoVector4 Lerp(const KoVector4& a, const KoVector4& b, float t) { return a + (b - a) * KoVector4(t); }

} // namespace

void FogController::SetupFog(uint32_t, const PostProcessLocation& at)
{
    if (m_numAttributeDefinitions == 0)
        return;
    FogParameters fog{};
    Blend(
        at,
        [](const PostProcessLocation& l, uint32_t name) {
            // The tracker's level wins when there is a tracker. Blend asks for levels only when
            // the location has a tracker or a waypoint, so the waypoint is not null on the other
            // branch.
            return l.tracker != nullptr ? l.tracker->GetFogLevel(name) : l.waypoint->GetFogLevel(name);
        },
        [&fog](float w, const Definition& d) {
            // Each visit adds its share: start distances 100 and 200 at levels 0.75 and 0.25 give
            // 75 + 50 = 125.
            fog.m_startDistance += w * d.m_data.m_startDistance;
            fog.m_endDistance += w * d.m_data.m_endDistance;
            fog.m_startDensity += w * d.m_data.m_startDensity;
            fog.m_endDensity += w * d.m_data.m_endDensity;
            fog.r += w * d.m_data.r;
            fog.g += w * d.m_data.g;
            fog.b += w * d.m_data.b;
            fog.m_farClipPlane += w * d.m_data.m_farClipPlane;
        });
    // There is one set of fog values, not one per view, so each call replaces what the previous
    // view's call wrote.
    KoGlobalRenderState::ms_fFogStartDistance = fog.m_startDistance;
    KoGlobalRenderState::ms_fFogEndDistance = fog.m_endDistance;
    KoGlobalRenderState::ms_fFogStartDensity = fog.m_startDensity;
    KoGlobalRenderState::ms_fFogEndDensity = fog.m_endDensity;
    KoGlobalRenderState::ms_fFogRed = fog.r;
    KoGlobalRenderState::ms_fFogGreen = fog.g;
    KoGlobalRenderState::ms_fFogBlue = fog.b;
    // The default replaces a blended sum of zero, not a single preset's zero: far planes 0 and
    // 4000 at level 0.5 each give 2000.
    const float farPlane = fog.m_farClipPlane > 0.0f ? fog.m_farClipPlane : kDefaultFarClipPlane;
    KoGlobalRenderState::ms_fFarClipPlaneDistance = farPlane;
    if (KoGlobalRenderState::ms_pFarClipPlaneDistance != nullptr)
        *KoGlobalRenderState::ms_pFarClipPlaneDistance = farPlane;
}

void BloomController::SetupBloom(uint32_t view, const PostProcessLocation& at)
{
    if (m_numAttributeDefinitions == 0)
        return;
    BloomParameters bloom{};
    // The blend only adds, so these two must start at zero or their initial values would be
    // counted in the result.
    bloom.m_fDimBloomSaturation = bloom.m_fBrightBloomSaturation = 0.0f;
    Blend(
        at,
        [](const PostProcessLocation& l, uint32_t name) {
            return l.tracker != nullptr ? l.tracker->GetBloomLevel(name) : l.waypoint->GetBloomLevel(name);
        },
        [&bloom](float w, const Definition& d) {
            const KoVector4 k(w);
            bloom.m_vDimFakeBloomBrightnessThreshold += k * d.m_data.m_vDimFakeBloomBrightnessThreshold;
            bloom.m_vDimFakeBloomMultiplier += k * d.m_data.m_vDimFakeBloomMultiplier;
            bloom.m_vDimBloomPersistence += k * d.m_data.m_vDimBloomPersistence;
            bloom.m_vBrightFakeBloomBrightnessThreshold += k * d.m_data.m_vBrightFakeBloomBrightnessThreshold;
            bloom.m_vBrightFakeBloomMultiplier += k * d.m_data.m_vBrightFakeBloomMultiplier;
            bloom.m_vBrightBloomPersistence += k * d.m_data.m_vBrightBloomPersistence;
            bloom.m_fLowerThreshold += w * d.m_data.m_fLowerThreshold;
            bloom.m_fUpperThreshold += w * d.m_data.m_fUpperThreshold;
            bloom.m_fDimBloomSaturation += w * d.m_data.m_fDimBloomSaturation;
            bloom.m_fBrightBloomSaturation += w * d.m_data.m_fBrightBloomSaturation;
            // A flag cannot be averaged: one visited preset that has it set turns it on, whatever
            // its weight.
            bloom.m_bFakeBloom = bloom.m_bFakeBloom || d.m_data.m_bFakeBloom;
        });
    // sm_vp has no entry for a view past the viewport count, so such a view must stop before the
    // table is indexed.
    if (view >= static_cast<uint32_t>(PostEffect::kNumViewports))
        return;
    // No scene brightness is measured: at 0 the dim set holds unless the
    // thresholds lie below it.
    constexpr float kBrightness = 0.0f;
    float t = 0.0f;
    // With thresholds 0.2 and 0.8 the first test holds and t is 0, all dim; with -1 and 1 the last
    // branch gives (0 + 1) / 2 = 0.5. That branch is reached only when the lower threshold is
    // below the brightness and the upper one above it, so the divisor is positive.
    if (kBrightness <= bloom.m_fLowerThreshold)
        t = 0.0f;
    else if (kBrightness >= bloom.m_fUpperThreshold)
        t = 1.0f;
    else
        t = (kBrightness - bloom.m_fLowerThreshold) / (bloom.m_fUpperThreshold - bloom.m_fLowerThreshold);
    sViewportSettings& vp = PostEffect::sm_vp[view];
    vp.vFakeBloomBrightnessThreshold =
        Lerp(bloom.m_vDimFakeBloomBrightnessThreshold, bloom.m_vBrightFakeBloomBrightnessThreshold, t);
    vp.vFakeBloomMultiplier = Lerp(bloom.m_vDimFakeBloomMultiplier, bloom.m_vBrightFakeBloomMultiplier, t);
    vp.vBloomPersistence = Lerp(bloom.m_vDimBloomPersistence, bloom.m_vBrightBloomPersistence, t);
    vp.bFakeBloom = bloom.m_bFakeBloom;
}

void ExposureController::SetupExposure(uint32_t view, const PostProcessLocation& at, uint32_t)
{
    if (m_numAttributeDefinitions == 0)
        return;
    // Running sums, hence the zero start: contrasts 1.0 and 1.5 at level 0.5 each give 1.25.
    float contrast = 0.0f, bias = 0.0f, saturation = 0.0f;
    Blend(
        at,
        [](const PostProcessLocation& l, uint32_t name) {
            return l.tracker != nullptr ? l.tracker->GetExposureLevel(name) : l.waypoint->GetExposureLevel(name);
        },
        [&](float w, const Definition& d) {
            contrast += w * d.m_data.m_fContrastMultiplier;
            bias += w * d.m_data.m_fBrightnessBias;
            saturation += w * d.m_data.m_fSaturation;
        });
    if (view >= static_cast<uint32_t>(PostEffect::kNumViewports))
        return;
    sViewportSettings& vp = PostEffect::sm_vp[view];
    vp.vContrastMultiplier = KoVector4(contrast);
    vp.vBrightnessBias = KoVector4(bias);
    vp.fFinalOutputSaturation = saturation;
}

PostProcessLocation BKTCameraPostProcessController::FindLocation(uint32_t view)
{
    PostProcessLocation at;
    const Navigation* navigation = Navigation::s_pNavigation;
    // The empty location returned here makes Blend fall back to the "Default" preset.
    if (navigation == nullptr || view >= KoCameraManager::kMaxViews)
        return at;
    KoCamera* camera = KoCameraManager::ms_Cameras[view];
    // The check above covers KoCameraManager's limit only; the racer table has its own, and a view
    // beyond it counts as having no racer.
    const Racer* racer = view < BKTCameraManager::kMaxViews ? BKTCameraManager::ms_pRacers[view] : nullptr;
    // The racer's tracker stands for the view only while a chase camera is up. Other cameras may
    // be far from the racer, so they are placed by their own position below.
    if (racer != nullptr && camera != nullptr && camera->m_Type == RacerCamera::kCameraType && racer->m_pControl != nullptr) {
        at.tracker = &racer->m_pControl->m_RacingLineTracker;
        at.waypoint = at.tracker->m_locationCurrent.GetWaypoint();
    }
    // Also reached when the tracker has no current waypoint. The tracker stays set in that case,
    // and the controllers still take their levels from it.
    if (at.waypoint == nullptr && camera != nullptr) {
        // The position is read straight from the field below, so pending changes to the camera
        // have to be worked in first.
        if (camera->m_Dirty)
            camera->Clean();
        if (camera->m_projectDirty)
            camera->UpdateProjection();
        at.waypoint = navigation->FindClosestWaypoint(camera->m_Position);
    }
    return at;
}

void BKTCameraPostProcessController::SetupEffects(uint32_t view)
{
    const PostProcessLocation at = FindLocation(view);
    FogController::SetupFog(view, at);
    BloomController::SetupBloom(view, at);
    ExposureController::SetupExposure(view, at, m_uOverrideExposureSetting);
}

void BKTCameraPostProcessController::DisableEffects()
{
    // Zeroing the counts is enough, because Blend and the definition lookups stop at the count;
    // the old entries stay in the tables until AddDefinition overwrites them from slot 0. The
    // tables are static, so this affects every view at once.
    FogController::m_numAttributeDefinitions = 0;
    BloomController::m_numAttributeDefinitions = 0;
    ExposureController::m_numAttributeDefinitions = 0;
}
