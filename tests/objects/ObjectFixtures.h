/*
 * Provides a recording mixer and the fixture the object tests build on. A test gives a walker
 * object a TestMixer, either through the mixer creator or by storing it in the object directly,
 * drives the object and then compares the recorded calls with the expected sequence. The fixture
 * saves the logic step count in SetUp and puts it back in TearDown, where it also clears the mixer
 * creator, so one test's clock and mixer do not reach the next.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AnimationFixtures.h"
#include "objects/AnimMixerBase.h"
#include "objects/BKTDynamicObject.h"

// A mixer that records the calls it gets; also the tests' stand-in for any
// animator (its answers are settable).
class TestMixer : public AnimMixerBase {
public:
    // Constructor and destructor keep s_live equal to the number of mixers in existence, which
    // shows whether a replaced mixer was destroyed.
    TestMixer() { ++s_live; }
    ~TestMixer() override { --s_live; }

    void Update() override { calls.push_back("Update"); }
    void PrepareForRendering(const KoFloatInVec& t) override
    {
        calls.push_back("Prepare");
        prepared = t.GetAsFloat();
    }
    // The comma operator records the call and then yields true.
    bool PlayAnimation(uint32_t, float, float, uint32_t, float) override { return calls.push_back("Play"), true; }
    void CeaseAllAnimations() override { calls.push_back("Cease"); }
    bool OverlayAnimationFrame(uint32_t, float) override { return calls.push_back("Overlay"), true; }
    bool LinkToAudioAnimData(AnimAudioData*, uint32_t) override { return false; }
    AnimAudioData* GetAudioAnimData() override { return nullptr; }
    void UpdateAudioMatrices() override { calls.push_back("Audio"); }
    void CalcLogicBonesLocalTransforms(uint32_t count, const uint32_t* bones) override
    {
        calls.push_back("LogicBones");
        // Copies the bone indices, so they stay readable after the caller's array changes.
        logicBones.assign(bones, bones + count);
    }
    bool IsAnimating() const override { return true; }
    bool HasJustLooped() const override { return true; }
    bool WillLoopNext() const override { return true; }
    KoAnimation* GetCurrentAnimation() const override { return nullptr; }
    float GetCurrentFrame() const override { return 12.5f; }
    float GetNumFrames() const override { return 40.0f; }
    float GetRealSpeed() const override { return 1.0f; }
    bool IsAnimOutOfFrameBounds() const override { return outOfBounds; }
    uint32_t GetTypeHash() const override { return typeHash; }

    // Returns one more than it was given, so a test can tell the mixer's answer from its own
    // argument: 3 gives 4.
    float SetCurrFrame(float frame) override { return calls.push_back("SetCurrFrame"), frame + 1.0f; }
    void SetAnimSpeed(float) override { calls.push_back("SetAnimSpeed"); }
    void SetLoopCount(uint32_t) override { calls.push_back("SetLoopCount"); }
    void RestartAnims() override { calls.push_back("RestartAnims"); }
    float GetCurrAnimLastFrame() override { return 39.0f; }
    float GetAnimSpeed() override { return 2.0f; }
    void SetAnimationCallback(AnimationCallback, void* user, uint32_t a, uint32_t b) override
    {
        calls.push_back("SetAnimationCallback");
        callbackArgs = {reinterpret_cast<uintptr_t>(user), a, b};
    }
    void UpdateActiveAnimations(AnimStatesController*, AnimatedObjectParams*) override
    {
        calls.push_back("UpdateActiveAnimations");
    }
    uint32_t RenderAnimList(int x, int y) override { return static_cast<uint32_t>(x + y); }
    void SetupBoneMaskBasePose(uint32_t, const uint16_t*, KoAnimation*) override { calls.push_back("BoneMask"); }

    static int s_live;
    // Can be changed so that the object meets an animator of a kind it does not know.
    uint32_t typeHash = kTypeHash;
    bool outOfBounds = false;
    // Stays at -1 until PrepareForRendering stores its argument here.
    float prepared = -1.0f;
    std::vector<std::string> calls;
    std::vector<uint32_t> logicBones;
    std::vector<uintptr_t> callbackArgs;
};

// The animation fixture (the walker forest, a reset chip, temporary memory)
// with a walker object and the game clock at a known logic step.
class ObjectTest : public AnimationTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A walker object, owned by the test.
    std::unique_ptr<BKTDynamicObject> MakeWalker(const char* name = "walker");
    // The next logic step of the game clock.
    static void NextStep();

    uint32_t m_savedStep = 0;
};

KoQuaternion Turn(float x, float y, float z, float degrees);
KoMatrix44 TurnMatrix(float x, float y, float z, float degrees);
