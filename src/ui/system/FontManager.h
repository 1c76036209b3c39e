#pragma once

#include <cstdint>

#include "foundation/BigEndian.h"
#include "foundation/maths/KoMatrix44.h"
#include "ui/viff/ViffBlockList.h"

// The "FONT" chunk: bitmap fonts, big-endian, used in place.
//
//   0   next, prev (list links, written at registration), u32 num_fonts
//   12  num_fonts x TableEntry (32 bytes), sorted by hash (unsigned)
//   ... each font's glyphs (character_info, 24 bytes, sorted by char_code;
//       a fallback glyph of code 0xFFFF last when the font has one) and
//       kerning pairs (kerning_info, 8 bytes, sorted by kerning_hash =
//       second << 16 | first)
namespace Viff::Font {

struct Header {
    BEArenaPtr<Header> next;
    BEArenaPtr<Header> prev;
    BEU32 num_fonts;
};
static_assert(sizeof(Header) == 12);

struct character_info {
    BEU32 texture_hash; // looked up in the drawing text object's file set
    BEU16 char_code;
    BEU16 x; // of the image in the texture, texels
    BEU16 y;
    BEU16 w;
    BEU16 h;
    BigEndian<int16_t> preshift;  // image's left edge from the pen
    BigEndian<int16_t> postshift; // pen advance
    BigEndian<int16_t> yadjust;
    BigEndian<int16_t> hasgraphic;
    BEU16 pad;
};
static_assert(sizeof(character_info) == 24);

struct kerning_info {
    BEU32 kerning_hash;
    BEI32 kerning_value;
};
static_assert(sizeof(kerning_info) == 8);

struct TableEntry {
    BEU32 hash;
    BEU16 char_count;
    BEU16 kern_count;
    BEArenaPtr<character_info> char_data; // relocated
    BEArenaPtr<kerning_info> kern_data;   // relocated
    BigEndian<int16_t> ascender;
    BigEndian<int16_t> descender;
    BEI32 baseline_adder; // one line's top to the next's, font units
    BEFloat scale_x;
    BEFloat scale_y; // font units to fractions of the tool screen height
};
static_assert(sizeof(TableEntry) == 32);

} // namespace Viff::Font

using character_info = Viff::Font::character_info;

enum eProcessType : int32_t {
    kProcessNext = 0,
    kProcessRestart = 1,
};

class ITextEffect {
public:
    virtual ~ITextEffect() = default;
    virtual void Process(KoMatrix44& matrix, float* values, eProcessType type) = 0;
    virtual void Update() = 0;
};

// A wobble: each glyph tilts and stretches a little further round a circle.
class CTextEffectBouncy : public ITextEffect {
public:
    void Process(KoMatrix44& matrix, float* values, eProcessType type) override;
    void Update() override;

    float m_mainIndex = 0.0f;
    float m_subIndex = 0.0f;
};

// Every linked font chunk and the text effects. Strings are zero-ended
// UTF-16; code 10 ends a line, codes 1 to 7 have no width, codes up to 32
// may break a line.
class FontManager {
public:
    static constexpr uint32_t kEffectSlots = 7;

    FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    void RegisterFontPack(Viff::Font::Header* header) { m_fontBlockList.Register(header); }
    void UnregisterFontPack(Viff::Font::Header* header) { m_fontBlockList.Unregister(header); }

    // The font of that hash in the chunk registered last that has one.
    Viff::Font::TableEntry* FindFont(uint32_t hash) const;
    // The glyph of `code`, else the font's 0xFFFF fallback glyph, else null.
    const character_info* GetCharacter(const Viff::Font::TableEntry* font, uint16_t code) const;
    int32_t GetKerning(const Viff::Font::TableEntry* font, uint16_t second, uint16_t first) const;
    // The width of the first line, font units.
    int32_t GetStringPixelLength(const Viff::Font::TableEntry* font, const char16_t* text) const;
    // The width of the widest line.
    int32_t GetMaxStringPixelLength(const Viff::Font::TableEntry* font, const char16_t* text) const;
    // Copies `source` into `target` (room for `capacity` units, the
    // terminator included; a longer source is cut) with line feeds where
    // lines of `maxWidth` must break.
    void ProcessWordWrap(const Viff::Font::TableEntry* font, const char16_t* source, char16_t* target,
                         uint32_t capacity, float maxWidth, float scale) const;
    void TextEffectUpdate();

    ViffBlockList<Viff::Font::Header> m_fontBlockList;
    ITextEffect* m_effectlist[kEffectSlots];
};

extern CTextEffectBouncy fx1;
extern FontManager g_font_manager;
