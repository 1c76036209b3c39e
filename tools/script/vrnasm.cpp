// Assembles a script's text into a compiled-script image, or with -d prints
// an image back as text, or with -p assembles several scripts into one
// script package, each named after its source file (hud.vsa: "hud"):
//   vrnasm menu.vsa menu.sbn
//   vrnasm -d menu.sbn
//   vrnasm -p FrontEndScripts.sbn hud.vsa results.vsa
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "VrnScriptAssembler.h"
#include "VrnScriptPackageWriter.h"

namespace {

bool ReadFile(const char* path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::fprintf(stderr, "%s: cannot write\n", path);
    return static_cast<bool>(out);
}

// The file name without its folders and its last extension.
std::string Stem(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

int WritePackage(int count, char** sources, const char* output)
{
    VrnScriptPackageWriter package;
    package.packageName = Stem(output);
    for (int i = 0; i < count; ++i) {
        std::string text;
        if (!ReadFile(sources[i], &text)) {
            std::fprintf(stderr, "%s: cannot read\n", sources[i]);
            return 1;
        }
        const VrnScriptAssembly assembly = VrnScriptAssemble(text);
        if (!assembly.ok) {
            std::fprintf(stderr, "%s:%s\n", sources[i], assembly.error.c_str() + 4);
            return 1;
        }
        package.scripts.push_back({Stem(sources[i]), assembly.image});
    }
    return WriteFile(output, package.Write()) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "-p") == 0)
        return WritePackage(argc - 3, argv + 3, argv[2]);
    const bool disassemble = argc == 3 && std::strcmp(argv[1], "-d") == 0;
    if (argc != 3) {
        std::fprintf(stderr, "usage: vrnasm SOURCE IMAGE | vrnasm -d IMAGE | vrnasm -p PACKAGE SOURCE...\n");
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
    return WriteFile(argv[2], assembly.image) ? 0 : 1;
}
