#pragma once

#include <cstdint>
#include <memory>

class CGroupObject;
class CObjectEntry;
class CSizedStringGen;
class KoCamera;
class KoVector3;
class Racer;
class XoAL2_Noise;

// A marker of the race progress bar: the racer's marker, head and text
// objects and the group that places them.
struct ProgressBarRacer {
    CObjectEntry* m_pMarkerObject = nullptr;
    CObjectEntry* m_pHeadObject = nullptr;
    CObjectEntry* m_pText = nullptr;
    Racer* m_pRacer = nullptr;
    CGroupObject* m_pGroupObject = nullptr;
    bool m_bPlayingSpinAnim = false;
    bool m_bRevengeActive = false;
    uint32_t m_MarkerTextureHash = 0;
};

// A tick or flag on the bar at a race distance.
struct PositionMarkers {
    CObjectEntry* m_pMarker = nullptr;
    CGroupObject* m_pGroup = nullptr;
    float ftCurrentTrackDist = 0.0f;
    float ftPreviousTrackDist = 0.0f;
    bool m_bActive = false;
};

// A racer's manual rocket on the bar; the lap count keeps its distance
// continuous when it crosses the start line.
struct WeaponMarker {
    PositionMarkers m_Marker;
    Racer* m_pOwnerRacer = nullptr;
    int32_t m_iLap = 0;
};

// Maps a racer set-up's name hash to its character's head texture.
struct RacerToHeadHash {
    uint32_t uRacerHash;
    uint32_t uHeadHash;
};

// Keeps the race HUD's moving parts in step with the race: the progress
// bar (a marker per racer, lap ticks, the finish line, manual rockets),
// each view's gadget icon, the mission score count-up and the mission
// timer with its warnings and time-bonus messages. The HUD itself is a UI
// scene; every object is reached by the hash of its path through
// g_scene_manager, and a missing object is simply not driven. The race
// manager owns one from the first race set-up to the full clean-up.
class HUDController {
public:
    static constexpr uint32_t kMaxRacers = 8;
    static constexpr uint32_t kMaxPlayers = 4;
    static constexpr uint32_t kNumLapMarkers = 4;
    static constexpr uint32_t kSceneNameSize = 25;
    static constexpr uint32_t kPathSize = 64;
    static constexpr uint32_t kTextSize = 128;
    static constexpr uint32_t kEmptyGadgetTexture = 0xB1E348A3;
    static constexpr uint32_t kAiMarkerTexture = 0xC72C4BC8;
    static constexpr uint32_t kHumanMarkerTexture = 0x01650A39;
    static constexpr uint32_t kHeadTextureGroup = 0x3A6DFC06;
    // The bar's objects and the marker key-frame pair a fraction selects
    // a point between.
    static constexpr uint32_t kBarSingle = 0xA7750C77;
    static constexpr uint32_t kBarSplit = 0x915B59B4;
    static constexpr uint32_t kEndFlagSingle = 0x7B744423;
    static constexpr uint32_t kEndFlagSplit = 0x116A2C9B;
    static constexpr uint32_t kFinishLine = 0x057C5618;
    static constexpr uint32_t kKeyStart = 0x3E3460A8;
    static constexpr uint32_t kKeyEnd = 0xF5FDA6B0;

    HUDController();
    ~HUDController();
    HUDController(const HUDController&) = delete;
    HUDController& operator=(const HUDController&) = delete;

    // Back to the state before initialisation.
    void ResetHUD();
    // Chooses the scenes for the player count, finds the sounds, clears the
    // scores.
    void InitaliseHUD();
    void InitaliseProgressBar();
    // The per-frame bar update, while the race is under way.
    void UpdateProgressBar();
    void PerformProgressBarUpdate();
    // Re-centres the single-view window's ticks on the followed player.
    void ResetProgressMarkers();
    void ProgressBarRespotRacer(Racer* racer);
    void UpdateWeaponMarkers(int slot);
    // View, texture hash, gadget type hash; ignored for a view that does
    // not exist, texture 0 or before InitaliseHUD.
    void SetNewGadgetTexture(uint32_t view, uint32_t textureHash, uint32_t gadgetTypeHash);
    void InitaliseHUDScores();
    void UpdateHUDScores();
    int32_t GetCurrentDisplayScore(uint32_t player) const;
    void AdjustTimerPosition(float x, float y);
    void ResetTimeWarning(bool show, int32_t seconds);
    void ResetTimeWarning(bool show, int32_t seconds, const char* suffix);
    uint32_t GetMissionTimeRemaining();
    void StopAudio();
    // The race mission's HUD update.
    void UpdateHUD();
    // Where to draw a pointer to `position` on the screen's border: x and y
    // in [0, 1]; flag 2 (to the side) and 8 (left) OR-ed into `flags`.
    static void GetScreenPosition(KoCamera* camera, const KoVector3& position, float& x, float& y, uint32_t& flags);
    void SetCharacterHeadTexture(uint32_t objectHash, const Racer* racer);
    static uint32_t GetRacerHeadTextureHash(const Racer* racer);
    // Copies `text` into `out` (`size` bytes) with every placeholder {d}
    // (one digit in braces) replaced by `value`; cut to fit.
    static void FormatTimeBonusText(const char* text, int32_t value, char* out, uint32_t size);

    bool IsSplitScreen() const;
    const char* GetSceneName() const { return m_sceneName; }
    const char* GetMissionSceneName() const { return m_missionSceneName; }

    bool m_bRevengeMarkerActive[kMaxRacers] = {};
    int32_t m_sRacerPosition[kMaxRacers] = {};
    float m_fxOffset = 0.0f;
    float m_fyOffset = 0.0f;
    float m_fScreenWidth = 0.0f;
    float m_fScreenHeight = 0.0f;
    ProgressBarRacer m_aAiMarkers[kMaxRacers];
    ProgressBarRacer m_aHumanMarkers[kMaxRacers];
    PositionMarkers m_aLapMarkers[kNumLapMarkers];
    WeaponMarker m_aRocketMarkers[kMaxRacers];
    PositionMarkers m_FinishLineMarker;
    float m_ftCurrentHumanTrackDist = 0.0f;
    float m_ftPreviousHumanTrackDist = 0.0f;
    float m_ftFixedDistance = 500.0f;
    float m_fTrackLengthMeters = 0.0f;
    float m_fRacerTrackProgress[kMaxRacers] = {};
    float m_ftStartTrackDist = 0.0f;
    float m_ftEndTrackDist = 0.0f;
    CObjectEntry* m_pEndFlag = nullptr;
    bool m_bSomeOneFinishedTheRace = false;
    bool m_bProgressBarInitialised = false;
    int32_t m_uCurrentlyDisplayedScore[kMaxPlayers] = {};
    int32_t m_uCurrentPlayerScore[kMaxPlayers] = {};
    int32_t m_uScoreLastFrame[kMaxPlayers] = {};
    int32_t m_uDeltaScore[kMaxPlayers] = {};
    bool m_bTimeWarning = false;
    char m_sceneName[kSceneNameSize] = {};
    char m_missionSceneName[kSceneNameSize] = {};
    uint32_t m_uNumPlayers = 0;
    bool m_bHudInitalised = false;
    bool m_bRaceUnderway = false;
    bool m_bStarDisplayed[10] = {};
    std::unique_ptr<CSizedStringGen> m_pStringGen;
    XoAL2_Noise* m_pNoiseNewLap = nullptr;
    XoAL2_Noise* m_pNoiseLastLap = nullptr;
    XoAL2_Noise* m_pNoiseTimerLow = nullptr;
    XoAL2_Noise* m_pNoiseTimerCritical = nullptr;
    XoAL2_Noise* m_pNoiseTimerOut = nullptr;
    XoAL2_Noise* m_pNoiseCheckPoint = nullptr;
    XoAL2_Noise* m_pNoiseStar = nullptr;
    uint32_t m_HudTimerLow = 0;

private:
    // The racer of a race slot; null for an empty slot or without a race.
    static Racer* RacerInSlot(uint32_t slot);
    // The racer whose distance the single-view window follows: the last
    // human racer in slot order; null when there is none.
    Racer* FollowedHuman() const;
    ProgressBarRacer& MarkerOf(uint32_t slot, const Racer& racer);
    // Fraction of the single-view window for race distance `distance`.
    float WindowFraction(float distance) const;
    void PlaceTick(PositionMarkers& tick, float distance, float fraction);
    void ShowFinishLineIfAllowed();
    void UpdateRacerMarker(uint32_t slot, Racer& racer, const Racer* human);
    // Track distance (within the lap) of the first human racer in slot order.
    float FirstHumanTrackDist() const;
    // "%s\%s" of the mission (or HUD) scene name and `name`, hashed; a path
    // cut to fit is reported.
    uint32_t PathHash(const char* scene, const char* name) const;
    uint32_t PlayerTimerHash(uint32_t player) const;
};
