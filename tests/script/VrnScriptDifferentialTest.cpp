// Generated arithmetic and collection programs run twice: on the fast loop,
// and instruction by instruction on the general paths with every operator
// through its routine table (a VM with an instruction hook). Results, the
// stack at every suspension and the diagnostics must agree, and so must what
// the runs leave in the script heap.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ScriptTestVM.h"
#include "VrnScriptAssembler.h"
#include "VrnScriptCompiler.h"
#include "script/VrnScriptByteCode.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVMMapTypeHandler.h"
#include "script/VrnScriptVM_TypeHandler.h"

using VMValue = VrnScriptVM::VMValue;
using VMStackElement = VrnScriptVM::VMStackElement;

namespace {

// Writes a random program in the assembly: a body that keeps kLocals
// locals and two script variables, runs random statements over them
// (assignments, operators on every kind of operand, conditionals, bounded
// loops, calls, arrays and maps, yields) and returns them all in an array.
class Generator {
public:
    explicit Generator(uint32_t seed) : m_rng(seed) {}

    std::string Program()
    {
        // Unchecked: some reads and stores miss the locals on purpose.
        m_text = ".unchecked\n.vars 2\n.stack " + std::to_string(kGranularities[Pick(3)]) + "\n";
        for (int i = 0; i < kLocals; ++i)
            Value();
        m_depth = 0; // those are the locals
        const int statements = 8 + Pick(24);
        for (int i = 0; i < statements; ++i)
            Statement(3);
        for (int j = 0; j < kLocals; ++j)
            Push("PUSH_LOCAL_CO " + std::to_string(LocalOperand(j)));
        Push("PUSH_GLOBAL_CO 0");
        Push("PUSH_GLOBAL 1");
        Line("PUSH_NEW_OBJECT 8 0 " + std::to_string(kLocals + 2));
        Line("RETURN_SCRIPT_FUNCTION");
        m_text += kHelpers;
        return m_text;
    }

private:
    static constexpr int kLocals = 6;
    static constexpr int kGranularities[] = {3, 8, 64};

    static constexpr const char* kHelpers = R"(
.function sum
    PUSH_PARAM_CO 1
    PUSH_PARAM_SO 2
    OPID_PLUS
    RETURN_SCRIPT_FUNCTION_DBG
.function down
    PUSH_PARAM_CO 1
    PUSH_INT_C 1
    OPID_LT
    GOTO_IF_TRUE bottom
    PUSH_PARAM_CO 1
    PUSH_NULL
    PUSH_PARAM_CO 1
    PUSH_INT_C 1
    DO_MATH_OP OPID_MINUS
    CALL_SCRIPT_FUNCTION_DBG 1 down -1:7
    OPID_PLUS
    RETURN_SCRIPT_FUNCTION
bottom:
    PUSH_INT_C 0
    RETURN_SCRIPT_FUNCTION
.function tagged
    RESERVE_LOCAL
    PUSH_PARAM_CO 1
    CREATE_STRING "#"
    OPID_PLUS
    SET_LOCAL_CO 2
    PUSH_LOCAL_CO 1
    PUSH_PARAM_CO 0
    OPID_PLUS
    RETURN_SCRIPT_FUNCTION
)";

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool Chance(int percent) { return Pick(100) < percent; }
    void Line(const std::string& s) { m_text += "    " + s + "\n"; }
    void Push(const std::string& s)
    {
        Line(s);
        ++m_depth;
    }
    void Pop(const std::string& s, int n)
    {
        Line(s);
        m_depth -= n;
    }
    std::string Label() { return "L" + std::to_string(m_labels++); }
    // The operand that names local j (0 the deepest) at the current depth.
    int LocalOperand(int j) const { return m_depth + kLocals - j; }
    int AnyLocal() { return LocalOperand(Pick(kLocals)); }

    void Value()
    {
        static const int32_t kInts[] = {0, 1, -1, 2, 3, 7, -7, 31, 32, 33, -32, 64, 100, 255, -128, 2147483647,
                                        -2147483647 - 1};
        static const char* const kFloats[] = {"0", "-0", "0.5", "-2.25", "3", "1e30", "-1e30", "nan", "inf", "-inf",
                                              "7.75"};
        static const char* const kTexts[] = {"\"\"", "\"12\"", "\"ab\"", "\"-3\"", "\"ab\""};
        const int32_t i = Chance(70) ? kInts[Pick(17)] : static_cast<int32_t>(m_rng());
        switch (Pick(16)) {
        case 0: Push("PUSH_INT " + std::to_string(i)); break;
        case 1: Push("PUSH_INT_C " + std::to_string(static_cast<int8_t>(i))); break;
        case 2: Push("PUSH_INT_S " + std::to_string(static_cast<int16_t>(i))); break;
        case 3: Push("PUSH_INT_UC " + std::to_string(static_cast<uint8_t>(i))); break;
        case 4: Push("PUSH_INT_US " + std::to_string(static_cast<uint16_t>(i))); break;
        case 5: Push(std::string("PUSH_UINT") + (Chance(50) ? "_C " + std::to_string(static_cast<uint8_t>(i))
                                                             : " " + std::to_string(static_cast<uint32_t>(i))));
            break;
        case 6:
        case 7: Push(std::string("PUSH_FLOAT ") + kFloats[Pick(11)]); break;
        case 8: Push("PUSH_NULL"); break;
        case 9: Push(std::string(Chance(50) ? "PUSH_STRING " : "CREATE_STRING ") + kTexts[Pick(5)]); break;
        case 10: Push(Chance(80) ? "PUSH_FUNCPTR sum" : "RESERVE_LOCAL"); break;
        case 11: Push("PUSH_GLOBAL_CO " + std::to_string(Pick(2))); break;
        case 12: Push("PUSH_PARAM_CO " + std::to_string(Pick(2))); break;
        default: {
            // Mostly a local; now and then a frame word or a slot below the stack.
            const int n = Chance(90) ? AnyLocal() : m_depth + kLocals + 1 + Pick(6);
            const char* forms[] = {"PUSH_LOCAL_CO ", "PUSH_LOCAL_SO ", "PUSH_LOCAL "};
            Push(forms[Pick(3)] + std::to_string(n));
            break;
        }
        }
    }

    void Operator(bool unary)
    {
        const int first = unary ? 0 : static_cast<int>(OPID_SINGLEOP_END);
        const int count = unary ? static_cast<int>(OPID_SINGLEOP_END) : static_cast<int>(OPID_NUM_OPERATORS - OPID_SINGLEOP_END);
        const std::string name = VrnScriptDisassemble::commands[BC_OPID_START + first + Pick(count)].name;
        Pop(Chance(85) ? name : "DO_MATH_OP " + name, unary ? 0 : 1);
    }

    // Leaves one value.
    void Expression(int budget)
    {
        if (budget <= 0 || Chance(35)) {
            Value();
            return;
        }
        switch (Pick(10)) {
        case 0:
            Expression(budget - 1);
            Operator(true);
            break;
        case 1: {
            const int container = AnyLocal();
            Push("PUSH_LOCAL_CO " + std::to_string(container));
            Expression(budget - 1);
            Pop("INDEX_COMPLEX", 1);
            break;
        }
        case 2:
            Expression(budget - 1);
            Line(Chance(50) ? "GETSIZE" : "GETTYPE");
            break;
        case 3:
            // A call: the result slot, then the arguments.
            if (Chance(50)) {
                Push("PUSH_NULL");
                Push("PUSH_INT_C " + std::to_string(Pick(9)));
                Pop("CALL_SCRIPT_FUNCTION 1 down", 1);
            } else if (Chance(50)) {
                Push("PUSH_NULL");
                Expression(budget - 1);
                Pop("CALL_SCRIPT_FUNCTION 1 tagged", 1);
            } else {
                Push("PUSH_FUNCPTR sum");
                Push("PUSH_NULL");
                Expression(budget - 1);
                Expression(budget - 1);
                Pop("CALL_FUNCTION_PTR 2", 2);
                Pop("SET_LOCAL_CO 2", 1); // over the function value
            }
            break;
        default:
            Expression(budget - 1);
            Expression(budget - 1);
            Operator(false);
            break;
        }
    }

    void Statement(int budget)
    {
        switch (Pick(budget > 0 ? 13 : 4)) {
        case 0:
        case 1: {
            Expression(2);
            static const char* const forms[] = {"SET_LOCAL_CO ", "SET_LOCAL_SO ", "SET_LOCAL "};
            // Mostly a local; now and then a frame word, which is refused.
            const int n = Chance(95) ? AnyLocal() : m_depth + kLocals + 1;
            Pop(forms[Pick(3)] + std::to_string(n), 1);
            break;
        }
        case 2:
            Expression(2);
            Pop("SET_GLOBAL " + std::to_string(Pick(2)), 1);
            break;
        case 3: {
            // A store into a local collection (or into whatever the local holds).
            Expression(1);
            Expression(1);
            Pop("SET_LOCAL_INDEXED 1 " + std::to_string(AnyLocal()), 2);
            break;
        }
        case 4:
        case 5: {
            // A new array or map for a local; an odd map argument count makes none.
            const bool map = Chance(40);
            const int n = map ? 2 * Pick(4) + (Chance(10) ? 1 : 0) : Pick(5);
            for (int i = 0; i < n; ++i)
                Expression(1);
            Pop("PUSH_NEW_OBJECT " + std::string(map ? "9" : "8") + " 0 " + std::to_string(n), n - 1);
            Pop("SET_LOCAL_CO " + std::to_string(AnyLocal()), 1);
            break;
        }
        case 6:
            Push("PUSH_LOCAL_CO " + std::to_string(AnyLocal()));
            Expression(1);
            Pop("REMOVEELEMENT", 2);
            break;
        case 7: {
            const std::string skip = Label();
            Expression(2);
            Pop(std::string(Chance(50) ? "GOTO_IF_FALSE " : "GOTO_IF_TRUE ") + skip, 1);
            Statement(budget - 1);
            Line(skip + ":");
            break;
        }
        case 8: {
            // A counted loop of up to three rounds, its counter on top.
            const std::string top = Label();
            const std::string done = Label();
            Push("PUSH_INT_C 0");
            Line(top + ":");
            Push("PUSH_LOCAL_CO 1");
            Push("PUSH_INT_C " + std::to_string(1 + Pick(3)));
            Pop("OPID_LT", 1);
            Pop("GOTO_IF_FALSE " + done, 1);
            const int statements = 1 + Pick(3);
            for (int i = 0; i < statements; ++i)
                Statement(budget - 1);
            Push("PUSH_LOCAL_CO 1");
            Push("PUSH_INT_C 1");
            Pop("OPID_PLUS", 1);
            Pop("SET_LOCAL_CO 2", 1);
            Line("GOTO " + top);
            Line(done + ":");
            Pop("POP_ONE", 1);
            break;
        }
        case 10: {
            const int n = 1 + Pick(3);
            for (int i = 0; i < n; ++i)
                Expression(1);
            Pop(Chance(50) ? "POP_N " + std::to_string(n) : "PRINT " + std::to_string(n), n);
            break;
        }
        default:
            // Every such value is seen: the run records what each yield gives.
            Expression(3);
            Pop(Chance(90) ? "YIELD" : "POP_ONE", 1);
            break;
        }
    }

    std::mt19937 m_rng;
    std::string m_text;
    int m_depth = 0; // values above the locals
    int m_labels = 0;
};

// A value as text: its type, then its bits, text or elements, so that two
// runs compare exactly (floats by their bits, NaNs included), with the
// reference counts of counted values.
std::string Show(VMStackElement data, VrnScriptVarType type, int depth = 0)
{
    std::string s = std::to_string(type) + ":";
    switch (type) {
    case SCVT_STRING:
        s += "#" + std::to_string(VrnScriptVM::StringOf(data)->m_refCount);
        [[fallthrough]];
    case SCVT_CONSTSTRING: return s + "\"" + static_cast<const char*>(data.GetPointer()) + "\"";
    case SCVT_SARRAY: {
        const auto* a = static_cast<const VrnScriptVMArrayData*>(data.GetPointer());
        s += "#" + std::to_string(a->refCount) + "[" + std::to_string(a->size) + "/" + std::to_string(a->capacity);
        if (depth < 4)
            for (int i = 0; i < a->size; ++i)
                s += " " + Show(a->pData[i].m_data, a->pData[i].m_type, depth + 1);
        return s + "]";
    }
    case SCVT_MAP: {
        const auto* m = static_cast<const VrnScriptVMMapData*>(data.GetPointer());
        s += "#" + std::to_string(m->refCount) + "{" + std::to_string(m->element_count);
        if (depth < 4) {
            VMValue key;
            VMValue value;
            for (void* it = g_mapTypeHandler.GetCollectionIterator(data);
                 g_mapTypeHandler.GetCollectionItem(data, it, &key, &value); g_mapTypeHandler.NextCollectionItem(data, &it))
                s += " " + Show(key.m_data, key.m_type, depth + 1) + "=" + Show(value.m_data, value.m_type, depth + 1);
        }
        return s + "}";
    }
    default: return s + std::to_string(data.valu);
    }
}

std::string ShowStack(const TestVM& vm)
{
    std::string s;
    for (int i = 0; i < vm.GetStackPointer(); ++i)
        s += Show(vm.GetStackData(i), vm.GetStackType(i)) + "\n";
    return s;
}

void IgnoreInstruction(VrnScriptVM*, uint8_t) {}

// Everything one run shows: each entry's or tick's result and the stack
// after it, the diagnostics and where the run ended.
std::vector<std::string> RunProgram(ScriptImage& image, bool general,
                                    void (*native)(TestVM*, VrnScriptVM_IndexFunctionArgs*) = nullptr)
{
    TestVM vm;
    vm.m_onNative = native;
    EXPECT_TRUE(vm.RegisterScript(image.Header()));
    if (general)
        vm.m_pInstructionHook = IgnoreInstruction;
    std::vector<std::string> seen;
    VMValue result;
    int done = vm.RunScript(result, SCVT_UNKNOWN);
    for (int tick = 0;; ++tick) {
        seen.push_back(std::to_string(done) + " " + std::to_string(vm.m_yielded) + " line " +
                       std::to_string(vm.m_DbgLineNo) + " -> " + Show(result.m_data, result.m_type) + "\n" +
                       ShowStack(vm));
        if (done != 0 || tick == 1000)
            break;
        done = vm.TickScript(result, SCVT_UNKNOWN);
    }
    seen.insert(seen.end(), vm.m_printed.begin(), vm.m_printed.end());
    return seen;
}

TEST(ScriptFastPaths, GeneratedProgramsGiveWhatTheGeneralPathsGive)
{
    int cycles = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        const std::string program = Generator(seed).Program();
        const VrnScriptAssembly a = VrnScriptAssemble(program);
        ASSERT_TRUE(a.ok) << a.error << "\n" << program;
        ScriptImage image(a.image);
        ASSERT_TRUE(image.Relocate());
        const uint32_t before = ScriptHeapUsed();
        const std::vector<std::string> general = RunProgram(image, true);
        const bool leaked = ScriptHeapUsed() != before;
        const std::vector<std::string> fast = RunProgram(image, false);
        ASSERT_EQ(fast, general) << "seed " << seed << "\n" << program;
        // A collection stored into itself is never freed (there is no
        // collector); any other program leaves nothing behind.
        if (!leaked)
            EXPECT_EQ(ScriptHeapUsed(), before) << "seed " << seed << "\n" << program;
        else
            ++cycles;
    }
    EXPECT_LT(cycles, 40); // the leak check must see most programs
}

// IEEE arithmetic leaves open which NaN an operation on two NaNs gives, and a
// compiler may swap the operands of + and *: every path gives the left
// operand's NaN, made quiet, as `left op right` does in hardware, and a NaN
// on one side only passes through; 0 - NaN (the negation) keeps its sign.
TEST(ScriptFastPaths, NaNOperandsGiveTheLeftOnesNaNOnEveryPath)
{
    const char* const kNaNs[] = {"nan", "-nan", "nan(0x1234)", "-nan(0x99)"};
    const char* const kOperands[] = {"nan", "-nan", "nan(0x1234)", "-nan(0x99)", "1.5", "-inf"};
    auto bits = [](const char* text) { return std::bit_cast<uint32_t>(std::strtof(text, nullptr)); };
    auto isNaN = [](uint32_t b) { return (b & 0x7FFFFFFFu) > 0x7F800000u; };
    // Each pair pushed, then operated on as literals, as the two values
    // below (the fused sequences), mixed, and through DO_MATH_OP.
    std::string program = ".stack 64\n";
    std::vector<uint32_t> expected;
    for (const char* a : kOperands)
        for (const char* b : kOperands) {
            const uint32_t l = bits(a);
            const uint32_t r = bits(b);
            if (!isNaN(l) && !isNaN(r))
                continue;
            const uint32_t want = (isNaN(l) ? l : r) | 0x00400000u;
            for (const char* op : {"OPID_PLUS", "OPID_MUL", "OPID_MINUS", "OPID_DIV"}) {
                program += std::string("    PUSH_FLOAT ") + a + "\n    PUSH_FLOAT " + b + "\n";
                program += std::string("    PUSH_LOCAL_CO 2\n    PUSH_LOCAL_CO 2\n    ") + op + "\n    YIELD\n";
                program += std::string("    PUSH_FLOAT ") + a + "\n    PUSH_LOCAL_CO 2\n    " + op + "\n    YIELD\n";
                program += std::string("    PUSH_LOCAL_CO 2\n    PUSH_FLOAT ") + b + "\n    " + op + "\n    YIELD\n";
                program += std::string("    PUSH_FLOAT ") + a + "\n    PUSH_FLOAT " + b + "\n    " + op + "\n    YIELD\n";
                program += std::string("    PUSH_FLOAT ") + a + "\n    PUSH_FLOAT " + b + "\n    DO_MATH_OP " + op +
                           "\n    YIELD\n    POP_N 2\n";
                expected.insert(expected.end(), 5, want);
            }
        }
    for (const char* n : kNaNs) {
        program += std::string("    PUSH_FLOAT ") + n + "\n    OPID_UN_MINUS\n    YIELD\n";
        expected.push_back(bits(n) | 0x00400000u);
    }
    program += "    PUSH_INT_C 0\n    RETURN_SCRIPT_FUNCTION\n";
    const VrnScriptAssembly a = VrnScriptAssemble(program);
    ASSERT_TRUE(a.ok) << a.error;
    ScriptImage image(a.image);
    ASSERT_TRUE(image.Relocate());
    for (const bool general : {true, false}) {
        TestVM vm;
        ASSERT_TRUE(vm.RegisterScript(image.Header()));
        if (general)
            vm.m_pInstructionHook = IgnoreInstruction;
        std::vector<uint32_t> got;
        VMValue result;
        for (int done = vm.RunScript(result, SCVT_UNKNOWN); done == 0; done = vm.TickScript(result, SCVT_UNKNOWN)) {
            ASSERT_EQ(result.m_type, SCVT_FLOAT);
            got.push_back(result.m_data.valu);
        }
        EXPECT_EQ(got, expected) << (general ? "general paths" : "fast paths");
    }
}

// Compiled programs in the forms the compiler gives them (one-byte local,
// parameter and script-variable operands), the same code with those operands
// written wide, and the compact code on the general paths all give the same
// results.
TEST(ScriptFastPaths, CompactAndWideOperandFormsGiveTheSameResults)
{
    static const char* const kSources[] = {
        R"(
var s = 0;
var w = 0;
for (i in 0 .. 60) {
    s = s + i * 3 - 1;
    if (i % 7 == 0 && i > 0 || i == 3) { s = s - i; }
    if (!(i < 50) && s != 0) { s = s + 1; }
}
while (w < 10) { w = w + 2; }
var f = 1.5;
for (i in 0 .. 9) { f = f * 1.5 - i; }
)",
        R"(
function fib(n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }
function apply(g, x) { return g(x); }
var a = fib(15);
var b = apply(fib, 10);
)",
        R"(
function sort(a, lo, hi) {
    if (lo >= hi) { return; }
    var p = a[(lo + hi) / 2];
    var i = lo;
    var j = hi;
    while (i <= j) {
        while (a[i] < p) { i = i + 1; }
        while (a[j] > p) { j = j - 1; }
        if (i <= j) { var t = a[i]; a[i] = a[j]; a[j] = t; i = i + 1; j = j - 1; }
    }
    sort(a, lo, j);
    sort(a, i, hi);
}
var v = [];
var x = 42;
for (i in 0 .. 64) { x = (x * 1103515245 + 12345) & 0x7FFFFFFF; v[i] = x % 1000; }
sort(v, 0, 63);
var m = {"x": 1.0, "y": 2.0};
for (i in 0 .. 20) { m["x"] = m["x"] + m["y"] * 0.5; m[i] = i * i; m["k" + i] = i; }
remove(m, 3);
var order = "";
for (k, value in m) { order = order + k + ","; }
var t = "";
for (i in 0 .. 30) { t = t + "item " + i + ", "; }
var same = t == "" || "abc" && [1];
)",
        // The same statement shapes over strings, floats, null and zero
        // divisors, which the fused sequences leave to the routine tables;
        // at the end a key text freed and its place in the heap taken by a
        // key whose text hashes the same ("glbvs" and "yacxa"), which a
        // field look-up that remembered the first must not take for it.
        R"(
function cmp(a, b) { var n = 0; if (a < b) { n = n + 1; } if (a == b) { n = n + 2; } if (b != 2) { n = n + 4; } return n; }
var s = "a";
var q = 0.5;
var z = null;
var d = 0;
for (i in 0 .. 6) {
    s = s + i;
    q = q * 2 + i;
    z = z + 1;
    if (s < "zz") { d = d + 1; }
    if (q > 3) { d = d + 10; }
    d = d + i / 0 + i % 0;
    var r = s - q;
    r = r * 2;
}
// Runs of + that join texts at once, broken by ints before the first
// text, by a float, by null and past the most a run takes.
var chain = 1 + 2 + "x" + 3 + s + q + "y" + z + s + 4;
var chain2 = "a" + 1 + 2 + -5 + 2147483647 + (0 - 2147483647 - 1);
var chain3 = s + "1" + "2" + "3" + "4" + "5" + "6" + "7" + "8" + "9" + "10" + d;
var a = [1.5, "x", null];
var k = 1.0;
var e = a[k];
var m = {"a": 1, "b": 2};
var key = "b";
var got = m[key];
var c = cmp("a", "b") + cmp(1.5, 1) + cmp(null, 0) + cmp(2, 2.0);
function move(b, dt) { var o = b; o["x"] = o["x"] + dt * o["vx"]; o["n"] = o["gone"]; o["new"] = o["x"]; return o["x"]; }
var body = {"x": 1.5, "vx": 2, "n": 0};
var moved = move(body, 0.5) + move(body, 0.25) + move([7, 8], 1) + move("text", 1);
function total(a) { var t = 0; var q = a; for (i in 0 .. 4) { t = t + q[i]; } return t; }
var totals = total([1, 2.5, null, "x"]) + total({"k": 1, 2: 5}) + total([1, 2, 3, 4]) + total(7);
function field(o) { var p = o; return p["x"]; }
function setField(o, v) { var p = o; p["x"] = v; }
var f = {"x": 1, "y": 2};
var seen = [field(f)];
remove(f, "x");
seen[1] = field(f);
setField(f, 5);
f["x"] = 3;
setField(f, 6);
seen[2] = field(f);
f = {"y": 0, "x": 4};
seen[3] = field(f);
f = {"x": "again"};
setField(f, 7);
seen[4] = field(f);
function join(a, b) { return a + b; }
function glbvs(o) { var p = o; return p["glbvs"]; }
var reused = {};
var name = join("glb", "vs");
reused[name] = 1;
var before = glbvs(reused);
remove(reused, name);
name = null;
reused[join("yac", "xa")] = 2;
var after = glbvs(reused);
// One field site over maps that hold its key in different slots of their
// index: the slot it found the key in last lies past a smaller map's end,
// holds another key, or lost the key when keys before it were removed.
function fx(o) { var p = o; return p["x"]; }
function setX(o, v) { var p = o; p["x"] = v; }
var big = {"a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "f": 6, "g": 7, "h": 8, "x": 9};
var small = {"x": 10};
var late = {"b": 2, "x": 11, "a": 1};
var slots1 = fx(big) + 100 * fx(small) + 10000 * fx(late) + 1000000 * fx(big);
var slots2 = fx({"y": 1});
setX(big, 12);
setX(small, 13);
setX(late, 14);
setX({"q": 1}, 15);
remove(big, "a");
remove(big, "b");
var slots3 = fx(big) + 100 * fx(small) + 10000 * fx(late);
setX(big, 16);
var slots4 = fx(big) + 100 * big["h"] + 10000 * fx(late);
// An element compared with a local and the jump on it, over int, float,
// null and text elements, keys out of range, a map and no collection.
function below(a, p) {
    var b = a;
    var q = p;
    var n = 0;
    for (i in 0 .. 6) {
        if (b[i] < q) { n = n + 1; }
        if (b[i] >= q) { n = n + 10; }
        if (b[i] != q) { n = n + 100; }
        if (b[i] == q) { n = n + 1000; }
    }
    return n;
}
// A field op a product of two locals stored under a text, over ints,
// floats, texts and null, fields absent where read or stored, two maps and
// a divisor of zero.
function update(o, p, x, y) {
    var a = o;
    var b = p;
    var s = x;
    var t = y;
    a["v"] = a["v"] - s * t;
    b["w"] = a["v"] + s * t;
    a["v"] = b["w"] / (s * t);
    b["v"] = a["v"] % (s * t);
    a["new"] = a["v"] * (s * t);
    return [a, b];
}
var updates = [update({"v": 1.5}, {"w": 2, "v": 0}, 2, 0.5), update({"v": 7}, {"w": 1, "v": 1}, 3, 2),
               update({"v": 7}, {"w": 1, "v": 1}, 0, 2), update({"v": "t"}, {"w": 1, "v": 1}, 1, 1),
               update({"w": 1}, {"v": 1}, 1, 1), update({"v": 1}, {"w": 1, "v": 2}, null, 1.5),
               update({"v": 1}, {"v": 2}, 1, 1)];
var belows = [below([1, 2.5, null, "x", 2, 7], 2), below([1, 2.5, null], 2.5), below({0: 1, 3: 5.5, "k": 2}, 1.5),
              below([3, 1, 2], "t"), below(7, 1)];
)",
        // Products added to or taken from the value below them, and
        // elements under a local op a constant, over ints, floats, texts,
        // null, keys absent or out of range and a divisor of zero.
        R"(
function mixed() {
var s = 1;
var f = 0.5;
var t = "t";
var n = null;
var a = [10, 20, 30, 40];
var m = {0: "zero", 7: "seven", 14: 2.5};
var body = {"x": 1.0, "vx": 0.5};
var got = [];
for (i in 0 .. 4) {
    var x = i;
    var y = 1.5;
    s = s + x * x;
    s = s - x * i;
    f = f + x * y;
    f = f - y * y;
    t = t + x * i;
    n = n + x * x;
    body["vx"] = body["vx"] - x * y;
    body["x"] = body["x"] + x * body["vx"];
    var e = a[i + 1];
    var g = a[i - 1];
    var h = m[i * 7];
    var k = a[i / 0];
    var l = a[i % 3];
    var w = a[t + 1];
    var v = m[y * 2];
    got[i] = [e, g, h, k, l, w, v, s + s * f, t, n];
}
got[4] = body;
return got;
}
var result = mixed();
)",
        // A local plus a local op a constant, then a constant step stored
        // into a local (`s = (s + i * 3) op c`), for every operator of that
        // step, over ints that wrap, a float, divisors of zero and locals
        // that hold a counted text, an array and a map when stored into.
        R"(
function steps() {
var s = 5;
var u = 1.5;
var t = "t" + 1;
var a = [1];
var m = {"k": 1};
var z = 0;
var got = [];
for (i in 0 .. 12) {
    s = s + i * 3 - 1;
    s = (s + i * 100) * 127;
    s = (s + i * 7) / 3;
    s = (s + i * 5) % 11;
    s = (s + i * 2) + 100;
    s = (s + (i - 2)) & 127;
    s = (s + (i | 3)) | 64;
    z = (s + i * 2) / 0;
    z = (s + i * 2) % 0;
    t = s + i * 3 - 1;
    a = (s + i * 2) * 2;
    m = (s + i / 2) - 7;
    u = u + i * 2 - 1;
    got[i] = [s, u, t, a, m, z];
}
return got;
}
var result = steps();
)",
        // Stores under a text into the local map that a read just before
        // took the same text from, and stores that only look like it: the
        // store into the local below the one read, under the same text, and
        // a store under another text; maps that lack the key, and one map
        // behind both locals.
        R"(
function share(p, q, x) {
    var a = p;
    var b = q;
    var s = x;
    for (i in 0 .. 3) {
        a["x"] = s + b["x"];
        b["x"] = b["x"] + s * s;
        b["y"] = b["x"] - 1;
        a["x"] = a["x"] + 1;
    }
    return [a, b];
}
var same = {"x": 3};
var shared = [share({"x": 1}, {"x": 10, "y": 0}, 2), share({"y": 1}, {"x": 0.5}, 1.5),
              share({"x": 1}, {"x": "t"}, 1), share({"x": 1}, {"z": 1}, 1), share(same, same, 1)];
)",
        // Field sites that go from map to map: maps filled alike, where the
        // slot they found their text in last holds it too; then in that
        // slot a key of another text with the same hash ("glbvs" and
        // "yacxa"), int keys, the key gone, the key removed and added again,
        // and the key moved when the map grew.
        R"(
function get(o) { var p = o; return [p["glbvs"], p["mass"]]; }
function put(o, v) { var p = o; p["glbvs"] = v; p["mass"] = p["mass"] + v * v; }
function fill(n) {
    var got = [];
    for (i in 0 .. n) { got[i] = {"glbvs": i, "mass": 0.5 * i}; }
    return got;
}
var alike = fill(4);
var seen = [];
for (i in 0 .. 4) { put(alike[i], i + 1); seen[i] = get(alike[i]); }
var other = {"yacxa": 7, "mass": 1};
var ints = {0: 1, 1: 2, 2: 3, 3: 4};
seen[4] = [get(other), get(ints), get({})];
put(other, 2);
var again = alike[1];
remove(again, "glbvs");
seen[5] = get(again);
again["glbvs"] = 9;
seen[6] = [get(again), get(alike[2])];
var grown = alike[3];
for (i in 0 .. 20) { grown["k" + i] = i; }
put(grown, 3);
seen[7] = [get(grown), get(alike[0]), get(grown)];
)",
        // A parameter indexed by a local, as in `bodies[j]`: arrays, maps
        // under ints and texts, keys absent or out of range, and what is no
        // collection; then int keys added to a map with counted values,
        // replaced, and copied under other keys as the map grows.
        R"(
function at(c, k) { var i = k; return c[i]; }
function fill(m, n) {
    var o = m;
    for (i in 0 .. n) { o[i * 7] = [i]; o[i * 7] = "v" + i; o[i] = o[i * 7]; o[i * 7 + 1] = o; }
    return o;
}
var m = fill({}, 40);
var seen = [at([1, 2, 3], 1), at([1, 2, 3], 5), at([1, 2], -1), at(m, 14), at(m, 3), at(m, 1000),
            at({"k": 2}, "k"), at("text", 1), at(null, 0), at(m, 2.0), at([[4]], 0)];
var back = at(m, 8);
for (i in 0 .. 40) { m[i * 7 + 1] = null; }
)",
    };
    for (const char* source : kSources) {
        const VrnScriptCompilation c = VrnScriptCompile(source, "forms.vsc");
        ASSERT_TRUE(c.ok) << c.error;
        const VrnScriptAssembly compact = VrnScriptAssemble(c.assembly);
        ASSERT_TRUE(compact.ok) << compact.error;
        std::string error;
        std::string listing = VrnScriptDisassembleImage(compact.image, &error);
        ASSERT_TRUE(error.empty()) << error;
        for (const char* form : {"PUSH_LOCAL", "SET_LOCAL", "PUSH_PARAM", "PUSH_GLOBAL"}) {
            const std::string narrow = std::string(form) + "_CO ";
            for (size_t at = listing.find(narrow); at != std::string::npos; at = listing.find(narrow, at))
                listing.replace(at, narrow.size(), std::string(form) + " ");
        }
        const VrnScriptAssembly wide = VrnScriptAssemble(listing);
        ASSERT_TRUE(wide.ok) << wide.error << "\n" << listing;
        ASSERT_GT(wide.image.size(), compact.image.size());
        ScriptImage compactImage(compact.image);
        ScriptImage wideImage(wide.image);
        ASSERT_TRUE(compactImage.Relocate());
        ASSERT_TRUE(wideImage.Relocate());
        // What a run leaves in the script heap (a reference never
        // released) must not depend on the path either.
        const uint32_t before = ScriptHeapUsed();
        const std::vector<std::string> expected = RunProgram(compactImage, true);
        const uint32_t left = ScriptHeapUsed() - before;
        EXPECT_EQ(RunProgram(compactImage, false), expected) << source;
        EXPECT_EQ(ScriptHeapUsed() - before, 2 * left) << source;
        EXPECT_EQ(RunProgram(wideImage, false), expected) << source;
        EXPECT_EQ(ScriptHeapUsed() - before, 3 * left) << source;
    }
}

// `s = s + i * 3 - 1` stored into every kind of slot an unchecked image may
// name: the sum's own, locals, the frame's words, an argument, the caller's
// slots and none at all; the fast paths store where the instructions one by
// one would, and refuse what they refuse.
TEST(ScriptFastPaths, ASumStoredByAConstantStepGoesWhereTheStepsOneByOneSendIt)
{
    for (const int into : {1, 2, 3, 4, 5, 6, 7, 9, 40}) {
        const std::string program = ".unchecked\n.stack 64\n"
                                    "    PUSH_NULL\n"
                                    "    PUSH_INT_C 4\n"
                                    "    CALL_SCRIPT_FUNCTION 1 f\n"
                                    "    YIELD\n"
                                    "    PUSH_INT_C 0\n"
                                    "    RETURN_SCRIPT_FUNCTION\n"
                                    ".function f\n"
                                    "    PUSH_INT_C 7\n"
                                    "    PUSH_PARAM_CO 1\n"
                                    "    PUSH_LOCAL_CO 2\n"
                                    "    PUSH_LOCAL_CO 2\n"
                                    "    PUSH_INT_C 3\n"
                                    "    OPID_MUL\n"
                                    "    OPID_PLUS\n"
                                    "    PUSH_INT_C 1\n"
                                    "    OPID_MINUS\n"
                                    "    SET_LOCAL_CO " +
                                    std::to_string(into) +
                                    "\n"
                                    "    PUSH_LOCAL_CO 2\n"
                                    "    YIELD\n"
                                    "    PUSH_LOCAL_CO 1\n"
                                    "    RETURN_SCRIPT_FUNCTION\n";
        const VrnScriptAssembly a = VrnScriptAssemble(program);
        ASSERT_TRUE(a.ok) << a.error;
        ScriptImage image(a.image);
        ASSERT_TRUE(image.Relocate());
        const std::vector<std::string> general = RunProgram(image, true);
        EXPECT_EQ(RunProgram(image, false), general) << "into " << into;
    }
}

// Native 300 gives a counted copy of its text argument, after waiting once
// when it has a second; native 301 stops the script with twice its int;
// native 302, without arguments, gives a new counted "z".
void CopyOrStop(TestVM* vm, VrnScriptVM_IndexFunctionArgs* args)
{
    if (args->index == 301) {
        vm->m_yielded = VrnScriptVM::YT_STOP;
        args->result = args->pArgValues[0].vali * 2;
    } else if (args->index == 302) {
        args->result = VrnScriptVM::CreateRefString("z");
    } else if (args->noArgs == 2 && args->firstTime) {
        vm->m_yielded = VrnScriptVM::YT_FUNCTION;
    } else {
        args->result = const_cast<char*>(static_cast<const char*>(args->pArgValues[0].GetPointer()));
    }
}

// Native calls, plain and with their line, waiting, stopping and handing
// back counted strings on a stack that has to grow for them, leave the same
// results, stacks and script heap on the fast loop as instruction by
// instruction.
TEST(ScriptFastPaths, NativeCallsGiveWhatTheGeneralPathGives)
{
    const VrnScriptAssembly a = VrnScriptAssemble(R"(.stack 3
    PUSH_STRING "ab"
    PUSH_INT_C 1
    CALL_INDEX_FUNCTION 2 300
    PUSH_STRING "c"
    CALL_INDEX_FUNCTION_DBG 1 300 -1:7
    PUSH_STRING "d"
    CALL_INDEX_FUNCTION 1 300
    YIELD
    PUSH_INT_C 5
    CALL_INDEX_FUNCTION_DBG 1 301 -1:11
    PUSH_INT_C 9
    RETURN_SCRIPT_FUNCTION
)");
    ASSERT_TRUE(a.ok) << a.error;
    ScriptImage image(a.image);
    ASSERT_TRUE(image.Relocate());
    const uint32_t before = ScriptHeapUsed();
    const std::vector<std::string> general = RunProgram(image, true, CopyOrStop);
    EXPECT_EQ(ScriptHeapUsed(), before);
    ASSERT_GE(general.size(), 3u);
    // Stopped by 301, with each copy on the stack holding one reference.
    EXPECT_NE(general[2].find("line 11 -> 2:10\n"), std::string::npos) << general[2];
    EXPECT_NE(general[2].find("5:#1\"ab\"\n5:#1\"c\"\n"), std::string::npos) << general[2];
    EXPECT_EQ(RunProgram(image, false, CopyOrStop), general);
    EXPECT_EQ(ScriptHeapUsed(), before);
}

// Counted arguments released at a native's return: one still held by a
// local (its count goes down), one held by the call alone (it is freed),
// two of a repeated call; and a result pushed where the stack has no free
// slot left above the top.
TEST(ScriptFastPaths, NativeCallsReleaseCountedArgumentsAsTheGeneralPathDoes)
{
    const VrnScriptAssembly a = VrnScriptAssemble(R"(.stack 3
    CREATE_STRING "w"
    PUSH_LOCAL_CO 1
    CALL_INDEX_FUNCTION 1 300
    CALL_INDEX_FUNCTION_DBG 1 300 -1:4
    CALL_INDEX_FUNCTION 0 302
    YIELD
    PUSH_LOCAL_CO 2
    PUSH_LOCAL_CO 2
    CALL_INDEX_FUNCTION 2 300
    YIELD
    PUSH_INT_C 9
    RETURN_SCRIPT_FUNCTION
)");
    ASSERT_TRUE(a.ok) << a.error;
    ScriptImage image(a.image);
    ASSERT_TRUE(image.Relocate());
    const uint32_t before = ScriptHeapUsed();
    const std::vector<std::string> general = RunProgram(image, true, CopyOrStop);
    EXPECT_EQ(ScriptHeapUsed(), before);
    ASSERT_GE(general.size(), 3u);
    // At each wait the string and its last copy hold one reference each,
    // and "z" is the one yielded.
    EXPECT_NE(general[0].find("-> 5:#1\"z\"\n"), std::string::npos) << general[0];
    EXPECT_NE(general[0].find("5:#1\"w\"\n5:#1\"w\"\n"), std::string::npos) << general[0];
    EXPECT_NE(general[2].find("-> 5:#1\"w\"\n"), std::string::npos) << general[2];
    EXPECT_NE(general[2].find("5:#1\"w\"\n5:#1\"w\"\n"), std::string::npos) << general[2];
    EXPECT_EQ(RunProgram(image, false, CopyOrStop), general);
    EXPECT_EQ(ScriptHeapUsed(), before);
}

// Script functions the host calls while the script waits in a yield, with
// counted arguments, a result of each kind wanted, and results that come
// back through a script call: the fast loop's return to the host leaves the
// results, their counts, the stack and the script heap as the instructions
// one by one leave them; and an array of arguments, read in place, gives
// what a map of the same elements under 0, 1, 2 gives through its handler.
// The stack grows by a different step in each round, so that an entry's
// words are pushed where the stack has room for all of them and where it
// grows in their midst: every round shows the same.
TEST(ScriptFastPaths, HostCallsGiveWhatTheGeneralPathGives)
{
    std::vector<std::string> first;
    for (const int granularity : {1, 2, 3, 5, 8}) {
        SCOPED_TRACE(granularity);
        const VrnScriptAssembly a = VrnScriptAssemble(".stack " + std::to_string(granularity) + R"(
    CREATE_STRING "w"
    PUSH_INT_C 1
    YIELD
    PUSH_INT_C 2
    RETURN_SCRIPT_FUNCTION
.function joined
    PUSH_PARAM_CO 1
    PUSH_PARAM_CO 3
    OPID_PLUS
    RETURN_SCRIPT_FUNCTION
.function second
    PUSH_PARAM_CO 2
    RETURN_SCRIPT_FUNCTION_DBG
.function through
    CREATE_STRING "local"
    PUSH_NULL
    PUSH_PARAM_CO 1
    PUSH_PARAM_CO 2
    PUSH_PARAM_CO 3
    CALL_SCRIPT_FUNCTION 3 joined
    RETURN_SCRIPT_FUNCTION
)");
        ASSERT_TRUE(a.ok) << a.error;
        ScriptImage image(a.image);
        ASSERT_TRUE(image.Relocate());

        auto integer = [](int v) {
            VMValue x;
            x = v;
            return x;
        };
        // What each call shows, and the script heap in use after it (which
        // depends on where the arguments' own blocks lie).
        std::vector<uint32_t> heap;
        auto run = [&](bool general, bool asMap) {
            const uint32_t before = ScriptHeapUsed();
            heap.clear();
            std::vector<std::string> seen;
            {
                VMValue inner;
                EXPECT_TRUE(VrnScriptVMArrayTypeHandler::CreateArray(&inner, 2));
                VrnScriptVMArrayTypeHandler::Set(inner, 0, integer(3));
                VMValue c;
                c = VrnScriptVM::CreateRefString("c");
                VrnScriptVMArrayTypeHandler::Set(inner, 1, c);
                VMValue ab;
                ab = VrnScriptVM::CreateRefString("ab");
                const VMValue elements[] = {ab, inner, integer(7)};
                VMValue args;
                if (asMap) {
                    VrnScriptVM_IndexFunctionArgs made;
                    EXPECT_TRUE(g_mapTypeHandler.CreateObject(&made));
                    args = made.result;
                    for (int i = 0; i < 3; ++i)
                        g_mapTypeHandler.SetCollectionElement(args.m_data, integer(i), elements[i]);
                } else {
                    EXPECT_TRUE(VrnScriptVMArrayTypeHandler::CreateArray(&args, 3));
                    for (int i = 0; i < 3; ++i)
                        VrnScriptVMArrayTypeHandler::Set(args, i, elements[i]);
                }
                const uint32_t made = ScriptHeapUsed();
                TestVM vm;
                EXPECT_TRUE(vm.RegisterScript(image.Header()));
                if (general)
                    vm.m_pInstructionHook = IgnoreInstruction;
                VMValue result;
                auto record = [&](int done) {
                    seen.push_back(std::to_string(done) + " " + std::to_string(vm.m_yielded) + " fp " +
                                   std::to_string(vm.DebugGetFramePointer()) + " pc " +
                                   std::to_string(vm.DebugGetProgramCounter()) + " -> " +
                                   Show(result.m_data, result.m_type) + "\n" + ShowStack(vm) +
                                   Show(ab.m_data, ab.m_type) + Show(inner.m_data, inner.m_type));
                    heap.push_back(ScriptHeapUsed() - made);
                };
                record(vm.RunScript(result, SCVT_UNKNOWN));
                for (const VrnScriptVarType wanted : {SCVT_UNKNOWN, SCVT_STRING, SCVT_INT})
                    for (const char* function : {"joined", "second", "through"})
                        record(vm.CallFunctionWithArgs(result, wanted, vm.GetFunctionOffset(function), args));
                record(vm.TickScript(result, SCVT_UNKNOWN));
                record(vm.CallFunctionWithArgs(result, SCVT_UNKNOWN, vm.GetFunctionOffset("through"), args));
                seen.insert(seen.end(), vm.m_printed.begin(), vm.m_printed.end());
            }
            EXPECT_EQ(ScriptHeapUsed(), before);
            return seen;
        };
        const std::vector<std::string> general = run(true, false);
        ASSERT_EQ(general.size(), 12u);
        // The joined text comes back as a counted string of its own, from the
        // host's call and through a script call alike.
        EXPECT_NE(general[1].find("-> 5:#1\"ab7\""), std::string::npos) << general[1];
        EXPECT_NE(general[3].find("-> 5:#1\"ab7\""), std::string::npos) << general[3];
        const std::vector<uint32_t> generalHeap = heap;
        EXPECT_EQ(run(false, false), general);
        EXPECT_EQ(heap, generalHeap);
        EXPECT_EQ(run(true, true), general);
        const std::vector<uint32_t> mapHeap = heap;
        EXPECT_EQ(run(false, true), general);
        EXPECT_EQ(heap, mapHeap);
        if (first.empty())
            first = general;
        EXPECT_EQ(general, first);
    }
}

} // namespace
