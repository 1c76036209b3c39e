/*
 * Runs assembled scripts from end to end, and checks the assembler and the disassembler. Script
 * assembles, relocates and registers a text; a test then starts its body with RunScript or a
 * function with CallFunction, and carries on suspended work with TickScript. These return 1 when
 * the code ran to its end, and 0 when it yielded, waits, was stopped or had nothing to run. Texts
 * passed through Src gather in AllScripts, which the round-trip test and the instruction coverage
 * test walk. A new instruction therefore needs a script registered there.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "ScriptTestVM.h"
#include "VrnScriptAssembler.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptByteCode.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "TestPaths.h"

using VMValue = VrnScriptVM::VMValue;
using Array = VrnScriptVMArrayTypeHandler;

namespace {

std::string HexOf(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", v);
    return text;
}

std::vector<const char*>& AllScripts()
{
    // Created on first use, because Src fills it while this file's globals are still being
    // initialised, before the tests run.
    static std::vector<const char*> scripts;
    return scripts;
}

// An assembled, relocated and registered script. The image outlives the VM.
class Script {
public:
    explicit Script(const char* text) : m_image(Assembled(text))
    {
        // Relocate has to come first, since RegisterScript refuses an image still in its file
        // form.
        EXPECT_TRUE(m_image.Relocate());
        EXPECT_TRUE(vm.RegisterScript(m_image.Header()));
    }
    // Gives -1 for an unknown name. CallFunction runs nothing for -1 and still returns 1, so a
    // misspelled name does not show in the return value.
    int32_t Fn(const char* name) const { return vm.GetFunctionOffset(name); }

private:
    static std::vector<uint8_t> Assembled(const char* text)
    {
        const VrnScriptAssembly a = VrnScriptAssemble(text);
        EXPECT_TRUE(a.ok) << a.error;
        return a.image;
    }
    // Declared before vm, so it is built first and destroyed last; vm lets go of the image when it
    // is destroyed and needs these bytes until then.
    ScriptImage m_image;

public:
    TestVM vm;
};

// Registers a script's text for the coverage check below.
const char* Src(const char* text)
{
    // Keeps the pointer and not a copy, so the text must live as long as the program: a literal,
    // or the static string of OperatorScript.
    AllScripts().push_back(text);
    return text;
}

VMValue IntVMValue(int v)
{
    VMValue x;
    x = v;
    return x;
}

// Local operands count down from the top of the stack, which is 1, so a variable's number changes
// as values are pushed. With i and sum on the stack, i is 2. Once i + 1 lies above them,
// SET_LOCAL_CO counts that value as 1 and i is 3. Parameters are numbered from 1. A call to a
// script function needs a null pushed below its arguments, and its result lands there.
const char* const kArithmetic = Src(R"(
.function sum_to_ten
    RESERVE_LOCAL            ; i
    RESERVE_LOCAL            ; sum
loop:
    PUSH_LOCAL_CO 2
    PUSH_INT_C 10
    OPID_LT
    GOTO_IF_FALSE done
    PUSH_LOCAL_CO 2
    PUSH_INT_C 1
    OPID_PLUS
    SET_LOCAL_CO 3           ; i = i + 1
    PUSH_LOCAL_CO 1
    PUSH_LOCAL_CO 3
    OPID_PLUS
    SET_LOCAL_CO 2           ; sum = sum + i
    GOTO loop
done:
    PUSH_LOCAL 1
    RETURN_SCRIPT_FUNCTION
.function fib
    PUSH_PARAM_CO 1
    PUSH_INT_C 2
    OPID_LT
    GOTO_IF_FALSE recurse
    PUSH_PARAM_CO 1
    RETURN_SCRIPT_FUNCTION
recurse:
    PUSH_NULL                ; the call's result slot
    PUSH_PARAM_CO 1
    PUSH_INT_C 1
    OPID_MINUS
    CALL_SCRIPT_FUNCTION 1 fib
    PUSH_NULL
    PUSH_PARAM_SO 1
    PUSH_INT_C 2
    DO_MATH_OP OPID_MINUS
    CALL_SCRIPT_FUNCTION_DBG 1 fib -1:20
    OPID_PLUS
    RETURN_SCRIPT_FUNCTION_DBG
)");

TEST(ScriptRun, ArithmeticControlFlowAndRecursion)
{
    Script s(kArithmetic);
    VMValue result;
    // i is raised before it is added, so the loop sums 1 to 10 and leaves when i is 10, which
    // gives 55.
    EXPECT_EQ(s.vm.CallFunction(result, SCVT_INT, s.Fn("sum_to_ten")), 1);
    EXPECT_EQ(result.m_data.vali, 55);

    VMValue args;
    ASSERT_TRUE(Array::CreateArray(&args, 1));
    Array::Set(args, 0, IntVMValue(15));
    EXPECT_EQ(s.vm.CallFunctionWithArgs(result, SCVT_FLOAT, s.Fn("fib"), args), 1);
    EXPECT_EQ(result.m_type, SCVT_FLOAT); // converted as asked
    EXPECT_EQ(result.m_data.valf, 610.0f);
    // Left by CALL_SCRIPT_FUNCTION_DBG, from its operand -1:20.
    EXPECT_EQ(s.vm.m_DbgLineNo, 20);
    EXPECT_EQ(s.vm.GetStackPointer(), 0);
    EXPECT_EQ(s.vm.m_yielded, VrnScriptVM::YT_FINISHED);

    // -1 runs nothing and leaves the result alone.
    EXPECT_EQ(s.vm.CallFunction(result, SCVT_INT, -1), 1);
    EXPECT_EQ(result.m_data.valf, 610.0f);
}

// VMs that run one image share what the interpreter derives from its code:
// one letting the image go leaves the others running it.
TEST(ScriptRun, VMsSharingAnImageRunItAfterOthersLetItGo)
{
    Script s(kArithmetic);
    VrnScriptVM_ScriptBinaryHeader* image = s.vm.GetScript();
    VMValue result;
    {
        // Leaving this scope destroys other, which lets the image go while s still holds it.
        TestVM other;
        ASSERT_TRUE(other.RegisterScript(image));
        EXPECT_EQ(other.CallFunction(result, SCVT_INT, s.Fn("sum_to_ten")), 1);
        EXPECT_EQ(result.m_data.vali, 55);
    }
    EXPECT_EQ(s.vm.CallFunction(result, SCVT_INT, s.Fn("sum_to_ten")), 1);
    EXPECT_EQ(result.m_data.vali, 55);
    // Let go by every VM, then registered again.
    s.vm.UnregisterScript();
    ASSERT_TRUE(s.vm.RegisterScript(image));
    EXPECT_EQ(s.vm.CallFunction(result, SCVT_INT, s.Fn("sum_to_ten")), 1);
    EXPECT_EQ(result.m_data.vali, 55);
}

// The code before the first .function is the body that RunScript starts. .vars 1 keeps a slot for
// one script variable, which is why the stack still holds one value at the end.
const char* const kYields = Src(R"(
.vars 1
    PUSH_INT_C 5
    YIELD
    PUSH_INT_C 7
    YIELD_DBG 0:3
    END
.file "yields.vsc"
.function answer
    PUSH_INT 42
    RETURN_SCRIPT_FUNCTION
.function waits
    PUSH_STRING "first"
    YIELD
    PUSH_STRING_AT "second"
    RETURN_SCRIPT_FUNCTION
)");

TEST(ScriptRun, YieldsResumeWhereTheyStopped)
{
    Script s(kYields);
    VMValue result;
    EXPECT_EQ(s.vm.RunScript(result, SCVT_STRING), 0);
    EXPECT_EQ(result.m_type, SCVT_INT); // a yielded value is not converted
    EXPECT_EQ(result.m_data.vali, 5);
    EXPECT_EQ(s.vm.m_yielded, VrnScriptVM::YT_YIELD);

    // A function called while the script is suspended runs to its end...
    EXPECT_EQ(s.vm.CallFunction(result, SCVT_INT, s.Fn("answer")), 1);
    EXPECT_EQ(result.m_data.vali, 42);
    // ...and one that yields itself is continued by the ticks until it returns.
    EXPECT_EQ(s.vm.CallFunction(result, SCVT_UNKNOWN, s.Fn("waits")), 0);
    EXPECT_STREQ(ScriptText(result), "first");
    EXPECT_EQ(s.vm.TickScript(result, SCVT_UNKNOWN), 1);
    EXPECT_STREQ(ScriptText(result), "second");

    // Then the suspended script goes on after its yield.
    EXPECT_EQ(s.vm.TickScript(result, SCVT_INT), 0);
    EXPECT_EQ(result.m_data.vali, 7);
    EXPECT_STREQ(s.vm.m_pDbgFilename, "yields.vsc");
    // The body reaches END, which brings no value of its own, so the result just takes the wanted
    // type.
    EXPECT_EQ(s.vm.TickScript(result, SCVT_UINT), 1);
    EXPECT_EQ(result.m_type, SCVT_UINT);
    EXPECT_EQ(s.vm.m_yielded, VrnScriptVM::YT_FINISHED);
    EXPECT_EQ(s.vm.GetStackPointer(), 1); // the script variable only

    EXPECT_EQ(s.vm.TickScript(result, SCVT_INT), 0);
    EXPECT_EQ(result.m_type, SCVT_NULL);
}

struct NativeLog {
    int calls = 0;
    // Records firstTime by call number. The index wraps after four calls, so a fifth would
    // overwrite the first.
    bool firstTimes[4] = {};
};
// Global so that a plain function or a lambda without captures can reach it. A test that uses it
// must reset it first.
NativeLog g_native;

// A native's index is its group times 256 plus its function: 258 is 1 * 256 + 2, and 259 is
// function 3 of the same group.
const char* const kNatives = Src(R"(
    PUSH_INT_C 3
    PUSH_INT_C 4
    CALL_INDEX_FUNCTION 2 258          ; group 1, function 2: adds, after waiting once
    YIELD
    PUSH_INT_C 1
    CALL_INDEX_FUNCTION_DBG 1 259 -1:9 ; stops the script
    PUSH_INT_C 99
    YIELD
    END
)");

// Stands in for the natives and steers the VM through m_yielded. YT_FUNCTION suspends the script,
// and the next tick makes the same call again with firstTime false. YT_STOP ends the script. With
// m_yielded left alone the call is complete and its result goes to the script.
void AddAfterWaiting(TestVM* vm, VrnScriptVM_IndexFunctionArgs* args)
{
    g_native.firstTimes[g_native.calls++ % 4] = args->firstTime;
    if (args->index == 259) {
        vm->m_yielded = VrnScriptVM::YT_STOP;
        args->result = 11;
        return;
    }
    ASSERT_EQ(args->noArgs, 2);
    if (args->firstTime) {
        vm->m_yielded = VrnScriptVM::YT_FUNCTION;
        // Goes to the caller of RunScript while the script waits, converted to the type asked for.
        // The script itself gets the 7 of the second call.
        args->result = 1;
        return;
    }
    args->result = static_cast<int>(args->pArgValues[0].vali + args->pArgValues[1].vali);
}

TEST(ScriptRun, NativesWaitAndStop)
{
    Script s(kNatives);
    g_native = {};
    s.vm.m_onNative = AddAfterWaiting;
    VMValue result;
    EXPECT_EQ(s.vm.RunScript(result, SCVT_FLOAT), 0);
    EXPECT_EQ(s.vm.m_yielded, VrnScriptVM::YT_FUNCTION);
    EXPECT_EQ(result.m_type, SCVT_FLOAT); // the native's result, converted
    EXPECT_EQ(s.vm.TickScript(result, SCVT_INT), 0);
    EXPECT_EQ(g_native.calls, 2);
    EXPECT_TRUE(g_native.firstTimes[0]);
    EXPECT_FALSE(g_native.firstTimes[1]);
    EXPECT_EQ(result.m_data.vali, 7); // the yield after the completed call
    // The second native stops the script, so the PUSH_INT_C 99 and the YIELD after it are not
    // reached.
    EXPECT_EQ(s.vm.TickScript(result, SCVT_INT), 0);
    EXPECT_EQ(s.vm.m_yielded, VrnScriptVM::YT_STOP);
    EXPECT_EQ(result.m_data.vali, 11);
    EXPECT_EQ(s.vm.m_DbgLineNo, 9);
    EXPECT_EQ(s.vm.TickScript(result, SCVT_INT), 0);
    EXPECT_EQ(result.m_type, SCVT_NULL);
    EXPECT_EQ(g_native.calls, 3); // nothing ran after the stop
}

// Stores twice into one local. The second store has to replace a value of type SCVT_UNKNOWN, which
// must not be refused as if it were a word of the frame.
const char* const kOpaque = Src(R"(
.function keep_opaque
    RESERVE_LOCAL                ; the kept value
    CALL_INDEX_FUNCTION 0 260    ; an opaque native value
    SET_LOCAL_CO 2
    CALL_INDEX_FUNCTION 0 260    ; another, stored over the first
    SET_LOCAL_CO 2
    PUSH_LOCAL_CO 1
    RETURN_SCRIPT_FUNCTION
)");

// Natives hand scripts values the VM knows nothing of with the type
// SCVT_UNKNOWN; frame words must not be mistaken for them.
TEST(ScriptRun, OpaqueNativeResultsAreStoredAndReadBackLikeAnyValue)
{
    Script s(kOpaque);
    g_native = {};
    s.vm.m_onNative = [](TestVM*, VrnScriptVM_IndexFunctionArgs* args) {
        args->result.m_type = SCVT_UNKNOWN;
        // The payload differs from call to call, so 0xA0000002 at the end shows that the second
        // value replaced the first.
        args->result.m_data.valu = 0xA0000000u + static_cast<uint32_t>(++g_native.calls);
    };
    VMValue result;
    ASSERT_EQ(s.vm.CallFunction(result, SCVT_UNKNOWN, s.Fn("keep_opaque")), 1);
    EXPECT_EQ(result.m_type, SCVT_UNKNOWN);
    EXPECT_EQ(result.m_data.valu, 0xA0000002u);
    EXPECT_FALSE(s.vm.Printed("ignored"));
}

// PUSH_PARAM numbers parameters from 1 and gives their count for 0, while GETARG numbers them from
// 0: with 10 and 20 passed, parameter 2 and GETARG 1 are both 20. PUSH_NEW_OBJECT 8 gathers the
// top values into an array in the order they were pushed, and its last operand says how many.
const char* const kParameters = Src(R"(
.function params
    PUSH_PARAM_CO 1
    PUSH_PARAM 2
    PUSH_PARAM_CO 3
    PUSH_PARAM_CO 0
    PUSH_INT_C 1
    GETARG
    PUSH_INT_C 5
    GETARG
    PUSH_INT_C -1
    GETARG
    PUSH_NEW_OBJECT 8 0 7
    RETURN_SCRIPT_FUNCTION
.function immediates
    PUSH_INT_C 255
    PUSH_INT_UC 255
    PUSH_INT_US 65535
    PUSH_UINT_S 32768
    PUSH_INT_S 32768
    PUSH_UINT_C 200
    PUSH_UINT 4000000000
    PUSH_FLOAT -0.25
    PUSH_NEW_OBJECT 8 0 8
    RETURN_SCRIPT_FUNCTION
)");

TEST(ScriptRun, ParametersArgumentsAndImmediates)
{
    Script s(kParameters);
    VMValue args;
    ASSERT_TRUE(Array::CreateArray(&args, 2));
    Array::Set(args, 0, IntVMValue(10));
    Array::Set(args, 1, IntVMValue(20));
    VMValue result;
    ASSERT_EQ(s.vm.CallFunctionWithArgs(result, SCVT_UNKNOWN, s.Fn("params"), args), 1);
    ASSERT_EQ(Array::GetSize(result), 7);
    // Parameter 3 was not passed and reads as int 0, but GETARG outside the arguments, at 5 or -1,
    // gives null.
    const Val params[] = {Val::I(10), Val::I(20), Val::I(0), Val::I(2), Val::I(20), Val::N(), Val::N()};
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(Matches(*Array::Get(result, i), params[i])) << i << ": " << Describe(*Array::Get(result, i));

    ASSERT_EQ(s.vm.CallFunction(result, SCVT_UNKNOWN, s.Fn("immediates")), 1);
    // The suffix decides size and sign: 255 is -1 to PUSH_INT_C but 255 to PUSH_INT_UC, and 32768
    // is -32768 to PUSH_INT_S but itself to PUSH_UINT_S.
    const Val immediates[] = {Val::I(-1),       Val::I(255), Val::I(65535),         Val::U(32768),
                              Val::I(-32768),   Val::U(200), Val::U(4000000000u),   Val::F(-0.25f)};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Matches(*Array::Get(result, i), immediates[i])) << i << ": " << Describe(*Array::Get(result, i));
}

// r0 to r16 are the values left on the stack above the map, and the last PUSH_NEW_OBJECT collects
// all 17. Since the map lies below them, its number grows with the results: 2 after r0, 3 after
// r1, 8 after r6. Adding or removing a result shifts these numbers and the count. An indexed store
// takes the value first and the key last; both count, which makes the map 3 in SET_LOCAL_INDEXED 1
// 3.
const char* const kCollections = Src(R"(
.vars 2
.global realm
.data consts array [int 1, string "one"]
.data word string "w"
    PUSH_INT_C 1
    PUSH_INT_C 2
    PUSH_NEW_OBJECT 8 0 2          ; [1, 2]
    SET_GLOBAL 1
    PUSH_INT_C 7
    PUSH_INT_C 1
    SET_GLOBAL_INDEXED 1 1         ; [1, 7]
    PUSH_STRING "k"
    PUSH_INT_C 5
    PUSH_NEW_OBJECT 9 0 2          ; a local map {"k": 5}
    PUSH_INT_C 6
    CREATE_STRING "j"
    SET_LOCAL_INDEXED 1 3          ; map["j"] = 6
    PUSH_GLOBAL_CO 1
    PUSH_INT_C 1
    INDEX_COMPLEX                  ; r0 = 7
    PUSH_LOCAL_CO 2
    CREATE_STRING_AT "j"
    INDEX_COMPLEX                  ; r1 = 6
    PUSH_LOCAL_CO 3
    GETSIZE                        ; r2 = 2
    PUSH_INT_C 4
    GETSIZE                        ; r3 = 1
    PUSH_STRING "s"
    GETTYPE                        ; r4 = 5
    PUSH_INT_C 4
    PUSH_INT_C 0
    INDEX_COMPLEX                  ; r5 = 4: not a collection, stays
    PUSH_LOCAL_CO 7
    GETKEYS
    PUSH_INT_C 0
    INDEX_COMPLEX                  ; r6 = "j"
    PUSH_LOCAL_CO 8
    PUSH_STRING "k"
    REMOVEELEMENT
    PUSH_LOCAL_CO 8
    GETSIZE                        ; r7 = 1
    PUSH_DATAVAL consts
    PUSH_INT_C 1
    INDEX_COMPLEX                  ; r8 = "one"
    PUSH_DATAVAL_CO word           ; r9 = "w"
    PUSH_REALGLOBAL realm
    PUSH_INT_C 3
    OPID_PLUS
    SET_REALGLOBAL realm
    PUSH_REALGLOBAL realm          ; r10 = 3
    PUSH_INT_C 2
    PUSH_INT_C 0
    SET_REALGLOBAL_INDEXED 1 realm ; an int: abandoned
    PUSH_GLOBAL 1                  ; r11 = [1, 7]
    PUSH_FUNCPTR helper
    PUSH_NULL
    PUSH_INT_C 20
    CALL_FUNCTION_PTR_DBG 1 -1:30
    SET_LOCAL 2                    ; r12 = 21, over the function value
    PUSH_STRING "helper"
    PUSH_NULL
    PUSH_INT_C 1
    CALL_FUNCTION_PTR 1
    SET_LOCAL_CO 2                 ; r13 = 2
    PUSH_INT_C 1
    PUSH_INT_C 2
    PUSH_INT_C 3
    CALL_RUNTIME_FUNCTION 3 anything ; r14 = 0
    PUSH_INT_C 1
    CALL_RUNTIME_FUNCTION_DBG 1 anything 0:1
    PRINT 1
    PUSH_INT_C 8
    PUSH_INT_C 9
    PRINT 2
    DBG_MARK
    DBG_LINE 77
    CALL_FUNCTION
    UNUSED_1
    CALL_OBJECT_FUNCTION
    PUSH_FLOAT 1.5                 ; r15
    PUSH_UINT 7
    POP_ONE
    PUSH_INT_C 1
    PUSH_INT_C 2
    POP_N 2
    PUSH_LOCAL_SO 1
    PUSH_NULL
    SET_LOCAL_SO 2                 ; r16 = null
    PUSH_NEW_OBJECT 8 0 17
    YIELD
    END
.file "all.vsc"
.function helper
    PUSH_INT_C 0
    GOTO_IF_TRUE never
    PUSH_PARAM_CO 1
    PUSH_INT_C 1
    OPID_PLUS
    RETURN_SCRIPT_FUNCTION
never:
    PUSH_NULL
    RETURN_SCRIPT_FUNCTION
)");

TEST(ScriptRun, CollectionsGlobalsAndTheOtherInstructions)
{
    // Read outside the scope that owns the script, its VM and the result, so all three are gone at
    // the second reading.
    const uint32_t before = ScriptHeapUsed();
    {
        Script s(kCollections);
        VMValue result;
        ASSERT_EQ(s.vm.RunScript(result, SCVT_INT), 0);
        ASSERT_EQ(Array::GetSize(result), 17);
        // Entry 11 is a placeholder: that result is a list, which the loop skips and the lines
        // after it check.
        const Val want[] = {Val::I(7), Val::I(6),   Val::I(2),   Val::I(1),  Val::I(5),  Val::I(4),
                            Val::S("j"), Val::I(1), Val::S("one"), Val::S("w"), Val::I(3), Val::N(),
                            Val::I(21), Val::I(2),  Val::I(0),   Val::F(1.5f), Val::N()};
        for (int i = 0; i < 17; ++i) {
            if (i == 11)
                continue;
            EXPECT_TRUE(Matches(*Array::Get(result, i), want[i])) << i << ": " << Describe(*Array::Get(result, i));
        }
        const VMValue& list = *Array::Get(result, 11);
        ASSERT_EQ(Array::GetSize(list), 2);
        EXPECT_EQ(Array::Get(list, 1)->m_data.vali, 7);
        EXPECT_TRUE(s.vm.Printed("debug"));
        EXPECT_TRUE(s.vm.Printed("line 77"));
        // Left by CALL_FUNCTION_PTR_DBG. CALL_RUNTIME_FUNCTION_DBG 0:1 and DBG_LINE 77 ran later
        // and did not change it.
        EXPECT_EQ(s.vm.m_DbgLineNo, 30);
        VMValue realm;
        ASSERT_TRUE(VrnScriptVM::GetGlobalVariable("realm", &realm));
        EXPECT_EQ(realm.m_data.vali, 3);
    }
    EXPECT_EQ(ScriptHeapUsed(), before); // stack, strings, arrays, map and global all freed
}

// One script that applies every operator opcode to 7 and 2 (or to 7), in
// id order; each result must be the one the operator gives directly.
const std::string& OperatorScript()
{
    // Built once and kept for the life of the program, because Src stores the pointer that c_str()
    // gives.
    static const std::string text = [] {
        std::string t = ".function operators\n";
        for (int id = 0; id < static_cast<int>(OPID_NUM_OPERATORS); ++id) {
            t += "    PUSH_INT_C 7\n";
            // Ids below OPID_SINGLEOP_END take one operand, the rest take two.
            if (id >= static_cast<int>(OPID_SINGLEOP_END))
                t += "    PUSH_INT_C 2\n";
            // The operators' opcodes follow BC_OPID_START in id order, so the instruction's name
            // can be looked up by id.
            t += std::string("    ") + VrnScriptDisassemble::commands[BC_OPID_START + id].name + "\n";
        }
        // 27 is the number of operators and so of results on the stack. It is written out in the
        // text, so a new operator needs a new number here; the size check in the test notices a
        // mismatch.
        t += "    PUSH_NEW_OBJECT 8 0 27\n    RETURN_SCRIPT_FUNCTION\n";
        return t;
    }();
    return text;
}

const char* const kOperators = Src(OperatorScript().c_str());

TEST(ScriptRun, OperatorOpcodesApplyTheirOperator)
{
    Script s(kOperators);
    VMValue result;
    ASSERT_EQ(s.vm.CallFunction(result, SCVT_UNKNOWN, s.Fn("operators")), 1);
    ASSERT_EQ(Array::GetSize(result), static_cast<int>(OPID_NUM_OPERATORS));
    TestVM direct;
    for (int id = 0; id < static_cast<int>(OPID_NUM_OPERATORS); ++id) {
        direct.PushInt(7);
        if (id >= static_cast<int>(OPID_SINGLEOP_END))
            direct.PushInt(2);
        direct.EvaluateOperator(static_cast<VrnScriptMathOperatorID>(id));
        const VMValue want = direct.Pop<VMValue>();
        const VMValue& got = *Array::Get(result, id);
        EXPECT_EQ(got.m_type, want.m_type) << id;
        // Equal strings may lie at different addresses, so their text is compared. Other results
        // must agree bit for bit, floats included.
        if (IsStringType(want.m_type)) {
            EXPECT_STREQ(ScriptText(got), ScriptText(want));
        } else {
            EXPECT_EQ(got.m_data.valu, want.m_data.valu) << id;
        }
    }
}

// Needs .unchecked because the assembler refuses a stack underflow such as POP_N 4 in a function
// that has pushed nothing. SET_LOCAL_CO 3 reaches past the pushed 1 into the frame, and the VM
// steps over the byte 255.
const char* const kChecks = Src(R"(
.unchecked ; scripts the VM must stop or correct
.function bad_local
    PUSH_LOCAL 100
    RETURN_SCRIPT_FUNCTION
.function frame_store
    PUSH_INT_C 1
    SET_LOCAL_CO 3             ; the frame's own words: refused
    PUSH_INT_C 2
    RETURN_SCRIPT_FUNCTION
.function popped_frame
    POP_N 4
    PUSH_INT_C 1
    RETURN_SCRIPT_FUNCTION
.function missing_pointer
    PUSH_FUNCPTR nowhere
    PUSH_NULL
    PUSH_INT_C 1
    CALL_FUNCTION_PTR 1
    RETURN_SCRIPT_FUNCTION
.function skips
    .byte 255
    PUSH_INT_C 3
    RETURN_SCRIPT_FUNCTION
.function nested_end
    PUSH_NULL
    CALL_SCRIPT_FUNCTION 0 ends
    RETURN_SCRIPT_FUNCTION
ends:
    PUSH_STRING "lost"
    END
.function count_args
    PUSH_PARAM_CO 0
    RETURN_SCRIPT_FUNCTION
)");

TEST(ScriptRun, RunTimeChecksTurnBadScriptsIntoDiagnostics)
{
    Script s(kChecks);
    VMValue result;
    EXPECT_EQ(s.vm.CallFunction(result, SCVT_UNKNOWN, s.Fn("bad_local")), 1);
    EXPECT_EQ(result.m_type, SCVT_NULL);
    EXPECT_TRUE(s.vm.Printed("read outside the stack"));

    EXPECT_EQ(s.vm.CallFunction(result, SCVT_INT, s.Fn("frame_store")), 1);
    EXPECT_EQ(result.m_data.vali, 2);
    EXPECT_TRUE(s.vm.Printed("store outside the script's variables"));

    EXPECT_EQ(s.vm.CallFunction(result, SCVT_INT, s.Fn("missing_pointer")), 1);
    EXPECT_TRUE(Matches(result, Val::I(0)));
    EXPECT_TRUE(s.vm.Printed("names no function"));
    EXPECT_EQ(s.vm.GetStackPointer(), 0);

    EXPECT_EQ(s.vm.CallFunction(result, SCVT_INT, s.Fn("skips")), 1);
    EXPECT_EQ(result.m_data.vali, 3);

    // END inside a called function ends the entire call from native code: "lost" is dropped, and
    // the return in nested_end is not reached.
    EXPECT_EQ(s.vm.CallFunction(result, SCVT_STRING, s.Fn("nested_end")), 1);
    EXPECT_TRUE(Matches(result, Val::S(""))); // END gives the zero of the wanted type
    EXPECT_EQ(s.vm.GetStackPointer(), 0);

    VMValue notACollection;
    // An int where a collection of arguments is expected. The call is still made, with a count of
    // 0.
    notACollection = 5;
    EXPECT_EQ(s.vm.CallFunctionWithArgs(result, SCVT_INT, s.Fn("count_args"), notACollection), 1);
    EXPECT_EQ(result.m_data.vali, 0);
    EXPECT_TRUE(s.vm.Printed("not a collection"));

    s.vm.m_printed.clear();
    // POP_N 4 takes the frame's own words, so the function cannot return and the VM stops. This
    // leaves the VM in YT_STOP, so the case belongs after the others.
    EXPECT_EQ(s.vm.CallFunction(result, SCVT_INT, s.Fn("popped_frame")), 0);
    EXPECT_TRUE(s.vm.Printed("script stopped"));
    EXPECT_EQ(s.vm.m_yielded, VrnScriptVM::YT_STOP);
}

const char* const kGrows = Src(R"(
.unchecked ; pushes for ever
.stack 4096
forever:
    PUSH_INT_C 1
    GOTO forever
)");

TEST(ScriptRun, AStackThatCannotGrowStopsTheScript)
{
    // The script is an endless loop, so RunScript returns just because the stack at last fails to
    // grow.
    Script s(kGrows);
    VMValue result;
    EXPECT_EQ(s.vm.RunScript(result, SCVT_INT), 0);
    EXPECT_TRUE(s.vm.Printed("cannot grow"));
    EXPECT_EQ(s.vm.m_yielded, VrnScriptVM::YT_STOP);
    EXPECT_EQ(s.vm.TickScript(result, SCVT_INT), 0);
}

// A VM whose stack cannot grow past four slots.
class FourSlotVM : public TestVM {
public:
    void* Alloc(uint32_t size, const char* tag) override
    {
        // Limits the stack alone: requests with another tag, or none, go to the base class. The
        // null test has to precede strcmp.
        return tag != nullptr && std::strcmp(tag, "Stack") == 0 && size > 4 * sizeof(VMStackElement)
                   ? nullptr
                   : TestVM::Alloc(size, tag);
    }
};

// Of the four slots, the entry frame takes three, so a call has one left for its own frame words
// and the stack would have to grow. What each call expects below it is three slots: a result and
// two arguments in direct; a function value, a result and one argument in through_value. It finds
// the entry frame's three words there.
const char* const kCallsAtTheBottom = Src(R"(
.unchecked ; calls without their result slot and arguments
.stack 4
.function direct
    CALL_SCRIPT_FUNCTION 2 callee  ; the entry frame's words stand in for the result and arguments
    END
.function through_value
    CALL_FUNCTION_PTR 1
    END
callee:
    PUSH_NULL
    RETURN_SCRIPT_FUNCTION
)");

// A call whose frame words cannot be pushed builds no frame: the script
// stops, and nothing is written below the stack's first slot.
TEST(ScriptRun, ACallWithoutRoomForItsFrameStopsTheScript)
{
    for (const char* function : {"direct", "through_value"}) {
        ScriptImage image(VrnScriptAssemble(kCallsAtTheBottom).image);
        ASSERT_TRUE(image.Relocate());
        FourSlotVM vm;
        ASSERT_TRUE(vm.RegisterScript(image.Header()));
        VMValue result;
        EXPECT_EQ(vm.CallFunction(result, SCVT_INT, vm.GetFunctionOffset(function)), 0) << function;
        EXPECT_EQ(vm.m_yielded, VrnScriptVM::YT_STOP) << function;
        EXPECT_TRUE(vm.Printed("script stopped: the stack cannot grow")) << function;
        EXPECT_EQ(vm.GetStackPointer(), 3) << function; // the entry frame, untouched
        EXPECT_EQ(vm.DebugGetFramePointer(), 0) << function;
    }
}

TEST(ScriptAssembler, EveryTestScriptSurvivesTheDisassembler)
{
    // A copy, so the two texts added below are assembled here but not run by the coverage test.
    std::vector<const char*> texts = AllScripts();
    // Marks at the code's end: a function with no code, a jump past the last
    // instruction.
    texts.push_back(".function f\n    PUSH_INT_C 1\n    RETURN_SCRIPT_FUNCTION\n.function empty\n");
    texts.push_back(".unchecked\n.function f\n    GOTO end\n    RETURN_SCRIPT_FUNCTION\nend:\n");
    for (const char* text : texts) {
        const VrnScriptAssembly first = VrnScriptAssemble(text);
        ASSERT_TRUE(first.ok) << first.error;
        std::string error;
        const std::string listing = VrnScriptDisassembleImage(first.image, &error);
        ASSERT_TRUE(error.empty()) << error;
        const VrnScriptAssembly second = VrnScriptAssemble(listing);
        ASSERT_TRUE(second.ok) << second.error << "\n" << listing;
        // Comparing the images byte for byte shows that the listing carried over everything the
        // image holds.
        EXPECT_EQ(first.image, second.image) << listing;
    }
}

// Named parameters and locals, hash literals and natives by name assemble to
// the numbers they stand for, and the disassembler gives the natives' names.
TEST(ScriptAssembler, NamesAssembleToTheNumbersTheyStandFor)
{
    // A local's name stands for a slot, and its number is worked out at each use. x is 2 with y
    // above it, 3 once the sum has been pushed for SET_LOCAL_CO, and 2 again after the store.
    const VrnScriptAssembly named = VrnScriptAssemble(R"(
.function f a b
    PUSH_PARAM_CO b
    .local x
    PUSH_UINT #"abc"
    .local y
    PUSH_LOCAL_CO x
    PUSH_LOCAL_CO y
    OPID_PLUS
    SET_LOCAL_CO x
    PUSH_LOCAL_CO x
    CALL_NATIVE SM_GetRacerSetup
    RETURN_SCRIPT_FUNCTION
)");
    const VrnScriptAssembly numbered = VrnScriptAssemble(R"(
.function f
    PUSH_PARAM_CO 2
    PUSH_UINT 0x)" + std::string(HexOf(Hash("abc"))) + R"(
    PUSH_LOCAL_CO 2
    PUSH_LOCAL_CO 2
    OPID_PLUS
    SET_LOCAL_CO 3
    PUSH_LOCAL_CO 2
    CALL_INDEX_FUNCTION 1 4613
    RETURN_SCRIPT_FUNCTION
)");
    ASSERT_TRUE(named.ok) << named.error;
    ASSERT_TRUE(numbered.ok) << numbered.error;
    EXPECT_EQ(named.image, numbered.image);

    std::string error;
    const std::string listing = VrnScriptDisassembleImage(named.image, &error);
    // The source gives no count, so the native's fixed count of 1 is filled in and the listing
    // writes it out.
    EXPECT_NE(listing.find("CALL_NATIVE SM_GetRacerSetup 1\n"), std::string::npos) << listing;
    // A count the native does not take stays a numbered call.
    const VrnScriptAssembly odd = VrnScriptAssemble(".unchecked\n    CALL_INDEX_FUNCTION 3 4613\n    END");
    ASSERT_TRUE(odd.ok) << odd.error;
    EXPECT_NE(VrnScriptDisassembleImage(odd.image, &error).find("CALL_INDEX_FUNCTION 3 4613"), std::string::npos);
}

// A named local is written in the narrowest form that holds its slot,
// whichever form names it, and the jumps across it follow the new sizes.
TEST(ScriptAssembler, NamedLocalsTakeTheNarrowestFormThatHoldsTheirSlot)
{
    // Near the top the wide forms shrink: PUSH_LOCAL x becomes PUSH_LOCAL_CO 1, and SET_LOCAL_SO x
    // becomes SET_LOCAL_CO 2, because the pushed copy lies above x.
    std::string named = ".function f\n    PUSH_INT_C 7\n    .local x\n    PUSH_LOCAL x\n    SET_LOCAL_SO x\n";
    std::string numbered = ".function f\n    PUSH_INT_C 7\n    PUSH_LOCAL_CO 1\n    SET_LOCAL_CO 2\n";
    // With 300 slots pushed over it, x is 301 down, which does not fit a byte, so PUSH_LOCAL_CO x
    // has to become PUSH_LOCAL_SO 301. One of these lies between GOTO_IF_TRUE and its label, so
    // that jump grows too.
    for (int i = 0; i < 300; ++i) {
        named += "    RESERVE_LOCAL\n";
        numbered += "    RESERVE_LOCAL\n";
    }
    const char* tail = "    PUSH_INT_C 0\n    GOTO_IF_TRUE over\n    %s\n    POP_ONE\nover:\n    %s\n"
                       "    RETURN_SCRIPT_FUNCTION\n";
    char text[256];
    std::snprintf(text, sizeof(text), tail, "PUSH_LOCAL_CO x", "PUSH_LOCAL_CO x");
    named += text;
    std::snprintf(text, sizeof(text), tail, "PUSH_LOCAL_SO 301", "PUSH_LOCAL_SO 301");
    numbered += text;
    const VrnScriptAssembly a = VrnScriptAssemble(named);
    const VrnScriptAssembly b = VrnScriptAssemble(numbered);
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(a.image, b.image);
}

// The examples of the format's description assemble.
TEST(ScriptAssembler, TheFormatsExamplesAssemble)
{
    std::ifstream in(std::string(KART_SOURCE_DIR) + "/tools/script/FORMAT.md");
    // A file that cannot be opened gives an empty text and no examples, which fails at the count
    // of 3 below.
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Blocks fenced by a bare ``` are assembly; ```sh and the like are not.
    std::istringstream lines(doc);
    std::string line;
    std::string example;
    bool inBlock = false;
    bool isAssembly = false;
    int examples = 0;
    while (std::getline(lines, line)) {
        // rfind at position 0 tests whether the line starts with the fence. Other lines are
        // gathered inside a block of either kind and dropped outside.
        if (line.rfind("```", 0) != 0) {
            example += inBlock ? line + "\n" : "";
            continue;
        }
        if (inBlock && isAssembly) {
            const VrnScriptAssembly a = VrnScriptAssemble(example);
            EXPECT_TRUE(a.ok) << a.error << "\n" << example;
            ++examples;
        }
        // Has to precede the flip of inBlock: the opening fence is judged while inBlock is still
        // false, and a closing fence clears isAssembly.
        isAssembly = !inBlock && line == "```";
        inBlock = !inBlock;
        example.clear();
    }
    EXPECT_EQ(examples, 3);
}

TEST(ScriptAssembler, MistakesAreReportedWithTheirLine)
{
    // Errors are compared in full, so rewording a message means editing this table. In the first
    // depth case GOTO_IF_TRUE pops the 1 and reaches a with depth 0, while the other path arrives
    // with the 2 on the stack, at depth 1. The line named is that of END, the first instruction
    // after the paths meet.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"    PUSH_INT_C 1\n    FLY", "line 2: unknown instruction FLY"},
        {"    GOTO nowhere", "line 1: unknown label nowhere"},
        {"    PUSH_INT_C 300", "line 1: number out of range for PUSH_INT_C"},
        {"    POP_N 0", "line 1: number out of range for POP_N"},
        {"    DO_MATH_OP OPID_FLY", "line 1: operator expected"},
        {".data x int\n", "line 1: value expected after int"},
        {".data x int 1\n.data x int 2", "line 2: data value x defined twice"},
        {"a:\na:", "line 2: label a defined twice"},
        {"    PUSH_STRING \"open", "line 1: unterminated string"},
        {"    PUSH_INT_C 1 2", "line 1: unexpected 2"},
        {".stack 0", "line 1: bad directive .stack"},
        // Natives by name.
        {"    CALL_NATIVE SM_Fly 1", "line 1: unknown native SM_Fly"},
        {"    PUSH_INT_C 1\n    PUSH_INT_C 1\n    CALL_NATIVE SM_GetRacerSetup 2",
         "line 3: SM_GetRacerSetup takes 1 argument, not 2"},
        {"    PUSH_NULL\n    CALL_NATIVE SM_RegisterTrackSetup",
         "line 2: SM_RegisterTrackSetup takes a varying number of arguments: give the count"},
        {"    CALL_NATIVE DebugPrint_Print 0", "line 1: DebugPrint_Print takes at least 1 argument, not 0"},
        // The stack tracker.
        {"    PUSH_INT_C 1\n    POP_N 2", "line 2: stack underflow: POP_N takes 2, the function has 1 here"},
        {".function f\n    CALL_SCRIPT_FUNCTION 0 f", "line 2: stack underflow: CALL_SCRIPT_FUNCTION takes 1, the function has 0 here"},
        {"    PUSH_INT_C 1\n    GOTO_IF_TRUE a\n    PUSH_INT_C 2\na:\n    END", "line 5: stack depth 1 here on one path, 0 on another"},
        {"top:\n    PUSH_NULL\n    GOTO top", "line 2: stack depth 1 here on one path, 0 on another"},
        // Named locals and parameters.
        {"    PUSH_INT_C 1\n    .local x\n    POP_ONE\n    PUSH_LOCAL_CO x\n    END", "line 4: local x is no longer on the stack"},
        {"    PUSH_LOCAL_CO y", "line 1: unknown local y"},
        {".local x\n    END", "line 1: local x names no slot: the stack is empty here"},
        {".function f a\n    PUSH_PARAM_CO b", "line 2: unknown parameter b"},
        {".function f a a", "line 1: parameter a named twice"},
        {".function f\n.function f", "line 2: label f defined twice"},
        {"    PUSH_UINT #name", "line 1: hash literal #\"name\" expected"},
        {".name \"a\\x00b\"", "line 1: a string cannot hold a zero character"},
    };
    for (const auto& c : cases) {
        const VrnScriptAssembly a = VrnScriptAssemble(c.text);
        EXPECT_FALSE(a.ok) << c.text;
        EXPECT_EQ(a.error, c.error) << c.text;
    }
}

// One bit for each value of an opcode byte. It is global because RecordOpcode is given just the VM
// and the opcode.
std::bitset<256> g_executed;

void RecordOpcode(VrnScriptVM*, uint8_t opcode)
{
    g_executed.set(opcode);
}

// Runs an entry point, then ticks what it left suspended, a bounded number
// of times.
template <typename Entry>
void RunToTheEnd(TestVM& vm, Entry entry)
{
    VMValue result;
    int done = entry(result);
    // The bound is needed because a stopped script answers 0 on each tick, so waiting for a 1
    // would not end.
    for (int tick = 0; done == 0 && tick < 16; ++tick)
        done = vm.TickScript(result, SCVT_UNKNOWN);
}

// Every opcode is executed by the scripts of these tests: each runs, with an
// instruction hook recording what executes, from its body and from each of
// its functions, without and with arguments.
TEST(ScriptRun, TheTestsRunEveryInstruction)
{
    g_executed.reset();
    VMValue arguments; // for the functions that take some: small enough to recurse on
    ASSERT_TRUE(Array::CreateArray(&arguments, 2));
    Array::Set(arguments, 0, IntVMValue(3));
    Array::Set(arguments, 1, IntVMValue(3));
    for (const char* text : AllScripts()) {
        Script s(text);
        s.vm.m_pInstructionHook = RecordOpcode;
        RunToTheEnd(s.vm, [&s](VMValue& result) { return s.vm.RunScript(result, SCVT_UNKNOWN); });
        std::istringstream lines(text);
        std::string directive;
        std::string name;
        while (lines >> directive) {
            // The name is read just after a .function word. Other words of the text, comments
            // included, are passed over.
            if (directive != ".function" || !(lines >> name))
                continue;
            const int32_t offset = s.Fn(name.c_str());
            RunToTheEnd(s.vm, [&](VMValue& result) { return s.vm.CallFunction(result, SCVT_UNKNOWN, offset); });
            RunToTheEnd(s.vm, [&](VMValue& result) {
                return s.vm.CallFunctionWithArgs(result, SCVT_UNKNOWN, offset, arguments);
            });
        }
    }
    // Walks the disassembler's table, so an instruction added there without a script that runs it
    // fails by name.
    for (const VrnScriptCommand& c : VrnScriptDisassemble::commands)
        EXPECT_TRUE(g_executed.test(c.cmd)) << c.name << " is run by no test";
}

} // namespace
