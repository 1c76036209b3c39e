#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "KartdProcess.h"
#include "TempDir.h"
#include "TestPaths.h"

// kartd and game programs on loopback racing each other online: each
// console on its own storage, at four times the wall's pace, driven by its
// input script; every wait is bounded and every process is stopped by its
// pid when the test ends.
class OnlineRace : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds kRunLimit{90};

    void SetUp() override
    {
        ASSERT_NE(std::getenv("KARTD_PROGRAM"), nullptr);
        m_dir.Write("keys", "game_key=race-game-key\nranking_key=race-ranking-key\n");
        chmod((m_dir / "keys").c_str(), 0600);
        m_kartd = std::make_unique<KartdProcess>(m_dir, m_dir / "keys");
        ASSERT_NE(m_kartd->port, 0);
    }

    // Starts console `name` in an online race of one lap, its person driven
    // by content/input/`input` (or by the input script at the absolute path
    // `input`), with the game options `extra` added.
    std::unique_ptr<ChildProcess> Start(const std::string& name, const std::string& input,
                                        const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> options = {"-mode", "network_test", "-num_laps", "1", "-tty", "script", "-tty", "game"};
        options.insert(options.end(), extra.begin(), extra.end());
        return Launch(name, input, options);
    }

    // Starts console `name` at the title, the menus driven by
    // content/input/`input` (or the input script at the absolute path
    // `input`), its races of one lap driven by the computer, or, not
    // `automatic`, by the script as a person's.
    std::unique_ptr<ChildProcess> StartMenus(const std::string& name, const std::string& input, bool automatic = true)
    {
        if (!automatic)
            return Launch(name, input, {"-num_laps", "1", "-tty", "script"});
        return Launch(name, input, {"-autotest", "1", "-num_laps", "1", "-tty", "script"});
    }

    // The lines of content/input/`input` before the first that starts with
    // `stop`, written as `name` in the test's folder; its path.
    std::string InputUpTo(const std::string& input, const std::string& stop, const std::string& name) const
    {
        std::ifstream in(std::string(KART_CONTENT_DIR) + "/input/" + input);
        std::string script;
        for (std::string line; std::getline(in, line) && !line.starts_with(stop);)
            script += line + "\n";
        m_dir.Write(name, script);
        return m_dir / name;
    }

    // Console `name` on its own storage, with the game options `options`.
    std::unique_ptr<ChildProcess> Launch(const std::string& name, const std::string& input,
                                         const std::vector<std::string>& options)
    {
        std::filesystem::create_directories(m_dir / ("nand." + name));
        std::vector<std::string> args = {KART_PROGRAM,
                                               "--disc",
                                               KART_SAMPLE_DISC,
                                               "--nand",
                                               m_dir / ("nand." + name),
                                               "--clock",
                                               "realtime:4",
                                               "--online",
                                               "127.0.0.1:" + std::to_string(m_kartd->port),
                                               "--online-keys",
                                               m_dir / "keys",
                                               "--frames",
                                               "40000",
                                               "--input",
                                               input.starts_with('/')
                                                   ? input
                                                   : std::string(KART_CONTENT_DIR) + "/input/" + input};
        args.insert(args.end(), options.begin(), options.end());
        return std::make_unique<ChildProcess>(args, m_dir / name);
    }

    // What a console's `file` holds from byte `from` on.
    std::string ReadFrom(const std::string& file, std::streamoff from) const
    {
        std::ifstream in(m_dir / file, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
        if (size <= from)
            return {};
        std::string text(static_cast<size_t>(size - from), '\0');
        in.seekg(from);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        return text;
    }

    // Everything a console printed.
    std::string Output(const std::string& name) const { return m_dir.Read(name) + m_dir.Read(name + ".err"); }

    // Waits (bounded by `limit`) until every console's output holds `pattern`,
    // which stays within a line. Each look reads and searches only the lines
    // printed since the last: reading and searching whole race outputs every
    // 20 ms, unoptimised and sanitized, took most of a core from the consoles
    // it waits on.
    bool WaitForAll(const std::vector<std::string>& names, const std::regex& pattern,
                    std::chrono::seconds limit = kRunLimit) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::map<std::string, std::streamoff> searched; // a file's lines from here on are still to search
        std::set<std::string> found;
        for (;;) {
            for (const std::string& name : names)
                for (const std::string& file : {name, name + ".err"}) {
                    if (found.contains(name))
                        break;
                    std::streamoff& from = searched[file];
                    const std::string text = ReadFrom(file, from);
                    if (std::regex_search(text, pattern))
                        found.insert(name);
                    const size_t lineEnd = text.rfind('\n');
                    if (lineEnd != std::string::npos)
                        from += static_cast<std::streamoff>(lineEnd + 1);
                }
            if (std::all_of(names.begin(), names.end(), [&found](const std::string& name) { return found.contains(name); }))
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The console's result lines, in order.
    std::vector<std::string> Results(const std::string& name) const
    {
        std::vector<std::string> lines;
        std::istringstream in(Output(name));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("race: result ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // The racers the lines mark as people.
    static std::vector<std::string> Humans(const std::vector<std::string>& lines)
    {
        const std::regex human("race: result \\d+ (racer \\d+) \\S+ human .*");
        std::vector<std::string> racers;
        std::smatch match;
        for (const std::string& line : lines)
            if (std::regex_match(line, match, human))
                racers.push_back(match[1]);
        return racers;
    }

    TempDir m_dir;
    std::unique_ptr<KartdProcess> m_kartd;
};
