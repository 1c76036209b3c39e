/*
 * Runs a particle system of snow for each view and sets its strength from the snow level of a
 * waypoint. Each frame PrepareForRendering compares the view's camera with the one last reset for,
 * resets the view when they differ, and hands the current level to the system. ResetSnow uses the
 * same comparison to put off a reset. Render only queues a callback for the current view; the
 * drawing happens when a collector calls RenderCallback. Init must run before any of this has an
 * effect, and Cleanup ends it.
 */
#include "camera/effects/SnowManager.h"

#include <algorithm>

#include "camera/BKTCameraManager.h"
#include "camera/CameraGameServices.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "engine/camera/KoCamera.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderList.h"
#include "racer/Racer.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"

namespace {
constexpr float kLookAhead = 70.0f; // where a free camera's snow level is read
constexpr uint32_t kSnowLayer = 180;
} // namespace

SnowManager& SnowManager::Instance()
{
    static SnowManager manager;
    return manager;
}

// One player gets 2000 particles, three get 666 a view and four get 500. The lower bound of 1
// avoids dividing by zero.
uint32_t SnowManager::ParticlesPerView(uint32_t players) { return kAllParticles / std::max(1u, players); }

void SnowManager::Init()
{
    Cleanup();
    const uint32_t players = BKTCameraManager::ms_uNumPlayers;
    // Three players take the full set of views, the spare one with its own 666 particles; no
    // players take the full set too.
    m_uNumViews = players == 1 || players == 2 ? players : BKTCameraManager::kMaxViews;
    m_fMaxFadeIn = 200.0f;
    m_fMinFadeIn = 150.0f;
    m_fMaxFadeOut = m_fMinFadeOut = 0.0f;
    m_pViewData = new ViewData[m_uNumViews];
    for (uint32_t v = 0; v < m_uNumViews; ++v) {
        ViewData& data = m_pViewData[v];
        data.m_Snow.Init("snowflake.Forest", ParticlesPerView(players), KoVector3(0.0f, -3.0f, 0.0f), m_fMaxFadeIn,
                         0.75f, 1.0f, 1.0f, 1.0f, 0.7f, v);
        data.m_pCamera = KoCameraManager::ms_Cameras[v];
        data.m_Snow.Activate();
        data.m_uView = v;
    }
}

void SnowManager::Cleanup()
{
    delete[] m_pViewData;
    m_pViewData = nullptr;
    m_uNumViews = 0;
}

bool SnowManager::TrackHasSnow()
{
    const Circuit* circuit = CameraGameServices::Get().GetCircuit();
    const TrackSetup* setup = circuit != nullptr ? circuit->GetTrackSetup() : nullptr;
    return setup != nullptr && setup->m_bEnableSnow;
}

const Viff::NavData::NavWaypoint* SnowManager::FindWaypoint(KoCamera& camera)
{
    // The type check is what permits the cast below.
    if (camera.m_Type == RacerCamera::kCameraType) {
        const Racer* racer = static_cast<RacerCamera&>(camera).GetTarget();
        return racer != nullptr ? racer->GetCurrentToWaypoint() : nullptr;
    }
    const Viff::NavData::Navigation* navigation = Viff::NavData::Navigation::s_pNavigation;
    if (navigation == nullptr)
        return nullptr;
    camera.BringUpToDate();
    const KoMatrix44& view = camera.m_ViewMat;
    // The rows' third components together form the camera's backward axis in the world, so their
    // negation points forward.
    const KoVector3 forward(-view.m_vRowX.z, -view.m_vRowY.z, -view.m_vRowZ.z);
    return navigation->FindClosestWaypoint(camera.m_Position + forward * kLookAhead);
}

float SnowManager::SnowLevel(const ViewData& data)
{
    return data.m_pCurrWaypoint != nullptr ? data.m_pCurrWaypoint->m_fSnowLevel : 1.0f;
}

void SnowManager::ResetView(ViewData& data)
{
    KoCamera* camera = data.m_uView < KoCameraManager::kMaxViews ? KoCameraManager::ms_Cameras[data.m_uView] : nullptr;
    // m_pCamera keeps its old value here, so a different camera that appears later still brings
    // the reset.
    if (camera == nullptr)
        return;
    data.m_Snow.ResetPositions();
    data.m_pCurrWaypoint = FindWaypoint(*camera);
    data.m_pCamera = camera;
    data.m_Snow.SetControls(SnowLevel(data), 0.0f, 0.0f, m_fMinFadeIn, m_fMaxFadeIn);
}

void SnowManager::ResetSnow(int view, bool immediate)
{
    for (uint32_t v = 0; v < m_uNumViews; ++v) {
        // A view in range limits the loop to itself. With four views, -1 or 7 fails the range test
        // and so resets all of them.
        if (view >= 0 && static_cast<uint32_t>(view) < m_uNumViews && static_cast<uint32_t>(view) != v)
            continue;
        // Clearing the remembered camera makes the comparison in PrepareForRendering fail at the
        // next frame, which does the reset there.
        if (immediate)
            ResetView(m_pViewData[v]);
        else
            m_pViewData[v].m_pCamera = nullptr;
    }
}

void SnowManager::PrepareForRendering(const KoFloatInVec& t)
{
    for (uint32_t v = 0; v < m_uNumViews; ++v) {
        ViewData& data = m_pViewData[v];
        KoCamera* camera = KoCameraManager::ms_Cameras[v];
        if (camera != data.m_pCamera)
            ResetView(data);
        // A racer's camera takes its target's waypoint anew every frame. Other cameras search only
        // while they have none, and otherwise keep the one found at the reset.
        if (camera != nullptr && (camera->m_Type == RacerCamera::kCameraType || data.m_pCurrWaypoint == nullptr))
            data.m_pCurrWaypoint = FindWaypoint(*camera);
        data.m_Snow.SetControls(SnowLevel(data), 0.0f, 0.0f, m_fMinFadeIn, m_fMaxFadeIn);
        data.m_Snow.PrepareForRendering(t);
    }
}

void SnowManager::RenderCallback(void* data) { static_cast<ViewData*>(data)->m_Snow.Render(); }

void SnowManager::Render()
{
    const uint32_t view = KoCameraManager::ms_CurrentView;
    if (m_pViewData == nullptr || view >= m_uNumViews)
        return;
    KoRenderCallback callback;
    callback.m_pCallback = RenderCallback;
    // The queue holds a pointer into the view array, so Cleanup must not run between this and the
    // drawing.
    callback.m_pCallbackObject = &m_pViewData[view];
    callback.m_uLayer = kSnowLayer;
    for (IPrimCollector* c = KoGlobalRenderState::ms_pCurrentPrimCollector; c != nullptr; c = c->m_pNext)
        c->AcceptCallback(callback, nullptr);
}
