#pragma once

#include <cstdint>

#include "progress/missions/MissionPluginType.h"
#include "race/RaceMission.h"
#include "race/RaceTypes.h"

class Item;
class KoVector3;
class MissionPlugin;
class MissionRule;
class Racer;
class XoAL2_Noise;

// The sounds a mission plays, each by its audio event.
enum class MissionNoise : uint8_t {
    Ring,
    Fruit,
    Aerosol,
    Coin,
    Bananas,
    Note,
    GatePass,
    GateMiss,
    Elimination,
    Stamina,
    FlagRespawned,
    FlagCaptured,
    FlagStolen,
    FlagDelivered,
    FluxGemCaptured,
    ScoreTicker,
    ZoneTaken,
    ZoneMoved,
    Count,
};

// The rules of the race's mission at work: one object for the run, reused by
// every race. It holds up to eight rules (rule 0's thresholds and score make
// the mission score) and up to four plugins, calls them at fixed points of
// the race flow, queues the mission messages gameplay posts during a logic
// step, turns each racer's rule score into a mission score and a grade, and
// ends the mission by entering racers into the finishing order. It also
// chooses the item groups the track's editor data gives the mission, in
// every race, plain races too.
//
// The race reaches it through RaceMission; the rule kinds and plugins call
// it directly (Mission::Get). Main thread only.
class Mission final : public RaceMission {
public:
    static constexpr uint32_t kMaxMessages = 128;
    static constexpr uint32_t kMaxRules = 8;
    static constexpr uint32_t kMaxPlugins = 4;
    static constexpr uint32_t kNumTSOGroups = 10;
    static constexpr uint32_t kNameSize = 32;
    // Seconds between shots of the infinite weapons several kinds hand out.
    static constexpr float ms_fInfiniteRefireRate = 0.9f;

    enum Mission_DebugMode : uint32_t { kDebugRules = 0, kDebugPlugins = 1, kDebugAll = 2 };

    Mission();
    ~Mission() override;
    Mission(const Mission&) = delete;
    Mission& operator=(const Mission&) = delete;

    // The race's mission, once start-up made it; null before.
    static Mission* Get() { return ms_pInstance; }
    static void SetInstance(Mission* mission) { ms_pInstance = mission; }

    // --- life cycle (the race flow) -----------------------------------------------
    // Forgets the rules and the plugin slots, resets the race's fields and
    // the mission, and fetches the sounds.
    void Init();
    // Back to the start of the race: item groups, rule scores and reset
    // functions, plugin states.
    void ResetMission() override;
    void SetupPreDefinedMission() override;
    // Race set-up, once the rules are in: item groups, the rules' start-up
    // functions for every racer, the first grades, the sheet's flags.
    void MissionStartupLogic() override;
    // One racing step: rules, plugins, scores and grades, then the
    // messages, which are dropped at its end. True, doing nothing, while
    // the mission is not updated at all (viewer mode).
    bool UpdateMissionLogic() override;
    // The race is over: the first human's result goes to the pyramid.
    void MissionFinishLogic() override;
    // Frees the rules' descriptions and the plugins.
    void Destruct() override;
    // Opens the end gate once the human racers have covered half the way
    // from the start flag to the end flag; keeps it closed before. Only
    // with both flags.
    void MisssionFinishLineActivationUpdate();

    // --- rules, plugins and messages -------------------------------------------
    // False, installing nothing, when eight rules are in.
    bool AddRule(MissionRule* rule);
    uint8_t GetNumRules() const { return iNumRules; }
    MissionRule* GetRule(uint32_t index) const { return index < iNumRules ? Rules[index] : nullptr; }
    bool bIsRuleInstalled(uint32_t scoreType) const override;
    // Rule 0's type; kScoreType_None without rules.
    uint32_t lpGetScoreType() const override;
    bool bReboundBullets() const override { return m_bReboundBullets; }
    // Makes, initialises and installs a plugin of `type`. False for a fifth
    // plugin, a type out of range, and a second plugin of an
    // installed type.
    bool AddPlugin(MissionPlugin_Type type);
    MissionPlugin* lpGetPlugin(MissionPlugin_Type type) const;
    uint8_t GetNumPlugins() const { return iNumPlugins; }
    // Queued until the end of the current (or the next) update; false, the
    // message dropped, when 128 are queued.
    bool bPostMissionMsg(MissionMessage* message) override;
    uint8_t GetNumMessages() const { return iNumMessages; }
    const MissionMessage& GetMessage(uint32_t index) const { return MessageStack[index]; }
    // A kind that takes a message may retype it (MessageHandled) so that
    // nothing later acts on it.
    MissionMessage& GetMessage(uint32_t index) { return MessageStack[index]; }
    // Cut to 31 characters.
    void SetMissionName(const char* name);
    const char* GetMissionName() const { return m_sMissionName; }

    // --- scores and grades ----------------------------------------------------------
    // The grade of racer `racer`'s mission score; also kept as the last
    // grade. E without rule 0.
    eRank eGetCurrentRank(uint32_t racer) const override;
    bool bHigherScoreIsBetter() const override;
    // Rule 0's threshold of `rank` as a score; 0 above E or without rule 0.
    uint32_t uiGetRankScore(eRank rank) const;
    // Every racer gets the score of `rank`; RANK_MAX: the threshold of the
    // grade its score earns.
    void ResetMissionScores(eRank rank) override;
    // How far the racer's score has come within its grade's band, 0 to 1.
    float fGetScoreRankDivide(const Racer* racer) const;
    eRank GetLastRank() const { return Rank; }

    eShowDownStatus GetShowDownStatus() const override { return m_eShowDownStatus; }
    void SetShowDownStatus(eShowDownStatus status) override { m_eShowDownStatus = status; }
    bool IsRollingStart() const override { return m_bRollingStart; }
    const char* GetGridLocationName() const override { return GetMissionGridSetup(); }

    // --- services for the rule kinds (Mission_Services.cpp) ----------------------
    // Enter `racer` into the finishing order, complete or eliminated; false
    // in a network race or when it has finished already.
    bool bRacerFinishedMission(Racer* racer);
    bool bEliminateCarFromMission(Racer* racer);
    // Park the racer (false when parked already), give it control back
    // (only when parked), restart it (unless restarting).
    bool bParkCar(Racer* racer);
    void ResumeRacer(Racer* racer);
    void RestartRacer(Racer* racer);
    // A new item of set-up `itemType` (AddItem's `d` static, `a` item
    // counter, `b` forest and `c` tree override) `distance` metres down
    // racing line 0 from the start line, 2 m over the road plus `offset`,
    // facing along it, activated and on the ground; null when none is made.
    // Without navigation or start line it stays where it was made.
    Item* AddItemAtTrackPosition(uint32_t itemType, float distance, bool a, uint32_t b, uint32_t c,
                                 const KoVector3& offset, bool d);

    // The plugins' HUD, racer by racer.
    void InitMissionHUD();
    void OnStartHud();
    void UpdateMissionHUD() override;
    void DeactivateBoss() override;
    bool UpdatesMissionStructure() const override { return bUpdateMissionStructure; }
    // The plugins' developer text from the cell down, then what the puzzle
    // arches offer.
    void DebugRender(int column, int row) const override;
    bool GetPuzzleArchValue(int arch, int& value) const override;
    bool IsHudElementRequired(uint32_t hash) const;
    void RequestMissionInstruction(uint32_t racer, uint32_t textHash, uint32_t duration, uint32_t otherRacer,
                                   bool flag) override;

    // The intro's instruction cycler: the next rule every 4.5 seconds.
    void RenderIntroInstructions(int column, int row);
    // The mission column's "AIWeaponAssign" and "GridLocation"; "NONE"
    // without sheet or column.
    const char* szGetAIWeaponSetup() const override;
    const char* GetMissionGridSetup() const;

    // Each fetches its sound again, keeps it and returns it (null when the
    // audio has no such event).
    XoAL2_Noise* GetNoise(MissionNoise noise);
    XoAL2_Noise* GetNoise_Ring() { return GetNoise(MissionNoise::Ring); }
    XoAL2_Noise* GetNoise_Fruit() { return GetNoise(MissionNoise::Fruit); }
    XoAL2_Noise* GetNoise_GatePass() { return GetNoise(MissionNoise::GatePass); }
    XoAL2_Noise* GetNoise_Elimination() { return GetNoise(MissionNoise::Elimination); }
    XoAL2_Noise* GetNoise_FlagRespawned() { return GetNoise(MissionNoise::FlagRespawned); }
    XoAL2_Noise* GetNoise_FlagCaptured() { return GetNoise(MissionNoise::FlagCaptured); }
    XoAL2_Noise* GetNoise_FlagStolen() { return GetNoise(MissionNoise::FlagStolen); }
    XoAL2_Noise* GetNoise_FlagDelivered() { return GetNoise(MissionNoise::FlagDelivered); }
    XoAL2_Noise* GetNoise_FluxGemCaptured() { return GetNoise(MissionNoise::FluxGemCaptured); }
    XoAL2_Noise* GetNoise_ZoneTaken() { return GetNoise(MissionNoise::ZoneTaken); }
    XoAL2_Noise* GetNoise_ZoneMoved() { return GetNoise(MissionNoise::ZoneMoved); }

    // `datum` as a racer of this race, checked against the race's racers
    // and traffic; null when it is none.
    static Racer* AsRacer(void* datum);

    Racer* lpGetFocusRacer() const override { return lpFocusRacer; }

    // Free for the kinds.
    Racer* lpFocusRacer = nullptr;
    Racer* lpLastEliminated = nullptr;
    uint32_t iMissionRacerID = 0;
    float fCurrentScore = 0.0f;
    float fcount = 0.0f;
    uint8_t iFocusRule = 0;
    bool bUpdateMissionStructure = true;
    bool bUpdateRules = false;
    bool bPunishCollision = false;
    bool m_bReboundBullets = true;
    bool m_bRollingStart = false;
    // The end gate is open for this race: racers passing the mission's end
    // trigger finish there.
    bool m_bChangeEndGateStatus = false;
    // The mission's start and end flags (items of the model trees
    // "MISSION_StartFlag" and "MISSION_EndFlag", owned by the item
    // manager), null when the track has none; their track distances.
    Item* m_pStartLine = nullptr;
    Item* m_pEndLine = nullptr;
    float m_fStartDistance = 0.0f;
    float m_fEndDistance = 0.0f;
    // Track distance the human racers have covered since the start, and
    // where the last of them stood, for the next step's share.
    float fcurrenttrackdist = 0.0f;
    float lastendflagdist = 0.0f;
    Mission_DebugMode eDebugMode = kDebugRules;
    eShowDownStatus m_eShowDownStatus = kShowDown_None;
    uint32_t m_hTSOMissionData[kNumTSOGroups] = {};

private:
    // An item group the mission asks for.
    static constexpr uint32_t kMaxItemGroups = 64;
    struct ItemGroup {
        uint32_t hash;
        const char* name; // null when only the hash is known
    };

    // Rank of `score` against rule 0's thresholds (E without rule 0); kept
    // as the last grade.
    eRank RankOfScore(float score) const;
    // The score a grade stands for: its threshold read unsigned.
    float ScoreOfRank(eRank rank) const;
    // Reads the mission column's item groups into m_hTSOMissionData.
    void ReadItemGroups();
    // Collects the groups of m_hTSOMissionData into m_ItemGroups (placed
    // as items by ReadItemGroups).
    void PlaceItemGroups();
    void AddItemGroup(uint32_t hash, const char* name);
    // Plugins out of their slots, wound down and deleted.
    void ReleasePlugins();
    void CheckMissionMessages();
    void PunishWallHit(Racer& racer, float amount);
    // Enters every active racer not yet finished with `reason`.
    void FinishEveryone(uint32_t reason);
    // Enters `racer` into the finishing order with `reason`, its result
    // time the race time of its arrival (not that of its last line crossing).
    static void EnterFinisher(const Racer& racer, eFinishReason reason);
    // What the intro's start and an arena's HUD start give a racer.
    void StartRacerMission(Racer& racer);
    void ReadSheetFlags();
    // Finds the start and end flags and closes the end gate; without
    // either flag the rules run at once.
    void SetupFlags();
    // The race is over: an open end gate closes and is let go.
    void CloseEndGate();
    // The start flag goes once the mission has begun.
    void RemoveStartLine();
    // The sounds fetched at Init; the 2D ones switched to flat play.
    void FetchSounds();
    void PrintStartup() const;

    static uint32_t NumActiveRacers();

    static Mission* ms_pInstance;

    MissionMessage MessageStack[kMaxMessages] = {};
    uint8_t iNumMessages = 0;
    MissionRule* Rules[kMaxRules] = {};
    MissionPlugin* lpPlugins[kMaxPlugins] = {};
    uint8_t iNumRules = 0;
    uint8_t iNumPlugins = 0;
    char m_sMissionName[kNameSize] = {};
    mutable eRank Rank = RANK_E; // the last grade any rank operation worked out
    XoAL2_Noise* m_pNoise[static_cast<uint32_t>(MissionNoise::Count)] = {};
    // The names of the sheet's groups, in the mission table's text.
    const char* m_szTSONames[kNumTSOGroups] = {};
    ItemGroup m_ItemGroups[kMaxItemGroups] = {};
    uint32_t m_uNumItemGroups = 0;
};
