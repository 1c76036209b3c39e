/*
 * Encodes RGBA pixels into tiled big-endian texel data and builds the texture, font and string
 * payloads that hold such data. The payload builders work in two passes: fixed-size records go out
 * first with zero placeholders, then the variable-size data is appended and its position patched
 * into the records. MakeSheetFont draws a glyph sheet, encodes it with EncodeRGBA8 and returns a
 * font and texture pair that FontPayload and TexturePayload accept. No state is shared between
 * calls.
 */
#include "UiTextWriters.h"

#include <algorithm>
#include <bit>

#include "BigEndianOut.h"
#include "foundation/ByteOrder.h"

namespace {

// Reads outside the image give transparent black, which is how both encoders fill partial tiles.
// The caller's vector must hold width * height pixels, since only the coordinates are checked.
uint32_t PixelAt(const std::vector<uint32_t>& pixels, uint16_t width, uint16_t height, uint32_t x, uint32_t y)
{
    return x < width && y < height ? pixels[y * width + x] : 0;
}

// Calls `texel(x, y)` in the chip's order: 4 x 4 tiles, row by row.
template <typename F>
void ForEachTiled(uint16_t width, uint16_t height, F texel)
{
    // Visits whole tiles even when the image ends inside one: a width of 5 yields x from 0 to 7,
    // so the callback must accept coordinates past the edge.
    for (uint32_t ty = 0; ty < height; ty += 4)
        for (uint32_t tx = 0; tx < width; tx += 4)
            for (uint32_t y = ty; y < ty + 4; ++y)
                for (uint32_t x = tx; x < tx + 4; ++x)
                    texel(x, y);
}

constexpr uint32_t kGlyphWidth = kHexGlyphWidth;
constexpr uint32_t kGlyphHeight = kHexGlyphHeight;
constexpr uint32_t kSheetColumns = 16;
// A transparent texel around each glyph: scaled text samples half a texel
// past the glyph's edge, which must not reach the neighbouring glyph.
constexpr uint32_t kGlyphGap = 1;
// The gap lies on both sides of a glyph, so neighbouring glyphs are two texels apart.
constexpr uint32_t kCellWidth = kGlyphWidth + 2 * kGlyphGap;
constexpr uint32_t kCellHeight = kGlyphHeight + 2 * kGlyphGap;

} // namespace

std::vector<uint8_t> EncodeRGBA8(const std::vector<uint32_t>& pixels, uint16_t width, uint16_t height)
{
    // Each tile: 16 AR pairs, then 16 GB pairs.
    std::vector<uint8_t> out;
    for (uint32_t ty = 0; ty < height; ty += 4) {
        for (uint32_t tx = 0; tx < width; tx += 4) {
            // The two halves of a tile are collected separately because all its AR pairs must
            // precede its GB pairs. A tile always gives 64 bytes, so a 5 x 4 image takes 128.
            std::vector<uint8_t> ar;
            std::vector<uint8_t> gb;
            for (uint32_t y = ty; y < ty + 4; ++y) {
                for (uint32_t x = tx; x < tx + 4; ++x) {
                    const uint32_t p = PixelAt(pixels, width, height, x, y);
                    ar.insert(ar.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
                    gb.insert(gb.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8)});
                }
            }
            out.insert(out.end(), ar.begin(), ar.end());
            out.insert(out.end(), gb.begin(), gb.end());
        }
    }
    return out;
}

std::vector<uint8_t> EncodeRGB5A3(const std::vector<uint32_t>& pixels, uint16_t width, uint16_t height)
{
    // Opaque: 1 RRRRR GGGGG BBBBB; otherwise 0 AAA RRRR GGGG BBBB.
    std::vector<uint8_t> out;
    ForEachTiled(width, height, [&](uint32_t x, uint32_t y) {
        const uint32_t p = PixelAt(pixels, width, height, x, y);
        const uint32_t r = p >> 24, g = p >> 16 & 0xFF, b = p >> 8 & 0xFF, a = p & 0xFF;
        // Only alpha 255 takes the opaque form; 254 already drops to three alpha bits and four
        // bits per colour. Opaque red 0xFF0000FF becomes 0xFC00, and red with alpha 128 becomes
        // 0x4F00.
        const uint16_t v = a == 255 ? static_cast<uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                                    : static_cast<uint16_t>((a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
        PutBE16(out, v);
    });
    return out;
}

ViffPayload TexturePayload(const std::vector<UiTextureSource>& textures, uint32_t payloadOffset)
{
    ViffPayload p;
    p.U32(0);
    p.U32(0);
    p.U32(static_cast<uint32_t>(textures.size()));
    // Start offset of each record, kept so that the image position (+16) and alpha offset (+28)
    // can be filled in once the images are placed.
    std::vector<uint32_t> records;
    for (const UiTextureSource& t : textures) {
        records.push_back(p.U32(t.hash));
        p.U32(t.alphaType);
        p.U32(uint32_t{t.width} << 16 | t.height);
        p.U32(uint32_t{t.imageWidth} << 16 | t.imageHeight);
        p.U32(0); // Image
        p.F32(0.0f);
        p.F32(0.0f);
        p.U32(0); // AlphaOffset
    }
    auto align32 = [&p, payloadOffset] {
        // Alignment counts from the start of the file, not of the payload: with payloadOffset 44
        // and 44 bytes written, two zero words bring 88 up to 96. Padding goes in whole words, so
        // the position must already be a multiple of 4.
        while ((payloadOffset + p.Size()) % 32 != 0)
            p.U32(0);
    };
    for (size_t i = 0; i < textures.size(); ++i) {
        align32();
        const uint32_t image = p.Bytes(textures[i].image);
        p.PatchPointer(records[i] + 16, image);
        if (!textures[i].alpha.empty()) {
            align32();
            // Stored relative to the image, not as a pointer, hence PatchU32. It stays 0 when
            // there is no separate alpha image.
            p.PatchU32(records[i] + 28, p.Bytes(textures[i].alpha) - image);
        }
    }
    return p;
}

ViffPayload FontPayload(std::vector<UiFontSource> fonts)
{
    // Sorts the by-value copy, so the caller's order is untouched; fonts with equal hashes keep
    // their relative order.
    std::stable_sort(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
    ViffPayload p;
    p.U32(0);
    p.U32(0);
    p.U32(static_cast<uint32_t>(fonts.size()));
    std::vector<uint32_t> records;
    for (const UiFontSource& f : fonts) {
        records.push_back(p.U32(f.hash));
        // Glyph count in the high half, kerning count in the low half, so each must fit 16 bits.
        p.U32(static_cast<uint32_t>(f.glyphs.size()) << 16 | static_cast<uint32_t>(f.kerning.size()));
        p.U32(0);
        p.U32(0);
        // The casts to uint16_t stop sign extension: a descender of -2 must become 0xFFFE without
        // setting the ascender's bits.
        p.U32(static_cast<uint32_t>(static_cast<uint16_t>(f.ascender)) << 16 | static_cast<uint16_t>(f.descender));
        p.U32(static_cast<uint32_t>(f.baselineAdder));
        p.F32(f.scaleX);
        p.F32(f.scaleY);
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        std::vector<UiGlyphSource> glyphs = fonts[i].glyphs;
        std::stable_sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
        std::vector<uint8_t> bytes;
        for (const UiGlyphSource& g : glyphs) {
            // Ten 16-bit fields after the 4-byte texture hash make 24 bytes per glyph.
            const uint16_t fields[] = {g.code, g.x, g.y, g.w, g.h, static_cast<uint16_t>(g.preshift),
                                       static_cast<uint16_t>(g.postshift), static_cast<uint16_t>(g.yadjust),
                                       static_cast<uint16_t>(g.hasgraphic), 0};
            bytes.resize(bytes.size() + 4);
            StoreBE32(bytes.data() + bytes.size() - 4, g.textureHash != 0 ? g.textureHash : fonts[i].textureHash);
            for (uint16_t field : fields)
                PutBE16(bytes, field);
        }
        // A font without glyphs keeps a zero here, as does one without kerning pairs below.
        if (!glyphs.empty())
            p.PatchPointer(records[i] + 8, p.Bytes(bytes));
        std::vector<uint8_t> pairs;
        // The map iterates by ascending key, so the pairs come out sorted without a separate sort.
        for (const auto& [key, value] : fonts[i].kerning) {
            pairs.resize(pairs.size() + 8);
            StoreBE32(pairs.data() + pairs.size() - 8, key);
            StoreBE32(pairs.data() + pairs.size() - 4, static_cast<uint32_t>(value));
        }
        if (!pairs.empty())
            p.PatchPointer(records[i] + 12, p.Bytes(pairs));
    }
    return p;
}

ViffPayload StringPayload(const std::map<uint32_t, std::string>& strings)
{
    ViffPayload p;
    p.U32(0);
    p.U32(0);
    p.U32(static_cast<uint32_t>(strings.size()));
    std::vector<uint32_t> fields;
    for (const auto& entry : strings) {
        p.U32(entry.first);
        fields.push_back(p.U32(0));
    }
    // Both loops walk the same map in the same order, so fields[i] belongs to the i-th string.
    size_t i = 0;
    for (const auto& entry : strings)
        p.PatchPointer(fields[i++], p.Text(entry.second));
    return p;
}

std::pair<UiFontSource, UiTextureSource> MakeSheetFont(uint32_t fontHash, uint32_t textureHash,
                                                       const UiGlyphBitmaps& bitmaps)
{
    std::vector<uint16_t> codes;
    for (uint16_t c = 32; c <= 126; ++c)
        codes.push_back(c);
    codes.push_back(0xFFFF);
    // Rounds up to whole rows: 95 ASCII codes plus the fallback are 96, giving 6 rows.
    const auto rows = static_cast<uint16_t>((codes.size() + kSheetColumns - 1) / kSheetColumns);
    const auto width = static_cast<uint16_t>(kSheetColumns * kCellWidth);
    const auto height = static_cast<uint16_t>(rows * kCellHeight);
    std::vector<uint32_t> pixels(size_t{width} * height, 0);
    UiFontSource font;
    font.hash = fontHash;
    font.textureHash = textureHash;
    font.ascender = 14;
    font.descender = 2;
    font.baselineAdder = static_cast<int32_t>(kGlyphHeight);
    for (size_t i = 0; i < codes.size(); ++i) {
        UiGlyphSource g;
        g.code = codes[i];
        // The index, not the code, picks the cell: 'A' (65) is index 33, so column 1, row 2, at x
        // 11 and y 37 with 8 x 16 glyphs. The glyph's own textureHash stays 0, so FontPayload
        // writes the font's.
        g.x = static_cast<uint16_t>(i % kSheetColumns * kCellWidth + kGlyphGap);
        g.y = static_cast<uint16_t>(i / kSheetColumns * kCellHeight + kGlyphGap);
        g.w = kGlyphWidth;
        g.h = kGlyphHeight;
        g.postshift = kGlyphWidth;
        g.hasgraphic = g.code == 32 ? 0 : 1;
        font.glyphs.push_back(g);
        for (uint32_t y = 0; y < kGlyphHeight; ++y) {
            for (uint32_t x = 0; x < kGlyphWidth; ++x) {
                if (HexGlyphPixel(bitmaps, g.code, x, y))
                    pixels[(g.y + y) * width + g.x + x] = 0xFFFFFFFFu;
            }
        }
    }
    UiTextureSource sheet;
    sheet.hash = textureHash;
    // Must match the encoding used for the image below: 3 is RGBA8.
    sheet.alphaType = 3;
    sheet.width = sheet.imageWidth = width;
    sheet.height = sheet.imageHeight = height;
    sheet.image = EncodeRGBA8(pixels, width, height);
    return {font, sheet};
}
