#pragma once

#include "devtools/widgets/UIText.h"
#include "devtools/widgets/UIWidget.h"

// A line of text; its size is the text's, 16 pixels high.
class UIStaticText : public UIWidget {
public:
    UIStaticText(const UIRect& rect, int32_t id, uint32_t colour) : UIWidget(rect, id, UIWidgetKind::StaticText), m_color(colour)
    {
    }

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;
    // With `copy` keeps its own copy, else the caller's pointer.
    void SetText(const char* text, bool copy) { m_text.Set(text, copy); }
    const char* GetText() const { return m_text.Get(); }

    uint32_t m_color; // 0xRRGGBBAA; the alpha is the toolkit's

private:
    UIText m_text;
};

// A thin horizontal line across its width; a vertical one draws nothing.
class UISeparator : public UIWidget {
public:
    UISeparator(const UIRect& rect, int32_t id, bool horizontal)
        : UIWidget(rect, id, UIWidgetKind::Separator), m_bHorizontal(horizontal)
    {
    }

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;

    bool m_bHorizontal;
};
