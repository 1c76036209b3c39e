// Writes the track readers' starting corpus, each file prefixed with its
// reader's byte: navigation blobs of the sample track and of small built
// tracks, and target-speed text.  track_fuzz_seeds DIR CONTENT_DIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CentreLine.h"
#include "NavBuilder.h"
#include "NavModel.h"
#include "TrackSource.h"

namespace {

// `reader` becomes the file's first byte, ahead of the data: main passes 0 for navigation blobs
// and 1 for target-speed text. A seed saved with the wrong number would reach the other reader.
bool Save(const std::string& path, uint8_t reader, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(reader));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool Blob(const std::string& description, std::vector<uint8_t>* out)
{
    TrackSource source;
    CentreLine road;
    NavModel model;
    std::string error;
    // Each step works on what the one before it filled in, so the order is fixed, and the first
    // failure skips the rest. `out` is then left as it was.
    if (!source.Parse(description, &error) || !road.Build(source, &error) ||
        !BuildNavModel(source, road, &model, &error)) {
        std::fprintf(stderr, "track_fuzz_seeds: %s\n", error.c_str());
        return false;
    }
    *out = WriteNavBlob(model);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: track_fuzz_seeds DIR CONTENT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream in(std::string(argv[2]) + "/tracks/harbour/harbour.track");
    std::stringstream harbour;
    harbour << in.rdbuf();
    // The smallest of the two tracks: open, with three points and a marker at each of 0, 1 and 2,
    // among them a jump's start and end.
    const std::string strip = "track strip\nopen\ncrosssection 1\nline loop=0\nmarker START_LINE at=0\n"
                              "marker JUMP_START at=1 link=2\nmarker JUMP_END at=2\ntraffic\nspawn at=1\n"
                              "point 0 0 0 width=8\npoint 20 1 0\npoint 40 0 10\n";
    std::vector<uint8_t> a, b;
    // Both blobs are built before anything is saved, so a description that fails leaves no file
    // behind.
    if (!Blob(harbour.str(), &a) || !Blob(strip, &b))
        return 1;
    // The lines differ on purpose in form: upper and lower case, a space or a tab before the
    // number, leading blanks, a carriage return before the line feed, and a speed of 0.
    const std::string text = "waypoint_0_0 55\nWAYPOINT_0_1\t150\n  waypoint_9_9 20\r\nwaypoint_1_7 0\n";
    const bool ok = Save(dir + "/harbour", 0, a) && Save(dir + "/strip", 0, b) &&
                    Save(dir + "/speeds", 1, std::vector<uint8_t>(text.begin(), text.end()));
    return ok ? 0 : 1;
}
