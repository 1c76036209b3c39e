/*
 * Checks how the script VM numbers its type handlers, how it looks them up, and which operators
 * the base handler answers by itself. Registration writes to a table shared by the whole process,
 * so handlers added by one test are still there for the next. That is why the handlers are static
 * and why expected numbers are worked out from the current count. The test that fills the table
 * does so in a forked child, leaving the parent's table as it was.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "ScriptTestVM.h"
#include "foundation/Assert.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVMMapTypeHandler.h"
#include "script/VrnScriptVM_TypeHandler.h"

using VMValue = VrnScriptVM::VMValue;

namespace {

class NamedHandler : public VrnScriptVM_TypeHandler {
public:
    explicit NamedHandler(const char* name) : VrnScriptVM_TypeHandler(name) {}
};

TEST(ScriptTypeHandlers, BuiltInTypesHaveNoHandlerAndCollectionsTheirFixedNumbers)
{
    for (int i = 0; i < static_cast<int>(SCVT_FIRST_HANDLER_TYPE_INDEX); ++i) {
        const VrnScriptVM_TypeHandler* expected = nullptr;
        if (i == SCVT_SARRAY)
            expected = &g_arrayTypeHandler;
        else if (i == SCVT_MAP)
            expected = &g_mapTypeHandler;
        EXPECT_EQ(VrnScriptVM::GetTypeHandler(i), expected) << i;
    }
    EXPECT_EQ(g_arrayTypeHandler.type, SCVT_SARRAY);
    EXPECT_STREQ(VrnScriptVM::GetTypeName(SCVT_MAP), "map");
    // The slot count is one past the last index, so the lookup must answer null here instead of
    // reading beyond the table.
    EXPECT_EQ(VrnScriptVM::GetTypeHandler(VrnScriptVM::kNumTypeHandlerSlots), nullptr);
}

TEST(ScriptTypeHandlers, RegistrationGivesConsecutiveNumbersInListOrder)
{
    static const char* const names[] = {"racer", "item", "circuit"};
    static NamedHandler a(names[0]), b(names[1]), c(names[2]);
    // Read at run time, since other tests in this process may have registered handlers already. If
    // it is 20, the three handlers must get 20, 21 and 22.
    const int first = VrnScriptVM::GetNumTypeHandlers();
    EXPECT_GE(first, static_cast<int>(SCVT_FIRST_HANDLER_TYPE_INDEX));
    NamedHandler* list[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(VrnScriptVM::RegisterTypeHandler(list[i]));
        EXPECT_EQ(static_cast<int>(list[i]->type), first + i);
        EXPECT_EQ(VrnScriptVM::GetTypeHandler(first + i), list[i]);
        EXPECT_EQ(list[i]->GetTypeName(), names[i]); // the very pointer, not a copy
    }
    EXPECT_EQ(VrnScriptVM::GetNumTypeHandlers(), first + 3);
}

bool g_assertFired = false;

void RecordAssert(const char*, const char*, int)
{
    g_assertFired = true;
}

TEST(ScriptTypeHandlers, ARegistrationPastTheTableIsRefusedLoudly)
{
    // Filling the table is for good: do it in a child process.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        SetAssertHandler(RecordAssert);
        static NamedHandler extra("extra");
        int registered = 0;
        // The same handler may be registered repeatedly, each time using up another slot. The
        // bound on registered ends the loop even if registration never refuses.
        while (!g_assertFired && registered <= VrnScriptVM::kNumTypeHandlerSlots && VrnScriptVM::RegisterTypeHandler(&extra))
            ++registered;
        const bool refusedAtTheEnd = g_assertFired && VrnScriptVM::GetNumTypeHandlers() == VrnScriptVM::kNumTypeHandlerSlots &&
                                     !VrnScriptVM::RegisterTypeHandler(&extra);
        // _exit skips the exit handlers and stdio flushing inherited from the parent. The verdict
        // travels as the exit code, because a failed EXPECT in the child would not reach the
        // parent's results.
        _exit(refusedAtTheEnd ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ScriptTypeHandlers, TheBaseAnswersOnlyEqualityBetweenTypesAndLogicalNot)
{
    static NamedHandler handler("opaque");
    ASSERT_TRUE(VrnScriptVM::RegisterTypeHandler(&handler));
    TestVM vm;
    VMValue native;
    native.m_type = handler.type; // payload 0: still a value, still true
    VMValue number;
    number = 3;

    VMValue result;
    EXPECT_TRUE(handler.DoMathsBinOpLHS(&vm, OPID_EQ, native, number, &result));
    EXPECT_TRUE(result.m_type == SCVT_INT && result.m_data.vali == 0);
    EXPECT_TRUE(handler.DoMathsBinOpRHS(&vm, OPID_NEQ, number, native, &result));
    EXPECT_TRUE(result.m_type == SCVT_INT && result.m_data.vali == 1);
    // A marker value: an operator the base declines must return false and leave the result alone.
    result = 77;
    EXPECT_FALSE(handler.DoMathsBinOpLHS(&vm, OPID_EQ, native, native, &result));
    EXPECT_EQ(result.m_data.vali, 77); // untouched
    EXPECT_FALSE(handler.DoMathsBinOpLHS(&vm, OPID_PLUS, native, number, &result));
    EXPECT_TRUE(handler.DoMathsUnaryOp(&vm, OPID_LOG_NOT, native, &result));
    EXPECT_EQ(result.m_data.vali, 0);
    EXPECT_FALSE(handler.DoMathsUnaryOp(&vm, OPID_UN_MINUS, native, &result));
    EXPECT_TRUE(handler.CheckNonNull(native.m_data));

    handler.DebugPrint(&vm, native.m_data);
    EXPECT_EQ(vm.m_printed, std::vector<std::string>{"*unprintable*"});
}

} // namespace
