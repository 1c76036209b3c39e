/*
 * Checks how script values become ints, unsigned ints, floats and text, and who holds a string
 * afterwards. Tables of cases push a value, pop it as each target type and compare with the
 * expected result, while the stack pointer, reference counts and script heap show that popping
 * gave up the stack's reference. A native type with its own handler goes through the same pops;
 * its handler counts references, so a missed or doubled release shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ScriptTestVM.h"
#include "script/VrnScriptVM_TypeHandler.h"

using VMValue = VrnScriptVM::VMValue;

namespace {

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr uint32_t kUIntMax = std::numeric_limits<uint32_t>::max();

TEST(ScriptConversion, TypedPopsFollowTheLanguageRules)
{
    struct Case {
        Val v;
        int32_t asInt;
        uint32_t asUInt;
        float asFloat;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Floats lose their fraction and are held to the target's range: -2.7 gives -2 as int and 0 as
    // unsigned, 5e9 gives the largest of each. Ints keep their bits instead, so -1 becomes the
    // largest unsigned. Text is read as a signed int even for unsigned pops, hence the signed
    // maximum for "99999999999". The funcptr row rounds up to 4294967296 because a float cannot
    // hold 4294967295.
    const Case cases[] = {
        {Val::N(), 0, 0, 0.0f},
        {Val::I(7), 7, 7, 7.0f},
        {Val::I(-1), -1, kUIntMax, -1.0f},
        {Val::U(0x80000000u), kIntMin, 0x80000000u, 2147483648.0f},
        {Val::F(-2.7f), -2, 0, -2.7f},
        {Val::F(5e9f), kIntMax, kUIntMax, 5e9f},
        {Val::F(-5e9f), kIntMin, 0, -5e9f},
        {Val::F(3e9f), kIntMax, 3000000000u, 3e9f},
        {Val::F(nan), kIntMin, kUIntMax, nan},
        {Val::P(0xFFFFFFFFu), -1, kUIntMax, 4294967296.0f},
        {Val::S("12abc"), 12, 12, 12.0f},
        {Val::C("3.5"), 3, 3, 3.5f},
        {Val::C("  -4"), -4, 0xFFFFFFFCu, -4.0f},
        {Val::C("99999999999"), kIntMax, static_cast<uint32_t>(kIntMax), 99999999999.0f},
        {Val::C("x"), 0, 0, 0.0f},
    };
    const uint32_t before = ScriptHeapUsed();
    {
        TestVM vm;
        ValueMaker make;
        for (const Case& c : cases) {
            const VMValue v = make.Make(c.v);
            SCOPED_TRACE(Describe(v));
            vm.Push(v);
            EXPECT_EQ(vm.Pop<int>(), c.asInt);
            vm.Push(v);
            EXPECT_EQ(vm.Pop<unsigned int>(), c.asUInt);
            vm.Push(v);
            const float f = vm.Pop<float>();
            // NaN is unequal to itself, so an equality check could not pass for that row.
            if (std::isnan(c.asFloat)) {
                EXPECT_TRUE(std::isnan(f));
            } else {
                EXPECT_EQ(f, c.asFloat);
            }
            // Reading the value directly must follow the same rules as popping it.
            EXPECT_EQ(v.get<int>(), c.asInt);
            EXPECT_EQ(vm.GetStackPointer(), 0);
        }
    }
    EXPECT_EQ(ScriptHeapUsed(), before); // popped strings were released
}

TEST(ScriptConversion, PoppingAStringWhoseOnlyHolderWasTheStackFreesIt)
{
    const uint32_t before = ScriptHeapUsed();
    TestVM vm;
    // Makes the VM allocate its stack now, so that withStack includes it and later differences
    // come from the string alone.
    vm.PushInt(0); // the stack itself is made here
    const uint32_t withStack = ScriptHeapUsed();
    {
        VMValue s;
        s = VrnScriptVM::CreateRefString("12abc");
        // The stack takes its own reference, and s gives up the other at the end of this scope,
        // leaving the stack as the last holder.
        vm.Push(s);
    }
    EXPECT_GT(ScriptHeapUsed(), withStack);
    EXPECT_EQ(vm.Pop<int>(), 12);
    EXPECT_EQ(ScriptHeapUsed(), withStack);
    vm.Pop<int>();
    // The VM is still alive and may keep its stack block, so the use need not be back at the
    // starting figure.
    EXPECT_GE(ScriptHeapUsed(), before);
}

TEST(ScriptConversion, PopStringGivesTextTheCallerOwns)
{
    struct Case {
        Val v;
        const char* text;
    };
    const Case cases[] = {
        {Val::I(-5), "-5"},
        {Val::U(4294967295u), "4294967295"},
        {Val::N(), ""},
        {Val::F(1.5f), "1.50000"},
    };
    TestVM vm;
    ValueMaker make;
    for (const Case& c : cases) {
        vm.Push(make.Make(c.v));
        const VMValue s = vm.PopString();
        EXPECT_EQ(s.m_type, SCVT_STRING);
        EXPECT_STREQ(s.m_data.vals.get(), c.text);
        // A converted value yields a new counted string whose one reference belongs to s.
        EXPECT_EQ(VrnScriptVM::VMRefString::FromText(s.m_data.vals.get())->m_refCount, 1);
    }

    // Strings come back as they are: the same text, the same count.
    VMValue counted = make.Make(Val::S("same"));
    vm.Push(counted);
    {
        const VMValue s = vm.PopString();
        // An equal data word means the same text block, not a copy. The stack's reference passes
        // to s, so together with counted there are 2.
        EXPECT_EQ(s.m_data.valu, counted.m_data.valu);
        EXPECT_EQ(VrnScriptVM::VMRefString::FromText(s.m_data.vals.get())->m_refCount, 2);
    }
    const VMValue constant = make.Make(Val::C("fixed"));
    vm.Push(constant);
    const VMValue s = vm.PopString();
    EXPECT_EQ(s.m_type, SCVT_CONSTSTRING);
    EXPECT_EQ(s.m_data.valu, constant.m_data.valu);
}

TEST(ScriptConversion, MakeStringWritesSixSignificantDigits)
{
    struct Case {
        float v;
        const char* text;
    };
    // 1234567 and 0.0001 take the exponent form. Digits are cut, not rounded, as 1.23456e+6 shows,
    // and a whole part of six digits still gets one decimal, so 123456.7 has seven digits.
    // Negative zero loses its sign.
    const Case cases[] = {
        {0.0f, "0.0"},           {-0.0f, "0.0"},          {1.5f, "1.50000"},      {0.5f, "0.500000"},
        {0.01f, "0.0100000"},    {123.25f, "123.250"},    {12345.6f, "12345.6"},  {123456.7f, "123456.7"},
        {100000.0f, "100000.0"}, {1234567.0f, "1.23456e+6"}, {0.0001f, "1.00000e-4"}, {-2.0f, "-2.00000"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (const Case& c : cases) {
        char buffer[kScriptNumberTextSize];
        const int n = VrnScriptVM::MakeString(buffer, c.v);
        EXPECT_STREQ(buffer, c.text) << c.v;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
    }
    // Whatever the float, the text fits the buffer.
    for (float v : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min(), -1e-38f, std::numeric_limits<float>::quiet_NaN()}) {
        char buffer[kScriptNumberTextSize];
        // The returned length leaves out the terminator, so 21 characters need 22 bytes.
        EXPECT_LE(VrnScriptVM::MakeString(buffer, v), 21) << v;
    }
}

TEST(ScriptConversion, PopFromAnEmptyStackReportsAndGivesNothing)
{
    TestVM vm;
    // An empty pop gives the zero of the wanted type, or null, and must not push the stack pointer
    // below 0.
    EXPECT_EQ(vm.Pop<int>(), 0);
    EXPECT_EQ(vm.Pop<float>(), 0.0f);
    EXPECT_EQ(vm.Pop<VMValue>().m_type, SCVT_NULL);
    EXPECT_EQ(vm.GetStackPointer(), 0);
    EXPECT_TRUE(vm.Printed("empty script stack"));
}

// A native type that converts to numbers and text and counts its references.
class CountedHandler : public VrnScriptVM_TypeHandler {
public:
    CountedHandler() : VrnScriptVM_TypeHandler("counted") {}
    void IncRef(VMStackElement) const override { ++m_refs; }
    void DecRef(VMStackElement) const override { --m_refs; }
    bool Convert(VMStackElement e, VrnScriptVarType t, VMValue* out) const override
    {
        if (!m_converts)
            return false;
        // The added half tells a float conversion from an int one: 41 pops as 41.5 as a float and
        // as 41 as an int.
        if (t == SCVT_FLOAT)
            *out = static_cast<float>(e.vali) + 0.5f;
        else if (t == SCVT_STRING)
            *out = const_cast<char*>("native");
        else
            *out = e.vali;
        return true;
    }
    // One counter covers all values of this type. It is mutable because IncRef and DecRef are
    // const.
    mutable int m_refs = 0;
    bool m_converts = true;
};

TEST(ScriptConversion, NativeValuesConvertThroughTheirHandler)
{
    // Static because the test does not unregister it, so the handler has to outlive the test body.
    static CountedHandler handler;
    ASSERT_TRUE(VrnScriptVM::RegisterTypeHandler(&handler));
    TestVM vm;
    VMValue v;
    // Filling in the fields by hand runs no IncRef, so the count for v is set by hand as well. The
    // type number is read after registration.
    v.m_data.vali = 41;
    v.m_type = handler.type;
    handler.m_refs = 1; // v's own reference

    vm.Push(v);
    EXPECT_EQ(handler.m_refs, 2);
    EXPECT_EQ(vm.Pop<int>(), 41);
    vm.Push(v);
    EXPECT_EQ(vm.Pop<float>(), 41.5f);
    vm.Push(v);
    {
        const VMValue s = vm.PopString();
        EXPECT_STREQ(ScriptText(s), "native");
    }
    EXPECT_EQ(handler.m_refs, 1);

    handler.m_converts = false;
    // A refused conversion reads as 0.
    EXPECT_EQ(v.get<int>(), 0);
    EXPECT_EQ(v.m_data.vali, 41); // the value keeps its content
    vm.Push(v);
    // With the conversion refused, popping text still gives a counted string, an empty one, and
    // the stack's reference to the native value is released all the same.
    const VMValue s = vm.PopString();
    EXPECT_EQ(s.m_type, SCVT_STRING);
    EXPECT_STREQ(ScriptText(s), "");
    EXPECT_EQ(handler.m_refs, 1);
    v.Forget();
}

} // namespace
