// kartsave check FILE: checks a stored save file as the game's load does
// and lists what it holds (SaveFileCheck.h). Exit status 0 when the file
// passes, 1 when a check fails, 2 for a bad command line or an unreadable
// file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SaveFileCheck.h"

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "check") != 0) {
        std::fprintf(stderr, "usage: kartsave check FILE\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kartsave: cannot read %s\n", argv[2]);
        return 2;
    }
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    std::string report;
    const bool ok = CheckSaveFile(file, report);
    std::printf("%s: %s%s", argv[2], ok ? "ok\n" : "", report.c_str());
    return ok ? 0 : 1;
}
