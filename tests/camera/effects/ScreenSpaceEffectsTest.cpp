#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "camera/effects/ScreenSpaceEffectsManager.h"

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
    EXPECT_EQ(screen.m_effectSetups[1].m_uEffectType, 1u);
    screen.Update();
    BKTEffect& streaks = *screen.Entry(1, 2).m_pEffect;
    EXPECT_EQ(streaks.m_eState, BKTEffect::kEffectState_Hidden);

    screen.ActivateEffect(1, 2);
    screen.Update();
    ASSERT_EQ(streaks.m_eState, BKTEffect::kEffectState_Begin);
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

} // namespace
