#pragma once

#include <cstdint>

// The options of one profile, stored in the save image beside it.

enum eDifficultyLevel : int32_t { eDL_Easy = 0, eDL_Medium = 1, eDL_Hard = 2 };
enum eItemTypes : int32_t { eIT_Off = 0, eIT_Basic = 1, eIT_ALL = 2 };

// The values an option may hold: the same for a loaded save and for what
// the scripts store.
struct SaveOptionRange {
    int32_t lo, hi;
    constexpr bool Holds(int32_t value) const { return value >= lo && value <= hi; }
};

// Racers to catch-up help.
struct SaveRuleData {
    // A race holds one to eight racers and one to 99 laps, as the menus and
    // the command line offer.
    static constexpr int32_t kMaxRacers = 8;
    static constexpr int32_t kDefaultLaps = 3;
    static constexpr SaveOptionRange kRacers{1, kMaxRacers};
    static constexpr SaveOptionRange kLaps{1, 99};
    static constexpr SaveOptionRange kDifficulties{eDL_Easy, eDL_Hard};
    static constexpr SaveOptionRange kItemTypes{eIT_Off, eIT_ALL};

    int32_t m_iNumRacers = kMaxRacers;
    int32_t m_iNumLaps = kDefaultLaps;
    eDifficultyLevel m_eDifficulty = eDL_Easy;
    eItemTypes m_eItemTypes = eIT_ALL;
    bool m_bGimmicksEnabled = true;
    bool m_bCatchUpEnabled = true;
};

// One of sixteen control entries: stored, reset and snapshotted, never read.
struct SaveControlData {
    bool dummy = true;
};

struct SaveAudioData {
    static constexpr int32_t kDefaultVolume = 90; // of 100
    static constexpr SaveOptionRange kVolumes{0, 100};
    // The mix attenuation of a level from 0 to 1: 10,000 (silence) for 0
    // exactly, else 3,600 x (1 - level), truncated toward zero.
    static uint16_t VolumeAttenuation(float level);

    // Push a level (0 to 1) or the commentary's switch to the audio mixer.
    static void SetMusicVolume(float level);
    static void SetEffectsVolume(float level);
    static void SetSpeechVolume(float level);
    static void SetCommentatorEnabled(bool enabled);
    // All four of the stored options: music, effects, speech, commentator.
    void ApplyOptions() const;

    int32_t m_iMusicVolume = kDefaultVolume;
    int32_t m_iEffectsVolume = kDefaultVolume;
    int32_t m_iSpeechVolume = kDefaultVolume;
    bool m_bCommentatorEnabled = true;
    int32_t m_iPlayList = 0;
};

struct SaveDisplayData {
    static constexpr int32_t kDefaultBrightness = 50; // of 100
    static constexpr SaveOptionRange kBrightnesses{0, 100};

    // Pushes the brightness to the platform.
    void ApplyOptions() const;

    int32_t m_iBrightness = kDefaultBrightness;
};

struct SaveOptionsData {
    static constexpr uint32_t kControls = 16;

    // Whether any option but the control entries differs.
    bool DiffersFrom(const SaveOptionsData& other) const;

    SaveRuleData m_RuleData;
    SaveControlData m_ControlData[kControls];
    SaveAudioData m_AudioData;
    SaveDisplayData m_DisplayData;
};
