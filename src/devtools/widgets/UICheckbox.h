#pragma once

#include "devtools/widgets/UIText.h"
#include "devtools/widgets/UIWidget.h"

// A 16 x 16 box with its label to the right, showing and toggling a bool.
// Box and label both take the click. Inert while it has no bool.
class UICheckbox : public UIWidget {
public:
    UICheckbox(const UIRect& rect, int32_t id, const char* text, bool copy,
               UIWidgetKind kind = UIWidgetKind::Checkbox);

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;
    void SetValuePointer(bool* value) { m_pIsChecked = value; }
    const char* GetText() const { return m_text.Get(); }

    UIWidgetCallback m_pToggledCallback = nullptr; // after each toggle
    void* m_pToggledCallbackContext = nullptr;
    bool* m_pIsChecked = nullptr;
    bool m_bIsPressed = false;

private:
    // The box and its label at (x, y) on screen.
    UIRect HotArea(int32_t x, int32_t y) const;

    UIText m_text;
};

// A check box that shows and hides a window of the active desktop.
class UIWindowVisibilityCheckbox : public UICheckbox {
public:
    // Unchecked; its window is the desktop widget with `windowId`.
    UIWindowVisibilityCheckbox(const UIRect& rect, int32_t id, const char* text, bool copy, int32_t windowId);

    // The toggle handler of every such check box.
    static void ToggledCallback(void* context, UIWidget* checkbox);

    bool m_bWindowVisible = false;
    int32_t m_windowControlHandle;
    UIWidgetCallback m_pOverrideToggleCallback = nullptr; // after the window changed
    void* m_pOverrideToggleCallbackContext = nullptr;
};
