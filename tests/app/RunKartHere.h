#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/KartProgram.h"

// Runs the game program in this process with `arguments` (after the
// program's name) and the `video` back ends (none: `--video gl` is
// refused), standard error captured; its exit status and output.
inline std::pair<int, std::string> RunHere(std::vector<std::string> arguments, const KartVideo& video = {})
{
    arguments.insert(arguments.begin(), "kart");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int status = RunKartProgram(static_cast<int>(argv.size() - 1), argv.data(), video);
    return {status, ::testing::internal::GetCapturedStderr()};
}
