/*
 * Starts, steps, prepares, draws and clears the race's visual effects. World and screen-space
 * effects go through their singleton managers in all these phases, while the racers' effect events
 * and surface effects are just prepared and drawn here, slot by slot. Snow depends on the track's
 * setup; SetupSnow starts or resets it, and it is cleared with the rest. Within a frame,
 * preparation must come before drawing.
 */
#include "camera/KoCameraManager.h"
#include "camera/effects/SnowManager.h"
#include "camera/effects/RacerEffectEvent.h"
#include "camera/effects/ScreenSpaceEffectsManager.h"
#include "camera/effects/SurfaceFX.h"
#include "camera/effects/WorldEffectManager.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"

void RaceManager::InitEffects()
{
    WorldEffectManager::Instance().Init();
    ScreenSpaceEffectsManager::Instance().Init();
}

void RaceManager::CleanupEffects()
{
    WorldEffectManager::Instance().Cleanup();
    ScreenSpaceEffectsManager::Instance().Cleanup();
    SnowManager::Instance().Cleanup();
}

bool RaceManager::IsSnowing() const
{
    const TrackSetup* setup = m_pCircuit != nullptr ? m_pCircuit->GetTrackSetup() : nullptr;
    // The car viewer shows no snow even on a track that enables it, and a missing circuit or setup
    // counts as no snow.
    return !m_bCarViewerActive && setup != nullptr && setup->m_bEnableSnow;
}

void RaceManager::SetupSnow(bool restart)
{
    if (!IsSnowing())
        return;
    // A restart resets the snow that is already set up; a new race initialises it.
    if (restart)
        SnowManager::Instance().ResetSnow(-1, false);
    else
        SnowManager::Instance().Init();
}

void RaceManager::UpdateEffects()
{
    WorldEffectManager::Instance().Update();
    ScreenSpaceEffectsManager::Instance().Update();
}

void RaceManager::PrepareEffects(const KoFloatInVec& timeStep)
{
    // After the racers' models are placed for the frame, so that what hangs
    // on them follows: each racer's events in slot order, then its surface
    // effects.
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        Racer& racer = m_aRacer[slot];
        // Starts at 1, so entry 0 is left out. The loop in RenderEffects must cover the same
        // range, or an event would be drawn unprepared.
        for (uint32_t e = 1; e < Racer::kNumEffectEvents; ++e)
            if (RacerEffectEvent* event = racer.m_effectEvents[e])
                event->PrepareForRendering(timeStep);
        if (racer.m_pSurfaceFX != nullptr)
            racer.m_pSurfaceFX->UpdateAndPrepareForRendering(timeStep);
    }
    WorldEffectManager::Instance().PrepareForRendering(timeStep);
    ScreenSpaceEffectsManager::Instance().PrepareForRendering(timeStep);
}

void RaceManager::RenderEffects()
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        Racer& racer = m_aRacer[slot];
        for (uint32_t e = 1; e < Racer::kNumEffectEvents; ++e)
            if (RacerEffectEvent* event = racer.m_effectEvents[e])
                event->Render();
        if (racer.m_pSurfaceFX != nullptr)
            racer.m_pSurfaceFX->Render();
    }
    WorldEffectManager::Instance().Render();
    ScreenSpaceEffectsManager::Instance().Render(KoCameraManager::ms_CurrentView);
}
