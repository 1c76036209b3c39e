#pragma once

#include <cstdint>

class Racer;

// The race's mission as the race flow sees it. Every race has one: its rules
// decide how a mission race scores and ends. The missions live above the
// race flow, so the race handler holds this interface and the mission
// framework installs its implementation; until then the answers here stand,
// those of a plain race: no rule, score type 0, no show-down.

// The kind of a mission rule, by the score it keeps. The order is stored in
// game set-ups and sheets: never renumber.
#define KART_SCORE_TYPES(X) \
    X(None) \
    X(TimeTaken) \
    X(TimeRemaining) \
    X(RedMax) \
    X(DriftSeconds) \
    X(AboveSpeedSeconds) \
    X(BoostSeconds) \
    X(BlueMax) \
    X(GateCounter) \
    X(AvoidDamage) \
    X(AvoidDamageInstaFail) \
    X(Tag) \
    X(JumpToScore) \
    X(PositionIsRank) \
    X(CollectUniversal) \
    X(MissileShoot) \
    X(MissileTag) \
    X(RevengeBattle) \
    X(Demolition) \
    X(RevengeControl) \
    X(DotheMaths) \
    X(OddOneOut) \
    X(MemorizeSequence) \
    X(MatchTheTotal) \
    X(CountCarColour) \
    X(WhatsThatSound) \
    X(AvoidItems) \
    X(HitItems) \
    X(Eliminator) \
    X(BombTag) \
    X(Grab) \
    X(TimeAttack) \
    X(ZoneContest) \
    X(Survival) \
    X(CaptureTheFlag) \
    X(Gates) \
    X(CatAndMouse) \
    X(GrowingPains) \
    X(MusicalParking) \
    X(TreasureShunt) \
    X(CarTarget) \
    X(CarSoccer) \
    X(InfiniteRevenge) \
    X(KingOfTheHill) \
    X(Race) \
    X(TimeTrial) \
    X(BattleRace) \
    X(BattleArena) \
    X(AirTimeToScore) \
    X(TimeGates) \
    X(RaceDistance) \
    X(GrandPrix) \
    X(BossBattle) \
    X(Tutorial)

enum ScoreType_t : uint32_t {
#define KART_SCORE_TYPE_ENUM(name) kScoreType_##name,
    KART_SCORE_TYPES(KART_SCORE_TYPE_ENUM)
#undef KART_SCORE_TYPE_ENUM
    kScoreType_Max,
};
static_assert(kScoreType_Max == 54 && kScoreType_Tutorial == 53 && kScoreType_Gates == 35);

// A mission grade, best first.
enum eRank : uint32_t {
    RANK_AAA = 0,
    RANK_AA = 1,
    RANK_A = 2,
    RANK_B = 3,
    RANK_C = 4,
    RANK_D = 5,
    RANK_E = 6,
    RANK_MAX = 7, // no grade
};

// The final stage of a timed battle.
enum eShowDownStatus : uint32_t {
    kShowDown_None = 0,
    kShowDown_Waiting = 1,
    kShowDown_Begin = 2,
    kShowDown_InShowDown = 3,
    kShowDown_Finished = 4,
};

// A notice to the mission's rules.
struct MissionMessage {
    uint32_t eMessageType;
    void* lpdataA;
    void* lpdataB;
    float fdata;
};

class RaceMission {
public:
    virtual ~RaceMission() = default;

    // The score type of the first rule; 0 without rules.
    virtual uint32_t lpGetScoreType() const;
    virtual bool bIsRuleInstalled(uint32_t scoreType) const;
    // The grade racer `racerIndex` has earned so far.
    virtual eRank eGetCurrentRank(uint32_t racerIndex) const;
    // Whether a higher score earns a better grade (false for times).
    virtual bool bHigherScoreIsBetter() const { return true; }
    // Sets the scores to those that earn `rank`.
    virtual void ResetMissionScores(eRank rank);
    // Hands `message` to the rules; true when one took it.
    virtual bool bPostMissionMsg(MissionMessage* message);
    virtual eShowDownStatus GetShowDownStatus() const;
    virtual void SetShowDownStatus(eShowDownStatus status);
    // The racers start moving, not from the grid.
    virtual bool IsRollingStart() const;
    // The group of extra grid markers the racers start on; "NONE" (or
    // empty) for the track's own grid.
    virtual const char* GetGridLocationName() const;
    // Whether weapons glance off walls rather than go where they hit one.
    virtual bool bReboundBullets() const { return true; }
    // The racer the mission centres on (the one who is "it", the flag
    // carrier); null when it names none.
    virtual Racer* lpGetFocusRacer() const { return nullptr; }
    // The name of the gadget the mission arms its computer racers with;
    // empty for none.
    virtual const char* szGetAIWeaponSetup() const { return ""; }

    // The race states run the mission's logic through these.
    // At race set-up, in this order: the game set-up's rules are installed,
    // the mission is reset, and its start-up logic runs.
    virtual void SetupPreDefinedMission();
    virtual void ResetMission();
    virtual void MissionStartupLogic();
    // Once per racing step; true when the mission is not updated at all.
    virtual bool UpdateMissionLogic();
    virtual void MissionFinishLogic();
    // Shows message `message` with `value` on the view of `racerId` for
    // `frames` steps.
    virtual void RequestMissionInstruction(uint32_t racerId, uint32_t message, uint32_t frames, uint32_t value,
                                           bool queue);
    // The mission's HUD, racer by racer, each HUD update.
    virtual void UpdateMissionHUD();
    // Frees the mission's data at the end of a race.
    virtual void Destruct();
    // A boss battle's boss leaves the stage.
    virtual void DeactivateBoss() {}
    // The mission's structure is ready to run (the track-editor viewer holds
    // its race until it is).
    virtual bool UpdatesMissionStructure() const { return true; }
    // The mission's debug display at a character cell.
    virtual void DebugRender(int column, int row) const;
    // The value the race's puzzle offers at answer arch `arch` (from 0);
    // false when no puzzle offers one there.
    virtual bool GetPuzzleArchValue(int arch, int& value) const;
};
