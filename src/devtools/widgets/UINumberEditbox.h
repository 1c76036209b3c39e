#pragma once

#include "devtools/widgets/UIEditbox.h"

// An edit box bound to a number of the game: what is typed is parsed and
// clamped on acceptance, the live value shows while the field is not being
// edited, and Up / Down step the value. The caller's validate / OK / cancel
// callbacks run from the field's own.
template <typename T>
class UINumberEditbox : public UIEditbox {
public:
    int MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2) override;
    void SetValidationCallback(UIEditboxCallback callback, void* context) override;
    void SetOKCallback(UIEditboxCallback callback, void* context) override;
    void SetCancelCallback(UIEditboxCallback callback, void* context) override;
    virtual void SetValueChangedCallback(UIWidgetCallback callback, void* context);

    // Points the field at another variable and shows its value; the same
    // pointer keeps whatever is being typed.
    void SetValuePointer(T* value);
    // Prints the bound value (0 without one); the caret goes to the end.
    void FormatValue();

    UIEditboxCallback m_pValidateCallback = nullptr;
    void* m_pValidateCallbackContext = nullptr;
    UIEditboxCallback m_pNumberOKCallback = nullptr;
    void* m_pNumberOKCallbackContext = nullptr;
    UIEditboxCallback m_pNumberCancelCallback = nullptr;
    void* m_pNumberCancelCallbackContext = nullptr;
    UIWidgetCallback m_pValueChangedCallback = nullptr;
    void* m_pValueChangedCallbackContext = nullptr;
    T* m_pValue = nullptr;
    T m_lowerBound = 0;
    T m_upperBound = 0;
    T m_increment = 0;
    bool m_bHasLowerBound = false;
    bool m_bHasUpperBound = false;

protected:
    UINumberEditbox(const UIRect& rect, int32_t id, UIWidgetKind kind);
    // The shared validate / OK / cancel handling of both kinds of field.
    static bool HandleCallback(int reason, UINumberEditbox* box);

private:
    T Clamp(T value) const;
    void StepValue(bool up);
};

// A field bound to a float, stepping by its increment times 10 with Ctrl,
// 100 with Shift, and the reciprocal with Alt.
class UIFloatEditbox : public UINumberEditbox<float> {
public:
    UIFloatEditbox(const UIRect& rect, int32_t id) : UINumberEditbox(rect, id, UIWidgetKind::FloatEditbox) {}
    // The field's own validate / OK / cancel callback (context unused).
    static bool Callback(int reason, void* context, UIEditbox* box);
};

// A field bound to an integer, stepping by its increment.
class UIIntegerEditbox : public UINumberEditbox<int32_t> {
public:
    UIIntegerEditbox(const UIRect& rect, int32_t id) : UINumberEditbox(rect, id, UIWidgetKind::IntegerEditbox) {}
    static bool Callback(int reason, void* context, UIEditbox* box);
};
