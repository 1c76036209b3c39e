#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "platform/ConsoleArithmetic.h"
#include "script/VrnScriptVM.h"

// The arithmetic of the built-in operators on numbers, shared by the operator
// routine tables and the interpreter's fast paths, so that both give the same
// bits for the same operands.
namespace script_operators {

// Shifts keep the left operand's type. The distance counts modulo 64 and 32
// or more shifts everything out; a negative int distance shifts the other way.
template <typename L>
L ShiftRight(L v, uint32_t n)
{
    if constexpr (std::is_same_v<L, int>)
        return ShiftRightArith32(v, n);
    else
        return ShiftRightLogical32(v, n);
}

template <typename L>
L ShiftLeft(L v, uint32_t n)
{
    return static_cast<L>(ShiftLeft32(static_cast<uint32_t>(v), n));
}

template <typename R>
bool IsNegative(R count)
{
    if constexpr (std::is_same_v<R, int>)
        return count < 0;
    else
        return false;
}

template <typename R>
uint32_t Magnitude(R count)
{
    return IsNegative(count) ? 0u - static_cast<uint32_t>(count) : static_cast<uint32_t>(count);
}

template <typename L, typename R>
L ShiftLeftBy(L l, R r)
{
    return IsNegative(r) ? ShiftRight(l, Magnitude(r)) : ShiftLeft(l, Magnitude(r));
}

template <typename L, typename R>
L ShiftRightBy(L l, R r)
{
    return IsNegative(r) ? ShiftLeft(l, Magnitude(r)) : ShiftRight(l, Magnitude(r));
}

// IEEE arithmetic leaves open which NaN an operation on two NaNs gives, and
// the compiler may swap the operands of + and *: the left operand's NaN, made
// quiet, as `left op right` gives it in hardware, on every path.
[[gnu::always_inline]] inline float LeftNaN(float result, float left)
{
    if (result != result && left != left) [[unlikely]]
        return std::bit_cast<float>(std::bit_cast<uint32_t>(left) | 0x00400000u);
    return result;
}

// Sums and products of numbers of one type, floats with the NaN rule above.
template <typename T>
[[gnu::always_inline]] inline T Sum(T a, T b)
{
    if constexpr (std::is_same_v<T, float>)
        return LeftNaN(a + b, a);
    else
        return a + b;
}

template <typename T>
[[gnu::always_inline]] inline T Product(T a, T b)
{
    if constexpr (std::is_same_v<T, float>)
        return LeftNaN(a * b, a);
    else
        return a * b;
}

// Type pairs of the fast paths: the left operand's type in the low byte, the
// right one's in the next.
constexpr uint32_t TypePair(VrnScriptVarType left, VrnScriptVarType right) { return left | right << 8; }

// A binary operator on two ints; false for an operator without a fast path
// here and for an integer division by zero, which reports.
[[gnu::always_inline]] inline bool IntBinary(VrnScriptMathOperatorID id, int32_t a, int32_t b,
                                             VrnScriptVM::VMStackElement& out)
{
    int32_t r;
    switch (id) {
    case OPID_MUL: r = a * b; break;
    case OPID_DIV:
        if (b == 0)
            return false;
        r = DivS32(a, b);
        break;
    case OPID_MOD:
        if (b == 0)
            return false;
        r = RemS32(a, b);
        break;
    case OPID_PLUS: r = a + b; break;
    case OPID_MINUS: r = a - b; break;
    case OPID_SHIFT_LEFT: r = ShiftLeftBy(a, b); break;
    case OPID_SHIFT_RIGHT: r = ShiftRightBy(a, b); break;
    case OPID_LT: r = a < b; break;
    case OPID_LTEQ: r = a <= b; break;
    case OPID_GT: r = a > b; break;
    case OPID_GTEQ: r = a >= b; break;
    case OPID_EQ: r = a == b; break;
    case OPID_NEQ: r = !(a == b); break;
    case OPID_BIN_AND: r = a & b; break;
    case OPID_BIN_XOR: r = a ^ b; break;
    case OPID_BIN_OR: r = a | b; break;
    case OPID_LOG_AND: r = a != 0 && b != 0; break;
    case OPID_LOG_OR: r = a != 0 || b != 0; break;
    default: return false;
    }
    out.vali = r;
    return true;
}

// Whether comparison `id` holds for two ints, as IntBinary gives it.
[[gnu::always_inline]] inline bool IntCompare(VrnScriptMathOperatorID id, int32_t a, int32_t b)
{
    switch (id) {
    case OPID_LT: return a < b;
    case OPID_LTEQ: return a <= b;
    case OPID_GT: return a > b;
    case OPID_GTEQ: return a >= b;
    case OPID_EQ: return a == b;
    default: return a != b; // OPID_NEQ
    }
}

// A binary operator on two floats (an int operand promoted already): the
// arithmetic gives a float, the comparisons an int.
[[gnu::always_inline]] inline bool FloatBinary(VrnScriptMathOperatorID id, float a, float b,
                                               VrnScriptVM::VMStackElement& out, uint8_t& type)
{
    switch (id) {
    case OPID_MUL: out.valf = Product(a, b); break;
    case OPID_DIV: out.valf = a / b; break;
    case OPID_PLUS: out.valf = Sum(a, b); break;
    case OPID_MINUS: out.valf = a - b; break;
    case OPID_LT: out.vali = a < b; type = SCVT_INT; return true;
    case OPID_LTEQ: out.vali = a <= b; type = SCVT_INT; return true;
    case OPID_GT: out.vali = a > b; type = SCVT_INT; return true;
    case OPID_GTEQ: out.vali = a >= b; type = SCVT_INT; return true;
    case OPID_EQ: out.vali = a == b; type = SCVT_INT; return true;
    case OPID_NEQ: out.vali = !(a == b); type = SCVT_INT; return true;
    default: return false;
    }
    type = SCVT_FLOAT;
    return true;
}

// Binary operator `id` on operands that are not two ints or two floats, as
// the routine tables give it: for an int and a float (promoted to floats),
// ints and unsigned ints mixed or unsigned alone, and the equality of a
// null with a number or a null. Out of line, so that the inlined paths stay
// small; `ok` false where the routine table must decide. The result comes
// back by value, in registers: operands passed by reference would pin every
// caller's operands to memory.
struct BinaryResult {
    VrnScriptVM::VMStackElement value;
    uint8_t type = SCVT_NULL;
    bool ok = false;
};
BinaryResult MixedBinary(VrnScriptMathOperatorID id, VrnScriptVM::VMStackElement l, uint8_t lt,
                         VrnScriptVM::VMStackElement r, uint8_t rt);

// Binary operator `id` on the left operand `l` (type `lt`) and the right
// operand `r` (type `rt`), written over the left operand and its type, for
// int, unsigned, float and (in equality) null operands; false, with nothing
// changed, where the routine table must decide.
[[gnu::always_inline]] inline bool FastBinary(VrnScriptMathOperatorID id, VrnScriptVM::VMStackElement& l, uint8_t& lt,
                                              VrnScriptVM::VMStackElement r, uint8_t rt)
{
    // Each operand's type tested on its own, not as a pair: where one is a
    // constant or an int the step has just made, its test folds away.
    if (__builtin_expect(lt == SCVT_INT && rt == SCVT_INT, 1))
        return IntBinary(id, l.vali, r.vali, l);
    if (lt == SCVT_FLOAT && rt == SCVT_FLOAT)
        return FloatBinary(id, l.valf, r.valf, l, lt);
    const BinaryResult result = MixedBinary(id, l, lt, r, rt);
    if (!result.ok)
        return false;
    l = result.value;
    lt = result.type;
    return true;
}

// Unary operator `id` on an int or float operand, in place; false where the
// routine table must decide.
[[gnu::always_inline]] inline bool FastUnary(VrnScriptMathOperatorID id, VrnScriptVM::VMStackElement& v, uint8_t& type)
{
    if (type == SCVT_INT) {
        switch (id) {
        case OPID_UN_MINUS: v.vali = static_cast<int32_t>(0u - v.valu); return true;
        case OPID_CT_F: v.valf = static_cast<float>(v.vali); type = SCVT_FLOAT; return true;
        case OPID_CT_I: return true;
        case OPID_CT_UI: type = SCVT_UINT; return true;
        case OPID_LOG_NOT: v.vali = v.valu != 0 ? 0 : 1; return true;
        case OPID_BIN_NOT: v.vali = static_cast<int32_t>(~v.valu); return true;
        default: return false;
        }
    }
    if (type == SCVT_FLOAT) {
        switch (id) {
        case OPID_UN_MINUS: v.valf = 0.0f - v.valf; return true;
        case OPID_CT_F: return true;
        case OPID_CT_I: v.vali = ScriptFloatToInt(v.valf); type = SCVT_INT; return true;
        case OPID_CT_UI: v.valu = ScriptFloatToUInt(v.valf); type = SCVT_UINT; return true;
        case OPID_LOG_NOT: v.vali = v.valf != 0.0f ? 0 : 1; type = SCVT_INT; return true;
        case OPID_BIN_NOT: v.vali = ~ScriptFloatToInt(v.valf); type = SCVT_INT; return true;
        default: return false;
        }
    }
    return false;
}

} // namespace script_operators
