// Tearing a race down: for a restart, only the race's state goes (racers,
// traffic array, grid order and circuit objects stay); fully, everything a
// race made goes and the racer counts return to 0.
#include "race/manager/RaceManager.h"

#include "audio/al1/XoAL1_Group.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/TrackCameraManager.h"
#include "collision/world/CollisionEventManager.h"
#include "collision/world/EmCollisionWorld.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/DeterministicObjectManager.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "objects/BKTObjectFactory.h"
#include "race/BKTHost.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceItemServices.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "track/circuit/Circuit.h"
#include "track/vis/Flagwaver.h"
#include "track/nav/NavData.h"

namespace {

// The audio's asynchronous work is stepped 20 ms at a time until it is
// done, for at most 10 s: a queue that never empties must not hang the
// game between races.
constexpr uint32_t kAudioDrainStepMs = 20;
constexpr int kAudioDrainSteps = 500;
// The mix group brought back up after a race, and its fade.
constexpr uint32_t kRaceMixGroupEvent = 0x8BB87623u;
constexpr uint32_t kRaceMixFadeMs = 500;
constexpr uint16_t kRaceMixFadeStart = 10001;

void StopRaceAudio()
{
    XoAudioInterface::StopAllEvents();
    XoAudioInterface::ClearGameHeap();
    for (int step = 0; step < kAudioDrainSteps && !XoAudioInterface::IsAsyncFinished(); ++step)
        XoAudioInterface::Update(kAudioDrainStepMs);
    XoAudioInterface::SetCommentManState(XoAudioInterface_Command_Start, false);
    if (XoAL1_Group* mix = XoAudioInterface::GetMixGroupFromEventID(kRaceMixGroupEvent))
        mix->SetFadeUp(kRaceMixFadeMs, nullptr, nullptr, 0, kRaceMixFadeStart);
}

} // namespace

void RaceManager::CleanupRace(bool restart)
{
    MemoryLibDebug::ScopedAnnotation annotation("RaceManager::CleanupRace");
    if (!restart && m_bVideoCaptureMode) {
        m_bVideoCaptureMode = false;
        g_bAudioDisableMusic = false;
        g_bAudioDisableCommentary = false;
        if (ms_pSetAppDebugDrawing != nullptr)
            ms_pSetAppDebugDrawing(true);
    }
    if (!m_bRaceInProgress)
        return;

    if (m_pHudController != nullptr) {
        for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot)
            if (const int32_t view = m_aRacer[slot].GetViewNumber(); view >= 0)
                m_pHudController->SetNewGadgetTexture(static_cast<uint32_t>(view), HUDController::kEmptyGadgetTexture,
                                                      0);
        m_pHudController->m_bRaceUnderway = false;
    }
    for (uint32_t slot = 0; slot < kMaxRacers; ++slot)
        m_aRacer[slot].Cleanup(restart);
    for (uint32_t i = 0; m_aTraffic != nullptr && i < m_uNumActiveTraffic; ++i)
        m_aTraffic[i].Cleanup(false);
    m_uNumActiveTraffic = 0;
    if (!restart) {
        m_aTraffic.reset();
        TrackCameraManager::CleanupCameras();
        RaceItemServices::Get().FreeGadgetWeightings();
    }

    m_pCircuit->Cleanup(restart);
    Flagwaver::Cleanup(restart);
    RaceItemServices::Get().CleanupItems(restart);

    m_pCollisionEventManager->CleanUp();
    RaceHandler::Cleanup(restart);

    if (!restart) {
        g_bShowPerformance = false;
        g_bShowHud = true;
        if (TournamentHandler::bIsTournamentComplete())
            TournamentHandler::EndTournament();
        Viff::NavData::Navigation::SetNavigation(nullptr);
        ClearAllScripts();
        BKTCameraManager::Reset();
        // The fly-by of the intro or the retry menu follows this track's
        // racing line, which goes with the track.
        BKTCameraManager::ResetFlybyCamera();
        m_bRenderingEnabled = false;
        m_uNumActiveRacers = 0;
        m_uNumHumanRacers = 0;
        m_uNumActiveGhosts = 0;
        Viff::NavData::Navigation::OverrideGridPositionGroup(nullptr);
        StopRaceAudio();
        m_pEventManager.reset();
        m_pEventFactory.reset();
        m_pObjectManager.reset();
        if (BKTHost::s_pInstance != nullptr)
            BKTHost::s_pInstance->CleanupRace();
        m_pObjectFactory->Clear();
        CleanupEffects();
    } else if (BKTHost::s_pInstance != nullptr) {
        BKTHost::s_pInstance->Reset();
    }

    if (restart && m_pHudController != nullptr)
        m_pHudController->ResetHUD();
    else if (!restart)
        m_pHudController.reset();

    if (g_pCollisionWorld != nullptr)
        g_pCollisionWorld->Setup(restart);
    m_bRaceInProgress = false;
    m_bExitFromPause = false;
    m_bRetryFromPause = false;
}
