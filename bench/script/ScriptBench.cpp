// The script interpreter beside Lua 5.4 on the same programs, in one process.
// Every program is written twice as its authors would write it: in the
// script language, compiled by the script compiler and assembler as the game's
// scripts are, and in idiomatic Lua (numeric for loops, locals, tables).
// Each round measures every program once in each interpreter as Google
// Benchmark cases (CPU time), the side that goes first alternating from round
// to round. The table printed at the end gives each program's median time
// per run over the rounds in both interpreters and the median of the rounds'
// ratios ours / Lua's, with their range. A program whose answers differ
// between the interpreters is not timed: the run stops before any timing.
// Built without Lua (liblua5.4-dev absent), only our side is timed.
#include <benchmark/benchmark.h>

#if KART_BENCH_LUA
#include <lua.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../SmokeRun.h"
#include "VrnScriptAssembler.h"
#include "VrnScriptCompiler.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMText.h"

namespace {

// Runs a table of small programs in the script interpreter and, where Lua is built in, in Lua,
// then compares their speed. CheckPrograms first builds each program and compares the answers,
// ending the process on a mismatch. main then registers one benchmark case per round, program and
// interpreter, and each case builds its own OurProgram or LuaProgram before its timed loop starts.
// Results travel by name alone: RoundsReporter splits the case name back into a key and a round
// number, and PrintTable looks the times up under the same key, so the places that build and split
// names must agree.
class BenchVM : public VrnScriptVM {
public:
    // Left empty: every program in the table calls only functions that its own text defines.
    void IndexFunctionHandler(VrnScriptVM_IndexFunctionArgs*) override {}
};

// In both languages run takes no arguments and returns its answer, which has to be a number or a
// string, because Answer can compare nothing else.
struct Program {
    // Also part of the case name and of the reporter's key, so it has to be unique: two programs
    // of one name would write over each other's times.
    const char* name;
    const char* script; // defines function run()
    const char* lua;    // defines local function run()
};

// Integers are compared by their low 32 bits (the script language's ints
// wrap at 32 bits, Lua's at 64); the script language's floats have single
// precision, so float answers agree to a relative 1e-4.
const Program kPrograms[] = {
    {"fib(20)",
     "function fib(n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }\n"
     "function run() { return fib(20); }\n",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local function run() return fib(20) end\n"},
    {"arithmetic loop",
     "function run() { var s = 0; for (i in 0 .. 100000) { s = s + i * 3 - 1; } return s; }\n",
     "local function run() local s = 0 for i = 0, 99999 do s = s + i * 3 - 1 end return s end\n"},
    {"string building",
     "function run() { var s = \"\"; for (i in 0 .. 500) { s = s + i; } return s; }\n",
     "local function run() local s = \"\" for i = 0, 499 do s = s .. i end return s end\n"},
    {"array fill and sum",
     "function run() {\n"
     "    var a = [];\n"
     "    for (i in 0 .. 1000) { a[i] = i; }\n"
     "    var s = 0;\n"
     "    for (i in 0 .. 1000) { s = s + a[i]; }\n"
     "    return s;\n"
     "}\n",
     "local function run()\n"
     "  local a = {}\n"
     "  for i = 1, 1000 do a[i] = i - 1 end\n"
     "  local s = 0\n"
     "  for i = 1, 1000 do s = s + a[i] end\n"
     "  return s\n"
     "end\n"},
    {"map insert and look-up",
     "function run() {\n"
     "    var m = {};\n"
     "    for (i in 0 .. 1000) { m[i * 7] = i; }\n"
     "    var s = 0;\n"
     "    for (i in 0 .. 1000) { s = s + m[i * 7]; }\n"
     "    return s;\n"
     "}\n",
     "local function run()\n"
     "  local m = {}\n"
     "  for i = 0, 999 do m[i * 7] = i end\n"
     "  local s = 0\n"
     "  for i = 0, 999 do s = s + m[i * 7] end\n"
     "  return s\n"
     "end\n"},
    // Bodies as maps with named fields, pulled together by a force that
    // needs no square root (the script language has none).
    {"n-body over maps",
     "function body(x, y, z, vx, vy, vz, mass) {\n"
     "    return {\"x\": x, \"y\": y, \"z\": z, \"vx\": vx, \"vy\": vy, \"vz\": vz, \"mass\": mass};\n"
     "}\n"
     "function advance(bodies, n, dt) {\n"
     "    for (i in 0 .. n) {\n"
     "        var bi = bodies[i];\n"
     "        for (j in i + 1 .. n) {\n"
     "            var bj = bodies[j];\n"
     "            var dx = bi[\"x\"] - bj[\"x\"];\n"
     "            var dy = bi[\"y\"] - bj[\"y\"];\n"
     "            var dz = bi[\"z\"] - bj[\"z\"];\n"
     "            var d2 = dx * dx + dy * dy + dz * dz + 0.01;\n"
     "            var mag = dt / (d2 * d2);\n"
     "            var mi = bi[\"mass\"] * mag;\n"
     "            var mj = bj[\"mass\"] * mag;\n"
     "            bi[\"vx\"] = bi[\"vx\"] - dx * mj;\n"
     "            bi[\"vy\"] = bi[\"vy\"] - dy * mj;\n"
     "            bi[\"vz\"] = bi[\"vz\"] - dz * mj;\n"
     "            bj[\"vx\"] = bj[\"vx\"] + dx * mi;\n"
     "            bj[\"vy\"] = bj[\"vy\"] + dy * mi;\n"
     "            bj[\"vz\"] = bj[\"vz\"] + dz * mi;\n"
     "        }\n"
     "    }\n"
     "    for (i in 0 .. n) {\n"
     "        var b = bodies[i];\n"
     "        b[\"x\"] = b[\"x\"] + dt * b[\"vx\"];\n"
     "        b[\"y\"] = b[\"y\"] + dt * b[\"vy\"];\n"
     "        b[\"z\"] = b[\"z\"] + dt * b[\"vz\"];\n"
     "    }\n"
     "}\n"
     "function run() {\n"
     "    var bodies = [body(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 40.0),\n"
     "                  body(4.8, -1.2, -0.1, 0.6, 2.8, -0.02, 0.04),\n"
     "                  body(8.3, 4.1, -0.4, -1.0, 1.8, 0.008, 0.01),\n"
     "                  body(12.9, -15.1, -0.2, 1.0, 0.8, -0.01, 0.002),\n"
     "                  body(15.3, -25.9, 0.17, 0.9, 0.6, -0.03, 0.002)];\n"
     "    for (step in 0 .. 100) { advance(bodies, 5, 0.01); }\n"
     "    var e = 0.0;\n"
     "    for (i in 0 .. 5) {\n"
     "        var b = bodies[i];\n"
     "        e = e + b[\"mass\"] * (b[\"vx\"] * b[\"vx\"] + b[\"vy\"] * b[\"vy\"] + b[\"vz\"] * b[\"vz\"]);\n"
     "    }\n"
     "    return e;\n"
     "}\n",
     "local function body(x, y, z, vx, vy, vz, mass)\n"
     "  return {x = x, y = y, z = z, vx = vx, vy = vy, vz = vz, mass = mass}\n"
     "end\n"
     "local function advance(bodies, n, dt)\n"
     "  for i = 1, n do\n"
     "    local bi = bodies[i]\n"
     "    for j = i + 1, n do\n"
     "      local bj = bodies[j]\n"
     "      local dx, dy, dz = bi.x - bj.x, bi.y - bj.y, bi.z - bj.z\n"
     "      local d2 = dx * dx + dy * dy + dz * dz + 0.01\n"
     "      local mag = dt / (d2 * d2)\n"
     "      local mi, mj = bi.mass * mag, bj.mass * mag\n"
     "      bi.vx = bi.vx - dx * mj\n"
     "      bi.vy = bi.vy - dy * mj\n"
     "      bi.vz = bi.vz - dz * mj\n"
     "      bj.vx = bj.vx + dx * mi\n"
     "      bj.vy = bj.vy + dy * mi\n"
     "      bj.vz = bj.vz + dz * mi\n"
     "    end\n"
     "  end\n"
     "  for i = 1, n do\n"
     "    local b = bodies[i]\n"
     "    b.x = b.x + dt * b.vx\n"
     "    b.y = b.y + dt * b.vy\n"
     "    b.z = b.z + dt * b.vz\n"
     "  end\n"
     "end\n"
     "local function run()\n"
     "  local bodies = {body(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 40.0),\n"
     "                  body(4.8, -1.2, -0.1, 0.6, 2.8, -0.02, 0.04),\n"
     "                  body(8.3, 4.1, -0.4, -1.0, 1.8, 0.008, 0.01),\n"
     "                  body(12.9, -15.1, -0.2, 1.0, 0.8, -0.01, 0.002),\n"
     "                  body(15.3, -25.9, 0.17, 0.9, 0.6, -0.03, 0.002)}\n"
     "  for step = 1, 100 do advance(bodies, 5, 0.01) end\n"
     "  local e = 0.0\n"
     "  for i = 1, 5 do\n"
     "    local b = bodies[i]\n"
     "    e = e + b.mass * (b.vx * b.vx + b.vy * b.vy + b.vz * b.vz)\n"
     "  end\n"
     "  return e\n"
     "end\n"},
    {"binary trees",
     "function make(d) { if (d == 0) { return []; } return [make(d - 1), make(d - 1)]; }\n"
     "function check(t) { var l = t[0]; if (l == null) { return 1; } return 1 + check(l) + check(t[1]); }\n"
     "function run() { var total = 0; for (i in 0 .. 4) { total = total + check(make(10)); } return total; }\n",
     "local function make(d) if d == 0 then return {} end return {make(d - 1), make(d - 1)} end\n"
     "local function check(t) local l = t[1] if not l then return 1 end return 1 + check(l) + check(t[2]) end\n"
     "local function run() local total = 0 for i = 1, 4 do total = total + check(make(10)) end return total end\n"},
    {"string builder",
     "function run() {\n"
     "    var s = \"\";\n"
     "    for (i in 0 .. 300) { s = s + \"item \" + i + \", \"; }\n"
     "    return s;\n"
     "}\n",
     "local function run()\n"
     "  local s = \"\"\n"
     "  for i = 0, 299 do s = s .. \"item \" .. i .. \", \" end\n"
     "  return s\n"
     "end\n"},
    {"quicksort",
     "function sort(a, lo, hi) {\n"
     "    if (lo >= hi) { return; }\n"
     "    var p = a[(lo + hi) / 2];\n"
     "    var i = lo;\n"
     "    var j = hi;\n"
     "    while (i <= j) {\n"
     "        while (a[i] < p) { i = i + 1; }\n"
     "        while (a[j] > p) { j = j - 1; }\n"
     "        if (i <= j) { var t = a[i]; a[i] = a[j]; a[j] = t; i = i + 1; j = j - 1; }\n"
     "    }\n"
     "    sort(a, lo, j);\n"
     "    sort(a, i, hi);\n"
     "}\n"
     "function run() {\n"
     "    var a = [];\n"
     "    var x = 42;\n"
     "    for (i in 0 .. 2000) { x = (x * 1103515245 + 12345) & 0x7FFFFFFF; a[i] = x; }\n"
     "    sort(a, 0, 1999);\n"
     "    return a[0] + a[999] + a[1999];\n"
     "}\n",
     "local function sort(a, lo, hi)\n"
     "  if lo >= hi then return end\n"
     "  local p = a[(lo + hi) // 2]\n"
     "  local i, j = lo, hi\n"
     "  while i <= j do\n"
     "    while a[i] < p do i = i + 1 end\n"
     "    while a[j] > p do j = j - 1 end\n"
     "    if i <= j then a[i], a[j] = a[j], a[i]; i = i + 1; j = j - 1 end\n"
     "  end\n"
     "  sort(a, lo, j)\n"
     "  sort(a, i, hi)\n"
     "end\n"
     "local function run()\n"
     "  local a, x = {}, 42\n"
     "  for i = 1, 2000 do x = (x * 1103515245 + 12345) & 0x7FFFFFFF; a[i] = x end\n"
     "  sort(a, 1, 2000)\n"
     "  return a[1] + a[1000] + a[2000]\n"
     "end\n"},
};
// Taken from the table itself, so a program added there gets its cases without a change elsewhere.
constexpr int kNumPrograms = static_cast<int>(std::size(kPrograms));
// Also the length of each list of times in the reporter. The number is odd, so with every round
// measured the median is one of the measured values, the 11th of 21 in sorted order.
constexpr int kRounds = 21;

// Ends the whole process with status 1. Callers rely on it not returning: the code after a failed
// check uses the very thing that was checked. std::exit does not unwind the stack, so local
// objects such as a LuaProgram are not destroyed.
[[noreturn]] void Stop(const Program& p, const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", p.name, why.c_str());
    std::exit(1);
}

// An answer of either interpreter: text, an integer's low 32 bits, or a float.
struct Answer {
    // Holds strings and, in decimal, integers; it stays empty for a float.
    std::string text;
    bool isFloat = false;
    // Has a meaning only when isFloat is set.
    double number = 0.0;

    bool Agrees(const Answer& other) const
    {
        // An integer never agrees with a float, even at equal value: 3 against 3.0 counts as a
        // disagreement.
        if (isFloat != other.isFloat)
            return false;
        if (!isFloat)
            return text == other.text;
        // The tolerance scales with the larger magnitude: 100.0 and 100.009 agree (0.009 is within
        // about 0.010), 100.0 and 100.02 do not. Two zeros agree because the test is <=, and a NaN
        // on either side agrees with nothing.
        return std::fabs(number - other.number) <= 1e-4 * std::max(std::fabs(number), std::fabs(other.number));
    }
    // Used for the message of a mismatch. The cut at 40 characters matters for the string
    // programs: "string building" returns 10 + 180 + 1200 = 1390 characters.
    std::string Show() const { return isFloat ? std::to_string(number) : text.substr(0, 40); }
};

// A program compiled and registered in our interpreter, ready to run.
class OurProgram {
public:
    // Takes the source through compiler, assembler, relocation and registration, and stops the
    // process at the first step that fails. An object that exists is therefore ready for Run.
    explicit OurProgram(const Program& p) : m_program(p)
    {
        const VrnScriptCompilation c = VrnScriptCompile(p.script, "bench.vsc");
        if (!c.ok)
            Stop(p, c.error);
        const VrnScriptAssembly a = VrnScriptAssemble(c.assembly);
        if (!a.ok)
            Stop(p, a.error);
        // The assembly result is local to the constructor, so the image is copied into the member
        // before the header pointer is taken from it. That pointer is good only while m_image is
        // neither resized nor reassigned.
        m_image = a.image;
        auto* h = reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(m_image.data());
        // The order counts: RegisterScript is reached only if relocation succeeded.
        if (!VrnScriptVM::RelocateScript(h, static_cast<uint32_t>(m_image.size())) || !m_vm.RegisterScript(h))
            Stop(p, "the script does not load");
        // Looked up once here, so the timed calls do not pay for finding the function by name.
        m_run = m_vm.GetFunctionOffset("run");
    }
    // The body of the timed loop, so it checks nothing; faults are looked for in Result.
    VrnScriptVM::VMValue Run()
    {
        VrnScriptVM::VMValue result;
        m_vm.CallFunction(result, SCVT_UNKNOWN, m_run);
        return result;
    }
    // One untimed run with its answer brought into the form that LuaProgram::Result also produces.
    // The error count is read before the value, so a result left by a faulting script is never
    // compared.
    Answer Result()
    {
        const VrnScriptVM::VMValue v = Run();
        if (m_vm.m_uRuntimeErrors != 0)
            Stop(m_program, "the script faults");
        if (IsStringType(v.m_type))
            return {std::string(ScriptText(v))};
        if (v.m_type == SCVT_FLOAT)
            return {"", true, v.m_data.valf};
        // Every type other than string and float ends here, not just integers. The unsigned form
        // matches the cast on the Lua side, so -1 reads 4294967295 in both.
        return {std::to_string(v.m_data.valu)};
    }

private:
    const Program& m_program;
    // Declared before m_vm and so destroyed after it: the image outlives the interpreter it was
    // registered with.
    std::vector<uint8_t> m_image;
    BenchVM m_vm;
    int32_t m_run = -1;
};

// The library may call this several times while it settles the iteration count, and each call
// compiles afresh outside the timed loop. Within one call all iterations share one VM.
// DoNotOptimize keeps the unused result from being optimised away.
void RunOurs(benchmark::State& state, int program)
{
    OurProgram p(kPrograms[program]);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.Run());
}

#if KART_BENCH_LUA
// The same program in a Lua state of its own.
class LuaProgram {
public:
    // Leaves the program's run function in the registry under m_run and the Lua stack empty.
    explicit LuaProgram(const Program& p) : m_lua(luaL_newstate())
    {
        // The added line makes the chunk return its local function, which could not be reached
        // from outside otherwise. The program text has to end in white space, or its last "end"
        // would fuse with "return".
        const std::string chunk = std::string(p.lua) + "return run\n";
        if (m_lua == nullptr)
            Stop(p, "no Lua state");
        luaL_openlibs(m_lua);
        // Loading pushes the chunk and the call replaces it with run. If either fails, the error
        // message is on top of the stack instead, which is what the next line reads.
        if (luaL_loadstring(m_lua, chunk.c_str()) != LUA_OK || lua_pcall(m_lua, 0, 1, 0) != LUA_OK)
            Stop(p, std::string("the Lua program does not load: ") + lua_tostring(m_lua, -1));
        // Pops the function and keeps a reference to it, so it is not collected between runs.
        m_run = luaL_ref(m_lua, LUA_REGISTRYINDEX);
    }
    // Closing the state also frees the registry, so m_run needs no release of its own.
    ~LuaProgram() { lua_close(m_lua); }
    // A copy would hold the same lua_State and close it a second time.
    LuaProgram(const LuaProgram&) = delete;
    LuaProgram& operator=(const LuaProgram&) = delete;

    // The pop balances the call, so the stack is as deep after an iteration as before; without it,
    // each iteration would leave one more value behind. lua_call is unprotected: an error inside
    // run ends the process through Lua's panic handler.
    void Run()
    {
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_run);
        lua_call(m_lua, 0, 1);
        lua_pop(m_lua, 1);
    }
    Answer Result()
    {
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_run);
        lua_call(m_lua, 0, 1);
        Answer a;
        // Has to come before the LUA_TNUMBER test, which is true for integers and floats alike.
        if (lua_isinteger(m_lua, -1)) {
            // The cast keeps the low 32 bits. In "arithmetic loop" Lua's sum is 14999750000, which
            // becomes 2114848112, the value a sum wrapping at 32 bits arrives at.
            a.text = std::to_string(static_cast<uint32_t>(lua_tointeger(m_lua, -1)));
        } else if (lua_type(m_lua, -1) == LUA_TNUMBER) {
            a.isFloat = true;
            a.number = lua_tonumber(m_lua, -1);
        } else {
            // The text is copied into the answer before the pop below, after which Lua may free
            // its string. run must return a string here: for nil or a table lua_tostring gives a
            // null pointer.
            a.text = lua_tostring(m_lua, -1);
        }
        lua_pop(m_lua, 1);
        return a;
    }

private:
    lua_State* m_lua;
    int m_run = LUA_NOREF;
};

void RunLua(benchmark::State& state, int program)
{
    LuaProgram p(kPrograms[program]);
    for (auto _ : state)
        p.Run();
}

// The values index kInterpreterNames and kRunners, so all three keep the same order. Without Lua
// kLua does not exist, and code that names it has to stay inside the #if.
enum Interpreter { kOurs, kLua, kNumInterpreters };
#else
enum Interpreter { kOurs, kNumInterpreters };
#endif
// First part of the case names and of the reporter's keys. Without Lua the second entry is simply
// not reached.
const char* const kInterpreterNames[] = {"script", "lua"};
void (*const kRunners[kNumInterpreters])(benchmark::State&, int) = {
    RunOurs,
#if KART_BENCH_LUA
    RunLua,
#endif
};

// Both interpreters must compute the same thing for the ratio to mean
// anything; our side must at least run without a fault.
void CheckPrograms()
{
    for (const Program& p : kPrograms) {
        OurProgram ours(p);
        const Answer a = ours.Result();
#if KART_BENCH_LUA
        LuaProgram lua(p);
        const Answer b = lua.Result();
        if (!a.Agrees(b))
            Stop(p, "the interpreters disagree: " + a.Show() + " against " + b.Show());
#endif
    }
}

// Keeps the CPU time per run of every case in every round.
class RoundsReporter : public benchmark::ConsoleReporter {
public:
    RoundsReporter() : ConsoleReporter(OO_Tabular) {}

    // Passes the runs on first, so the usual console lines still appear, then files each time
    // under its program and round.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Leaves out aggregate rows such as means, which are not times of a round, and cases
            // that ended in an error.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // The function name alone is used because the full run name also carries settings such
            // as the minimum time after the round number.
            const std::string& name = run.run_name.function_name; // interpreter/program/round:r
            const size_t cut = name.rfind("/round:");
            // 7 is the length of "/round:". From "script/fib(20)/round:3" this reads round 3, and
            // the part before the cut, "script/fib(20)", is the key.
            const int round = std::atoi(name.c_str() + cut + 7);
            std::vector<double>& times = m_times[name.substr(0, cut)];
            // Fills the list with -1 the first time a key is seen and changes nothing afterwards,
            // so rounds that never report stay negative.
            times.resize(kRounds, -1.0);
            // Given in the unit the case was registered with, microseconds. If a case is repeated,
            // its last repetition stands.
            times[static_cast<size_t>(round)] = run.GetAdjustedCPUTime();
        }
    }
    // Microseconds per run in each round, negative where not measured.
    std::vector<double> Times(int interpreter, const Program& p) const
    {
        const auto it = m_times.find(std::string(kInterpreterNames[interpreter]) + "/" + p.name);
        // The list is empty when no round of the case was recorded, for instance because a
        // benchmark filter left it out.
        return it == m_times.end() ? std::vector<double>() : it->second;
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

// Must not be given an empty list; callers check first. It sorts its own copy, so the caller's
// order survives. {3, 1, 2} gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Drops the -1 placeholders, which would pull a median down: {2, -1, 3} becomes {2, 3}. Positions
// no longer stand for rounds afterwards, so pairing by round has to use the unfiltered lists.
std::vector<double> Measured(const std::vector<double>& v)
{
    std::vector<double> out;
    std::copy_if(v.begin(), v.end(), std::back_inserter(out), [](double t) { return t > 0.0; });
    return out;
}

void PrintTable(const RoundsReporter& reporter)
{
#if KART_BENCH_LUA
    std::printf("\nscript interpreter beside Lua 5.4: median CPU time per run over %d rounds; ratio = ours / Lua's,\n"
                "the median of the rounds' ratios and their range\n",
                kRounds);
    for (const Program& p : kPrograms) {
        const std::vector<double> ours = reporter.Times(kOurs, p);
        const std::vector<double> lua = reporter.Times(kLua, p);
        std::vector<double> ratios;
        // Divides times of the same round only, and the test for positive values also rules out a
        // division by zero. The median of these ratios need not equal the quotient of the two
        // printed medians: ours {10, 20, 30} against {10, 10, 30} gives ratios 1, 2, 1 and so 1,
        // while the medians are 20 and 10.
        for (size_t r = 0; r < std::min(ours.size(), lua.size()); ++r)
            if (ours[r] > 0.0 && lua[r] > 0.0)
                ratios.push_back(ours[r] / lua[r]);
        // Past this check both sides have at least one measured round, so the medians and the
        // range below have something to work on.
        if (ratios.empty()) {
            std::printf("  %-24s not measured in both\n", p.name);
            continue;
        }
        // These are iterators into ratios; they stay good in the call below because Median sorts a
        // copy.
        const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("  %-24s %10.1f us   Lua %10.1f us   ratio %5.2f (%.2f-%.2f)\n", p.name, Median(Measured(ours)),
                    Median(Measured(lua)), Median(ratios), *lo, *hi);
    }
#else
    std::printf("\nscript interpreter: median CPU time per run over %d rounds\n", kRounds);
    for (const Program& p : kPrograms) {
        const std::vector<double> ours = Measured(reporter.Times(kOurs, p));
        if (!ours.empty())
            std::printf("  %-24s %10.1f us\n", p.name, Median(ours));
    }
    std::printf("Lua 5.4 was not found when the build was configured (liblua5.4-dev): its side is skipped, "
                "no ratios\n");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the command line is read, so no benchmark option can skip the comparison.
    CheckPrograms();
    // With rounds outermost, the samples of one program are spread over the whole run, while its
    // two interpreters stay next to each other within a round. With Lua that makes 21 * 9 * 2 =
    // 378 cases.
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kNumPrograms; ++i) {
            for (int k = 0; k < kNumInterpreters; ++k) {
                // Round 0 gives 0, 1 (script, then Lua) and round 1 gives 1, 0. With a single
                // interpreter the result is always 0.
                const int interpreter = (k + round) % kNumInterpreters; // who goes first alternates
                // ReportRuns takes this name apart again, so the round has to stay last and the
                // part before it has to match the key built in Times.
                const std::string name = std::string(kInterpreterNames[interpreter]) + "/" + kPrograms[i].name +
                                         "/round:" + std::to_string(round);
                benchmark::RegisterBenchmark(name.c_str(), kRunners[interpreter], i)
                    ->Unit(benchmark::kMicrosecond)
                    ->MinTime(kart_bench::MinTime(0.05));
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Needs only what the reporter has stored, so it can follow the library's shutdown, and the
    // table comes out below all the case lines.
    PrintTable(reporter);
    return 0;
}
