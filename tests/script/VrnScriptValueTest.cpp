/*
 * Checks the VM's value type: sharing of counted strings, comparison, in-place arithmetic,
 * conversion to text, and behaviour when the script heap is exhausted. Copies of a string value
 * share one text and one count, so the tests follow that count and the heap usage as values come
 * and go. The last test takes up the whole script heap for a limited scope and expects null values
 * or refusals inside it, then normal service afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ScriptTestVM.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVM_TypeHandler.h"

using VMValue = VrnScriptVM::VMValue;

namespace {

// Only for values holding a counted string: the count is found from the text pointer, which a
// constant string's text need not allow.
uint16_t CountOf(const VMValue& v)
{
    return VrnScriptVM::VMRefString::FromText(v.m_data.vals.get())->m_refCount;
}

TEST(ScriptValue, CountedStringsFollowTheirHolders)
{
    const uint32_t before = ScriptHeapUsed();
    {
        VrnScriptVM::VMRefString* s = VrnScriptVM::CreateRefString("abc");
        ASSERT_NE(s, nullptr);
        // A new string has no holder yet; assigning it to a value takes the first count.
        EXPECT_EQ(s->m_refCount, 0);
        VMValue a;
        a = s;
        EXPECT_EQ(a.m_type, SCVT_STRING);
        EXPECT_EQ(CountOf(a), 1);
        {
            VMValue b(a);
            VMValue c;
            c = b;
            EXPECT_EQ(CountOf(a), 3);
        }
        EXPECT_EQ(CountOf(a), 1);
        const VMValue& self = a;
        // Self-assignment must not release the string before taking it again: the count would go
        // from 1 to 0 and the text would be freed while still in use.
        a = self;
        EXPECT_EQ(CountOf(a), 1);
        EXPECT_GT(ScriptHeapUsed(), before);
        a = 5;
        EXPECT_EQ(a.m_type, SCVT_INT);
        EXPECT_EQ(ScriptHeapUsed(), before);
    }

    VMValue counted;
    // A non-const pointer gives a counted string, while the const one below gives a constant
    // string that borrows the same text without a count.
    counted = const_cast<char*>("xyz");
    EXPECT_EQ(counted.m_type, SCVT_STRING);
    EXPECT_EQ(CountOf(counted), 1);
    VMValue constant;
    constant = static_cast<const char*>(counted.m_data.vals.get());
    EXPECT_EQ(constant.m_type, SCVT_CONSTSTRING);
    { VMValue copy(constant); }
    EXPECT_EQ(CountOf(counted), 1); // constant strings are never counted
}

TEST(ScriptValue, ACountThatWouldWrapSticksAndLeaks)
{
    VMValue a;
    a = VrnScriptVM::CreateRefString("leak");
    VrnScriptVM::VMRefString* s = VrnScriptVM::VMRefString::FromText(a.m_data.vals.get());
    // One below the stuck value. Copying into b reaches 0xFFFF, and c must leave it there, since a
    // wrap to 0 would make a string in use look unheld.
    s->m_refCount = 0xFFFE;
    {
        VMValue b(a); // 0xFFFF: stuck
        VMValue c(a);
        EXPECT_EQ(s->m_refCount, VrnScriptVM::kRefCountStuck);
    }
    EXPECT_EQ(s->m_refCount, VrnScriptVM::kRefCountStuck);
    a = 0;
    EXPECT_EQ(s->m_refCount, VrnScriptVM::kRefCountStuck); // still readable, never freed
    EXPECT_STREQ(s->Text(), "leak");
    // Values no longer release a stuck string, so the test frees it by hand.
    VrnScriptFree(s);
}

TEST(ScriptValue, ComparisonsNeedTheSameType)
{
    ValueMaker make;
    struct Case {
        Val a, b;
        bool equal, less, greater;
    };
    // All three answers may be false at once, as for int 1 against float 1.0, so "not less and not
    // greater" does not mean equal.
    const Case cases[] = {
        {Val::I(1), Val::F(1.0f), false, false, false},
        {Val::F(0.0f), Val::F(-0.0f), false, false, false}, // bit patterns differ, neither greater
        {Val::U(0xFFFFFFFFu), Val::U(1), false, false, true},
        {Val::I(-1), Val::I(1), false, true, false},
        {Val::P(0x80000000u), Val::P(1), false, false, true},
        {Val::S("abc"), Val::S("abc"), true, false, false},
        {Val::S("abc"), Val::S("abd"), false, true, false},
        {Val::C("abc"), Val::C("abc"), false, false, false}, // constant strings compare by address
        {Val::N(), Val::N(), true, false, false},
    };
    for (const Case& c : cases) {
        const VMValue a = make.Make(c.a);
        const VMValue b = make.Make(c.b);
        SCOPED_TRACE(Describe(a) + " vs " + Describe(b));
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a < b, c.less);
        EXPECT_EQ(a > b, c.greater);
    }
}

TEST(ScriptValue, AddAndSubtractInPlaceOnlyForOneNumericType)
{
    VMValue a;
    VMValue b;
    a = 2147483647;
    b = 1;
    EXPECT_TRUE(a += b);
    EXPECT_EQ(a.m_data.vali, -2147483648);
    VMValue f;
    f = 1.5f;
    // Mixed types are refused and the left side keeps its value; there is no conversion.
    EXPECT_FALSE(a += f);
    EXPECT_EQ(a.m_data.vali, -2147483648);
    VMValue u;
    u = 0u;
    VMValue one;
    one = 1u;
    EXPECT_TRUE(u -= one);
    EXPECT_EQ(u.m_data.valu, 0xFFFFFFFFu);
}

class WidgetHandler : public VrnScriptVM_TypeHandler {
public:
    WidgetHandler() : VrnScriptVM_TypeHandler("widget") {}
};

TEST(ScriptValue, AsStringNeverReadsAPayloadAsText)
{
    static WidgetHandler handler;
    ASSERT_TRUE(VrnScriptVM::RegisterTypeHandler(&handler));
    VMValue v;
    EXPECT_STREQ(v.AsString(), "null");
    v = 1.5f;
    EXPECT_STREQ(v.AsString(), "1.500000");
    v = -3;
    EXPECT_STREQ(v.AsString(), "-3");
    v = 4294967295u;
    EXPECT_STREQ(v.AsString(), "4294967295");
    VMValue native;
    // 0x1234 is not the address of any text, so AsString has to go by the type and answer with the
    // handler's name.
    native.m_data.valu = 0x1234;
    native.m_type = handler.type;
    EXPECT_STREQ(native.AsString(), "widget");
    native.Forget();
}

} // namespace

namespace {

// Takes every block the script heap has left, and gives them back.
class FullScriptHeap {
public:
    // Asks for 4096 bytes until that fails, then 2048, and so on down to 8, so smaller gaps left
    // by the larger sizes are used up too. The list itself grows through the default allocator,
    // not VrnScriptAlloc.
    FullScriptHeap()
    {
        for (uint32_t size = 4096; size >= 8; size /= 2)
            while (void* p = VrnScriptAlloc(size, nullptr))
                m_blocks.push_back(p);
    }
    ~FullScriptHeap()
    {
        for (void* p : m_blocks)
            VrnScriptFree(p);
    }

private:
    std::vector<void*> m_blocks;
};

TEST(ScriptValue, AFullScriptHeapLeavesValuesNullAndWritesNothing)
{
    TestVM vm;
    vm.PushInt(1); // the stack exists before the heap fills
    VMValue array;
    ASSERT_TRUE(VrnScriptVMArrayTypeHandler::CreateArray(&array, 1));
    VMValue key;
    // Index 100 lies far beyond the array's size of 1, so storing there needs more room.
    key = 100;
    {
        FullScriptHeap full;
        VMValue s;
        s = VrnScriptVM::CreateRefString("no room");
        EXPECT_EQ(s.m_type, SCVT_NULL);

        vm.PushInt(5);
        vm.EvaluateOperator(OPID_CT_S); // the text of 5 needs a new string
        EXPECT_EQ(vm.GetStackType(vm.GetStackPointer() - 1), SCVT_NULL);
        vm.PushInt(1);
        vm.EvaluateOperator(OPID_PLUS); // null + 1: the language's answer, no string needed
        EXPECT_EQ(vm.Pop<int>(), 1);

        EXPECT_FALSE(g_arrayTypeHandler.SetCollectionElement(array.m_data, key, key));
        // A refused store must not leave the array already enlarged.
        EXPECT_EQ(VrnScriptVMArrayTypeHandler::GetSize(array), 1);
        VMValue another;
        EXPECT_FALSE(VrnScriptVMArrayTypeHandler::CreateArray(&another, 3));
        EXPECT_EQ(another.m_type, SCVT_NULL);

        VMValue* global = VrnScriptVM::CreateGlobalVariable(0x5eed);
        ASSERT_NE(global, nullptr); // a real value, though not kept
        *global = 3;
        // The write above went to a value that was not kept, so looking the variable up by its
        // number finds nothing.
        EXPECT_FALSE(VrnScriptVM::GetGlobalVariable(0x5eed, global));
    }
    // The blocks are back by now, so the store refused earlier succeeds, which also shows that the
    // failure left the array usable.
    EXPECT_TRUE(g_arrayTypeHandler.SetCollectionElement(array.m_data, key, key));
}

} // namespace
