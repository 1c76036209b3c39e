// The UI runtime drawn for real through the gl back end, against a golden
// picture checked by eye (regenerate with KART_UPDATE_GOLDENS=1, and say why
// in the commit).
#include <memory>

#include "GLTestSupport.h"
#include "UiRenderTest.h"
#include "TestPaths.h"

namespace {

class UiPictureTest : public UiRenderTest {
protected:
    gl_test::Installed m_gl;
};

// The error screens' set from the sample disc: the backdrop, the picture and
// the two lines of the message, as the error screen shows them.
TEST_F(UiPictureTest, TheErrorSceneLooksAsItDid)
{
    gl_test::ClearFrame(GXColor{0, 0, 0, 255}, 640, 480);
    std::unique_ptr<UiTestSet> set;
    DrawErrorScene(set);
    // Glyph edges may fall a pixel apart on another driver: a few pixels of
    // the reduced picture may differ more.
    gl_test::ExpectFrameMatchesGolden(640, 480, 4, std::string(KART_SOURCE_DIR) + "/tests/ui/goldens/error_scene.png", 12, 40);
    g_scene_manager.KillScene(kErrorScene);
}

} // namespace
