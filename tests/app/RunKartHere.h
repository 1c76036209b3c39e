#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/KartProgram.h"

// Runs the game program in this process with `arguments` (after the
// program's name), standard error captured; its exit status and output.
inline std::pair<int, std::string> RunHere(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "kart");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int status = RunKartProgram(static_cast<int>(argv.size() - 1), argv.data());
    return {status, ::testing::internal::GetCapturedStderr()};
}
