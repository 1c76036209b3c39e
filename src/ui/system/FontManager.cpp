/*
 * Measures, wraps and animates text in bitmap fonts. A caller gets a table entry from FindFont and
 * passes it to the other calls, which find glyphs and kerning pairs by binary search and sum pen
 * advances in font units. Word wrapping measures for itself, because it compares a glyph's right
 * edge with the limit. The effects work apart from this: TextEffectUpdate moves their phase on,
 * and Process turns it into a matrix.
 */
#include "ui/system/FontManager.h"

#include <cmath>

#include "foundation/maths/KoMathsConstants.h"
#include "platform/ConsoleArithmetic.h"
#include "ui/scenes/SortedHashSearch.h"

using Viff::Font::TableEntry;

CTextEffectBouncy fx1;
FontManager g_font_manager;

namespace {

constexpr char16_t kLineFeed = 10;

bool IsWeightless(char16_t c) { return c >= 1 && c <= 7; }

float WrapAngle(float a) { return a > kPi ? a - 2.0f * kPi : a; }

} // namespace

FontManager::FontManager() : m_effectlist{&fx1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr} {}

TableEntry* FontManager::FindFont(uint32_t hash) const
{
    for (Viff::Font::Header* block = m_fontBlockList.First(); block != nullptr; block = block->next) {
        const auto count = static_cast<int32_t>(block->num_fonts.Get());
        // The count is read as signed, so one with its top bit set is skipped like an empty chunk.
        if (count <= 0)
            continue;
        if (TableEntry* font = FindSortedByHash(reinterpret_cast<TableEntry*>(block + 1), static_cast<uint32_t>(count), hash))
            return font;
    }
    return nullptr;
}

const character_info* FontManager::GetCharacter(const TableEntry* font, uint16_t code) const
{
    if (font == nullptr || font->char_count == 0)
        return nullptr;
    const character_info* glyphs = font->char_data;
    if (const character_info* glyph =
            FindSorted(glyphs, font->char_count, code, [](const character_info& g) { return uint32_t{g.char_code}; }))
        return glyph;
    // 0xFFFF sorts after every other code, so a fallback glyph can only be the last record.
    const character_info* last = &glyphs[font->char_count - 1];
    return last->char_code == 0xFFFF ? last : nullptr;
}

int32_t FontManager::GetKerning(const TableEntry* font, uint16_t second, uint16_t first) const
{
    if (font == nullptr || font->kern_count == 0)
        return 0;
    // The later character fills the high half: A (0x41) followed by V (0x56) gives 0x00560041.
    const uint32_t key = uint32_t{second} << 16 | first;
    const Viff::Font::kerning_info* pair = FindSorted(font->kern_data.get(), font->kern_count, key,
                                                      [](const Viff::Font::kerning_info& k) { return uint32_t{k.kerning_hash}; });
    return pair != nullptr ? int32_t{pair->kerning_value} : 0;
}

namespace {

// Walks one line's worth of widths: the pen advance of `c` after `previous`
// (0 for none), or false when `c` has no glyph (it then counts for nothing).
bool Advance(const FontManager& fonts, const TableEntry* font, char16_t c, char16_t* previous, int32_t* width)
{
    const character_info* glyph = fonts.GetCharacter(font, c);
    // A character without a glyph leaves `previous` alone, so the next one is kerned against the
    // last that had a glyph.
    if (glyph == nullptr)
        return false;
    if (*previous != 0)
        *width += fonts.GetKerning(font, c, *previous);
    *width += glyph->postshift;
    *previous = c;
    return true;
}

} // namespace

int32_t FontManager::GetStringPixelLength(const TableEntry* font, const char16_t* text) const
{
    if (font == nullptr || text == nullptr)
        return 0;
    int32_t width = 0;
    char16_t previous = 0;
    for (const char16_t* c = text; *c != 0 && *c != kLineFeed; ++c) {
        if (!IsWeightless(*c))
            Advance(*this, font, *c, &previous, &width);
    }
    return width;
}

int32_t FontManager::GetMaxStringPixelLength(const TableEntry* font, const char16_t* text) const
{
    if (font == nullptr || text == nullptr)
        return 0;
    int32_t width = 0;
    int32_t widest = 0;
    char16_t previous = 0; // kept across a line feed, as the measure always did
    for (const char16_t* c = text; *c != 0; ++c) {
        if (*c == kLineFeed) {
            widest = width > widest ? width : widest;
            width = 0;
        } else if (!IsWeightless(*c)) {
            Advance(*this, font, *c, &previous, &width);
        }
    }
    return width > widest ? width : widest;
}

void FontManager::ProcessWordWrap(const TableEntry* font, const char16_t* source, char16_t* target, uint32_t capacity,
                                  float maxWidth, float scale) const
{
    if (capacity == 0)
        return;
    uint32_t length = 0;
    // One unit is kept for the terminator: a capacity of 5 copies at most 4 characters.
    while (length + 1 < capacity && source[length] != 0) {
        target[length] = source[length];
        ++length;
    }
    target[length] = 0;
    const int32_t limit = FloatToS32(maxWidth);
    int32_t width = 0;
    int32_t widthAtBreak = 0;
    uint32_t breakAt = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = target[i];
        if (c == kLineFeed)
            width = 0;
        if (c <= 32) {
            breakAt = i;
            widthAtBreak = width;
        }
        const character_info* glyph = GetCharacter(font, c);
        if (glyph == nullptr)
            continue;
        if (i > 0)
            width += GetKerning(font, c, target[i - 1]);
        // The image's right edge decides, not the advance: at scale 0.5, 180 + 18 + 2 gives 100,
        // which already breaks a limit of 100.
        if (scale * static_cast<float>(width + glyph->w + glyph->preshift) >= static_cast<float>(limit)) {
            // Zero means this line has no break with text before it: the word is too long, so it
            // runs over and breaks at the next code up to 32.
            if (widthAtBreak == 0) {
                breakAt = i;
                while (breakAt < length && target[breakAt] > 32)
                    ++breakAt;
            }
            if (breakAt >= length)
                return; // the rest stays on this line
            // Overwriting the separator keeps the length unchanged, so `target` needs no room for
            // added breaks.
            target[breakAt] = kLineFeed;
            i = breakAt; // measured again from the character after it
            width = 0;
            widthAtBreak = 0;
            continue;
        }
        width += glyph->postshift;
    }
}

void FontManager::TextEffectUpdate()
{
    for (ITextEffect* effect : m_effectlist) {
        if (effect != nullptr)
            effect->Update();
    }
}

void CTextEffectBouncy::Update() { m_mainIndex = WrapAngle(m_mainIndex + 0.05f); }

void CTextEffectBouncy::Process(KoMatrix44& matrix, float*, eProcessType type)
{
    // A restart takes up the shared phase; each call then steps 1.01 radians, so about six glyphs
    // make a full turn. At phase 0 the tilt is 0 and the rows get (1, 0) and (0, 1.13).
    if (type == kProcessRestart)
        m_subIndex = m_mainIndex;
    const float t = m_subIndex;
    const float a = 0.16f * std::sin(t);
    matrix.GetRowX().x = std::cos(a) + 0.13f * std::sin(t);
    matrix.GetRowX().y = std::sin(a);
    matrix.GetRowY().x = -std::sin(a);
    matrix.GetRowY().y = std::cos(a) + 0.13f * std::cos(t);
    m_subIndex = WrapAngle(m_subIndex + 1.01f);
}
