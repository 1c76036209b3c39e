// Writes patch inputs for the save-image fuzzer (the form its first byte
// 0 selects), each over the default image:  save_image_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "SaveImageBuilder.h"

namespace {

using B = SaveImageBuilder;

// One run of bytes to lay over the default image. The file format leaves 24 bits for at and 8 for
// the length, so bytes can hold at most 255.
struct Patch {
    uint32_t at;
    std::vector<uint8_t> bytes;
};

// The leading 0 picks the patch form. A patch of two bytes at 0x012345 is then written as 01 23 45
// 02 and the two bytes; with no patches the file is the 0 alone, which stands for the unchanged
// image.
bool Save(const std::string& path, const std::vector<Patch>& patches)
{
    std::ofstream out(path, std::ios::binary);
    out.put(0);
    for (const Patch& p : patches) {
        const char head[] = {static_cast<char>(p.at >> 16), static_cast<char>(p.at >> 8), static_cast<char>(p.at),
                             static_cast<char>(p.bytes.size())};
        out.write(head, sizeof head);
        out.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_image_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const uint32_t profile = B::ProfileAt(1);
    bool ok = true;
    // Save stands before && so that it runs even when an earlier file failed; one failure still
    // makes the exit code 1.
    ok = Save(dir + "/default", {}) && ok;
    ok = Save(dir + "/profile", {{profile, {'A', 'N', 'N', 'A', 0, 0}},
                                 {profile + B::Profile::kMissions + 4, {3}},
                                 {profile + B::Profile::kTrackInfo + 8, {0, 0, 0, 1, 0, 0, 0x10, 0, 1}},
                                 {profile + B::Profile::kVexaMilesCash, {0, 0, 1, 0}}}) && ok;
    ok = Save(dir + "/options", {{B::OptionsAt(2) + B::Options::kDifficulty, {0, 0, 0, 2}},
                                 {B::OptionsAt(2) + B::Options::kMusicVolume, {0, 0, 0, 40}},
                                 {B::kCurrentProfileAt, {0, 0, 0, 2}}}) && ok;
    ok = Save(dir + "/ghost", {{B::GhostAt(3) + B::kGhostCompressedSize, {0, 0, 0x60, 0}}}) && ok;
    return ok ? 0 : 1;
}
