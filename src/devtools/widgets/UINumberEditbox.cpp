/*
 * Binds a text field to a float or int32_t variable owned by the caller. Typed text travels
 * through Callback into HandleCallback, which parses it, clamps it, writes it through m_pValue and
 * prints it back. Arrow keys skip the text: StepValue changes the variable directly and then
 * reprints it. The overloads of Parse, Format, Step and Add carry what differs between the two
 * number types, so the template code is shared.
 */
#include "devtools/widgets/UINumberEditbox.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "devtools/widgets/KoGui.h"

namespace {

constexpr int32_t kUsageDown = 0x51;
constexpr int32_t kUsageUp = 0x52;

// Reads the longest leading number and ignores what follows, so "1.5abc" gives 1.5. It fails only
// when no number could be read, as with an empty text.
bool Parse(const char* text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text, &end);
    return end != text;
}

bool Parse(const char* text, int32_t& value)
{
    char* end = nullptr;
    errno = 0;
    // Where long has 32 bits, strtol saturates by itself; where it is wider, the tests below do
    // it, so 3000000000 becomes 2147483647 either way.
    const long parsed = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    // Out of range saturates, as the bounds would.
    if (parsed > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    else if (parsed < std::numeric_limits<int32_t>::min())
        value = std::numeric_limits<int32_t>::min();
    else
        value = static_cast<int32_t>(parsed);
    return true;
}

// The increment picks the precision: 0.5 prints three decimals, while 0.001 or less, including the
// default of 0, prints six so that small steps stay visible.
void Format(char* buffer, size_t size, float value, float increment)
{
    std::snprintf(buffer, size, std::fabs(increment) > 0.001f ? "%1.3f" : "%1.6f", static_cast<double>(value));
}

void Format(char* buffer, size_t size, int32_t value, int32_t) { std::snprintf(buffer, size, "%d", value); }

// Ctrl multiplies the step by 10, Shift by 100, and Alt turns the factor
// into its reciprocal; whole-number fields step by their increment alone.
float Step(float increment)
{
    const KoGui* gui = KoGui::GetActiveGui();
    float factor = 1.0f;
    if (gui->m_bControlPressed)
        factor *= 10.0f;
    if (gui->m_bShiftPressed)
        factor *= 100.0f;
    // Must come after the other two keys, because it inverts their product: an increment of 0.5
    // steps by 5 with Ctrl and by 0.05 with Ctrl and Alt. Alt alone leaves the factor at 1.
    if (gui->m_bAltPressed)
        factor = 1.0f / factor;
    return increment * factor;
}

int32_t Step(int32_t increment) { return increment; }

float Add(float value, float step) { return value + step; }

int32_t Add(int32_t value, int32_t step)
{
    // Saturate instead of overflowing.
    const int64_t sum = int64_t{value} + step;
    if (sum > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

} // namespace

template <typename T>
UINumberEditbox<T>::UINumberEditbox(const UIRect& rect, int32_t id, UIWidgetKind kind) : UIEditbox(rect, id, kind)
{
}

// Fills this class's own pair and leaves the base's m_pValidationCallback alone. HandleCallback
// runs the stored callback once the number has been parsed and stored.
template <typename T>
void UINumberEditbox<T>::SetValidationCallback(UIEditboxCallback callback, void* context)
{
    m_pValidateCallback = callback;
    m_pValidateCallbackContext = context;
}

template <typename T>
void UINumberEditbox<T>::SetOKCallback(UIEditboxCallback callback, void* context)
{
    m_pNumberOKCallback = callback;
    m_pNumberOKCallbackContext = context;
}

template <typename T>
void UINumberEditbox<T>::SetCancelCallback(UIEditboxCallback callback, void* context)
{
    m_pNumberCancelCallback = callback;
    m_pNumberCancelCallbackContext = context;
}

template <typename T>
void UINumberEditbox<T>::SetValueChangedCallback(UIWidgetCallback callback, void* context)
{
    m_pValueChangedCallback = callback;
    m_pValueChangedCallbackContext = context;
}

template <typename T>
void UINumberEditbox<T>::FormatValue()
{
    Format(m_editboxInputBuffer, sizeof m_editboxInputBuffer, m_pValue != nullptr ? *m_pValue : T{0}, m_increment);
    // The base's length and caret describe the buffer, so they have to follow each reprint.
    m_stringLength = static_cast<int32_t>(std::strlen(m_editboxInputBuffer));
    m_cursorPos = m_stringLength;
}

template <typename T>
void UINumberEditbox<T>::SetValuePointer(T* value)
{
    if (value == m_pValue)
        return;
    // Only the address is kept, and painting, stepping and validation go through it later, so the
    // variable must stay alive while it is bound.
    m_pValue = value;
    FormatValue();
}

// Each bound counts only when its flag is set. The upper one is tested last and wins if the two
// cross: with a lower bound of 10 and an upper of 5, 7 becomes 10 and then 5.
template <typename T>
T UINumberEditbox<T>::Clamp(T value) const
{
    if (m_bHasLowerBound && value < m_lowerBound)
        value = m_lowerBound;
    if (m_bHasUpperBound && value > m_upperBound)
        value = m_upperBound;
    return value;
}

template <typename T>
bool UINumberEditbox<T>::HandleCallback(int reason, UINumberEditbox* box)
{
    switch (reason) {
    case kEditboxValidate: {
        T value{};
        // Text without a number is refused before anything is written, so the variable keeps its
        // value.
        if (!Parse(box->m_editboxInputBuffer, value))
            return false;
        value = box->Clamp(value);
        if (box->m_pValue != nullptr)
            *box->m_pValue = value;
        // The field shows what was stored, not what was typed: with an upper bound of 10, "25abc"
        // parses as 25, is stored as 10 and reads "10". The caller's validation then sees that
        // result.
        box->FormatValue();
        return box->m_pValidateCallback == nullptr ||
               box->m_pValidateCallback(kEditboxValidate, box->m_pValidateCallbackContext, box);
    }
    case kEditboxOK:
        if (box->m_pNumberOKCallback != nullptr)
            box->m_pNumberOKCallback(kEditboxOK, box->m_pNumberOKCallbackContext, box);
        return false;
    case kEditboxCancel:
        if (box->m_pNumberCancelCallback != nullptr)
            box->m_pNumberCancelCallback(kEditboxCancel, box->m_pNumberCancelCallbackContext, box);
        // Replaces the abandoned text with the bound value, after the caller's callback so that a
        // change made there shows too.
        box->FormatValue();
        return false;
    default:
        return false;
    }
}

// Needs a bound variable; MessageHandler checks that first. The step starts from the variable, not
// from text still being typed, and only the bound in the direction of travel is tested: 9 plus 3
// with an upper bound of 10 gives 10.
template <typename T>
void UINumberEditbox<T>::StepValue(bool up)
{
    const T step = Step(m_increment);
    if (up) {
        *m_pValue = Add(*m_pValue, step);
        if (m_bHasUpperBound && *m_pValue > m_upperBound)
            *m_pValue = m_upperBound;
    } else {
        *m_pValue = Add(*m_pValue, -step);
        if (m_bHasLowerBound && *m_pValue < m_lowerBound)
            *m_pValue = m_lowerBound;
    }
    if (m_pValueChangedCallback != nullptr)
        m_pValueChangedCallback(m_pValueChangedCallbackContext, this);
    // Printed last so that an adjustment made by the callback is shown.
    FormatValue();
}

template <typename T>
int UINumberEditbox<T>::MessageHandler(uint32_t msg, int32_t param0, int32_t param1, void* pParam2)
{
    KoGui* gui = KoGui::GetActiveGui();
    switch (msg) {
    case UIMSG_LBUTTON_DOWN:
        if (m_pValue == nullptr) {
            // An unbound field is never edited.
            UIRect global;
            GetGlobalRect(global);
            if (IsPointInRect(global, param0, param1))
                return 0;
        }
        break;
    case UIMSG_KEY_DOWN:
        if (m_pValue != nullptr && (param0 == kUsageUp || param0 == kUsageDown))
            StepValue(param0 == kUsageUp);
        break;
    case UIMSG_PAINT:
        // A reprint during editing would overwrite the typed text and move the caret on each
        // paint.
        if (!gui->IsFocusWidget(this))
            FormatValue();
        break;
    default:
        break;
    }
    return UIEditbox::MessageHandler(msg, param0, param1, pParam2);
}

// The member definitions live in this source file, so other files can link only to the types
// instantiated here. A further type needs its own line and suitable helper overloads.
template class UINumberEditbox<float>;
template class UINumberEditbox<int32_t>;

bool UIFloatEditbox::Callback(int reason, void*, UIEditbox* box)
{
    // The kind is what proves the downcast below valid, since the box arrives as a plain
    // UIEditbox.
    if (box == nullptr || box->m_kind != UIWidgetKind::FloatEditbox)
        return false;
    auto* field = static_cast<UIFloatEditbox*>(box);
    // Accepting a float field also tells its owner the value changed.
    if (reason == kEditboxOK && field->m_pValueChangedCallback != nullptr)
        field->m_pValueChangedCallback(field->m_pValueChangedCallbackContext, field);
    return HandleCallback(reason, field);
}

bool UIIntegerEditbox::Callback(int reason, void*, UIEditbox* box)
{
    if (box == nullptr || box->m_kind != UIWidgetKind::IntegerEditbox)
        return false;
    auto* field = static_cast<UIIntegerEditbox*>(box);
    const bool result = HandleCallback(reason, field);
    // The OK callback may have changed the variable, so the text is printed again after it.
    if (reason == kEditboxOK)
        field->FormatValue();
    return result;
}
