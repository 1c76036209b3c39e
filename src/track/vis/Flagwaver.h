#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

class BKTDynamicObject;
class Item;

namespace Viff::LogicData {
struct Locator;
}

// The two flag-waver characters at the start line. The start-line waver is
// shown from the character intro to the start; the finish-line waver is
// shown when a racer nears the end of its last lap (or by the lap events of
// a time trial), can fly in, and waves the race's end. Each waver is an item
// made from a locator built here, whose script takes the flag-wave events,
// with an effect object on its model's "Pelvis" branch. Static only.
class Flagwaver {
public:
    Flagwaver() = delete;

    // The flag-wave events the wavers' scripts take.
    static constexpr const char* kRaceStart = "FlagWaveEvent_RaceStart";
    static constexpr const char* kTimetrialStart = "FlagWaveEvent_TimetrialStart";
    static constexpr const char* kTimeTrialNormalLap = "FlagWaveEvent_TimeTrial_NormalLap";
    static constexpr const char* kTimeTrialBestLap = "FlagWaveEvent_TimeTrial_BestLap";
    static constexpr const char* kTimeTrialBestLapNoMovingWarpIn = "FlagWaveEvent_TimeTrial_BestLap_NoMovingWarpIn";
    static constexpr const char* kRaceEnded = "FlagWaveEvent_RaceEnded";
    static constexpr const char* kRacerPassedLine = "FlagWaveEvent_RacerPassedLine";
    static constexpr uint32_t kNoRacer = 0xFFFFFFFFu;

    // The waver item set-ups and the names of their model and effect.
    static constexpr uint32_t kStartLineSetup = 0xD3ED6613;
    static constexpr uint32_t kFinishLineSetup = 0x588F818F;
    static constexpr const char* kWaverForest = "allGadgets.Forest";
    static constexpr const char* kEffectForest = "allgadgets.Forest";
    static constexpr const char* kWaverTree = "flagwaver";
    static constexpr const char* kEffectTree = "flagwaver_effect";
    static constexpr const char* kStartLineLocator = "l_Flagwaver_StartLine";
    static constexpr const char* kFinishLineLocator = "l_Flagwaver_FinishLine";

    // Places and makes both wavers for a race that has them; a race
    // without navigation, start line or items tears them down again.
    static void Initialise();
    // Shows (on) or hides a waver; a quiet hide leaves the item's state.
    static void SetActivationStartLineWaver(bool on, bool quiet);
    // As above; always ends the finish-line waver's flight.
    static void SetActivationFinishLineWaver(bool on, bool quiet);
    // The finish-line waver flies in, descending to the track's height.
    static void StartFinishLineWaverFlight();
    // One logic step: the flight's descent, the finish-line waver's
    // appearance near the end of a last lap, the effects and their fades.
    static void UpdateLogic();
    static void PrepareForRendering(const KoFloatInVec& t);
    static void Render();
    // Passes event `eventHash` (a name above, hashed) about racer `racerId`
    // (kNoRacer for none) to the start-line or finish-line waver's script.
    static void SendFlagWaveEvent(bool startLine, uint32_t eventHash, uint32_t racerId);
    // The finish-line waver waves the last racer home: the last finisher
    // that completed the race.
    static void HandleRaceEnd();
    // Whether racer `racerId` completed the race ahead of the last racer
    // home; false for the last racer home itself.
    static bool FinishedAheadOfLastRacerHome(uint32_t racerId);
    static void ResetFinishLineWaverScaleForRaceEnd();
    // An item is being freed: when it is a waver, every waver is forgotten.
    static void RegisterDeletionEvent(const Item* item);
    // An item is being switched off: a waver's effect goes with it.
    static void RegisterDeactivationEvent(const Item* item);
    // Switches both wavers off; unless `keepObjects`, removes their items
    // and frees their locators and effects.
    static void Cleanup(bool keepObjects);

    static inline bool g_bAllowFlagWavers = true;
    static inline bool m_bMovingWarpInAllowed = true;
    static inline bool m_bFlagwaversSetup = false;
    static inline bool m_bFlagwaversActive = false;
    static inline bool m_bRaceEnded = false;
    // Bit i: racer i has been waved past the line (at most once a race).
    static inline uint32_t m_uRacersWavedHome = 0;
    static inline Item* m_pFlagwaver_StartLine = nullptr;  // owned by the item manager
    static inline Item* m_pFlagwaver_FinishLine = nullptr; // owned by the item manager
    static inline bool m_bStartLineWaverActive = false;
    static inline bool m_bFinishLineWaverActive = false;
    static inline bool m_bFinishLineWaverInFlightMode = false;
    static inline float m_fTargetFlightGroundOffset = 1.0f;
    static inline Viff::LogicData::Locator* pLocatorStartWaver = nullptr;  // owned
    static inline Viff::LogicData::Locator* pLocatorFinishWaver = nullptr; // owned
    static inline BKTDynamicObject* m_pFlagwaver_StartLineEffect = nullptr;  // owned
    static inline BKTDynamicObject* m_pFlagwaver_FinishLineEffect = nullptr; // owned
    static inline float m_fFlagwaver_StartLineEffectFadeTimer = 0.0f;  // seconds
    static inline float m_fFlagwaver_FinishLineEffectFadeTimer = 0.0f; // seconds
    static inline KoVector3 m_vStartLinePos{0.0f, 0.0f, 0.0f};
    static inline KoVector3 m_vFinishLinePos{0.0f, 0.0f, 0.0f};
    static inline KoVector3 m_vFlagwaverUpVec{0.0f, 1.0f, 0.0f};

private:
    // True when the race's game type and mission have wavers.
    static bool RaceHasWavers();
    // Builds both locators from the start line's marker; false without it.
    static bool BuildLocators();
    static void CreateEffects();
    // Shows or hides one waver (Algorithms of switching on and off).
    static void SetActivation(bool startLine, bool on, bool quiet);
    // The finishing place of the last racer home; false when no finisher
    // completed the race.
    static bool FindLastRacerHome(uint32_t& place, uint32_t& racerId);
    // Frees the locators and effects and clears the flags; `removeItems`
    // takes the items out of the item manager first.
    static void TearDown(bool removeItems);
};
