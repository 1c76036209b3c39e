/*
 * Connects four puzzle kinds to their plugins. Each start-up function names its ranks and adds one
 * plugin; each run-time function passes the step's answers, and for two kinds the gate hits too,
 * to that plugin through one shared template. PuzzleArchValue reads an arch's value back from
 * whichever puzzle the mission holds. The puzzle state lives in the plugins, so nothing is kept
 * here between calls.
 */
#include "progress/missions/party/Rule_MemoryGame.h"

#include "progress/ProgressHooks.h"
#include "progress/missions/party/MatchTheTotalPlugin.h"
#include "progress/missions/party/MemorizeSequencePlugin.h"
#include "progress/missions/party/MemoryGamePlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/party/OddOneOutPlugin.h"
#include "race/MissionMessageType.h"

namespace {

// The answer a developer's stick press gives.
constexpr int kDeveloperAnswer = 2;

// The cast is unchecked: `type` must be the type that Plugin is stored under, since a wrong pair
// would still compile. A null from the lookup passes through for the caller to test.
template <class Plugin>
Plugin* PuzzleOf(const Mission& mission, MissionPlugin_Type type)
{
    return static_cast<Plugin*>(mission.lpGetPlugin(type));
}

// Hands the step's puzzle messages to the plugin: answers always, gate
// values to the kinds that take them; their values cut toward zero. The
// puzzle is the mission's, not a racer's: the run-time function runs once
// per racer each step, and only the first racer's call hands the messages
// on, so one gate or answer counts once however many racers race.
template <class Plugin, bool TakesGates>
void PuzzleRuntime(Mission& mission, MissionPlugin_Type type)
{
    if (mission.iMissionRacerID != 0)
        return;
    for (uint32_t m = 0; m < mission.GetNumMessages(); ++m) {
        Plugin* plugin = PuzzleOf<Plugin>(mission, type);
        if (plugin == nullptr)
            continue;
        const MissionMessage& message = mission.GetMessage(m);
        // 2.9 becomes 2 and -0.5 becomes 0.
        const int value = static_cast<int>(message.fdata);
        if (message.eMessageType == MemoryGame_Solution)
            plugin->SolutionTriggered(value);
        // Compiled in only for the kinds that take gates, so a plugin without TriggeredEvent still
        // builds.
        if constexpr (TakesGates)
            if (message.eMessageType == MemoryGame_GateHit)
                plugin->TriggeredEvent(value);
    }
    if constexpr (TakesGates) {
        // The developer's answer is likewise limited to the kinds that take gates and comes after
        // the step's own messages. The hook may be unset, hence the test before the call.
        const ProgressHooks& hooks = GetProgressHooks();
        Plugin* plugin = PuzzleOf<Plugin>(mission, type);
        if (plugin != nullptr && hooks.isPuzzleSolvePressed != nullptr && hooks.isPuzzleSolvePressed())
            plugin->SolutionTriggered(kDeveloperAnswer);
    }
}

void PuzzleStartup(Mission* mission, MissionRule* rule, const char* kind, MissionPlugin_Type type)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks(kind);
    mission->AddPlugin(type);
}

// Leaves `value` untouched and returns false when the mission lacks this plugin, which lets the
// calls be chained.
template <class Plugin>
bool ArchValueOf(const Mission& mission, MissionPlugin_Type type, int arch, int& value)
{
    const Plugin* plugin = PuzzleOf<Plugin>(mission, type);
    if (plugin == nullptr)
        return false;
    value = plugin->ArchValue(arch);
    return true;
}

} // namespace

bool PuzzleArchValue(const Mission& mission, int arch, int& value)
{
    if (arch < 0 || arch >= MemoryGame::kArches)
        return false;
    // The chain stops at the first plugin found, so if a mission held two puzzles, the earlier one
    // in this order would answer. With none, `value` keeps what the caller put there.
    return ArchValueOf<MemoryGamePlugin>(mission, eDoTheMath_Plugin, arch, value) ||
           ArchValueOf<OddOneOutPlugin>(mission, eOddOneOut_Plugin, arch, value) ||
           ArchValueOf<MemorizeSequencePlugin>(mission, eMemorizeSequence_Plugin, arch, value) ||
           ArchValueOf<MatchTheTotalPlugin>(mission, eMatchTheTotal_Plugin, arch, value);
}

void DoTheMath_Mission_Startup(Mission* mission, MissionRule* rule)
{
    PuzzleStartup(mission, rule, "kScoreType_DotheMaths", eDoTheMath_Plugin);
}

void DoTheMath_Mission_Runtime(Mission* mission, MissionRule*)
{
    // False: gate hits are ignored for this kind.
    if (mission != nullptr)
        PuzzleRuntime<MemoryGamePlugin, false>(*mission, eDoTheMath_Plugin);
}

void OddOneOut_Mission_Startup(Mission* mission, MissionRule* rule)
{
    PuzzleStartup(mission, rule, "kScoreType_OddOneOut", eOddOneOut_Plugin);
}

void OddOneOut_Mission_Runtime(Mission* mission, MissionRule*)
{
    if (mission != nullptr)
        PuzzleRuntime<OddOneOutPlugin, false>(*mission, eOddOneOut_Plugin);
}

void MemorizeSequence_Mission_Startup(Mission* mission, MissionRule* rule)
{
    PuzzleStartup(mission, rule, "kScoreType_MemorizeSequence", eMemorizeSequence_Plugin);
}

void MemorizeSequence_Mission_Runtime(Mission* mission, MissionRule*)
{
    // True: gate hits reach the plugin as well as answers.
    if (mission != nullptr)
        PuzzleRuntime<MemorizeSequencePlugin, true>(*mission, eMemorizeSequence_Plugin);
}

void MatchTheTotal_Mission_Startup(Mission* mission, MissionRule* rule)
{
    PuzzleStartup(mission, rule, "kScoreType_MatchTheTotal", eMatchTheTotal_Plugin);
}

void MatchTheTotal_Mission_Runtime(Mission* mission, MissionRule*)
{
    if (mission != nullptr)
        PuzzleRuntime<MatchTheTotalPlugin, true>(*mission, eMatchTheTotal_Plugin);
}
