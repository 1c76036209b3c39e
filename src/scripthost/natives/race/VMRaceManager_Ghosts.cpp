#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "race/GhostData.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/natives/race/RaceNativeRacers.h"
#include "scripthost/natives/race/VMRaceManager.h"

namespace VM {

namespace {

// The ghost kinds scripts name (GhostData's types).
constexpr int32_t kGhostKindBestLap = GHOST_TYPE_BEST_LAP;
constexpr int32_t kGhostKindGameClip = GHOST_TYPE_GAMECLIP;
constexpr int32_t kGhostKindFile = GHOST_TYPE_FILE;
constexpr int32_t kGhostKindLeaderboard = GHOST_TYPE_LEADERBOARD;

GhostData* GhostOf(Racer* racer) { return racer != nullptr ? racer->GetGhostData() : nullptr; }

// The saved clip a script last asked for, copied into game memory (the save
// image lies outside what a script value can name); a script hands its
// address back to set a game-clip ghost up. One byte more ends it as text.
struct HandedClip {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};
HandedClip s_handedClip;
LeaderboardClipSizeQuery s_leaderboardClipSize = nullptr;

// One entry of a staff ghost list: the racer set-up's hash as eight hex
// digits, '_', the track's name.
struct StaffGhost {
    uint32_t racer = 0;
    const char* track = nullptr;
};

bool ParseStaffGhost(const char* entry, StaffGhost& ghost)
{
    constexpr size_t kDigits = 8;
    if (entry == nullptr || std::strlen(entry) <= kDigits || entry[kDigits] != '_')
        return false;
    char digits[kDigits + 1] = {};
    std::memcpy(digits, entry, kDigits);
    char* end = nullptr;
    ghost.racer = static_cast<uint32_t>(std::strtoul(digits, &end, 16));
    ghost.track = entry + kDigits + 1;
    return end == digits + kDigits;
}

// Each entry of the staff ghost list the hard flag (argument `flag`)
// picks, until `visit` answers true.
template <typename Visit>
void ForEachStaffGhost(const Args* args, int flag, Visit visit)
{
    const uint32_t list = Hash(Arg<int32_t>(args, flag) != 0 ? "ghost_list_hard" : "ghost_list_laps");
    if (!g_GameSettings.Exists(list) || g_GameSettings.Get(list).m_type != SCVT_SARRAY)
        return;
    const int entries = VrnScriptVMArrayTypeHandler::GetSize(g_GameSettings.Get(list));
    for (int i = 0; i < entries; ++i) {
        const std::string text = g_GameSettings.GetArrayElement(list, i).AsString();
        StaffGhost ghost;
        if (ParseStaffGhost(text.c_str(), ghost) && visit(ghost))
            return;
    }
}

// Every racer's ghost of the current race, in slot order.
template <typename Visit>
void ForEachRaceGhost(Visit visit)
{
    RaceManager* manager = Race();
    if (manager == nullptr)
        return;
    for (uint32_t id = 0; id < manager->GetNumActiveRacers(); ++id)
        if (GhostData* ghost = GhostOf(manager->GetRacer(id)))
            visit(*ghost);
}

// Sets up the ghost racer G (argument 0) against the racer R (argument 1):
// kind 2, R records and G replays R's best lap; kind 4, G replays the saved
// clip RM_GetGhostGameClipData handed out (argument 3); kind 8, G replays a
// ghost file (argument 3 its base name, or null for G's own on this track;
// argument 4 the hard ghosts); kind 16, G replays the leaderboards' clip.
// A clip is read only from where it was handed out, with its own size.
void RM_SetupGhost(ScriptVM*, Args* args)
{
    Racer* ghostRacer = ArgRaceRacer(args, 0);
    Racer* racer = ArgRaceRacer(args, 1);
    GhostData* ghost = GhostOf(ghostRacer);
    switch (Arg<int32_t>(args, 2)) {
    case kGhostKindBestLap:
        if (GhostData* source = GhostOf(racer))
            source->Init(GHOST_TYPE_SOURCE, racer, ghostRacer, nullptr, 0, false);
        if (ghost != nullptr)
            ghost->Init(GHOST_TYPE_BEST_LAP, ghostRacer, racer, nullptr, 0, false);
        break;
    case kGhostKindGameClip: {
        const char* clip = Arg<const char*>(args, 3);
        const bool handed = clip != nullptr && clip == reinterpret_cast<const char*>(s_handedClip.bytes.get());
        if (ghost != nullptr && HasArg(args, 4) && handed)
            ghost->Init(GHOST_TYPE_GAMECLIP, ghostRacer, racer, clip, s_handedClip.size, false);
        break;
    }
    case kGhostKindLeaderboard: {
        const char* clip = Arg<const char*>(args, 3);
        const uint32_t size = clip != nullptr && s_leaderboardClipSize != nullptr ? s_leaderboardClipSize(clip) : 0;
        if (ghost != nullptr && HasArg(args, 4) && size != 0)
            ghost->Init(GHOST_TYPE_LEADERBOARD, ghostRacer, racer, clip, size, false);
        break;
    }
    case kGhostKindFile:
        if (ghost != nullptr)
            ghost->Init(GHOST_TYPE_FILE, ghostRacer, racer, OptionalArg<const char*>(args, 3, nullptr), 0,
                        OptionalArg<int32_t>(args, 4, 0) != 0);
        break;
    default:
        break;
    }
}

// Latent: the ghost files are requested, then decoded once every load has
// finished.
void RM_LoadGhostData(ScriptVM* vm, Args* args)
{
    if (args->firstTime) {
        ForEachRaceGhost([](GhostData& ghost) { ghost.LoadData(); });
        CallAgainNextTick(vm);
        return;
    }
    const ResourceManager* resources = ResourceManager::s_pResourceManager;
    if (resources != nullptr && resources->GetQueueLength() != 0) {
        CallAgainNextTick(vm);
        return;
    }
    ForEachRaceGhost([](GhostData& ghost) { ghost.PostLoadData(); });
}

void RM_UnloadGhostData(ScriptVM*, Args*)
{
    ForEachRaceGhost([](GhostData& ghost) { ghost.UnloadData(); });
}

// [kind, hard file] of a playing ghost car's ghost; [0, 0] otherwise.
void RM_GetGhostType(ScriptVM*, Args* args)
{
    VrnScriptVM::VMValue result;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&result, 3))
        return;
    const Racer* racer = RacerById(Arg<uint32_t>(args, 0));
    const GhostData* ghost = racer != nullptr && racer->m_bIsGhostCar ? racer->GetGhostData() : nullptr;
    const bool playing = ghost != nullptr && ghost->IsPlaying();
    const eGhostType type = playing ? ghost->GetType() : GHOST_TYPE_NONE;
    SetElement(result, 0, static_cast<int>(type));
    SetElement(result, 1, type == GHOST_TYPE_FILE && ghost->IsHardGhost() ? 1 : 0);
    args->result = result;
}

// The staff ghost's racer set-up for the race's track: the first entry of
// the list naming the track decides, 0 when its racer is not registered.
void RM_GetGhostRacer(ScriptVM*, Args* args)
{
    args->result = 0;
    const uint32_t track = GhostData::CircuitHash();
    ForEachStaffGhost(args, 0, [args, track](const StaffGhost& ghost) {
        if (Hash(ghost.track) != track)
            return false;
        if (SetupManager::FindRacerSetup(ghost.racer) != nullptr)
            args->result = ghost.racer;
        return true;
    });
}

// Whether the list holds a staff ghost on track argument 1 (null: any) for
// racer set-up argument 2 (0: any), each registered when named.
void RM_GetGhostExists(ScriptVM*, Args* args)
{
    args->result = 0;
    const char* track = Arg<const char*>(args, 1);
    const uint32_t racer = Arg<uint32_t>(args, 2);
    ForEachStaffGhost(args, 3, [args, track, racer](const StaffGhost& ghost) {
        const bool onTrack = track == nullptr || (std::strcmp(track, ghost.track) == 0 &&
                                                  SetupManager::FindTrackSetup(Hash(track)) != nullptr);
        const bool byRacer =
            racer == 0 || (racer == ghost.racer && SetupManager::FindRacerSetup(racer) != nullptr);
        if (onTrack && byRacer)
            args->result = 1;
        return onTrack && byRacer;
    });
}

// The saved ghost slot of the track named by argument 0.
const SaveGameManager* SavedClips(const Args* args, uint32_t& track)
{
    const char* name = Arg<const char*>(args, 0);
    track = name != nullptr ? Hash(name) : 0;
    return name != nullptr ? SaveGameManager::s_pInstance : nullptr;
}

void RM_GetGhostGameClipExists(ScriptVM*, Args* args)
{
    uint32_t track = 0;
    const SaveGameManager* saves = SavedClips(args, track);
    args->result = saves != nullptr && saves->GetGhostClipExists(track) ? 1 : 0;
}

void RM_GetGhostGameClipRacerName(ScriptVM*, Args* args)
{
    uint32_t track = 0;
    const SaveGameManager* saves = SavedClips(args, track);
    args->result = saves != nullptr ? saves->GetGhostClipRacerName(track) : 0u;
}

void RM_GetGhostGameClipDataSize(ScriptVM*, Args* args)
{
    uint32_t track = 0;
    const SaveGameManager* saves = SavedClips(args, track);
    args->result = saves != nullptr ? saves->GetGhostClipDataSize(track) : 0u;
}

// The saved clip's bytes as a text value a script passes on to
// RM_SetupGhost; null for a track without a slot.
void RM_GetGhostGameClipData(ScriptVM*, Args* args)
{
    uint32_t track = 0;
    const SaveGameManager* saves = SavedClips(args, track);
    const uint8_t* clip = saves != nullptr ? saves->GetGhostClipData(track) : nullptr;
    if (clip == nullptr)
        return;
    if (s_handedClip.bytes == nullptr)
        s_handedClip.bytes = std::make_unique<uint8_t[]>(GhostSaveDataStruct::kClipBytes + 1);
    s_handedClip.size = saves->GetGhostClipDataSize(track);
    std::memcpy(s_handedClip.bytes.get(), clip, s_handedClip.size);
    s_handedClip.bytes[s_handedClip.size] = 0;
    args->result = reinterpret_cast<const char*>(s_handedClip.bytes.get());
}

constexpr NativeBinding kRaceGhostNatives[] = {
    {"RM_SetupGhost", RM_SetupGhost},
    {"RM_LoadGhostData", RM_LoadGhostData},
    {"RM_UnloadGhostData", RM_UnloadGhostData},
    {"RM_GetGhostType", RM_GetGhostType},
    {"RM_GetGhostRacer", RM_GetGhostRacer},
    {"RM_GetGhostExists", RM_GetGhostExists},
    {"RM_GetGhostGameClipExists", RM_GetGhostGameClipExists},
    {"RM_GetGhostGameClipRacerName", RM_GetGhostGameClipRacerName},
    {"RM_GetGhostGameClipData", RM_GetGhostGameClipData},
    {"RM_GetGhostGameClipDataSize", RM_GetGhostGameClipDataSize},
};

} // namespace

} // namespace VM

void InstallRaceGhostNatives() { InstallNativeFunctions(VM::kRaceGhostNatives); }

void SetLeaderboardClipSizeQuery(LeaderboardClipSizeQuery query) { VM::s_leaderboardClipSize = query; }
