/*
 * Implements a scrolling text window from a scroll bar, a wrapped text area and an optional Clear
 * button. Scrolling runs both ways: dragging the box sets m_fPosition, from which the window
 * derives the top line, while the arrows change the top line, from which SetPositionFromTopLine
 * derives the bar. Painting starts at m_iCurrentChar, so a change of m_iTopMostLine must be
 * followed by RecomputeCurrentChar. The line total is read here but not counted here; clearing
 * resets it.
 */
#include "devtools/widgets/UIScrollingTextBox.h"

#include <algorithm>

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWidgetStyle.h"

namespace {

constexpr int32_t kBarWidth = 20;
constexpr int32_t kBarInset = 30; // the bar's and the text's distance from the window's top and right
constexpr int32_t kTextAreaX = 10;
// The text area starts at 10 and is 40 narrower than the window, so it ends where the bar begins:
// in a window 400 wide it spans 10 to 370, and its lines wrap at 310.
constexpr int32_t kTextMargin = 40;
constexpr int32_t kWrapMargin = 50; // the text area's width less this is the wrap width
constexpr int32_t kLineSpacing = 15;
constexpr int32_t kClearWidth = 60;
constexpr int32_t kClearHeight = 20;
constexpr int32_t kClearOffsetY = 5;
constexpr uint32_t kTextAreaColour = 0xFFFFFF00;

// Callbacks receive a plain UIWidget; anything but a scrolling text box, null included, gives
// null, and the callers then do nothing.
UIScrollingTextBox* AsTextBox(UIWidget* widget)
{
    return widget != nullptr && widget->m_kind == UIWidgetKind::ScrollingTextBox
               ? static_cast<UIScrollingTextBox*>(widget)
               : nullptr;
}

} // namespace

// The arrows lie outside the bar's own rectangle, one button height above it and directly below
// it, so the box can travel the full height between them.
UIScrollBar::UIScrollBar(const UIRect& rect, int32_t id, uint32_t colour)
    : UIWidget(rect, id, UIWidgetKind::ScrollBar),
      m_UpButton{0, -kBarWidth, kBarWidth, kBarWidth},
      m_DownButton{0, rect.height, kBarWidth, kBarWidth},
      m_ScrollBox{0, 0, kBarWidth, kBarWidth},
      m_Colour(colour)
{
}

int UIScrollBar::MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2)
{
    KoGui* gui = KoGui::GetActiveGui();
    switch (msg) {
    case UIMSG_LBUTTON_DOWN: {
        UIRect global;
        GetGlobalRect(global);
        // The three parts are stored relative to the bar, while the pointer is in global
        // coordinates, so each is moved by the bar's global position before the test.
        if (IsPointInRect(OffsetRect(m_ScrollBox, global.x, global.y), param0, param1)) {
            m_bDraggingBox = true;
            // The box's own y: the first drag step then puts its top at the pointer.
            m_iStartY = m_ScrollBox.y;
            return 1;
        }
        if (IsPointInRect(OffsetRect(m_UpButton, global.x, global.y), param0, param1)) {
            if (m_pUpCallBack != nullptr)
                m_pUpCallBack(m_pParent);
            return 1;
        }
        if (IsPointInRect(OffsetRect(m_DownButton, global.x, global.y), param0, param1)) {
            if (m_pDownCallBack != nullptr)
                m_pDownCallBack(m_pParent);
            return 1;
        }
        return 0;
    }
    case UIMSG_MOUSE_DRAG: {
        if (!m_bDraggingBox)
            return 0;
        UIRect global;
        GetGlobalRect(global);
        const int32_t travel = Travel();
        // With the bar at global y 100 and a travel of 220, a pointer at 155 puts the box at 55
        // and the position at 0.25. The inner max keeps the upper limit from falling below 0,
        // which std::clamp does not allow.
        const int32_t boxY = std::clamp(m_ScrollBox.y + gui->MouseY() - (global.y + m_iStartY), 0, std::max(travel, 0));
        m_ScrollBox.y = boxY;
        m_iStartY = boxY;
        m_fPosition = travel > 0 ? static_cast<float>(boxY) / static_cast<float>(travel) : 0.0f;
        return 0;
    }
    case UIMSG_LBUTTON_UP:
        // Releasing ends the drag wherever the pointer is, so there is no rectangle test.
        m_bDraggingBox = false;
        return 0;
    case UIMSG_GET_RECT:
        *static_cast<UIRect*>(pParam2) = m_rect;
        return 1;
    case UIMSG_PAINT: {
        const int32_t x = param0 + m_rect.x;
        const int32_t y = param1 + m_rect.y;
        const uint32_t alpha = gui->GetActiveControlAlpha();
        gui->Render9SegmentWidget(x, y, m_rect.width, m_rect.height, kControlFrameEdge, kControlFrameEdge, kControlFrameEdge, kControlFrameEdge,
                                  KoGui::buttonUVs, kControlReleasedTint | alpha);
        // The low byte of the colour is alpha; it is replaced by the toolkit's current one.
        const uint32_t colour = (m_Colour & 0xFFFFFF00u) | alpha;
        gui->WidgetQuad(x + m_UpButton.x, y + m_UpButton.y, m_UpButton.width, m_UpButton.height, KoGui::arrowUp,
                        colour);
        gui->WidgetQuad(x + m_DownButton.x, y + m_DownButton.y, kBarWidth, kBarWidth, KoGui::arrowDown, colour);
        gui->WidgetQuad(x + m_ScrollBox.x, y + m_ScrollBox.y, m_ScrollBox.width, m_ScrollBox.height,
                        KoGui::checkboxUnchecked, colour);
        return 0;
    }
    default:
        return 0;
    }
}

UIDynamicTextBox::UIDynamicTextBox(const UIRect& rect, int32_t id, int32_t bufferSize)
    : UIWidget(rect, id, UIWidgetKind::DynamicTextBox),
      // At least the terminator, whatever size is asked for.
      m_pCharBuf(new char[static_cast<size_t>(std::max(bufferSize, 1))]()),
      m_iBufferSize(std::max(bufferSize, 1))
{
    // The area is as high as the window but starts 30 pixels down, which is two lines. A height of
    // 300 gives 18 lines, 270 pixels, ending at the window's bottom edge.
    m_iLinesToDisplay = rect.height / kLineSpacing - 2;
}

// Walks forward from StartPos, adding up character widths. RecomputeCurrentChar and painting both
// split the text with it, so they agree on where lines start. Passing one call's EndPos as the
// next StartPos steps through the text.
bool UIDynamicTextBox::WordWrap(int& StartPos, int& EndPos, const char* text) const
{
    KoGui* gui = KoGui::GetActiveGui();
    const int32_t limit = m_rect.width - kWrapMargin;
    const auto charWidth = [gui, text](int index) { return gui->StringWidth(1, text + index); };
    int32_t width = 0;
    int i = StartPos;
    for (; text[i] != '\0'; ++i) {
        if (m_bWordWrap && text[i] != ' ') {
            int32_t word = 0;
            // Measures the rest of the word before taking its first character. With a limit of 50
            // and characters 10 wide, "abc defg" stops at index 4: 40 are used and "defg" needs 40
            // more. The space stays on the first line.
            for (int j = i; text[j] != '\0' && text[j] != ' '; ++j)
                word += charWidth(j);
            if (width + word > limit) {
                if (i == StartPos)
                    break; // a word wider than the line: cut it below
                EndPos = i;
                return true;
            }
        }
        width += charWidth(i);
        // The newline belongs to the line it ends, so the next one starts after it. With word wrap
        // on, only a space can cross the limit here, as a word that does not fit was stopped
        // above.
        if (width > limit || text[i] == '\n') {
            EndPos = i + 1;
            return true;
        }
    }
    // Tells the two ways out of the loop apart: the terminator means the text ran out, any other
    // character means the break for an overlong word.
    if (text[i] == '\0') {
        EndPos = i;
        return false;
    }
    // Cut the word where it reaches the width, always taking one character
    // so that every line moves on.
    width = 0;
    i = StartPos;
    // The width is tested after a character is added, so the one that reaches the limit is
    // included: at 12 pixels each and a limit of 50, five characters are taken.
    do {
        width += charWidth(i);
        ++i;
    } while (width < limit && text[i] != '\0');
    EndPos = i;
    return true;
}

// Line starts are not stored, so this wraps from the beginning of the buffer each time, and the
// cost grows with topLine. If the complete lines run out first, it stays at the start of the
// unfinished last line.
void UIDynamicTextBox::RecomputeCurrentChar(int32_t topLine)
{
    const char* text = m_pCharBuf.get();
    int start = 0;
    for (int32_t line = 0; line < topLine; ++line) {
        int end = start;
        if (!WordWrap(start, end, text))
            break;
        start = end;
    }
    m_iCurrentChar = start;
}

int UIDynamicTextBox::MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2)
{
    if (msg == UIMSG_GET_RECT) {
        *static_cast<UIRect*>(pParam2) = m_rect;
        return 1;
    }
    if (msg != UIMSG_PAINT)
        return 0;
    KoGui* gui = KoGui::GetActiveGui();
    const uint32_t colour = kTextAreaColour | (g_pUI != nullptr ? g_pUI->GetActiveControlAlpha() : 255u);
    const char* text = m_pCharBuf.get();
    int start = m_iCurrentChar;
    for (int32_t line = 0; line < m_iLinesToDisplay; ++line) {
        int end = start;
        if (!WordWrap(start, end, text))
            break; // the last line is drawn once it is complete
        gui->PrintSubString(param0 + m_rect.x, param1 + m_rect.y + line * m_iLineSpacing, colour, text, start, end);
        start = end;
    }
    return 0;
}

// m_BufferSize takes the size the text area settled on, not the argument, so m_TextPad must stay
// declared before it: members are initialized in declaration order.
UIScrollingTextBox::UIScrollingTextBox(const UIRect& rect, int controlHandle, unsigned colour, int bufferSize,
                                       bool bClearButton)
    : UIWindow(rect, controlHandle, colour, UIWidgetKind::ScrollingTextBox),
      m_ScrollBar({rect.width - kBarInset, kBarInset, kBarWidth, rect.height - 2 * kBarInset}, controlHandle, colour),
      m_TextPad({kTextAreaX, kBarInset, rect.width - kTextMargin, rect.height}, controlHandle, bufferSize),
      m_BufferSize(m_TextPad.m_iBufferSize),
      m_clearButton({0, rect.height - kClearOffsetY, kClearWidth, kClearHeight}, "Clear", true, -1)
{
    m_ScrollBar.m_pUpCallBack = &ScrollUpCallBack;
    m_ScrollBar.m_pDownCallBack = &ScrollDownCallBack;
    AddChild(&m_ScrollBar);
    AddChild(&m_TextPad);
    // The button is a member either way; without being a child it gets no messages from the
    // window's child list.
    if (bClearButton) {
        m_clearButton.SetClickedCallback(&ClearTextCallBack, nullptr);
        AddChild(&m_clearButton);
    }
}

// The members leave the child list as they are destroyed.
UIScrollingTextBox::~UIScrollingTextBox() = default;

int UIScrollingTextBox::MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2)
{
    switch (msg) {
    case UIMSG_MOUSE_MOVE:
    case UIMSG_LBUTTON_DOWN:
    case UIMSG_LBUTTON_UP:
        // Children come first, and a message one of them takes does not reach UIWindow.
        if (DispatchMessageToWidgetList(msg, param0, param1, pParam2, m_children))
            return 1;
        return UIWindow::MessageHandler(msg, param0, param1, pParam2);
    case UIMSG_MOUSE_DRAG:
        // While the window itself is being dragged, the children get no drag messages, so the text
        // does not scroll.
        if (!m_bBeingDragged) {
            DispatchMessageToWidgetList(msg, param0, param1, pParam2, m_children);
            // The bar returns 0 for a drag, so scrolling is detected by comparing positions, and
            // lines are only rewrapped after a change.
            if (m_ScrollBar.m_fPosition != m_fLastScrollPos) {
                const int32_t hidden = m_TextPad.m_iTotalLines - m_TextPad.m_iLinesToDisplay;
                if (hidden > 0) {
                    m_TextPad.m_iTopMostLine = static_cast<int32_t>(static_cast<float>(hidden) * m_ScrollBar.m_fPosition);
                    m_TextPad.RecomputeCurrentChar(m_TextPad.m_iTopMostLine);
                }
                m_fLastScrollPos = m_ScrollBar.m_fPosition;
            }
        }
        return UIWindow::MessageHandler(msg, param0, param1, pParam2);
    default:
        return UIWindow::MessageHandler(msg, param0, param1, pParam2);
    }
}

void UIScrollingTextBox::SetPositionFromTopLine()
{
    const int32_t hidden = m_TextPad.m_iTotalLines - m_TextPad.m_iLinesToDisplay;
    // A text that fits has nowhere to scroll: it stays at the top.
    const float position =
        hidden > 0 ? std::min(static_cast<float>(m_TextPad.m_iTopMostLine) / static_cast<float>(hidden), 1.0f) : 0.0f;
    m_ScrollBar.m_fPosition = position;
    m_ScrollBar.m_ScrollBox.y = static_cast<int32_t>(position * static_cast<float>(m_ScrollBar.Travel()));
}

void ScrollUpCallBack(UIWidget* widget)
{
    UIScrollingTextBox* box = AsTextBox(widget);
    if (box == nullptr)
        return;
    UIDynamicTextBox& pad = box->m_TextPad;
    if (pad.m_iTopMostLine > 0) {
        --pad.m_iTopMostLine;
        pad.RecomputeCurrentChar(pad.m_iTopMostLine);
    }
    box->SetPositionFromTopLine();
}

void ScrollDownCallBack(UIWidget* widget)
{
    UIScrollingTextBox* box = AsTextBox(widget);
    if (box == nullptr)
        return;
    UIDynamicTextBox& pad = box->m_TextPad;
    // With 40 hidden lines the last accepted step starts from 41, so the top line can reach 42.
    if (pad.m_iTopMostLine <= pad.m_iTotalLines - pad.m_iLinesToDisplay + 1) {
        ++pad.m_iTopMostLine;
        pad.RecomputeCurrentChar(pad.m_iTopMostLine);
    }
    box->SetPositionFromTopLine();
}

void ClearTextCallBack(void*, UIWidget* button)
{
    // The box is found through the button's parent; the context is not used.
    UIScrollingTextBox* box = button != nullptr ? AsTextBox(button->m_pParent) : nullptr;
    if (box == nullptr)
        return;
    UIDynamicTextBox& pad = box->m_TextPad;
    pad.m_iTotalLines = 0;
    pad.m_iTopMostLine = 0;
    // Has to be reset along with the text: painting starts at this offset, and an old one would
    // lie beyond the new terminator.
    pad.m_iCurrentChar = 0;
    pad.m_iCharCount = 0;
    pad.m_bFull = false;
    pad.Buffer()[0] = '\0';
    box->m_ScrollBar.m_fPosition = 0.0f;
    box->m_ScrollBar.m_ScrollBox.y = 0;
}
