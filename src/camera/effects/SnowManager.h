#pragma once

#include <cstdint>

#include "camera/effects/CameraParticleSystem.h"

class KoCamera;
namespace Viff::NavData {
struct NavWaypoint;
}

// Falling snow round every view's camera. How much shows is the snow level
// of the waypoint near the camera, so snow thickens, thins or stops along
// the track. One manager for the run; its views live from Init to Cleanup.
class SnowManager {
public:
    static constexpr uint32_t kAllParticles = 2000; // shared by the players
    static constexpr uint32_t kNoView = 0xDEADBEEFu;

    struct ViewData {
        CameraParticleSystem m_Snow;
        KoCamera* m_pCamera = nullptr; // the camera last reset for; null forces a reset
        const Viff::NavData::NavWaypoint* m_pCurrWaypoint = nullptr;
        uint32_t m_uView = kNoView;
    };

    static SnowManager& Instance();

    // At race set-up: one system per view (one or two players' views, else
    // four), the particles shared out among the players.
    void Init();
    void Update() {}
    // Once per rendered frame after the cameras.
    void PrepareForRendering(const KoFloatInVec& t);
    // Queues the current view's snow with the primitive collectors.
    void Render();
    // Scatters the snow of `view` (every view for one out of range) afresh,
    // now or at the next frame.
    void ResetSnow(int view, bool immediate);
    void Cleanup();

    // The race's track shows snow (its set-up's switch); false without one.
    static bool TrackHasSnow();

    // Particles per view for a player count; a race without player views
    // counts as one player.
    static uint32_t ParticlesPerView(uint32_t players);
    // The snow level where view data `data`'s camera stands: its waypoint's,
    // 1 without one.
    static float SnowLevel(const ViewData& data);

    ViewData* m_pViewData = nullptr; // owned
    uint32_t m_uNumViews = 0;
    float m_fMaxFadeIn = 0.0f, m_fMinFadeIn = 0.0f, m_fMaxFadeOut = 0.0f, m_fMinFadeOut = 0.0f;

private:
    void ResetView(ViewData& data);
    static const Viff::NavData::NavWaypoint* FindWaypoint(KoCamera& camera);
    static void RenderCallback(void* data);
};
