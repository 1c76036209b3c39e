/*
 * Gives a test a real directory for its files: the constructor makes it, Write and Read take paths
 * relative to it, and the destructor deletes the tree.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "../TempDirectory.h"

// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir()
    {
        m_path = kart_test::MakeTempDirectory("kart-platform");
    }
    ~TempDir()
    {
        // The overload with an error code reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would delete the same directory when it went, while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

    // Writes `content` to `relative`, making its folders.
    void Write(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path file = m_path + "/" + relative;
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        // The temporary stream closes at the end of this statement, so the content can be read
        // back once Write returns. A failed open is silent.
        std::ofstream(file, std::ios::binary) << content;
    }

    // A file that can't be opened reads as an empty string.
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(m_path + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_path;
};
