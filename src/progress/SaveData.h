#pragma once

#include <cstdint>

#include "progress/Licence.h"
#include "progress/SaveOptionsData.h"

// Achievement progress of one profile: one byte per achievement slot,
// non-zero once completed.
struct GameProgressDataStuct {
    static constexpr uint32_t kAchievements = 50;

    int8_t bAchievementComplete[kAchievements] = {};
};

struct GameProgressSaveData {
    GameProgressDataStuct m_GameProgressSaveData;
};

struct GhostSaveDataStruct {
    static constexpr uint32_t kClipBytes = 24576;

    uint8_t m_CompressedGhostClip[kClipBytes] = {};
    uint32_t m_uiCompressedSize = 0; // bytes of the clip in use; 0: no ghost
    uint32_t m_uiRacerNameHash = 0;
};

// One time-trial ghost per regular track, shared by every profile; a slot's
// index is the track's stage index.
struct GhostSaveData {
    static constexpr uint32_t kSlots = 27;

    // Zeroes every clip and its size.
    void Init();

    GhostSaveDataStruct m_GhostSaveData[kSlots];
};

// Everything the game keeps between sessions: four profiles with their
// options and achievement progress, the ghost slots and the current
// profile. The stored form is the save image (SaveDataImage.h).
class SaveData {
public:
    static constexpr uint32_t kLicences = 4;
    static constexpr int8_t kNoPadScheme = -1;

    SaveData();
    ~SaveData() = default;
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;

    // Default options for every profile and profile 0 current; the records,
    // progress and ghosts stay as they are.
    void Init();
    // Rebuilds profile `index` blank from the tuning tables with default
    // options and no progress, or every profile and the ghost slots when
    // `index` is negative. The ghosts go with a single profile only when no
    // profile is left in use. An index above 3 is ignored.
    void ReInit(int32_t index);
    // Makes a profile current on the global image; an index above 3 is
    // ignored.
    void SetCurrentLicence(uint32_t index);
    // After a load, each profile's mission records as the disc's pyramid
    // orders them (Licence::MatchMissionRecordsToPyramid), with a line for
    // each record changed.
    void MatchMissionRecordsToPyramid(std::vector<std::string>& lines);

    // The options snapshot: taken now, and compared with the current
    // profile's options (false before any snapshot).
    void SaveLoadOrInitDone();
    bool HaveOptionsChanged() const;

    // Pushes the mode and each controller's stored scheme to the input
    // manager.
    void ReprogramControllers(int padMode) const;
    // 0 for a controller index of 4 or more, 1 for an unset scheme, else
    // the scheme.
    static int GetControllerConfig(uint32_t controller);
    static void SetControllerConfig(uint32_t, int) {}

    Licence& GetCurrentLicence() { return m_Licence[m_uCurrentLicence]; }

    // The race's records, for the current profile.
    void UpdateLongestDrift(float seconds) { GetCurrentLicence().UpdateLongestDrift(seconds); }
    void UpdateNumTricks(uint32_t n) { GetCurrentLicence().UpdateNumTricks(n); }
    void UpdateLongestJump(float length) { GetCurrentLicence().UpdateLongestJump(length); }
    void UpdateLongestWheelie(float seconds) { GetCurrentLicence().UpdateLongestWheelie(seconds); }
    void UpdateBestLap(uint32_t track, uint32_t time, uint32_t racer)
    {
        GetCurrentLicence().UpdateBestLap(track, time, racer);
    }
    void UpdateBestRaceTime(uint32_t track, uint32_t time, uint32_t racer, uint32_t laps)
    {
        GetCurrentLicence().UpdateBestRaceTime(track, time, racer, laps);
    }

    Licence m_Licence[kLicences];
    SaveOptionsData m_OptionsData[kLicences];
    GameProgressSaveData m_GameProgressSaveData[kLicences];
    GhostSaveData m_GhostSaveData;
    uint32_t m_uCurrentLicence = 0;

    // Not saved: the options of the last save, and the controllers' schemes
    // (0 to 3, -1 unset); the desired ones belong to the controller error
    // screens.
    static SaveOptionsData ms_LastSavedOptions;
    static int8_t ms_yPadSchemes[kLicences];
    static int8_t ms_yDesiredPadSchemes[kLicences];

private:
    // Blank profile, default options, no achievement progress.
    void ReInitLicence(uint32_t index);
    void TakeSnapshotIfGlobal();
};

extern bool g_fSavedOptionsInitialised;
extern SaveData g_SaveData;
