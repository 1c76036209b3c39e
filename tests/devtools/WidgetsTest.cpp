// Buttons, static texts, separators, check boxes and window-visibility check
// boxes driven through the toolkit's own pointer routing.
#include "ToolkitFixture.h"

#include <cstring>

#include "devtools/widgets/UIButton.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UICombobox.h"
#include "devtools/widgets/UIStaticText.h"

namespace {

// The low byte is alpha, which QuadsOfColour ignores, so it can be left at zero.
constexpr uint32_t kButtonLabel = 0x00FF0000;

// Widgets are placed relative to the window at (100, 100), while pointer positions and drawn quads
// are in screen pixels, hence the 100 added to expected positions. The tests keep their widgets on
// the stack, so these must be out of the window's child list before TearDown, which deletes
// whatever is still in it.
class WidgetsTest : public ToolkitWindowTest {
protected:
    // A press at (x, y), a move to (toX, toY) and the release there.
    static void Click(int32_t x, int32_t y, int32_t toX, int32_t toY)
    {
        // The pointer arrives with the button up, so the next step is a fresh press at that place
        // and not a drag into it.
        Step(x, y, false);
        Step(x, y, true);
        Step(toX, toY, true);
        Step(toX, toY, false);
    }
};

struct ClickLog {
    int clicks = 0;
    // Starts true, so the check for false passes only if the callback has run.
    bool captureHeldDuringClick = true;
    static void OnClick(void* context, UIWidget* widget)
    {
        auto* log = static_cast<ClickLog*>(context);
        ++log->clicks;
        log->captureHeldDuringClick = g_pUI->HasCapturedMouse(widget);
    }
};

TEST_F(WidgetsTest, AButtonClicksOnceOnAReleaseInsideAndNotAfterLeavingIt)
{
    UIButton button({20, 20, 80, 20}, "Go", false, 5);
    m_window.AddChild(&button);
    ClickLog log;
    button.SetClickedCallback(&ClickLog::OnClick, &log);

    // The button covers x 120-199 and y 120-139 on screen. (130, 130) is inside it, and (300, 250)
    // is outside it but still in the window.
    Click(130, 130, 300, 250); // out before the release
    EXPECT_EQ(log.clicks, 0);
    EXPECT_FALSE(button.m_bIsPressed);
    // Asking with null tells whether no widget holds the capture.
    EXPECT_TRUE(g_pUI->HasCapturedMouse(nullptr));
    EXPECT_EQ(g_pUI->GetFocusWidget(), &button) << "the press gave it the focus";

    Click(130, 130, 135, 132);
    EXPECT_EQ(log.clicks, 1);
    EXPECT_FALSE(log.captureHeldDuringClick) << "the capture is released before the click";
    EXPECT_FALSE(button.m_bIsPressed);

    // A press elsewhere in the window takes the focus away.
    Click(350, 250, 350, 250);
    EXPECT_EQ(g_pUI->GetFocusWidget(), nullptr);
    EXPECT_EQ(log.clicks, 1);
}

TEST_F(WidgetsTest, AButtonCentresItsLabelButKeepsAWideOneAtTheEdge)
{
    // (x, y, width, height) of the button, label, and where its first glyph's cell starts.
    struct Case {
        // Positions below are on screen, where the button's corner is (120, 120). "OK" is centred
        // across the 100 pixels; the long label would get a negative offset in a 10-pixel button,
        // so it starts 4 pixels in from the corner instead.
        UIRect rect;
        const char* label;
        int32_t expectX;
        int32_t expectY;
    };
    const int32_t okWidth = g_pUI->StringWidth("OK");
    const Case cases[] = {
        {{20, 20, 100, 20}, "OK", 120 + (100 - okWidth) / 2, 122},
        {{20, 20, 10, 16}, "Much too long", 124, 124},
    };
    KoGuiGlyph glyph;
    for (const Case& c : cases) {
        UIButton button(c.rect, c.label, true, 5);
        m_window.AddChild(&button);
        ASSERT_NE(g_pUI->FindGlyph(static_cast<uint8_t>(c.label[0]), &glyph), nullptr);
        const auto label = QuadsOfColour(RenderQuads(), kButtonLabel);
        ASSERT_FALSE(label.empty()) << c.label;
        // A glyph's quad starts at its own offsets inside its cell, so these are added to the
        // cell's position.
        EXPECT_EQ(label[0].x, c.expectX + glyph.xoffset) << c.label;
        EXPECT_EQ(label[0].y, c.expectY + glyph.yoffset) << c.label;
    }
}

TEST_F(WidgetsTest, SetTextReplacesAnOwnedCopyAndALabelKeepsItsOwnCopy)
{
    char caller[] = "first";
    UIButton button({20, 20, 80, 20}, caller, true, 5);
    std::strcpy(caller, "xxxxx");
    EXPECT_STREQ(button.GetText(), "first");
    button.SetText("second", true);
    EXPECT_STREQ(button.GetText(), "second");
    // The source is the button's own buffer, so the new copy has to be made before the old one is
    // freed.
    button.SetText(button.GetText(), true); // from its own copy
    EXPECT_STREQ(button.GetText(), "second");
    button.SetText(caller, false);
    // Compares addresses, not characters: without the copy flag the button points at the caller's
    // buffer, which must then live as long as the text is in use.
    EXPECT_EQ(button.GetText(), caller);
}

TEST_F(WidgetsTest, AStaticTextIsAsWideAsItsTextAndPrintsPercentSignsAsWritten)
{
    UIStaticText text({10, 30, 0, 0}, 3, 0x123456FF);
    text.SetText("50%d", false);
    m_window.AddChild(&text);
    UIRect rect;
    text.GetGlobalRect(rect);
    EXPECT_EQ(rect.x, 110);
    EXPECT_EQ(rect.y, 130);
    // The rectangle was given no size, so width and height come from the text: its 4 characters
    // wide and one 16-pixel line high.
    EXPECT_EQ(rect.width, g_pUI->StringWidth(4, "50%d"));
    EXPECT_EQ(rect.height, 16);
    // One quad for each of the four characters. Had "%d" been taken as a format, the count would
    // depend on the number printed.
    EXPECT_EQ(QuadsOfColour(RenderQuads(), 0x12345600).size(), 4u);
}

TEST_F(WidgetsTest, OnlyAHorizontalSeparatorDrawsItsThreePieces)
{
    UISeparator vertical({10, 50, 200, 0}, -1, false);
    m_window.AddChild(&vertical);
    // Counted with the vertical separator already in the window, so the difference below is the
    // horizontal one's alone.
    const size_t before = RenderQuads().size();
    UISeparator horizontal({10, 60, 200, 0}, -1, true);
    m_window.AddChild(&horizontal);
    const auto quads = RenderQuads();
    ASSERT_EQ(quads.size(), before + 3);
    std::vector<std::pair<int32_t, int32_t>> pieces;
    for (const DrawnQuad& q : quads) {
        if (q.y == 160 && q.height == 1)
            pieces.emplace_back(q.x, q.width);
    }
    // The ends are 8 pixels each and the middle takes the rest: 200 - 8 - 8 = 184, running from
    // 118 to 302.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{110, 8}, {118, 184}, {302, 8}};
    EXPECT_EQ(pieces, expected);
}

TEST_F(WidgetsTest, ACheckBoxTogglesFromItsBoxAndLabelButNotBeyond)
{
    bool value = false;
    int toggles = 0;
    UICheckbox checkbox({10, 40, 0, 0}, 4, "Flag", true);
    m_window.AddChild(&checkbox);
    checkbox.m_pToggledCallback = [](void* context, UIWidget*) { ++*static_cast<int*>(context); };
    checkbox.m_pToggledCallbackContext = &toggles;

    Click(115, 145, 115, 145); // inert without a value
    EXPECT_EQ(toggles, 0);
    checkbox.SetValuePointer(&value);

    // The box starts at screen x 110 and the label 18 pixels further on, so the sensitive area
    // ends where the label's text does.
    const int32_t labelEnd = 110 + 18 + g_pUI->StringWidth("Flag");
    Click(115, 145, 115, 145); // the box
    EXPECT_TRUE(value);
    Click(labelEnd - 2, 150, labelEnd - 2, 150); // the label's last pixels
    EXPECT_FALSE(value);
    Click(labelEnd + 20, 150, labelEnd + 20, 150); // 20 pixels right of it
    EXPECT_FALSE(value);
    Click(115, 145, 300, 250); // released outside
    EXPECT_FALSE(value);
    EXPECT_FALSE(checkbox.m_bIsPressed);
    // One toggle from the box and one from the label; the click without a value, the one beyond
    // the label and the one released outside add none.
    EXPECT_EQ(toggles, 1 + 1);
}

TEST_F(WidgetsTest, AVisibilityCheckBoxHidesAndShowsItsWindowBringingItFront)
{
    // The id 77 is what ties this window to the check box, which is given the same number below.
    UIWindow controlled({300, 300, 50, 50}, 77, 0xFFFFFFFF);
    UIWindow other({0, 0, 20, 20}, 78, 0xFFFFFFFF);
    g_pUI->AddWidgetToDesktop(&controlled);
    g_pUI->AddWidgetToDesktop(&other);
    g_pUI->BringToFront(&m_window);
    int overrides = 0;
    UIWindowVisibilityCheckbox checkbox({10, 40, 0, 0}, 4, "Show", false, 77);
    checkbox.m_pOverrideToggleCallback = [](void* context, UIWidget*) { ++*static_cast<int*>(context); };
    checkbox.m_pOverrideToggleCallbackContext = &overrides;
    m_window.AddChild(&checkbox);

    for (const bool visible : {true, false}) {
        // Puts the check box's window in front again, so finding the other one on top afterwards
        // shows that this click raised it, even when the click hid it.
        g_pUI->BringToFront(&m_window);
        Click(115, 145, 115, 145);
        EXPECT_EQ(checkbox.m_bWindowVisible, visible);
        EXPECT_EQ(controlled.m_bVisible, visible);
        EXPECT_EQ(controlled.m_bEnabled, visible);
        EXPECT_TRUE(g_pUI->IsWidgetOnTop(&controlled));
    }
    EXPECT_EQ(overrides, 2);

    // With its window gone only the override runs.
    g_pUI->RemoveWidgetFromDesktop(&controlled);
    g_pUI->RemoveWidgetFromDesktop(&other);
    Click(115, 145, 115, 145);
    EXPECT_EQ(overrides, 3);
    EXPECT_FALSE(controlled.m_bVisible);
}

TEST_F(WidgetsTest, AComboBoxOpensOnItsButtonAndChoosesTheRowUnderThePointer)
{
    const char* options[] = {"zero", "one", "two"};
    UICombobox combo({10, 60, 100, 20}, 9);
    // Both areas are relative to the window, so the button covers x 210-225 and y 160-175 on
    // screen.
    combo.m_Button = {110, 60, 16, 16};
    combo.m_MainTextBox = {10, 60, 100, 20};
    combo.m_options.assign(std::begin(options), std::end(options));
    int chosen = 0;
    combo.m_pClickedCallback = [](void* context, UIWidget*) { ++*static_cast<int*>(context); };
    combo.m_pClickedCallbackContext = &chosen;
    m_window.AddChild(&combo);

    Click(215, 165, 215, 165);
    ASSERT_TRUE(combo.m_bExpanded);
    g_pUI->ReleaseMouse();
    // Rows start under the field, one field height each: row 1 spans y 200-219.
    combo.MessageHandler(UIMSG_MOUSE_MOVE, 150, 205, &m_window.m_rect);
    // Moving over a row changes only the row marked; the click that follows makes it the current
    // selection. Here (205 - 180) / 20 gives row 1.
    EXPECT_EQ(combo.m_subSelection, 1);
    Click(150, 205, 150, 205);
    EXPECT_EQ(combo.m_currentSelection, 1);
    EXPECT_FALSE(combo.m_bExpanded);
    // The click that opened the list did not call the callback, so choosing the row is the one
    // call counted.
    EXPECT_EQ(chosen, 1);
}

} // namespace
