#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds save images byte by byte from the stored layout, apart from the
// game's own writer: tests and fuzz seeds make images with any content,
// hostile ones included, and check what the game writes at these offsets.
//
//   image    0 profiles (4 x 130,216)   520,864 options (4 x 60)
//            521,104 progress (4 x 50)  521,304 ghost slots (27 x 24,584)
//            1,185,072 current profile  1,185,076 padding   size 1,185,080
class SaveImageBuilder {
public:
    static constexpr uint32_t kSize = 1185080;
    static constexpr uint32_t kProfileSize = 130216;
    static constexpr uint32_t kOptionsAt = 520864;
    static constexpr uint32_t kOptionsSize = 60;
    static constexpr uint32_t kProgressAt = 521104;
    static constexpr uint32_t kProgressSize = 50;
    static constexpr uint32_t kGhostsAt = 521304;
    static constexpr uint32_t kGhostSize = 24584;
    static constexpr uint32_t kGhostSlots = 27;
    static constexpr uint32_t kCurrentProfileAt = 1185072;

    // Inside a profile.
    struct Profile {
        static constexpr uint32_t kName = 0;
        static constexpr uint32_t kBlank = 20;
        static constexpr uint32_t kMusicPlaylist = 64;
        static constexpr uint32_t kMissions = 144; // 99 x 16: hash, rank (+4), score (+8), flags (+12), starring (+13)
        static constexpr uint32_t kTrackInfo = 1848; // 60 x 180: flags, hash, 5 best laps, 9 best races, times used
        static constexpr uint32_t kTournaments = 12648; // 24 x 12: hash, best position (+4), unlocked (+5), miles (+8)
        static constexpr uint32_t kRacers = 12936;      // 30 x 12
        static constexpr uint32_t kVexaMilesCash = 14904;
        static constexpr uint32_t kOnlineId = 15088;
        static constexpr uint32_t kMiiCreateId = 130208;
    };
    // Inside an option set.
    struct Options {
        static constexpr uint32_t kNumRacers = 0;
        static constexpr uint32_t kNumLaps = 4;
        static constexpr uint32_t kDifficulty = 8;
        static constexpr uint32_t kItemTypes = 12;
        static constexpr uint32_t kGimmicks = 16;
        static constexpr uint32_t kCatchUp = 17;
        static constexpr uint32_t kControls = 20; // 16 bytes
        static constexpr uint32_t kMusicVolume = 36;
        static constexpr uint32_t kEffectsVolume = 40;
        static constexpr uint32_t kSpeechVolume = 44;
        static constexpr uint32_t kCommentator = 48;
        static constexpr uint32_t kPlayList = 52;
        static constexpr uint32_t kBrightness = 56;
    };
    // Inside a ghost slot.
    static constexpr uint32_t kGhostCompressedSize = 24576;
    static constexpr uint32_t kGhostRacerHash = 24580;

    static constexpr uint32_t ProfileAt(uint32_t profile) { return profile * kProfileSize; }
    static constexpr uint32_t OptionsAt(uint32_t profile) { return kOptionsAt + profile * kOptionsSize; }
    static constexpr uint32_t GhostAt(uint32_t slot) { return kGhostsAt + slot * kGhostSize; }

    // All zero: no option set is valid until DefaultOptions.
    SaveImageBuilder() : m_image(kSize, 0) {}

    // The four option sets at their defaults.
    SaveImageBuilder& DefaultOptions();

    SaveImageBuilder& U8(uint32_t at, uint8_t value);
    SaveImageBuilder& U32(uint32_t at, uint32_t value);
    SaveImageBuilder& F32(uint32_t at, float value);
    // The text's bytes with no terminator added: a hostile name fills its field.
    SaveImageBuilder& Text(uint32_t at, const std::string& text);

    const std::vector<uint8_t>& Image() const { return m_image; }

    static uint32_t ReadU32(const std::vector<uint8_t>& image, uint32_t at);

private:
    std::vector<uint8_t> m_image;
};
