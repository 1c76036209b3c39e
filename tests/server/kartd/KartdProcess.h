#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"

extern char** environ;

// A program run as its own process for a test, its standard output in a
// file and its standard error in that file's name with ".err" added. It is stopped by its own pid (SIGTERM, then SIGKILL after a bounded
// wait) at the latest when the object goes, so a failing test leaves nothing
// running.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> args, const std::string& outFile)
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (outFile + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running() const { return m_pid > 0; }

    // The exit status once the process has ended by itself; -1 while it
    // runs (or when it ended by a signal).
    int Poll()
    {
        int status = 0;
        if (m_pid <= 0 || waitpid(m_pid, &status, WNOHANG) != m_pid)
            return m_pid <= 0 ? m_exit : -1;
        m_pid = -1;
        m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_exit;
    }

    // Waits at most `limit` for the process to end by itself; its exit
    // status, or -1 (the process stopped) when it did not end in time.
    int Wait(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0 && std::chrono::steady_clock::now() < end) {
            if (Poll() >= 0 || m_pid <= 0)
                return m_exit;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_pid > 0)
            Stop();
        return m_exit;
    }

    // Holds the process (SIGSTOP), as a machine too busy to run it would,
    // until Release lets it go on. A held process still ends at Stop (its
    // SIGKILL reaches a stopped process).
    void Hold()
    {
        if (m_pid > 0)
            kill(m_pid, SIGSTOP);
    }
    void Release()
    {
        if (m_pid > 0)
            kill(m_pid, SIGCONT);
    }

    // Holds the process for `pause` and lets it go on.
    void Pause(std::chrono::milliseconds pause)
    {
        Hold();
        std::this_thread::sleep_for(pause);
        Release();
    }

    // Waits, bounded, until the program has its own handler for `signal`:
    // sent earlier, the signal ends a process that is still starting instead
    // of reaching the program. False when it ended or never had one.
    bool WaitUntilItCatches(int signal, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        const std::string status = "/proc/" + std::to_string(m_pid) + "/status";
        while (Poll() < 0 && m_pid > 0 && std::chrono::steady_clock::now() < end) {
            std::ifstream in(status);
            for (std::string line; std::getline(in, line);)
                if (line.starts_with("SigCgt:") && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // SIGINT, as ^C at a terminal.
    void Interrupt()
    {
        if (m_pid > 0)
            kill(m_pid, SIGINT);
    }

    // SIGKILL at once, as a console that loses its power: it says nothing
    // to anyone.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    // SIGTERM, then a bounded wait and SIGKILL; true when it ended cleanly.
    bool Stop()
    {
        if (m_pid <= 0)
            return false;
        kill(m_pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) != m_pid) {
            if (std::chrono::steady_clock::now() > end) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_pid = -1;
        m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_exit == 0;
    }

private:
    pid_t m_pid = -1;
    int m_exit = -1;
};

// kartd (the program KARTD_PROGRAM names) as its own process, on a free
// loopback port, with its database in `dir`.
class KartdProcess {
public:
    KartdProcess(const TempDir& dir, const std::string& keyFile, std::vector<std::string> extra = {})
    {
        const char* program = std::getenv("KARTD_PROGRAM");
        if (!program)
            return;
        const std::string portFile = dir / "port";
        std::remove(portFile.c_str());
        std::vector<std::string> args = {program, "--listen", "127.0.0.1:0", "--port-file", portFile,
                                         "--db",  dir / "kartd.db", "--key-file", keyFile};
        args.insert(args.end(), extra.begin(), extra.end());
        m_process = std::make_unique<ChildProcess>(args, dir / "kartd.out");
        // The port file appears once kartd listens (bounded); it may fail first.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_process->Running() && std::chrono::steady_clock::now() < end) {
            const std::string text = dir.Read("port");
            if (!text.empty()) {
                port = static_cast<uint16_t>(std::stoi(text));
                listening = dir.Read("kartd.out");
                return;
            }
            if (m_process->Poll() >= 0 || !m_process->Running()) {
                exitStatus = m_process->Poll();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // SIGTERM, then a bounded wait; true when it ended cleanly.
    bool Stop() { return m_process && m_process->Stop(); }

    uint16_t port = 0;
    int exitStatus = -1;
    std::string listening;

private:
    std::unique_ptr<ChildProcess> m_process;
};
