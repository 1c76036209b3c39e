/*
 * Fills a save image of fixed size at given offsets and reads words back from one. The setters
 * return the builder, so calls can be chained, and DefaultOptions is itself written as such
 * chains.
 */
#include "SaveImageBuilder.h"

#include <bit>
#include <cstring>

#include "foundation/ByteOrder.h"

SaveImageBuilder& SaveImageBuilder::DefaultOptions()
{
    for (uint32_t profile = 0; profile < 4; ++profile) {
        const uint32_t at = OptionsAt(profile);
        U32(at + Options::kNumRacers, 8).U32(at + Options::kNumLaps, 3).U32(at + Options::kDifficulty, 0);
        U32(at + Options::kItemTypes, 2).U8(at + Options::kGimmicks, 1).U8(at + Options::kCatchUp, 1);
        for (uint32_t c = 0; c < 16; ++c)
            U8(at + Options::kControls + c, 1);
        U32(at + Options::kMusicVolume, 90).U32(at + Options::kEffectsVolume, 90).U32(at + Options::kSpeechVolume, 90);
        U8(at + Options::kCommentator, 1).U32(at + Options::kPlayList, 0).U32(at + Options::kBrightness, 50);
    }
    return *this;
}

SaveImageBuilder& SaveImageBuilder::U8(uint32_t at, uint8_t value)
{
    m_image.at(at) = value;
    return *this;
}

SaveImageBuilder& SaveImageBuilder::U32(uint32_t at, uint32_t value)
{
    // Looks up the last byte first: a word that straddles the end throws std::out_of_range before
    // anything is written.
    m_image.at(at + 3);
    StoreBE32(&m_image[at], value);
    return *this;
}

SaveImageBuilder& SaveImageBuilder::F32(uint32_t at, float value)
{
    return U32(at, std::bit_cast<uint32_t>(value));
}

SaveImageBuilder& SaveImageBuilder::Text(uint32_t at, const std::string& text)
{
    // An empty text has no last byte to check, as the subtraction below would point before `at`.
    if (text.empty())
        return *this;
    m_image.at(at + text.size() - 1);
    std::memcpy(&m_image[at], text.data(), text.size());
    return *this;
}

uint32_t SaveImageBuilder::ReadU32(const std::vector<uint8_t>& image, uint32_t at)
{
    // Checks the word's last byte, then steps back to its first.
    return LoadBE32(&image.at(at + 3) - 3);
}
