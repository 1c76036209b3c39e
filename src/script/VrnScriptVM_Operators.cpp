// Operator evaluation: the routines for built-in operand types, the two
// tables that choose them (the language's typing and promotion rules), and
// the dispatch that hands native operands to their handlers.
#include <cstring>
#include <type_traits>

#include "platform/ConsoleArithmetic.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMText.h"
#include "script/VrnScriptVM_Operators.h"
#include "script/VrnScriptVM_TypeHandler.h"

using VMValue = VrnScriptVM::VMValue;
using OperatorFn = VrnScriptVM::OperatorFn;

// Turns one or two operands on the VM stack into a single result. EvaluateOperator reads the types
// of the top slots without popping, then hands native operands to their type handler or looks up a
// routine pointer, and that routine pops its operands, right before left, and pushes the answer.
// Pairings without a routine report a runtime error and give null. The two-operand rules are
// written as left-by-right grids and transposed at compile time into the right-by-left table used
// at run time. MixedBinary works out mixed-type results from plain values instead, without
// touching the stack.
const operatorInfo VrnScriptVM::ms_opInfos[OPID_NUM_OPERATORS] = {
#define VRN_SCRIPT_OPERATOR_INFO(id, name, precedence, pops) {id, precedence, pops, name},
    VRN_SCRIPT_OPERATORS(VRN_SCRIPT_OPERATOR_INFO)
#undef VRN_SCRIPT_OPERATOR_INFO
};

namespace {

using namespace script_operators;

// The overload chosen by the C++ type of a result decides the script type that lands on the stack,
// so a routine's return type is part of the language rule. Comparisons return bool and therefore
// leave an int 1 or 0.
void PushNumber(VrnScriptVM* vm, int v) { vm->PushInt(v); }
void PushNumber(VrnScriptVM* vm, unsigned int v) { vm->PushUInt(v); }
void PushNumber(VrnScriptVM* vm, float v) { vm->PushFloat(v); }
void PushNumber(VrnScriptVM* vm, bool v) { vm->PushInt(v ? 1 : 0); }

// Arithmetic promotion: a float makes both float; otherwise any unsigned
// operand makes both unsigned (the bit patterns are kept).
template <typename L, typename R>
using Promoted = std::conditional_t<std::is_same_v<L, float> || std::is_same_v<R, float>, float,
                                    std::conditional_t<std::is_same_v<L, unsigned int> ||
                                                           std::is_same_v<R, unsigned int>,
                                                       unsigned int, int>>;

// Pops right then left, converted to R and L, and pushes op(left, right).
template <typename L, typename R, typename Op>
void Binary(VrnScriptVM* vm, Op op)
{
    // The right operand was pushed last and sits on top, so it has to come off first. For 7 - 2
    // the first pop yields 2 and the second 7; swapping the lines would compute 2 - 7.
    const R right = vm->Pop<R>();
    const L left = vm->Pop<L>();
    PushNumber(vm, op(left, right));
}

template <typename L, typename R, typename Op>
void Arithmetic(VrnScriptVM* vm, Op op)
{
    using P = Promoted<L, R>;
    // Each side is popped as its own type and only then cast to the common type, which also
    // becomes the result type. Int 1 minus unsigned 2 is computed as unsigned and pushes
    // 4294967295, not -1.
    Binary<L, R>(vm, [op](L l, R r) { return op(static_cast<P>(l), static_cast<P>(r)); });
}

// Division and remainder never trap: a zero divisor gives 0 and a diagnostic,
// INT_MIN / -1 gives INT_MIN.
template <typename T>
T Divide(VrnScriptVM* vm, T a, T b, bool remainder)
{
    // Floats need no zero test because the division yields an infinity or NaN instead of trapping.
    // The remainder flag is irrelevant here, since OPMOD is only instantiated for int and unsigned
    // operands.
    if constexpr (std::is_same_v<T, float>) {
        return a / b;
    } else {
        // The test must come before the division, because integer division by zero is undefined in
        // C++. Both operands are already popped by now, and the returned 0 is pushed by Binary, so
        // the stack stays balanced.
        if (b == 0) {
            vm->RuntimeError("integer %s by zero gives 0\n", remainder ? "remainder" : "division");
            return 0;
        }
        // Only the signed case goes through helpers, as INT_MIN / -1 overflows with the plain
        // operator. An int mixed with an unsigned arrives here as unsigned: -1 % 10u is 4294967295
        // % 10, which is 5.
        if constexpr (std::is_same_v<T, int>)
            return remainder ? RemS32(a, b) : DivS32(a, b);
        else
            return remainder ? a % b : a / b;
    }
}

template <typename L, typename R> void OPMUL(VrnScriptVM* vm) { Arithmetic<L, R>(vm, [](auto a, auto b) { return Product(a, b); }); }
template <typename L, typename R> void OPADD(VrnScriptVM* vm) { Arithmetic<L, R>(vm, [](auto a, auto b) { return Sum(a, b); }); }
template <typename L, typename R> void OPSUB(VrnScriptVM* vm) { Arithmetic<L, R>(vm, [](auto a, auto b) { return a - b; }); }
// The lambda captures the VM so that Divide can report a zero divisor.
template <typename L, typename R> void OPDIV(VrnScriptVM* vm) { Arithmetic<L, R>(vm, [vm](auto a, auto b) { return Divide(vm, a, b, false); }); }
template <typename L, typename R> void OPMOD(VrnScriptVM* vm) { Arithmetic<L, R>(vm, [vm](auto a, auto b) { return Divide(vm, a, b, true); }); }

// Shifts use Binary, not Arithmetic, so each operand reaches the helper with its own signedness.
// Promotion would turn a left operand of -8 into 4294967288 as soon as the count was unsigned.
template <typename L, typename R> void OPBSL(VrnScriptVM* vm) { Binary<L, R>(vm, &ShiftLeftBy<L, R>); }
template <typename L, typename R> void OPBSR(VrnScriptVM* vm) { Binary<L, R>(vm, &ShiftRightBy<L, R>); }

// Ordering: floats as floats, same signedness as such; an int against an
// unsigned counts as 0 when negative, then both compare unsigned.
template <typename L, typename R, typename Op>
void Ordering(VrnScriptVM* vm, Op op)
{
    // With -5 on the left and 0u on the right the comparison becomes 0 against 0, so "<" is false
    // and ">=" is true. A plain C++ comparison would have turned -5 into 4294967291 and made it
    // the larger value.
    Binary<L, R>(vm, [op](L l, R r) {
        if constexpr (std::is_same_v<L, R>) {
            return op(l, r);
        } else {
            auto asUnsigned = [](auto v) { return IsNegative(v) ? 0u : static_cast<unsigned int>(v); };
            return op(asUnsigned(l), asUnsigned(r));
        }
    });
}

template <typename L, typename R> void OPLT(VrnScriptVM* vm) { Ordering<L, R>(vm, [](auto a, auto b) { return a < b; }); }
template <typename L, typename R> void OPLTEQ(VrnScriptVM* vm) { Ordering<L, R>(vm, [](auto a, auto b) { return a <= b; }); }
template <typename L, typename R> void OPGT(VrnScriptVM* vm) { Ordering<L, R>(vm, [](auto a, auto b) { return a > b; }); }
template <typename L, typename R> void OPGTEQ(VrnScriptVM* vm) { Ordering<L, R>(vm, [](auto a, auto b) { return a >= b; }); }

// Bitwise operators read ints; a float left operand of "&" is truncated.
int AsInt(int v) { return v; }
int AsInt(float v) { return ScriptFloatToInt(v); }

// Popping the left side as L leaves the float conversion to AsInt, so 6.9 & 3 becomes 6 & 3 and
// gives 2. The right side is read as an int in both instances the table uses.
template <typename L, typename R> void OPAND(VrnScriptVM* vm) { Binary<L, R>(vm, [](L a, R b) { return AsInt(a) & b; }); }
template <typename L, typename R> void OPXOR(VrnScriptVM* vm) { Binary<L, R>(vm, [](L a, R b) { return a ^ b; }); }
template <typename L, typename R> void OPOR(VrnScriptVM* vm) { Binary<L, R>(vm, [](L a, R b) { return a | b; }); }

// The operand's text without a counted string for numbers: what PopString
// would give, formatted in place.
struct PoppedText {
    // Holds the popped string for as long as text may point into it. For numbers, text points at
    // this object's own number buffer, so a copied PoppedText would still refer to the original's
    // buffer; pass it by reference.
    VMValue string;
    char number[kScriptNumberTextSize];
    const char* text = "";
    uint32_t length = 0;
};

// Looks at the slot's actual type before popping, which lets one routine serve strings, numbers
// and null alike. Null becomes an empty text.
void PopText(VrnScriptVM* vm, PoppedText& out)
{
    const int top = vm->GetStackPointer() - 1;
    const VrnScriptVarType type = top >= 0 ? vm->GetStackType(top) : SCVT_NULL;
    // A length of -1 means that no case below formatted the operand, so it is still on the stack
    // and is left for PopString.
    int length = -1;
    switch (type) {
    case SCVT_NULL: vm->Pop<int>(); length = 0; out.number[0] = '\0'; break;
    case SCVT_FLOAT: length = FormatScriptNumber(out.number, vm->Pop<float>()); break;
    case SCVT_INT: length = FormatScriptNumber(out.number, vm->Pop<int>()); break;
    case SCVT_UINT: length = FormatScriptNumber(out.number, vm->Pop<unsigned int>()); break;
    default: break;
    }
    if (length >= 0) {
        out.text = out.number;
        out.length = static_cast<uint32_t>(length);
        return;
    }
    // The string is stored in out before its text pointer is taken, so the characters outlive this
    // function and stay valid while the caller's PoppedText exists.
    out.string = vm->PopString();
    out.text = ScriptText(out.string);
    out.length = static_cast<uint32_t>(std::strlen(out.text));
}

template <typename T>
void PopAsText(VrnScriptVM* vm, PoppedText& out)
{
    // A numeric T comes from the operator table, which already matched the slot's type, so the
    // type switch is skipped. The const char* case stands for "inspect the slot" and also covers
    // null.
    if constexpr (std::is_same_v<T, const char*>) {
        PopText(vm, out);
    } else {
        out.length = static_cast<uint32_t>(FormatScriptNumber(out.number, vm->Pop<T>()));
        out.text = out.number;
    }
}

// Left text followed by right text, as a new counted string.
template <typename L, typename R>
void Concatenate(VrnScriptVM* vm)
{
    // Both operands live in these locals until the joined string has been built, since the text
    // pointers refer to storage they hold. With "x" on the left and 5 on the right, "5" is popped
    // first, but the left text still leads and gives "x5".
    PoppedText right;
    PoppedText left;
    PopAsText<R>(vm, right);
    PopAsText<L>(vm, left);
    const VMValue joined = NewScriptConcat(left.text, left.length, right.text, right.length);
    vm->Push(joined);
}

void OPADDSS(VrnScriptVM* vm) { Concatenate<const char*, const char*>(vm); }
template <typename L> void OPADDnS(VrnScriptVM* vm) { Concatenate<L, const char*>(vm); }
template <typename R> void OPADDSn(VrnScriptVM* vm) { Concatenate<const char*, R>(vm); }

template <bool kEqual, typename L, typename R>
void Equality(VrnScriptVM* vm)
{
    // Only the left type selects the text comparison, and PopText then checks each slot itself, so
    // the single string instance also handles a number on either side. The number is compared in
    // its formatted form: 5 equals "5" but not "05".
    if constexpr (std::is_same_v<L, const char*>) {
        PoppedText right;
        PoppedText left;
        PopText(vm, right);
        PopText(vm, left);
        vm->PushInt((std::strcmp(left.text, right.text) == 0) == kEqual);
    } else {
        // Comparing the outcome with kEqual inverts it for "!=". A NaN operand makes a == b false,
        // so "==" gives 0 and "!=" gives 1.
        Binary<L, R>(vm, [](L a, R b) { return (a == b) == kEqual; });
    }
}

template <typename L, typename R> void OPEQ(VrnScriptVM* vm) { Equality<true, L, R>(vm); }
template <typename L, typename R> void OPNEQ(VrnScriptVM* vm) { Equality<false, L, R>(vm); }

// Both operands are already on the stack, so there is no short-circuit at this point; both are
// popped whatever the left one holds.
void OPLOGAND(VrnScriptVM* vm) { Binary<int, int>(vm, [](int a, int b) { return a != 0 && b != 0; }); }
void OPLOGOR(VrnScriptVM* vm) { Binary<int, int>(vm, [](int a, int b) { return a != 0 || b != 0; }); }

// Lets the constant-result routines take operands of differing types without converting them. Two
// slots leave and the caller pushes one, which keeps the stack depth right for a binary operator.
void DiscardTwo(VrnScriptVM* vm)
{
    vm->Pop<VMValue>();
    vm->Pop<VMValue>();
}

void OPTRU(VrnScriptVM* vm) { DiscardTwo(vm); vm->PushInt(1); }
void OPNTRU(VrnScriptVM* vm) { DiscardTwo(vm); vm->PushInt(0); }
void OPNULL(VrnScriptVM* vm) { DiscardTwo(vm); vm->PushNull(); }

// Leaves the operand in place as its own result. That is correct only for one-operand entries; in
// the binary table it would leave one slot too many.
void OPNOP(VrnScriptVM*) {}

template <typename T>
void OPUNM(VrnScriptVM* vm)
{
    // Integers are negated in unsigned arithmetic, so INT_MIN wraps to itself instead of
    // overflowing, and unsigned 1 becomes 4294967295. For floats, subtracting from 0.0f turns zero
    // into +0 where a unary minus would give -0.
    const T v = vm->Pop<T>();
    if constexpr (std::is_same_v<T, float>)
        PushNumber(vm, 0.0f - v);
    else
        PushNumber(vm, static_cast<T>(0u - static_cast<unsigned int>(v)));
}

template <typename T>
void OPBNOT(VrnScriptVM* vm)
{
    // The result is an int whatever the operand type was. Null uses the unsigned instance, reads
    // as 0 and gives -1.
    const T v = vm->Pop<T>();
    if constexpr (std::is_same_v<T, float>)
        vm->PushInt(~ScriptFloatToInt(v));
    else
        vm->PushInt(static_cast<int>(~static_cast<unsigned int>(v)));
}

template <typename T>
void OPCT(VrnScriptVM* vm)
{
    // The conversion is done by the typed pop; pushing the value straight back gives the slot its
    // new type.
    if constexpr (std::is_same_v<T, const char*>) {
        VMValue v = vm->PopString();
        vm->Push(v);
    } else {
        PushNumber(vm, vm->Pop<T>());
    }
}

void OPCTH(VrnScriptVM* vm)
{
    // The value must stay in this local until the hash is done, because text points into it. The
    // hash covers the bytes up to the terminator and is pushed as an unsigned.
    VMValue v = vm->PopString();
    const char* text = ScriptText(v);
    vm->PushUInt(vornhash(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(std::strlen(text)),
                          kVornHashInitial));
}

void OPLNOT(VrnScriptVM* vm) { vm->PushInt(vm->PopTruth() ? 0 : 1); }

// Table building. Grids below are written as the language rules read: rows
// are the LEFT operand's column, columns the RIGHT operand's.
using f = float;
using i = int;
using u = unsigned int;
using s = const char*;
// Marks a pairing the language does not allow. EvaluateOperator turns it into a runtime error and
// a null result.
constexpr OperatorFn _ = nullptr;
constexpr int kColumns = VrnScriptVM::kNumOperandColumns;

// Wraps the array in a struct because a C++ function cannot return an array, and the grids are
// built by constexpr functions.
struct GridBox {
    OperatorFn cells[kColumns][kColumns];
};

// A family of two-operand routines, one instance per pair of operand types.
#define VRN_SCRIPT_FAMILY(tag, routine)                       \
    struct tag {                                              \
        template <typename L, typename R>                     \
        static constexpr OperatorFn fn = &routine<L, R>;      \
    };
// A function template cannot be passed as a template argument, so each tag struct carries one. The
// grid builders can then pick instances with F::fn<L, R>.
VRN_SCRIPT_FAMILY(Mul, OPMUL)
VRN_SCRIPT_FAMILY(Div, OPDIV)
VRN_SCRIPT_FAMILY(Sub, OPSUB)
VRN_SCRIPT_FAMILY(Add, OPADD)
VRN_SCRIPT_FAMILY(Mod, OPMOD)
VRN_SCRIPT_FAMILY(Shl, OPBSL)
VRN_SCRIPT_FAMILY(Shr, OPBSR)
VRN_SCRIPT_FAMILY(Lt, OPLT)
VRN_SCRIPT_FAMILY(LtEq, OPLTEQ)
VRN_SCRIPT_FAMILY(Gt, OPGT)
VRN_SCRIPT_FAMILY(GtEq, OPGTEQ)
#undef VRN_SCRIPT_FAMILY

// Arithmetic and ordering: a float wins, int with unsigned keeps each side's
// signedness in a mixed routine, null reads as 0 of the other side's type.
// `uintNull` is the routine for an unsigned left and a null right.
template <typename F>
constexpr GridBox NumericGrid(OperatorFn nullNull, OperatorFn uintNull)
{
    // Rows and columns run null, float, int, unsigned, function pointer, string. The
    // null-with-null cell is a parameter because its answer depends on the operator: arithmetic
    // gives null, "<" gives 0 and "<=" gives 1.
    return {{
        {nullNull, F::template fn<f, f>, F::template fn<i, i>, F::template fn<u, u>, _, _},
        {F::template fn<f, f>, F::template fn<f, f>, F::template fn<f, f>, F::template fn<f, f>, _, _},
        {F::template fn<i, i>, F::template fn<f, f>, F::template fn<i, i>, F::template fn<i, u>, _, _},
        {uintNull, F::template fn<f, f>, F::template fn<u, i>, F::template fn<u, u>, _, _},
        {_, _, _, _, _, _},
        {_, _, _, _, _, _},
    }};
}

// Remainder and shifts never use floats: a float reads as int.
template <typename F>
constexpr GridBox IntegerGrid(OperatorFn floatUint, OperatorFn uintFloat)
{
    // The two parameters fill the cells where a float meets an unsigned. Remainder and shift left
    // keep the unsigned side unsigned there, while shift right passes the int routine for both
    // cells.
    return {{
        {&OPNULL, F::template fn<i, i>, F::template fn<i, i>, F::template fn<u, u>, _, _},
        {F::template fn<i, i>, F::template fn<i, i>, F::template fn<i, i>, floatUint, _, _},
        {F::template fn<i, i>, F::template fn<i, i>, F::template fn<i, i>, F::template fn<i, u>, _, _},
        {F::template fn<u, u>, uintFloat, F::template fn<u, i>, F::template fn<u, u>, _, _},
        {_, _, _, _, _, _},
        {_, _, _, _, _, _},
    }};
}

// Equality: null equals only null, numbers by value (raw bits for an int and
// unsigned mix), a string against a string or number as texts, function
// pointers only with each other; every other pairing gives `differ`.
constexpr GridBox EqualityGrid(bool equal)
{
    // OPTRU pushes 1 and OPNTRU pushes 0, so swapping them is all "!=" needs for the constant
    // cells.
    const OperatorFn same = equal ? &OPTRU : &OPNTRU;
    const OperatorFn differ = equal ? &OPNTRU : &OPTRU;
    const OperatorFn ff = equal ? &OPEQ<f, f> : &OPNEQ<f, f>;
    const OperatorFn ii = equal ? &OPEQ<i, i> : &OPNEQ<i, i>;
    const OperatorFn uu = equal ? &OPEQ<u, u> : &OPNEQ<u, u>;
    const OperatorFn ss = equal ? &OPEQ<s, s> : &OPNEQ<s, s>;
    // A mixed int and unsigned pair may use either integer routine, as both compare the same 32
    // bits: -1 == 4294967295u is true. Null against a string lands on differ, so null == "" is
    // false even though null concatenates as an empty text.
    return {{
        {same, differ, differ, differ, differ, differ},
        {differ, ff, ff, ff, differ, ss},
        {differ, ff, ii, ii, differ, ss},
        {differ, ff, uu, uu, differ, ss},
        {differ, differ, differ, differ, ii, differ},
        {differ, ss, ss, ss, differ, ss},
    }};
}

constexpr GridBox BitwiseGrid(OperatorFn ii, OperatorFn floatLeft)
{
    // Apart from null with null, which stays null, the operands are combined as ints and unsigned
    // inputs give an int result. A separate float row exists because "&" converts its left float
    // through AsInt.
    return {{
        {&OPNULL, ii, ii, ii, _, _},
        {ii, floatLeft, floatLeft, floatLeft, _, _},
        {ii, ii, ii, ii, _, _},
        {ii, ii, ii, ii, _, _},
        {_, _, _, _, _, _},
        {_, _, _, _, _, _},
    }};
}

constexpr GridBox PlusGrid()
{
    // The numeric part comes from the shared grid; only the string row and column, index 5, are
    // filled in afterwards.
    GridBox g = NumericGrid<Add>(&OPNULL, &OPADD<u, u>);
    // Indexed by the type of the other operand. Null takes the const char* instance, whose PopText
    // reads it as empty, so null + "a" is "a". A function pointer next to a string has no routine.
    const OperatorFn stringRight[kColumns - 1] = {&OPADDnS<s>, &OPADDnS<f>, &OPADDnS<i>, &OPADDnS<u>, _};
    const OperatorFn stringLeft[kColumns - 1] = {&OPADDSS, &OPADDSn<f>, &OPADDSn<i>, &OPADDSn<u>, _};
    for (int c = 0; c < kColumns - 1; ++c) {
        g.cells[c][5] = stringRight[c];
        g.cells[5][c] = stringLeft[c];
    }
    // The loops stop short of the corner shared by the string row and column, so it is set here.
    g.cells[5][5] = &OPADDSS;
    return g;
}

constexpr GridBox LogicalGrid(bool orOperator)
{
    const OperatorFn fn = orOperator ? &OPLOGOR : &OPLOGAND;
    // "&&" with a null operand is false outright; "||" of two nulls too.
    const OperatorFn withNull = orOperator ? fn : &OPNTRU;
    // With "||" a single null goes to the ordinary routine and reads as 0, so null || 3 gives 1.
    // The string row is not mirrored: a string on the left of "&&" with null on the right gives 0,
    // but the reverse order has no routine.
    return {{
        {&OPNTRU, withNull, withNull, withNull, _, _},
        {withNull, fn, fn, fn, _, _},
        {withNull, fn, fn, fn, _, _},
        {withNull, fn, fn, fn, _, _},
        {_, _, _, _, _, _},
        {orOperator ? _ : &OPNTRU, _, _, _, _, _},
    }};
}

// Entries are found by id minus OPID_SINGLEOP_END, so their order must follow the operator
// enumeration. A missing entry would still compile and leave null cells at the end. Multiplication
// passes the int routine as uintNull, so unsigned * null gives an int 0, while null * unsigned
// gives an unsigned 0.
constexpr GridBox kBinaryGrids[OPID_NUM_OPERATORS - OPID_SINGLEOP_END] = {
    NumericGrid<Mul>(&OPNULL, &OPMUL<i, i>),   // OPID_MUL
    NumericGrid<Div>(&OPNULL, &OPDIV<u, u>),   // OPID_DIV
    IntegerGrid<Mod>(&OPMOD<i, u>, &OPMOD<u, i>), // OPID_MOD
    PlusGrid(),                                    // OPID_PLUS
    NumericGrid<Sub>(&OPNULL, &OPSUB<u, u>),   // OPID_MINUS
    IntegerGrid<Shl>(&OPBSL<i, u>, &OPBSL<u, i>), // OPID_SHIFT_LEFT
    IntegerGrid<Shr>(&OPBSR<i, i>, &OPBSR<i, i>), // OPID_SHIFT_RIGHT
    NumericGrid<Lt>(&OPNTRU, &OPLT<u, u>),     // OPID_LT
    NumericGrid<LtEq>(&OPTRU, &OPLTEQ<u, u>),  // OPID_LTEQ
    NumericGrid<Gt>(&OPNTRU, &OPGT<u, u>),     // OPID_GT
    NumericGrid<GtEq>(&OPTRU, &OPGTEQ<u, u>),  // OPID_GTEQ
    EqualityGrid(true),                            // OPID_EQ
    EqualityGrid(false),                           // OPID_NEQ
    BitwiseGrid(&OPAND<i, i>, &OPAND<f, i>),       // OPID_BIN_AND
    BitwiseGrid(&OPXOR<i, i>, &OPXOR<i, i>),       // OPID_BIN_XOR
    BitwiseGrid(&OPOR<i, i>, &OPOR<i, i>),         // OPID_BIN_OR
    LogicalGrid(false),                            // OPID_LOG_AND
    LogicalGrid(true),                             // OPID_LOG_OR
};

} // namespace

// Rows are indexed directly by operator id and columns by OperandColumn, so both orders must match
// the enumerations. A cast to the type already held is a no-op, and the hash cast leaves numbers
// and null as they are. Unary plus has no routine, so on built-in types it ends in the error path.
const OperatorFn VrnScriptVM::m_sOperatorTable_SO[OPID_SINGLEOP_END][kNumOperandColumns] = {
    // null             float              int                uint               funcptr string
    {_, _, _, _, _, _},                                                                                  // OPID_UN_PLUS
    {&OPNOP, &OPUNM<f>, &OPUNM<i>, &OPUNM<u>, _, _},                                                     // OPID_UN_MINUS
    {&OPCT<f>, &OPNOP, &OPCT<f>, &OPCT<f>, _, &OPCT<f>},                                                 // OPID_CT_F
    {&OPCT<i>, &OPCT<i>, &OPNOP, &OPCT<i>, _, &OPCT<i>},                                                 // OPID_CT_I
    {&OPCT<u>, &OPCT<u>, &OPCT<u>, &OPNOP, _, &OPCT<u>},                                                 // OPID_CT_UI
    {&OPCT<s>, &OPCT<s>, &OPCT<s>, &OPCT<s>, _, &OPNOP},                                                 // OPID_CT_S
    {&OPNOP, &OPNOP, &OPNOP, &OPNOP, _, &OPCTH},                                                         // OPID_CT_H
    {&OPLNOT, &OPLNOT, &OPLNOT, &OPLNOT, _, &OPLNOT},                                                    // OPID_LOG_NOT
    {&OPBNOT<u>, &OPBNOT<f>, &OPBNOT<i>, &OPBNOT<u>, _, _},                                              // OPID_BIN_NOT
};

namespace {

struct BinaryTable {
    OperatorFn cells[OPID_NUM_OPERATORS - OPID_SINGLEOP_END][kColumns][kColumns];
};

// The interpreter finds the right operand on top, so the table is indexed
// [right][left]: transpose the grids once, at compile time.
constexpr int kNumBinaryOperators = OPID_NUM_OPERATORS - OPID_SINGLEOP_END;

// For a string on the left (5) and an int on the right (2), the grid cell [5][2] moves to [2][5].
constexpr BinaryTable Transposed()
{
    BinaryTable t{};
    for (int op = 0; op < kNumBinaryOperators; ++op)
        for (int l = 0; l < kColumns; ++l)
            for (int r = 0; r < kColumns; ++r)
                t.cells[op][r][l] = kBinaryGrids[op].cells[l][r];
    return t;
}

constexpr BinaryTable kBinaryTable = Transposed();

} // namespace

// Binds to the table without copying it, so the array shape in BinaryTable has to stay identical
// to BinaryOperatorTable.
const VrnScriptVM::BinaryOperatorTable& VrnScriptVM::m_sOperatorTable = kBinaryTable.cells;

namespace {

// An int and an unsigned operand (either way round) or two unsigned ones,
// as their routines give them: L and R are the operands' types.
template <typename L, typename R>
bool UnsignedBinary(VrnScriptMathOperatorID id, L a, R b, VrnScriptVM::VMStackElement& out, uint8_t& type)
{
    // Works on values only and returns false when it has no answer: a zero divisor or an operator
    // without a case. The caller must then ignore out and type. kLeftType is the result type of a
    // shift, so an int shifted by an unsigned stays an int.
    constexpr uint8_t kLeftType = std::is_same_v<L, int> ? SCVT_INT : SCVT_UINT;
    const auto ua = static_cast<unsigned int>(a);
    const auto ub = static_cast<unsigned int>(b);
    // Ordering reads a negative int as 0.
    const unsigned int oa = IsNegative(a) ? 0u : ua;
    const unsigned int ob = IsNegative(b) ? 0u : ub;
    int truth;
    switch (id) {
    case OPID_MUL: out.valu = ua * ub; type = SCVT_UINT; return true;
    case OPID_DIV:
    case OPID_MOD:
        if (ub == 0)
            return false; // the routine reports it
        out.valu = id == OPID_DIV ? ua / ub : ua % ub;
        type = SCVT_UINT;
        return true;
    case OPID_PLUS: out.valu = ua + ub; type = SCVT_UINT; return true;
    case OPID_MINUS: out.valu = ua - ub; type = SCVT_UINT; return true;
    // Shifts keep the left operand's type.
    case OPID_SHIFT_LEFT: out.valu = static_cast<unsigned int>(ShiftLeftBy(a, b)); type = kLeftType; return true;
    // The original a and b are passed, not ua and ub, since the helper needs the operands' real
    // signedness.
    case OPID_SHIFT_RIGHT: out.valu = static_cast<unsigned int>(ShiftRightBy(a, b)); type = kLeftType; return true;
    // Comparisons only set truth and leave the switch; the shared tail stores it as an int. With
    // -5 < 0u, oa and ob are both 0 and the result is 0.
    case OPID_LT: truth = oa < ob; break;
    case OPID_LTEQ: truth = oa <= ob; break;
    case OPID_GT: truth = oa > ob; break;
    case OPID_GTEQ: truth = oa >= ob; break;
    // Equality and the bitwise operators read the bits.
    case OPID_EQ: truth = ua == ub; break;
    case OPID_NEQ: truth = ua != ub; break;
    // The bits are stored through valu but tagged as int, matching the int routines in the table:
    // a result with all bits set reads as -1.
    case OPID_BIN_AND: out.valu = ua & ub; type = SCVT_INT; return true;
    case OPID_BIN_XOR: out.valu = ua ^ ub; type = SCVT_INT; return true;
    case OPID_BIN_OR: out.valu = ua | ub; type = SCVT_INT; return true;
    case OPID_LOG_AND: truth = ua != 0 && ub != 0; break;
    case OPID_LOG_OR: truth = ua != 0 || ub != 0; break;
    default: return false;
    }
    out.vali = truth;
    type = SCVT_INT;
    return true;
}

} // namespace

script_operators::BinaryResult script_operators::MixedBinary(VrnScriptMathOperatorID id, VrnScriptVM::VMStackElement l,
                                                              uint8_t lt, VrnScriptVM::VMStackElement r, uint8_t rt)
{
    // The result starts as a copy of the left operand and its type; these mean something as an
    // answer only once ok has been set to true.
    BinaryResult result{l, lt};
    switch (TypePair(static_cast<VrnScriptVarType>(lt), static_cast<VrnScriptVarType>(rt))) {
    // Each mixed pair needs its own case because the type decides which member of the stack
    // element may be read. Int with int and float with float have no case and fall through to the
    // null check, which rejects them.
    case TypePair(SCVT_INT, SCVT_FLOAT):
        result.ok = FloatBinary(id, static_cast<float>(l.vali), r.valf, result.value, result.type);
        return result;
    case TypePair(SCVT_FLOAT, SCVT_INT):
        result.ok = FloatBinary(id, l.valf, static_cast<float>(r.vali), result.value, result.type);
        return result;
    case TypePair(SCVT_INT, SCVT_UINT):
        result.ok = UnsignedBinary(id, l.vali, r.valu, result.value, result.type);
        return result;
    case TypePair(SCVT_UINT, SCVT_INT):
        result.ok = UnsignedBinary(id, l.valu, r.vali, result.value, result.type);
        return result;
    case TypePair(SCVT_UINT, SCVT_UINT):
        result.ok = UnsignedBinary(id, l.valu, r.valu, result.value, result.type);
        return result;
    default: break;
    }
    // A null equals only a null; no number is one.
    const bool numberOrNull = lt <= SCVT_UINT && rt <= SCVT_UINT;
    // Relies on null, float, int and unsigned being the lowest type values. What passes is "==" or
    // "!=" with at least one null and otherwise a number.
    if ((id != OPID_EQ && id != OPID_NEQ) || !numberOrNull || (lt != SCVT_NULL && rt != SCVT_NULL))
        return result;
    // Two nulls make the types equal. For null == 0 this is false == true, giving 0; for null != 0
    // it is false == false, giving 1.
    result.value.vali = (lt == rt) == (id == OPID_EQ);
    result.type = SCVT_INT;
    result.ok = true;
    return result;
}

namespace {

// Column of a built-in type in the routine tables; -1 for a type without one.
int OperandColumn(VrnScriptVarType type)
{
    // The type value doubles as the table column, so the type enumeration up to SCVT_STRING must
    // keep the column order. Constant strings share the string column, and callers must test for
    // -1 before indexing.
    if (type <= SCVT_STRING)
        return static_cast<int>(type);
    return type == SCVT_CONSTSTRING ? static_cast<int>(SCVT_STRING) : -1;
}

} // namespace

const operatorInfo* VrnScriptVM::GetMathOperatorInfo(VrnScriptMathOperatorID id)
{
    return id < OPID_NUM_OPERATORS ? &ms_opInfos[id] : nullptr;
}

bool VrnScriptVM::PopTruth()
{
    // The value is popped whole, so a string or native object stays held by v while its contents
    // are tested.
    const VMValue v = Pop<VMValue>();
    switch (v.m_type) {
    case SCVT_NULL: return false;
    // 0.5 and NaN count as true, while both zeros are false.
    case SCVT_FLOAT: return v.m_data.valf != 0.0f;
    case SCVT_INT:
    case SCVT_UINT:
    case SCVT_FUNCPTR: return v.m_data.valu != 0;
    case SCVT_STRING:
    // Only the empty string is false, so "0" is true.
    case SCVT_CONSTSTRING: return v.m_data.vals.get()[0] != '\0';
    default: {
        const VrnScriptVM_TypeHandler* h = GetTypeHandler(v.m_type);
        return h != nullptr && h->CheckNonNull(v.m_data);
    }
    }
}

// Once the id is accepted, each path removes the operands and leaves one result, with null
// standing in on failure. An unknown id is reported and leaves the stack as it was.
void VrnScriptVM::EvaluateOperator(VrnScriptMathOperatorID id)
{
    if (id >= OPID_NUM_OPERATORS) {
        RuntimeError("unknown operator %u\n", static_cast<unsigned>(id));
        return;
    }
    const char* opName = ms_opInfos[id].name;
    const int operands = id < OPID_SINGLEOP_END ? 1 : 2;
    // Built-in types (below the collections) never have a handler.
    auto handlerOf = [](VrnScriptVarType type) { return type >= SCVT_SARRAY ? GetTypeHandler(type) : nullptr; };
    // Whatever is there, no slot or one, is dropped before null is pushed, so the expression still
    // yields exactly one value.
    if (m_sp < operands) {
        RuntimeError("cannot evaluate %s: missing operand\n", opName);
        ReleaseTopSlots(m_sp);
        PushNull();
        return;
    }

    if (operands == 1) {
        const VrnScriptVarType type = GetStackType(m_sp - 1);
        if (const VrnScriptVM_TypeHandler* h = handlerOf(type)) {
            // Casts of native objects are settled here and never reach the handler's
            // DoMathsUnaryOp. The hash cast has no conversion for them and gives null.
            switch (id) {
            case OPID_CT_F: OPCT<f>(this); return;
            case OPID_CT_I: OPCT<i>(this); return;
            case OPID_CT_UI: OPCT<u>(this); return;
            case OPID_CT_S: OPCT<s>(this); return;
            case OPID_CT_H: ReleaseTopSlots(1); PushNull(); return;
            default: break;
            }
            // Popping into a local keeps the object held while the handler runs. The type was read
            // earlier, so the error message can still name it.
            const VMValue operand = Pop<VMValue>();
            VMValue result;
            if (!h->DoMathsUnaryOp(this, id, operand, &result)) {
                RuntimeError("cannot evaluate %s%s\n", opName, GetTypeName(type));
                // Clears anything the handler may have written to result before it refused.
                result = null;
            }
            Push(result);
            return;
        }
        const int column = OperandColumn(type);
        const OperatorFn fn = column >= 0 ? m_sOperatorTable_SO[id][column] : nullptr;
        if (fn == nullptr) {
            RuntimeError("cannot evaluate %s%s\n", opName, GetTypeName(type));
            // No routine has run, so the operand is still on the stack and must be removed before
            // null takes its place.
            ReleaseTopSlots(1);
            PushNull();
            return;
        }
        fn(this);
        return;
    }

    const VrnScriptVarType rightType = GetStackType(m_sp - 1);
    const VrnScriptVarType leftType = GetStackType(m_sp - 2);
    const VrnScriptVM_TypeHandler* lh = handlerOf(leftType);
    // The left operand's handler takes precedence, and the right one is looked up only when the
    // left has none. If the left handler refuses, the right one is not tried.
    const VrnScriptVM_TypeHandler* rh = lh == nullptr ? handlerOf(rightType) : nullptr;
    if (lh != nullptr || rh != nullptr) {
        const VMValue right = Pop<VMValue>();
        const VMValue left = Pop<VMValue>();
        VMValue result;
        const bool done = lh != nullptr ? lh->DoMathsBinOpLHS(this, id, left, right, &result)
                                        : rh->DoMathsBinOpRHS(this, id, left, right, &result);
        if (!done) {
            RuntimeError("cannot evaluate %s%s%s\n", GetTypeName(leftType), opName, GetTypeName(rightType));
            result = null;
        }
        Push(result);
        return;
    }
    const int r = OperandColumn(rightType);
    const int l = OperandColumn(leftType);
    // The right column comes first in the index. For 1 - 2.5, r is 1 (float) and l is 2 (int),
    // which selects OPSUB<f, f> and pushes -1.5. The sign tests must precede the lookup because -1
    // marks a type without a column.
    const OperatorFn fn = r >= 0 && l >= 0 ? m_sOperatorTable[id - OPID_SINGLEOP_END][r][l] : nullptr;
    if (fn == nullptr) {
        RuntimeError("cannot evaluate %s%s%s\n", GetTypeName(leftType), opName, GetTypeName(rightType));
        ReleaseTopSlots(2);
        PushNull();
        return;
    }
    fn(this);
}
