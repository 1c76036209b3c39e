/*
 * Drives a button from press to click and draws its two looks. A press inside captures the mouse
 * and sets m_bIsPressed; the matching release clears both and runs the callback if the pointer is
 * still inside. Painting reads the same flag through IsPressedAndHovered. UIImageButton replaces
 * the painting only and hands every other message to UIButton.
 */
#include "devtools/widgets/UIButton.h"

#include "devtools/widgets/UIWidgetStyle.h"

namespace {

// The low byte is left clear because painting ORs the current control alpha into it.
constexpr uint32_t kButtonLabelColour = 0x00FF0000;

} // namespace

UIButton::UIButton(const UIRect& rect, const char* text, bool copy, int32_t id, UIWidgetKind kind)
    : UIWidget(rect, id, kind)
{
    m_text.Set(text, copy);
}

void UIButton::SetClickedCallback(UIWidgetCallback callback, void* context)
{
    m_pClickedCallback = callback;
    m_pClickedCallbackContext = context;
}

// m_bIsPressed stays set while the pointer is dragged off, so the hover test makes the button look
// released outside and pressed again on return.
bool UIButton::IsPressedAndHovered(const UIRect& global) const
{
    const KoGui* gui = KoGui::GetActiveGui();
    return m_bIsPressed && IsPointInRect(global, gui->MouseX(), gui->MouseY());
}

int UIButton::MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2)
{
    KoGui* gui = KoGui::GetActiveGui();
    switch (msg) {
    case UIMSG_LBUTTON_DOWN: {
        UIRect global;
        GetGlobalRect(global);
        if (IsPointInRect(global, param0, param1)) {
            gui->CaptureMouse(this);
            m_bIsPressed = true;
            gui->SetFocusWidget(this);
            return 1;
        }
        if (gui->IsFocusWidget(this))
            gui->SetFocusWidget(nullptr);
        return 0;
    }
    case UIMSG_LBUTTON_UP: {
        if (!gui->HasCapturedMouse(this))
            return 0;
        // Capture and flag are cleared before the callback, which may delete the button; no member
        // is touched after it. Press inside, drag off and release: both are cleared, no callback
        // runs and the answer is still 1.
        gui->ReleaseMouse();
        m_bIsPressed = false;
        UIRect global;
        GetGlobalRect(global);
        if (IsPointInRect(global, gui->MouseX(), gui->MouseY()) && m_pClickedCallback != nullptr)
            m_pClickedCallback(m_pClickedCallbackContext, this); // may delete this button
        return 1;
    }
    case UIMSG_PAINT: {
        UIRect global;
        GetGlobalRect(global);
        const uint32_t alpha = gui->GetActiveControlAlpha();
        const uint32_t frame = (IsPressedAndHovered(global) ? kControlPressedTint : kControlReleasedTint) | alpha;
        gui->Render9SegmentWidget(global.x, global.y, global.width, global.height, kControlFrameEdge, kControlFrameEdge, kControlFrameEdge,
                                  kControlFrameEdge, KoGui::buttonUVs, frame);
        if (const char* text = m_text.Get(); text != nullptr) {
            int32_t x = 0;
            int32_t y = 0;
            gui->CentreTextInRect(global, x, y, text);
            // The label goes through "%s" so that a percent sign in it is not read as a format.
            gui->Print(x, y, kButtonLabelColour | alpha, "%s", text);
        }
        return 0;
    }
    case UIMSG_GET_RECT:
        *static_cast<UIRect*>(pParam2) = m_rect;
        return 1;
    default:
        return 0;
    }
}

UIImageButton::UIImageButton(const UIRect& rect, int32_t id)
    : UIButton(rect, nullptr, false, id, UIWidgetKind::ImageButton)
{
}

int UIImageButton::MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2)
{
    if (msg != UIMSG_PAINT)
        return UIButton::MessageHandler(msg, param0, param1, pParam2);
    KoGui* gui = KoGui::GetActiveGui();
    UIRect global;
    GetGlobalRect(global);
    const uint32_t alpha = gui->GetActiveControlAlpha();
    // Each look has its own texture and UVs with no fallback between them, so an owner must set
    // both pairs.
    if (IsPressedAndHovered(global))
        gui->WidgetQuad(global.x, global.y, global.width, global.height, m_pressedUVs, kControlPressedTint | alpha,
                        m_pPressedTexture);
    else
        gui->WidgetQuad(global.x, global.y, global.width, global.height, m_releasedUVs, kControlReleasedTint | alpha,
                        m_pReleasedTexture);
    return 1;
}
