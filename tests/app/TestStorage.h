#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "../TempDirectory.h"
#include "platform/host/HostPoll.h"
#include "platform/nand/NAND.h"

// A fresh internal storage in a temporary directory, started on the disc
// mounted now (its game code names the home directory); the directory goes
// with the object. Files are read and written in the home directory.
class TestStorage {
public:
    TestStorage()
    {
        m_root = kart_test::MakeTempDirectory("kart-nand");
        EXPECT_TRUE(host_nand::SetRoot(m_root.c_str()));
        host_nand::SetQuota(host_nand::kNoQuota);
        EXPECT_EQ(NANDInit(), kNANDResultOk);
        char home[kNANDMaxPath];
        NANDGetHomeDir(home);
        m_home = m_root + home;
    }
    ~TestStorage()
    {
        host_nand::SetQuota(host_nand::kNoQuota);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    TestStorage(const TestStorage&) = delete;
    TestStorage& operator=(const TestStorage&) = delete;

    const std::string& Root() const { return m_root; }
    std::string PathOf(const std::string& name) const { return m_home + "/" + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(PathOf(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> Read(const std::string& name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // One frame's storage poll: each queued command completes.
    static void Poll() { host_poll::RunAll(); }

private:
    std::string m_root;
    std::string m_home;
};
