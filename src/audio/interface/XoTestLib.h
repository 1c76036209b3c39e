#pragma once

#include <cstdint>

class XoAL2_AudioCue;
class XoAL2_CommentManager;
class XoAL2_Noise;

// The listening tests, in the order of their numbers.
enum XoTestLib_TestType : int32_t {
    XoTestLib_TestType_NONE = 0,
    XoTestLib_TestType_2DPan,
    XoTestLib_TestType_2DVolume,
    XoTestLib_TestType_2DPitch,
    XoTestLib_TestType_3DPosition,
    XoTestLib_TestType_3DVolume,
    XoTestLib_TestType_3DDistance,
    XoTestLib_TestType_SysPauseStopRestart,
    XoTestLib_TestType_SGRandom,
    XoTestLib_TestType_SGSequence,
    XoTestLib_TestType_SGChain,
    XoTestLib_TestType_SGDelay,
    XoTestLib_TestType_SGIndex,
    XoTestLib_TestType_SGCrossFade,
    XoTestLib_TestType_SGEngineSim,
    XoTestLib_TestType_Streaming,
    XoTestLib_TestType_StreamingLooped,
    XoTestLib_TestType_SounderDuplication,
    XoTestLib_TestType_SounderGroupDuplication,
    XoTestLib_TestType_SGDuplicationXFade,
    XoTestLib_TestType_AudioCue,
    XoTestLib_TestType_MAX,
};

enum XoTestLib_TestState : int32_t {
    XoTestLib_TestState_Stopped = 0,
    XoTestLib_TestState_Starting,
    XoTestLib_TestState_Running,
    XoTestLib_TestState_Paused,
    XoTestLib_TestState_Resuming,
    XoTestLib_TestState_Stopping,
    XoTestLib_TestState_MAX,
};

// Each test's first and last step: its `_Init` and its `_End`.
struct XoTestLib_StartEnd {
    uint8_t first;
    uint8_t last;
};
extern const XoTestLib_StartEnd kStartEndTable[XoTestLib_TestType_MAX];
// The tests' names, one per type.
extern const char* const XoTestLib_TestType_Text[XoTestLib_TestType_MAX];

// The audio library's self-test: scripted listening tests (panning, volume,
// pitch, 3D placement, pausing, the sounder groups' behaviours, streaming,
// duplication, the audio cue) played through the library one step per
// audio update, so that a developer can hear that each works. The events it
// plays come from "testlib.xml". One test at a time; game thread only.
class XoTestLib {
public:
    static constexpr uint16_t kCueCapacity = 24;
    static constexpr uint16_t kComments = 6;

    // Made in the audio library's current heap beside its cue and comment
    // manager, so that a clear of that heap takes all three; null when
    // there is no room.
    static XoTestLib* Create();
    virtual ~XoTestLib() = default;

    // 1 while a test runs; otherwise starts `type` at its first step.
    uint32_t BeginTest(XoTestLib_TestType type);
    // 1 without a test; otherwise performs its `_End` step now.
    uint32_t EndCurrentTest();
    // Moves the running test on by one step's worth of `elapsedMs`; always 0.
    uint32_t Update(uint32_t elapsedMs);

    // A test's name, and one of its steps' names; null for no test, a type
    // out of range or a step outside the type's list.
    static const char* GetTestText(XoTestLib_TestType type);
    static const char* GetSubTestText(XoTestLib_TestType type, uint32_t step);

    XoTestLib_TestType GetCurrentTestType() const { return m_CurrentTestType; }
    XoTestLib_TestState GetCurrentTestState() const { return m_CurrentTestState; }
    uint32_t GetCurrentTestSubState() const { return m_CurrentTestSubState; }
    XoAL2_AudioCue* GetAudioCue() const { return m_AudioCue; }

private:
    XoTestLib();

    uint32_t PrivateUpdate(uint32_t elapsedMs);
    uint32_t UpdateType2DPan(uint32_t elapsedMs);
    uint32_t UpdateType2DVolume(uint32_t elapsedMs);
    uint32_t UpdateType2DPitch(uint32_t elapsedMs);
    uint32_t UpdateType3DPosition(uint32_t elapsedMs);
    uint32_t UpdateType3DVolume(uint32_t elapsedMs);
    uint32_t UpdateType3DDistance(uint32_t elapsedMs);
    uint32_t UpdateTypeSysPauseStopRestart(uint32_t elapsedMs);
    uint32_t UpdateTypeSGChain(uint32_t elapsedMs);
    uint32_t UpdateTypeSGIndex(uint32_t elapsedMs);
    uint32_t UpdateTypeSGCrossFade(uint32_t elapsedMs);
    uint32_t UpdateTypeSounderDuplication(uint32_t elapsedMs);
    uint32_t UpdateTypeSounderGroupDuplication(uint32_t elapsedMs);
    uint32_t UpdateTypeSGDuplicationXFade(uint32_t elapsedMs);
    uint32_t UpdateTypeAudioCue(uint32_t elapsedMs);
    // The tests without an update of their own: random, sequence, delay,
    // engine simulation and both streaming tests.
    void UpdateSimpleTypes();

    // The step helpers every test shares.
    uint32_t LastStep() const;
    void Advance();
    void GoToEnd() { m_CurrentTestSubState = LastStep(); }
    // Looks the test's event up and says the test starts; a missing one, or
    // one of the wrong kind, jumps to `_End`. True when the noise was found.
    bool InitStep();
    void EndStep();
    // Starts `noise` and advances once it has stopped.
    void PlayAndAwait(XoAL2_Noise* noise);
    // Starts `noise` and advances once it has stopped, `times` times over.
    void PlayRepeatedly(XoAL2_Noise* noise, uint32_t times);
    void PrepareSounder2D(uint16_t volume, bool loop);
    void PrepareSounder3D();
    void Place(float degrees);
    // A value moved by `step` every period of more than `periodMs` from
    // `start` until it reaches `end`, the noise looping meanwhile.
    template <typename T, typename Apply>
    void Sweep(uint32_t elapsedMs, T& value, T start, T step, T end, bool rising, uint32_t periodMs, Apply apply);
    // The cross-fade steps (start, rev up, rev down, stop) on `noise`,
    // `firstStep` being the start step's number.
    void CrossFadeStep(XoAL2_Noise* noise, uint32_t firstStep, uint32_t elapsedMs);
    // Duplicates the test's noise and prints how that went.
    bool DuplicateGroup(XoTestLib_TestType type);

    bool m_WaitForNoiseToFinishToAdvance = false;
    XoAL2_Noise* m_NoiseForAdvance = nullptr;
    XoAL2_Noise* m_NoiseDuplicate = nullptr;
    uint32_t m_TimeElapsedOnCurrentTest = 0;
    XoTestLib_TestType m_CurrentTestType = XoTestLib_TestType_NONE;
    XoTestLib_TestState m_CurrentTestState = XoTestLib_TestState_Stopped;
    uint32_t m_CurrentTestSubState = 0;
    uint32_t m_MiniState = 0;
    float m_FloatValue1 = 0.0f;
    float m_FloatValue2 = 0.0f;
    uint32_t m_UInt32Value1 = 0;
    uint32_t m_UInt32Value2 = 0;
    uint32_t m_TimeValue1 = 0;
    uint32_t m_TimeValue2 = 0;
    XoAL2_AudioCue* m_AudioCue = nullptr;
    XoAL2_CommentManager* m_CommentManager = nullptr;
};
