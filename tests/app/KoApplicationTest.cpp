#include "app/KoApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <utility>
#include <vector>

#include "../resources/TestDisc.h"
#include "RecordingPlatform.h"
#include "app/display/WiiDisplay.h"
#include "app/WiiStartUp.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/WiiFrameState.h"
#include "engine/state/WiiPerfMarkers.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/Settings.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "resources/WiiBackgroundRender.h"
#include "resources/loading/WiiDisc.h"

namespace {

using Calls = std::vector<std::string>;

const Calls kRenderCalls = {"BeginFrame", "Begin3DScene", "End3DScene", "Begin2DScene",
                            "End2DScene", "EndFrame",     "Flip"};

// What Update calls for a frame of `steps` logic steps, the first of which is
// step number `firstStep` of the run.
Calls UpdateCalls(uint32_t steps, uint32_t firstStep)
{
    Calls calls = {"Update"};
    for (uint32_t i = 0; i < steps; ++i) {
        calls.push_back("Input.Update(" + std::to_string(i) + "," + std::to_string(firstStep + i) + ")");
        calls.push_back(i + 1 == steps ? "Step(last)" : "Step");
    }
    calls.push_back("Input.PerFrameUpdate");
    return calls;
}

Calls Join(Calls a, const Calls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A dynamic object whose destruction the tests see.
struct Counted : BKTDynamicObject {
    Counted() : BKTDynamicObject("queued") { ++s_alive; }
    ~Counted() override { --s_alive; }
    static inline int s_alive = 0;
};

class KoApplicationTest : public ::testing::Test {
protected:
    KoApplicationTest() : m_app(m_platform)
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        m_app.Initialise();
        m_platform.Update(); // the first measurement: no time step yet
        m_platform.Clear();
    }
    ~KoApplicationTest() override { g_activeTTYOutputTypes = m_savedTTY; }

    // One Update after a frame of `ms`; returns what it called.
    Calls UpdateAfter(uint32_t ms)
    {
        m_platform.Clear();
        m_platform.Advance(ms);
        m_app.Update();
        return m_platform.calls;
    }

    // A disc holding only its identity: a load finds no file rather than no
    // disc, which would hold the game behind the disc error.
    TestDisc m_disc;
    GameTimeScope m_clock;
    RecordingPlatform m_platform;
    KoApplication m_app;
    uint32_t m_savedTTY;
};

TEST_F(KoApplicationTest, StepsSeeTheLastStepBeforeRenderFlag)
{
    EXPECT_EQ(UpdateAfter(60), UpdateCalls(3, 0));
    EXPECT_TRUE(m_app.IsLastUpdateBeforeRender());
    EXPECT_EQ(UpdateAfter(20), UpdateCalls(1, 3));
    EXPECT_EQ(UpdateAfter(300), UpdateCalls(4, 4));

    // A frame that owes nothing still updates the platform and the input's
    // frame, and the flag stays set for whatever renders.
    EXPECT_EQ(UpdateAfter(10), UpdateCalls(0, 8));
    EXPECT_TRUE(m_app.IsLastUpdateBeforeRender());
    EXPECT_EQ(GameTime::ms_uiFrameCount, 8u);
}

TEST_F(KoApplicationTest, PlatformUpdateFalseSkipsTheFrame)
{
    m_platform.updateResult = false;
    EXPECT_EQ(UpdateAfter(60), (Calls{"Update"}));
    EXPECT_EQ(GameTime::ms_uiFrameCount, 0u);
}

TEST_F(KoApplicationTest, EachUpdatedFrameEmptiesOneDelayedDestroyList)
{
    BKTObjectFactory factory;
    factory.AddDynamicObject(new Counted);
    const uint32_t list = BKTObjectFactory::s_uDelayedDynamicIndex;
    factory.DelayedDestroyObject(factory.m_pObjectList);

    m_platform.updateResult = false;
    UpdateAfter(20);
    EXPECT_EQ(Counted::s_alive, 1) << "a skipped frame destroys nothing";
    m_platform.updateResult = true;
    UpdateAfter(20);
    EXPECT_EQ(Counted::s_alive, 0);
    EXPECT_EQ(BKTObjectFactory::s_uDelayedDynamicIndex, (list + 1) % BKTObjectFactory::kDelayedLists);
}

TEST_F(KoApplicationTest, InterpolationFollowsTheRemainderAndHoldsWhilePaused)
{
    UpdateAfter(30); // one step, 10 ms carried: half a step
    EXPECT_EQ(m_app.GetLoopInterpolation(), 0.5f);
    UpdateAfter(25); // 35 ms: one step, 15 ms carried
    EXPECT_EQ(m_app.GetLoopInterpolation(), 0.75f);

    GameTime::ms_bPausedGame = true;
    UpdateAfter(10);
    EXPECT_EQ(m_app.GetLoopInterpolation(), 0.75f);
    GameTime::ms_bPausedGame = false;
    UpdateAfter(0); // 5 ms carried from the paused frame
    EXPECT_EQ(m_app.GetLoopInterpolation(), 0.25f);
}

// The first line of debug text this frame queued, emptying the queue.
std::string TakeFirstDebugLine()
{
    std::string text;
    if (KoDebugPrint::ms_BufferEnd != 0)
        text = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer)->Text();
    KoDebugPrint::Clear();
    return text;
}

TEST_F(KoApplicationTest, FrameRateTextKeepsTheLastRateWhenNoTimePassed)
{
    KoApplication::s_bShowFps = true;
    KoDebugPrint::Clear();
    UpdateAfter(0); // no frame measured yet
    EXPECT_EQ(TakeFirstDebugLine(), "0.00");
    UpdateAfter(20);
    EXPECT_EQ(TakeFirstDebugLine(), "50.00");
    UpdateAfter(0); // the clock held, or two frames in one millisecond
    EXPECT_EQ(TakeFirstDebugLine(), "50.00");
    UpdateAfter(40);
    EXPECT_EQ(TakeFirstDebugLine(), "25.00");
    // Rates that come back, alternate or pass through three values each
    // show their own text.
    const std::pair<uint32_t, const char*> frames[] = {{20, "50.00"}, {40, "25.00"}, {20, "50.00"}, {16, "62.50"},
                                                       {17, "58.82"}, {16, "62.50"}, {17, "58.82"}, {40, "25.00"},
                                                       {16, "62.50"}, {3, "333.33"}};
    for (const auto& [ms, text] : frames) {
        UpdateAfter(ms);
        EXPECT_EQ(TakeFirstDebugLine(), text) << ms << " ms";
    }
}

TEST_F(KoApplicationTest, RenderBracketsTheFrameInItsDesignedOrder)
{
    m_app.Render();
    EXPECT_EQ(m_platform.calls, kRenderCalls);
}

// The names of the CPU and GPU markers that one frame of `render` adds, in
// order.
template <class Render>
std::pair<Calls, Calls> MarkersOf(Render render)
{
    OpenPerfMarkers(FrameCounter);
    render();
    const int32_t b = FrameCounter & 1;
    std::pair<Calls, Calls> names;
    for (int32_t i = 0; i < CPUPerfCount[b]; ++i)
        names.first.emplace_back(CPUPerfs[b][i].str);
    for (int32_t i = 0; i < GPUPerfCount[b]; ++i)
        names.second.emplace_back(GPUPerfs[b][i].str);
    return names;
}

// The timing bars show where each frame's work ends: the game's frame marks
// the end of its 3D scene, the front end's frame also the end of its UI
// scenes, which are most of what it draws.
TEST_F(KoApplicationTest, EachRenderPathMarksItsStepsForTheTimingBars)
{
    const Calls frontEnd = {"BG Scenes1",     "BG Scenes2",           "BG Scenes",
                            "Tool3D_Render1", "Tool3D_Render1 Alpha", "Tool3D_Render0",
                            "Tool3D_Render0 alpha", "Render 3d End", "Render 2D End"};
    const auto [frontEndCPU, frontEndGPU] = MarkersOf([&] { m_app.RenderFrontEnd(); });
    EXPECT_EQ(frontEndCPU, frontEnd);
    EXPECT_EQ(frontEndGPU, frontEnd);

    // No racer here, so no environment map and none of its marker.
    const Calls game = {"Render Alpha Start", "Render Alpha End", "Render 3d End"};
    const auto [gameCPU, gameGPU] = MarkersOf([&] { m_app.Render(); });
    EXPECT_EQ(gameCPU, Join({""}, game)); // an unnamed marker opens the game's render
    EXPECT_EQ(gameGPU, game);
}

// The particle frame stands still while the game is paused; the render
// frame counts every rendered frame.
TEST_F(KoApplicationTest, RenderCountsParticleFramesUnlessPaused)
{
    const int particles = KoGlobalRenderState::ms_iParticleUpdateFrame;
    const int frames = KoGlobalRenderState::ms_CurrentRenderFrame;
    m_app.Render();
    GameTime::ms_bPausedGame = true;
    m_app.Render();
    GameTime::ms_bPausedGame = false;
    EXPECT_EQ(KoGlobalRenderState::ms_iParticleUpdateFrame, particles + 1);
    EXPECT_EQ(KoGlobalRenderState::ms_CurrentRenderFrame, frames + 2);
}

TEST_F(KoApplicationTest, BackgroundRenderUpdatesThePlatformThenRenders)
{
    UpdateAfter(20);
    m_platform.Clear();
    m_app.BackgroundRender();
    EXPECT_EQ(m_platform.calls, Join({"Update", "Input.Update(0,0)", "Input.PerFrameUpdate"}, kRenderCalls));
    EXPECT_TRUE(m_app.IsLastUpdateBeforeRender());
}

// The loaders reach the application through the hooks it sets: a throttled
// background frame, the scan-mode blank, the disc wrappers' servicing step.
TEST_F(KoApplicationTest, LongLoadsReachTheApplicationThroughItsHooks)
{
    WiiBackgroundRenderOp(0);
    EXPECT_EQ(WiiBackgroundRenderOp(4), 1);
    WiiBackgroundRenderOp(3);
    WiiBackgroundRenderOp(1);
    EXPECT_EQ(m_platform.calls, Join({"Update", "Input.Update(0,0)", "Input.PerFrameUpdate"}, kRenderCalls));

    const int32_t savedCounter = g_nInterlaceChangeCounter;
    g_nInterlaceChangeCounter = 5;
    EXPECT_EQ(WiiBackgroundRenderOp(7), 1);
    g_nInterlaceChangeCounter = -1;
    EXPECT_EQ(WiiBackgroundRenderOp(7), 0);
    g_nInterlaceChangeCounter = savedCounter;

    m_platform.Clear();
    DoHomeAndResetChecks(false);
    EXPECT_EQ(m_platform.calls, Calls({"Input.Update(0,0)", "Update"}));
}

TEST_F(KoApplicationTest, RunLoopsUpdateThenRenderUntilThePlatformFinishes)
{
    m_platform.finishAfterUpdates = 3;
    g_bForce30 = false;
    m_app.Run();

    // The platform's clock stands still: no frame owes a step.
    const Calls frame = Join(UpdateCalls(0, 0), kRenderCalls);
    EXPECT_EQ(m_platform.calls, Join(Join(frame, frame), frame));
    EXPECT_TRUE(g_bForce30); // every frame is a race frame without the front end
}

TEST_F(KoApplicationTest, InitialiseClearsTheColourAndSetsTheClock)
{
    DispSetClearColour(0xFF102030u);
    GameTime::SetLogicFrameRate(25);
    m_app.Initialise();
    EXPECT_EQ(DispGetClearColour(), (GXColor{0, 0, 0, 0}));
    EXPECT_EQ(GameTime::GetBaseLogicRate(), 50u);
    EXPECT_EQ(m_app.GetLoopInterpolation(), 0.0f);
}

// Only the integer 1 keeps the frame limit; the setting absent leaves it.
TEST_F(KoApplicationTest, UpdateLimitSettingSwitchesTheFrameLimit)
{
    struct Case {
        VrnScriptVM::VMValue value;
        bool limited = false;
    };
    Case cases[4];
    cases[0].value = 1;
    cases[0].limited = true;
    cases[1].value = 1.0f;
    cases[2].value = 2;
    cases[3].value = 0u;
    for (const Case& c : cases) {
        GameTime::SetFrameRateUpdateLimited(!c.limited);
        g_GameSettings.Set(Hash("updatelimit"), c.value);
        m_app.Initialise();
        EXPECT_EQ(GameTime::ms_bFrameLimitEnabled, c.limited) << c.value.AsString();
    }
    // Later start-ups in this program keep the limit.
    g_GameSettings.Set(Hash("updatelimit"), 1u);
}

TEST_F(KoApplicationTest, ShaderCompileSettingSwitchesThreadedCompilation)
{
    struct Case {
        VrnScriptVM::VMValue value;
        bool threaded = false;
    };
    Case cases[3];
    cases[0].value = 0;
    cases[1].value = 2;
    cases[1].threaded = true;
    cases[2].value = 0u;
    for (const Case& c : cases) {
        KoGlobalRenderState::ms_bThreadedShaderCompile = !c.threaded;
        g_GameSettings.Set(Hash("cmdline_shad_cmp_mt"), c.value);
        m_app.Initialise();
        EXPECT_EQ(KoGlobalRenderState::ms_bThreadedShaderCompile, c.threaded) << c.value.AsString();
    }
    // Later start-ups in this program compile on threads.
    g_GameSettings.Set(Hash("cmdline_shad_cmp_mt"), 1u);
}

TEST_F(KoApplicationTest, SeedSettingSeedsBothGenerators)
{
    g_GameSettings.Set(Hash("cmdline_seed"), 4321u);
    m_app.Initialise();
    KoRand expected;
    expected.Seed(4321u);
    const uint32_t first = expected.Next();
    EXPECT_EQ(RandGame.getRandMT_uint32_t(), first);
    EXPECT_EQ(RandDraw.getRandMT_uint32_t(), first) << "each its own sequence from the one seed";
}

// Without the seed setting the clock seeds: the game's generator from its
// reading, the presentation's from the next reading plus 0x01234567. Run in
// a fresh process, since settings are never removed.
TEST(KoApplicationDeathTest, WithoutASeedSettingTheClockSeeds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestDisc disc;
            RecordingPlatform platform;
            platform.now = 77777;
            KoApplication app(platform);
            app.Initialise();
            KoRand game;
            KoRand draw;
            game.Seed(77777u);
            draw.Seed(77777u + 0x01234567u);
            const bool ok = !g_GameSettings.Exists(Hash("cmdline_seed")) &&
                            RandGame.getRandMT_uint32_t() == game.Next() &&
                            RandDraw.getRandMT_uint32_t() == draw.Next();
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(KoApplicationDeathTest, WithoutTheShaderSettingCompilationIsThreaded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestDisc disc;
            RecordingPlatform platform;
            KoApplication app(platform);
            KoGlobalRenderState::ms_bThreadedShaderCompile = false;
            app.Initialise();
            const bool ok = !g_GameSettings.Exists(Hash("cmdline_shad_cmp_mt")) &&
                            KoGlobalRenderState::ms_bThreadedShaderCompile;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
