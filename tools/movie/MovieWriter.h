#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Writes the movie player kit's files (src/platform/movie/MovieStream.h):
// Theora pictures and, when the movie has sound, Vorbis sound, in one Ogg
// stream: the two streams' header pages first, then their pages in the
// order of time. The same pictures and sound give the same bytes on every
// run.
struct MovieFormat {
    uint32_t width = 0; // pixels, multiples of 4
    uint32_t height = 0;
    uint32_t fpsNumerator = 15; // frames a second, as a fraction
    uint32_t fpsDenominator = 1;
    uint32_t channels = 0; // 0: no sound; up to 6
    uint32_t rate = 32000; // samples a second
    int quality = 48;      // the pictures': Theora's 0 (smallest) to 63
    float soundQuality = 0.4f; // Vorbis's -0.1 to 1
};

class MovieWriter {
public:
    MovieWriter();
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // False, with the reason, for a format the encoders refuse.
    bool Begin(const MovieFormat& format, std::string* error);
    // One picture: width x height pixels of red, green and blue bytes (full
    // range), rows top first; kept as BT.601's studio-range Y'CbCr, the
    // chroma halved both ways.
    void AddFrame(const uint8_t* rgb);
    // `count` sample frames, the channels' samples interleaved.
    void AddSound(const int16_t* samples, uint32_t count);
    // The file.
    std::vector<uint8_t> Finish();

private:
    struct Encoders;
    std::unique_ptr<Encoders> m_encoders;
};

// A whole movie in one call (tests and the fuzzer's seeds): `frames`
// pictures (each width x height x 3 bytes) and interleaved `sound`.
std::vector<uint8_t> WriteMovie(const MovieFormat& format, const std::vector<std::vector<uint8_t>>& frames,
                                const std::vector<int16_t>& sound);

// A picture of one colour, width x height x 3 bytes.
std::vector<uint8_t> FlatPicture(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue);
