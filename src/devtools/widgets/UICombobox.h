#pragma once

#include <vector>

#include "devtools/widgets/UIWidget.h"

// A field showing the current option and a button that drops down the list
// of options under it; a press on an option chooses it.
class UICombobox : public UIWidget {
public:
    UICombobox(const UIRect& rect, int32_t id) : UIWidget(rect, id, UIWidgetKind::Combobox) {}

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;

    UIWidgetCallback m_pClickedCallback = nullptr; // when an option is chosen
    void* m_pClickedCallbackContext = nullptr;
    UIRect m_Button;      // relative to the parent's origin
    UIRect m_MainTextBox; // its height is the open list's row height
    std::vector<const char*> m_options;
    int32_t m_currentSelection = 0;
    int32_t m_subSelection = -1; // the option under the pointer, -1 for none
    bool m_bExpanded = false;

private:
    void Paint(int32_t originX, int32_t originY);
};

// Controls with no behaviour yet: they answer nothing and draw nothing.
class UISlider : public UIWidget {
public:
    UISlider(const UIRect& rect, int32_t id) : UIWidget(rect, id, UIWidgetKind::Slider) {}
    int MessageHandler(uint32_t, int32_t, int32_t, void*) override { return 0; }
};

class UIColorPicker : public UIWidget {
public:
    UIColorPicker(const UIRect& rect, int32_t id) : UIWidget(rect, id, UIWidgetKind::ColorPicker) {}
    int MessageHandler(uint32_t, int32_t, int32_t, void*) override { return 0; }
};

class UIListbox : public UIWidget {
public:
    UIListbox(const UIRect& rect, int32_t id) : UIWidget(rect, id, UIWidgetKind::Listbox) {}
    int MessageHandler(uint32_t, int32_t, int32_t, void*) override { return 0; }

    std::vector<const char*> m_options;
    int32_t m_currentSelection = 0;
};

class UIRadioButtonGroup : public UIWidget {
public:
    UIRadioButtonGroup(const UIRect& rect, int32_t id) : UIWidget(rect, id, UIWidgetKind::RadioButtonGroup) {}
    int MessageHandler(uint32_t, int32_t, int32_t, void*) override { return 0; }

    std::vector<const char*> m_options;
    int32_t m_currentSelection = 0;
};
