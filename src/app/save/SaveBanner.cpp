/*
 * Builds the save banner in one static buffer that is handed out by pointer. The header fields and
 * pictures are written once, guarded by a flag, while the two comment fields are rewritten on each
 * call. Callers share the same buffer, so a change made to the pictures through the pointer would
 * stay there.
 */
#include "app/save/SaveBanner.h"

#include <cstring>

#include "foundation/ByteOrder.h"
#include "scripthost/VMVersion.h"

namespace {

constexpr uint32_t kFlags = 4;
constexpr uint32_t kIconSpeed = 8;
constexpr uint32_t kTitle = 32;
constexpr uint32_t kSubtitle = 96;
constexpr uint32_t kCommentChars = 32;
constexpr uint32_t kBanner = 160;
constexpr uint32_t kBannerWidth = 192;
constexpr uint32_t kBannerHeight = 64;
constexpr uint32_t kIconSide = 48;
constexpr uint32_t kIcons = kBanner + kBannerWidth * kBannerHeight * 2;
static_assert(kSubtitle == kTitle + kCommentChars * 2 && kBanner == kSubtitle + kCommentChars * 2);
static_assert(kIcons + 2 * kIconSide * kIconSide * 2 == g_dwSaveDataBannerSize);

alignas(32) uint8_t s_banner[g_dwSaveDataBannerSize];
bool s_bDrawn = false;

// An opaque RGB5A3 texel from 5-bit channels.
constexpr uint16_t Texel(uint32_t r, uint32_t g, uint32_t b) { return static_cast<uint16_t>(0x8000 | r << 10 | g << 5 | b); }

// Width must be a multiple of 4, or the tile rows would overlap. In the 192-wide banner, x = 5, y
// = 6 lies in tile 1 * 48 + 1 = 49, giving texel 49 * 16 + 2 * 4 + 1 = 793 at byte 1586.
template <typename Colour>
void Draw(uint8_t* picture, uint32_t width, uint32_t height, Colour colour)
{
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t tile = (y / 4) * (width / 4) + x / 4;
            const uint32_t texel = tile * 16 + (y % 4) * 4 + x % 4;
            StoreBE16(picture + texel * 2, colour(x, y));
        }
    }
}

// A chequered flag of `square`-texel squares, `phase` shifting the pattern.
uint16_t Chequer(uint32_t x, uint32_t y, uint32_t square, uint32_t phase)
{
    return ((x / square + y / square + phase) & 1) != 0 ? Texel(31, 31, 31) : Texel(2, 2, 4);
}

void DrawPictures()
{
    // The banner: an evening sky over a chequered finishing line.
    Draw(s_banner + kBanner, kBannerWidth, kBannerHeight, [](uint32_t x, uint32_t y) {
        if (y >= 40 && y < 52)
            return Chequer(x, y - 40, 6, 0);
        if (y >= 52)
            return Texel(8, 8, 9); // the road
        // Here y is 0 to 39, so red falls from 31 to 12 while green rises from 12 to 21 and blue
        // from 8 to 21. They must stay within 31, since Texel does not mask its channels.
        return Texel(31 - y / 2, 12 + y / 4, 8 + y / 3);
    });
    // The icon's two frames: the flag, then the flag with its squares swapped.
    for (uint32_t frame = 0; frame < 2; ++frame) {
        Draw(s_banner + kIcons + frame * kIconSide * kIconSide * 2, kIconSide, kIconSide,
             [frame](uint32_t x, uint32_t y) { return Chequer(x, y, 8, frame); });
    }
    std::memcpy(s_banner, "WIBN", 4);
    StoreBE32(s_banner + kFlags, 1);
    StoreBE16(s_banner + kIconSpeed, 0x000f);
    s_bDrawn = true;
}

} // namespace

uint8_t* FillSaveBannerComments()
{
    if (!s_bDrawn)
        DrawPictures();
    std::memset(s_banner + kTitle, 0, kBanner - kTitle);
    const char* title = Version::szTitle;
    // Stops at 31 characters, so the last of the 32 stays zero from the clearing above. The cast
    // to uint8_t keeps a char above 127 from being sign-extended: 0xE9 is stored as 0x00E9, not
    // 0xFFE9.
    for (uint32_t i = 0; i + 1 < kCommentChars && title[i] != '\0'; ++i)
        StoreBE16(s_banner + kTitle + i * 2, static_cast<uint8_t>(title[i]));
    return s_banner;
}
