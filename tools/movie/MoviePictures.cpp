/*
 * Loads PNG frames as packed RGB bytes, resamples them by averaging areas, and tells whether a
 * picture is dark throughout. The functions share no state; a picture passes between them as a
 * MoviePicture whose rows follow one another without padding.
 */
#include "MoviePictures.h"

#include <png.h>

#include <algorithm>

bool ReadMoviePicture(const std::string& path, MoviePicture* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    // Set between the two read calls, so that libpng converts grey, palette or alpha pictures to
    // three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    out->width = image.width;
    out->height = image.height;
    const bool read = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

MoviePicture ScaleMoviePicture(const MoviePicture& picture, uint32_t width, uint32_t height)
{
    MoviePicture scaled{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t y0 = static_cast<uint32_t>(uint64_t{y} * picture.height / height);
        // A stretch still needs one source row: from 2 rows to 4, y = 0 gives 0 to 0, raised to 0
        // to 1. Otherwise count would be 0 and divide below.
        const uint32_t y1 = std::max(y0 + 1, static_cast<uint32_t>(uint64_t{y + 1} * picture.height / height));
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t x0 = static_cast<uint32_t>(uint64_t{x} * picture.width / width);
            const uint32_t x1 = std::max(x0 + 1, static_cast<uint32_t>(uint64_t{x + 1} * picture.width / width));
            uint32_t sum[3] = {};
            for (uint32_t sy = y0; sy < y1; ++sy)
                for (uint32_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += picture.rgb[(size_t{sy} * picture.width + sx) * 3 + c];
            const uint32_t count = (y1 - y0) * (x1 - x0);
            // Half of count rounds to the nearest: a sum of 10 over 4 pixels gives 3.
            for (int c = 0; c < 3; ++c)
                scaled.rgb[(size_t{y} * width + x) * 3 + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return scaled;
}

bool IsBlack(const MoviePicture& picture)
{
    // A byte of 7 still counts as black, 8 does not; a picture without bytes is black.
    return std::all_of(picture.rgb.begin(), picture.rgb.end(), [](uint8_t v) { return v < 8; });
}
