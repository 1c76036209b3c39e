/*
 * Keeps a timer, a time limit and checkpoint marks for each racer slot. UpdateState only adds
 * frame time; it does not act when a limit is passed, so the caller has to ask EliminateRacer and
 * start a new countdown with ResetTimer. Warnings and checkpoint notices go out as mission
 * instructions.
 */
#include "progress/missions/race/BeatTheTimePlugin.h"

#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "progress/missions/MissionHud.h"

namespace {

constexpr uint32_t kBeatTheTimeHud[] = {0x63C3B7CFu, 0x0421D308u, 0x00B8DC5Cu, 0x45A5B947u, 0xC0B70A52u, 0x86CB9C80u};
// The warning beep: higher in the last two seconds.
constexpr uint32_t kBeatTheTimeWarningEvent = 0x4A5A2539u;
constexpr float kBeatTheTimeLowPitch = 1.0f;
constexpr float kBeatTheTimeHighPitch = 1.2f;
constexpr uint32_t kBeatTheTimeNoticeLength = 120;

void BeatTheTimeWarningBeep(float pitch)
{
    // No beep sounds when the audio interface gives no noise for the event.
    if (XoAL2_Noise* beep = XoAudioInterface::GetNoiseFromEventID(kBeatTheTimeWarningEvent)) {
        // Set before Start, so the beep begins at the right pitch.
        beep->SetFrequencyOffset(pitch);
        beep->Start();
    }
}

} // namespace

void BeatTheTimePlugin::InitState()
{
    eType = eBeatTheTime_Plugin;
    ResetState();
}

// Also wipes the checkpoint marks, which ResetTimer leaves alone.
void BeatTheTimePlugin::ResetState()
{
    for (uint32_t i = 0; i < kNumRacers; ++i) {
        mTimers[i] = 0.0f;
        mTimeLimits[i] = kDefaultTimeLimit;
        for (bool& passed : mbCheckpointsPassed[i])
            passed = false;
    }
}

void BeatTheTimePlugin::UpdateState()
{
    for (float& timer : mTimers)
        timer += GameTime::ms_fLastFrameTime;
}

void BeatTheTimePlugin::RequestHUD(int racer) { RequestHudElements(racer, kBeatTheTimeHud); }

void BeatTheTimePlugin::ResetTimer(int racer, float seconds)
{
    if (!IsRacer(racer))
        return;
    mTimers[racer] = 0.0f;
    // A negative length falls back to the default just as zero does.
    mTimeLimits[racer] = seconds > 0.0f ? seconds : kDefaultTimeLimit;
}

void BeatTheTimePlugin::DisplayInstructions(int racer)
{
    if (!IsRacer(racer))
        return;
    const float elapsed = mTimers[racer];
    const float limit = mTimeLimits[racer];
    const auto id = static_cast<uint32_t>(racer);
    // Strictly past the limit, whereas EliminateRacer already says yes at the limit itself.
    if (elapsed > limit) {
        RequestMissionInstruction(id, Hash("ELIMINATE"), kBeatTheTimeNoticeLength, id, true);
        return;
    }
    struct Warning {
        float secondsLeft;
        uint32_t text;
        float beep; // 0: none
    };
    // The order matters, because the first row that fits wins; with the five-second row first, the
    // others would not show. At 29.5 seconds of a 32-second limit, the rows for 1 and 2 need 31
    // and 30, so the row for 3, needing 29, is shown.
    static constexpr Warning kWarnings[] = {
        {1.0f, Hash("ELIMINATE_1"), 0.0f},
        {2.0f, Hash("ELIMINATE_2"), kBeatTheTimeHighPitch},
        {3.0f, Hash("ELIMINATE_3"), 0.0f},
        {4.0f, Hash("ELIMINATE_4"), 0.0f},
        {5.0f, Hash("ELIMINATE_5"), kBeatTheTimeLowPitch},
    };
    for (const Warning& warning : kWarnings) {
        if (elapsed < limit - warning.secondsLeft)
            continue;
        // No record is kept of the last warning, so each call within the same second requests it
        // again.
        RequestMissionInstruction(id, warning.text, kBeatTheTimeNoticeLength, 0xFFFFFFFFu, true);
        if (warning.beep > 0.0f)
            BeatTheTimeWarningBeep(warning.beep);
        return;
    }
}

bool BeatTheTimePlugin::EliminateRacer(int racer) const
{
    return IsRacer(racer) && mTimers[racer] >= mTimeLimits[racer];
}

bool BeatTheTimePlugin::GetPassedCheckpoint(int racer, uint32_t checkpoint) const
{
    return IsRacer(racer) && checkpoint < kNumCheckpoints && mbCheckpointsPassed[racer][checkpoint];
}

void BeatTheTimePlugin::SetPassedCheckpoint(int racer, uint32_t checkpoint)
{
    if (!IsRacer(racer) || checkpoint >= kNumCheckpoints)
        return;
    mbCheckpointsPassed[racer][checkpoint] = true;
    // Requested on each call, even for a checkpoint already marked; a caller wanting it once has
    // to test GetPassedCheckpoint first.
    RequestMissionInstruction(static_cast<uint32_t>(racer), Hash("CHECKPOINT_PASSED"), kBeatTheTimeNoticeLength,
                              0xFFFFFFFFu, true);
}

// Goes below zero once the limit is passed: 33 seconds into a limit of 32 gives -1.
float BeatTheTimePlugin::GetCountdownTimer(int racer) const
{
    return IsRacer(racer) ? mTimeLimits[racer] - mTimers[racer] : 0.0f;
}
