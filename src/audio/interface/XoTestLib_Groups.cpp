// The tests of sounder groups that run the engine cross-fade, of
// duplicated sounders and groups, and of the audio cue.
#include <algorithm>
#include <cstdio>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_PlaybackItem.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "audio/interface/XoTestLib.h"

namespace {

// Each ramp lasts 15 s, so over the 18000 rpm range the engine gains or loses 1200 rpm a second.
constexpr uint32_t kRevMs = 15000;
constexpr float kTopRpm = 18000.0f;
constexpr uint32_t kCueWaitMs = 1000;
constexpr uint32_t kCueNoises = 9; // "Count01" … "Count09"

// Asks for one copy and returns it as a noise. The result is null when no copy was made, so
// callers must test it before playing; `noise` itself is dereferenced and must not be null.
XoAL2_Noise* Duplicate(XoAL2_Noise* noise)
{
    XoAL1_PlaybackItem* copy = noise->Duplicate(1);
    return copy != nullptr ? copy->AsNoise() : nullptr;
}

} // namespace

// Subtracting `firstStep` lets one function serve both the original (steps 1 to 4) and the copy
// (steps 6 to 9). Both ramps count in m_TimeValue1, which has to be zero when each begins; nothing
// in this function clears it.
void XoTestLib::CrossFadeStep(XoAL2_Noise* noise, uint32_t firstStep, uint32_t elapsedMs)
{
    enum { kStartEngine, kRevUp, kRevDown, kStopEngine };
    switch (m_CurrentTestSubState - firstStep) {
    case kStartEngine:
        noise->SetParameter(0, 0.0f);
        noise->SetParameter(1, 1.0f);
        noise->Start();
        Advance();
        break;
    case kRevUp:
    case kRevDown: {
        m_TimeValue1 += elapsedMs;
        // The clamp keeps a long last update from overshooting: 14990 ms plus 33 ms gives 15023,
        // yet `done` is exactly 1.
        const float done = static_cast<float>(std::min(m_TimeValue1, kRevMs)) / static_cast<float>(kRevMs);
        // Both ramps share the same clock, and the way down mirrors it. At 5000 ms `done` is a
        // third, so revving up gives about 6000 rpm and revving down about 12000.
        const float rpm = kTopRpm * (m_CurrentTestSubState - firstStep == kRevUp ? done : 1.0f - done);
        noise->SetParameter(0, rpm);
        XoOutput("SetRPM: %f\n", static_cast<double>(rpm));
        // Tested after the value has been sent, so the ramp's end point reaches the noise before
        // the step changes.
        if (m_TimeValue1 >= kRevMs)
            Advance();
        break;
    }
    // Stopping does not wait for the sound to end; the step is over in a single update.
    default:
        noise->SetParameter(0, 0.0f);
        noise->Stop();
        Advance();
        break;
    }
}

// Needs m_NoiseForAdvance to be set, so it can run only after a successful InitStep(). The copy
// stays in m_NoiseDuplicate for the steps that follow.
bool XoTestLib::DuplicateGroup(XoTestLib_TestType type)
{
    m_NoiseDuplicate = Duplicate(m_NoiseForAdvance);
    const char* name = GetTestText(type);
    // The name may be null, which "%s" must not be given, hence the "?".
    XoOutput("State: %s_Duplicate: %s !!\n", name != nullptr ? name : "?",
             m_NoiseDuplicate != nullptr ? "Succeeded" : "Failed");
    return m_NoiseDuplicate != nullptr;
}

// The last step is tested first because it must work without a noise. When InitStep() fails, the
// sub-state is already `_End` (5), and 5 - 1 would land in CrossFadeStep()'s default case with a
// noise that may be null; the final `step != 0` test prevents that.
uint32_t XoTestLib::UpdateTypeSGCrossFade(uint32_t elapsedMs)
{
    const uint32_t step = m_CurrentTestSubState;
    if (step == LastStep())
        EndStep();
    else if (step == 0 && InitStep())
        Advance();
    else if (step != 0)
        CrossFadeStep(m_NoiseForAdvance, 1, elapsedMs);
    return 0;
}

uint32_t XoTestLib::UpdateTypeSGDuplicationXFade(uint32_t elapsedMs)
{
    // The original's four engine steps fill 1 to 4, which puts the duplication at 5 and the copy's
    // engine at 6 to 9. These numbers must agree with the step names and with kStartEndTable,
    // where this test ends at 10.
    enum { kInit, kFirstEngine, kDuplicate = 5, kDupeEngine };
    const uint32_t step = m_CurrentTestSubState;
    if (step == LastStep()) {
        EndStep();
    } else if (step == kInit) {
        if (InitStep())
            Advance();
    } else if (step < kDuplicate) {
        CrossFadeStep(m_NoiseForAdvance, kFirstEngine, elapsedMs);
    } else if (step == kDuplicate) {
        // Without a copy there is nothing left to play.
        if (DuplicateGroup(XoTestLib_TestType_SGDuplicationXFade))
            Advance();
        else
            GoToEnd();
    } else {
        CrossFadeStep(m_NoiseDuplicate, kDupeEngine, elapsedMs);
    }
    return 0;
}

// Plays the original, copies it, plays the copy, then plays the original at another pitch and the
// copy once more. If the two shared their pitch setting, the last play would reveal it.
uint32_t XoTestLib::UpdateTypeSounderDuplication(uint32_t)
{
    enum { kInit, kPlayOrig, kDuplicate, kPlayDupe, kMorphOrigPlay, kPlayDupeAgain };
    XoAL2_Noise* noise = m_NoiseForAdvance;
    const uint32_t step = m_CurrentTestSubState;
    if (step == LastStep()) {
        if (noise != nullptr)
            noise->SetFrequencyOffset(1.0f);
        // Cleared before EndStep(), so that EndStep() finds no noise in this field.
        m_NoiseForAdvance = nullptr;
        EndStep();
        return 0;
    }
    switch (step) {
    case kInit:
        if (InitStep()) {
            PrepareSounder2D(0, false);
            Advance();
        }
        break;
    case kPlayOrig:
        PlayAndAwait(noise);
        break;
    case kDuplicate:
        m_NoiseDuplicate = Duplicate(noise);
        if (m_NoiseDuplicate != nullptr)
            Advance();
        else
            GoToEnd();
        break;
    case kMorphOrigPlay:
        // Set again on each update until PlayAndAwait() advances, which is harmless because the
        // value is fixed.
        noise->SetFrequencyOffset(1.75f);
        PlayAndAwait(noise);
        break;
    default: // kPlayDupe, kPlayDupeAgain
        PlayRepeatedly(m_NoiseDuplicate, 1);
        break;
    }
    return 0;
}

uint32_t XoTestLib::UpdateTypeSounderGroupDuplication(uint32_t)
{
    enum { kInit, kPlayOriginalDelay, kDuplicate, kPlayDupeDelay };
    const uint32_t step = m_CurrentTestSubState;
    if (step == LastStep()) {
        EndStep();
    } else if (step == kInit) {
        if (InitStep())
            Advance();
    } else if (step == kPlayOriginalDelay) {
        XoOutput("State: %s\n", GetSubTestText(m_CurrentTestType, step));
        PlayAndAwait(m_NoiseForAdvance);
    } else if (step == kDuplicate) {
        // Without a copy there is nothing left to play.
        if (DuplicateGroup(XoTestLib_TestType_SounderGroupDuplication))
            Advance();
        else
            GoToEnd();
    } else {
        // The copy is played twice over, the original once.
        PlayRepeatedly(m_NoiseDuplicate, 2);
    }
    return 0;
}

uint32_t XoTestLib::UpdateTypeAudioCue(uint32_t elapsedMs)
{
    // Even steps act on the cue and odd ones wait. Stop1 therefore reaches a cue that is running
    // again after Unpause, while Stop2 reaches one that is still paused.
    enum { kInit, kPause1 = 2, kUnpause = 4, kStop1 = 6, kStart = 8, kPause2 = 10, kStop2 = 12 };
    const uint32_t step = m_CurrentTestSubState;
    // Must come before the odd-step test below: `_End` is step 13 and would otherwise be taken for
    // a wait.
    if (step == LastStep()) {
        EndStep();
        return 0;
    }
    if (step == kInit) {
        // All nine noises are looked up before the cue is touched, so a missing one ends the test
        // with nothing started.
        XoAL2_Noise* counts[kCueNoises] = {};
        for (uint32_t i = 0; i < kCueNoises; ++i) {
            char event[16];
            std::snprintf(event, sizeof(event), "Count%02u", static_cast<unsigned>(i + 1));
            counts[i] = XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String(event));
            if (counts[i] == nullptr || m_AudioCue == nullptr) {
                GoToEnd();
                return 0;
            }
        }
        if (!InitStep())
            return 0;
        // Empties the list first, so that running the test again does not add a second set of
        // entries to it.
        m_AudioCue->ClearList(false);
        for (XoAL2_Noise* noise : counts)
            m_AudioCue->AddEntry(noise, 0xFFFFFFFFu, 0, false, false, 0, 0, nullptr);
        m_AudioCue->Start();
        Advance();
        return 0;
    }
    if (step % 2 == 1) { // "Wait1" … "Wait6"
        // Waits at least a second. With updates of 33 ms the step ends on the 31st, at 1023 ms.
        m_TimeValue1 += elapsedMs;
        if (m_TimeValue1 >= kCueWaitMs)
            Advance();
        return 0;
    }
    XoOutput("%s\n", GetSubTestText(m_CurrentTestType, step));
    switch (step) {
    case kPause1:
    case kPause2:
        m_AudioCue->Pause(false);
        break;
    case kUnpause:
        m_AudioCue->UnPause();
        break;
    case kStart:
        m_AudioCue->Start();
        break;
    default: // kStop1, kStop2: the sounds play on
        m_AudioCue->Stop(false);
        break;
    }
    Advance();
    return 0;
}
