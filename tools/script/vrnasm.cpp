// Assembles a script's text into a compiled-script image, or with -d prints
// an image back as text:
//   vrnasm menu.vsa menu.sbn
//   vrnasm -d menu.sbn
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "VrnScriptAssembler.h"

namespace {

bool ReadFile(const char* path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool disassemble = argc == 3 && std::strcmp(argv[1], "-d") == 0;
    if (argc != 3) {
        std::fprintf(stderr, "usage: vrnasm SOURCE IMAGE | vrnasm -d IMAGE\n");
        return 2;
    }
    const char* input = disassemble ? argv[2] : argv[1];
    std::string bytes;
    if (!ReadFile(input, &bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", input);
        return 1;
    }
    if (disassemble) {
        std::string error;
        const std::string text = VrnScriptDisassembleImage(std::vector<uint8_t>(bytes.begin(), bytes.end()), &error);
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", input, error.c_str());
            return 1;
        }
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    const VrnScriptAssembly assembly = VrnScriptAssemble(bytes);
    if (!assembly.ok) {
        std::fprintf(stderr, "%s:%s\n", input, assembly.error.c_str() + 4);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(assembly.image.data()), static_cast<std::streamsize>(assembly.image.size()));
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
