#pragma once

#include <cstdint>

// Between the achievement manager and the player's save game and front end:
// which of the 50 achievements are achieved and which have been announced
// and written. Once the save game has loaded, each new award is announced to
// the front-end scripts ("Achievements" to "dialogs": "CHALLENGE_COMPLETE"
// with the index) and copied into the save game. Main thread only.
class ProfileAchievements {
public:
    static constexpr uint32_t kAchievements = 50;

    enum StateType : int32_t { STATE_IDLE, STATE_READING, STATE_ACTIVE, STATE_ACHIEVING, STATE_WRITING };

    ProfileAchievements() = default;
    ProfileAchievements(const ProfileAchievements&) = delete;
    ProfileAchievements& operator=(const ProfileAchievements&) = delete;

    // One step of the state machine, each frame.
    void Update();
    // Back to idle: the next Update clears the flags.
    void Reset() { m_eState = STATE_IDLE; }
    // Marks `index` (0-49; others are ignored) achieved, keeping its text;
    // true when it was not achieved until then.
    bool AwardAchievement(unsigned long index, const char* text);
    void SaveGameLoaded() { m_bSaveGameLoaded = true; }
    // Another profile became current. An award not yet written goes to the
    // profile that earned it; the flags are the new profile's at once, so an
    // award made in the frame of the switch is kept for it.
    void ProfileChanged();
    void ClearAchievedWrittenFlags();

    StateType GetState() const { return m_eState; }
    bool IsAchieved(uint32_t index) const { return index < kAchievements && m_bAchieved[index] != 0; }
    bool IsWritten(uint32_t index) const { return index < kAchievements && m_bWritten[index] != 0; }
    uint32_t GetAchievementIndex() const { return m_uAchievementIndex; }

private:
    void Announce(uint32_t index);
    // The current profile's record into both flags, which are then its.
    void TakeOverSaveGame();

    uint8_t m_bAchieved[kAchievements] = {};
    uint8_t m_bWritten[kAchievements] = {};
    const char* m_pszAchievedString[kAchievements] = {};
    bool m_bSaveGameLoaded = false;
    uint32_t m_uProfile = 0; // whose record the flags hold (once taken over)
    uint32_t m_uAchievementIndex = 0;
    StateType m_eState = STATE_IDLE;
};
