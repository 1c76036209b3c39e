#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace kart_test {

// Makes a fresh folder named `prefix` and six random characters under the
// system's temporary folder and returns its path. Tests cannot go on
// without it, so a full disc or an unwritable folder stops the program with
// the reason instead of handing a null name on.
inline std::string MakeTempDirectory(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make the temporary folder %s: %s\n", pattern.c_str(), std::strerror(errno));
        std::abort();
    }
    return pattern;
}

} // namespace kart_test
