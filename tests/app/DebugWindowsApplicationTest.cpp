// The debug windows worked by a scripted pointer through the application's
// own frames on the sample disc: the main window shows the exposure window,
// switches the debug primitives off and, through the graphics window, opens
// the light editor.
#include <gtest/gtest.h>

#include <string>

#include "../framework/GameTimeScope.h"
#include "TestPaths.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "camera/BKTCameraPostProcessController.h"
#include "devtools/KoGui.h"
#include "devtools/UIButton.h"
#include "devtools/UICheckbox.h"
#include "devtools/UIEditbox.h"
#include "devtools/UIStaticText.h"
#include "devtools/UIWindow.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "foundation/DebugTTY.h"
#include "platform/controllers/InputScript.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

namespace {

constexpr int32_t kMainWindow = 32768;
constexpr int32_t kExposureWindow = 32779;
constexpr int32_t kGraphicsWindow = 32782;
constexpr int32_t kLightEditor = 33811;

UIWindow* Window(int32_t id)
{
    UIWidget* widget = g_pUI->FindWidget(id);
    return widget != nullptr && widget->m_kind == UIWidgetKind::Window ? static_cast<UIWindow*>(widget) : nullptr;
}

const char* TextOf(const UIWidget* widget)
{
    switch (widget->m_kind) {
    case UIWidgetKind::StaticText: return static_cast<const UIStaticText*>(widget)->GetText();
    case UIWidgetKind::Button: return static_cast<const UIButton*>(widget)->GetText();
    case UIWidgetKind::Checkbox:
    case UIWidgetKind::WindowVisibilityCheckbox: return static_cast<const UICheckbox*>(widget)->GetText();
    case UIWidgetKind::Editbox: return static_cast<const UIEditbox*>(widget)->GetText();
    default: return nullptr;
    }
}

// The window's child whose label or text reads `text`.
UIWidget* Child(UIWindow* window, const char* text)
{
    for (UIWidget* child : window->m_children) {
        const char* label = TextOf(child);
        if (label != nullptr && std::string(label) == text)
            return child;
    }
    return nullptr;
}

// Script lines that point at the widget's top-left corner, 6 pixels in, press
// button 1 at `frame` and let go 4 frames later. The remote's pointer spans
// the screen's width on both axes.
std::string ClickAt(uint32_t frame, UIWidget* widget)
{
    UIRect rect;
    widget->GetGlobalRect(rect);
    const auto axis = [](int32_t pixel) { return std::to_string((static_cast<float>(pixel) + 0.5f) / 320.0f - 1.0f); };
    const std::string pointer = " remote0 alone acc=0,0,1 pointer=" + axis(rect.x + 6) + "," + axis(rect.y + 6);
    return std::to_string(frame - 6) + pointer + "\n" + std::to_string(frame) + pointer + " buttons=1\n" +
           std::to_string(frame + 4) + pointer + "\n";
}

TEST(DebugWindowsApplication, ThePointerShowsExposureClearsDebugPrimsAndOpensTheLightEditor)
{
    ASSERT_EQ(host_dvd::SetRoot(KART_SAMPLE_DISC), host_dvd::RootStatus::Ok);
    host_clock::SetMode(host_clock::Mode::Virtual);
    VIInit();
    DVDInit();
    const uint32_t savedTTY = g_activeTTYOutputTypes;
    g_activeTTYOutputTypes = 0;
    GameTimeScope clock;
    KoPlatformWii platform;
    KoApplication app(platform);
    app.Initialise();
    ASSERT_NE(g_pUI, nullptr);
    UIWindow* main = Window(kMainWindow);
    UIWindow* graphics = Window(kGraphicsWindow);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(graphics, nullptr);
    UIWidget* hdr = Child(main, "Show HDR options");
    UIWidget* graphicsBox = Child(main, "Show graphics debug options");
    UIWidget* prims = Child(main, "Show Debug Prims");
    UIWidget* editLights = Child(graphics, "Edit Lights");
    ASSERT_TRUE(hdr != nullptr && graphicsBox != nullptr && prims != nullptr && editLights != nullptr);
    // A scene lit by one point light in the default group.
    KoLightGroup* lights = KoLightManager::GetLightGroup(KoLightManager::kDefaultGroup);
    ASSERT_NE(lights, nullptr);
    KoLightData light{};
    light.m_type = SLT_Point;
    if (lights->m_Lights[0].m_pLight == nullptr && lights->m_uNumLights == 0)
        lights->m_Lights[0].m_pLight = &light;
    KoApplication::s_bShowDebugPrims = true;

    // The backquote shows the toolkit; then HDR on, HDR off (the exposure
    // and graphics windows share a place), graphics on, debug prims off and
    // "Edit Lights".
    const uint32_t start = host_vi::GetRetraceCount();
    std::string text = std::to_string(start) + " remote0 alone acc=0,0,1\n" + std::to_string(start) + " kbd0 on\n" +
                       std::to_string(start + 10) + " kbd0 on keys=grave\n" + std::to_string(start + 14) +
                       " kbd0 on\n";
    text += ClickAt(start + 40, hdr);
    text += ClickAt(start + 80, hdr);
    text += ClickAt(start + 100, graphicsBox);
    text += ClickAt(start + 120, prims);
    text += ClickAt(start + 140, editLights);
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(script.Parse(text.data(), text.size(), &error)) << error.message;
    host_input::SetScript(&script);

    std::string exposureName;
    bool exposureShown = false;
    while (host_vi::GetRetraceCount() < start + 170) {
        app.Update();
        app.Render();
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
    UIWindow* editor = Window(kLightEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(Child(editor, "Light Group: Default"), nullptr);

    if (lights->m_Lights[0].m_pLight == &light)
        lights->m_Lights[0].m_pLight = nullptr;
    KoApplication::s_bShowDebugPrims = true;
    g_activeTTYOutputTypes = savedTTY;
}

} // namespace
