/*
 * Keeps a store of template rules indexed by score type and puts chosen ones into the race's
 * mission. Construction fills the store from the kinds' table; after that a game set-up's list or
 * random draws pick types, and both routes pass through InstallRule, which looks the template up
 * and hands its address to the mission. The next-mission choice is separate state: it compares
 * positions in the mission pyramid and touches no rule.
 */
#include "progress/missions/MissionHandler.h"

#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/random/MTRandom.h"
#include "progress/MissionPyramid.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionRuleKinds.h"
#include "progress/missions/MissionSheet.h"
#include "resources/setup/GameSetup.h"

MissionHandler* MissionHandler::ms_pInstance = nullptr;

namespace {

// Entries must stand in the enum's order, since iGetScoreTypeFromString returns the index found
// here as the type.
constexpr const char* kScoreTypeNames[kScoreType_Max] = {
#define KART_SCORE_TYPE_NAME(name) "kScoreType_" #name,
    KART_SCORE_TYPES(KART_SCORE_TYPE_NAME)
#undef KART_SCORE_TYPE_NAME
};

} // namespace

MissionHandler::MissionHandler() { init(); }

void MissionHandler::init()
{
    iRuleStoreSize = 0;
    // The count is zeroed first because this adds one for each row it builds; otherwise a second
    // init would count the rows twice.
    CreateRuleStore();
}

void MissionHandler::CreateRuleStore()
{
    for (uint32_t i = 0; i < kNumMissionRuleKinds; ++i) {
        const MissionRuleKind& kind = kMissionRuleKinds[i];
        if (kind.type >= kScoreType_Max)
            continue;
        MissionRule built;
        built.Build(kind.type, kind.startup, kind.runtime, 0.0f, false, NO_CATAGORY);
        // The slot is the type itself, so a later row of the same type replaces the earlier one.
        RuleStore[kind.type].Build(built);
        ++iRuleStoreSize;
    }
}

MissionRule* MissionHandler::lpGetRuleByType(uint32_t type)
{
    // A store entry no kind built still reads type 0, so None has no rule.
    if (type == kScoreType_None)
        return nullptr;
    for (uint32_t i = 0; i < kScoreType_Max; ++i)
        if (RuleStore[i].eScoreType == type)
            return &RuleStore[i];
    return nullptr;
}

// Needs a mission to exist, which the callers check before they call.
void MissionHandler::InstallRule(uint32_t type, uint32_t blindData)
{
    Mission& mission = *Mission::Get();
    if (mission.bIsRuleInstalled(type))
        return;
    MissionRule* rule = lpGetRuleByType(type);
    if (rule == nullptr) {
        DebugTTYPrint(tty::kGame, "Mission: no rule of score type %u is built; skipped\n", type);
        return;
    }
    // The blind data is written only once the mission takes the rule, so a refused rule leaves the
    // template's hash as it was.
    if (mission.AddRule(rule))
        rule->iBlindDataHash = blindData;
}

void MissionHandler::SetupPreDefinedMission()
{
    Mission* mission = Mission::Get();
    if (mission == nullptr)
        return;
    mission->Init();
    const GameSetup* game = MissionSheet::CurrentGameSetup();
    if (game == nullptr)
        return;
    for (uint32_t i = 0; i < game->m_iNumRules && i < GameSetup::kMaxRules; ++i)
        InstallRule(game->m_pRuleTypeArray[i], game->GetBlindDataMappingParam(i));
}

void MissionHandler::SetupPreDefinedMission(const char* name, ScoreType_t)
{
    Mission* mission = Mission::Get();
    if (mission == nullptr)
        return;
    mission->Init();
    mission->SetMissionName(name);
    SetupPreDefinedMission();
}

// Names are matched with their prefix: a bare name without "kScoreType_" gives 0.
long MissionHandler::iGetScoreTypeFromString(const char* name)
{
    if (name == nullptr)
        return 0;
    for (uint32_t i = 0; i < kScoreType_Max; ++i)
        if (std::strcmp(name, kScoreTypeNames[i]) == 0)
            return static_cast<long>(i);
    return 0;
}

bool MissionHandler::bRuleRedundencyCheck(ScoreType_t type) const
{
    const Mission* mission = Mission::Get();
    return mission != nullptr && mission->bIsRuleInstalled(type);
}

void MissionHandler::CreateRandomMission(int timeRule, int, int skillRule)
{
    Mission* mission = Mission::Get();
    if (mission == nullptr)
        return;
    mission->SetMissionName("A Random Mission");
    const auto randomByte = [] { return RandGame.getRandMT_uint32_t() & 0xFFu; };
    if (timeRule != 0)
        InstallRule(kScoreType_TimeTaken + (randomByte() & 1u), 0);
    // The three types from DriftSeconds on must stay consecutive. A random byte of 200 gives 200 %
    // 3 = 2, the second type after DriftSeconds.
    if (skillRule != 0)
        InstallRule(kScoreType_DriftSeconds + randomByte() % 3u, 0);
}

void MissionHandler::SetNeedToLoadNextMission(bool need, uint32_t currentHash, uint32_t preferredHash)
{
    m_bNeedToLoadNextMission = need;
    if (!need)
        return;
    const uint32_t next = s_nextUnlocked != nullptr ? s_nextUnlocked(currentHash) : 0;
    m_uNextMissionHash = preferredHash != 0 ? preferredHash : next;
    const uint32_t blocks = MissionPyramid::GetNumBlocks();
    if (preferredHash == 0 || blocks == 0)
        return;
    const uint32_t cur = MissionPyramid::GetMissionIndexByHash(currentHash);
    const uint32_t pref = MissionPyramid::GetMissionIndexByHash(preferredHash);
    // With 10 blocks, current 7, preferred 2 and unlocked 9, the walk goes 8, 9 and picks the
    // unlocked one. If it meets neither, the preferred hash set above stands.
    const uint32_t nxt = MissionPyramid::GetMissionIndexByHash(next);
    // Whichever of the two comes first after the current one, wrapping.
    for (uint32_t i = (cur + 1) % blocks; i != cur; i = (i + 1) % blocks) {
        if (i == pref)
            return;
        if (i == nxt) {
            m_uNextMissionHash = next;
            return;
        }
    }
}
