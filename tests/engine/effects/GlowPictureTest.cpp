// A lamp's glow drawn through the gl back end: the glowing primitive goes
// into the bloom collector as the scene is drawn, and the viewport's post
// effects blur it into a halo round the lamp. Checked against a golden
// picture looked at by eye (regenerate with KART_UPDATE_GOLDENS=1, and say
// why in the commit), and against the same frame drawn without the post
// effects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ForestFixtures.h"
#include "FreeCameraScene.h"
#include "GLTestSupport.h"
#include "ModelText.h"
#include "RenderStateFixture.h"
#include "TestPaths.h"
#include "engine/effects/KoPostEffectWii.h"
#include "engine/effects/PostEffect.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"

namespace {

// A lamp's glow: a warm diamond 0.6 across, drawn again into the bloom pass.
constexpr char kLamp[] = "forest lamp_test\n"
                         "material glow colour 255 214 140 255 cull none glow 255 160 60\n"
                         "tree lamp\n"
                         "mesh lamp\n"
                         "primitive glow\n"
                         "vertex 0 -0.3 0\nvertex 0.3 0 0\nvertex -0.3 0 0\nvertex 0 0.3 0\n"
                         "strip 0 1 2 3\n";
constexpr uint16_t kWidth = 640;
constexpr uint16_t kHeight = 448;
constexpr GXColor kNight = {20, 30, 60, 255};

class GlowPictureTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        RVL_gReverseCullMode = 1;
        m_scene.emplace();
        // The frame copy and the bloom levels of a whole frame.
        KoTempAllocInit(64 * 1024, 4 * 1024 * 1024);
        PostEffect::Initalise();
        KoPostEffectsWii::Initialise(kWidth, kHeight);
        for (KoPostEffectWii& effect : KoPostEffectsWii::ms_PostEffect)
            effect.m_fGuessBloomPersistance = 0.0f;
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(kLamp, forests, error)) << error;
        m_forest = std::make_unique<LoadedForest>(model::BuildForest(forests[0].second));
        ASSERT_NE(m_forest->forest, nullptr);
        m_lamp.reset(m_forest->forest->GetTree(Hash("lamp"))->CreateInstance(0, false));
        ASSERT_NE(m_lamp, nullptr);
        m_place.SetToTranslation(KoVector3(0.0f, 0.0f, -3.0f));
        m_lamp->m_pWorldTransform = &m_place;
        m_lamp->UpdateWorldTransforms();
    }
    void TearDown() override
    {
        PostEffect::ClearCollectors();
        KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
        KoPostEffectWii::ms_bEnabled = true;
        m_lamp.reset();
        m_forest.reset();
        m_scene.reset();
    }

    // The lamp over the night sky, the viewport's post effects after it
    // (which do nothing while switched off).
    void DrawFrame(bool postEffects)
    {
        KoPostEffectWii::ms_bEnabled = postEffects;
        gl_test::ClearFrame(kNight, kWidth, kHeight);
        GXSetViewport(0.0f, 0.0f, kWidth, kHeight, 0.0f, 1.0f);
        KoTempAllocSetCurrentBuffer(0);
        PostEffect::RenderViewportStart(0);
        m_lamp->Render();
        PostEffect::RenderViewportEnd(0);
        KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
    }

    std::optional<FreeCameraScene> m_scene;
    gl_test::Installed m_gl;
    std::unique_ptr<LoadedForest> m_forest;
    InstancePtr m_lamp;
    KoMatrix44 m_place;
};

int Brightness(const gl_test::Rgba& p) { return p.r + p.g + p.b; }

TEST_F(GlowPictureTest, TheLampsGlowSpreadsAHaloRoundIt)
{
    // Beside the diamond's tip, a little way out, and far out in a corner.
    const uint16_t cx = kWidth / 2, cy = kHeight / 2;
    const uint16_t besideX = cx + 60, farX = 20, farY = 20;
    ASSERT_NO_FATAL_FAILURE(DrawFrame(false));
    const gl_test::Rgba plainCentre = gl_test::Pixel(cx, cy);
    const gl_test::Rgba plainBeside = gl_test::Pixel(besideX, cy);
    EXPECT_GT(Brightness(plainCentre), Brightness({kNight.r, kNight.g, kNight.b, 255}) + 300) << "the lamp is drawn";
    EXPECT_EQ(Brightness(plainBeside), Brightness({kNight.r, kNight.g, kNight.b, 255})) << "no halo without bloom";

    ASSERT_NO_FATAL_FAILURE(DrawFrame(true));
    const gl_test::Rgba beside = gl_test::Pixel(besideX, cy);
    const gl_test::Rgba far = gl_test::Pixel(farX, farY);
    EXPECT_GT(Brightness(beside), Brightness(plainBeside) + 30) << "the halo round the lamp";
    EXPECT_GT(beside.r - kNight.r, beside.b - kNight.b) << "the halo takes the glow's warm colour";
    EXPECT_LE(std::abs(Brightness(far) - Brightness({kNight.r, kNight.g, kNight.b, 255})), 6)
        << "the night far from the lamp keeps its colour";
    // The middle of the frame, at half its size.
    gl_test::ExpectMatchesGolden(gl_test::Picture(kWidth / 4, kHeight / 4, kWidth / 2, kHeight / 2, 2), kWidth / 4,
                                 kHeight / 4, std::string(KART_SOURCE_DIR) + "/tests/engine/goldens/glow.png", 12, 30);
}

} // namespace
