// The debug windows worked by a scripted pointer through the application's
// own frames on the sample disc: the main window shows the exposure window,
// switches the debug primitives off and, through the graphics window, opens
// the light editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "SampleDiscApplication.h"
#include "ToolkitScript.h"
#include "app/KoApplication.h"
#include "camera/BKTCameraPostProcessController.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "platform/controllers/InputScript.h"
#include "platform/vi/VI.h"

namespace {

using namespace toolkit_script;

constexpr int32_t kMainWindow = 32768;
constexpr int32_t kExposureWindow = 32779;
constexpr int32_t kGraphicsWindow = 32782;
constexpr int32_t kLightEditor = 33811;

TEST(DebugWindowsApplication, ThePointerShowsExposureClearsDebugPrimsAndOpensTheLightEditor)
{
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    ASSERT_NE(g_pUI, nullptr);
    UIWindow* main = Window(kMainWindow);
    UIWindow* graphics = Window(kGraphicsWindow);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(graphics, nullptr);
    UIWidget* hdr = Child(main, "Show HDR options");
    UIWidget* graphicsBox = Child(main, "Show graphics debug options");
    UIWidget* prims = Child(main, "Show Debug Prims");
    UIWidget* editLights = Child(graphics, "Edit Lights");
    UIWidget* envmap = Child(graphics, "Render Envmap");
    ASSERT_TRUE(hdr != nullptr && graphicsBox != nullptr && prims != nullptr && editLights != nullptr &&
                envmap != nullptr);
    // A scene lit by one point light in the default group.
    KoLightGroup* lights = KoLightManager::GetLightGroup(KoLightManager::kDefaultGroup);
    ASSERT_NE(lights, nullptr);
    KoLightData light{};
    light.m_type = SLT_Point;
    if (lights->m_Lights[0].m_pLight == nullptr && lights->m_uNumLights == 0)
        lights->m_Lights[0].m_pLight = &light;
    KoApplication::s_bShowDebugPrims = true;

    // The backquote shows the toolkit; then HDR on, HDR off (the exposure
    // and graphics windows share a place), graphics on, the graphics window
    // dragged up by its left edge until its last rows are on the screen,
    // debug prims off, the environment map off and "Edit Lights".
    const UIRect window = Global(graphics);
    const int32_t lift = std::min(0, 440 - (Global(editLights).y + 20));
    const auto lifted = [lift](UIWidget* widget) {
        const UIRect rect = Global(widget);
        return std::pair{rect.x + 6, rect.y + 6 + lift};
    };
    const uint32_t start = host_vi::GetRetraceCount();
    std::string text = Connect(start) + Key(start + 10, "grave");
    text += Click(start + 40, hdr);
    text += Click(start + 80, hdr);
    text += Click(start + 100, graphicsBox);
    text += Drag(start + 120, window.x + 4, window.y + 200, 0, lift);
    text += Click(start + 180, prims);
    text += Click(start + 200, lifted(envmap).first, lifted(envmap).second);
    text += Click(start + 220, lifted(editLights).first, lifted(editLights).second);
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(script.Parse(text.data(), text.size(), &error)) << error.message;
    host_input::SetScript(&script);

    std::string exposureName;
    bool exposureShown = false;
    while (host_vi::GetRetraceCount() < start + 250) {
        game.Frame();
        const uint32_t frame = host_vi::GetRetraceCount() - start;
        UIWindow* exposure = Window(kExposureWindow);
        if (frame >= 60 && frame < 70 && exposure != nullptr) {
            exposureShown = exposure->m_bVisible;
            if (const UIWidget* name = exposure->FindChild(32865))
                exposureName = TextOf(name);
        }
    }
    host_input::SetScript(nullptr);

    EXPECT_TRUE(g_pUI->IsActive());
    EXPECT_TRUE(exposureShown);
    EXPECT_EQ(exposureName, ExposureController::m_numAttributeDefinitions == 0
                                ? std::string("No exposure settings")
                                : std::string(ExposureController::m_attributeDefinitions[0].m_name));
    EXPECT_FALSE(KoApplication::s_bShowDebugPrims);
    EXPECT_FALSE(KoApplication::s_bRenderEnvmap);
    UIWindow* editor = Window(kLightEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(Child(editor, "Light Group: Default"), nullptr);

    if (lights->m_Lights[0].m_pLight == &light)
        lights->m_Lights[0].m_pLight = nullptr;
    KoApplication::s_bShowDebugPrims = true;
    KoApplication::s_bRenderEnvmap = true;
}

} // namespace
