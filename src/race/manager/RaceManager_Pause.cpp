// What the pause menu's and race states' scripts call: pausing, leaving or
// restarting the race, the crowd's sound, and whether a special move may
// start.
#include "race/manager/RaceManager.h"

#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceItemServices.h"
#include "racer/Racer.h"
#include "racer/RevengeManagerBase.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

constexpr uint32_t kCrowdNoiseEvent = 0xA55974C2u;
constexpr uint32_t kCrowdGroupEvent = 0xE9A23B1Eu;
// Mix-group attenuations: full level and faded out.
constexpr uint16_t kCrowdFullLevel = 0;
constexpr uint16_t kCrowdFadedLevel = 4000;
// The rumble blocker's bit for an online pause.
constexpr int32_t kRumbleBlockNetworkPause = 1;
// The AI fade-out waits one step.
constexpr uint32_t kFadeOutDelaySteps = 1;
constexpr uint32_t kFadeOutGroups = 0x4;

// Zero, negative and NaN times all give 0, since converting a negative float to an unsigned
// integer is undefined. 1.5 seconds gives 1500; fractions of a millisecond are dropped.
uint32_t FadeMilliseconds(float seconds)
{
    const float ms = seconds * 1000.0f;
    return ms > 0.0f ? static_cast<uint32_t>(ms) : 0u;
}

} // namespace

// Vibration stops in any case, but the game is marked paused only when ms_bGamePauseEnabled allows
// it. UnpauseGame applies the same condition.
void RaceManager::PauseGame()
{
    VehicleInputHooks::Get().PauseVibration(true);
    if (GameTime::ms_bGamePauseEnabled)
        GameTime::ms_bPausedGame = true;
}

void RaceManager::UnpauseGame()
{
    VehicleInputHooks::Get().PauseVibration(false);
    if (GameTime::ms_bGamePauseEnabled)
        GameTime::ms_bPausedGame = false;
}

// Uses a flag of its own, separate from PauseGame's, and does not consult ms_bGamePauseEnabled.
void RaceManager::PauseUpdate()
{
    VehicleInputHooks::Get().PauseVibration(true);
    GameTime::ms_bPausedUpdate = true;
}

void RaceManager::UnpauseUpdate()
{
    VehicleInputHooks::Get().PauseVibration(false);
    GameTime::ms_bPausedUpdate = false;
}

// Leaves both GameTime pause flags alone: input and rumble are held back and the first local human
// racer is told of the pause.
void RaceManager::PauseNetworkGame()
{
    VehicleInputHooks::Get().SetErrorScreenExternalPause(true);
    VehicleInputHooks::Get().SetRumbleBlocker(kRumbleBlockNetworkPause, true);
    if (Racer* racer = GetFirstLocalHumanRacer())
        racer->HandleNonBlockingPause(true);
}

void RaceManager::UnpauseNetworkGame()
{
    VehicleInputHooks::Get().SetErrorScreenExternalPause(false);
    VehicleInputHooks::Get().SetRumbleBlocker(kRumbleBlockNetworkPause, false);
    if (Racer* racer = GetFirstLocalHumanRacer())
        racer->HandleNonBlockingPause(false);
}

// The lowest slot wins when several people play on this console. The result is null when nobody
// local is racing, so callers check it.
Racer* RaceManager::GetFirstLocalHumanRacer() const
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot)
        if (m_aRacer[slot].IsControlType_Human() && !m_aRacer[slot].IsControlType_Remote())
            return &m_aRacer[slot];
    return nullptr;
}

// Exactly one of the two flags is set, telling a retry from an exit; SetupRace clears both for the
// next race.
void RaceManager::ExitFromPause(bool retry)
{
    m_bRetryFromPause = retry;
    m_bExitFromPause = !retry;
    MessageManager::Send(MSG_HUMAN_TO_FADEOUT_AI, nullptr, nullptr, kFadeOutGroups, kFadeOutDelaySteps);
    RaceHandler::GotoVexaMiles();
}

void RaceManager::SetRestartRace() { RaceHandler::SetTo(STATE_RestartRace); }

void RaceManager::StartCrowdNoise(bool fade, float seconds)
{
    // The look-up happens once, and counts as done even if nothing is found. The volume is read at
    // this point, before any fade, so later starts can return to it.
    if (!m_bCrowdLookedUp) {
        m_bCrowdLookedUp = true;
        m_pCrowdNoise = XoAudioInterface::GetNoiseFromEventID(kCrowdNoiseEvent);
        m_pCrowdGroup = XoAudioInterface::GetMixGroupFromEventID(kCrowdGroupEvent);
        m_uiCrowdInitialVolume = m_pCrowdNoise != nullptr ? m_pCrowdNoise->GetVolume() : 0u;
        m_bCrowdFadeActive = false;
        m_bCrowdFadingIn = false;
        m_fCrowdFadeTime = 0.0f;
        m_fCrowdFadeTime_Current = 0.0f;
    }
    if (m_pCrowdNoise == nullptr)
        return;
    m_pCrowdNoise->SetVolume(static_cast<uint16_t>(m_uiCrowdInitialVolume));
    if (fade && m_pCrowdGroup != nullptr) {
        m_pCrowdGroup->SetFadeUp(FadeMilliseconds(seconds), nullptr, nullptr, kCrowdFullLevel, kCrowdFadedLevel);
        m_bCrowdFadingIn = true;
        m_bCrowdFadeActive = true;
    } else {
        m_bCrowdFadeActive = false;
    }
    // A noise already playing is not started again, so calling this during a fade-out turns the
    // fade round without a restart.
    if (!m_pCrowdNoise->IsPlaying() && !g_bAudioDisableCrowds)
        m_pCrowdNoise->Start();
}

// Does nothing until StartCrowdNoise has found the noise. Without a fade or a mix group it stops
// at once.
void RaceManager::EndCrowdNoise(bool fade, float seconds)
{
    if (m_pCrowdNoise == nullptr)
        return;
    if (fade && m_pCrowdGroup != nullptr) {
        // UpdateLogic stops the noise once the fade is down.
        m_pCrowdGroup->SetFadeDown(FadeMilliseconds(seconds), nullptr, nullptr, kCrowdFadedLevel, kCrowdFullLevel);
        // Active but not fading in is how a fade-out is recorded.
        m_bCrowdFadingIn = false;
        m_bCrowdFadeActive = true;
    } else {
        m_pCrowdNoise->Stop();
        m_bCrowdFadeActive = false;
    }
}

// `ignoreLock` skips the timed lock alone. A move under way, or a racer merely holding its gadget,
// still makes the answer false.
bool RaceManager::IsRevengeAvailable(bool ignoreLock) const
{
    if (m_bRevengeLocked && !ignoreLock)
        return false;
    // One special move at a time in the whole race.
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        const Racer& racer = m_aRacer[slot];
        if (racer.m_pRevengeManager != nullptr && racer.m_pRevengeManager->GetIsRevengeOn())
            return false;
        if (RaceItemServices::Get().HoldsGadget(racer, Racer::kRevengeGadgetHash))
            return false;
    }
    return true;
}

// Sets the same lock and timer as SetupRace, replacing whatever time was left.
void RaceManager::LockRevenge(float seconds)
{
    m_bRevengeLocked = true;
    m_fRevengeUnlockTimer = KoFloatInVec(seconds);
}

// Without a warning sound there is nothing to start, and the call does nothing.
void RaceManager::TriggerRevengeWarning()
{
    if (m_pRevengeWarning != nullptr)
        m_pRevengeWarning->Start();
}
