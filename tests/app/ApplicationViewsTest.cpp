#include <gtest/gtest.h>

#include <array>
#include <string>

#include "../framework/TTYCapture.h"
#include "../resources/TestDisc.h"
#include "DrawnScope.h"
#include "RecordingPlatform.h"
#include "app/KoApplication.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoPrimCollector.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptVM.h"

namespace {

// A camera that counts what the frame asks of it.
class FrameCamera : public KoCamera {
public:
    FrameCamera() : KoCamera(Hash("FrameCamera")) {}
    ~FrameCamera() override { KoCameraManager::Remove(this); }

    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int) override { ++steps; }
    void Clean() override {}
    void SetHardwareCamera() override
    {
        ++activations;
        KoCamera::SetHardwareCamera();
    }
    void PrepareForRendering(const KoFloatInVec& t) override
    {
        ++prepares;
        fraction = t.v;
    }

    int steps = 0;
    int activations = 0;
    int prepares = 0;
    float fraction = -1.0f;
};

// An alpha draw that counts how often the alpha pass drew it.
int s_alphaDraws = 0;
void CountAlphaDraw(void*) { ++s_alphaDraws; }

// The application after its start-up on a recording platform with a disc
// that holds only its identity.
class ApplicationViews : public ::testing::Test {
protected:
    const DrawnScope m_drawn; // what is prepared for the picture is prepared
    ApplicationViews() : m_app(m_platform)
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        m_app.Initialise();
        m_platform.Update(); // the first measurement: no time step yet
    }
    ~ApplicationViews() override
    {
        // Views left as the start-up makes them: view 0 alone on the free
        // camera (a view whose camera went is not removed, so it is cleared).
        for (uint32_t v = KoCameraManager::kMaxViews - 1; v > 0; --v) {
            KoCameraManager::RemoveView(v);
            KoCameraManager::ms_Cameras[v] = nullptr;
            KoCameraManager::ms_Viewports[v] = nullptr;
        }
        KoCameraManager::ms_uNumViews = 1;
        KoCameraManager::SetCamera(nullptr, 0);
        KoCameraManager::ms_bFreeCamActive = false;
        KoCameraManager::UnsetForcedAspectRatio();
        if (KoGlobalRenderState::ms_pIsWidescreen != nullptr)
            VrnScriptVM::RemoveGlobalVariable(Hash("IsWidescreen"));
        KoGlobalRenderState::ms_pIsWidescreen = nullptr;
        g_activeTTYOutputTypes = m_savedTTY;
    }

    void UpdateAfter(uint32_t ms)
    {
        m_platform.Advance(ms);
        m_app.Update();
    }

    TestDisc m_disc;
    GameTimeScope m_clock;
    RecordingPlatform m_platform;
    KoApplication m_app;
    uint32_t m_savedTTY;
};

TEST(ApplicationViewsStartUp, TheRaceCameraManagerStartsAfterTheDebugTextWithViewZeroOnTheFreeCamera)
{
    TestDisc disc;
    GameTimeScope clock;
    RecordingPlatform platform;
    KoApplication app(platform);
    TTYCapture tty(tty::kSystem);
    app.Initialise();
    const std::string log = tty.Take();
    EXPECT_NE(log.find("Application start-up: debug text background\nApplication start-up: race camera manager\n"),
              std::string::npos)
        << log;
    EXPECT_GE(KoCameraManager::ms_uNumViews, 1u);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &g_FreeCam);
    EXPECT_EQ(AppFunctions::GetCurrentCamera(), &g_FreeCam);
    EXPECT_NE(BKTCameraManager::ms_pRacerCameras[3], nullptr);
}

TEST_F(ApplicationViews, EachFrameDrawsEveryViewWithACameraAndItsAlphaPass)
{
    FrameCamera first, second;
    KoCameraManager::SetCamera(&first, 0);
    KoCameraManager::SetCamera(&second, 1);
    KoCameraManager::SetCamera(&second, 2);
    KoCameraManager::ms_Cameras[2] = nullptr; // a view whose camera went
    UpdateAfter(30); // one step, half a step carried

    KoRenderCallback draw;
    draw.m_pCallback = CountAlphaDraw;
    draw.m_uLayer = 50;
    GetAlphaPrimCollector()->AddCallback(draw, &KoMatrix44Constants::IDENTITY());
    s_alphaDraws = 0;
    m_app.Render();
    EXPECT_EQ(first.prepares, 1);
    EXPECT_FLOAT_EQ(first.fraction, 0.5f);
    EXPECT_EQ(second.prepares, 1);
    // The frame's first camera, then one activation per view.
    EXPECT_EQ(first.activations, 2);
    EXPECT_EQ(second.activations, 1);
    EXPECT_EQ(KoCameraManager::ms_CurrentView, 1u);
    EXPECT_EQ(KoGlobalRenderState::ms_PlatformStates.m_mapNo, 1);
    // Drawn in the first view's alpha pass and gone for the second.
    EXPECT_EQ(s_alphaDraws, 1);
    EXPECT_EQ(GetAlphaPrimCollector()->m_RenderList.Size(), 0u);
    EXPECT_EQ(KoGlobalRenderState::ms_pCurrentPrimCollector, nullptr);
}

// Translucent models sit in the low layers the collector keeps apart from
// the late ones: the race frame must draw them too, and first.
TEST_F(ApplicationViews, TheRaceFramesAlphaPassDrawsTheEarlyLayersBeforeTheLateOnes)
{
    static std::string order;
    order.clear();
    KoRenderCallback early, late;
    early.m_pCallback = [](void*) { order += "early "; };
    late.m_pCallback = [](void*) { order += "late "; };
    early.m_uLayer = 0;
    late.m_uLayer = 150;
    KoAlphaPrimCollector& alpha = *GetAlphaPrimCollector();
    alpha.m_EarlyRenderList.Add(early, &KoMatrix44Constants::IDENTITY());
    alpha.m_RenderList.Add(late, &KoMatrix44Constants::IDENTITY());
    m_app.Render();
    EXPECT_EQ(order, "early late ");
    EXPECT_EQ(alpha.m_EarlyRenderList.Size(), 0u);
    EXPECT_EQ(alpha.m_RenderList.Size(), 0u);
}

TEST_F(ApplicationViews, TheCamerasStepWithTheLogicAndWhilePausedOnlyForTheFreeCamera)
{
    FrameCamera camera;
    KoCameraManager::SetCamera(&camera, 0);
    KoCameraManager::ActivateView(0);
    UpdateAfter(60);
    EXPECT_EQ(camera.steps, 3);
    GameTime::ms_bPausedGame = true;
    UpdateAfter(20);
    EXPECT_EQ(camera.steps, 3);
    // The free camera's own step moves every view's camera too.
    KoCameraManager::ms_bFreeCamActive = true;
    UpdateAfter(20);
    EXPECT_EQ(camera.steps, 5);
    GameTime::ms_bPausedGame = false;
}

TEST_F(ApplicationViews, TheFrontEndIsLetterboxedOnlyOnAFourByThreeDisplay)
{
    // The start-up ends in the front end's mode.
    const KoViewport& band = *KoCameraManager::ms_Viewports[0];
    EXPECT_EQ(band.y, 0.125f);
    EXPECT_EQ(band.height, 0.75f);
    EXPECT_FLOAT_EQ(KoCameraManager::GetAspectRatio(0), 16.0f / 9.0f);
    KoApplication::SetGameRenderMode();
    EXPECT_FALSE(KoCameraManager::ms_bForceAspectRatio);

    KoCameraManager::SetViewport(&KoViewport::FULL_SCREEN, 0);
    KoGlobalRenderState::SetWidescreen(true);
    KoApplication::SetFrontendRenderMode();
    EXPECT_EQ(KoCameraManager::ms_Viewports[0], &KoViewport::FULL_SCREEN);
    EXPECT_FALSE(KoCameraManager::ms_bForceAspectRatio);
    KoCameraManager::SetForcedAspectRatio(16.0f, 9.0f);
    KoApplication::SetGameRenderMode();
    EXPECT_TRUE(KoCameraManager::ms_bForceAspectRatio);
}

// Each frame puts the audio listener at view 0's camera, still, with the
// view's up and backward axes negated as its top and front; a view matrix
// without rotation gives the default axes.
TEST_F(ApplicationViews, TheListenerStandsAtViewZerosCamera)
{
    KoApplication::StartAudio();
    ASSERT_NE(XoAudioInterface::m_AudioManager, nullptr);
    FrameCamera camera;
    camera.m_Dirty = camera.m_projectDirty = false;
    camera.m_Position = KoVector3(4.0f, 2.0f, -8.0f);
    camera.m_ViewMat = KoMatrix44(KoVector4(1.0f, 0.0f, 0.0f, 0.0f), KoVector4(0.0f, 0.0f, -1.0f, 0.0f),
                                  KoVector4(0.0f, 1.0f, 0.0f, 0.0f), KoVector4(0.0f, 0.0f, 0.0f, 1.0f));
    KoCameraManager::SetCamera(&camera, 0);
    const auto listener = [] {
        std::array<XoVector3, 4> l;
        XoAudioInterface::m_AudioManager->GetListener(l[0], l[1], l[2], l[3]);
        return l;
    };
    UpdateAfter(20);
    EXPECT_EQ(listener(), (std::array<XoVector3, 4>{{{4.0f, 2.0f, -8.0f}, {}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}}}));

    const KoVector4 none(0.0f, 0.0f, 0.0f, 0.0f);
    camera.m_ViewMat = KoMatrix44(none, none, none, KoVector4(0.0f, 0.0f, 0.0f, 1.0f));
    UpdateAfter(20);
    EXPECT_EQ(listener()[2], (XoVector3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(listener()[3], (XoVector3{1.0f, 0.0f, 0.0f}));
    KoApplication::StopAudio();
}

} // namespace
