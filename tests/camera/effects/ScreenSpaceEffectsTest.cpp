/*
 * Checks that the screen effects of a tuning sheet are built for each of four views, switched on
 * and off one view at a time, and carried along with that view's camera. Both tests put a sheet in
 * force, call Init on the one shared manager, drive it through ActivateEffect and Update, and end
 * with Cleanup. The second also puts its own cameras into the static camera table and reads the
 * effects' world matrices after PrepareForRendering.
 */
#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "camera/KoCameraManager.h"
#include "camera/effects/ScreenSpaceEffectsManager.h"
#include "engine/camera/KoCamera.h"
#include "engine/tree/KoRenderInstance.h"
#include "objects/BKTDynamicObject.h"

namespace {

// Effect 1 by its hash, then a column that is no screen effect: the load
// ends there, and effect 0 keeps its default set-up, which builds nothing.
const char* const kScreenTestSheet = R"(name, A:string, B:string, C:string
Name:uint, 0x746207F7, 0x12345678, 0x4AAA6F9E
EffectForest, fxtest, fxtest, fxtest
EffectGroup, full, full, full
EffectType:uint, 0xDAF36329, 0xDAF36329, 0xBAD2E33D
)";

TEST_F(EffectsTest, ScreenEffectsAreBuiltPerViewAndSwitchedOnOnce)
{
    EffectsParams params(std::vector<std::pair<std::string, std::string>>{{"ScreenEffects", kScreenTestSheet}});
    ScreenSpaceEffectsManager& screen = ScreenSpaceEffectsManager::Instance();
    screen.Init();
    for (uint32_t view = 0; view < 4; ++view) {
        EXPECT_EQ(screen.Entry(0, view).m_pEffect, nullptr) << view;
        ASSERT_NE(screen.Entry(1, view).m_pEffect, nullptr) << view;
        EXPECT_EQ(screen.Entry(1, view).m_pEffect->m_eState, BKTEffect::kEffectState_Inactive) << view;
    }
    // The sheet gives the type as a hash, which the load has turned into the number 1.
    EXPECT_EQ(screen.m_effectSetups[1].m_uEffectType, 1u);
    screen.Update();
    BKTEffect& streaks = *screen.Entry(1, 2).m_pEffect;
    EXPECT_EQ(streaks.m_eState, BKTEffect::kEffectState_Hidden);

    screen.ActivateEffect(1, 2);
    screen.Update();
    ASSERT_EQ(streaks.m_eState, BKTEffect::kEffectState_Begin);
    // Read after an Update, so that a restart by the second activation would show as a change of
    // frame.
    const float frame = streaks.m_pInstances[0]->GetAnimFrame();
    screen.ActivateEffect(1, 2);
    EXPECT_EQ(streaks.m_pInstances[0]->GetAnimFrame(), frame) << "the second activation changes nothing";
    EXPECT_FALSE(screen.Entry(1, 1).m_pEffect->IsRunning()) << "only view 2's";
    screen.ActivateEffect(0, 2); // an empty entry
    screen.ActivateEffect(1, 9); // no such view
    screen.DeactivateEffect(1, 2);
    EXPECT_EQ(streaks.m_eState, BKTEffect::kEffectState_End);

    screen.Cleanup();
    EXPECT_EQ(screen.Entry(1, 2).m_pEffect, nullptr);
    EXPECT_EQ(screen.m_effectSetups[1].m_uEffectGroupHash, Hash("full")) << "the set-ups stay";
}

// A camera standing at `at` and looking down -z.
class StandingCamera : public KoCamera {
public:
    explicit StandingCamera(const KoVector3& at) : KoCamera(0), m_at(at) {}
    void MoveTo(const KoVector3& at)
    {
        m_at = at;
        // Marks the view matrix as out of date; without this the camera would keep the matrix
        // Clean built for the old position.
        m_Dirty = true;
    }
    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int) override {}
    void Clean() override
    {
        m_ViewMat.SetToIdentity();
        // A view matrix is the inverse of the camera's placement, so with no rotation its
        // translation is the negated position: a camera at (-40, 5, 120) gets (40, -5, -120).
        m_ViewMat.SetRowW(KoVector4(-m_at.x, -m_at.y, -m_at.z, 1.0f));
        m_Dirty = false;
    }

private:
    KoVector3 m_at;
};

// The streaks stand in the frame of their own view's camera, wherever it
// goes, and only a running effect is moved there.
TEST_F(EffectsTest, ScreenEffectsStandInTheirViewsCameraFrame)
{
    EffectsParams params(std::vector<std::pair<std::string, std::string>>{{"ScreenEffects", kScreenTestSheet}});
    ScreenSpaceEffectsManager& screen = ScreenSpaceEffectsManager::Instance();
    screen.Init();
    StandingCamera near(KoVector3(1.0f, 2.0f, 3.0f)), far(KoVector3(-40.0f, 5.0f, 120.0f));
    // The camera table is static and will point at locals of this test, so the old entries and the
    // view count go back before it ends.
    KoCamera* const saved[2] = {KoCameraManager::ms_Cameras[0], KoCameraManager::ms_Cameras[1]};
    const uint32_t views = KoCameraManager::ms_uNumViews;
    KoCameraManager::ms_Cameras[0] = &near;
    KoCameraManager::ms_Cameras[1] = &far;
    KoCameraManager::ms_uNumViews = 2;

    screen.ActivateEffect(1, 1);
    screen.Update();
    const KoFloatInVec t(1.0f);
    screen.PrepareForRendering(t);
    // A reference into the instance's world matrix, so the check after the move reads what the
    // second PrepareForRendering wrote there.
    const KoVector4& at = screen.Entry(1, 1).m_pEffect->m_pInstances[0]->m_pInstance->m_pWorldMatrices[0].m_vTran;
    EXPECT_FLOAT_EQ(at.x, -40.0f);
    EXPECT_FLOAT_EQ(at.y, 5.0f);
    EXPECT_FLOAT_EQ(at.z, 120.0f);

    far.MoveTo(KoVector3(-30.0f, 5.0f, 100.0f));
    screen.PrepareForRendering(t);
    EXPECT_FLOAT_EQ(at.z, 100.0f) << "it follows the camera";
    // Camera 0 stands at x 1, so an effect moved into its frame would read 1 here.
    EXPECT_FLOAT_EQ(screen.Entry(1, 0).m_pEffect->m_pInstances[0]->m_pInstance->m_pWorldMatrices[0].m_vTran.x, 0.0f)
        << "view 0's effect is not running and stays where it was built";

    KoCameraManager::ms_Cameras[0] = saved[0];
    KoCameraManager::ms_Cameras[1] = saved[1];
    KoCameraManager::ms_uNumViews = views;
    screen.Cleanup();
}

} // namespace
