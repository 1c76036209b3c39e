// The interpreter beside Lua 5.4 on the same five programs, in one process.
// Each program runs in both interpreters as Google Benchmark cases (CPU
// time), alternating: every round measures each program once in ours and
// once in Lua. The table printed at the end gives each program's best time
// per run over the rounds in both interpreters and the ratio ours / Lua's,
// which is the interpreter's speed goal (at most 1.0).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "VrnScriptAssembler.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMText.h"

namespace {

class BenchVM : public VrnScriptVM {
public:
    void IndexFunctionHandler(VrnScriptVM_IndexFunctionArgs*) override {}
};

struct Program {
    const char* name;
    const char* assembly; // defines .function run; fib takes its argument
    const char* lua;      // defines local function run()
};

// Loops count with locals, as compiled scripts do.
const Program kPrograms[] = {
    {"fib(20)", R"(
.function run
    PUSH_NULL
    PUSH_INT_C 20
    CALL_SCRIPT_FUNCTION 1 fib
    RETURN_SCRIPT_FUNCTION
fib:
    PUSH_PARAM_CO 1
    PUSH_INT_C 2
    OPID_LT
    GOTO_IF_FALSE recurse
    PUSH_PARAM_CO 1
    RETURN_SCRIPT_FUNCTION
recurse:
    PUSH_NULL
    PUSH_PARAM_CO 1
    PUSH_INT_C 1
    OPID_MINUS
    CALL_SCRIPT_FUNCTION 1 fib
    PUSH_NULL
    PUSH_PARAM_CO 1
    PUSH_INT_C 2
    OPID_MINUS
    CALL_SCRIPT_FUNCTION 1 fib
    OPID_PLUS
    RETURN_SCRIPT_FUNCTION
)",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local function run() return fib(20) end\n"},
    {"arithmetic loop", R"(
.function run
    RESERVE_LOCAL
    RESERVE_LOCAL
loop:
    PUSH_LOCAL_CO 2
    PUSH_INT 100000
    OPID_LT
    GOTO_IF_FALSE done
    PUSH_LOCAL_CO 1
    PUSH_LOCAL_CO 3
    PUSH_INT_C 3
    OPID_MUL
    OPID_PLUS
    PUSH_INT_C 1
    OPID_MINUS
    SET_LOCAL_CO 2
    PUSH_LOCAL_CO 2
    PUSH_INT_C 1
    OPID_PLUS
    SET_LOCAL_CO 3
    GOTO loop
done:
    PUSH_LOCAL_CO 1
    RETURN_SCRIPT_FUNCTION
)",
     "local function run() local i, s = 0, 0 while i < 100000 do s = s + i * 3 - 1; i = i + 1 end return s end\n"},
    {"string building", R"(
.function run
    PUSH_STRING ""
    RESERVE_LOCAL
loop:
    PUSH_LOCAL_CO 1
    PUSH_INT 500
    OPID_LT
    GOTO_IF_FALSE done
    PUSH_LOCAL_CO 2
    PUSH_LOCAL_CO 2
    OPID_PLUS
    SET_LOCAL_CO 3
    PUSH_LOCAL_CO 1
    PUSH_INT_C 1
    OPID_PLUS
    SET_LOCAL_CO 2
    GOTO loop
done:
    PUSH_LOCAL_CO 2
    RETURN_SCRIPT_FUNCTION
)",
     "local function run() local s, i = \"\", 0 while i < 500 do s = s .. i; i = i + 1 end return s end\n"},
    {"array fill and sum", R"(
.function run
    PUSH_NEW_OBJECT 8 0 0
    RESERVE_LOCAL
fill:
    PUSH_LOCAL_CO 1
    PUSH_INT 1000
    OPID_LT
    GOTO_IF_FALSE filled
    PUSH_LOCAL_CO 1
    PUSH_LOCAL_CO 2
    SET_LOCAL_INDEXED 1 4
    PUSH_LOCAL_CO 1
    PUSH_INT_C 1
    OPID_PLUS
    SET_LOCAL_CO 2
    GOTO fill
filled:
    PUSH_INT_C 0
    SET_LOCAL_CO 2
    RESERVE_LOCAL
sum:
    PUSH_LOCAL_CO 2
    PUSH_INT 1000
    OPID_LT
    GOTO_IF_FALSE summed
    PUSH_LOCAL_CO 1
    PUSH_LOCAL_CO 4
    PUSH_LOCAL_CO 4
    INDEX_COMPLEX
    OPID_PLUS
    SET_LOCAL_CO 2
    PUSH_LOCAL_CO 2
    PUSH_INT_C 1
    OPID_PLUS
    SET_LOCAL_CO 3
    GOTO sum
summed:
    PUSH_LOCAL_CO 1
    RETURN_SCRIPT_FUNCTION
)",
     "local function run() local a, i = {}, 0 while i < 1000 do a[i] = i; i = i + 1 end\n"
     "  local s = 0 i = 0 while i < 1000 do s = s + a[i]; i = i + 1 end return s end\n"},
    {"map insert and look-up", nullptr,
     "local function run() local m, i = {}, 0 while i < 1000 do m[i * 7] = i; i = i + 1 end\n"
     "  local s = 0 i = 0 while i < 1000 do s = s + m[i * 7]; i = i + 1 end return s end\n"},
};
constexpr int kNumPrograms = static_cast<int>(std::size(kPrograms));
constexpr int kRounds = 5;

// The map program is the array program over a map, with spread keys.
std::string Assembly(const Program& p)
{
    if (p.assembly != nullptr)
        return p.assembly;
    std::string text = kPrograms[3].assembly;
    text.replace(text.find("PUSH_NEW_OBJECT 8"), 17, "PUSH_NEW_OBJECT 9");
    const std::string key = "    PUSH_LOCAL_CO 2\n    SET_LOCAL_INDEXED";
    text.replace(text.find(key), key.size(), "    PUSH_LOCAL_CO 2\n    PUSH_INT_C 7\n    OPID_MUL\n    SET_LOCAL_INDEXED");
    const std::string look = "    PUSH_LOCAL_CO 4\n    INDEX_COMPLEX";
    text.replace(text.rfind(look), look.size(), "    PUSH_LOCAL_CO 4\n    PUSH_INT_C 7\n    OPID_MUL\n    INDEX_COMPLEX");
    return text;
}

[[noreturn]] void Stop(const Program& p, const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", p.name, why.c_str());
    std::exit(1);
}

// A registered program in our interpreter, ready to run.
class OurProgram {
public:
    explicit OurProgram(const Program& p)
    {
        const VrnScriptAssembly a = VrnScriptAssemble(Assembly(p));
        if (!a.ok)
            Stop(p, a.error);
        m_image = a.image;
        auto* h = reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(m_image.data());
        if (!VrnScriptVM::RelocateScript(h, static_cast<uint32_t>(m_image.size())) || !m_vm.RegisterScript(h))
            Stop(p, "the script does not load");
        m_run = m_vm.GetFunctionOffset("run");
    }
    VrnScriptVM::VMValue Run()
    {
        VrnScriptVM::VMValue result;
        m_vm.CallFunction(result, SCVT_UNKNOWN, m_run);
        return result;
    }
    // The result as text; numbers by their low 32 bits, as the scripts keep them.
    std::string Result()
    {
        const VrnScriptVM::VMValue v = Run();
        return IsStringType(v.m_type) ? std::string(ScriptText(v)) : std::to_string(v.m_data.valu);
    }

private:
    std::vector<uint8_t> m_image;
    BenchVM m_vm;
    int32_t m_run = -1;
};

// The same program in a Lua state of its own.
class LuaProgram {
public:
    explicit LuaProgram(const Program& p) : m_lua(luaL_newstate())
    {
        const std::string chunk = std::string(p.lua) + "return run\n";
        if (m_lua == nullptr || luaL_loadstring(m_lua, chunk.c_str()) != LUA_OK || lua_pcall(m_lua, 0, 1, 0) != LUA_OK)
            Stop(p, "the Lua program does not load");
        m_run = luaL_ref(m_lua, LUA_REGISTRYINDEX);
    }
    ~LuaProgram() { lua_close(m_lua); }
    LuaProgram(const LuaProgram&) = delete;
    LuaProgram& operator=(const LuaProgram&) = delete;

    void Run()
    {
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_run);
        lua_call(m_lua, 0, 1);
        lua_pop(m_lua, 1);
    }
    std::string Result()
    {
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_run);
        lua_call(m_lua, 0, 1);
        std::string text = lua_isinteger(m_lua, -1) ? std::to_string(static_cast<uint32_t>(lua_tointeger(m_lua, -1)))
                                                    : std::string(lua_tostring(m_lua, -1));
        lua_pop(m_lua, 1);
        return text;
    }

private:
    lua_State* m_lua;
    int m_run = LUA_NOREF;
};

enum Interpreter { kOurs, kLua, kNumInterpreters };
const char* const kInterpreterNames[kNumInterpreters] = {"script", "lua"};

void RunOurs(benchmark::State& state, int program)
{
    OurProgram p(kPrograms[program]);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.Run());
}

void RunLua(benchmark::State& state, int program)
{
    LuaProgram p(kPrograms[program]);
    for (auto _ : state)
        p.Run();
}

// Both interpreters must compute the same thing for the ratio to mean
// anything.
void CheckPrograms()
{
    for (const Program& p : kPrograms) {
        OurProgram ours(p);
        LuaProgram lua(p);
        const std::string a = ours.Result();
        const std::string b = lua.Result();
        if (a != b)
            Stop(p, "the interpreters disagree: " + a.substr(0, 40) + " against " + b.substr(0, 40));
    }
}

// Keeps the best CPU time per run of every case as the console shows them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name; // interpreter/program/round:r
            const std::string key = name.substr(0, name.rfind('/'));
            const double t = run.GetAdjustedCPUTime();
            auto [it, added] = m_best.emplace(key, t);
            if (!added)
                it->second = std::min(it->second, t);
        }
    }
    // Best microseconds per run, or a negative number when not measured.
    double Best(Interpreter i, const Program& p) const
    {
        const auto it = m_best.find(std::string(kInterpreterNames[i]) + "/" + p.name);
        return it == m_best.end() ? -1.0 : it->second;
    }

private:
    std::map<std::string, double> m_best;
};

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nscript interpreter beside Lua 5.4, best CPU time per run of %d rounds (ratio = ours / Lua's)\n",
                kRounds);
    for (const Program& p : kPrograms) {
        const double ours = reporter.Best(kOurs, p);
        const double lua = reporter.Best(kLua, p);
        if (ours <= 0.0 || lua <= 0.0) {
            std::printf("  %-24s not measured in both\n", p.name);
            continue;
        }
        std::printf("  %-24s %10.1f us   Lua %10.1f us   ratio %5.2f\n", p.name, ours, lua, ours / lua);
    }
}

} // namespace

int main(int argc, char** argv)
{
    CheckPrograms();
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kNumPrograms; ++i) {
            for (int interpreter = 0; interpreter < kNumInterpreters; ++interpreter) {
                const std::string name = std::string(kInterpreterNames[interpreter]) + "/" + kPrograms[i].name +
                                         "/round:" + std::to_string(round);
                benchmark::RegisterBenchmark(name.c_str(), interpreter == kOurs ? RunOurs : RunLua, i)
                    ->Unit(benchmark::kMicrosecond)
                    ->MinTime(0.1);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatios(reporter);
    return 0;
}
