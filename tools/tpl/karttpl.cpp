// Texture palettes for the sample disc:
//   karttpl home-icon OUT.tpl    the icon that says the HOME menu is not available
#include <cstdio>
#include <cstring>

#include "TplWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "home-icon") != 0) {
        std::fprintf(stderr, "usage: karttpl home-icon OUT.tpl\n");
        return 2;
    }
    const std::vector<uint8_t> file = WriteTpl({DrawHomeUnavailableIcon()});
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "karttpl: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
