// Racer tweaks through the application's own frames, eight racers on the
// harbour: a scripted remote raises "Mass" in the debug menu's "Tune", then
// the pointer opens the handling window from the racer-tweaks window and
// types a mass. Both edits reach the racer the first race camera follows,
// pushed under the same identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleDiscApplication.h"
#include "ToolkitScript.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "devtools/debugmenu/DebugMenu.h"
#include "devtools/debugmenu/DebugMenuActions.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/widgets/UINumberEditbox.h"
#include "foundation/VornHash.h"
#include "platform/controllers/InputScript.h"
#include "platform/vi/VI.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"

namespace {

std::vector<uint32_t> s_pushed;
using namespace toolkit_script;

UIWidget* CheckboxLabelled(UIWindow* window, const char* label)
{
    UIWidget* widget = Child(window, label);
    return widget != nullptr && (widget->m_kind == UIWidgetKind::Checkbox ||
                                 widget->m_kind == UIWidgetKind::WindowVisibilityCheckbox)
               ? widget
               : nullptr;
}

TEST(RacerTweaksApplication, MenuAndWindowEditsOfMassReachTheFollowedRacer)
{
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    const auto frame = [&] { game.Frame(); };
    Racer* player = game.RaceEightOnTheHarbour();
    ASSERT_NE(player, nullptr);
    const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[0];
    ASSERT_NE(camera, nullptr);
    const Racer* followed = camera->GetTarget();
    ASSERT_EQ(followed, player);
    ASSERT_NE(followed->GetRacerSetup(), nullptr);
    const float massBefore = followed->GetRacerSetup()->m_fMass.v;

    // The menu's pushes and the window's, recorded on their way.
    s_pushed.clear();
    DebugMenu::SetValueChangedCallback(
        [](void* context, DebugMenu::DebugMenuNode* node) {
            s_pushed.push_back(Hash(node->m_pName));
            DebugValueChanged(context, node);
        },
        nullptr);
    UIWindow* tweaks = Window(32792);
    UIWindow* handling = Window(32795);
    ASSERT_TRUE(tweaks != nullptr && handling != nullptr);
    UIWidget* massBox = nullptr;
    for (UIWidget* child : handling->m_children)
        if (child->m_kind == UIWidgetKind::FloatEditbox && massBox == nullptr)
            massBox = child;
    ASSERT_NE(massBox, nullptr);
    auto* field = static_cast<UIFloatEditbox*>(massBox);
    field->m_pValueChangedCallback = [](void* context, UIWidget* widget) {
        s_pushed.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context)));
        TweaksUICallback(context, widget);
    };

    // The menu: open it, down to "Tune" (the ninth entry), in, down to
    // "Mass", raise it once, close the menu. Then the toolkit: show the
    // racer-tweaks window, then the handling window, drag that window left
    // into the screen, and type 1234 into its mass box.
    const uint32_t start = host_vi::GetRetraceCount();
    std::string text = Connect(start);
    uint32_t at = start + 20;
    text += Buttons(at, "left,-");
    for (int i = 0; i < 8; ++i)
        text += Buttons(at += 10, "down");
    for (const char* press : {"right", "down", "right", "up", "left", "left,-"})
        text += Buttons(at += 10, press);
    text += Key(at += 20, "grave");
    text += Click(at += 30, CheckboxLabelled(Window(debug_windows::kMainWindow), "Show Tweaks options"));
    text += Click(at += 30, CheckboxLabelled(tweaks, "Show Handling Tweaks"));
    // Pressed on the window's title row, moved 320 pixels left, let go.
    const UIRect window = Global(handling);
    const int32_t grabX = window.x + 120;
    const int32_t grabY = window.y + 4;
    at += 20;
    text += Line(at, Pointer(grabX, grabY)) + Line(at + 8, Pointer(grabX, grabY) + " buttons=1") +
            Line(at + 16, Pointer(grabX - 160, grabY) + " buttons=1") +
            Line(at + 24, Pointer(grabX - 320, grabY) + " buttons=1") + Line(at + 32, Pointer(grabX - 320, grabY));
    at += 32;
    const UIRect box = Global(massBox);
    text += Click(at += 30, box.x - 320 + 10, box.y + 10);
    for (int i = 0; i < 10; ++i)
        text += Key(at += 10, "backspace");
    for (const char* key : {"1", "2", "3", "4", "enter"})
        text += Key(at += 10, key);
    const uint32_t end = at + 30;
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(script.Parse(text.data(), text.size(), &error)) << error.message;
    host_input::SetScript(&script);

    float massAfterMenu = -1.0f;
    bool handlingShown = false;
    while (host_vi::GetRetraceCount() < end) {
        frame();

        if (massAfterMenu < 0.0f && !s_pushed.empty())
            massAfterMenu = followed->GetRacerSetup()->m_fMass.v;
        handlingShown = handlingShown || handling->m_bVisible;
    }
    host_input::SetScript(nullptr);

    EXPECT_EQ(massAfterMenu, massBefore + 50.0f) << "one step of the menu's \"Mass\"";
    EXPECT_TRUE(handlingShown);
    EXPECT_EQ(followed->GetRacerSetup()->m_fMass.v, 1234.0f);
    EXPECT_EQ(s_pushed, (std::vector<uint32_t>{Hash("Mass"), Hash("Mass")}));

    DebugMenu::SetValueChangedCallback(DebugValueChanged, nullptr);
    field->m_pValueChangedCallback = TweaksUICallback;
}

} // namespace
