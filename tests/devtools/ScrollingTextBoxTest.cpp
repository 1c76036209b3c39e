// The scrolling text box: its layout, word wrap, drawing, scrolling and Clear.
#include "ToolkitFixture.h"

#include <cstring>
#include <string>

#include "devtools/widgets/UIScrollingTextBox.h"

namespace {

class ScrollingTextBoxTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        Step(1, 1); // text is measured with the active toolkit
    }
    // Puts `text` in the box's buffer with `lines` counted by its owner.
    static void Fill(UIScrollingTextBox& box, const std::string& text, int32_t lines)
    {
        ASSERT_LT(text.size(), static_cast<size_t>(box.m_BufferSize));
        std::memcpy(box.m_TextPad.Buffer(), text.c_str(), text.size() + 1);
        box.m_TextPad.m_iCharCount = static_cast<int32_t>(text.size());
        box.m_TextPad.m_iTotalLines = lines;
    }
    // The text of the line shown at row `row`.
    static std::string ShownLine(UIScrollingTextBox& box, int32_t row)
    {
        UIDynamicTextBox& pad = box.m_TextPad;
        int start = pad.m_iCurrentChar;
        for (int32_t i = 0;; ++i) {
            int end = start;
            if (!pad.WordWrap(start, end, pad.Buffer()))
                return {};
            if (i == row)
                return std::string(pad.Buffer() + start, pad.Buffer() + end);
            start = end;
        }
    }
};

std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST_F(ScrollingTextBoxTest, TheBoxLaysOutItsBarTextAreaAndClearButton)
{
    UIScrollingTextBox wide({8, 40, 656, 336}, 5, 0xFFFFFFFF, 256, true);
    const UIScrollBar& bar = wide.m_ScrollBar;
    EXPECT_EQ(bar.m_rect.x, 626);
    EXPECT_EQ(bar.m_rect.y, 30);
    EXPECT_EQ(bar.m_rect.width, 20);
    EXPECT_EQ(bar.m_rect.height, 276);
    EXPECT_EQ(bar.m_rect.y + bar.m_UpButton.y, 10);
    EXPECT_EQ(bar.m_rect.y + bar.m_DownButton.y, 306);
    const UIDynamicTextBox& pad = wide.m_TextPad;
    EXPECT_EQ(pad.m_rect.x, 10);
    EXPECT_EQ(pad.m_rect.y, 30);
    EXPECT_EQ(pad.m_rect.width, 616);
    EXPECT_EQ(pad.m_rect.height, 336);
    EXPECT_EQ(pad.m_iLinesToDisplay, 20);
    EXPECT_EQ(wide.m_clearButton.m_rect.x, 0);
    EXPECT_EQ(wide.m_clearButton.m_rect.y, 331);
    EXPECT_STREQ(wide.m_clearButton.GetText(), "Clear");
    ASSERT_EQ(wide.m_children.size(), 3u);
    EXPECT_EQ(wide.m_children.front(), &wide.m_ScrollBar);
    EXPECT_EQ(wide.m_kind, UIWidgetKind::ScrollingTextBox);
    UIScrollingTextBox plain({8, 40, 300, 200}, 6, 0xFFFFFFFF, 0, false);
    EXPECT_EQ(plain.m_children.size(), 2u);
    EXPECT_STREQ(plain.m_TextPad.Buffer(), "");
}

TEST_F(ScrollingTextBoxTest, WordWrapBreaksBeforeAWordThatDoesNotFitAndCutsAWordWiderThanTheLine)
{
    // The wrap width is the area's width less 50: 70 pixels, ten 7-pixel advances.
    UIDynamicTextBox pad({0, 0, 120, 100}, 1, 64);
    struct Case {
        const char* text;
        bool wordWrap;
        int expectedEnd;
        bool complete;
    };
    const Case cases[] = {
        {"abcde fghijk", true, 6, true},  // before the second word, the space kept on the first line
        {"abcde fghijk", false, 11, true}, // at the width
        {"abcdefghijklmnop", true, 10, true}, // one word wider than the line: cut
        {"ab\ncd", true, 3, true},
        {"abc", true, 3, false},
        {"", true, 0, false},
    };
    for (const Case& c : cases) {
        pad.m_bWordWrap = c.wordWrap;
        int start = 0;
        int end = -1;
        EXPECT_EQ(pad.WordWrap(start, end, c.text), c.complete) << c.text;
        EXPECT_EQ(end, c.expectedEnd) << c.text << " wrap " << c.wordWrap;
    }
}

TEST_F(ScrollingTextBoxTest, OnlyCompleteLinesAreDrawn)
{
    // A grey window so that only the text (and the pointer) is white.
    UIScrollingTextBox box({20, 20, 400, 200}, 5, 0x808080FF, 256, false);
    g_pUI->AddWidgetToDesktop(&box);
    struct Case {
        const char* text;
        size_t glyphs; // three letters a line; the newline has no glyph
    };
    for (const Case c : {Case{"one\ntwo", 3}, Case{"one\ntwo\n", 6}}) {
        Fill(box, c.text, 2);
        EXPECT_EQ(QuadsOfColour(RenderQuads(), 0xFFFFFF00).size(), c.glyphs + 1) << c.text;
    }
    g_pUI->RemoveWidgetFromDesktop(&box);
}

TEST_F(ScrollingTextBoxTest, DraggingAndTheArrowsScrollAndClearEmptiesTheText)
{
    UIScrollingTextBox box({8, 40, 600, 336}, 5, 0xFFFFFFFF, 1024, true);
    g_pUI->AddWidgetToDesktop(&box);
    Fill(box, NumberedLines(50), 50);
    ASSERT_EQ(box.m_TextPad.m_iLinesToDisplay, 20);
    UIRect bar;
    box.m_ScrollBar.GetGlobalRect(bar);

    // Press on the box, drag it to the bottom: lines 30-49 show.
    Step(bar.x + 5, bar.y + 5, false);
    Step(bar.x + 5, bar.y + 5, true);
    Step(bar.x + 5, bar.y + 100, true);
    EXPECT_EQ(box.m_ScrollBar.m_ScrollBox.y, 100) << "the top follows the pointer from the first step";
    Step(bar.x + 5, bar.y + 1000, true);
    Step(bar.x + 5, bar.y + 1000, false);
    EXPECT_EQ(box.m_ScrollBar.m_ScrollBox.y, bar.height - 20);
    EXPECT_EQ(box.m_TextPad.m_iTopMostLine, 30);
    EXPECT_EQ(ShownLine(box, 0), "line 30\n");
    EXPECT_EQ(ShownLine(box, 19), "line 49\n");

    // The down arrow goes one line further, then stops.
    const int32_t downY = bar.y + box.m_ScrollBar.m_DownButton.y + 5;
    box.m_TextPad.m_iTopMostLine = 31;
    for (const int32_t expected : {32, 32}) {
        Step(bar.x + 5, downY, true);
        Step(bar.x + 5, downY, false);
        EXPECT_EQ(box.m_TextPad.m_iTopMostLine, expected);
    }
    EXPECT_EQ(ShownLine(box, 0), "line 32\n");
    EXPECT_EQ(box.m_ScrollBar.m_fPosition, 1.0f);
    const int32_t upY = bar.y - 10;
    Step(bar.x + 5, upY, true);
    Step(bar.x + 5, upY, false);
    EXPECT_EQ(box.m_TextPad.m_iTopMostLine, 31);

    UIRect clear;
    box.m_clearButton.GetGlobalRect(clear);
    Step(clear.x + 5, clear.y + 5, true);
    Step(clear.x + 5, clear.y + 5, false);
    EXPECT_STREQ(box.m_TextPad.Buffer(), "");
    EXPECT_EQ(box.m_TextPad.m_iTopMostLine, 0);
    EXPECT_EQ(box.m_TextPad.m_iTotalLines, 0);
    EXPECT_EQ(box.m_TextPad.m_iCurrentChar, 0);
    EXPECT_EQ(box.m_ScrollBar.m_fPosition, 0.0f);
    EXPECT_EQ(box.m_ScrollBar.m_ScrollBox.y, 0);
    g_pUI->RemoveWidgetFromDesktop(&box);
}

TEST_F(ScrollingTextBoxTest, ATextThatFitsStaysAtTheTop)
{
    UIScrollingTextBox box({8, 40, 600, 336}, 5, 0xFFFFFFFF, 1024, false);
    for (const int32_t lines : {20, 0}) {
        Fill(box, NumberedLines(lines), lines);
        box.m_TextPad.m_iTopMostLine = 0;
        ScrollDownCallBack(&box);
        ScrollDownCallBack(&box);
        EXPECT_EQ(box.m_ScrollBar.m_fPosition, 0.0f) << lines;
        EXPECT_EQ(box.m_ScrollBar.m_ScrollBox.y, 0) << lines;
    }
    // Callbacks that do not reach a text box change nothing.
    Fill(box, "abc\n", 1);
    ScrollDownCallBack(&box.m_ScrollBar);
    ScrollUpCallBack(nullptr);
    ClearTextCallBack(nullptr, &box);
    EXPECT_STREQ(box.m_TextPad.Buffer(), "abc\n");
    EXPECT_EQ(box.m_TextPad.m_iTopMostLine, 0);
}

} // namespace
