/*
 * Builds the rows of a debug window out of toolkit controls. Each public Add function creates its
 * control on the heap, binds it to the caller's variable and callbacks, appends it to the window
 * and then moves the caller's currentY to the next row, so calls made in order stack downwards.
 * The number fields go through shared private helpers that leave currentY alone, which lets
 * several fields share a row. The Set functions at the end find a control again by id and point it
 * at another variable.
 */
#include "devtools/widgets/UIWindowHelpers.h"

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIButton.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UINumberEditbox.h"
#include "devtools/widgets/UIStaticText.h"

namespace {

constexpr uint32_t kTextColour = 0xFF7F00FF;
constexpr int kStaticTextRow = 12;
constexpr int kCheckboxRow = 18;
constexpr int kSeparatorRow = 3;
// The offsets shift a control down inside its row and are not added to the row's height. A button
// of height 20 added at 100 is placed at 102, while the next row starts at 120.
constexpr int kStaticTextOffsetY = 3;
constexpr int kButtonOffsetY = 2;
constexpr int kLabelOffsetY = 5;
constexpr int kMinMaxGap = 2;
constexpr int kColourGap = 5;

// Text colours of a number field as 0xRRGGBBAA, one for each state of the field.
struct FieldColours {
    uint32_t inactive;
    uint32_t active;
};
constexpr FieldColours kRed = {0xC00000FF, 0xFF0000FF};
constexpr FieldColours kGreen = {0x00C000FF, 0x00FF00FF};
constexpr FieldColours kBlue = {0x0000C0FF, 0x0000FFFF};

// Shared setup for float and integer fields. The field keeps the pointer and not a copy of the
// number, so the variable must live as long as the field or until the field is rebound. Bounds are
// left to the caller.
template <typename T>
void Configure(UINumberEditbox<T>& field, T* value, T increment, int maxStringLength, FieldColours colours,
               UIEditboxCallback base, const UIEditboxCallbacks& callbacks)
{
    field.m_pValue = value;
    field.FormatValue();
    // The qualified names select UIEditbox's own setters, which receive the number field's
    // handler. The unqualified calls below hand over the caller's callbacks, so the two sets must
    // not be mixed up.
    field.UIEditbox::SetValidationCallback(base, nullptr);
    field.UIEditbox::SetOKCallback(base, nullptr);
    field.UIEditbox::SetCancelCallback(base, nullptr);
    field.m_increment = increment;
    field.m_maxLength = maxStringLength;
    field.m_inactiveTextColor = colours.inactive;
    field.m_activeTextColor = colours.active;
    field.SetValueChangedCallback(callbacks.valueChanged, callbacks.valueChangedContext);
    field.SetValidationCallback(callbacks.validation, callbacks.validationContext);
    field.SetOKCallback(callbacks.ok, callbacks.okContext);
    field.SetCancelCallback(callbacks.cancel, callbacks.cancelContext);
}

// A freshly added float field shows six decimals until its first refresh.
void AddFloatField(int x, int y, UIWindow* window, int width, int height, float* value, float increment,
                   float lowerBound, float upperBound, int maxStringLength, FieldColours colours, int controlId,
                   const UIEditboxCallbacks& callbacks)
{
    // Takes x and y by value and leaves the row's advance to the caller, so that one row can hold
    // two or three fields.
    auto* field = new UIFloatEditbox({x, y, width, height}, controlId);
    Configure(*field, value, 0.0f, maxStringLength, colours, &UIFloatEditbox::Callback, callbacks);
    // The "none" markers are compared exactly, so callers must pass the constants themselves. With
    // 0 and kNoFloatUpperBound only the lower bound is set and the upper flag keeps its default.
    if (lowerBound != kNoFloatLowerBound) {
        field->m_lowerBound = lowerBound;
        field->m_bHasLowerBound = true;
    }
    if (upperBound != kNoFloatUpperBound) {
        field->m_upperBound = upperBound;
        field->m_bHasUpperBound = true;
    }
    // Replaces the 0 given to Configure. The first text has been formatted by then, so it does not
    // depend on the increment.
    field->m_increment = increment;
    window->AddChild(field);
}

void AddLabel(int x, int y, UIWindow* window, const char* label)
{
    // Id 0 marks a label that is not looked up. The text is copied below, so the caller's string
    // may be temporary.
    auto* text = new UIStaticText({x, y + kLabelOffsetY, 0, 0}, 0, kTextColour);
    text->SetText(label, true);
    window->AddChild(text);
}

// The window's child `controlId` when it is of `kind`, else null.
UIWidget* FindChildOfKind(UIWindow* window, int controlId, UIWidgetKind kind)
{
    // The lookup goes by id alone and the kind is checked afterwards: if the first child with the
    // id is of another kind the result is null, even when a later child would fit. A null window
    // also gives null.
    UIWidget* child = window != nullptr ? window->FindChild(controlId) : nullptr;
    return child != nullptr && child->m_kind == kind ? child : nullptr;
}

} // namespace

void AddStaticTextToWindow(int currentX, int& currentY, UIWindow* window, const char* text, bool bCopy, int controlId)
{
    // Added at currentY 100, the text is placed at 103 and the next row starts at 112.
    auto* widget = new UIStaticText({currentX, currentY + kStaticTextOffsetY, 0, 0}, controlId, kTextColour);
    widget->SetText(text, bCopy);
    window->AddChild(widget);
    currentY += kStaticTextRow;
}

void AddCheckboxToWindow(int currentX, int& currentY, UIWindow* window, const char* text, bool bCopy, bool* pValue,
                         int controlId, UIWidgetCallback toggled, void* context)
{
    auto* checkbox = new UICheckbox({currentX, currentY, 0, 0}, controlId, text, bCopy);
    // The box works on the caller's bool directly, so the bool must outlive the box or be replaced
    // through SetCheckboxValuePointer.
    checkbox->m_pIsChecked = pValue;
    checkbox->m_pToggledCallback = toggled;
    checkbox->m_pToggledCallbackContext = context;
    window->AddChild(checkbox);
    currentY += kCheckboxRow;
}

void AddWindowVisibilityCheckboxToWindow(int currentX, int& currentY, UIWindow* window, const char* text, bool bCopy,
                                         int controlId, int windowControlId, UIWidgetCallback toggled, void* context)
{
    auto* checkbox = new UIWindowVisibilityCheckbox({currentX, currentY, 0, 0}, controlId, text, bCopy, windowControlId);
    // This kind of box takes an override callback in place of the plain toggle callback, and it is
    // given the id of the window it controls instead of a bool.
    checkbox->m_pOverrideToggleCallback = toggled;
    checkbox->m_pOverrideToggleCallbackContext = context;
    if (KoGui* gui = KoGui::GetActiveGui(); gui != nullptr) {
        if (UIWidget* controlled = gui->FindWidget(windowControlId); controlled != nullptr) {
            // Both flags are needed: m_bVisible only stops painting, and a window left enabled
            // would still be offered pointer messages while hidden.
            controlled->m_bVisible = false;
            controlled->m_bEnabled = false;
        }
    }
    window->AddChild(checkbox);
    currentY += kCheckboxRow;
}

void AddButtonToWindow(int currentX, int& currentY, UIWindow* window, int width, int height, const char* text,
                       bool bCopy, int controlId, UIWidgetCallback clicked, void* context)
{
    auto* button = new UIButton({currentX, currentY + kButtonOffsetY, width, height}, text, bCopy, controlId);
    button->SetClickedCallback(clicked, context);
    window->AddChild(button);
    currentY += height;
}

void AddFloatEditboxToWindow(int currentX, int& currentY, UIWindow* window, int width, int height, float* pValue,
                             float fIncrement, float fLowerBound, float fUpperBound, int maxStringLength,
                             uint32_t inactiveColor, uint32_t activeColor, int controlId,
                             const UIEditboxCallbacks& callbacks)
{
    AddFloatField(currentX, currentY, window, width, height, pValue, fIncrement, fLowerBound, fUpperBound,
                  maxStringLength, {inactiveColor, activeColor}, controlId, callbacks);
    currentY += height;
}

void AddIntegerEditboxToWindow(int currentX, int& currentY, UIWindow* window, int width, int height, int* pValue,
                               int iIncrement, int iLowerBound, int iUpperBound, int maxStringLength,
                               uint32_t inactiveColor, uint32_t activeColor, int controlId,
                               const UIEditboxCallbacks& callbacks)
{
    auto* field = new UIIntegerEditbox({currentX, currentY, width, height}, controlId);
    Configure(*field, pValue, iIncrement, maxStringLength, {inactiveColor, activeColor}, &UIIntegerEditbox::Callback,
              callbacks);
    // Unlike the float version, the bounds are stored even when they are "none" markers; the flags
    // below tell whether they count. With 0 and kNoIntegerUpperBound the lower flag is true and
    // the upper one false.
    field->m_lowerBound = iLowerBound;
    field->m_upperBound = iUpperBound;
    field->m_bHasLowerBound = iLowerBound != kNoIntegerLowerBound;
    field->m_bHasUpperBound = iUpperBound != kNoIntegerUpperBound;
    window->AddChild(field);
    currentY += height;
}

void AddLabelledFloatEditboxToWindow(int currentX, int& currentY, UIWindow* window, int width, int height,
                                     const char* szLabel, int iLabelWidth, float* pValue, float fIncrement,
                                     float fLowerBound, float fUpperBound, int maxStringLength, uint32_t inactiveColor,
                                     uint32_t activeColor, int controlId, const UIEditboxCallbacks& callbacks)
{
    // The label must come first: the field call below moves currentY, and a label added after it
    // would land on the next row. iLabelWidth is the distance from the label's left edge to the
    // field, whatever the text's real width.
    AddLabel(currentX, currentY, window, szLabel);
    AddFloatEditboxToWindow(currentX + iLabelWidth, currentY, window, width, height, pValue, fIncrement, fLowerBound,
                            fUpperBound, maxStringLength, inactiveColor, activeColor, controlId, callbacks);
}

void AddLabelledIntegerEditboxToWindow(int currentX, int& currentY, UIWindow* window, int width, int height,
                                       const char* szLabel, int iLabelWidth, int* pValue, int iIncrement,
                                       int iLowerBound, int iUpperBound, int maxStringLength, uint32_t inactiveColor,
                                       uint32_t activeColor, int controlId, const UIEditboxCallbacks& callbacks)
{
    // Same order as in the float version: the label uses currentY before the integer field
    // advances it, so the pair takes up one row of `height`.
    AddLabel(currentX, currentY, window, szLabel);
    AddIntegerEditboxToWindow(currentX + iLabelWidth, currentY, window, width, height, pValue, iIncrement, iLowerBound,
                              iUpperBound, maxStringLength, inactiveColor, activeColor, controlId, callbacks);
}

void AddLabelledFloatEditboxToWindowMinMax(int currentX, int& currentY, UIWindow* window, int width, int height,
                                           const char* szLabel, int iLabelWidth, float* pValueMin, float* pValueMax,
                                           float fIncrement, float fLowerBound, float fUpperBound,
                                           int maxStringLength, int controlIdMin, int controlIdMax,
                                           const UIEditboxCallbacks& callbacks)
{
    AddLabel(currentX, currentY, window, szLabel);
    const int x = currentX + iLabelWidth;
    AddFloatField(x, currentY, window, width, height, pValueMin, fIncrement, fLowerBound, fUpperBound,
                  maxStringLength, kRed, controlIdMin, callbacks);
    // With currentX 10, label width 100 and field width 60, the minimum is at 110 and the maximum
    // at 172. Both fields get the same bounds and callbacks, so a value-changed callback has to
    // tell them apart by the widget it receives.
    AddFloatField(x + width + kMinMaxGap, currentY, window, width, height, pValueMax, fIncrement, fLowerBound,
                  fUpperBound, maxStringLength, kGreen, controlIdMax, callbacks);
    currentY += height;
}

void AddFloatColorEditboxesToWindow(int currentX, int& currentY, UIWindow* window, int width, int height, float* red,
                                    float* pValueG, float* pValueB, float fIncrement, float fLowerBound,
                                    float fUpperBound, int maxStringLength, int controlIdR, int controlIdG,
                                    int controlIdB, const UIEditboxCallbacks& callbacks)
{
    // Distance between the left edges of neighbouring fields: with width 50 and currentX 10 they
    // start at 10, 65 and 120.
    const int step = width + kColourGap;
    AddFloatField(currentX, currentY, window, width, height, red, fIncrement, fLowerBound, fUpperBound,
                  maxStringLength, kRed, controlIdR, callbacks);
    AddFloatField(currentX + step, currentY, window, width, height, pValueG, fIncrement, fLowerBound, fUpperBound,
                  maxStringLength, kGreen, controlIdG, callbacks);
    AddFloatField(currentX + 2 * step, currentY, window, width, height, pValueB, fIncrement, fLowerBound, fUpperBound,
                  maxStringLength, kBlue, controlIdB, callbacks);
    // The three fields share one row, so the height is added once, after the last of them has used
    // currentY.
    currentY += height;
}

void AddSeparatorToWindow(int currentX, int& currentY, UIWindow* window, int width)
{
    // Separators all share id -1, so they cannot be told apart by a lookup.
    window->AddChild(new UISeparator({currentX, currentY, width, 0}, -1, true));
    currentY += kSeparatorRow;
}

void SetCheckboxValuePointer(UIWindow* window, int controlId, bool* value)
{
    // A visibility check box keeps its own flag: it is not rebound.
    if (UIWidget* child = FindChildOfKind(window, controlId, UIWidgetKind::Checkbox); child != nullptr)
        static_cast<UICheckbox*>(child)->SetValuePointer(value);
}

void SetFloatEditboxValuePointer(UIWindow* window, int controlId, float* value)
{
    // The kind check is what makes the cast valid, as there is no run-time type information. An id
    // that belongs to an integer field is ignored here and never bound to a float.
    if (UIWidget* child = FindChildOfKind(window, controlId, UIWidgetKind::FloatEditbox); child != nullptr)
        static_cast<UIFloatEditbox*>(child)->SetValuePointer(value);
}

void SetIntegerEditboxValuePointer(UIWindow* window, int controlId, int* value)
{
    // The mirror case: only an integer field accepts an int pointer, and a float field with this
    // id stays as it was.
    if (UIWidget* child = FindChildOfKind(window, controlId, UIWidgetKind::IntegerEditbox); child != nullptr)
        static_cast<UIIntegerEditbox*>(child)->SetValuePointer(value);
}
