// What an item shows each frame: its model prepared with the track's
// lighting samples and drawn, and the developer views over it.
#include <algorithm>
#include <cmath>

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemProfile.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/services/RacerToolServices.h"
#include "resources/setup/ItemSetup.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/circuit/RaceSwitches.h"
#include "track/vis/SHSampleManager.h"

// Both views are off by default and, being static, switch for all items at once.
bool Item::ms_bDebugRender_AllItemTrackers = false;
bool Item::ms_bDebugRender_ItemProfile = false;

namespace {

// The light manager draws without a lighting sample.
void ResetItemLighting()
{
    // Leaves the sample pointer alone: turning the sampled lighting off and putting the brightness
    // back to 1 is enough.
    KoLightManager::ms_bPCRT_SH_Enabled = false;
    KoLightManager::ms_fPCRT_ParticleBrightness = 1.0f;
}

// Labels fade out over this depth, in metres.
constexpr float kLabelFadeDepth = 200.0f;
// The debug text grid over the 640 x 480 screen.
constexpr float kColumnsPerPixel = 80.0f / 640.0f;
constexpr float kRowsPerPixel = 59.0f / 480.0f;

} // namespace

// Decides whether the model needs a new pose this frame, then sets the light manager up from the
// item's surroundings before passing the model its interpolation. The order matters, because that
// lighting state is global and shared by all that is drawn.
void Item::PrepareForRendering(const KoFloatInVec& interpolation)
{
    // Read before the flag is cleared, since it is a request for one frame only. It lets an
    // inactive item through, and also one whose pose would otherwise be kept.
    const bool forced = Get(kForcePrepareForRenderThisFrame);
    if (!GetFlag(kActive) && !forced)
        return;
    Set(kForcePrepareForRenderThisFrame, false);
    BKTDynamicObject* model = m_pDynObjectModel;
    if (model == nullptr)
        return;
    // A model that neither animates nor moves keeps last frame's pose; one
    // riding on a racer turns with it even where it stays put.
    if (!forced && !model->IsAnimating() && model->m_vPosition == model->m_vOldPosition &&
        m_pAttachedToWorldMatrix == nullptr)
        return;
    KoFloatInVec t = interpolation;
    // Stretches one interpolation over two logic frames: odd frames cover the first half and even
    // frames the second. A value of 0.6 becomes 0.3 on an odd frame and 0.8 on an even one.
    if (GetFlag(kHalfSpeed)) {
        t = t * 0.5f;
        if (GameTime::ms_uiLogicFrameCount % 2 == 0)
            t = t + 0.5f;
    }

    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    // Searched for once and then kept, so a moving item would go on using its first waypoint. That
    // is why the tracker's current link, when there is one, takes over below.
    if (m_pNearestWaypoint == nullptr && nav != nullptr)
        m_pNearestWaypoint = nav->FindClosestWaypoint(m_vPosition);
    const Viff::NavData::NavWaypoint* waypoint = m_pNearestWaypoint;
    if (m_pNavTracker != nullptr)
        if (const NavRacingLineLocation* at = m_pNavTracker->GetBestValidLocation(); at != nullptr && at->m_pLink != nullptr)
            waypoint = at->m_pLink->m_pTo.get();
    if (waypoint != nullptr) {
        if (!Get(kPrecachedSH)) {
            SHSampleManager::sm_pInstance->CreateEstimateFromNearbySamples(waypoint, m_vPosition, m_CurrentSHSample,
                                                                           &m_fSHParticleBrightness);
            // A static item keeps its first sample for good.
            if (GetFlag(kIsStatic) && !Get(kFollowingValidParentLocatorInstance))
                Set(kPrecachedSH, true);
        }
        using State = KoGlobalRenderState;
        // The floor keeps items from going black in dark places. The multiplayer adjustment then
        // scales before it adds its bias, and caps the result at 1.
        float brightness = std::max(m_fSHParticleBrightness, State::ms_fSHMinItemBrightness);
        if (State::ms_bPostEffectMultiplayerHackEnabled)
            brightness =
                std::min(brightness * State::ms_fViewportContrastMultiplier + State::ms_fViewportBrightnessBias, 1.0f);
        // The light manager is given a pointer to the item's own sample, not a copy, so the item
        // has to outlive its use.
        KoLightManager::ms_pPCRT_SHSample = &m_CurrentSHSample;
        KoLightManager::ms_fPCRT_ParticleBrightness = brightness;
        KoLightManager::ms_bPCRT_SH_Enabled = true;
        if (model->m_pInstance != nullptr) {
            // Doubled before the cap, so a brightness of 0.25 gives a grey of 127 and anything
            // from 0.5 up gives the full 255.
            const auto g = static_cast<uint8_t>(255.0f * std::min(2.0f * brightness, 1.0f));
            model->m_pInstance->m_platformInstanceData.m_InstanceColorGain = GXColor{g, g, g, 255};
        }
    } else {
        ResetItemLighting();
    }
    model->PrepareForRendering(t, 0);
}

void Item::Render()
{
    if (!GetFlag(kVisible))
        return;
    // Comes before the model check, so an item without a model still shows its label and axes. A
    // hidden item shows neither.
    RenderDeveloperViews();
    BKTDynamicObject* model = m_pDynObjectModel;
    if (model == nullptr)
        return;
    ResetItemLighting();
    bool draw = true;
    if (Get(kDontRenderForLaunchingRacer)) {
        // Out of the launching racer's own view, so it does not fill it.
        const uint32_t launcherView = m_pLaunchRacer != nullptr ? BKTCameraManager::GetViewNumberFromRacer(m_pLaunchRacer)
                                                                : BKTCameraManager::kNoView;
        // With the launcher in view 1, the item is drawn in view 0 and skipped in view 1. With the
        // flag set but no launch racer, it is drawn in no view.
        draw = m_pLaunchRacer != nullptr && KoCameraManager::ms_CurrentView != launcherView;
    }
    if (draw)
        model->Render();
    // Repeated after the draw so that whatever is drawn next does not inherit lighting state from
    // this model.
    ResetItemLighting();
}

void Item::RenderDeveloperViews()
{
    if (ms_bDebugRender_AllItemTrackers && m_pNavTracker != nullptr)
        m_pNavTracker->OnRenderDebug();
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    if (ms_bDebugRender_ItemProfile && RacerRaceServices::Get().GetScreenPositionAndDepth(m_vPosition, x, y, depth)) {
        // A label at 50 metres has a fade of 0.75 and an alpha of 191, and from 200 metres on it
        // is fully transparent.
        const float fade = std::clamp(1.0f - depth / kLabelFadeDepth, 0.0f, 1.0f);
        const KoDebugPrintColour colour{255, 255, 255, static_cast<uint8_t>(255.0f * fade)};
        // Pixels become text cells, with the fraction dropped: the screen centre at 320, 240 lands
        // on column 40, row 29.
        const int column = static_cast<int>(x * kColumnsPerPixel);
        const int row = static_cast<int>(y * kRowsPerPixel);
        const char* profile = m_pItemProfile != nullptr ? m_pItemProfile->m_szModelTreeName : "";
        KoDebugPrint(column, row, colour, "0x%8.8x %s%s", m_uUniqueID, profile,
                     Get(kItemProfileFromTreeNameHash) ? " (tree)" : " (item)");
        if (const BaseSetup* setup = m_pSetupObject; setup != nullptr) {
            if (setup->m_szUniqueObjectNameString != nullptr)
                KoDebugPrint(column, row + 1, colour, "ItemNameString: %s", setup->m_szUniqueObjectNameString);
            else
                KoDebugPrint(column, row + 1, colour, "ItemNameHash: %u", setup->m_uUniqueObjectNameHash);
        }
    }
    if (RaceSwitches::g_bShowDebugData && !RacerToolServices::Get().IsDebugMenuShown()) {
        DrawAxes(1.0f);
        // The extents are half sizes measured from the position. The box stays aligned to the
        // world and does not turn with the item, unlike the axes.
        if (RaceSwitches::g_bShowLogicCollisionExtents)
            Debug_DrawAabb3D(m_vPosition - m_vCollisionExtents, m_vPosition + m_vCollisionExtents, 0xFFFF00FFu);
    }
}

void Item::DrawAxes(float length)
{
    const KoMatrix44& frame = GetWorldTransform();
    constexpr uint32_t kColours[] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu};
    // The rows of the world transform are the item's own axes, so the lines show which way it
    // faces. They are not normalised, so any scale in the transform changes their length.
    const KoVector3 axes[] = {frame.GetRowX().AsKoVector3(), frame.GetRowY().AsKoVector3(),
                              frame.GetRowZ().AsKoVector3()};
    for (int k = 0; k < 3; ++k)
        Debug_DrawLine3D(m_vPosition, m_vPosition + axes[k] * length, kColours[k], kColours[k]);
}
