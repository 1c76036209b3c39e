// The sample disc's item models drawn through the gl back end by the engine's
// own render walk, against a golden picture checked by eye (regenerate with
// KART_UPDATE_GOLDENS=1, and say why in the commit).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ForestFixtures.h"
#include "GLTestSupport.h"
#include "ModelText.h"
#include "RenderStateFixture.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"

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

// A free camera at the origin looking down -z, the frame cleared to a sky
// colour, the rocket (turned side on) and the mine a few units ahead.
class ItemPictureTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        KoTempAllocInit(64 * 1024, 64 * 1024);
        KoLightManager::Initialise();
        s_camera = std::make_unique<KoFreeCam>();
        s_camera->Update(0);
        KoCameraHooks hooks;
        hooks.getCurrentCamera = [] { return static_cast<KoCamera*>(s_camera.get()); };
        SetCameraHooks(hooks);
        s_camera->SetHardwareCamera();
    }
    void TearDown() override
    {
        SetCameraHooks({});
        s_camera.reset();
    }

    void ClearFrame()
    {
        GXSetCopyClear(GXColor{90, 140, 200, 255}, GX_MAX_Z24);
        GXSetDispCopySrc(0, 0, 640, 448);
        GXSetDispCopyDst(640, 448);
        GXCopyDisp(m_xfb.get() + (32 - reinterpret_cast<uintptr_t>(m_xfb.get()) % 32) % 32, GX_TRUE);
    }

    static std::unique_ptr<KoFreeCam> s_camera;
    gl_test::Installed m_gl;
    std::unique_ptr<uint8_t[]> m_xfb{new uint8_t[640 * 448 * 2 + 32]};
};

std::unique_ptr<KoFreeCam> ItemPictureTest::s_camera;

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

    ClearFrame();
    rocketInstance->Render();
    mineInstance->Render();

    constexpr uint16_t kScale = 4;
    const std::vector<uint8_t> picture = gl_test::Picture(0, 0, 640, 448, kScale);
    gl_test::ExpectMatchesGolden(picture, 640 / kScale, 448 / kScale,
                                 KART_SOURCE_DIR "/tests/engine/goldens/items.png", 12, 30);
}

} // namespace
