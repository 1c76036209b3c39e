// Compiles a script in the script language (LANGUAGE.md) to its assembly
// text (FORMAT.md), which vrnasm turns into an image or a package:
//   vrnc menu.vsc menu.vsa
//   vrnc menu.vsc            (the text on standard output)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "VrnScriptCompiler.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: vrnc SOURCE [ASSEMBLY]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const VrnScriptCompilation c = VrnScriptCompile(source, argv[1]);
    if (!c.ok) {
        std::fprintf(stderr, "%s\n", c.error.c_str());
        return 1;
    }
    if (argc == 2) {
        std::fputs(c.assembly.c_str(), stdout);
        return 0;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << c.assembly;
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
