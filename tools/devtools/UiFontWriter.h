#pragma once

#include <cstdint>
#include <vector>

// Writes the widget toolkit's two assets: the bitmap-font definition (binary
// font format version 3, little-endian: info, common, pages and chars blocks)
// and the 256 x 256 A8R8G8B8 DDS texture with the glyphs from row 0 and the
// skin art from row 128. The build embeds both; tests write their own copies.
namespace ui_font_writer {

std::vector<uint8_t> WriteFontDefinition();
std::vector<uint8_t> WriteFontTexture();

// Block types and sizes of the definition, for tests that break it.
inline constexpr uint32_t kSignatureSize = 4;
inline constexpr uint32_t kBlockHeaderSize = 5;
inline constexpr uint32_t kCharRecordSize = 20;
inline constexpr uint32_t kDdsHeaderSize = 128;

} // namespace ui_font_writer
