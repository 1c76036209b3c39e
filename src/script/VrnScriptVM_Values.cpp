// Script values: reference rules, comparisons, conversions to numbers and
// text, and the float formatter.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/ConsoleArithmetic.h"
#include "script/VrnScriptHeap.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMText.h"
#include "script/VrnScriptVM_TypeHandler.h"

using VMValue = VrnScriptVM::VMValue;
using VMStackElement = VrnScriptVM::VMStackElement;

// Parsing stops at the first character that fits no number, so "12abc" gives 12 and "abc" gives 0.
// strtoll itself saturates at 64 bits, which keeps the clamp right for digit strings of any
// length.
int32_t ScriptAtoi(const char* text)
{
    // The console's long was 32 bits: out-of-range texts saturate.
    const long long v = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(v, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

float ScriptAtof(const char* text)
{
    const double v = std::strtod(text, nullptr);
    // Casting a double beyond the float range is undefined in C++, so such values become infinity
    // by hand: "1e39" gives inf. A NaN fails both tests and goes through the cast.
    if (v > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// No conversion happens here: a number gives "" too. The pointer is borrowed from `v` and must not
// be used after `v` lets go of its string.
const char* ScriptText(const VMValue& v)
{
    return IsStringType(v.m_type) ? v.m_data.vals.get() : "";
}

VMValue NewScriptConcat(const char* a, uint32_t aLength, const char* b, uint32_t bLength)
{
    VMValue v;
    // Each length is tested alone because the 32-bit sum could wrap and look small: 0xFFFFFFFF + 2
    // is 1. If a test fails, the default-constructed value is returned.
    if (aLength < kScriptHeapSize && bLength < kScriptHeapSize) {
        v = VrnScriptVM::AllocRefString(aLength + bLength);
        if (v.m_type == SCVT_STRING) {
            char* text = v.m_data.vals.get();
            std::memcpy(text, a, aLength);
            std::memcpy(text + aLength, b, bLength);
            // The terminator goes one past the requested length, so AllocRefString has to provide
            // that extra byte. The sources are copied by length and need no terminator of their
            // own.
            text[aLength + bLength] = '\0';
        }
    }
    return v;
}

VMValue NewScriptString(const char* text, uint32_t length)
{
    return NewScriptConcat(text, length, "", 0);
}

int FormatScriptNumber(char* buffer, float v)
{
    return VrnScriptVM::MakeString(buffer, v);
}

// Decimal digits as "%u" writes them, without the formatter: strings built
// from numbers write many.
int FormatScriptNumber(char* buffer, unsigned int v)
{
    // Ten digits hold the largest 32-bit value, 4294967295. The loop yields the lowest digit first
    // (305 gives 5, 0, 3), so the copy below reverses them; do-while makes 0 print as "0".
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int i = 0; i < n; ++i)
        buffer[i] = digits[n - 1 - i];
    buffer[n] = '\0';
    return n;
}

// As "%d".
int FormatScriptNumber(char* buffer, int v)
{
    if (v >= 0)
        return FormatScriptNumber(buffer, static_cast<unsigned int>(v));
    buffer[0] = '-';
    // The magnitude in unsigned arithmetic: INT_MIN's has no int.
    return 1 + FormatScriptNumber(buffer + 1, 0u - static_cast<unsigned int>(v));
}

// Takes over one reference to `data` that the caller already holds; it adds none itself. The old
// content is released last, when this value is already consistent and both arguments have been
// copied, so a release that frees other values cannot disturb the assignment.
void VMValue::Reset(VMStackElement data, VrnScriptVarType type)
{
    const VMStackElement oldData = m_data;
    const VrnScriptVarType oldType = m_type;
    m_data = data;
    m_type = type;
    HandleDecRef(oldData, oldType);
}

VMValue& VMValue::operator=(const VMValue& other)
{
    if (this != &other) {
        // Reference the new content first: old and new may be one string.
        HandleIncRef(other.m_data, other.m_type);
        Reset(other.m_data, other.m_type);
    }
    return *this;
}

// Numbers carry no reference, so this and the two integer assignments below go straight to Reset,
// which still releases what was held before.
VMValue& VMValue::operator=(float v)
{
    VMStackElement e;
    e.valf = v;
    Reset(e, SCVT_FLOAT);
    return *this;
}

VMValue& VMValue::operator=(int v)
{
    VMStackElement e;
    e.vali = v;
    Reset(e, SCVT_INT);
    return *this;
}

VMValue& VMValue::operator=(unsigned int v)
{
    VMStackElement e;
    e.valu = v;
    Reset(e, SCVT_UINT);
    return *this;
}

// Stores the pointer itself as a constant string, uncounted here, so the text must outlive every
// value that refers to it. A non-const char* picks the next overload and becomes a counted string
// instead.
VMValue& VMValue::operator=(const char* text)
{
    VMStackElement e;
    e.SetPointer(text);
    Reset(e, SCVT_CONSTSTRING);
    return *this;
}

VMValue& VMValue::operator=(char* text)
{
    return *this = VrnScriptVM::CreateRefString(text);
}

VMValue& VMValue::operator=(VMRefString* string)
{
    if (string == nullptr) {
        Reset(VMStackElement(), SCVT_NULL);
        return *this;
    }
    VMStackElement e;
    e.SetPointer(string->Text());
    // Counted before Reset releases the old content, since this value may already hold the last
    // reference to the same string.
    HandleIncRef(e, SCVT_STRING);
    Reset(e, SCVT_STRING);
    return *this;
}

bool VMValue::operator==(const VMValue& other) const
{
    if (m_type != other.m_type)
        return false;
    if (m_type == SCVT_STRING)
        return std::strcmp(m_data.vals.get(), other.m_data.vals.get()) == 0;
    // Other types compare their raw 32 bits: float 0.0 and -0.0 differ, and a NaN equals one with
    // the same bits. A constant string compares by its payload, not its text.
    return m_data.valu == other.m_data.valu;
}

namespace {

// -1, 0 or 1 for two values of one type. Null and native values, whose
// payloads are no text, order by payload.
int CompareSameType(const VMValue& a, const VMValue& b)
{
    // Subtracting two comparisons gives the sign without the overflow that a - b could have, as
    // with INT_MIN and 1. A NaN compares neither greater nor less, so it yields 0 against any
    // float.
    switch (a.m_type) {
    case SCVT_INT:
        return (a.m_data.vali > b.m_data.vali) - (a.m_data.vali < b.m_data.vali);
    case SCVT_FLOAT:
        return (a.m_data.valf > b.m_data.valf) - (a.m_data.valf < b.m_data.valf);
    case SCVT_STRING:
    case SCVT_CONSTSTRING: {
        const int c = std::strcmp(a.m_data.vals.get(), b.m_data.vals.get());
        return (c > 0) - (c < 0);
    }
    default:
        return (a.m_data.valu > b.m_data.valu) - (a.m_data.valu < b.m_data.valu);
    }
}

} // namespace

// Values of different types are unordered: both < and > answer false for them, just as == does.
bool VMValue::operator<(const VMValue& other) const
{
    return m_type == other.m_type && CompareSameType(*this, other) < 0;
}

bool VMValue::operator>(const VMValue& other) const
{
    return m_type == other.m_type && CompareSameType(*this, other) > 0;
}

// Neither side is converted: int += float returns false and changes nothing. The payload is
// updated in place without Reset because numeric types hold no reference.
bool VMValue::operator+=(const VMValue& other)
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case SCVT_FLOAT: m_data.valf += other.m_data.valf; return true;
    case SCVT_INT: m_data.vali += other.m_data.vali; return true;
    case SCVT_UINT: m_data.valu += other.m_data.valu; return true;
    default: return false;
    }
}

bool VMValue::operator-=(const VMValue& other)
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case SCVT_FLOAT: m_data.valf -= other.m_data.valf; return true;
    case SCVT_INT: m_data.vali -= other.m_data.vali; return true;
    case SCVT_UINT: m_data.valu -= other.m_data.valu; return true;
    default: return false;
    }
}

const char* VMValue::AsString() const
{
    // One buffer is shared by all calls, so numeric text lasts only until the next numeric call;
    // copy it before converting a second value. String values return their own text, which lives
    // only as long as the string.
    static char s_text[256];
    switch (m_type) {
    case SCVT_UINT:
    case SCVT_FUNCPTR:
        std::snprintf(s_text, sizeof(s_text), "%u", m_data.valu);
        return s_text;
    case SCVT_FLOAT:
        std::snprintf(s_text, sizeof(s_text), "%f", static_cast<double>(m_data.valf));
        return s_text;
    case SCVT_INT:
        std::snprintf(s_text, sizeof(s_text), "%i", m_data.vali);
        return s_text;
    case SCVT_STRING:
    case SCVT_CONSTSTRING:
        return m_data.vals.get();
    default:
        return VrnScriptVM::GetTypeName(m_type);
    }
}

template <typename T>
T VrnScriptVM::SlowNumberOf(VMStackElement data, VrnScriptVarType type)
{
    // An unsigned result also goes through ScriptAtoi, so "4000000000" gives 2147483647 and "-1"
    // gives 4294967295.
    if (IsStringType(type)) {
        if constexpr (std::is_same_v<T, float>)
            return ScriptAtof(data.vals.get());
        else
            return static_cast<T>(ScriptAtoi(data.vals.get()));
    }
    const VrnScriptVM_TypeHandler* h = GetTypeHandler(type);
    if (h == nullptr)
        return T(0);
    constexpr VrnScriptVarType wanted = std::is_same_v<T, float> ? SCVT_FLOAT
                                        : std::is_same_v<T, int> ? SCVT_INT
                                                                 : SCVT_UINT;
    VMValue converted;
    if (!h->Convert(data, wanted, &converted))
        return T(0);
    // The converted payload's 32 bits, whatever tag the handler wrote.
    if constexpr (std::is_same_v<T, float>)
        return converted.m_data.valf;
    else if constexpr (std::is_same_v<T, int>)
        return converted.m_data.vali;
    else
        return converted.m_data.valu;
}

// The template body is visible only in this source file, so the three number types are
// instantiated here for callers elsewhere.
template int VrnScriptVM::SlowNumberOf<int>(VMStackElement, VrnScriptVarType);
template unsigned int VrnScriptVM::SlowNumberOf<unsigned int>(VMStackElement, VrnScriptVarType);
template float VrnScriptVM::SlowNumberOf<float>(VMStackElement, VrnScriptVarType);

// Pops one value and returns it as a string. Strings pass through as they are, numbers are
// formatted into a new string, and a value with no handler, or whose handler yields no string,
// becomes an empty string.
VMValue VrnScriptVM::PopString()
{
    VMValue v = Pop<VMValue>();
    char text[kScriptNumberTextSize];
    int length = 0;
    switch (v.m_type) {
    case SCVT_STRING:
    case SCVT_CONSTSTRING:
        return v;
    case SCVT_FLOAT:
        length = FormatScriptNumber(text, v.m_data.valf);
        break;
    case SCVT_INT:
        length = FormatScriptNumber(text, static_cast<int>(v.m_data.vali));
        break;
    case SCVT_UINT:
    case SCVT_FUNCPTR: // no operator asks; the hash's digits are at least text
        length = FormatScriptNumber(text, static_cast<unsigned int>(v.m_data.valu));
        break;
    default:
        if (const VrnScriptVM_TypeHandler* h = GetTypeHandler(v.m_type)) {
            VMValue converted;
            if (h->Convert(v.m_data, SCVT_STRING, &converted) && IsStringType(converted.m_type))
                return converted;
        }
        return NewScriptString("", 0);
    }
    return NewScriptString(text, static_cast<uint32_t>(length));
}

VMValue VMPopString(VrnScriptVM* vm)
{
    return vm->PopString();
}

// Writes `val` in script notation and returns the length without the terminator. Zero gives "0.0",
// 0.5 gives "0.500000", 250 gives "250.000" and 1000000 gives "1.00000e+6". NaN and infinity leave
// first because the logarithm and digit steps below need a finite value.
int VrnScriptVM::MakeString(char* buffer, float val)
{
    if (val != val)
        return std::snprintf(buffer, kScriptNumberTextSize, "nan");
    if (std::isinf(val))
        return std::snprintf(buffer, kScriptNumberTextSize, val < 0 ? "-inf" : "inf");

    int digits;
    int point = 0;
    int exponent;
    float mantissa;
    const bool negative = val < 0.0f;
    if (val == 0.0f) {
        digits = 2;
        exponent = 0;
        mantissa = 0.0f;
    } else {
        const float e = static_cast<float>(std::log10(static_cast<double>(std::fabs(val))));
        exponent = static_cast<int>(std::floor(e));
        // From 0.001 up to below 10 the value is its own mantissa, with the point after the first
        // digit. Each leading zero adds a digit: 0.5 has exponent -1 and so gets 7 digits.
        if (exponent >= -3 && exponent <= 0) {
            mantissa = std::fabs(val) + 0.0000001f;
            digits = 6 - exponent;
            exponent = 0;
        } else {
            const float scale = static_cast<float>(std::pow(10.0, exponent));
            mantissa = std::fabs(val / scale) + 0.0000001f;
            digits = 6;
            // From 10 up to below 1000000 the scaled mantissa is kept but the point moves right
            // instead of an exponent being written: 250 becomes 2.5 with the point after digit
            // index 2.
            if (exponent >= 1 && exponent <= 5) {
                point = exponent;
                // With six digits and the point after index 5 the text would end in a bare point;
                // the seventh digit gives it one decimal.
                if (exponent == 5)
                    digits = 7;
                exponent = 0;
            }
        }
    }

    char* out = buffer;
    if (negative)
        *out++ = '-';
    for (int i = 0; i < digits; ++i) {
        // Rounding can leave a mantissa a hair above 9.99...: keep one digit.
        const int d = std::clamp(FloatToS32(mantissa), 0, 9);
        *out++ = static_cast<char>('0' + d);
        if (i == point)
            *out++ = '.';
        mantissa = (mantissa - static_cast<float>(d)) * 10.0f;
    }
    // Only a nonzero exponent gets a suffix; the branches above cleared it for plain notation.
    // snprintf terminates the text itself, so the other path has to do so by hand.
    if (exponent != 0)
        out += std::snprintf(out, 8, "e%+d", exponent);
    else
        *out = '\0';
    return static_cast<int>(out - buffer);
}
