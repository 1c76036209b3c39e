// A developer window built with the window-building helpers and worked
// through the application's own frames, played from
// content/input/widgets.input: pointer, button 1 and keyboard lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../resources/TestDisc.h"
#include "IdleStartUp.h"
#include "TestPaths.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UINumberEditbox.h"
#include "devtools/widgets/UIScrollingTextBox.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "platform/controllers/InputScript.h"
#include "platform/vi/VI.h"

namespace {

// The targets the window's controls write to. Both floats start inside the fields' range of 0 to
// 1, so a field driven to 1.0 and a field left alone can be told apart at the end.
struct WindowValues {
    bool flag = false;
    float level = 0.25f;
    float other = 0.5f;
    int clicks = 0;
};

TEST(WidgetsApplication, TheScriptTicksTypesStepsTabsClicksAndScrolls)
{
    TestDisc disc;
    disc.Write("Scripts/FrontEndScripts.sbn", IdleStartUpPackage());
    disc.Mount();
    KoPlatformWii platform;
    KoApplication app(platform);
    app.Initialise();
    ASSERT_NE(g_pUI, nullptr);
    ASSERT_LT(host_vi::GetRetraceCount(), 100u) << "the script's first key comes later";

    // The window at (100, 100): check box, two fields 0..1 at step 0.01, a
    // button and a text box of 50 lines, ten shown.
    WindowValues values;
    UIWindow window({100, 100, 300, 300}, 500, 0xFFFFFFFF);
    int y = 16;
    AddCheckboxToWindow(16, y, &window, "Flag", false, &values.flag, 1, nullptr, nullptr);
    AddFloatEditboxToWindow(16, y, &window, 100, 20, &values.level, 0.01f, 0.0f, 1.0f, 10, 0xC0C0C0FF, 0xFFFFFFFF, 2);
    AddFloatEditboxToWindow(16, y, &window, 100, 20, &values.other, 0.01f, 0.0f, 1.0f, 10, 0xC0C0C0FF, 0xFFFFFFFF, 3);
    // The callback captures nothing and reaches the counter through its context pointer, &values,
    // so values has to live as long as the button can be clicked.
    AddButtonToWindow(16, y, &window, 80, 20, "Go", false, 4,
                      [](void* context, UIWidget*) { ++static_cast<WindowValues*>(context)->clicks; }, &values);
    UIScrollingTextBox text({16, 100, 250, 180}, 5, 0xFFFFFFFF, 1024, false);
    window.AddChild(&text);
    std::string lines;
    for (int i = 0; i < 50; ++i)
        lines += "line " + std::to_string(i) + "\n";
    // The text goes straight into the pad's buffer with its terminating zero: 10 lines of 7 bytes
    // and 40 of 8 make 390, plus 1. The line total is then set by hand to match.
    std::memcpy(text.m_TextPad.Buffer(), lines.c_str(), lines.size() + 1);
    text.m_TextPad.m_iTotalLines = 50;
    ASSERT_EQ(text.m_TextPad.m_iLinesToDisplay, 10);
    g_pUI->AddWidgetToDesktop(&window);
    // These casts hold because ids 2 and 3 were given to the two float fields above.
    auto* level = static_cast<UIFloatEditbox*>(window.FindChild(2));
    auto* other = static_cast<UIFloatEditbox*>(window.FindChild(3));

    InputScriptError error{};
    ASSERT_TRUE(host_input::LoadScriptFile((std::string(KART_CONTENT_DIR) + "/input/widgets.input").c_str(), &error))
        << error.message;
    // Each start value differs from the one expected below, so a check that did not run cannot
    // pass: -1 lies outside the fields' range, focusAfterEnter has to turn null and the other two
    // have to turn non-null.
    float afterEnter = -1.0f;
    float afterCtrlUp = -1.0f;
    UIWidget* focusAfterEnter = level;
    UIWidget* focusAfterCtrlUp = nullptr;
    UIWidget* focusAfterTab = nullptr;
    // A frame may take more than one retrace: each check runs once, at the
    // first frame past the script's step (with nothing else happening until
    // the next step).
    uint32_t checked = 0;
    while (host_vi::GetRetraceCount() < 260) {
        app.Update();
        app.Render();
        const uint32_t frame = host_vi::GetRetraceCount();
        // The checks run in order through checked. A frame ending at retrace 176 takes the first;
        // a jump from 173 to 181 would miss it, leave checked at 0 and fail the count of 3 below.
        if (checked == 0 && frame >= 174 && frame < 180) {
            afterEnter = values.level;
            focusAfterEnter = g_pUI->GetFocusWidget();
            ++checked;
        } else if (checked == 1 && frame >= 196 && frame < 200) {
            afterCtrlUp = values.level;
            focusAfterCtrlUp = g_pUI->GetFocusWidget();
            ++checked;
        } else if (checked == 2 && frame >= 204 && frame < 210) {
            focusAfterTab = g_pUI->GetFocusWidget();
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3u);
    host_input::SetScript(nullptr);

    EXPECT_TRUE(values.flag);
    EXPECT_EQ(afterEnter, 1.0f);
    EXPECT_EQ(focusAfterEnter, nullptr) << "Enter accepts and lets go of the field";
    EXPECT_EQ(afterCtrlUp, 1.0f);
    EXPECT_EQ(focusAfterCtrlUp, level);
    EXPECT_EQ(focusAfterTab, other);
    EXPECT_EQ(values.clicks, 1);
    EXPECT_EQ(values.other, 0.5f);
    EXPECT_EQ(text.m_TextPad.m_iTopMostLine, 1);

    g_pUI->RemoveWidgetFromDesktop(&window);
    // text lives on the stack, so it leaves the list before the loop deletes the remaining
    // children. The loop walks a copy, so it does not depend on window.m_children staying
    // unchanged during the deletes.
    window.m_children.remove(&text);
    for (UIWidget* child : UIWidgetList(window.m_children))
        delete child;
}

} // namespace
