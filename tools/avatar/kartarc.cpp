// The avatar library's archive for the sample disc:
//   kartarc avatars OUT.arc
#include <cstdio>
#include <cstring>

#include "ArcWriter.h"

// Writes the avatar archive to the path given on the command line. The exit status is 0 when
// written, 1 when the file cannot be written and 2 for wrong arguments.
int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "avatars") != 0) {
        std::fprintf(stderr, "usage: kartarc avatars OUT.arc\n");
        return 2;
    }
    const std::vector<uint8_t> file = MakeAvatarArchive();
    FILE* out = std::fopen(argv[2], "wb");
    // The result of fclose counts too, because buffered bytes may fail to reach the disk only
    // then.
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "kartarc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
