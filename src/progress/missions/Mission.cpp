/*
 * Runs a race's rules and plugins and turns their results into scores, grades and saved progress.
 * Init clears the last race, MissionStartupLogic runs once the rules are added, UpdateMissionLogic
 * takes each step from rules through plugins and scores to messages, and MissionFinishLogic stores
 * the human's result before Destruct lets rules and plugins go. Rule functions get no racer
 * argument: iMissionRacerID names the racer they are called for, so it is set before each round of
 * calls. Rule 0 alone supplies the mission score.
 */
#include "progress/missions/Mission.h"

#include <cstdio>

#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "platform/ConsoleArithmetic.h"
#include "progress/MissionPyramid.h"
#include "progress/SaveGameManager.h"
#include "progress/VexaMilesTracker.h"
#include "progress/missions/MissionHandler.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionPlugin.h"
#include "progress/missions/MissionPluginFactory.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSheet.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/GameSetup.h"
#include "track/circuit/Circuit.h"
#include "track/vis/Flagwaver.h"

Mission* Mission::ms_pInstance = nullptr;

namespace {

// The mission's looping sound, stopped when a mission ends.
constexpr uint32_t kLoopingMissionEvent = 0x4A5A2539u;

} // namespace

// Without a race manager the count is 0, so the loops over active racers do not run.
uint32_t Mission::NumActiveRacers()
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr ? race->GetNumActiveRacers() : 0;
}

Mission::Mission() { Init(); }

Mission::~Mission() { Destruct(); }

void Mission::Init()
{
    // Drops the rules without freeing their descriptions, which is Destruct's work. It also keeps
    // ResetMission below from calling the last race's reset functions.
    iNumRules = 0;
    ReleasePlugins();
    m_fStartDistance = m_fEndDistance = fcurrenttrackdist = lastendflagdist = 0.0f;
    m_pStartLine = m_pEndLine = nullptr;
    lpLastEliminated = nullptr;
    m_bReboundBullets = true;
    m_bRollingStart = false;
    MissionKind::ForgetBlindReports();
    // Filled in before ResetMission, which collects the item groups from this table.
    const uint32_t none = Hash("NONE");
    for (uint32_t k = 0; k < kNumTSOGroups; ++k) {
        m_hTSOMissionData[k] = none;
        m_szTSONames[k] = nullptr;
    }
    ResetMission();
    FetchSounds();
    if (MissionHandler* handler = MissionHandler::Get())
        handler->SetNeedToLoadNextMission(false, 0, 0);
    // Playing a just-unlocked mission makes it an ordinary unlocked one.
    if (SaveGameManager::s_pInstance != nullptr)
        SaveGameManager::s_pInstance->ClearMissionJustUnlockedFlags(MissionSheet::SetupHash());
}

// Without a race manager just the mission's own fields are reset; item groups, racers, rules and
// plugins are left alone.
void Mission::ResetMission()
{
    lpFocusRacer = nullptr;
    fCurrentScore = 0.0f;
    Rank = RANK_E;
    fcount = 0.0f;
    iFocusRule = 0;
    m_eShowDownStatus = kShowDown_None;
    m_pStartLine = m_pEndLine = nullptr;
    m_fStartDistance = m_fEndDistance = fcurrenttrackdist = lastendflagdist = 0.0f;
    bUpdateRules = false;
    if (RaceManager::s_pInstance != nullptr) {
        PlaceItemGroups();
        const uint32_t active = NumActiveRacers();
        const uint32_t racers = RaceHandler::GetNumRacers();
        // Each rule is reset once per active racer: 4 racers and 2 rules make 8 calls, so a reset
        // function must bear repeating.
        for (uint32_t i = 0; i < active; ++i) {
            iMissionRacerID = i;
            if (RacerInfo* info = RaceHandler::GetRacerInfo(i)) {
                info->m_fMissionScore = 0.0f;
                info->m_uMissionRank = RANK_E;
            }
            for (uint32_t r = 0; r < iNumRules; ++r) {
                MissionRule& rule = *Rules[r];
                // Cleared first so that the reset function decides anew; one rule that sets it is
                // enough to put the mission in the waiting state.
                rule.m_bUsesShowdown = false;
                for (uint32_t k = 0; k < racers && k < MissionRule::kNumRacers; ++k) {
                    const RacerInfo* other = RaceHandler::GetRacerInfo(k);
                    // The score goes to a grade and back, so a rule starts at that grade's
                    // threshold and not at the raw number. The arrays are refilled on each racer's
                    // pass, so what a reset function writes to them lasts only until the next
                    // pass.
                    const float score = ScoreOfRank(RankOfScore(other != nullptr ? other->m_fMissionScore : 0.0f));
                    rule.fScore[k] = score;
                    rule.fWorkScore[k] = score;
                }
                if (rule.pResetRule != nullptr)
                    rule.pResetRule(this, &rule);
                if (rule.m_bUsesShowdown)
                    m_eShowDownStatus = kShowDown_Waiting;
            }
        }
        for (uint32_t p = 0; p < iNumPlugins; ++p)
            lpPlugins[p]->ResetState();
    }
    // UpdateMissionLogic copies RaceManager's flag back into the member, so both are set together;
    // the member alone would hold only until the next step.
    bUpdateMissionStructure = RaceHandler::GetGameType() != kGameType_TsoViewer;
    RaceManager::g_bupdatemissionItems = bUpdateMissionStructure;
    iNumMessages = 0;
}

void Mission::SetupPreDefinedMission()
{
    if (MissionHandler* handler = MissionHandler::Get())
        handler->SetupPreDefinedMission();
}

void Mission::MissionStartupLogic()
{
    const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[0];
    // ReadItemGroups runs with the camera target's id in place; the racer loop below then
    // overwrites it.
    if (camera != nullptr && camera->GetTarget() != nullptr)
        iMissionRacerID = camera->GetTarget()->m_uRacerID;
    ReadItemGroups();
    bPunishCollision = false;
    const uint32_t active = NumActiveRacers();
    for (uint32_t i = 0; i < active; ++i) {
        iMissionRacerID = i;
        for (uint32_t r = 0; r < iNumRules; ++r) {
            MissionRule& rule = *Rules[r];
            // A start-up function is optional and may itself ask for the showdown, hence the test
            // after the call.
            if (rule.pPredicateRule != nullptr)
                rule.pPredicateRule(this, &rule);
            if (rule.m_bUsesShowdown)
                m_eShowDownStatus = kShowDown_Waiting;
        }
    }
    SetupFlags();
    for (uint32_t k = 0; k < RaceHandler::GetNumRacers(); ++k)
        if (RacerInfo* info = RaceHandler::GetRacerInfo(k)) {
            // The grade is taken before the score is replaced by that grade's threshold. This
            // follows the start-up functions so that scores they hand out count.
            const eRank rank = RankOfScore(info->m_fMissionScore);
            info->m_uMissionRank = rank;
            info->m_fMissionScore = ScoreOfRank(rank);
        }
    // Comes after the rules' start-up functions, so where the sheet has the column its flags win
    // over what they set.
    ReadSheetFlags();
    PrintStartup();
    // The start-line flag wavers come with the mission's start.
    Flagwaver::Initialise();
}

bool Mission::UpdateMissionLogic()
{
    // RaceManager's flag is the switch. While it is off the step ends here and messages already
    // posted stay queued.
    bUpdateMissionStructure = RaceManager::g_bupdatemissionItems;
    if (!bUpdateMissionStructure)
        return true;
    const uint32_t active = NumActiveRacers();
    MisssionFinishLineActivationUpdate();
    // The rules wait until bUpdateRules is set, except in an arena; plugins, scores and messages
    // carry on regardless.
    if (bUpdateRules || Circuit::ms_bIsArena)
        for (uint32_t i = 0; i < active; ++i) {
            iMissionRacerID = i;
            // Every kind has a run-time function.
            for (uint32_t r = 0; r < iNumRules; ++r)
                Rules[r]->pRuntimeRule(this, Rules[r]);
        }
    // Plugins follow the rules, so they can read the scores worked out in this step.
    for (uint32_t p = 0; p < iNumPlugins; ++p)
        lpPlugins[p]->UpdateState();
    const RaceManager* race = RaceManager::s_pInstance;
    // While the car viewer is active the racers keep their earlier scores and grades.
    if (race == nullptr || !race->IsCarViewerActive())
        for (uint32_t i = 0; i < active; ++i) {
            iMissionRacerID = i;
            RacerInfo* info = RaceHandler::GetRacerInfo(i);
            if (info == nullptr)
                continue;
            // A racer beyond the rule's score array, or a mission without rules, gets 0.
            info->m_fMissionScore = iNumRules > 0 && i < MissionRule::kNumRacers ? Rules[0]->fScore[i] : 0.0f;
            info->m_uMissionRank = RankOfScore(info->m_fMissionScore);
        }
    // Rules and plugins have had their turn with the messages by now. Emptying the queue at the
    // start instead would lose those posted between steps.
    CheckMissionMessages();
    iNumMessages = 0;
    return false;
}

// Without a human racer no result is recorded, but the pyramid's mission still ends and the gate
// still closes.
void Mission::MissionFinishLogic()
{
    const RaceManager* race = RaceManager::s_pInstance;
    const Racer* human = race != nullptr ? race->GetFirstHumanRacer() : nullptr;
    if (const RacerInfo* info = human != nullptr ? RaceHandler::GetRacerInfo(human) : nullptr) {
        // Stars: 6 for AAA down to 0 for E or no grade, so the pyramid's
        // keep-the-greater rule keeps the best result.
        const uint32_t rank = info->m_uMissionRank;
        // A lower rank number is a better grade: two steps below AAA gives 6 - 2 = 4 stars. The
        // test keeps the unsigned subtraction from wrapping for ranks past E.
        MissionPyramid::SetCurrentMission_NumStars(rank < RANK_E ? RANK_E - rank : 0);
        MissionPyramid::SetCurrentMission_Score(FloatToU32(info->m_fMissionScore));
        MissionPyramid::SetCurrentMission_Played();
        if (SaveGameManager::s_pInstance != nullptr)
            SaveGameManager::s_pInstance->UpdateMissionScore(MissionPyramid::GetCurrentMission_MissionHash(), rank,
                                                            info->m_fMissionScore);
    }
    // The miles state pays this mission's rank awards once.
    if (VexaMilesTracker::s_pInstance != nullptr)
        VexaMilesTracker::s_pInstance->SetMissionHash(MissionPyramid::GetCurrentMission_MissionHash());
    // Ends the current mission only after its hash has been read for the save and the miles.
    MissionPyramid::EndCurrentPyramidMission();
    CloseEndGate();
}

// Frees each rule's text but not the rule, which the mission only points to. Run it before Init,
// which would forget the rules and with them these texts.
void Mission::Destruct()
{
    for (uint32_t r = 0; r < iNumRules; ++r) {
        delete[] Rules[r]->szRuleDescription;
        Rules[r]->szRuleDescription = nullptr;
    }
    iNumRules = 0;
    ReleasePlugins();
    XoAL2_Noise* loop = XoAudioInterface::GetNoiseFromEventID(kLoopingMissionEvent);
    if (loop != nullptr && loop->GetStatus() == XoAL2_Noise_Status_Started)
        loop->Stop();
}

void Mission::ReleasePlugins()
{
    // DestructState runs while the plugin is still whole and in its slot; the delete follows.
    for (uint32_t p = 0; p < iNumPlugins; ++p) {
        lpPlugins[p]->DestructState();
        delete lpPlugins[p];
        lpPlugins[p] = nullptr;
    }
    iNumPlugins = 0;
}

// The first rule added becomes rule 0, which decides score type, mission score and grades, so the
// order of adding matters. Its description must be null or come from new[], since Destruct deletes
// it.
bool Mission::AddRule(MissionRule* rule)
{
    if (rule == nullptr || iNumRules >= kMaxRules)
        return false;
    Rules[iNumRules++] = rule;
    return true;
}

// Looks through all installed rules, whereas lpGetScoreType reports just the first.
bool Mission::bIsRuleInstalled(uint32_t scoreType) const
{
    for (uint32_t r = 0; r < iNumRules; ++r)
        if (Rules[r]->eScoreType == scoreType)
            return true;
    return false;
}

uint32_t Mission::lpGetScoreType() const { return iNumRules > 0 ? Rules[0]->eScoreType : kScoreType_None; }

bool Mission::AddPlugin(MissionPlugin_Type type)
{
    if (iNumPlugins >= kMaxPlugins || type >= eNumMissionPluginTypes)
        return false;
    if (lpGetPlugin(type) != nullptr) {
        DebugTTYPrint(0x100, "Mission tried to add a duplicate plugin - ignored\n");
        return false;
    }
    MissionPlugin* plugin = CreateMissionPlugin(type);
    if (plugin == nullptr) {
        DebugTTYPrint(tty::kGame, "Mission: no plugin of type %u is built; refused\n", static_cast<unsigned>(type));
        return false;
    }
    // Plugins built on HudMissionPlugin get their type in InitState, and lpGetPlugin searches by
    // type, so this runs before the plugin is counted. During these two calls lpGetPlugin does not
    // find it yet.
    plugin->InitState();
    plugin->RequestAllHudElements();
    lpPlugins[iNumPlugins++] = plugin;
    return true;
}

MissionPlugin* Mission::lpGetPlugin(MissionPlugin_Type type) const
{
    for (uint32_t p = 0; p < iNumPlugins; ++p)
        if (lpPlugins[p]->GetType() == type)
            return lpPlugins[p];
    return nullptr;
}

// The message is copied into the queue, so the caller may pass a local one.
bool Mission::bPostMissionMsg(MissionMessage* message)
{
    if (message == nullptr || iNumMessages >= kMaxMessages)
        return false;
    MessageStack[iNumMessages++] = *message;
    return true;
}

void Mission::SetMissionName(const char* name)
{
    std::snprintf(m_sMissionName, sizeof m_sMissionName, "%s", name != nullptr ? name : "");
}

// Compares addresses without reading through datum, so a pointer to another kind of object just
// finds no match.
Racer* Mission::AsRacer(void* datum)
{
    const RaceManager* race = RaceManager::s_pInstance;
    if (race == nullptr || datum == nullptr)
        return nullptr;
    for (uint32_t id = 0; id < kMaxRacers + RaceManager::kMaxTraffic; ++id) {
        Racer* racer = race->GetRacer(id);
        if (racer == datum)
            return racer;
    }
    return nullptr;
}

// Without the column the flags and settings keep their values; with it, a missing entry takes the
// default given here.
void Mission::ReadSheetFlags()
{
    const Column* column = MissionSheet::MissionColumn("MissionParams");
    if (column == nullptr)
        return;
    bPunishCollision = column->GetInt("HitPenalty", 0) != 0;
    g_GameSettings.Set(Hash("ShowWrongWay"), static_cast<uint32_t>(column->GetInt("ShowWrongWay", 0)));
    g_GameSettings.Set(Hash("DisableMiniBoost"), static_cast<uint32_t>(column->GetInt("DisableMiniBoost", 0)));
    // Just the value 1 turns this on, so 2 means off, while HitPenalty counts as set for any value
    // but 0.
    m_bReboundBullets = column->GetInt("ReboundBullets", 1) == 1;
}

void Mission::PrintStartup() const
{
    char groups[512] = "";
    size_t used = 0;
    for (uint32_t g = 0; g < m_uNumItemGroups && used < sizeof groups; ++g) {
        const ItemGroup& group = m_ItemGroups[g];
        // A row the sheet leaves out names the empty group: nothing to show.
        if (group.name != nullptr && group.name[0] == '\0')
            continue;
        // snprintf returns the length it wanted, not what fitted. With 500 bytes used, a 20-letter
        // name and its space return 21 and take used to 521, which ends the loop before the
        // remaining size could wrap.
        const int n = group.name != nullptr
                          ? std::snprintf(groups + used, sizeof groups - used, "%s%s", used > 0 ? " " : "", group.name)
                          : std::snprintf(groups + used, sizeof groups - used, "%s0x%08X", used > 0 ? " " : "",
                                          group.hash);
        used += n > 0 ? static_cast<size_t>(n) : 0;
    }
    const GameSetup* game = MissionSheet::CurrentGameSetup();
    const char* setup = game != nullptr && game->m_szUniqueObjectNameString != nullptr
                            ? game->m_szUniqueObjectNameString
                            : "none";
    DebugTTYPrint(tty::kGame, "Mission: %s: %u rules, score type %u; item groups: %s\n", setup,
                  static_cast<unsigned>(iNumRules), lpGetScoreType(), groups[0] != '\0' ? groups : "none");
}
