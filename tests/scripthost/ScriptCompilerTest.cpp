/*
 * Compiles small script programs, runs them, and checks what they print, how many updates they
 * take and which errors the compiler gives. Source text becomes assembly, then an in-memory
 * package, which a script manager loads and a VM runs while collecting its debug prints in a
 * string. One helper does that whole path; the error test stops after compiling, and the line test
 * walks the path itself because it looks at the VM afterwards. Programs print through natives,
 * which the fixture installs before a test body runs.
 */
#include "VrnScriptCompiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScriptHostTest.h"
#include "foundation/VornHash.h"
#include "scripthost/VMDebugPrint.h"
#include "scripthost/core/KoScriptManager.h"
#include "scripthost/core/ScriptVM.h"
#include "scripthost/core/VrnScriptPackage.h"
#include "TestPaths.h"

namespace {

// A VM whose debug prints are kept.
class PrintingVM : public ScriptVM {
public:
    void DebugPrint(const char* text) override { printed += text; }
    std::string printed;
};

struct Outcome {
    std::string printed;
    int updates = 0; // machine updates until the script ended
    // Set when the VM halted with YT_STOP, as opposed to reaching its end or the update limit.
    bool stopped = false;
};

// Compiles the program, assembles it into a package and runs its body as a
// script machine does: a yield of N waits N updates.
Outcome CompileAndRun(const std::string& source)
{
    Outcome outcome;
    const VrnScriptCompilation c = VrnScriptCompile(source, "test.vsc");
    EXPECT_TRUE(c.ok) << c.error;
    if (!c.ok)
        return outcome;
    // The manager is given this buffer by address and releases it by the same address at the end,
    // so the vector must stay alive and unresized in between.
    std::vector<uint8_t> package = PackageOf("Tests", {{"main", c.assembly}});
    KoScriptManager scripts;
    EXPECT_EQ(scripts.RegisterScriptFile(package.data(), static_cast<uint32_t>(package.size()), "compiled.sbn"), 1) << c.assembly;
    const VrnScriptPackageScript* script = scripts.GetScript(Hash("main"));
    if (script == nullptr)
        return outcome;
    PrintingVM vm;
    EXPECT_TRUE(vm.RegisterScript(script->pScript.get()));
    VrnScriptVM::VMValue value;
    bool ended = vm.RunScript(value, SCVT_UNKNOWN, nullptr);
    int wait = 0;
    // RunScript has already carried the script to its first yield or its end. Each pass is one
    // update, and the limit of 1000 cuts off a script that never finishes.
    while (!ended && vm.m_yielded != VrnScriptVM::YT_STOP && outcome.updates < 1000) {
        ++outcome.updates;
        // Counts the updates still to sit out. After a yield of 3 the next three updates only
        // count down, and the fourth resumes the script.
        if (wait > 0) {
            --wait;
            continue;
        }
        ended = vm.TickScript(value, SCVT_INT, nullptr);
        // The tick asks for an int because the yielded value is the number of updates to skip; a
        // plain yield leaves nothing to skip.
        wait = value.get<int>();
    }
    outcome.stopped = vm.m_yielded == VrnScriptVM::YT_STOP;
    outcome.printed = vm.printed;
    // The VM works on a script object that the manager holds, so it lets go before the package is
    // unregistered.
    vm.UnregisterScript();
    scripts.UnregisterScriptFile(package.data());
    return outcome;
}

class ScriptCompilerTest : public ::testing::Test {
protected:
    ScriptCompilerTest() { InstallDebugPrintNatives(); }
};

TEST_F(ScriptCompilerTest, ProgramsPrintWhatTheyCompute)
{
    // The expected texts can be worked out by hand. In the && and || program the results are 0, 1,
    // 1, 0, 1, 0, 1, and touch runs just for the last two, hence 2 calls. Map loops go by sorted
    // key, not as written: with one loop variable {3: x, 1: y, 2: z} gives y, z, x. In the loop
    // program 0, 2, 4 and 6 add up to 12 before i = 8 breaks out.
    const struct {
        const char* name;
        const char* source;
        const char* printed;
    } programs[] = {
        {"recursion", R"(
function fib(n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }
DebugPrint_Print("%d\n", string(fib(15)));
)",
         "610\n"},
        {"function values passed and called", R"(
function twice(f, x) { return f(f(x)); }
function inc(x) { return x + 1; }
function square(x) { return x * x; }
var steps = [inc, square];
DebugPrint_Print("%s %s\n", string(twice(inc, 5)), string(twice(steps[1], 3)));
)",
         "7 81\n"},
        {"nested collections", R"(
var grid = {"row": [1, [2, 3]], "n": 0};
grid["row"][1][0] = 7;
grid["n"] = size(grid["row"]) + size(grid["row"][1]);
DebugPrint_Print("%s %s %s\n", string(grid["row"][1][0]), string(grid["row"][1][1]), string(grid["n"]));
)",
         "7 3 4\n"},
        {"iteration order of maps and arrays", R"(
var text = "";
for (k, v in {"b": 2, "c": 3, "a": 1}) { text = text + k + v; }
for (k in {3: "x", 1: "y", 2: "z"}) { text = text + k; }
for (i, v in [5, 6]) { text = text + " " + i + ":" + v; }
DebugPrint_Print("%s\n", text);
)",
         "a1b2c3yzx 0:5 1:6\n"},
        {"yields across updates", R"(
DebugPrint_Print("start\n");
yield;
DebugPrint_Print("after one update\n");
wait 3;
DebugPrint_Print("after the wait\n");
)",
         "start\nafter one update\nafter the wait\n"},
        {"string building", R"(
var s = "n=" + 5 + ", f=" + 1.5 + ", u=" + 7u;
s = s + "!";
DebugPrint_Print("%s (%s)\n", s, string(size(keys([1, 2, 3]))));
)",
         "n=5, f=1.50000, u=7! (3)\n"},
        {"loops, break, continue and block locals", R"(
var total = 0;
for (i in 0 .. 10) {
    var odd = i % 2;
    if (odd == 1) { continue; }
    if (i > 6) { break; }
    total = total + i;
}
var n = 0;
while (true) { n = n + 1; if (n == 4) { break; } }
DebugPrint_Print("%d %d\n", string(total), string(n));
)",
         "12 4\n"},
        {"&& and || work out the right side only when the left does not decide, for every type", R"(
var calls = 0;
function touch(v) { calls = calls + 1; return v; }
var r = "" + (0 && touch(1)) + (1 || touch(0)) + ("x" && 2.5) + ("" || null) + ([1] && {"k": 1}) +
        (1 && touch(0.0)) + (null || touch("y"));
DebugPrint_Print("%s %d\n", r, string(calls));
)",
         "0110101 2\n"},
        {"script variables, globals and assigned parameters", R"(
global shared_total;
var calls = 0;
function add(n) { calls = calls + 1; n = n * 10; shared_total = shared_total + n; return n; }
shared_total = 0;
add(1); add(2);
DebugPrint_Print("%d %d\n", string(calls), string(shared_total));
)",
         "2 30\n"},
        {"casts, hashes and unary operators", R"(
var same = hash("abc") == #"abc";
DebugPrint_Print("%d %s %d %d %d\n", string(int(2.75)), string(float(3) / 2), string(same), string(-(4)),
                 string(!0 + ~0));
)",
         "2 1.50000 1 -4 0\n"},
    };
    for (const auto& p : programs) {
        const Outcome outcome = CompileAndRun(p.source);
        EXPECT_FALSE(outcome.stopped) << p.name;
        EXPECT_EQ(outcome.printed, p.printed) << p.name;
    }
}

// The example of the language's description prints what the description
// says it prints.
TEST_F(ScriptCompilerTest, TheLanguagesExampleRunsAsDescribed)
{
    std::ifstream in(std::string(KART_SOURCE_DIR) + "/tools/script/LANGUAGE.md");
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Returns the text between the first such fence line and the closing one. The search for the
    // end starts behind the opening fence, so that it cannot match itself, and the added 1 skips
    // the newline. A missing fence fails the test and gives an empty string.
    auto block = [&doc](const std::string& fence) {
        const size_t start = doc.find(fence + "\n");
        const size_t end = doc.find("```\n", start + fence.size());
        EXPECT_NE(start, std::string::npos) << fence;
        return start == std::string::npos ? std::string() : doc.substr(start + fence.size() + 1, end - start - fence.size() - 1);
    };
    const std::string example = block("```vsc");
    ASSERT_FALSE(example.empty());
    const Outcome outcome = CompileAndRun(example);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.printed, block("```text"));
}

// The first yield ends the machine's start, as in a script machine; after
// it, a yield resumes on the next update and "wait N" skips N updates.
TEST_F(ScriptCompilerTest, AYieldResumesOnTheNextUpdateAndAWaitSkipsUpdates)
{
    EXPECT_EQ(CompileAndRun("yield;").updates, 1);
    // The first update resumes and reaches the wait, updates 2 to 4 count it down, and update 5
    // runs to the end.
    EXPECT_EQ(CompileAndRun("yield; wait 3;").updates, 5);
    // The range leaves out its upper end: i runs from 0 to 4, so five yields follow the first one
    // and a sixth update finishes.
    EXPECT_EQ(CompileAndRun("yield; for (i in 0 .. 5) { yield; }").updates, 6);
}

// What the compiler refuses, with the file, line and column of the fault.
TEST(ScriptCompiler, MistakesAreReportedWhereTheyAre)
{
    // Lines and columns count from 1. The position is that of the part at fault: the call's name
    // for a wrong argument count, the argument itself for a wrong type, the operator for operands
    // that do not fit. In SM_ItemSetup_SetLifespanTime(null, 6) the 6 stands in column 36. An int
    // literal is not taken for a float parameter.
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"SM_RegisterTrackSetup();", "test.vsc:1:1: SM_RegisterTrackSetup takes 1 to 2 arguments, not 0"},
        {"var s = SM_GetRacerSetup(#\"a\", 2);", "test.vsc:1:9: SM_GetRacerSetup takes 1 argument, not 2"},
        {"SM_ItemSetup_SetLifespanTime(null, 6);",
         "test.vsc:1:36: argument 2 of SM_ItemSetup_SetLifespanTime must be a float, not an int"},
        {"SM_ItemSetup_SetFollowGround(null,\n  1.5);",
         "test.vsc:2:3: argument 2 of SM_ItemSetup_SetFollowGround must be an integer, not a float"},
        {"DebugPrint_Print(\"%d\", 5);", "test.vsc:1:24: argument 2 of DebugPrint_Print must be a string, not an int"},
        {"var x = \"a\" * 2;", "test.vsc:1:13: '*' has no meaning for a string and an int"},
        {"var x = 1 % 2.5 + (\"a\" - \"b\");", "test.vsc:1:24: '-' has no meaning for a string and a string"},
        {"var f = -\"a\";", "test.vsc:1:9: '-' has no meaning for a string"},
        {"function f(a) { return a; }\nf(1, 2);", "test.vsc:2:1: f takes 1 arguments, not 2"},
        {"fly();", "test.vsc:1:1: unknown function fly"},
        {"var x = y;", "test.vsc:1:9: unknown name y"},
        {"break;", "test.vsc:1:1: break outside a loop"},
        {"var s = \"open;", "test.vsc:1:9: unterminated string"},
        {"if (1) {\n  var x = 1;\n", "test.vsc:3:1: '}' expected at the end"},
        {"var x = 1 @ 2;", "test.vsc:1:11: unexpected character '@'"},
        {"var x = 3000000000;", "test.vsc:1:9: number too large for an int (write it as a uint, with u after it)"},
        {"function f() {}\nfunction f() {}", "test.vsc:2:10: function f defined twice"},
    };
    for (const auto& c : cases) {
        const VrnScriptCompilation compiled = VrnScriptCompile(c.source, "test.vsc");
        EXPECT_FALSE(compiled.ok) << c.source;
        EXPECT_EQ(compiled.error, c.error) << c.source;
    }
}

// Calls and waits carry their line into the image's debug locations.
TEST_F(ScriptCompilerTest, CallsRecordTheirSourceLine)
{
    const VrnScriptCompilation c = VrnScriptCompile("var a = 1;\n\nDebugPrint_Print(\"x\");\n", "lines.vsc");
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_NE(c.assembly.find(".file \"lines.vsc\""), std::string::npos);
    std::vector<uint8_t> package = PackageOf("Tests", {{"main", c.assembly}});
    KoScriptManager scripts;
    ASSERT_EQ(scripts.RegisterScriptFile(package.data(), static_cast<uint32_t>(package.size()), "compiled.sbn"), 1);
    PrintingVM vm;
    ASSERT_TRUE(vm.RegisterScript(scripts.GetScript(Hash("main"))->pScript.get()));
    VrnScriptVM::VMValue value;
    EXPECT_TRUE(vm.RunScript(value, SCVT_UNKNOWN, nullptr));
    EXPECT_EQ(vm.m_DbgLineNo, 3);
    vm.UnregisterScript();
    scripts.UnregisterScriptFile(package.data());
}

} // namespace
