#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// A fresh internal storage for one run of the game in a benchmark, removed
// with the object.
class BenchStorage {
public:
    BenchStorage()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kart-bench-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~BenchStorage()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    BenchStorage(const BenchStorage&) = delete;
    BenchStorage& operator=(const BenchStorage&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
