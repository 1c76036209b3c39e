/*
 * Toggles a bool owned elsewhere and, in the derived class, applies that bool to a window. A press
 * on box or label captures the mouse; the release there flips the value through m_pIsChecked and
 * then calls m_pToggledCallback. UIWindowVisibilityCheckbox points both at its own members, so the
 * ordinary toggle path ends in its static handler.
 */
#include "devtools/widgets/UICheckbox.h"

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWidgetStyle.h"

namespace {

constexpr int32_t kCheckboxSize = 16;
constexpr int32_t kCheckboxLabelX = 18;
constexpr int32_t kCheckboxLabelY = 2;

} // namespace

UICheckbox::UICheckbox(const UIRect& rect, int32_t id, const char* text, bool copy, UIWidgetKind kind)
    : UIWidget(rect, id, kind)
{
    m_text.Set(text, copy);
}

// Only the position comes from the caller; the width follows the label, not m_rect. A label 40
// wide at (10, 20) gives {10, 20, 58, 16}.
UIRect UICheckbox::HotArea(int32_t x, int32_t y) const
{
    KoGui* gui = KoGui::GetActiveGui();
    const char* text = m_text.Get() != nullptr ? m_text.Get() : "";
    return {x, y, gui->StringWidth("%s", text) + kCheckboxLabelX, kCheckboxSize};
}

int UICheckbox::MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2)
{
    KoGui* gui = KoGui::GetActiveGui();
    switch (msg) {
    case UIMSG_LBUTTON_DOWN: {
        if (m_pIsChecked == nullptr)
            return 0;
        // For a press, pParam2 must point to a UIRect whose x and y are the parent's origin;
        // m_rect is relative to it.
        const auto* origin = static_cast<const UIRect*>(pParam2);
        if (!IsPointInRect(HotArea(origin->x + m_rect.x, origin->y + m_rect.y), param0, param1))
            return 0;
        gui->CaptureMouse(this);
        m_bIsPressed = true;
        return 1;
    }
    case UIMSG_LBUTTON_UP: {
        if (!gui->HasCapturedMouse(this) || m_pIsChecked == nullptr)
            return 0;
        gui->ReleaseMouse();
        m_bIsPressed = false;
        UIRect global;
        GetGlobalRect(global);
        // The value flips before the callback, so the callback reads the new state.
        if (IsPointInRect(HotArea(global.x, global.y), param0, param1)) {
            *m_pIsChecked = !*m_pIsChecked;
            if (m_pToggledCallback != nullptr)
                m_pToggledCallback(m_pToggledCallbackContext, this); // may delete this check box
        }
        return 1;
    }
    case UIMSG_PAINT: {
        const UIRect box{param0 + m_rect.x, param1 + m_rect.y, kCheckboxSize, kCheckboxSize};
        // Only the box counts for the tint: holding the press over the label keeps the released
        // look.
        const bool hovered = IsPointInRect(box, gui->MouseX(), gui->MouseY());
        const uint32_t alpha = gui->GetActiveControlAlpha();
        const bool checked = m_pIsChecked != nullptr && *m_pIsChecked;
        gui->WidgetQuad(box.x, box.y, kCheckboxSize, kCheckboxSize, checked ? KoGui::checkboxChecked : KoGui::checkboxUnchecked,
                        ((m_bIsPressed && hovered) ? kControlPressedTint : kControlReleasedTint) | alpha);
        if (const char* text = m_text.Get(); text != nullptr)
            gui->Print(box.x + kCheckboxLabelX, box.y + kCheckboxLabelY, kControlLabelColour | alpha, "%s", text);
        return 0;
    }
    case UIMSG_GET_RECT:
        *static_cast<UIRect*>(pParam2) = m_rect;
        return 1;
    default:
        return 0;
    }
}

UIWindowVisibilityCheckbox::UIWindowVisibilityCheckbox(const UIRect& rect, int32_t id, const char* text, bool copy,
                                                       int32_t windowId)
    : UICheckbox(rect, id, text, copy, UIWidgetKind::WindowVisibilityCheckbox), m_windowControlHandle(windowId)
{
    // The handler reads m_bWindowVisible, so pointing m_pIsChecked at another bool would cut the
    // window off from the toggle. Extra work belongs in m_pOverrideToggleCallback, as replacing
    // m_pToggledCallback drops the window update.
    m_pIsChecked = &m_bWindowVisible;
    m_pToggledCallback = &ToggledCallback;
}

void UIWindowVisibilityCheckbox::ToggledCallback(void*, UIWidget* widget)
{
    // The kind tag is what makes the static_cast below valid.
    if (widget == nullptr || widget->m_kind != UIWidgetKind::WindowVisibilityCheckbox)
        return;
    auto* checkbox = static_cast<UIWindowVisibilityCheckbox*>(widget);
    KoGui* gui = KoGui::GetActiveGui();
    // The window is looked up by id on each toggle, so no pointer to it is kept. If none is found,
    // the override callback still runs.
    if (UIWidget* window = gui->FindWidget(checkbox->m_windowControlHandle); window != nullptr) {
        window->m_bVisible = checkbox->m_bWindowVisible;
        window->m_bEnabled = checkbox->m_bWindowVisible;
        gui->BringToFront(window);
    }
    if (checkbox->m_pOverrideToggleCallback != nullptr)
        checkbox->m_pOverrideToggleCallback(checkbox->m_pOverrideToggleCallbackContext, checkbox);
}
