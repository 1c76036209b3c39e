#pragma once

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIText.h"
#include "devtools/widgets/UIWidget.h"

// A push button: a press inside takes the pointer capture and the focus; the
// release inside clicks it.
class UIButton : public UIWidget {
public:
    // With `copy` the button keeps its own copy of `text`, else the pointer.
    UIButton(const UIRect& rect, const char* text, bool copy, int32_t id,
             UIWidgetKind kind = UIWidgetKind::Button);

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;
    void SetText(const char* text, bool copy) { m_text.Set(text, copy); }
    const char* GetText() const { return m_text.Get(); }
    void SetClickedCallback(UIWidgetCallback callback, void* context);

    UIWidgetCallback m_pClickedCallback = nullptr;
    void* m_pClickedCallbackContext = nullptr;
    bool m_bIsPressed = false;

protected:
    // Pressed and the pointer over it.
    bool IsPressedAndHovered(const UIRect& global) const;

private:
    UIText m_text;
};

// A button drawn as one picture (released or pressed) and no label.
class UIImageButton : public UIButton {
public:
    UIImageButton(const UIRect& rect, int32_t id);

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;

    const GXTexObj* m_pReleasedTexture = nullptr; // null: the skin texture
    const GXTexObj* m_pPressedTexture = nullptr;
    WidgetUVRect m_releasedUVs = {};
    WidgetUVRect m_pressedUVs = {};
};
