// Writes movies of the player kit's format for the fuzzer's starting
// corpus: pictures alone, with mono and with stereo sound, and one file
// holding a movie twice over (as a loop feeds it). Each seed starts with the
// byte that picks the fuzz target's piece size.
//   movie_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "MovieWriter.h"

namespace {

std::vector<uint8_t> Movie(uint32_t channels, int frames)
{
    MovieFormat format;
    format.width = 16;
    format.height = 8;
    format.fpsNumerator = 10;
    format.channels = channels;
    format.quality = 16;
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < frames; ++i)
        pictures.push_back(FlatPicture(16, 8, static_cast<uint8_t>(40 * i), 128, 200));
    std::vector<int16_t> sound(size_t{channels} * 3200 * static_cast<size_t>(frames) / 10);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<int16_t>((i % 40) * 500 - 10000);
    return WriteMovie(format, pictures, sound);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: movie_fuzz_seeds DIR\n");
        return 2;
    }
    std::vector<uint8_t> twice = Movie(1, 2);
    const std::vector<uint8_t> again = twice;
    twice.insert(twice.end(), again.begin(), again.end());
    const struct {
        const char* name;
        uint8_t piece;
        std::vector<uint8_t> file;
    } seeds[] = {
        {"pictures", 255, Movie(0, 3)},
        {"mono", 15, Movie(1, 3)},
        {"stereo", 0, Movie(2, 2)},
        {"twice", 64, twice},
    };
    for (const auto& seed : seeds) {
        std::ofstream out(std::string(argv[1]) + "/" + seed.name + ".usm", std::ios::binary);
        out.put(static_cast<char>(seed.piece));
        out.write(reinterpret_cast<const char*>(seed.file.data()), static_cast<std::streamsize>(seed.file.size()));
        if (!out)
            return 1;
    }
    return 0;
}
