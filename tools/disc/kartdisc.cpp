// Builds the sample disc's own files into a directory:
//   kartdisc DIR
// its identity and its banner; the content sets join it from their own
// builders.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "DiscIdentity.h"

namespace {

// A North American disc: its region matches the 60 Hz television default.
constexpr const char* kGameCode = "Q7KE";
constexpr const char* kMakerCode = "00";

// The banner the system menu shows. The game only checks that its first 32
// bytes read, to tell that its disc is still in the drive.
bool WriteBanner(const std::string& dir)
{
    char banner[32] = "kart sample disc";
    FILE* out = std::fopen((dir + "/opening.bnr").c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(banner, 1, sizeof banner, out) == sizeof banner;
    return (out == nullptr || std::fclose(out) == 0) && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kartdisc DIR\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error) {
        std::fprintf(stderr, "kartdisc: cannot make %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    if (!WriteDiscIdentity(argv[1], kGameCode, kMakerCode) || !WriteBanner(argv[1])) {
        std::fprintf(stderr, "kartdisc: cannot write the disc's files in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
