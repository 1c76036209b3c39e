/*
 * Pins down what the script operators give for their operand types and values. Operands go on a
 * TestVM's stack, EvaluateOperator replaces them with one result, and the test pops that and
 * compares it with a table row. The grids give the result type for every pair of sample types, the
 * case tables exact values at the edges. Undefined pairs must leave null and print a diagnostic.
 * The table-driven sweeps also compare the script heap's use before and after, so a reference
 * leaked by an operator shows up. The last test holds the operator info table to the same
 * behaviour.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ScriptTestVM.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVM_TypeHandler.h"

using VMValue = VrnScriptVM::VMValue;
using VMStackElement = VrnScriptVM::VMStackElement;

namespace {

// One sample of each built-in type, in operand-column order, then a constant
// string, which must behave as the string column.
const Val kSamples[] = {Val::N(), Val::F(2.5f), Val::I(-7), Val::U(3), Val::P(0x1234), Val::S("12"), Val::C("12")};

// Result type of each operator for each pair of operand types, as the
// language's typing rules give them: rows are the left operand (null, float,
// int, uint, funcptr, string), columns the right one. n f i u s name the
// result's type; '-' marks a pair the language does not define, which
// reports and leaves null.
struct BinaryGrid {
    VrnScriptMathOperatorID id;
    // Each string is indexed by the right operand's column. For OPID_DIV, uint by float is
    // rows[3][1], the f in "ufuu--", so the result is a float.
    const char* rows[6];
};

// The grids are not symmetric, and similar operators differ. A uint times null is an int, but a
// uint divided by null is a uint. OPID_MOD makes integers of floats. A uint shifted right by a
// float is an int, shifted left it stays a uint. A string on the left of OPID_LOG_AND is defined
// just for a null on the right. Evening out a row would make it disagree with the operators.
const BinaryGrid kBinaryGrids[] = {
    {OPID_MUL, {"nfiu--", "ffff--", "ifiu--", "ifuu--", "------", "------"}},
    {OPID_DIV, {"nfiu--", "ffff--", "ifiu--", "ufuu--", "------", "------"}},
    {OPID_MOD, {"niiu--", "iiiu--", "iiiu--", "uuuu--", "------", "------"}},
    {OPID_PLUS, {"nfiu-s", "ffff-s", "ifiu-s", "ufuu-s", "------", "ssss-s"}},
    {OPID_MINUS, {"nfiu--", "ffff--", "ifiu--", "ufuu--", "------", "------"}},
    {OPID_SHIFT_LEFT, {"niiu--", "iiii--", "iiii--", "uuuu--", "------", "------"}},
    {OPID_SHIFT_RIGHT, {"niiu--", "iiii--", "iiii--", "uiuu--", "------", "------"}},
    {OPID_LT, {"iiii--", "iiii--", "iiii--", "iiii--", "------", "------"}},
    {OPID_LTEQ, {"iiii--", "iiii--", "iiii--", "iiii--", "------", "------"}},
    {OPID_GT, {"iiii--", "iiii--", "iiii--", "iiii--", "------", "------"}},
    {OPID_GTEQ, {"iiii--", "iiii--", "iiii--", "iiii--", "------", "------"}},
    {OPID_EQ, {"iiiiii", "iiiiii", "iiiiii", "iiiiii", "iiiiii", "iiiiii"}},
    {OPID_NEQ, {"iiiiii", "iiiiii", "iiiiii", "iiiiii", "iiiiii", "iiiiii"}},
    {OPID_BIN_AND, {"niii--", "iiii--", "iiii--", "iiii--", "------", "------"}},
    {OPID_BIN_XOR, {"niii--", "iiii--", "iiii--", "iiii--", "------", "------"}},
    {OPID_BIN_OR, {"niii--", "iiii--", "iiii--", "iiii--", "------", "------"}},
    {OPID_LOG_AND, {"iiii--", "iiii--", "iiii--", "iiii--", "------", "i-----"}},
    {OPID_LOG_OR, {"iiii--", "iiii--", "iiii--", "iiii--", "------", "------"}},
};

// The same for the one-operand operators, by operand column.
const struct {
    VrnScriptMathOperatorID id;
    // Indexed by the single operand's column. The dashes of OPID_UN_PLUS mean that it is defined
    // for no type.
    const char* row;
} kUnaryRows[] = {
    {OPID_UN_PLUS, "------"},  {OPID_UN_MINUS, "nfiu--"}, {OPID_CT_F, "ffff-f"},
    {OPID_CT_I, "iiii-i"},     {OPID_CT_UI, "uuuu-u"},    {OPID_CT_S, "ssss-s"},
    {OPID_CT_H, "nfiu-u"},     {OPID_LOG_NOT, "iiii-i"},  {OPID_BIN_NOT, "iiii--"},
};

VrnScriptVarType TypeOfLetter(char c)
{
    // Both 'n' and '-' end up as null here; ExpectResultType tells them apart by the diagnostic.
    switch (c) {
    case 'f': return SCVT_FLOAT;
    case 'i': return SCVT_INT;
    case 'u': return SCVT_UINT;
    case 's': return SCVT_STRING;
    default: return SCVT_NULL;
    }
}

void ExpectResultType(TestVM& vm, char want, const std::string& what)
{
    SCOPED_TRACE(what);
    // An ASSERT leaves this helper but not the calling loop, and it skips the pop and the clearing
    // below, so one failure here can upset the cases after it.
    ASSERT_EQ(vm.GetStackPointer(), 1);
    const VMValue result = vm.Pop<VMValue>();
    const bool undefined = want == '-';
    // The null result alone is not enough: null times null is 'n' and must be silent, null times a
    // function pointer is '-' and must report.
    EXPECT_EQ(vm.Printed("cannot evaluate"), undefined);
    // A string result may be counted or constant, so either type passes.
    if (want == 's') {
        EXPECT_TRUE(IsStringType(result.m_type)) << Describe(result);
    } else {
        EXPECT_EQ(result.m_type, TypeOfLetter(want)) << Describe(result);
    }
    // Diagnostics pile up in m_printed, so an old report would be taken for one of the next case.
    vm.m_printed.clear();
}

// Sample 6 is the constant string, which shares column 5 with the counted one; the other samples
// are their own columns.
int Column(int sample) { return sample < 6 ? sample : 5; }

TEST(ScriptOperators, EveryPairOfTypesFollowsTheTypingRules)
{
    const uint32_t before = ScriptHeapUsed();
    {
        // The inner scope ends the VM and the value maker before the heap is measured again, so
        // what they still hold is not taken for a leak.
        TestVM vm;
        ValueMaker make;
        for (const BinaryGrid& grid : kBinaryGrids)
            for (int l = 0; l < 7; ++l)
                for (int r = 0; r < 7; ++r) {
                    vm.Push(make.Make(kSamples[l]));
                    vm.Push(make.Make(kSamples[r]));
                    vm.EvaluateOperator(grid.id);
                    ExpectResultType(vm, grid.rows[Column(l)][Column(r)],
                                     std::string(VrnScriptVM::GetMathOperatorInfo(grid.id)->name) + " " +
                                         std::to_string(l) + "," + std::to_string(r));
                }
        for (const auto& unary : kUnaryRows)
            for (int c = 0; c < 7; ++c) {
                vm.Push(make.Make(kSamples[c]));
                vm.EvaluateOperator(unary.id);
                ExpectResultType(vm, unary.row[Column(c)],
                                 std::string(VrnScriptVM::GetMathOperatorInfo(unary.id)->name) + " " +
                                     std::to_string(c));
            }
    }
    EXPECT_EQ(ScriptHeapUsed(), before); // every operand and result was released once
}

struct BinaryCase {
    VrnScriptMathOperatorID id;
    // left is pushed before right, so the operands 5 and 7 of OPID_MINUS mean 5 - 7.
    Val left, right, result;
};

// An operand in these tables, never an expected result. NaN is unequal to itself, so OPID_EQ on
// two of them gives 0 and OPID_NEQ gives 1.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The one int whose negation does not fit. Negating it or dividing it by -1 overflows in C++, and
// the tables expect it to wrap to itself.
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// A negative shift count shifts the other way, so 16 << -2 is 4. The other counts behave as if
// taken modulo 64: 1 << 32 is 0, yet 1 << 65 is 1 << 1, which is 2. Dividing an int by a uint is
// unsigned: -6 becomes 4294967290, and a third of that is 1431655763. The bitwise and the
// two-operand logical operators cut floats to integers, so 0.5 counts as 0 there.
const BinaryCase kBinaryCases[] = {
    // arithmetic and promotion
    {OPID_DIV, Val::I(7), Val::I(2), Val::I(3)},
    {OPID_DIV, Val::I(-7), Val::I(2), Val::I(-3)},
    {OPID_MOD, Val::I(-7), Val::I(2), Val::I(-1)},
    {OPID_DIV, Val::F(7.0f), Val::I(2), Val::F(3.5f)},
    {OPID_DIV, Val::I(-6), Val::U(3), Val::U(1431655763u)},
    {OPID_PLUS, Val::I(2147483647), Val::I(1), Val::I(kInt32Min)},
    {OPID_MINUS, Val::U(5), Val::I(7), Val::U(4294967294u)},
    {OPID_MOD, Val::I(7), Val::F(2.9f), Val::I(1)},
    {OPID_MUL, Val::U(5), Val::N(), Val::I(0)},
    {OPID_MUL, Val::N(), Val::U(5), Val::U(0)},
    {OPID_MUL, Val::F(1.5f), Val::C("2"), Val::N()},
    // division never traps
    {OPID_DIV, Val::I(5), Val::I(0), Val::I(0)},
    {OPID_MOD, Val::I(5), Val::I(0), Val::I(0)},
    {OPID_DIV, Val::U(5), Val::U(0), Val::U(0)},
    {OPID_MOD, Val::U(5), Val::N(), Val::U(0)},
    {OPID_DIV, Val::I(kInt32Min), Val::I(-1), Val::I(kInt32Min)},
    {OPID_MOD, Val::I(kInt32Min), Val::I(-1), Val::I(0)},
    // shifts
    {OPID_SHIFT_LEFT, Val::I(1), Val::I(31), Val::I(kInt32Min)},
    {OPID_SHIFT_RIGHT, Val::I(-8), Val::I(1), Val::I(-4)},
    {OPID_SHIFT_RIGHT, Val::U(2147483648u), Val::I(1), Val::U(1073741824u)},
    {OPID_SHIFT_LEFT, Val::I(1), Val::I(32), Val::I(0)},
    {OPID_SHIFT_LEFT, Val::I(1), Val::I(65), Val::I(2)},
    {OPID_SHIFT_RIGHT, Val::I(-1), Val::I(40), Val::I(-1)},
    {OPID_SHIFT_LEFT, Val::I(16), Val::I(-2), Val::I(4)},
    {OPID_SHIFT_RIGHT, Val::I(16), Val::I(-2), Val::I(64)},
    {OPID_SHIFT_LEFT, Val::U(0x80000000u), Val::I(-31), Val::U(1)},
    {OPID_SHIFT_RIGHT, Val::U(0x80000000u), Val::F(31.9f), Val::I(-1)},
    // ordering and equality
    {OPID_LT, Val::I(3), Val::F(2.5f), Val::I(0)},
    {OPID_LT, Val::I(-1), Val::U(1), Val::I(1)},
    {OPID_GT, Val::U(4000000000u), Val::I(-1), Val::I(1)},
    {OPID_LT, Val::I(-1), Val::U(0), Val::I(0)},
    {OPID_LT, Val::F(kNaN), Val::F(1.0f), Val::I(0)},
    {OPID_GT, Val::F(kNaN), Val::F(1.0f), Val::I(0)},
    {OPID_EQ, Val::F(kNaN), Val::F(kNaN), Val::I(0)},
    {OPID_NEQ, Val::F(kNaN), Val::F(kNaN), Val::I(1)},
    {OPID_EQ, Val::F(0.0f), Val::F(-0.0f), Val::I(1)},
    {OPID_LTEQ, Val::N(), Val::N(), Val::I(1)},
    {OPID_GT, Val::N(), Val::N(), Val::I(0)},
    {OPID_EQ, Val::N(), Val::N(), Val::I(1)},
    {OPID_EQ, Val::N(), Val::I(0), Val::I(0)},
    {OPID_EQ, Val::I(0), Val::N(), Val::I(0)},
    {OPID_EQ, Val::S("3"), Val::I(3), Val::I(1)},
    {OPID_EQ, Val::F(3.0f), Val::S("3"), Val::I(0)},
    {OPID_EQ, Val::S("abc"), Val::C("abc"), Val::I(1)},
    {OPID_NEQ, Val::S("abc"), Val::C("abc"), Val::I(0)},
    {OPID_EQ, Val::P(9), Val::P(9), Val::I(1)},
    {OPID_EQ, Val::P(9), Val::I(9), Val::I(0)},
    {OPID_EQ, Val::I(-1), Val::U(0xFFFFFFFFu), Val::I(1)},
    // bitwise and logical
    {OPID_BIN_AND, Val::I(6), Val::I(3), Val::I(2)},
    {OPID_BIN_AND, Val::F(6.9f), Val::I(3), Val::I(2)},
    {OPID_BIN_XOR, Val::I(6), Val::I(3), Val::I(5)},
    {OPID_BIN_OR, Val::I(6), Val::I(3), Val::I(7)},
    {OPID_LOG_AND, Val::F(0.5f), Val::I(1), Val::I(0)},
    {OPID_LOG_OR, Val::F(0.5f), Val::I(0), Val::I(0)},
    {OPID_LOG_AND, Val::I(2), Val::I(3), Val::I(1)},
    {OPID_LOG_OR, Val::I(0), Val::I(7), Val::I(1)},
    {OPID_LOG_AND, Val::S("s"), Val::N(), Val::I(0)},
    {OPID_LOG_AND, Val::N(), Val::S("s"), Val::N()},
    // concatenation
    {OPID_PLUS, Val::S("ab"), Val::I(5), Val::S("ab5")},
    {OPID_PLUS, Val::I(5), Val::C("ab"), Val::S("5ab")},
    {OPID_PLUS, Val::S("x"), Val::F(1.5f), Val::S("x1.50000")},
    {OPID_PLUS, Val::C("x"), Val::U(4294967295u), Val::S("x4294967295")},
    {OPID_PLUS, Val::S("ab"), Val::N(), Val::S("ab")},
    {OPID_PLUS, Val::N(), Val::C("abc"), Val::S("abc")},
    {OPID_PLUS, Val::N(), Val::N(), Val::N()},
    {OPID_PLUS, Val::S(""), Val::C(""), Val::S("")},
    {OPID_PLUS, Val::P(1), Val::I(2), Val::N()},
};

TEST(ScriptOperators, BinaryResults)
{
    const uint32_t before = ScriptHeapUsed();
    {
        TestVM vm;
        ValueMaker make;
        for (const BinaryCase& c : kBinaryCases) {
            vm.Push(make.Make(c.left));
            vm.Push(make.Make(c.right));
            vm.EvaluateOperator(c.id);
            // Stops the whole test, since a wrong depth would spoil the later cases on the same
            // stack.
            ASSERT_EQ(vm.GetStackPointer(), 1);
            const VMValue result = vm.Pop<VMValue>();
            EXPECT_TRUE(Matches(result, c.result))
                << VrnScriptVM::GetMathOperatorInfo(c.id)->name << " case " << (&c - kBinaryCases) << " gave "
                << Describe(result);
            // Joining with an empty or null side must not hand back a constant operand itself:
            // null + constant "abc" still gives a counted string.
            if (c.result.type == SCVT_STRING) {
                EXPECT_EQ(result.m_type, SCVT_STRING); // a new counted string
            }
        }
    }
    EXPECT_EQ(ScriptHeapUsed(), before);
}

TEST(ScriptOperators, ADivisionByZeroIsReported)
{
    TestVM vm;
    vm.PushInt(5);
    vm.PushInt(0);
    vm.EvaluateOperator(OPID_DIV);
    // The script goes on with 0 as the quotient, so the diagnostic is what tells the mistake from
    // a real 0.
    EXPECT_EQ(vm.Pop<int>(), 0);
    EXPECT_TRUE(vm.Printed("division by zero"));
}

struct UnaryCase {
    VrnScriptMathOperatorID id;
    Val operand, result;
};

const UnaryCase kUnaryCases[] = {
    {OPID_BIN_NOT, Val::I(0), Val::I(-1)},
    {OPID_BIN_NOT, Val::U(5), Val::I(-6)},
    {OPID_BIN_NOT, Val::F(2.9f), Val::I(-3)},
    {OPID_BIN_NOT, Val::N(), Val::I(-1)},
    {OPID_UN_MINUS, Val::F(0.0f), Val::F(0.0f)},
    {OPID_UN_MINUS, Val::F(-0.0f), Val::F(0.0f)},
    {OPID_UN_MINUS, Val::I(kInt32Min), Val::I(kInt32Min)},
    {OPID_UN_MINUS, Val::U(1), Val::U(0xFFFFFFFFu)},
    {OPID_UN_MINUS, Val::N(), Val::N()},
    {OPID_UN_PLUS, Val::I(3), Val::N()},
    {OPID_CT_S, Val::I(-12), Val::S("-12")},
    {OPID_CT_S, Val::N(), Val::S("")},
    {OPID_CT_I, Val::F(-2.5f), Val::I(-2)},
    {OPID_CT_F, Val::C("0.25"), Val::F(0.25f)},
    {OPID_CT_UI, Val::S("-1"), Val::U(0xFFFFFFFFu)},
    {OPID_CT_H, Val::S("abc"), Val::U(Hash("abc"))},
    {OPID_CT_H, Val::C("abc"), Val::U(Hash("abc"))},
    {OPID_CT_H, Val::I(5), Val::I(5)},
    {OPID_LOG_NOT, Val::N(), Val::I(1)},
    {OPID_LOG_NOT, Val::F(0.0f), Val::I(1)},
    {OPID_LOG_NOT, Val::F(-0.0f), Val::I(1)},
    {OPID_LOG_NOT, Val::F(kNaN), Val::I(0)},
    {OPID_LOG_NOT, Val::F(0.5f), Val::I(0)},
    {OPID_LOG_NOT, Val::S(""), Val::I(1)},
    {OPID_LOG_NOT, Val::C("0"), Val::I(0)},
};

TEST(ScriptOperators, UnaryResults)
{
    const uint32_t before = ScriptHeapUsed();
    {
        TestVM vm;
        ValueMaker make;
        for (const UnaryCase& c : kUnaryCases) {
            vm.Push(make.Make(c.operand));
            vm.EvaluateOperator(c.id);
            ASSERT_EQ(vm.GetStackPointer(), 1);
            const VMValue result = vm.Pop<VMValue>();
            EXPECT_TRUE(Matches(result, c.result))
                << VrnScriptVM::GetMathOperatorInfo(c.id)->name << " case " << (&c - kUnaryCases) << " gave "
                << Describe(result);
        }

        // Conversion of a string to string leaves it as it was, count included.
        VMValue s = make.Make(Val::S("same"));
        vm.Push(s);
        vm.EvaluateOperator(OPID_CT_S);
        // Equal payload bits mean the very same string and not an equal copy.
        EXPECT_EQ(vm.GetStackData(0).valu, s.m_data.valu);
        // One reference is s and the other is the stack's. A conversion that dropped or repeated a
        // count would show here.
        EXPECT_EQ(VrnScriptVM::VMRefString::FromText(s.m_data.vals.get())->m_refCount, 2);
        vm.Pop<int>();
    }
    EXPECT_EQ(ScriptHeapUsed(), before);
}

TEST(ScriptOperators, OperandsThatAreNoTypeOrMissingLeaveNullAndAReport)
{
    TestVM vm;
    VMValue unknown;
    unknown.m_type = SCVT_UNKNOWN;
    vm.Push(unknown);
    vm.PushInt(1);
    vm.EvaluateOperator(OPID_PLUS);
    EXPECT_EQ(vm.GetStackPointer(), 1);
    EXPECT_EQ(vm.Pop<VMValue>().m_type, SCVT_NULL);
    EXPECT_TRUE(vm.Printed("cannot evaluate unknown+int"));

    vm.m_printed.clear();
    vm.PushInt(1);
    vm.EvaluateOperator(OPID_MUL); // one operand short
    // The lone operand is used up and null takes its place, so the depth is the same as after a
    // complete operation.
    EXPECT_EQ(vm.GetStackPointer(), 1);
    EXPECT_EQ(vm.Pop<VMValue>().m_type, SCVT_NULL);
    EXPECT_TRUE(vm.Printed("missing operand"));
}

// A native type with the base handler's operators.
class PlainHandler : public VrnScriptVM_TypeHandler {
public:
    PlainHandler() : VrnScriptVM_TypeHandler("plain") {}
    // Ignores the wanted type and hands out the raw 32 bits as an int. The casts further down show
    // the effect: OPID_CT_I gives 9, while OPID_CT_F gives the float whose bits are 9.
    bool Convert(VMStackElement e, VrnScriptVarType, VMValue* out) const override
    {
        *out = e.vali;
        return true;
    }
};

TEST(ScriptOperators, NativeOperandsGoToTheirHandler)
{
    // Static because nothing here unregisters the handler, so it must not end with the test's
    // other locals.
    static PlainHandler handler;
    ASSERT_TRUE(VrnScriptVM::RegisterTypeHandler(&handler));
    TestVM vm;
    VMValue native;
    // The same 9 as the int pushed beside it, so the unequal result comes from the types and not
    // from the payload.
    native.m_data.vali = 9;
    native.m_type = handler.type;

    struct Case {
        // Picks the order of the operands, which the diagnostic has to follow: plain+int or
        // int*plain.
        bool nativeLeft;
        VrnScriptMathOperatorID id;
        Val result;
        const char* report; // null when none
    };
    const Case cases[] = {
        {true, OPID_EQ, Val::I(0), nullptr},
        {false, OPID_NEQ, Val::I(1), nullptr},
        {true, OPID_PLUS, Val::N(), "cannot evaluate plain+int"},
        {false, OPID_MUL, Val::N(), "cannot evaluate int*plain"},
    };
    for (const Case& c : cases) {
        vm.m_printed.clear();
        if (c.nativeLeft) {
            vm.Push(native);
            vm.PushInt(9);
        } else {
            vm.PushInt(9);
            vm.Push(native);
        }
        vm.EvaluateOperator(c.id);
        EXPECT_TRUE(Matches(vm.Pop<VMValue>(), c.result));
        // Equality with another type has an answer and stays silent; arithmetic has none and must
        // report.
        EXPECT_EQ(vm.Printed("cannot evaluate"), c.report != nullptr);
        if (c.report != nullptr) {
            EXPECT_TRUE(vm.Printed(c.report));
        }
    }

    // Two values of one native type are the handler's business; the base
    // declines, leaving null.
    vm.m_printed.clear();
    vm.Push(native);
    vm.Push(native);
    vm.EvaluateOperator(OPID_EQ);
    EXPECT_EQ(vm.Pop<VMValue>().m_type, SCVT_NULL);
    EXPECT_TRUE(vm.Printed("cannot evaluate plain==plain"));

    const struct {
        VrnScriptMathOperatorID id;
        Val result;
    } unary[] = {
        {OPID_LOG_NOT, Val::I(0)}, {OPID_UN_MINUS, Val::N()}, {OPID_CT_I, Val::I(9)},
        {OPID_CT_F, Val::F(std::bit_cast<float>(9))}, {OPID_CT_H, Val::N()},
    };
    for (const auto& c : unary) {
        vm.Push(native);
        vm.EvaluateOperator(c.id);
        const VMValue r = vm.Pop<VMValue>();
        EXPECT_TRUE(Matches(r, c.result)) << VrnScriptVM::GetMathOperatorInfo(c.id)->name << " " << Describe(r);
    }
    EXPECT_TRUE(vm.Printed("cannot evaluate (-ve)plain"));

    // The truth of a native value is its handler's: the base says true.
    vm.Push(native);
    EXPECT_TRUE(vm.PopTruth());
    native.Forget();
}

// The rows the debugger's client gets: each row's operand count is what
// the operator takes off the stack, its name is the one its diagnostics
// show, and the precedences climb C's ladder.
TEST(ScriptOperators, OperatorInfoRows)
{
    VMValue array;
    ASSERT_TRUE(VrnScriptVMArrayTypeHandler::CreateArray(&array, 0));
    std::set<std::string> names;
    for (int id = 0; id < static_cast<int>(OPID_NUM_OPERATORS); ++id) {
        const auto op = static_cast<VrnScriptMathOperatorID>(id);
        const operatorInfo* info = VrnScriptVM::GetMathOperatorInfo(op);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->id, op);
        // insert gives false for a name already in the set, so no two operators may share one.
        EXPECT_TRUE(names.insert(info->name).second) << info->name;

        // Operands no routine takes: a function pointer alone, an array
        // before an int. Three values below: the result replaces exactly
        // NoPops + 1 of them.
        TestVM vm;
        vm.PushInt(1);
        vm.PushInt(2);
        // Both branches bring the stack to four values. A single operand is replaced in place and
        // leaves 4; two operands become one and leave 3. Both equal 4 - NoPops.
        if (info->NoPops == 0) {
            vm.PushInt(3);
            VMStackElement hash;
            hash.valu = 0x1234;
            vm.PushAdopted(hash, SCVT_FUNCPTR);
        } else {
            vm.Push(array);
            vm.PushInt(3);
        }
        vm.EvaluateOperator(op);
        EXPECT_EQ(vm.GetStackPointer(), 4 - info->NoPops) << info->name;
        EXPECT_EQ(vm.GetStackType(vm.GetStackPointer() - 1), SCVT_NULL) << info->name;
        // A unary name stands before its operand and a binary one between the two, as in
        // sarray+int.
        const std::string shown = info->NoPops == 0 ? std::string(info->name) + "funcptr"
                                                    : std::string("sarray") + info->name + "int";
        EXPECT_TRUE(vm.Printed("cannot evaluate " + shown)) << shown;
    }
    EXPECT_EQ(VrnScriptVM::GetMathOperatorInfo(OPID_NUM_OPERATORS), nullptr);

    // Tightest first: every unary operator, then the binary groups of C.
    const std::vector<std::vector<VrnScriptMathOperatorID>> ladder = {
        {OPID_UN_PLUS, OPID_UN_MINUS, OPID_CT_F, OPID_CT_I, OPID_CT_UI, OPID_CT_S, OPID_CT_H, OPID_LOG_NOT,
         OPID_BIN_NOT},
        {OPID_MUL, OPID_DIV, OPID_MOD},
        {OPID_PLUS, OPID_MINUS},
        {OPID_SHIFT_LEFT, OPID_SHIFT_RIGHT},
        {OPID_LT, OPID_LTEQ, OPID_GT, OPID_GTEQ},
        {OPID_EQ, OPID_NEQ},
        {OPID_BIN_AND},
        {OPID_BIN_XOR},
        {OPID_BIN_OR},
        {OPID_LOG_AND, OPID_LOG_OR},
    };
    // Adds up the group sizes, so the last check can tell whether an operator is missing from the
    // ladder. A new operator has to join a group.
    size_t listed = 0;
    int below = -1;
    for (const auto& group : ladder) {
        const int precedence = VrnScriptVM::GetMathOperatorInfo(group.front())->precidence;
        // A larger number binds less tightly. Each group must lie strictly above the one before,
        // and its members must be equal; OPID_LOG_AND and OPID_LOG_OR share the last step.
        // Starting below at -1 lets the first group be 0.
        EXPECT_GT(precedence, below) << VrnScriptVM::GetMathOperatorInfo(group.front())->name;
        for (VrnScriptMathOperatorID op : group)
            EXPECT_EQ(VrnScriptVM::GetMathOperatorInfo(op)->precidence, precedence)
                << VrnScriptVM::GetMathOperatorInfo(op)->name;
        below = precedence;
        listed += group.size();
    }
    EXPECT_EQ(listed, static_cast<size_t>(OPID_NUM_OPERATORS));
}

} // namespace
