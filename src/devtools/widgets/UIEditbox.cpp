/*
 * Edits one line of text in a fixed buffer and reports the outcome through validation, OK and
 * cancel callbacks. A click gives the box focus on release; KeyDown then handles editing and
 * closing keys while Type stores characters. Both keep 0 <= m_cursorPos <= m_stringLength and a
 * terminator at m_stringLength, which Paint and the memmove counts rely on. Enter, Escape or a
 * press elsewhere ends the edit and drops the focus.
 */
#include "devtools/widgets/UIEditbox.h"

#include <algorithm>
#include <cstring>

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWidgetStyle.h"

namespace {

constexpr int32_t kEditboxTextX = 6;
constexpr int32_t kEditboxTextY = 5;

// USB HID keyboard usages, which name keys rather than characters; text arrives separately with
// UIMSG_CHAR.
constexpr int32_t kUsageEnter = 0x28;
constexpr int32_t kUsageEscape = 0x29;
constexpr int32_t kUsageBackspace = 0x2A;
constexpr int32_t kUsageInsert = 0x49;
constexpr int32_t kUsageHome = 0x4A;
constexpr int32_t kUsageDelete = 0x4C;
constexpr int32_t kUsageEnd = 0x4D;
constexpr int32_t kUsageRight = 0x4F;
constexpr int32_t kUsageLeft = 0x50;

} // namespace

UIEditbox::UIEditbox(const UIRect& rect, int32_t id, UIWidgetKind kind) : UIWidget(rect, id, kind) {}

void UIEditbox::SetValidationCallback(UIEditboxCallback callback, void* context)
{
    m_pValidationCallback = callback;
    m_pValidationCallbackContext = context;
}

void UIEditbox::SetOKCallback(UIEditboxCallback callback, void* context)
{
    m_pOKCallback = callback;
    m_pOKCallbackContext = context;
}

void UIEditbox::SetCancelCallback(UIEditboxCallback callback, void* context)
{
    m_pCancelCallback = callback;
    m_pCancelCallbackContext = context;
}

// Null empties the box, and longer text is cut at kMaxText, so the buffer needs kMaxText + 1
// bytes. m_maxLength is not applied here; it limits typing only. memmove allows `text` to point
// into the buffer itself. A cursor at 8 moves to 3 when the new text is "abc".
void UIEditbox::SetText(const char* text)
{
    const size_t length = text != nullptr ? strnlen(text, kMaxText) : 0;
    if (length != 0)
        std::memmove(m_editboxInputBuffer, text, length);
    m_editboxInputBuffer[length] = '\0';
    m_stringLength = static_cast<int32_t>(length);
    m_cursorPos = std::min(m_cursorPos, m_stringLength);
}

// Used when a press elsewhere ends the edit. Rejected text goes to the cancel callback, whereas
// Enter keeps the box open. With no validation callback, neither OK nor cancel is called here,
// though Enter treats that case as accepted.
void UIEditbox::CloseByValidation()
{
    if (m_pValidationCallback == nullptr)
        return;
    if (m_pValidationCallback(kEditboxValidate, m_pValidationCallbackContext, this)) {
        if (m_pOKCallback != nullptr)
            m_pOKCallback(kEditboxOK, m_pOKCallbackContext, this);
    } else if (m_pCancelCallback != nullptr) {
        m_pCancelCallback(kEditboxCancel, m_pCancelCallbackContext, this);
    }
}

int UIEditbox::MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2)
{
    KoGui* gui = KoGui::GetActiveGui();
    switch (msg) {
    case UIMSG_LBUTTON_DOWN: {
        if (m_bReadOnly)
            return 0;
        UIRect global;
        GetGlobalRect(global);
        if (IsPointInRect(global, param0, param1)) {
            gui->CaptureMouse(this);
            m_bIsPressed = true;
            return 1;
        }
        // The callbacks run before the focus is dropped, so they still find this box focused.
        if (gui->IsFocusWidget(this)) {
            CloseByValidation();
            gui->SetFocusWidget(nullptr);
        }
        return 0;
    }
    case UIMSG_LBUTTON_UP: {
        if (!gui->HasCapturedMouse(this))
            return 0;
        gui->ReleaseMouse();
        m_bIsPressed = false;
        UIRect global;
        GetGlobalRect(global);
        // The cursor jumps to the end only when the box gains focus; a click in a focused box
        // leaves it in place.
        if (IsPointInRect(global, gui->MouseX(), gui->MouseY()) && !gui->IsFocusWidget(this)) {
            gui->SetFocusWidget(this);
            m_cursorPos = m_stringLength;
        }
        return 1;
    }
    case UIMSG_KEY_DOWN:
        if (!m_bReadOnly)
            KeyDown(param0);
        return 0;
    case UIMSG_CHAR:
        if (m_bReadOnly)
            return 0;
        Type(static_cast<char>(param0));
        return 1;
    case UIMSG_PAINT:
        Paint();
        return 1;
    case UIMSG_GET_RECT:
        *static_cast<UIRect*>(pParam2) = m_rect;
        return 1;
    default:
        return 0;
    }
}

// Does not test m_bReadOnly itself; the caller must.
void UIEditbox::KeyDown(int32_t usage)
{
    KoGui* gui = KoGui::GetActiveGui();
    char* text = m_editboxInputBuffer;
    switch (usage) {
    case kUsageEnter: {
        const bool accepted = m_pValidationCallback == nullptr ||
                              m_pValidationCallback(kEditboxValidate, m_pValidationCallbackContext, this);
        // Rejected text keeps the focus, so the user can correct it.
        if (!accepted)
            return;
        if (m_pOKCallback != nullptr)
            m_pOKCallback(kEditboxOK, m_pOKCallbackContext, this);
        gui->SetFocusWidget(nullptr);
        return;
    }
    // Skips validation. The buffer keeps what was typed, so restoring an earlier text is up to the
    // cancel callback.
    case kUsageEscape:
        if (m_pCancelCallback != nullptr)
            m_pCancelCallback(kEditboxCancel, m_pCancelCallbackContext, this);
        gui->SetFocusWidget(nullptr);
        return;
    case kUsageBackspace:
        if (m_cursorPos > 0) {
            // The + 1 carries the terminator along. "abcd" with the cursor at 2 moves the three
            // bytes "cd\0" down by one, giving "acd" and cursor 1.
            std::memmove(text + m_cursorPos - 1, text + m_cursorPos, static_cast<size_t>(m_stringLength - m_cursorPos + 1));
            --m_cursorPos;
            --m_stringLength;
        }
        return;
    case kUsageDelete:
        if (m_cursorPos < m_stringLength) {
            // No + 1 here, as the source starts one past the cursor: "abcd" with the cursor at 1
            // also moves three bytes, terminator included.
            std::memmove(text + m_cursorPos, text + m_cursorPos + 1, static_cast<size_t>(m_stringLength - m_cursorPos));
            --m_stringLength;
        }
        return;
    case kUsageInsert:
        m_bInsertMode = !m_bInsertMode;
        return;
    case kUsageHome:
        m_cursorPos = 0;
        return;
    case kUsageEnd:
        m_cursorPos = m_stringLength;
        return;
    case kUsageRight:
        if (m_cursorPos < m_stringLength)
            ++m_cursorPos;
        return;
    case kUsageLeft:
        if (m_cursorPos > 0)
            --m_cursorPos;
        return;
    default:
        return;
    }
}

void UIEditbox::Type(char character)
{
    char* text = m_editboxInputBuffer;
    // Overwriting leaves the length alone, so it skips the limit check; at the end of the text it
    // falls through to insertion. Typing X into "abc" at cursor 1 gives "aXc" here and "aXbc" in
    // insert mode, with the cursor at 2 either way.
    if (!m_bInsertMode && m_cursorPos < m_stringLength) {
        text[m_cursorPos++] = character;
        return;
    }
    // The field's own limit, never past the buffer.
    if (m_stringLength >= std::min(m_maxLength, kMaxText))
        return;
    // The tail moves up with its terminator. At the largest permitted length the terminator lands
    // at index kMaxText.
    std::memmove(text + m_cursorPos + 1, text + m_cursorPos, static_cast<size_t>(m_stringLength - m_cursorPos + 1));
    text[m_cursorPos++] = character;
    ++m_stringLength;
}

void UIEditbox::Paint()
{
    KoGui* gui = KoGui::GetActiveGui();
    UIRect global;
    GetGlobalRect(global);
    const uint32_t alpha = gui->GetActiveControlAlpha();
    gui->Render9SegmentWidget(global.x, global.y, global.width, global.height, kControlFrameEdge, kControlFrameEdge, kControlFrameEdge,
                              kControlFrameEdge, KoGui::editboxUVs, 0xFFFFFF00u | alpha);
    const bool focused = gui->IsFocusWidget(this);
    // The low byte of the stored text colours is discarded and replaced by the current alpha.
    uint32_t colour = ((focused ? m_activeTextColor : m_inactiveTextColor) & 0xFFFFFF00u) | alpha;
    // Read-only overrides the focus colour and takes the inactive alpha, provided g_pUI exists.
    if (m_bReadOnly && g_pUI != nullptr)
        colour = (m_inactiveTextColor & 0xFFFFFF00u) | g_pUI->GetInactiveControlAlpha();
    gui->Print(global.x + kEditboxTextX, global.y + kEditboxTextY, colour, "%s", m_editboxInputBuffer);
    if (focused) {
        // Measures only the characters before the cursor, so the caret sits where the next one
        // goes. Its shape shows the mode: a bar inserts, an underscore overwrites.
        const int32_t caretX = global.x + kEditboxTextX + gui->StringWidth(m_cursorPos, m_editboxInputBuffer);
        gui->Print(caretX, global.y + kEditboxTextY, colour, "%s", m_bInsertMode ? "|" : "_");
    }
}
