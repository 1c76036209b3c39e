/*
 * Checks how the render state shares values with the scripts' global variables. Setting widescreen
 * creates one variable, Initialise creates the others, and FrameUpdate copies what scripts stored
 * into plain fields. These variables outlive a test, so the fixture keeps track of what was made
 * and removes it at the end.
 */
#include "engine/state/KoGlobalRenderState.h"

#include <gtest/gtest.h>

#include "RenderStateFixture.h"
#include "foundation/VornHash.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

// TearDown removes exactly these names after Initialise, so a global added there needs an entry
// here, or later tests will find it.
constexpr const char* kInitialisedGlobals[] = {
    "Camera_FarClipPlane", "RimLight_Red",       "RimLight_Green",        "RimLight_Blue",
    "RimLight_Scale",      "Effect_GlareEnable", "Effect_GlareThreshold", "Effect_GlarePersist",
};

// Starts on a chip reset as the program's start-up leaves it before the
// global render state starts (its once-a-program lists load the identity
// matrix that reset makes, and later tests draw with them), and gives back
// the script globals a test made, so the next test starts without them.
class GlobalRenderStateTest : public RenderStateTest {
protected:
    void TearDown() override
    {
        if (m_initialised)
            for (const char* name : kInitialisedGlobals)
                VrnScriptVM::RemoveGlobalVariable(Hash(name));
        // SetWidescreen makes its variable apart from Initialise, and the non-null pointer tells
        // that it did.
        if (KoGlobalRenderState::ms_pIsWidescreen != nullptr)
            VrnScriptVM::RemoveGlobalVariable(Hash("IsWidescreen"));
        // The variable is gone, and a pointer left set would have the next test's IsWidescreen
        // read it.
        KoGlobalRenderState::ms_pIsWidescreen = nullptr;
    }

    // Tests call this and not the engine's function directly, because the flag is what makes
    // TearDown remove the globals.
    void Initialise()
    {
        KoGlobalRenderState::Initialise();
        m_initialised = true;
    }

    // What a script's assignment to a global does.
    static VMValue& ScriptGlobal(const char* name) { return *VrnScriptVM::FindOrCreateGlobalVariable(Hash(name)); }

    bool m_initialised = false;
};

TEST_F(GlobalRenderStateTest, WidescreenIsFalseUntilSetAndCreatesNothing)
{
    VMValue value;
    EXPECT_FALSE(KoGlobalRenderState::IsWidescreen());
    EXPECT_EQ(KoGlobalRenderState::ms_pIsWidescreen, nullptr);
    EXPECT_FALSE(VrnScriptVM::GetGlobalVariable("IsWidescreen", &value));
}

TEST_F(GlobalRenderStateTest, WidescreenFollowsWhatScriptsStore)
{
    KoGlobalRenderState::SetWidescreen(true);
    EXPECT_TRUE(KoGlobalRenderState::IsWidescreen());
    VMValue value;
    ASSERT_TRUE(VrnScriptVM::GetGlobalVariable("IsWidescreen", &value));
    EXPECT_EQ(value.get<int>(), 1);

    // This is the variable ms_pIsWidescreen points at, so the answer changes with no further call
    // to the render state.
    ScriptGlobal("IsWidescreen") = 0;
    EXPECT_FALSE(KoGlobalRenderState::IsWidescreen());
    KoGlobalRenderState::SetWidescreen(true);
    EXPECT_TRUE(KoGlobalRenderState::IsWidescreen());
}

TEST_F(GlobalRenderStateTest, InitialiseCreatesTheScriptGlobalsWithTheirDefaults)
{
    // Starts from false, so the true checked at the end has to come from Initialise.
    KoGlobalRenderState::ms_bThreadedShaderCompile = false;
    Initialise();
    struct Default {
        const char* name;
        float value;
    };
    const Default defaults[] = {
        {"Camera_FarClipPlane", 8000.0f}, {"RimLight_Red", 0.5f},          {"RimLight_Scale", 1.0f},
        {"Effect_GlareEnable", 0.0f},     {"Effect_GlareThreshold", 0.7f}, {"Effect_GlarePersist", 0.7f},
    };
    for (const Default& d : defaults) {
        VMValue value;
        ASSERT_TRUE(VrnScriptVM::GetGlobalVariable(d.name, &value)) << d.name;
        EXPECT_FLOAT_EQ(value.get<float>(), d.value) << d.name;
    }
    // The kept pointer is the scripts' own variable, so what they store later is seen through it.
    EXPECT_EQ(KoGlobalRenderState::ms_pFarClipPlaneDistance,
              VrnScriptVM::FindOrCreateGlobalVariable(Hash("Camera_FarClipPlane")));
    EXPECT_TRUE(KoGlobalRenderState::ms_bThreadedShaderCompile);
    EXPECT_EQ(KoGlobalRenderState::ms_pCurrentRenderTarget, nullptr);
}

TEST_F(GlobalRenderStateTest, FrameUpdateTakesTheScriptsSettings)
{
    Initialise();
    // The counter is static, so the check is relative to where it stands now.
    const int frame = KoGlobalRenderState::ms_CurrentRenderFrame;
    // Stored as an integer and taken over as the float 5000.
    ScriptGlobal("Camera_FarClipPlane") = 5000;
    ScriptGlobal("RimLight_Blue") = 0.25f;
    // The glare does not follow this 0: after the update ms_iGlareEnable is 1 and the scale is 2.
    ScriptGlobal("Effect_GlareEnable") = 0;
    float skin[12] = {};
    // The array lives on this test's stack, and the update has to let go of the pointer to it.
    KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices = skin;

    KoGlobalRenderState::FrameUpdate();
    EXPECT_EQ(KoGlobalRenderState::ms_CurrentRenderFrame, frame + 1);
    EXPECT_EQ(KoGlobalRenderState::ms_fFarClipPlaneDistance, 5000.0f);
    EXPECT_EQ(KoGlobalRenderState::ms_fRimBlue, 0.25f);
    EXPECT_EQ(KoGlobalRenderState::ms_iGlareEnable, 1);
    EXPECT_EQ(KoGlobalRenderState::ms_fGlareScale, 2.0f);
    EXPECT_EQ(KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices, nullptr);
}

} // namespace
