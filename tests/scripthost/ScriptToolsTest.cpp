// The script tools as an author runs them: vrnrun runs a script with the
// natives that need no running game and fails on a run-time error;
// vrnasm -d prints every script of a package.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "TestPaths.h"
#include "VrnScriptAssembler.h"
#include "foundation/VornHash.h"
#include "VrnScriptCompiler.h"
#include "VrnScriptPackageWriter.h"

namespace {

struct ToolRun {
    // The exit code, or -1 when the pipe did not open or the shell did not exit normally.
    int status;
    std::string output; // standard output, then standard error
};

// Runs a shell command and collects both of its streams. Standard error goes through a file in dir
// and is appended last, so the output does not show how the two streams interleaved. The
// redirection is added at the end, so the command may already redirect its own input.
ToolRun RunTool(const std::string& command, const TempDir& dir)
{
    const std::string err = dir / "stderr";
    FILE* pipe = popen((command + " 2>" + err).c_str(), "r");
    std::string output;
    char buffer[4096];
    for (size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    // pclose waits for the command to end, so the error file is complete when it is read below.
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    std::ifstream in(err);
    output.append(std::istreambuf_iterator<char>(in), {});
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Compiles each {name, source} and writes them as one package.
std::string WritePackage(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& scripts)
{
    VrnScriptPackageWriter writer;
    writer.packageName = "tools";
    for (const auto& [name, source] : scripts) {
        // The name given here is what run-time messages show, as in missing.vsc:2.
        const VrnScriptCompilation c = VrnScriptCompile(source, name + ".vsc");
        EXPECT_TRUE(c.ok) << c.error;
        const VrnScriptAssembly a = VrnScriptAssemble(c.assembly);
        EXPECT_TRUE(a.ok) << a.error;
        writer.scripts.push_back({name, a.image});
    }
    const std::vector<uint8_t> bytes = writer.Write();
    const std::string path = dir / "tools.sbn";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a tool opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(ScriptTools, VrnrunRunsTheNativesThatNeedNoGameAndFailsOnARunTimeError)
{
    TempDir dir;
    dir.Write("disc/disc.id", "Q7KE52");
    dir.Write("disc/Tracks/harbour.vif", "x");
    dir.Write("disc/Tracks/canyon.vif", "x");
    struct Case {
        const char* name;
        const char* source;
        int status;
        std::vector<std::string> shown; // in order
    };
    const Case cases[] = {
        {"plain",
         "GameSettings_Set(#\"laps\", 3);\n"
         "var chars = StringUtil_CreateStringArrayOfChars(0, \"kart\", 2);\n"
         "var files = Directory_GetFileList(\"Tracks\", \".vif\", 0);\n"
         "DebugPrint_Print(\"%s %s %s %s %s\\n\", string(GameTime_FrameCount()), string(GameSettings_Get(#\"laps\")),\n"
         "    string(chars[0]), string(GetStringLength(\"abc\")), string(files != null));\n",
         0,
         {"0 3 2 3 1\n"}},
        {"missing",
         "DebugPrint_Print(\"before\\n\");\n"
         "var save = SaveData_GetSizeOfSaveDataBlock();\n"
         "DebugPrint_Print(\"after\\n\");\n",
         1,
         {"before\nafter\n", "missing.vsc:2: native SaveData 1 (index 0x2001) not available\n",
          "vrnrun: 1 run-time errors\n"}},
        {"operands",
         "function sub(a, b) { return a - b; }\n"
         "var r = sub(\"a\", 1);\n",
         1,
         {"operands.vsc:2: cannot evaluate string-int\n", "vrnrun: 1 run-time errors\n"}},
    };
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const Case& c : cases)
        scripts.push_back({c.name, c.source});
    const std::string package = WritePackage(dir, scripts);
    // Each case is a process of its own, picked from the shared package by name, so settings
    // stored by one script cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(std::string(KART_VRNRUN) + " --disc " + (dir / "disc") + " " + package + " " + c.name, dir);
        EXPECT_EQ(run.status, c.status) << run.output;
        size_t at = 0;
        for (const std::string& line : c.shown) {
            // Each search starts where the last text was found, so no text may appear earlier than
            // the one before it. Once a text is missing, at stays npos and the texts after it fail
            // too.
            at = at == std::string::npos ? at : run.output.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << " in order in:\n" << run.output;
        }
    }
}

TEST(ScriptTools, VrnasmDisassemblesEveryScriptOfAPackage)
{
    TempDir dir;
    const std::string package = WritePackage(dir, {{"first", "var a = 1;\n"}, {"second", "var b = 2;\n"}});
    const ToolRun run = RunTool(std::string(KART_VRNASM) + " -d " + package, dir);
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t first = run.output.find(".script first\n");
    const size_t second = run.output.find(".script second\n");
    ASSERT_NE(first, std::string::npos) << run.output;
    ASSERT_NE(second, std::string::npos) << run.output;
    // The search starts at the script's own heading, so an equal instruction listed earlier does
    // not count.
    EXPECT_NE(run.output.find("PUSH_INT_C 1", first), std::string::npos);
    EXPECT_NE(run.output.find("PUSH_INT_C 2", second), std::string::npos);

    // A package cut short is refused, not read past its end.
    std::ifstream in(package, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir / "cut.sbn", std::ios::binary) << bytes.substr(0, 60);
    const ToolRun cut = RunTool(std::string(KART_VRNASM) + " -d " + (dir / "cut.sbn"), dir);
    EXPECT_EQ(cut.status, 1) << cut.output;
}

// The code offset of a function in an unrelocated image (big-endian): the
// function table is a count and {name hash, code offset} pairs.
int32_t FunctionOffset(const std::vector<uint8_t>& image, const char* name)
{
    // Reads four bytes, most significant first, whatever the byte order of the host. The bytes
    // from at to at + 3 must lie in the image.
    auto be32 = [&image](size_t at) {
        return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 | image[at + 3];
    };
    const size_t table = be32(20);
    for (uint32_t i = 0; i < be32(table); ++i) {
        // After the 4-byte count each entry takes 8 bytes: for i = 1 the hash is at table + 12 and
        // the code offset at table + 16.
        if (be32(table + 4 + 8 * i) == Hash(name))
            return static_cast<int32_t>(be32(table + 8 + 8 * i));
    }
    return -1;
}

// vrnrun --debug waits for vrndbg, which connects over loopback, stops at a
// breakpoint in a function with locals, steps, shows the locals and a
// global, and lets the script run to its end.
TEST(ScriptTools, VrndbgDebugsAScriptThatVrnrunRuns)
{
    TempDir dir;
    // With lap_count 3, doubled is 6 and total is 9; the expectations below rest on these values.
    const char* source = "global lap_count;\n"
                         "function work(n) {\n"
                         "    var doubled = n * 2;\n"
                         "    var total = doubled + 3;\n"
                         "    return total;\n"
                         "}\n"
                         "lap_count = 3;\n"
                         "var result = work(lap_count);\n"
                         "DebugPrint_Print(\"result %d\\n\", string(result));\n";
    const std::string package = WritePackage(dir, {{"debugged", source}});
    // Compiled a second time, from the same source and file name as in the package, to learn the
    // code offset where the breakpoint must stop.
    const VrnScriptCompilation compiled = VrnScriptCompile(source, "debugged.vsc");
    const int32_t work = FunctionOffset(VrnScriptAssemble(compiled.assembly).image, "work");
    ASSERT_GE(work, 0);

    // Port 0: the host picks a free one, which vrnrun prints.
    FILE* target = popen(("timeout 60 " + std::string(KART_VRNRUN) + " --debug 0 " + package + " 2>" +
                          (dir / "target.err")).c_str(), "r");
    ASSERT_NE(target, nullptr);
    std::string targetOutput;
    int port = 0;
    char line[512];
    // Reads no further than the line with the port. The target then waits for the debugger, so
    // reading on to the end of its output here would block.
    while (port == 0 && std::fgets(line, sizeof line, target) != nullptr) {
        targetOutput += line;
        if (const char* at = std::strstr(line, "Listening on port "))
            port = std::atoi(at + std::strlen("Listening on port "));
    }
    ASSERT_GT(port, 0) << targetOutput;

    // The debugger reads these from its standard input. The first locals shows the argument at the
    // breakpoint, the second comes after four next commands. No global is called missing, and the
    // session has to carry on after that error.
    dir.Write("commands", "break work\nrun\nlocals\nnext\nnext\nnext\nnext\nlocals\nprint lap_count\n"
                          "print missing\ncontinue\n");
    const ToolRun debugger = RunTool("timeout 60 " + std::string(KART_VRNDBG) + " --timeout 20 --port " +
                                         std::to_string(port) + " " + package + " < " + (dir / "commands"),
                                     dir);
    // The target's output can be read to its end only now that the debugger has let the script
    // continue; the exit status is collected after that.
    for (size_t n; (n = std::fread(line, 1, sizeof line, target)) > 0;)
        targetOutput.append(line, n);
    const int targetStatus = pclose(target);
    EXPECT_EQ(debugger.status, 0) << debugger.output;
    EXPECT_TRUE(WIFEXITED(targetStatus) && WEXITSTATUS(targetStatus) == 0) << targetOutput;
    EXPECT_NE(targetOutput.find("result 9\n"), std::string::npos) << targetOutput;

    const std::vector<std::string> shown = {
        "stopped: SR_BRK at " + std::to_string(work) + "\n",
        "local 1 = 3\n", // the argument, above the frame's argument count
        "stopped: SR_STEPPED at ", "stopped: SR_STEPPED at ", "stopped: SR_STEPPED at ", "stopped: SR_STEPPED at ",
        "= 6\n",         // doubled, stored by now
        "lap_count = 3\n", "missing: global variable not found\n", "finished\n"};
    size_t at = 0;
    for (const std::string& text : shown) {
        at = at == std::string::npos ? at : debugger.output.find(text, at);
        EXPECT_NE(at, std::string::npos) << text << " in order in:\n" << debugger.output;
    }
}

} // namespace
