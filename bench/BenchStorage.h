/*
 * Makes a uniquely named folder under the system's temporary directory on construction and deletes
 * it with its contents on destruction, so the object must outlive whatever still uses the folder.
 */
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        // mkdtemp overwrites the six X's in place, so the pattern is a real path only after this
        // call.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "cannot make the temporary folder %s: %s\n", pattern.c_str(), std::strerror(errno));
            std::abort();
        }
        m_path = pattern;
    }
    ~BenchStorage()
    {
        // The error_code overload reports a failed removal here instead of throwing from the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    BenchStorage(const BenchStorage&) = delete;
    BenchStorage& operator=(const BenchStorage&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
