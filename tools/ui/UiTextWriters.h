#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HexGlyphs.h"
#include "ViffFileWriter.h"

// Writers for the texture, font and string chunks of a UI set, the chip's
// texel encodings they need, and a sample bitmap font.

// Pixels as 0xRRGGBBAA, row by row; the encodings pad the image to whole
// 4 x 4 tiles with transparent black.
std::vector<uint8_t> EncodeRGBA8(const std::vector<uint32_t>& pixels, uint16_t width, uint16_t height);
std::vector<uint8_t> EncodeRGB5A3(const std::vector<uint32_t>& pixels, uint16_t width, uint16_t height);

struct UiTextureSource {
    uint32_t hash = 0;
    uint32_t alphaType = 3; // 3 RGBA8, 4 RGB5A3; 0-2 compressed, with `alpha` for 1 and 2
    uint16_t width = 0;     // used texels
    uint16_t height = 0;
    uint16_t imageWidth = 0; // allocated texels
    uint16_t imageHeight = 0;
    std::vector<uint8_t> image; // in the chip's layout
    std::vector<uint8_t> alpha; // the separate alpha image (types 1 and 2)
};

// A "PTEX" payload whose images land 32-byte aligned when the payload sits
// at `payloadOffset` of a 32-aligned file (UiFileWriter::NextPayloadOffset).
ViffPayload TexturePayload(const std::vector<UiTextureSource>& textures, uint32_t payloadOffset);

struct UiGlyphSource {
    uint16_t code = 0;
    uint16_t x = 0, y = 0, w = 0, h = 0;
    int16_t preshift = 0;
    int16_t postshift = 0;
    int16_t yadjust = 0;
    int16_t hasgraphic = 1;
    uint32_t textureHash = 0; // of its image; 0: the font's
};

struct UiFontSource {
    uint32_t hash = 0;
    uint32_t textureHash = 0; // of the glyphs' images
    std::vector<UiGlyphSource> glyphs;
    std::map<uint32_t, int32_t> kerning; // (second << 16 | first) -> pen adjustment
    int16_t ascender = 0;
    int16_t descender = 0;
    int32_t baselineAdder = 16;
    float scaleX = 1.0f;
    float scaleY = 1.0f / 480.0f;
};

// A "FONT" payload; fonts sorted by hash, glyphs by code (a 0xFFFF fallback
// comes last).
ViffPayload FontPayload(std::vector<UiFontSource> fonts);

// A "TEXT" payload of UTF-8 strings by hash.
ViffPayload StringPayload(const std::map<uint32_t, std::string>& strings);

// A code with no bitmap is drawn as a hollow box.
using UiGlyphBitmaps = GlyphBitmaps;

// A font of ASCII 32-126 and a 0xFFFF fallback, 8 x 16 each, and its RGBA8
// glyph sheet (white on transparent).
std::pair<UiFontSource, UiTextureSource> MakeSheetFont(uint32_t fontHash, uint32_t textureHash,
                                                       const UiGlyphBitmaps& bitmaps);
