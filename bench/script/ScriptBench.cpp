// The interpreter's speed on small programs, and beside Lua 5.4 on the same
// programs when the lua5.4 interpreter is installed (the ratios are the
// interpreter's speed goal). Without Lua the ratios are skipped.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VrnScriptAssembler.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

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

// A registered program, ready to run.
class Loaded {
public:
    explicit Loaded(const Program& p)
    {
        const VrnScriptAssembly a = VrnScriptAssemble(Assembly(p));
        if (!a.ok) {
            std::fprintf(stderr, "%s: %s\n", p.name, a.error.c_str());
            std::exit(1);
        }
        m_image = a.image;
        auto* h = reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(m_image.data());
        if (!VrnScriptVM::RelocateScript(h, static_cast<uint32_t>(m_image.size())) || !m_vm.RegisterScript(h))
            std::exit(1);
        m_run = m_vm.GetFunctionOffset("run");
    }
    VrnScriptVM::VMValue Run()
    {
        VrnScriptVM::VMValue result;
        m_vm.CallFunction(result, SCVT_UNKNOWN, m_run);
        return result;
    }

private:
    std::vector<uint8_t> m_image;
    BenchVM m_vm;
    int32_t m_run = -1;
};

void BM_Script(benchmark::State& state)
{
    Loaded program(kPrograms[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(program.Run());
    state.SetLabel(kPrograms[state.range(0)].name);
}
BENCHMARK(BM_Script)->DenseRange(0, static_cast<int>(std::size(kPrograms)) - 1)->Unit(benchmark::kMicrosecond);

constexpr int kReps = 20;

double VMSeconds(const Program& p)
{
    Loaded program(p);
    program.Run(); // warm
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReps; ++i)
        program.Run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kReps;
}

// Seconds per run in Lua 5.4, timed inside Lua; negative when Lua is absent.
double LuaSeconds(const Program& p)
{
    char path[] = "/tmp/kart_script_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return -1.0;
    const std::string script = std::string(p.lua) + "run()\nlocal t = os.clock()\nfor r = 1, " + std::to_string(kReps) +
                               " do run() end\nprint((os.clock() - t) / " + std::to_string(kReps) + ")\n";
    const bool written = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    close(fd);
    double seconds = -1.0;
    if (written) {
        const std::string command = std::string("lua5.4 ") + path + " 2>/dev/null";
        if (FILE* lua = popen(command.c_str(), "r")) {
            if (std::fscanf(lua, "%lf", &seconds) != 1)
                seconds = -1.0;
            pclose(lua);
        }
    }
    unlink(path);
    return seconds;
}

void CompareWithLua()
{
    std::printf("\nscript interpreter beside Lua 5.4 (time per run; ratio = ours / Lua's)\n");
    for (const Program& p : kPrograms) {
        const double ours = VMSeconds(p);
        const double lua = LuaSeconds(p);
        if (lua <= 0.0) {
            std::printf("  %-24s %10.1f us   lua5.4 not installed: ratio skipped\n", p.name, ours * 1e6);
            continue;
        }
        std::printf("  %-24s %10.1f us   Lua %10.1f us   ratio %5.2f\n", p.name, ours * 1e6, lua * 1e6, ours / lua);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CompareWithLua();
    return 0;
}
