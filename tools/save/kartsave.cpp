// kartsave check [--disc DIR] FILE: checks a stored save file as the
// game's load does and lists what it holds (SaveFileCheck.h); with the disc
// the game runs on, its missions are named and put in its order, as the
// game does. Exit status 0 when the file passes, 1 when a check fails, 2
// for a bad command line or an unreadable file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SaveFileCheck.h"
#include "progress/MissionPyramid.h"
#include "resources/formats/ExcelData.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path, bool* read)
{
    std::ifstream in(path, std::ios::binary);
    *read = static_cast<bool>(in);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The disc's mission table, kept for the run: the pyramid points into it.
std::vector<uint8_t> s_missionBytes;
ExcelData s_missions;

bool SetUpPyramid(const std::string& disc)
{
    const std::string path = disc + "/Resource/MissionParams.dat";
    bool read = false;
    s_missionBytes = ReadFile(path, &read);
    s_missions.m_pBuffer = reinterpret_cast<char*>(s_missionBytes.data());
    s_missions.m_uBufferSize = static_cast<uint32_t>(s_missionBytes.size());
    if (!read || s_missionBytes.empty() || !s_missions.FixupData()) {
        std::fprintf(stderr, "kartsave: %s is no mission table the game reads\n", path.c_str());
        return false;
    }
    MissionPyramid::Setup(s_missions);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool disc = argc == 5 && std::strcmp(argv[2], "--disc") == 0;
    if ((argc != 3 && !disc) || std::strcmp(argv[1], "check") != 0) {
        std::fprintf(stderr, "usage: kartsave check [--disc DIR] FILE\n");
        return 2;
    }
    if (disc && !SetUpPyramid(argv[3]))
        return 2;
    const char* path = argv[argc - 1];
    bool read = false;
    const std::vector<uint8_t> file = ReadFile(path, &read);
    if (!read) {
        std::fprintf(stderr, "kartsave: cannot read %s\n", path);
        return 2;
    }
    std::string report;
    const bool ok = CheckSaveFile(file, report);
    std::printf("%s: %s%s", path, ok ? "ok\n" : "", report.c_str());
    return ok ? 0 : 1;
}
