// The sample disc's item models drawn through the gl back end by the engine's
// own render walk, against a golden picture checked by eye (regenerate with
// KART_UPDATE_GOLDENS=1, and say why in the commit).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ForestFixtures.h"
#include "FreeCameraScene.h"
#include "GLTestSupport.h"
#include "ModelText.h"
#include "RenderStateFixture.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "TestPaths.h"

namespace {

std::unique_ptr<LoadedForest> LoadModel(const char* file)
{
    std::ifstream in(std::string(KART_CONTENT_DIR) + "/models/" + file);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    EXPECT_TRUE(model::ParseModelText(text.str(), forests, error)) << file << ": " << error;
    if (forests.empty())
        return nullptr;
    return std::make_unique<LoadedForest>(model::BuildForest(forests[0].second));
}

// The rocket (turned side on) and the mine a few units ahead of a free
// camera, over a sky colour.
class ItemPictureTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        RVL_gReverseCullMode = 1; // the game's winding, whatever an earlier test left
        m_scene.emplace();
    }
    void TearDown() override { m_scene.reset(); }

    std::optional<FreeCameraScene> m_scene;
    gl_test::Installed m_gl;
};

TEST_F(ItemPictureTest, TheItemModelsLookAsTheyDid)
{
    const std::unique_ptr<LoadedForest> rocket = LoadModel("rocket.model");
    const std::unique_ptr<LoadedForest> mine = LoadModel("mine.model");
    ASSERT_TRUE(rocket != nullptr && rocket->forest != nullptr);
    ASSERT_TRUE(mine != nullptr && mine->forest != nullptr);
    InstancePtr rocketInstance(rocket->forest->GetTree(Hash("rocket"))->CreateInstance(0, false));
    InstancePtr mineInstance(mine->forest->GetTree(Hash("mine"))->CreateInstance(0, false));
    ASSERT_TRUE(rocketInstance != nullptr && mineInstance != nullptr);

    KoMatrix44 turn, at, rocketPlace, minePlace, tilt;
    turn.SetToYRotation(1.2f);
    at.SetToTranslation(KoVector3(-0.5f, -0.2f, -2.5f));
    rocketPlace = turn * at;
    tilt.SetToXRotation(0.5f);
    at.SetToTranslation(KoVector3(0.6f, -0.3f, -2.5f));
    minePlace = tilt * at;
    rocketInstance->m_pWorldTransform = &rocketPlace;
    mineInstance->m_pWorldTransform = &minePlace;
    rocketInstance->UpdateWorldTransforms();
    mineInstance->UpdateWorldTransforms();

    gl_test::ClearFrame(GXColor{90, 140, 200, 255}, 640, 448);
    rocketInstance->Render();
    mineInstance->Render();

    gl_test::ExpectFrameMatchesGolden(640, 448, 4, std::string(KART_SOURCE_DIR) + "/tests/engine/goldens/items.png", 12, 30);
}

} // namespace
