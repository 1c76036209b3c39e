#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SaveFileCheck.h"

// Reading what a run of the game program printed and left behind.

// The lines of `text` that `pattern` matches whole, in order.
inline std::vector<std::string> Lines(const std::string& text, const std::regex& pattern)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, pattern))
            lines.push_back(line);
    return lines;
}

// Where `what` stands in `text` at or after `from`; a failure, and the end
// of the text, when it does not.
inline size_t Find(const std::string& text, const std::string& what, size_t from = 0)
{
    const size_t at = text.find(what, from);
    EXPECT_NE(at, std::string::npos) << "no \"" << what << "\" after " << from;
    return at == std::string::npos ? text.size() : at;
}

// Each line of `expected` in `output`, in that order.
inline void ExpectInOrder(const std::string& output, const std::vector<std::string>& expected)
{
    size_t at = 0;
    for (const std::string& line : expected) {
        at = Find(output, line, at);
        if (at == output.size())
            break;
        at += line.size();
    }
}

// The save file a run left on the internal storage `nand`, as `kartsave
// check` reports it.
inline std::string SaveReport(const std::filesystem::path& nand)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(nand)) {
        if (entry.path().filename() != "savedata.bin")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        std::string report;
        EXPECT_TRUE(CheckSaveFile(file, report)) << report;
        return report;
    }
    ADD_FAILURE() << "no save file";
    return "";
}
