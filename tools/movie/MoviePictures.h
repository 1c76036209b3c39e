#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The frames a movie is made from: pictures the game wrote (--frame-out),
// red, green and blue bytes, rows top first.
struct MoviePicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

// False when the file is not a PNG picture libpng reads.
bool ReadMoviePicture(const std::string& path, MoviePicture* out);
// The picture at `width` x `height`: each pixel the average of the source
// pixels its area covers (a shrink), or of the nearest (a stretch).
MoviePicture ScaleMoviePicture(const MoviePicture& picture, uint32_t width, uint32_t height);
bool IsBlack(const MoviePicture& picture);
