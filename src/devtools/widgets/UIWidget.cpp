#include "devtools/widgets/UIWidget.h"

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWindow.h"

bool IsPointInRect(const UIRect& rect, int32_t px, int32_t py)
{
    // In 64 bits: a rectangle near the integer limits must not wrap.
    const int64_t x = px;
    const int64_t y = py;
    return x >= rect.x && x < int64_t{rect.x} + rect.width && y >= rect.y && y < int64_t{rect.y} + rect.height;
}

UIWidget::~UIWidget()
{
    // Children are often deleted before their window: leave no dangling entry.
    if (m_pParent != nullptr)
        static_cast<UIWindow*>(m_pParent)->m_children.remove(this);
    if (g_pUI == nullptr)
        return;
    if (g_pUI->IsFocusWidget(this)) {
        // Straight to null: no message goes to a widget being destroyed.
        g_pUI->ClearFocusWithoutMessages();
    }
    if (g_pUI->HasCapturedMouse(this))
        g_pUI->ReleaseMouse();
}

void UIWidget::GetGlobalRect(UIRect& rect)
{
    UIRect own;
    MessageHandler(UIMSG_GET_RECT, 0, 0, &own);
    rect = own;
    for (UIWidget* parent = m_pParent; parent != nullptr; parent = parent->m_pParent) {
        UIRect offset;
        parent->MessageHandler(UIMSG_GET_RECT, 0, 0, &offset);
        rect.x += offset.x;
        rect.y += offset.y;
    }
}

bool DispatchMessageToWidgetList(uint32_t msg, int32_t param0, int32_t param1, void* pParam2, const UIWidgetList& list)
{
    for (UIWidget* widget : list) {
        if (widget->m_bEnabled && widget->MessageHandler(msg, param0, param1, pParam2) != 0)
            return true;
    }
    return false;
}
