// Writes the track editor file reader's starting corpus: the sample disc's
// harbour_easy.editor as built, and a file of every version with cameras,
// locators and (where the version holds them) a trigger of every shape.
//   editor_fuzz_seeds DIR CONTENT_DIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EditorFileWriter.h"
#include "foundation/VornHash.h"

namespace {

// The stream's state is tested after the write, so one result covers both a file that could not be
// opened and a write that failed. The directory must already exist, as opening a file makes none.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

TriggerSource Shape(uint32_t kind, bool old)
{
    TriggerSource t;
    t.flags = kind;
    t.nameHash = Hash("seed");
    // Indexed by the kind itself: entry 0 only fills the place, so kinds 1 to 4 take 5, 4, 1 and 0
    // vectors. A kind above 4 would read past the array.
    const size_t vectors[] = {0, 5, 4, 1, 0};
    for (size_t i = 0; i < vectors[kind]; ++i)
        t.vectors.push_back({static_cast<float>(i) - 2.0f, static_cast<float>(i), 1.0f});
    t.radius = 3.0f;
    t.events.push_back({4, {0, 9}, 0}); // a checkpoint
    // With `old` the trigger keeps one event, otherwise it has two.
    if (!old)
        t.events.push_back({1, {1}, 0}); // a respawn
    return t;
}

EditorFileSource Sample(uint16_t version)
{
    EditorFileSource s;
    s.version = version;
    // The fuzzer's SetTrackCameraEdit answers true for existing_cam alone, so these two cameras
    // take the reader through both answers.
    s.cameras = {{Hash("existing_cam"), {1, 2, 3}, 50, 0.5f, 900, 20, 1}, {Hash("new_cam"), {}, 60, 1, 10, 1, 0}};
    LogicLocatorSource l;
    l.name = Hash("locator");
    l.position = {1, 2, 3};
    // The same locator twice, so the file also holds a repeated name.
    s.locators = {l, l};
    // Versions 102 and 103 get kinds 1 and 2 with one event each; 201 to 203 get kinds 1 to 4 with
    // two events each; 100 and 101 get no triggers at all.
    const bool old = version == 102 || version == 103;
    if (version != 100 && version != 101)
        for (uint32_t kind = 1; kind <= (old ? 2u : 4u); ++kind)
            s.triggers.push_back(Shape(kind, old));
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: editor_fuzz_seeds DIR CONTENT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream in(std::string(argv[2]) + "/tracks/harbour/harbour_easy.editor");
    std::stringstream description;
    description << in.rdbuf();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!BuildEditorFile(description.str(), &bytes, &error) || !Save(dir + "/harbour_easy", bytes)) {
        std::fprintf(stderr, "editor_fuzz_seeds: harbour_easy: %s\n", error.c_str());
        return 1;
    }
    // The version number goes into the file name, as in version102, so no seed overwrites another.
    // The first failure ends the run and leaves the files already written in place.
    for (const uint16_t version : {100, 101, 102, 103, 201, 202, 203}) {
        if (!WriteEditorFile(Sample(version), &bytes, &error) ||
            !Save(dir + "/version" + std::to_string(version), bytes)) {
            std::fprintf(stderr, "editor_fuzz_seeds: version %u: %s\n", version, error.c_str());
            return 1;
        }
    }
    return 0;
}
