#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "TestPaths.h"

struct RunResult {
    int status; // exit status, or -1 when the program did not exit normally
    std::string output;
};

// Runs the game program with `arguments`, standard error joined to the
// output, with `environment` (NAME=VALUE ...) added to its environment.
inline RunResult RunKart(const std::string& arguments, const std::string& environment = "")
{
    const std::string command = environment + " " + std::string(KART_PROGRAM) + " " + arguments + " 2>&1";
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
