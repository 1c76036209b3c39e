// Builds a track's chunked data file from its description, or a track
// editor file from an editor description, or checks a track file and lists
// what it holds:
//   kartnav DESCRIPTION OUT   (OUT ending in .zif is zipped; a track with a
//                              forest also gets OUT's graphics companion,
//                              its name ending in 'g': .zig or .vig; OUT
//                              ending in .tso is an editor file)
//   kartnav -d FILE [TRACK]
// TRACK_FORMAT.md describes the description. -d refuses, saying why, a file
// that a race would refuse to set up on: linked as the game links it (FILE's
// graphics companion beside it), a chunk the game refuses, or no render
// forest, collision mesh or navigation data under the names a circuit looks
// for ("track.<kind>", or "<TRACK>.<kind>" when TRACK is given).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorFileWriter.h"
#include "ToolFiles.h"
#include "TrackFile.h"
#include "TrackFileCheck.h"
#include "foundation/DebugTTY.h"

int main(int argc, char** argv)
{
    g_activeTTYOutputTypes = 0; // the game's own lines would repeat what is reported here
    const bool dump = argc > 1 && std::string(argv[1]) == "-d";
    if (argc != 3 && !(dump && argc == 4)) {
        std::fprintf(stderr, "usage: kartnav DESCRIPTION OUT\n       kartnav -d FILE [TRACK]\n");
        return 2;
    }
    const char* inputPath = dump ? argv[2] : argv[1];
    std::vector<uint8_t> input;
    if (!ReadToolFile(inputPath, &input)) {
        std::fprintf(stderr, "kartnav: cannot read %s\n", inputPath);
        return 1;
    }
    std::string error;
    if (dump) {
        std::string text, companion = inputPath;
        companion.back() = 'g';
        std::vector<uint8_t> graphics;
        if (std::filesystem::exists(companion) && !ReadToolFile(companion, &graphics)) {
            std::fprintf(stderr, "kartnav: cannot read %s\n", companion.c_str());
            return 1;
        }
        if (!CheckTrackFile(input, graphics, argc == 4 ? argv[3] : nullptr, &error)) {
            std::fprintf(stderr, "kartnav: %s: refused by the game: %s\n", argv[2], error.c_str());
            return 1;
        }
        if (!DescribeTrackFile(input, &text, &error)) {
            std::fprintf(stderr, "kartnav: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    const std::string out = argv[2];
    const std::string description(input.begin(), input.end());
    if (out.size() > 4 && out.compare(out.size() - 4, 4, ".tso") == 0) {
        std::vector<uint8_t> file;
        if (!BuildEditorFile(description, &file, &error)) {
            std::fprintf(stderr, "kartnav: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        if (!WriteDataFile(out, file)) {
            std::fprintf(stderr, "kartnav: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (out.empty() || out.back() != 'f') {
        std::fprintf(stderr, "kartnav: %s does not end in .vif, .zif or .tso\n", argv[2]);
        return 2;
    }
    std::vector<uint8_t> file, graphics;
    if (!BuildTrackFile(description, &file, &error, &graphics)) {
        std::fprintf(stderr, "kartnav: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string companion = out;
    companion.back() = 'g';
    if (!WriteDataFile(out, file) || (!graphics.empty() && !WriteDataFile(companion, graphics))) {
        std::fprintf(stderr, "kartnav: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
