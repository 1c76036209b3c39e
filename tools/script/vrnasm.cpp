// Assembles a script's text into a compiled-script image, or with -d prints
// an image (or each script of a package, after a ".script NAME" line) back
// as text, or with -p assembles several scripts into one script package,
// each named after its source file (hud.vsa: "hud"):
//   vrnasm menu.vsa menu.sbn
//   vrnasm -d menu.sbn
//   vrnasm -d FrontEndScripts.sbn
//   vrnasm -p FrontEndScripts.sbn hud.vsa results.vsa
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "VrnScriptAssembler.h"
#include "VrnScriptPackageWriter.h"
#include "foundation/ByteOrder.h"
#include "scripthost/core/VrnScriptPackage.h"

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

constexpr char kPackageIdent[8] = {'V', 'R', 'N', 'S', 'P', 'A', 'C', 'K'};

// The target of the signed offset stored at `field`, when it lies in the
// file with at least `room` bytes after it; else npos.
size_t OffsetTarget(const std::string& bytes, size_t field, size_t room)
{
    if (field > bytes.size() || bytes.size() - field < 4)
        return std::string::npos;
    const auto offset = static_cast<int32_t>(LoadBE32(reinterpret_cast<const uint8_t*>(bytes.data()) + field));
    const int64_t target = static_cast<int64_t>(field) + offset;
    if (target < 0 || static_cast<uint64_t>(target) > bytes.size() || bytes.size() - static_cast<size_t>(target) < room)
        return std::string::npos;
    return static_cast<size_t>(target);
}

// Each script of a package: its name, then its image as text. Every
// offset and count is checked against the file before it is followed.
bool DisassemblePackage(const std::string& bytes, std::string* text, std::string* error)
{
    constexpr size_t kRecord = sizeof(VrnScriptPackageScript);
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t records = OffsetTarget(bytes, offsetof(VrnScriptPackageHeader, pScripts), 0);
    const uint32_t count = LoadBE32(raw + offsetof(VrnScriptPackageHeader, numScripts));
    if (records == std::string::npos || count > (bytes.size() - records) / kRecord) {
        *error = "the package's script table lies outside the file";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t record = records + i * kRecord;
        const size_t name = OffsetTarget(bytes, record + offsetof(VrnScriptPackageScript, pName), 1);
        const size_t image = OffsetTarget(bytes, record + offsetof(VrnScriptPackageScript, pScript), 16);
        const size_t nameEnd = name == std::string::npos ? name : bytes.find('\0', name);
        if (nameEnd == std::string::npos || image == std::string::npos) {
            *error = "script " + std::to_string(i) + " lies outside the file";
            return false;
        }
        // The image's own size (its header's first word after the kind).
        const size_t size = std::min<size_t>(LoadBE32(raw + image + 8), bytes.size() - image);
        std::string scriptError;
        const std::string script = VrnScriptDisassembleImage(
            std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(image),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(image + size)),
            &scriptError);
        const std::string scriptName = bytes.substr(name, nameEnd - name);
        if (!scriptError.empty()) {
            *error = scriptName + ": " + scriptError;
            return false;
        }
        *text += ".script " + scriptName + "\n" + script;
    }
    return true;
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
        std::string text;
        if (bytes.size() >= sizeof(VrnScriptPackageHeader) && bytes.compare(0, 8, kPackageIdent, 8) == 0)
            DisassemblePackage(bytes, &text, &error);
        else
            text = VrnScriptDisassembleImage(std::vector<uint8_t>(bytes.begin(), bytes.end()), &error);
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
