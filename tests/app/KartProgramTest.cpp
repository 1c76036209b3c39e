#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <string>

#include "TestConsole.h"

namespace {

struct RunResult {
    int status; // exit status, or -1 when the program did not exit normally
    std::string output;
};

// Runs the game program with `arguments`, standard error joined to the output.
RunResult RunKart(const std::string& arguments)
{
    const std::string command = std::string(KART_PROGRAM) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {-1, ""};
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(KartProgram, RunsToTheFrameLimitAndReportsWhatItDid)
{
    TestConsole console;
    const std::string arguments = "--disc " + console.Path() + " --frames 300 -tty system";
    const RunResult first = RunKart(arguments);
    ASSERT_EQ(first.status, 0) << first.output;

    EXPECT_NE(first.output.find("Platform start-up: console"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("Application start-up: game clock"), std::string::npos) << first.output;

    std::smatch closing;
    const std::regex pattern("Stopped: (\\d+) frames rendered, (\\d+) logic steps run\n$");
    ASSERT_TRUE(std::regex_search(first.output, closing, pattern)) << first.output;
    // Race frames are held for two of the 300 fields (16.7 ms each); logic
    // runs 50 steps a second of that time.
    const int frames = std::stoi(closing[1]);
    const int steps = std::stoi(closing[2]);
    EXPECT_GE(frames, 148);
    EXPECT_LE(frames, 151);
    EXPECT_GE(steps, 245);
    EXPECT_LE(steps, 251);

    // The virtual clock makes a run repeat exactly.
    const RunResult second = RunKart(arguments);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, first.output);
}

TEST(KartProgram, QuietWithoutTtyAndRefusesABadHostOption)
{
    TestConsole console;
    const RunResult quiet = RunKart("--disc " + console.Path() + " --frames 10");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, "");

    const RunResult bad = RunKart("--disc " + console.Path() + " --frames ten");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("kart: --frames"), std::string::npos) << bad.output;
}

} // namespace
