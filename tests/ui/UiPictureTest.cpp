// The UI runtime drawn for real through the gl back end, against a golden
// picture checked by eye (regenerate with KART_UPDATE_GOLDENS=1, and say why
// in the commit).
#include <fstream>
#include <memory>
#include <sstream>

#include "GLTestSupport.h"
#include "UiRenderTest.h"
#include "UiTestSet.h"
#include "foundation/VornHash.h"
#include "ui/ViffRenderer.h"

namespace {

class UiPictureTest : public UiRenderTest {
protected:
    // The frame buffer to opaque black through a clearing display copy.
    void ClearFrame()
    {
        GXSetCopyClear(GXColor{0, 0, 0, 255}, GX_MAX_Z24);
        GXSetDispCopySrc(0, 0, 640, 480);
        GXSetDispCopyDst(640, 480);
        GXCopyDisp(m_xfb.get() + (32 - reinterpret_cast<uintptr_t>(m_xfb.get()) % 32) % 32, GX_TRUE);
    }

    gl_test::Installed m_gl;
    std::unique_ptr<uint8_t[]> m_xfb{new uint8_t[640 * 480 * 2 + 32]};
};

// The error screens' set from the sample disc: the backdrop, the picture and
// the two lines of the message, as the error screen shows them.
TEST_F(UiPictureTest, TheErrorSceneLooksAsItDid)
{
    std::ifstream file(KART_SOURCE_DIR "/content/ui/Wii_error_popup/Wii_error_popup.ui");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    UiTestSet set(text.str());
    constexpr uint32_t kScene = 0xE82AA498;
    constexpr uint32_t kGroup = 0x2DFBEA13;
    ASSERT_TRUE(g_scene_manager.CreateScene(kScene, true, 0));
    ASSERT_TRUE(g_scene_manager.ChangeTextObjectString(0xE7D286E0, 0xCE4FDEDEu, kScene));
    ASSERT_TRUE(g_scene_manager.PlayObjectAnimByHash(kGroup, Hash("ANIM_ON_START"), Hash("ANIM_ON_END"),
                                                     LINEAR_PLAYBACK, true));
    for (int step = 0; step < 25; ++step)
        g_scene_manager.UpdateScenes();
    g_scene_manager.UpdateScenesSort();
    ClearFrame();
    ViffRenderer::BeginFrame(0, false);
    g_scene_manager.RenderScenes();
    ViffRenderer::EndFrame();

    constexpr uint16_t kScale = 4;
    const std::vector<uint8_t> picture = gl_test::Picture(0, 0, 640, 480, kScale);
    // Glyph edges may fall a pixel apart on another driver: a few pixels of
    // the reduced picture may differ more.
    gl_test::ExpectMatchesGolden(picture, 640 / kScale, 480 / kScale,
                                 KART_SOURCE_DIR "/tests/ui/goldens/error_scene.png", 12, 40);
}

} // namespace
