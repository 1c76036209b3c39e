// The sample disc's harbour drawn through the gl back end by the engine's
// render walk from a fixed camera, against a golden picture checked by eye
// (regenerate with KART_UPDATE_GOLDENS=1, and say why in the commit).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../engine/RenderStateFixture.h"
#include "CircuitFixture.h"
#include "GLTestSupport.h"
#include "SampleContent.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "resources/ForestManager.h"

namespace {

// The harbour's track file built from its description and linked with the
// engine building its forest; a free camera at the origin looking down -z.
class HarbourPictureTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        KoTempAllocInit(64 * 1024, 64 * 1024);
        KoLightManager::Initialise();
        SetForestHooks(KoForestHooks());
        m_track = LinkTrack(ReadContent("tracks/harbour/harbour.track"));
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
        m_track.reset();
        SetForestHooks({});
    }

    void ClearFrame()
    {
        GXSetCopyClear(GXColor{120, 170, 230, 255}, GX_MAX_Z24);
        GXSetDispCopySrc(0, 0, 640, 448);
        GXSetDispCopyDst(640, 448);
        GXCopyDisp(m_xfb.get() + (32 - reinterpret_cast<uintptr_t>(m_xfb.get()) % 32) % 32, GX_TRUE);
    }

    static std::unique_ptr<KoFreeCam> s_camera;
    std::unique_ptr<LinkedFile> m_track;
    gl_test::Installed m_gl;
    std::unique_ptr<uint8_t[]> m_xfb{new uint8_t[640 * 448 * 2 + 32]};
};

std::unique_ptr<KoFreeCam> HarbourPictureTest::s_camera;

struct InstanceDelete {
    void operator()(KoRenderInstance* instance) const { delete instance; }
};

// From 35 units above the straight behind the start line, looking down it
// and across the far bend to the back straight.
TEST_F(HarbourPictureTest, TheHarbourLooksAsItDid)
{
    KoRenderTree* tree = nullptr;
    ASSERT_NE(g_forestManager.FindForestAndTree(Hash("track.Forest"), Hash("track"), &tree), nullptr);
    ASSERT_NE(tree, nullptr);
    std::unique_ptr<KoRenderInstance, InstanceDelete> track(tree->CreateInstance(0, false));
    ASSERT_NE(track, nullptr);

    KoMatrix44 to, turn, tilt;
    to.SetToTranslation(KoVector3(95.0f, -35.0f, 60.0f));
    turn.SetToYRotation(1.95f);
    tilt.SetToXRotation(0.35f);
    KoMatrix44 place = to * turn * tilt;
    track->m_pWorldTransform = &place;
    track->UpdateWorldTransforms();

    ClearFrame();
    track->Render();

    constexpr uint16_t kScale = 4;
    const std::vector<uint8_t> picture = gl_test::Picture(0, 0, 640, 448, kScale);
    gl_test::ExpectMatchesGolden(picture, 640 / kScale, 448 / kScale,
                                 KART_SOURCE_DIR "/tests/track/goldens/harbour.png", 12, 30);
}

} // namespace
