#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "../TempDirectory.h"
#include "foundation/DebugTTY.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

// A disc in a fresh temporary directory ("disc" under it, so a test can put
// files just outside), the virtual clock and quiet debug channels. Mount
// builds the disc's file table after the test has written its files.
class TestDisc {
public:
    TestDisc()
    {
        m_top = kart_test::MakeTempDirectory("kart-resources");
        m_path = m_top + "/disc";
        std::filesystem::create_directories(m_path);
        Write("disc.id", std::string("TEST00\n"));
        host_dvd::SetRoot(m_path.c_str());
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        g_activeTTYOutputTypes = 0;
        Mount();
    }
    ~TestDisc()
    {
        host_dvd::SetDriveStatus(kDVDStateReady);
        VISetPostRetraceCallback(nullptr);
        g_activeTTYOutputTypes = m_savedTTY;
        std::error_code ignored;
        std::filesystem::remove_all(m_top, ignored);
    }
    TestDisc(const TestDisc&) = delete;
    TestDisc& operator=(const TestDisc&) = delete;

    void Mount() { DVDInit(); }

    // Writes `content` to `relative` under the disc, making its folders.
    void Write(const std::string& relative, const std::string& content) const
    {
        Write(relative, std::vector<uint8_t>(content.begin(), content.end()));
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& content) const
    {
        WriteAt(m_path + "/" + relative, content);
    }
    // Writes beside the disc directory, outside the disc.
    void WriteOutside(const std::string& relative, const std::string& content) const
    {
        WriteAt(m_top + "/" + relative, std::vector<uint8_t>(content.begin(), content.end()));
    }

    const std::string& Path() const { return m_path; }

private:
    static void WriteAt(const std::filesystem::path& file, const std::vector<uint8_t>& content)
    {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    }

    std::string m_top;
    std::string m_path;
    uint32_t m_savedTTY = g_activeTTYOutputTypes;
};

// Counts retraces and clears an injected drive problem after `clearAfter` of them.
class DriveProblemScript {
public:
    DriveProblemScript(int32_t state, uint32_t clearAfter)
    {
        s_retraces = 0;
        s_clearAfter = clearAfter;
        host_dvd::SetDriveStatus(state);
        VISetPostRetraceCallback(OnRetrace);
    }
    ~DriveProblemScript() { VISetPostRetraceCallback(nullptr); }
    DriveProblemScript(const DriveProblemScript&) = delete;
    DriveProblemScript& operator=(const DriveProblemScript&) = delete;

    uint32_t Retraces() const { return s_retraces; }

private:
    static void OnRetrace(uint32_t)
    {
        if (++s_retraces == s_clearAfter)
            host_dvd::SetDriveStatus(kDVDStateReady);
    }
    static inline uint32_t s_retraces = 0;
    static inline uint32_t s_clearAfter = 0;
};
