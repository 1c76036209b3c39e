// Building windows row by row and rebinding their controls.
#include "ToolkitFixture.h"

#include <cstring>

#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UINumberEditbox.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindowHelpers.h"

namespace {

// The window is not put on the desktop here, since most checks need only its list of children. The
// helpers create the controls and the window does not free them, so TearDown does.
class WindowHelpersTest : public ToolkitTest {
protected:
    void TearDown() override
    {
        // Walks a copy of the list, because deleting a child may change the window's own, and does
        // so while the toolkit still exists.
        for (UIWidget* child : UIWidgetList(m_window.m_children))
            delete child;
        ToolkitTest::TearDown();
    }
    // Children are kept in the order they were added, so the index is the row's number; it must be
    // below the list's size.
    UIWidget* Child(size_t index) const { return *std::next(m_window.m_children.begin(), static_cast<long>(index)); }

    UIWindow m_window{{50, 50, 400, 300}, 1, 0xFFFFFFFF};
};

TEST_F(WindowHelpersTest, RowsStackByEachControlsHeight)
{
    float value = 30.0f;
    bool flag = false;
    int y = 16;
    AddStaticTextToWindow(8, y, &m_window, "Title", false, -1);
    AddCheckboxToWindow(8, y, &m_window, "Flag", false, &flag, 2, nullptr, nullptr);
    AddFloatEditboxToWindow(8, y, &m_window, 100, 20, &value, 0.5f, 0.0f, 100.0f, 10, 0x808080FF, 0xFFFFFFFF, 3);
    AddSeparatorToWindow(8, y, &m_window, 200);
    // Each helper moves y on by its row's height: 16 + 12 for the text, + 18 for the check box, +
    // 20 for the field and + 3 for the separator make 69.
    EXPECT_EQ(y, 69);
    // The text sits 3 pixels below the top of its row, at 16 + 3; the others start at the top of
    // theirs.
    const int32_t expectedY[] = {19, 28, 46, 66};
    const UIWidgetKind expectedKind[] = {UIWidgetKind::StaticText, UIWidgetKind::Checkbox, UIWidgetKind::FloatEditbox,
                                         UIWidgetKind::Separator};
    ASSERT_EQ(m_window.m_children.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Child(i)->m_rect.y, expectedY[i]) << i;
        EXPECT_EQ(Child(i)->m_kind, expectedKind[i]) << i;
        EXPECT_EQ(Child(i)->m_pParent, &m_window);
    }
    EXPECT_EQ(Child(2)->m_rect.width, 100);
    EXPECT_EQ(Child(3)->m_controlHandle, -1);

    auto* field = static_cast<UIFloatEditbox*>(Child(2));
    EXPECT_STREQ(field->GetText(), "30.000000");
    // The cursor stands after the last of the nine characters.
    EXPECT_EQ(field->m_cursorPos, 9);
    g_pUI->AddWidgetToDesktop(&m_window);
    // Called for its effect on the field, not for the quads: drawing an unfocused field writes its
    // value anew, with three decimals.
    RenderQuads();
    g_pUI->RemoveWidgetFromDesktop(&m_window);
    EXPECT_STREQ(field->GetText(), "30.000");
}

TEST_F(WindowHelpersTest, TheNoBoundMarkersLeaveOutOnlyTheirBound)
{
    struct Case {
        float lower, upper;
        bool hasLower, hasUpper;
    };
    // The first case has the largest finite float as its upper limit, which still counts as a real
    // bound. In the last the markers are swapped, and each is then taken as an ordinary number.
    const Case cases[] = {
        {0.0f, 3.40282347e38f, true, true},
        {kNoFloatLowerBound, 5.0f, false, true},
        {-5.0f, kNoFloatUpperBound, true, false},
        // The markers' signs are not interchangeable.
        {kNoFloatUpperBound, kNoFloatLowerBound, true, true},
    };
    float value = 0.0f;
    int y = 0;
    for (const Case& c : cases)
        AddFloatEditboxToWindow(0, y, &m_window, 50, 20, &value, 1.0f, c.lower, c.upper, 6, 0, 0, 1);
    // All four fields share the id 1, so they are told apart by their position in the list.
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto* field = static_cast<UIFloatEditbox*>(Child(i));
        EXPECT_EQ(field->m_bHasLowerBound, cases[i].hasLower) << i;
        EXPECT_EQ(field->m_bHasUpperBound, cases[i].hasUpper) << i;
    }
    int whole = 0;
    AddIntegerEditboxToWindow(0, y, &m_window, 50, 20, &whole, 1, kNoIntegerLowerBound, kNoIntegerUpperBound, 6, 0, 0, 2);
    // The extreme integers are real bounds too; only the markers leave a side open.
    AddIntegerEditboxToWindow(0, y, &m_window, 50, 20, &whole, 1, INT32_MIN, INT32_MAX, 6, 0, 0, 3);
    auto* open = static_cast<UIIntegerEditbox*>(m_window.FindChild(2));
    auto* bounded = static_cast<UIIntegerEditbox*>(m_window.FindChild(3));
    EXPECT_FALSE(open->m_bHasLowerBound || open->m_bHasUpperBound);
    EXPECT_TRUE(bounded->m_bHasLowerBound && bounded->m_bHasUpperBound);
}

TEST_F(WindowHelpersTest, GroupedFieldsShareOneRow)
{
    float r = 0, g = 0, b = 0, lo = 0, hi = 0;
    int y = 10;
    // The y position moves on once for all three fields, from 10 to 30. They stand 65 pixels
    // apart, 60 of width and a gap of 5: x 20, 85 and 150.
    AddFloatColorEditboxesToWindow(20, y, &m_window, 60, 20, &r, &g, &b, 0.01f, 0.0f, 1.0f, 5, 11, 12, 13);
    EXPECT_EQ(y, 30);
    // The label takes 40 pixels, so the first field starts at 20 + 40 = 60 and the second at 60 +
    // 50 + 2 = 112.
    AddLabelledFloatEditboxToWindowMinMax(20, y, &m_window, 50, 20, "Range", 40, &lo, &hi, 0.1f, 0.0f, 9.0f, 5, 21, 22);
    EXPECT_EQ(y, 50);
    struct Expect {
        int id;
        int32_t x, y;
        uint32_t inactive, active;
    };
    // Red, green and blue mark the colour channels, dimmer while inactive. The pair reuses red for
    // the minimum and green for the maximum.
    const Expect expected[] = {
        {11, 20, 10, 0xC00000FF, 0xFF0000FF},  {12, 85, 10, 0x00C000FF, 0x00FF00FF},
        {13, 150, 10, 0x0000C0FF, 0x0000FFFF}, {21, 60, 30, 0xC00000FF, 0xFF0000FF},
        {22, 112, 30, 0x00C000FF, 0x00FF00FF},
    };
    for (const Expect& e : expected) {
        auto* field = static_cast<UIFloatEditbox*>(m_window.FindChild(e.id));
        ASSERT_NE(field, nullptr) << e.id;
        EXPECT_EQ(field->m_rect.x, e.x) << e.id;
        EXPECT_EQ(field->m_rect.y, e.y) << e.id;
        EXPECT_EQ(field->m_inactiveTextColor, e.inactive) << e.id;
        EXPECT_EQ(field->m_activeTextColor, e.active) << e.id;
    }
    auto* label = static_cast<UIStaticText*>(m_window.FindChild(0));
    ASSERT_NE(label, nullptr);
    // The label is set 5 pixels below the top of its row at 30.
    EXPECT_EQ(label->m_rect.y, 35);
    EXPECT_STREQ(label->GetText(), "Range");
}

TEST_F(WindowHelpersTest, ACopiedLabelIgnoresLaterChangesToTheCallersText)
{
    char label[] = "Before";
    bool flag = false;
    int y = 0;
    AddCheckboxToWindow(0, y, &m_window, label, true, &flag, 5, nullptr, nullptr);
    // Without the copy flag the check box points at the caller's array, so the text has to outlive
    // its use there.
    AddCheckboxToWindow(0, y, &m_window, label, false, &flag, 6, nullptr, nullptr);
    std::strcpy(label, "After!");
    EXPECT_STREQ(static_cast<UICheckbox*>(m_window.FindChild(5))->GetText(), "Before");
    EXPECT_STREQ(static_cast<UICheckbox*>(m_window.FindChild(6))->GetText(), "After!");
}

TEST_F(WindowHelpersTest, RebindingActsOnlyOnAChildOfTheExpectedKind)
{
    float first = 1.0f, second = 2.0f;
    int whole = 4, other = 8;
    bool flag = false, otherFlag = true;
    int y = 0;
    AddFloatEditboxToWindow(0, y, &m_window, 50, 20, &first, 0.5f, 0.0f, 10.0f, 6, 0, 0, 1);
    AddIntegerEditboxToWindow(0, y, &m_window, 50, 20, &whole, 1, 0, 10, 6, 0, 0, 2);
    AddCheckboxToWindow(0, y, &m_window, "c", false, &flag, 3, nullptr, nullptr);
    auto* field = static_cast<UIFloatEditbox*>(m_window.FindChild(1));
    auto* integer = static_cast<UIIntegerEditbox*>(m_window.FindChild(2));
    auto* checkbox = static_cast<UICheckbox*>(m_window.FindChild(3));

    // Wrongly kinded ids and missing ids change nothing.
    SetFloatEditboxValuePointer(&m_window, 2, &second);
    SetIntegerEditboxValuePointer(&m_window, 3, &other);
    SetCheckboxValuePointer(&m_window, 1, &otherFlag);
    SetCheckboxValuePointer(&m_window, 99, &otherFlag);
    EXPECT_EQ(integer->m_pValue, &whole);
    EXPECT_EQ(checkbox->m_pIsChecked, &flag);
    EXPECT_EQ(field->m_pValue, &first);

    // The same pointer keeps a half-typed text; another one shows its value.
    field->SetText("1.2");
    // Rebinding may be repeated with an unchanged pointer, so it must not overwrite what the user
    // is typing.
    SetFloatEditboxValuePointer(&m_window, 1, &first);
    EXPECT_STREQ(field->GetText(), "1.2");
    SetFloatEditboxValuePointer(&m_window, 1, &second);
    EXPECT_STREQ(field->GetText(), "2.000");
    // The new text also moves the cursor to its end, after the five characters of "2.000".
    EXPECT_EQ(field->m_cursorPos, 5);
    SetIntegerEditboxValuePointer(&m_window, 2, &other);
    EXPECT_STREQ(integer->GetText(), "8");
    SetCheckboxValuePointer(&m_window, 3, &otherFlag);
    EXPECT_EQ(checkbox->m_pIsChecked, &otherFlag);
}

TEST_F(WindowHelpersTest, AVisibilityCheckBoxHidesItsWindowWhenItIsAlreadyOnTheDesktop)
{
    UIWindow controlled({300, 300, 50, 50}, 40, 0xFFFFFFFF);
    g_pUI->AddWidgetToDesktop(&controlled);
    int y = 0;
    // The check box starts unticked, and adding it applies that state at once to the window with
    // id 40.
    AddWindowVisibilityCheckboxToWindow(0, y, &m_window, "Show", false, 7, 40, nullptr, nullptr);
    // There is no window 41, yet the row is still added: two rows of 18 pixels give the 36 below.
    AddWindowVisibilityCheckboxToWindow(0, y, &m_window, "Other", false, 8, 41, nullptr, nullptr);
    EXPECT_EQ(y, 36);
    EXPECT_FALSE(controlled.m_bVisible);
    EXPECT_FALSE(controlled.m_bEnabled);
    auto* checkbox = static_cast<UIWindowVisibilityCheckbox*>(m_window.FindChild(7));
    // The check box is bound to a flag inside itself, so a plain memberwise copy would still point
    // at the original's flag.
    EXPECT_EQ(checkbox->m_pIsChecked, &checkbox->m_bWindowVisible);
    EXPECT_FALSE(checkbox->m_bWindowVisible);
    // The window is on the stack and must leave the desktop before the test returns.
    g_pUI->RemoveWidgetFromDesktop(&controlled);
}

} // namespace
