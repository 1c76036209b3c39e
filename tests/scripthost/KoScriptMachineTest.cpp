/*
 * Runs small scripts, assembled from text, on a script machine and checks how its Init, Update and
 * Clear carry them through yields, waiting natives, errors and an "Exit" function. The scripts
 * call three test natives, which note what they saw in a record owned by the fixture, and the
 * tests compare that record after each step. A test loads a script, calls Init once, then Update
 * once per simulated tick. True from Init or Update means that the script has ended; Clear ends
 * one that is still running.
 */
#include "scripthost/core/KoScriptMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptHostTest.h"
#include "TTYCapture.h"
#include "script/VrnScriptVM.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

// The scripts write these ids as literals in their text, so a changed id must also be changed in
// each CALL_INDEX_FUNCTION that uses it.
constexpr uint32_t kCount = 0x0300;  // counts its calls
constexpr uint32_t kLatent = 0x0301; // completes on its third call
constexpr uint32_t kRecord = 0x0302; // records its argument and the calling context

struct Calls {
    int count = 0;
    int latent = 0;
    std::vector<int> latentArgs;
    std::vector<bool> latentFirstTime;
    std::vector<int> recorded;
    std::vector<ScriptMachineContext> contexts;
};
// The natives are plain functions with no access to the fixture, so they reach the current test's
// record through this pointer. It is null outside a test.
Calls* g_calls = nullptr;

void CountNative(ScriptVM*, VrnScriptVM_IndexFunctionArgs*)
{
    ++g_calls->count;
}

void LatentNative(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args)
{
    ++g_calls->latent;
    g_calls->latentArgs.push_back(VM::Arg<int32_t>(args, 0));
    g_calls->latentFirstTime.push_back(args->firstTime);
    if (g_calls->latent < 3) {
        args->result = 5; // a value left while waiting is no frame count
        VM::CallAgainNextTick(vm);
        return;
    }
    args->result = 42;
}

void RecordNative(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args)
{
    // The default of -100 differs from every argument the tests pass (7, 1 and 42), so a missing
    // argument can't be mistaken for a passed one.
    g_calls->recorded.push_back(VM::OptionalArg<int32_t>(args, 0, -100));
    // Copied by value, because pObject is null again once the machine call has returned.
    g_calls->contexts.push_back(*static_cast<ScriptMachineContext*>(vm->pObject));
}

// A machine running one script of a package built from assembly text, with
// the test natives in place.
class MachineTest : public ::testing::Test {
protected:
    MachineTest() { g_calls = &m_calls; }
    ~MachineTest() override { g_calls = nullptr; }

    // Relocates the image in place and points the script record into it, so m_image must stay
    // unchanged while the machine uses the script. Clear the machine before loading again. A
    // failed assertion here leaves only this function, not the test that called it.
    void Load(const std::string& text)
    {
        m_image = Assembled(text);
        ASSERT_TRUE(VrnScriptVM::RelocateScript(Image(), static_cast<uint32_t>(m_image.size())));
        m_record.pScript = Image();
        m_machine.SetScript(&m_record, true);
    }
    VrnScriptVM_ScriptBinaryHeader* Image() { return reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(m_image.data()); }

    Calls m_calls;
    NativeSlot m_count{kCount, CountNative};
    NativeSlot m_latent{kLatent, LatentNative};
    NativeSlot m_record_{kRecord, RecordNative};
    std::vector<uint8_t> m_image;
    VrnScriptPackageScript m_record{};
    KoScriptMachine m_machine;
    int m_owner = 0;
};

// The body counts each resumption, then yields `wait`.
std::string Waiting(int wait)
{
    // POP_ONE drops the native's result, so the stack does not grow with each round of the loop.
    return "loop:\n"
           "    CALL_INDEX_FUNCTION 0 0x0300\n"
           "    POP_ONE\n"
           "    PUSH_INT " + std::to_string(wait) + "\n"
           "    YIELD\n"
           "    GOTO loop\n";
}

TEST_F(MachineTest, AYieldOfNResumesOnTheUpdateAfterNSkippedOnesAndMinusOneParks)
{
    struct Case {
        int wait;
        // Init ran to the first yield (count 1), whose value is ignored: the
        // first update resumes the script at once.
        std::vector<int> countAfterEachUpdate;
    };
    // With a wait of 2, the first update resumes the script (count 2), the second and third are
    // skipped, the fourth resumes it (3), two more are skipped, and the seventh gives 4.
    const Case cases[] = {
        {0, {2, 3, 4, 5, 6, 7}},
        {2, {2, 2, 2, 3, 3, 3, 4}},
        {-1, {2, 2, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        m_calls = {};
        Load(Waiting(c.wait));
        EXPECT_FALSE(m_machine.Init(&m_owner));
        EXPECT_EQ(m_calls.count, 1);
        std::vector<int> counts;
        for (size_t i = 0; i < c.countAfterEachUpdate.size(); ++i) {
            EXPECT_FALSE(m_machine.Update(&m_owner));
            counts.push_back(m_calls.count);
        }
        EXPECT_EQ(counts, c.countAfterEachUpdate);
        // Must come before the next round's Load, which replaces the image this script runs from.
        m_machine.Clear(&m_owner);
    }
}

TEST_F(MachineTest, ClearRunsExitOnceWithTheOwnerOfThatCall)
{
    Load(Waiting(-1) + R"(
.function Exit
    PUSH_INT_C 7
    CALL_INDEX_FUNCTION 1 0x0302
    RETURN_SCRIPT_FUNCTION
)");
    // Two separate owners show whose context "Exit" sees: that of the Clear call, not the one Init
    // was given.
    int initOwner = 0;
    int clearOwner = 0;
    EXPECT_FALSE(m_machine.Init(&initOwner));
    EXPECT_TRUE(m_calls.recorded.empty());
    m_machine.Clear(&clearOwner);
    ASSERT_EQ(m_calls.recorded, std::vector<int>{7});
    EXPECT_EQ(m_calls.contexts[0].machine, &m_machine);
    EXPECT_EQ(m_calls.contexts[0].owner, &clearOwner);
    EXPECT_EQ(m_machine.m_ScriptVM.GetScript(), nullptr);
    EXPECT_EQ(m_machine.m_ScriptVM.pObject, nullptr);

    // Without an "Exit", clearing only unregisters.
    Load(Waiting(-1));
    m_machine.Init(&initOwner);
    m_machine.Clear(&clearOwner);
    // This body calls only the counting native, so the single entry is still the 7 from the first
    // script.
    EXPECT_EQ(m_calls.recorded.size(), 1u);
    EXPECT_EQ(m_machine.m_ScriptVM.GetScript(), nullptr);
}

TEST_F(MachineTest, NativesSeeTheContextOfTheirCallOnly)
{
    Load(R"(
    CALL_INDEX_FUNCTION 0 0x0302
    POP_ONE
    PUSH_INT_C 0
    YIELD
    CALL_INDEX_FUNCTION 0 0x0302
    END
)");
    int initOwner = 0;
    int updateOwner = 0;
    EXPECT_FALSE(m_machine.Init(&initOwner));
    EXPECT_EQ(m_machine.m_ScriptVM.pObject, nullptr);
    EXPECT_TRUE(m_machine.Update(&updateOwner)); // ran to its end
    ASSERT_EQ(m_calls.contexts.size(), 2u);
    EXPECT_EQ(m_calls.contexts[0].owner, &initOwner);
    EXPECT_EQ(m_calls.contexts[1].owner, &updateOwner);
    EXPECT_EQ(m_calls.contexts[1].machine, &m_machine);
    EXPECT_EQ(m_calls.recorded, (std::vector<int>{-100, -100})); // no argument passed: the default
}

TEST_F(MachineTest, InitOfAScriptThatEndsWithoutYieldingReportsTheEnd)
{
    Load("    CALL_INDEX_FUNCTION 0 0x0300\n    POP_ONE\n    END\n");
    EXPECT_TRUE(m_machine.Init(&m_owner));
    EXPECT_EQ(m_calls.count, 1);
}

TEST_F(MachineTest, ALatentNativeIsCalledAgainEachUpdateUntilItCompletes)
{
    // The waiting native's result stays on the stack as the argument of the recording native, so
    // the recorded value shows which result the script received: 42 from the third call, not the 5
    // left by the earlier ones.
    Load(R"(
    PUSH_INT_C 9
    CALL_INDEX_FUNCTION 1 0x0301
    CALL_INDEX_FUNCTION 1 0x0302
    END
)");
    EXPECT_FALSE(m_machine.Init(&m_owner));
    EXPECT_FALSE(m_machine.Update(&m_owner));
    EXPECT_EQ(m_calls.latent, 2);
    EXPECT_TRUE(m_calls.recorded.empty());
    EXPECT_TRUE(m_machine.Update(&m_owner)); // the third call completes and the script ends
    EXPECT_EQ(m_calls.latentArgs, (std::vector<int>{9, 9, 9}));
    EXPECT_EQ(m_calls.latentFirstTime, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(m_calls.recorded, std::vector<int>{42});
}

TEST_F(MachineTest, AScriptClearedWhileANativeWaitsNeverRepeatsItButRunsExit)
{
    Load(R"(
    PUSH_INT_C 9
    CALL_INDEX_FUNCTION 1 0x0301
    END
.function Exit
    PUSH_INT_C 1
    CALL_INDEX_FUNCTION 1 0x0302
    RETURN_SCRIPT_FUNCTION
)");
    EXPECT_FALSE(m_machine.Init(&m_owner));
    m_machine.Clear(&m_owner);
    EXPECT_EQ(m_calls.latent, 1);
    EXPECT_EQ(m_calls.recorded, std::vector<int>{1});
    // After Clear an update runs nothing and does not report an end, so the native's count stays
    // at the one call made during Init.
    EXPECT_FALSE(m_machine.Update(&m_owner));
    EXPECT_EQ(m_calls.latent, 1);
}

TEST_F(MachineTest, AScriptStoppedByAnErrorEnds)
{
    // The yield comes first so that Init succeeds and the error falls in the update. The call then
    // claims 200 arguments that were never pushed, and it is stopped before the native is entered,
    // which leaves the count at 0.
    Load(R"(
.unchecked ; the native's arguments are missing
    PUSH_INT_C 0
    YIELD
    CALL_INDEX_FUNCTION 200 0x0300
    END
)");
    TTYCapture tty(tty::kScript);
    EXPECT_FALSE(m_machine.Init(&m_owner));
    EXPECT_TRUE(m_machine.Update(&m_owner));
    EXPECT_EQ(m_calls.count, 0);
    EXPECT_NE(tty.Take().find("stopped on an error"), std::string::npos);
}

} // namespace
