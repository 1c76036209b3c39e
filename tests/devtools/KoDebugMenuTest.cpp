/*
 * Drives debug menu pages and their items through navigation and editing calls, then compares the
 * drawn page cell by cell. Draw empties the debug text buffer, renders the menu and lets Printed
 * turn the queued records into cells, which At looks up by column and row. The buffer is static
 * and shared, so the fixture clears it before and after each test. Enumeration and value items
 * keep their state in script variables, which the tests also change directly to see the items
 * follow.
 */
#include "devtools/debugmenu/KoDebugMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devtools/debugmenu/KoDebugMenuItems.h"
#include "foundation/VornHash.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

// A queued line of debug text at its cell.
struct Cell {
    int x;
    int y;
    std::string text;
    KoDebugPrintColour colour;
};

std::vector<Cell> Printed()
{
    std::vector<Cell> cells;
    for (uint32_t at = 0; at < KoDebugPrint::ms_BufferEnd;) {
        const auto* record = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer + at);
        // Positions are stored as fractions of 80 columns and 59 rows: column 6 is 0.075, and
        // times 80 it rounds back to 6.
        cells.push_back({static_cast<int>(std::lround(record->x * 80.0f)), static_cast<int>(std::lround(record->y * 59.0f)),
                         record->Text(), record->fg});
        at += KoDebugPrint::RecordStride(static_cast<uint32_t>(record->strLen));
    }
    return cells;
}

// The text printed at (x, y), or "" for none.
std::string At(const std::vector<Cell>& cells, int x, int y)
{
    // The earliest printed record wins when two share a cell.
    for (const Cell& cell : cells)
        if (cell.x == x && cell.y == y)
            return cell.text;
    return "";
}

VMValue Int(int v)
{
    VMValue value;
    value = v;
    return value;
}

class KoDebugMenuTest : public ::testing::Test {
protected:
    KoDebugMenuTest() { KoDebugPrint::Clear(); }
    ~KoDebugMenuTest() override { KoDebugPrint::Clear(); }

    std::vector<Cell> Draw(KoDebugMenu& menu)
    {
        // Without this, text from an earlier Draw would still be in the buffer and At could find
        // the old page's line first.
        KoDebugPrint::Clear();
        menu.Render(static_cast<int>(0xFFFFFFFFu));
        return Printed();
    }
};

void Nothing(const char*) {}

TEST_F(KoDebugMenuTest, ANewPageAndItsCloseItemAtTopAndInASubMenu)
{
    KoDebugMenu top("Viewer", true);
    auto* sub = new KoDebugMenu("Lights", false);
    top.Add(sub);
    EXPECT_TRUE(sub->IsVisible());
    std::vector<Cell> page = Draw(top);
    // The layout the other page tests rely on: title at column 2 of row 1, items from row 3 down,
    // the cursor mark at column 4 and labels at column 6. The close item is always the first, so
    // the first added item is on row 4.
    EXPECT_EQ(At(page, 2, 1), "Viewer");
    EXPECT_EQ(At(page, 4, 3), ">");
    EXPECT_EQ(At(page, 6, 3), "Close Menu");
    EXPECT_EQ(At(page, 6, 4), "Lights");

    top.Down();
    top.Select(); // enters the sub-menu, which takes the page in yellow
    // The top menu is still the one drawn; while a sub-menu is entered, it draws that page in
    // place of its own.
    page = Draw(top);
    EXPECT_EQ(At(page, 2, 1), "Lights");
    EXPECT_EQ(At(page, 6, 3), "Back");
    top.Select(); // its close item steps back
    EXPECT_FALSE(top.SelectedSubMenu());
    EXPECT_TRUE(top.IsVisible());
    // Leaving the sub-menu keeps the cursor on Lights, so one Up reaches the close item.
    top.Up();
    top.Select(); // the top menu's close item hides it
    EXPECT_FALSE(top.IsVisible());
    EXPECT_TRUE(Draw(top).empty());
}

TEST_F(KoDebugMenuTest, ALongMenuKeepsTheCursorOnItsPage)
{
    KoDebugMenu menu("Long", true);
    std::vector<std::string> labels;
    // All labels are built before the first c_str() is taken, because a growing vector may move
    // its strings and leave earlier pointers dangling.
    for (int i = 2; i <= 40; ++i)
        labels.push_back("item " + std::to_string(i));
    for (const std::string& label : labels)
        menu.Add(new KoFunctionMenuItem(label.c_str(), Nothing, ""));
    const struct {
        int cursor; // 1 is the close item
        int firstShown;
    } cases[] = {{35, 6}, {10, 1}};
    // With the close item there are 40 items and 30 rows for them, 3 to 32. Cursor 35 needs the
    // page to start at 35 - 29 = 6, which puts the mark on row 32; cursor 10 fits on a page
    // starting at 1, with the mark on row 12. Items remain below in both cases, hence the dots on
    // row 33.
    for (const auto& c : cases) {
        menu.m_pCurrentItem = menu.m_pFirstItem;
        for (int i = 1; i < c.cursor; ++i)
            menu.Down();
        const std::vector<Cell> page = Draw(menu);
        const int first = c.firstShown;
        EXPECT_EQ(At(page, 6, 3), first == 1 ? "Close Menu" : "item " + std::to_string(first)) << c.cursor;
        EXPECT_EQ(At(page, 6, 32), "item " + std::to_string(first + 29)) << c.cursor;
        EXPECT_EQ(At(page, 4, 3 + c.cursor - first), ">") << c.cursor;
        EXPECT_EQ(At(page, 6, 33), ". . .") << c.cursor;
    }
    // Wrapping both ways.
    menu.m_pCurrentItem = menu.m_pFirstItem;
    menu.Up();
    // The page has followed the wrap to the end, so the last item takes the bottom row.
    EXPECT_EQ(At(Draw(menu), 6, 32), "item 40");
    menu.Down();
    EXPECT_EQ(menu.m_pCurrentItem, menu.m_pFirstItem);
}

TEST_F(KoDebugMenuTest, AnEnumerationFollowsItsVariableAndSurvivesRemovals)
{
    KoDebugMenu menu("Enum", true);
    auto* item = new KoEnumMenuItem("Mode", 0, Int(7));
    menu.Add(item);
    VMValue* variable = item->GetValuePointer();
    // The item makes its variable on being added or built, and the pointer stays good through the
    // edits below.
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(*variable, Int(7));
    item->AddNameValuePair("one", Int(1));
    item->AddNameValuePair("two", Int(2));
    item->AddNameValuePair("three", Int(3));
    item->AddNameValuePair("also three", Int(3));
    EXPECT_EQ(*variable, Int(1)); // the first entry added is chosen
    *variable = Int(3);           // as a script would
    // Two entries carry the value 3, and looking up the variable's value settles on the later one.
    EXPECT_EQ(At(Draw(menu), 6, 4), "Mode: also three");
    item->Right(); // wraps to the first
    EXPECT_STREQ(item->GetSelectedName(), "one");
    item->Left();
    EXPECT_STREQ(item->GetSelectedName(), "also three");
    EXPECT_TRUE(item->SetSelectionByName("two"));
    EXPECT_FALSE(item->SetSelectionByName("four"));
    // Removing the chosen entry moves the choice to the one before it, and the variable follows
    // from 2 to 1.
    item->RemoveByName("two");
    EXPECT_STREQ(item->GetSelectedName(), "one");
    EXPECT_EQ(*variable, Int(1));
    item->RemoveByName("one"); // the first: the new first is current
    EXPECT_STREQ(item->GetSelectedName(), "three");
    // Only two entries are left, so stepping left from the first wraps to the last.
    item->Left();
    EXPECT_STREQ(item->GetSelectedName(), "also three");
    item->RemoveByName("three");
    item->RemoveByName("also three");
    // An empty list prints a fixed text where the name would be.
    EXPECT_EQ(At(Draw(menu), 6, 4), "Mode: This enumerated type has no values");
}

TEST_F(KoDebugMenuTest, AValueStepsWithinItsBoundsAndKeepsAnExistingVariable)
{
    const uint32_t hash = Hash("menu test value");
    {
        KoDebugMenu menu("Values", true);
        // The range is 0 to 10, the step 3 and the starting value 9. Right would give 12 and stops
        // at 10; from 1, Left would give -2 and stops at 0; the next Right gives 3.
        auto* item = new KoValueMenuItem("Count", hash, Int(0), Int(10), Int(3), Int(9));
        menu.Add(item);
        item->Right();
        EXPECT_EQ(*item->m_pVariable, Int(10));
        *item->m_pVariable = Int(1);
        item->Left();
        EXPECT_EQ(*item->m_pVariable, Int(0));
        item->Right();
        EXPECT_EQ(At(Draw(menu), 6, 4), "Count 3");
        // A second item over the same variable keeps its value.
        auto* again = new KoValueMenuItem("Again", hash, Int(0), Int(10), Int(3), Int(9));
        menu.Add(again);
        // The starting value of 9 applies only when the variable does not exist yet, so the 3 from
        // the first item stays.
        EXPECT_EQ(*again->m_pVariable, Int(3));
    }
    VMValue gone;
    EXPECT_FALSE(VrnScriptVM::GetGlobalVariable(hash, &gone)) << "both items let go of the variable";
}

TEST_F(KoDebugMenuTest, ATreeExpandsAndCollapsesItsChildren)
{
    KoDebugMenu menu("Tree", true);
    auto* root = new KoDebugTreeItem("root", 0);
    auto* child = new KoDebugTreeItem("child", 0);
    root->AddChild(child);
    child->AddChild(new KoDebugTreeItem("grandchild", 0));
    root->AddChild(new KoDebugTreeItem("leaf", 0));
    menu.Add(root);
    menu.Add(new KoFunctionMenuItem("after", Nothing, ""));
    std::vector<Cell> page = Draw(menu);
    // A row starts with +- when it has hidden children, -- when they are shown and |- when it has
    // none. The label follows two columns on, and each level shifts both by one column: root is at
    // 8, child at 9, grandchild at 10.
    EXPECT_EQ(At(page, 6, 4), "+-");
    EXPECT_EQ(At(page, 8, 4), "root");
    EXPECT_EQ(At(page, 6, 5), "after");
    // Called on the items themselves, so the menu's cursor plays no part.
    root->Right();
    child->Right();
    page = Draw(menu);
    EXPECT_EQ(At(page, 6, 4), "--");
    EXPECT_EQ(At(page, 7, 5), "--");
    EXPECT_EQ(At(page, 9, 5), "child");
    EXPECT_EQ(At(page, 8, 6), "|-");
    EXPECT_EQ(At(page, 10, 6), "grandchild");
    EXPECT_EQ(At(page, 9, 7), "leaf");
    EXPECT_EQ(At(page, 6, 8), "after");
    // A child added while expanded joins the rows after the last child.
    root->AddChild(new KoDebugTreeItem("late", 0));
    // The new row is the ninth on screen counting from 0, at row 8, and keeps to column 9 as a
    // child of root.
    EXPECT_EQ(At(Draw(menu), 9, 8), "late");
    root->Left();
    page = Draw(menu);
    EXPECT_EQ(At(page, 6, 4), "+-");
    // Collapsing the root hides the grandchild as well, so the next item moves up to row 5.
    EXPECT_EQ(At(page, 6, 5), "after");
    root->Right(); // the expanded child reappears expanded
    EXPECT_EQ(At(Draw(menu), 10, 6), "grandchild");
    root->Left();
}

TEST_F(KoDebugMenuTest, AColourEditsAsRGBAndAsHSV)
{
    KoRGBMenuItem item("Colour", KoVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(item.m_hsv, KoVector3(0.0f, 1.0f, 1.0f));
    // Each Select moves on by one column, from the first number past the other two to the mode.
    for (int i = 0; i < 3; ++i)
        item.Select();
    item.Right(); // the mode column: HSV
    KoDebugPrint::Clear();
    item.Render(0, 0, 0xFFFFFFFFu);
    const std::vector<Cell> cells = Printed();
    EXPECT_EQ(At(cells, 6 + 19, 0), "HSV");
    // Hue is shown in degrees, padded to three places, while saturation and value are shown scaled
    // from 0..1 to 0..255.
    EXPECT_EQ(At(cells, 6 + 1, 0), "  0");
    EXPECT_EQ(At(cells, 6 + 7, 0), "255");
    EXPECT_EQ(At(cells, 6 + 13, 0), "255");
    EXPECT_EQ(At(cells, 6 + 18, 0), ">");
    item.Select(); // four selects: back to the first number
    EXPECT_EQ(item.m_selection, 0);
    // Each Right adds one degree: 120 steps from red at 0 reach pure green, and the RGB value is
    // updated along with the hue.
    for (int i = 0; i < 120; ++i)
        item.Right();
    EXPECT_NEAR(item.m_value.x, 0.0f, 1e-5f);
    EXPECT_NEAR(item.m_value.y, 1.0f, 1e-5f);
    EXPECT_NEAR(item.m_value.z, 0.0f, 1e-5f);
    // From 120, 400 more steps would pass a full turn; the hue stops at 359 instead of wrapping to
    // 0.
    for (int i = 0; i < 400; ++i)
        item.Right();
    EXPECT_EQ(item.m_hsv.x, 359.0f);
    for (int i = 0; i < 400; ++i)
        item.Left();
    EXPECT_EQ(item.m_hsv.x, 0.0f);
    // Back in RGB, no channel goes below 0 or above 1.
    item.Select();
    item.Select();
    item.Select();
    item.Left();
    EXPECT_EQ(item.m_mode, 0);
    // This wraps from the mode column to the first number, now the red channel.
    item.Select();
    // 300 steps are more than enough to cross the whole range, so the exact comparisons test the
    // limits rather than the step size.
    for (int i = 0; i < 300; ++i)
        item.Left();
    EXPECT_EQ(item.m_value.x, 0.0f);
    for (int i = 0; i < 300; ++i)
        item.Right();
    EXPECT_EQ(item.m_value.x, 1.0f);
}

} // namespace
