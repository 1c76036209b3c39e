/*
 * Checks the table of up to four camera views that KoCameraManager keeps in static members: the
 * camera and viewport of each view, which view is current, and which camera wins when several
 * could be shown. The tests change the views through the manager, then read its members or ask
 * through AppFunctions, whose calls reach the manager only once InstallHooks has run. Views fill
 * in order from 0, so lower ones are set first. The manager holds plain pointers to cameras that
 * the tests own.
 */
#include "camera/KoCameraManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "CameraFixture.h"
#include "TTYCapture.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/gx/GX.h"

namespace {

using Views = CameraManagerTest;

TEST_F(Views, SetCameraAddsAViewOnlyAtTheEndAndNeverPastFour)
{
    CountingCamera a, b;
    struct Case {
        uint32_t view;
        uint32_t viewsAfter;
        bool shown;
    };
    // One after another, from no views.
    const Case cases[] = {
        {1, 0, false}, // would leave view 0 empty
        {0, 1, true},  {0, 1, true}, // a view in use keeps the count
        {2, 1, false}, {1, 2, true}, {2, 3, true}, {3, 4, true},
        {4, 4, false}, {7, 4, false},
    };
    for (const Case& c : cases) {
        // Views 4 and 7 are past the table, so their slots are not read. For a refused view inside
        // it, such as view 2 while only one is in use, the slot must still hold what it held
        // before the call.
        KoCamera* before = c.view < 4 ? KoCameraManager::ms_Cameras[c.view] : nullptr;
        KoCameraManager::SetCamera(&a, c.view);
        EXPECT_EQ(KoCameraManager::ms_uNumViews, c.viewsAfter) << "view " << c.view;
        if (c.view < 4) {
            EXPECT_EQ(KoCameraManager::ms_Cameras[c.view], c.shown ? &a : before) << "view " << c.view;
        }
    }
    // A null camera is the free camera, cleaned and given the view's shape.
    KoCameraManager::SetCamera(nullptr, 2);
    EXPECT_EQ(KoCameraManager::ms_Cameras[2], &g_FreeCam);
    EXPECT_EQ(KoCameraManager::ms_Viewports[2], &KoViewport::FULL_SCREEN);
    // The viewport goes in before the camera, because the check is that SetCamera passes the
    // view's shape on to the camera. TOP is twice as wide for its height as the whole screen, so
    // 4:3 becomes 8:3, and the projection is marked for rebuilding.
    KoCameraManager::SetViewport(&KoViewport::TOP, 1);
    KoCameraManager::SetCamera(&b, 1);
    EXPECT_EQ(b.cleans, 1);
    EXPECT_FLOAT_EQ(b.m_fAspect, 8.0f / 3.0f);
    EXPECT_TRUE(b.m_projectDirty);
}

TEST_F(Views, AspectFollowsTheViewportShapeOnTheDisplayUnlessForced)
{
    struct Case {
        const KoViewport* viewport;
        bool widescreen;
        float aspect;
    };
    // The aspect is the display's times the viewport's width over its height: halves double it, to
    // 8:3 or 32:9, while quarters shrink both sides alike and keep it.
    const Case cases[] = {
        {&KoViewport::FULL_SCREEN, false, 4.0f / 3.0f}, {&KoViewport::TOP, false, 8.0f / 3.0f},
        {&KoViewport::TOP_RIGHT, false, 4.0f / 3.0f},   {&KoViewport::FULL_SCREEN, true, 16.0f / 9.0f},
        {&KoViewport::BOTTOM, true, 32.0f / 9.0f},      {&KoViewport::BOTTOM_LEFT, true, 16.0f / 9.0f},
    };
    for (const Case& c : cases) {
        SetWidescreen(c.widescreen);
        KoCameraManager::SetViewport(c.viewport, 0);
        EXPECT_FLOAT_EQ(KoCameraManager::GetAspectRatio(0), c.aspect)
            << c.viewport->width << "x" << c.viewport->height << (c.widescreen ? " wide" : "");
    }
    // The letterboxed front end on a 4:3 display.
    const KoViewport letterbox = {0.0f, 0.125f, 1.0f, 0.75f};
    // The view keeps this pointer, not a copy, so `letterbox` has to outlive the last aspect read
    // below.
    KoCameraManager::SetViewport(&letterbox, 0);
    // The display is still widescreen from the last case, where this shape alone would give 16/9 /
    // 0.75, about 2.37. The forced value must win over that.
    KoCameraManager::SetForcedAspectRatio(16.0f, 9.0f);
    EXPECT_FLOAT_EQ(KoCameraManager::GetAspectRatio(0), 16.0f / 9.0f);
    KoCameraManager::UnsetForcedAspectRatio();
    SetWidescreen(false);
    EXPECT_FLOAT_EQ(KoCameraManager::GetAspectRatio(0), 16.0f / 9.0f); // 1 x 0.75 on 4:3
}

TEST_F(Views, ActivateViewLoadsTheCameraAndTheViewportOrRefusesAnEmptyView)
{
    CountingCamera a, b;
    KoCameraManager::SetCamera(&a, 0);
    KoCameraManager::SetCamera(&b, 1);
    KoCameraManager::SetViewport(&KoViewport::BOTTOM_RIGHT, 1);
    b.m_ViewMat.SetToTranslation(KoVector3(1.0f, 2.0f, 3.0f));

    ASSERT_TRUE(KoCameraManager::ActivateView(1));
    EXPECT_EQ(KoCameraManager::ms_CurrentView, 1u);
    EXPECT_EQ(AppFunctions::GetCurrentCamera(), &g_FreeCam) << "the hooks are not installed yet";
    KoCameraManager::InstallHooks();
    EXPECT_EQ(AppFunctions::GetCurrentCamera(), &b);
    EXPECT_EQ(g_hwCamera.m_matView.m_vTran.z, 3.0f);
    float viewport[6];
    GXGetViewportv(viewport);
    const float width = static_cast<float>(WiiRenderMode::ms_Info.fbWidth);
    EXPECT_FLOAT_EQ(viewport[0], 0.5f * width + g_hwCamera.m_fViewportXOffset);
    // The width is cut to a whole number before it reaches GX: a frame buffer 641 wide would give
    // 320, not 320.5. The left edge above is not cut.
    EXPECT_FLOAT_EQ(viewport[2], static_cast<float>(static_cast<uint32_t>(0.5f * width)));

    // The slot is emptied directly, so the count stays 2: view 1 is in range without a camera,
    // view 2 is past the count, and view 4 is past the table. A refusal must leave the current
    // view as it was.
    KoCameraManager::ms_Cameras[1] = nullptr;
    EXPECT_FALSE(KoCameraManager::ActivateView(1));
    EXPECT_FALSE(KoCameraManager::ActivateView(2));
    EXPECT_FALSE(KoCameraManager::ActivateView(4));
    EXPECT_EQ(KoCameraManager::ms_CurrentView, 1u);
}

TEST_F(Views, RemoveViewClosesUpTheLaterViewsAndIgnoresEmptyOnes)
{
    CountingCamera cams[4];
    const KoViewport* shapes[] = {&KoViewport::TOP_LEFT, &KoViewport::TOP_RIGHT, &KoViewport::BOTTOM_LEFT,
                                  &KoViewport::BOTTOM_RIGHT};
    for (uint32_t v = 0; v < 4; ++v) {
        KoCameraManager::SetViewport(shapes[v], v);
        KoCameraManager::SetCamera(&cams[v], v);
    }
    KoCameraManager::RemoveView(1);
    EXPECT_EQ(KoCameraManager::ms_uNumViews, 3u);
    const KoCamera* expected[] = {&cams[0], &cams[2], &cams[3], nullptr};
    const KoViewport* expectedShapes[] = {shapes[0], shapes[2], shapes[3], nullptr};
    for (uint32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(KoCameraManager::ms_Cameras[v], expected[v]) << v;
        EXPECT_EQ(KoCameraManager::ms_Viewports[v], expectedShapes[v]) << v;
    }
    KoCameraManager::RemoveView(3); // no camera there
    KoCameraManager::RemoveView(4);
    // Adding 1 to this value wraps to 0, so a range check written with view + 1 would let it
    // through.
    KoCameraManager::RemoveView(0xFFFFFFFFu);
    EXPECT_EQ(KoCameraManager::ms_uNumViews, 3u);
}

TEST_F(Views, CurrentCameraPrefersTheFreeCameraThenTheOverride)
{
    CountingCamera a, b, cube;
    KoCameraManager::SetCamera(&a, 0);
    KoCameraManager::SetCamera(&b, 1);
    KoCameraManager::InstallHooks();
    KoCameraManager::ActivateView(1);
    EXPECT_EQ(KoCameraManager::GetCurrentCamera(0), &a);
    EXPECT_EQ(KoCameraManager::GetCurrentCamera(-1), &b);
    EXPECT_EQ(KoCameraManager::GetCurrentCamera(2), &b) << "past the views: the current view's";
    AppFunctions::SetOverrideCamera(&cube);
    EXPECT_EQ(KoCameraManager::GetCurrentCamera(0), &cube);
    EXPECT_EQ(AppFunctions::GetCurrentCamera(), &cube);
    // The override is still set here, so this shows that the free camera comes before it.
    KoCameraManager::ms_bFreeCamActive = true;
    EXPECT_EQ(KoCameraManager::GetCurrentCamera(0), &g_FreeCam);
    AppFunctions::SetOverrideCamera(nullptr);
    KoCameraManager::ms_bFreeCamActive = false;
    EXPECT_EQ(AppFunctions::GetNumViews(), 2u);
    EXPECT_EQ(AppFunctions::GetViewCamera(1), &b);
    EXPECT_EQ(AppFunctions::GetViewCamera(9), nullptr);
}

TEST_F(Views, TheRepositoryKeepsTypeOrderWithTheNewestFirstAmongEquals)
{
    // The arguments are the type, then the instance name. The type of `top` has its highest bit
    // set, so it sorts last only if types are compared unsigned; as a signed number it would be
    // negative and come first.
    CountingCamera low1(5, 1), high(9, 2), low2(5, 3), mid(7, 4), top(0xF0000000u, 5);
    for (CountingCamera* c : {&low1, &high, &low2, &mid, &top, &mid})
        AppFunctions::RegisterCamera(c); // nothing without the hooks
    EXPECT_EQ(KoCameraManager::ms_CameraRepository.GetCount(), 0u);
    KoCameraManager::InstallHooks();
    for (CountingCamera* c : {&low1, &high, &low2, &mid, &top, &mid})
        AppFunctions::RegisterCamera(c); // the second `mid` is already there
    std::vector<uint32_t> names;
    for (KoCamera* c = KoCameraManager::ms_CameraRepository.GetFirst(); c != nullptr;
         c = KoCameraManager::CameraList::GetNext(c))
        names.push_back(c->GetInstanceName());
    EXPECT_EQ(names, (std::vector<uint32_t>{3, 1, 4, 2, 5}));
    EXPECT_EQ(KoCameraManager::ms_CameraRepository.GetCount(), 5u);

    EXPECT_EQ(KoCameraManager::GetCameraByHash(4), &mid);
    EXPECT_EQ(KoCameraManager::GetCameraByHash(6), nullptr);
    AppFunctions::UnRegisterCamera(&mid);
    AppFunctions::UnRegisterCamera(&mid); // no longer there
    EXPECT_EQ(KoCameraManager::GetCameraByHash(4), nullptr);
    EXPECT_EQ(KoCameraManager::ms_CameraRepository.GetCount(), 4u);
    EXPECT_EQ(KoCameraManager::CameraList::GetNext(&low1), &high);
}

TEST_F(Views, SetCameraByHashNeedsTheBranchWhenOneIsGiven)
{
    CountingCamera named(1, Hash("Cam01")), plain(2, Hash("Cam02"));
    named.branch = "Branch";
    KoCameraManager::Add(&named);
    KoCameraManager::Add(&plain);
    // Three misses: a branch that differs, a camera without a branch when one is asked for, and a
    // name that no camera has. Each must leave the views untouched.
    KoCameraManager::SetCameraByHash(Hash("Cam01"), Hash("Other"), 0);
    KoCameraManager::SetCameraByHash(Hash("Cam02"), Hash("Branch"), 0);
    KoCameraManager::SetCameraByHash(Hash("Cam03"), 0, 0);
    EXPECT_EQ(KoCameraManager::ms_uNumViews, 0u);
    KoCameraManager::SetCameraByHash(Hash("Cam01"), Hash("Branch"), 0);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &named);
    KoCameraManager::SetCameraByHash(Hash("Cam02"), 0, 1);
    EXPECT_EQ(KoCameraManager::ms_Cameras[1], &plain);
}

TEST_F(Views, ARemovedCameraLeavesItsViewsEmptyWithOneWarningEach)
{
    KoCameraManager::InstallHooks();
    // On the heap so that its destructor runs in the middle of the test; with the hooks installed,
    // that is what takes it out of the repository.
    auto* gone = new CountingCamera;
    CountingCamera other;
    KoCameraManager::Add(gone);
    KoCameraManager::SetCamera(gone, 0);
    KoCameraManager::SetCamera(&other, 1);
    KoCameraManager::SetCamera(gone, 2);
    KoCameraManager::ActivateView(2);
    TTYCapture tty(tty::kGraphics);
    delete gone;
    const std::string text = tty.Take();
    EXPECT_EQ(CountOf(text, "Warning, camera removed from the repository that is currently in use, resetting to "
                            "g_FreeCam.\n"),
              2)
        << text;
    EXPECT_EQ(KoCameraManager::ms_CameraRepository.GetCount(), 0u);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], nullptr);
    EXPECT_EQ(KoCameraManager::ms_Cameras[1], &other);
    // Unlike RemoveView, this does not close up the views: the count stays 3 and `other` keeps
    // view 1.
    EXPECT_EQ(KoCameraManager::ms_uNumViews, 3u);
    EXPECT_FALSE(KoCameraManager::ActivateView(0));
    EXPECT_EQ(KoCameraManager::GetCurrentCamera(2), nullptr);
    EXPECT_EQ(AppFunctions::GetCurrentCamera(), &g_FreeCam) << "view 2 is still the current view";
}

TEST_F(Views, TheFreeCameraKeepsTheCameraGivenToViewZeroUntilItGoes)
{
    CountingCamera game, later;
    KoCameraManager::SetCamera(&game, 0);
    // The look direction is (10, -5, 10), length 15, so both cameras should face about (0.67,
    // -0.33, 0.67).
    game.m_ViewMat.SetLookAt(KoVector3(0.0f, 5.0f, 0.0f), KoVector3(10.0f, 0.0f, 10.0f), KoVector3(0.0f, 1.0f, 0.0f));
    game.m_Position = KoVector3(0.0f, 5.0f, 0.0f);
    game.m_Dirty = false;
    TTYCapture tty(tty::kGraphics);
    BKTCameraManager::ToggleFreeCameraMode(nullptr);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &g_FreeCam);
    EXPECT_EQ(KoCameraManager::m_pSavedCamera, &game);
    // It looks where the game camera looked.
    const KoVector3 wanted = game.GetForwards(), looking = g_FreeCam.GetForwards();
    EXPECT_NEAR(looking.x, wanted.x, 1e-3f);
    EXPECT_NEAR(looking.y, wanted.y, 1e-3f);
    EXPECT_NEAR(looking.z, wanted.z, 1e-3f);
    EXPECT_EQ(g_FreeCam.m_Position, game.m_Position);

    KoCameraManager::SetCamera(&later, 0);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &g_FreeCam);
    EXPECT_EQ(KoCameraManager::m_pSavedCamera, &later);
    // While the free camera is on, a camera set for view 0 waits in m_pSavedCamera. A second
    // switch on must not save the free camera over it, or the toggle below could not bring `later`
    // back.
    BKTCameraManager::SwitchToFreeCam(nullptr); // already on
    BKTCameraManager::ToggleFreeCameraMode(nullptr);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &later);
    EXPECT_EQ(KoCameraManager::m_pSavedCamera, nullptr);
    BKTCameraManager::SwitchToGameCam(nullptr); // already off
    EXPECT_EQ(tty.Take(), "Free Cam\nGame Cam\n");
}

TEST_F(Views, UpdateStepsEveryViewsCameraWithItsView)
{
    CountingCamera a, b;
    KoCameraManager::SetCamera(&a, 0);
    KoCameraManager::SetCamera(&b, 1);
    KoCameraManager::SetCamera(&a, 2);
    // The count stays 3, so Update meets the empty slot on its way and must pass over it. `a` is
    // in views 0 and 2, hence two updates, with 2 as the last view.
    KoCameraManager::ms_Cameras[1] = nullptr;
    KoCameraManager::Update();
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(a.lastView, 2u);
    EXPECT_EQ(b.updates, 0);
}

} // namespace
