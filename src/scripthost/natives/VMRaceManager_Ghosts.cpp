#include "race/GhostData.h"
#include "race/RaceManager.h"
#include "racer/Racer.h"
#include "resources/ResourceManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/natives/RaceNativeRacers.h"
#include "scripthost/natives/VMRaceManager.h"

namespace VM {

namespace {

// The ghost kinds scripts name (GhostData's types).
constexpr int32_t kGhostKindBestLap = GHOST_TYPE_BEST_LAP;
constexpr int32_t kGhostKindFile = GHOST_TYPE_FILE;

GhostData* GhostOf(Racer* racer) { return racer != nullptr ? racer->GetGhostData() : nullptr; }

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
// kind 2, R records and G replays R's best lap; kind 8, G replays a ghost
// file (argument 3 its base name, or null for G's own on this track;
// argument 4 the hard ghosts). Clip kinds need their clip's size, which no
// script value carries yet: they set nothing up.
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

constexpr NativeBinding kRaceGhostNatives[] = {
    {"RM_SetupGhost", RM_SetupGhost},
    {"RM_LoadGhostData", RM_LoadGhostData},
    {"RM_UnloadGhostData", RM_UnloadGhostData},
    {"RM_GetGhostType", RM_GetGhostType},
};

} // namespace

} // namespace VM

void InstallRaceGhostNatives() { InstallNativeFunctions(VM::kRaceGhostNatives); }
