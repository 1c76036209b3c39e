#pragma once

#include <memory>

#include "devtools/widgets/UIButton.h"
#include "devtools/widgets/UIWindow.h"

// A vertical scroll bar: up arrow above it, a draggable box, down arrow
// below it. The arrows call back with the bar's window.
class UIScrollBar : public UIWidget {
public:
    using ArrowCallback = void (*)(UIWidget* scrollingTextBox);

    UIScrollBar(const UIRect& rect, int32_t id, uint32_t colour);

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;
    // The box's travel: the bar's height less the box's.
    int32_t Travel() const { return m_rect.height - m_ScrollBox.height; }

    float m_fPosition = 0.0f; // 0 at the top, 1 at the bottom
    int32_t m_iStartY = 0;    // the box's y at the last press or drag step
    bool m_bDraggingBox = false;
    int32_t m_iScrollBarWidth = 20;
    UIRect m_UpButton;   // relative to the bar
    UIRect m_DownButton; // relative to the bar
    UIRect m_ScrollBox;  // relative to the bar; only y moves
    ArrowCallback m_pUpCallBack = nullptr;
    ArrowCallback m_pDownCallBack = nullptr;
    uint32_t m_Colour; // arrows and box
};

// The text area: shows a fixed number of wrapped lines of its buffer from
// the top line on. The buffer's owner writes the text and its counters.
class UIDynamicTextBox : public UIWidget {
public:
    UIDynamicTextBox(const UIRect& rect, int32_t id, int32_t bufferSize);

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;
    // The line of `text` that starts at `StartPos`: `EndPos` is where it
    // ends. True for a complete line (a newline, the width, or a cut word);
    // false for the rest of the text, which may be empty.
    bool WordWrap(int& StartPos, int& EndPos, const char* text) const;
    // Points m_iCurrentChar at the start of line `topLine`.
    void RecomputeCurrentChar(int32_t topLine);
    char* Buffer() { return m_pCharBuf.get(); }

    int32_t m_iTotalLines = 0;
    int32_t m_iLinesToDisplay = 0;
    int32_t m_iTopMostLine = 0;
    bool m_bFull = false;
    std::unique_ptr<char[]> m_pCharBuf; // zero-terminated text
    int32_t m_iBufferSize;
    int32_t m_iCurrentChar = 0; // first character of the top line
    int32_t m_iCharCount = 0;
    int32_t m_iLineSpacing = 15;
    bool m_bWordWrap = true;
    bool m_bAutoFocus = false; // the owner's setting
};

// A window showing a text area with a scroll bar and, if asked, a Clear
// button. Its children are its own members.
class UIScrollingTextBox : public UIWindow {
public:
    UIScrollingTextBox(const UIRect& rect, int controlHandle, unsigned colour, int bufferSize, bool bClearButton);
    ~UIScrollingTextBox() override;

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;
    // Sets the bar's position and box from the text area's top line.
    void SetPositionFromTopLine();

    float m_fLastScrollPos = 0.0f;
    UIScrollBar m_ScrollBar;
    UIDynamicTextBox m_TextPad;
    int32_t m_BufferSize;
    UIButton m_clearButton;
};

void ScrollUpCallBack(UIWidget* scrollingTextBox);
void ScrollDownCallBack(UIWidget* scrollingTextBox);
// The Clear button's click: empties its text box.
void ClearTextCallBack(void* context, UIWidget* button);
