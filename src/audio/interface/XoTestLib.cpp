/*
 * Runs audio self-tests, one at a time, as small step machines driven by frame updates. Beginning
 * a test picks its first step from a start and end table; each update then either waits for a
 * playing noise to finish or gives the frame to the current test's handler. Handlers move on by
 * advancing the step, and a step beyond the table's last stops the test. The found noise, the mini
 * state and the counters are shared by the tests, so a step relies on the advance before it having
 * cleared the counters.
 */
#include "audio/interface/XoTestLib.h"

#include <iterator>
#include <new>

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/commentary/XoAL2_CommentManager.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/al2/XoAL2_Sounder.h"
#include "audio/interface/XoAudioInterface.h"

namespace {

// None marks a row without an event; UpdateSimpleTypes starts the engine sim test without a lookup
// for that reason.
enum class NoiseKind { None, Sounder, SounderGroup, Any };

struct TestInfo {
    const char* event;
    NoiseKind kind;
    const char* title; // as the start and end lines say it
};

// Indexed by test type, so a row's position must equal its type's value. A forgotten row at the
// end still compiles and leaves a null event and title.
constexpr TestInfo kTests[XoTestLib_TestType_MAX] = {
    {nullptr, NoiseKind::None, ""},
    {"Test", NoiseKind::Sounder, "2D Pan"},
    {"Test", NoiseKind::Sounder, "2D Volume"},
    {"Test", NoiseKind::Sounder, "2D Pitch"},
    {"Test", NoiseKind::Sounder, "3D Position"},
    {"Test", NoiseKind::Sounder, "3D Volume"},
    {"Test", NoiseKind::Sounder, "3D Distance"},
    {"TestVoice", NoiseKind::Sounder, "Sys Pause Stop Restart"},
    {"TestRandom", NoiseKind::SounderGroup, "Sounder Group Random"},
    {"TestSequence", NoiseKind::SounderGroup, "Sounder Group Sequence"},
    {"TestChain", NoiseKind::SounderGroup, "Sounder Group Chain"},
    {"TestDelay", NoiseKind::SounderGroup, "Sounder Group Delay"},
    {"TestIndexByIndex", NoiseKind::SounderGroup, "Sounder Group Index"},
    {"TestCrossFade", NoiseKind::SounderGroup, "Sounder Group Cross Fade"},
    {nullptr, NoiseKind::None, "Sounder Group Engine Sim"},
    {"SND_StreamTest", NoiseKind::Sounder, "Streaming"},
    {"SND_StreamTestLoop", NoiseKind::Sounder, "Streaming Looped"},
    {"Test", NoiseKind::Sounder, "Sounder Duplication"},
    {"TestDelay", NoiseKind::SounderGroup, "Sounder Group Duplication"},
    {"TestCrossFade", NoiseKind::SounderGroup, "Sounder Group Duplication Cross Fade"},
    {"Count01", NoiseKind::Any, "Audio Cue"},
};

// Updates between the random and sequence groups' restarts, and how many.
constexpr uint32_t kGroupRestartUpdates = 81;
constexpr uint32_t kRandomRepeats = 20;
constexpr uint32_t kSequenceRepeats = 15;
// Measured against the time since BeginTest, not since the stream was started.
constexpr uint32_t kLoopedStreamMs = 90000;

// Gives null for a missing event and also for one of the wrong kind, so a caller that asked for a
// Sounder may cast the result to XoAL2_Sounder.
XoAL2_Noise* FindNoise(const char* event, NoiseKind kind)
{
    XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String(event));
    if (noise == nullptr)
        return nullptr;
    const uint32_t type = noise->GetItemTypeHash();
    if ((kind == NoiseKind::Sounder && type != Hash_XoAL2_Sounder) ||
        (kind == NoiseKind::SounderGroup && type != Hash_XoAL2_SounderGroup))
        return nullptr;
    return noise;
}

} // namespace

XoTestLib* XoTestLib::Create()
{
    // The self-test and its parts are made in the current heap, whatever
    // the game's loads left locked.
    if (XoAudioInterface::m_AudioManager != nullptr)
        XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
    // The object is constructed in place in the allocated block; without room nothing is
    // constructed and the caller gets null.
    void* block = XoAL0_Allocate(sizeof(XoTestLib), 1, XoAllocationPool_A, alignof(XoTestLib));
    return block != nullptr ? new (block) XoTestLib() : nullptr;
}

// The cue comes first because the comment manager is given it to speak through. Without a cue no
// comment manager is made, which is why the updates test both pointers.
XoTestLib::XoTestLib()
{
    m_AudioCue = new (1, XoAllocationPool_A, alignof(XoAL2_AudioCue))
        XoAL2_AudioCue("TestCue_XoTestLib", XoAudioInterface::m_AudioManager, kCueCapacity);
    if (m_AudioCue != nullptr)
        m_CommentManager = new (1, XoAllocationPool_A, alignof(XoAL2_CommentManager))
            XoAL2_CommentManager("TestCommentMan", XoAudioInterface::m_AudioManager, kComments, m_AudioCue);
}

// Refuses with 1 while another test is in progress. The range check also guards the tables, since
// the type indexes both kTests and kStartEndTable. Nothing plays yet: the first step runs on the
// next Update.
uint32_t XoTestLib::BeginTest(XoTestLib_TestType type)
{
    if (m_CurrentTestState != XoTestLib_TestState_Stopped || type <= XoTestLib_TestType_NONE ||
        type >= XoTestLib_TestType_MAX)
        return 1;
    m_TimeElapsedOnCurrentTest = 0;
    m_CurrentTestType = type;
    m_CurrentTestSubState = kStartEndTable[type].first;
    m_CurrentTestState = XoTestLib_TestState_Starting;
    m_MiniState = 0;
    XoOutput(" + Initiating New Test: %d \n", static_cast<int>(type));
    return 0;
}

// Sends the test to its end and runs a PrivateUpdate of no time in the same call instead of
// waiting for the next frame. The state remains Stopping until PrivateUpdate sees the step pass
// the last one, and Update keeps serving a test in that state. Gives 1 when no test is in
// progress.
uint32_t XoTestLib::EndCurrentTest()
{
    if (m_CurrentTestState == XoTestLib_TestState_Stopped)
        return 1;
    m_CurrentTestState = XoTestLib_TestState_Stopping;
    GoToEnd();
    if (m_AudioCue != nullptr)
        m_AudioCue->Update(0);
    if (m_CommentManager != nullptr)
        m_CommentManager->Update(0);
    PrivateUpdate(0);
    return 0;
}

// The cue and comment manager move on even with no test in progress, and before the test's step,
// so that step sees their state as of this frame.
uint32_t XoTestLib::Update(uint32_t elapsedMs)
{
    if (m_AudioCue != nullptr)
        m_AudioCue->Update(elapsedMs);
    if (m_CommentManager != nullptr)
        m_CommentManager->Update(elapsedMs);
    switch (m_CurrentTestState) {
    case XoTestLib_TestState_Starting:
    case XoTestLib_TestState_Running:
    case XoTestLib_TestState_Stopping:
        PrivateUpdate(elapsedMs);
        break;
    default:
        break;
    }
    return 0;
}

uint32_t XoTestLib::PrivateUpdate(uint32_t elapsedMs)
{
    m_TimeElapsedOnCurrentTest += elapsedMs;
    // While waiting, the handler is not called at all. The update that finds the noise finished,
    // or null, is spent on Advance, so the next step starts one update later.
    if (m_WaitForNoiseToFinishToAdvance) {
        if (m_NoiseForAdvance == nullptr || !m_NoiseForAdvance->IsPlaying()) {
            m_WaitForNoiseToFinishToAdvance = false;
            Advance();
        }
        return 0;
    }
    switch (m_CurrentTestType) {
    case XoTestLib_TestType_2DPan:
        UpdateType2DPan(elapsedMs);
        break;
    case XoTestLib_TestType_2DVolume:
        UpdateType2DVolume(elapsedMs);
        break;
    case XoTestLib_TestType_2DPitch:
        UpdateType2DPitch(elapsedMs);
        break;
    case XoTestLib_TestType_3DPosition:
        UpdateType3DPosition(elapsedMs);
        break;
    case XoTestLib_TestType_3DVolume:
        UpdateType3DVolume(elapsedMs);
        break;
    case XoTestLib_TestType_3DDistance:
        UpdateType3DDistance(elapsedMs);
        break;
    case XoTestLib_TestType_SysPauseStopRestart:
        UpdateTypeSysPauseStopRestart(elapsedMs);
        break;
    case XoTestLib_TestType_SGChain:
        UpdateTypeSGChain(elapsedMs);
        break;
    case XoTestLib_TestType_SGIndex:
        UpdateTypeSGIndex(elapsedMs);
        break;
    case XoTestLib_TestType_SGCrossFade:
        UpdateTypeSGCrossFade(elapsedMs);
        break;
    case XoTestLib_TestType_SounderDuplication:
        UpdateTypeSounderDuplication(elapsedMs);
        break;
    case XoTestLib_TestType_SounderGroupDuplication:
        UpdateTypeSounderGroupDuplication(elapsedMs);
        break;
    case XoTestLib_TestType_SGDuplicationXFade:
        UpdateTypeSGDuplicationXFade(elapsedMs);
        break;
    case XoTestLib_TestType_AudioCue:
        UpdateTypeAudioCue(elapsedMs);
        break;
    default:
        UpdateSimpleTypes();
        break;
    }
    // Checked after the handler so that a test ends in the same update as its closing step: with a
    // last step of 3, EndStep moves the step to 4 and the test stops here.
    if (m_CurrentTestType != XoTestLib_TestType_NONE && m_CurrentTestSubState > LastStep()) {
        m_CurrentTestState = XoTestLib_TestState_Stopped;
        m_CurrentTestType = XoTestLib_TestType_NONE;
        m_CurrentTestSubState = 0;
        m_MiniState = 0;
        XoOutput("Test completed - auto stop\n");
    }
    return 0;
}

uint32_t XoTestLib::LastStep() const { return kStartEndTable[m_CurrentTestType].last; }

// Leaves m_NoiseForAdvance and the test's total time alone: later steps play the noise found in
// step 0, and the looped stream is timed over the whole test.
void XoTestLib::Advance()
{
    ++m_CurrentTestSubState;
    // Each step counts and times from nothing.
    m_MiniState = 0;
    m_UInt32Value1 = m_UInt32Value2 = 0;
    m_TimeValue1 = m_TimeValue2 = 0;
}

// Finds the test's noise and keeps it for the later steps. On false the test has already been sent
// to its end, so the caller must not call Advance as well.
bool XoTestLib::InitStep()
{
    const TestInfo& test = kTests[m_CurrentTestType];
    m_NoiseForAdvance = FindNoise(test.event, test.kind);
    if (m_NoiseForAdvance == nullptr) {
        GoToEnd();
        return false;
    }
    XoOutput(" -- Starting %s Test -- \n", test.title);
    return true;
}

void XoTestLib::EndStep()
{
    XoOutput(" -- Ending %s Test -- \n", kTests[m_CurrentTestType].title);
    Advance();
}

// The wait watches m_NoiseForAdvance, not the argument, so the two must be the same noise.
// PrivateUpdate advances when it finishes; a caller must not advance too.
void XoTestLib::PlayAndAwait(XoAL2_Noise* noise)
{
    noise->Start();
    m_WaitForNoiseToFinishToAdvance = true;
}

// `times` counts the first play too. With 2, the first finish raises the count to 1 and starts the
// noise again, and the second raises it to 2 and advances.
void XoTestLib::PlayRepeatedly(XoAL2_Noise* noise, uint32_t times)
{
    if (m_MiniState == 0) {
        noise->Start();
        m_MiniState = 1;
    } else if (!noise->IsPlaying()) {
        if (++m_UInt32Value1 < times)
            noise->Start();
        else
            Advance();
    }
}

// Serves the tests that need no handler of their own. The default case below moves nothing on, so
// a type without a case must have no steps between 0 and its last.
void XoTestLib::UpdateSimpleTypes()
{
    const uint32_t step = m_CurrentTestSubState;
    if (step == LastStep()) {
        EndStep();
        return;
    }
    if (step == 0) {
        if (m_CurrentTestType == XoTestLib_TestType_SGEngineSim) {
            XoOutput(" -- Starting %s Test -- \n", kTests[m_CurrentTestType].title);
            Advance();
        } else if (InitStep()) {
            Advance();
        }
        return;
    }
    XoAL2_Noise* noise = m_NoiseForAdvance;
    switch (m_CurrentTestType) {
    case XoTestLib_TestType_SGRandom:
    case XoTestLib_TestType_SGSequence: {
        const uint32_t repeats =
            m_CurrentTestType == XoTestLib_TestType_SGRandom ? kRandomRepeats : kSequenceRepeats;
        if (m_MiniState == 0) {
            noise->Start();
            m_MiniState = 1;
        } else if (++m_UInt32Value1 >= kGroupRestartUpdates) {
            m_UInt32Value1 = 0;
            // The random group is started once at first, 20 times here at intervals of 81 updates,
            // and a last time through PlayAndAwait, 22 starts in all; the sequence group gets 17.
            // The restarts do not ask whether the noise is still playing; only the last play is
            // waited for.
            if (m_UInt32Value2++ < repeats)
                noise->Start();
            else
                PlayAndAwait(noise);
        }
        break;
    }
    case XoTestLib_TestType_SGDelay:
        PlayRepeatedly(noise, 2);
        break;
    case XoTestLib_TestType_Streaming:
        PlayAndAwait(noise);
        break;
    case XoTestLib_TestType_StreamingLooped:
        if (step == 1) {
            noise->Start();
            // Advances without waiting, since step 2 ends the looped stream by time.
            Advance();
        } else if (m_TimeElapsedOnCurrentTest > kLoopedStreamMs) {
            noise->Stop();
            Advance();
        }
        break;
    default:
        break;
    }
}

uint32_t XoTestLib::UpdateTypeSysPauseStopRestart(uint32_t)
{
    // These values are the step numbers. The last step is tested before them, so the table's last
    // must lie beyond kRestart for all four to run.
    enum { kInit, kPauseAndResume, kStopAndRestart, kRestart };
    XoAL2_Noise* noise = m_NoiseForAdvance;
    const uint32_t step = m_CurrentTestSubState;
    if (step == LastStep()) {
        EndStep();
    } else if (step == kInit) {
        if (InitStep()) {
            // The pointer read at the top predates the lookup and may be the previous test's
            // noise.
            noise = m_NoiseForAdvance;
            noise->SetVolume(1200);
            noise->SetLoop(true);
            static_cast<XoAL2_Sounder*>(noise)->SetChannelType(XoAL1_ChannelType_2D);
            noise->SetPan(0.0f);
            noise->Start();
            Advance();
        }
    } else if (step == kPauseAndResume) {
        // m_UInt32Value1 counts a cycle's updates, m_UInt32Value2 the cycles.
        if (++m_UInt32Value1 > 70) {
            // Updates 1 to 50 of a cycle play, 51 to 70 call Pause each time, and 71 resumes and
            // starts the count again. Eight cycles take 568 updates.
            noise->Resume();
            m_UInt32Value1 = 0;
            if (++m_UInt32Value2 == 8)
                Advance();
        } else if (m_UInt32Value1 > 50) {
            noise->Pause();
        }
    } else if (step == kStopAndRestart) {
        if (++m_UInt32Value1 > 120) {
            // Here 40 updates play, 80 call Stop and the 121st starts the noise again. The fourth
            // Start leaves it playing into the next step.
            noise->Start();
            m_UInt32Value1 = 0;
            if (++m_UInt32Value2 == 4)
                Advance();
        } else if (m_UInt32Value1 > 40) {
            noise->Stop();
        }
    } else if (step == kRestart) {
        if (++m_UInt32Value1 >= 50) {
            m_UInt32Value1 = 0;
            noise->Start();
            if (++m_UInt32Value2 == 4) {
                // The earlier restarts hit the noise without a Stop in between. The fourth is
                // stopped at once because the noise was set to loop and would not end by itself.
                noise->Stop();
                Advance();
            }
        }
    }
    return 0;
}

// Plays the chain twice. The mini state marks the first play as begun; the second goes through
// PlayAndAwait, so this branch is not entered again before the step advances.
uint32_t XoTestLib::UpdateTypeSGChain(uint32_t)
{
    XoAL2_Noise* noise = m_NoiseForAdvance;
    const uint32_t step = m_CurrentTestSubState;
    if (step == LastStep()) {
        EndStep();
    } else if (step == 0) {
        if (InitStep())
            Advance();
    } else if (m_MiniState == 0) {
        noise->Start();
        XoOutput("Starting 1       !    Value: %d\n", static_cast<int>(m_MiniState));
        m_MiniState = 1;
    } else if (!noise->IsPlaying()) {
        XoOutput("Starting 2       !    Value: %d\n", static_cast<int>(m_MiniState));
        PlayAndAwait(noise);
    }
    return 0;
}

uint32_t XoTestLib::UpdateTypeSGIndex(uint32_t)
{
    // Parameter 0's values for "Play6" … "Play1", then for the percentages.
    constexpr float kIndices[] = {5, 6, 7, 8, 9, 4, 3, 2, 1, 0};
    constexpr float kPercents[] = {0, 25, 50, 75, 100};
    // With ten indices this is step 11: steps 1 to 10 play kIndices, 11 changes the group, and 12
    // to 16 play kPercents.
    constexpr uint32_t kReInitPercent = 1 + std::size(kIndices);
    XoAL2_Noise* noise = m_NoiseForAdvance;
    const uint32_t step = m_CurrentTestSubState;
    if (step == LastStep()) {
        EndStep();
    } else if (step == 0) {
        if (InitStep())
            Advance();
    } else if (step < kReInitPercent) {
        noise->SetParameter(0, kIndices[step - 1]);
        PlayAndAwait(noise);
    } else if (step == kReInitPercent) {
        // Replacing the shared pointer makes both the percentage steps and their wait follow the
        // new group; the local `noise` picks it up on the next update.
        m_NoiseForAdvance = FindNoise("TestIndexByPercent", NoiseKind::SounderGroup);
        if (m_NoiseForAdvance != nullptr)
            Advance();
        else
            GoToEnd();
    } else {
        // Step 12 gives index 0 and step 16 index 4, so the table's last step must not be above 17
        // or this would read past the array.
        noise->SetParameter(0, kPercents[step - kReInitPercent - 1]);
        PlayAndAwait(noise);
    }
    return 0;
}
