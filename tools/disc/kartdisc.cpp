// Builds the sample disc into a directory:
//   kartdisc DIR
// For now the disc holds only its identity; the content sets join it here.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "DiscIdentity.h"

namespace {

// A North American disc: its region matches the 60 Hz television default.
constexpr const char* kGameCode = "Q7KE";
constexpr const char* kMakerCode = "00";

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
    return WriteDiscIdentity(argv[1], kGameCode, kMakerCode) ? 0 : 1;
}
