#pragma once

#include "devtools/widgets/UIWidget.h"

class UIEditbox;

enum EEditboxType : uint8_t { EBT_STRING = 0, EBT_INT = 1, EBT_FLOAT = 2 };

// Why an edit-box callback runs: may the text be accepted, it was accepted,
// the edit was abandoned.
enum UIEditboxReason : int { kEditboxValidate = 0, kEditboxOK = 1, kEditboxCancel = 2 };
using UIEditboxCallback = bool (*)(int reason, void* context, UIEditbox* box);

// A single-line text field with a caret, insert and overwrite modes, and
// validate / OK / cancel callbacks. Keys are keyboard usage codes.
class UIEditbox : public UIWidget {
public:
    static constexpr int32_t kMaxText = 127;

    UIEditbox(const UIRect& rect, int32_t id, UIWidgetKind kind = UIWidgetKind::Editbox);

    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;
    bool IsTabStop() const override { return true; }
    virtual void SetValidationCallback(UIEditboxCallback callback, void* context);
    virtual void SetOKCallback(UIEditboxCallback callback, void* context);
    virtual void SetCancelCallback(UIEditboxCallback callback, void* context);

    // Keeps at most 127 characters; the caret stays where it was (at most
    // at the new end).
    void SetText(const char* text);
    const char* GetText() const { return m_editboxInputBuffer; }

    EEditboxType m_type = EBT_STRING;
    char m_editboxInputBuffer[kMaxText + 1] = {};
    int32_t m_cursorPos = 0;
    int32_t m_maxLength = kMaxText;
    int32_t m_stringLength = 0;
    uint32_t m_activeTextColor = 0xFFFFFFFF;
    uint32_t m_inactiveTextColor = 0xC0C0C0FF;
    UIEditboxCallback m_pValidationCallback = nullptr;
    void* m_pValidationCallbackContext = nullptr;
    UIEditboxCallback m_pOKCallback = nullptr;
    void* m_pOKCallbackContext = nullptr;
    UIEditboxCallback m_pCancelCallback = nullptr;
    void* m_pCancelCallbackContext = nullptr;
    bool m_bReadOnly = false;
    bool m_bInsertMode = true;
    bool m_bIsPressed = false;

private:
    void KeyDown(int32_t usage);
    void Type(char character);
    // Validation, then OK or cancel (none of them without validation).
    void CloseByValidation();
    void Paint();
};
