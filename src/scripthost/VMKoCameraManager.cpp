/*
 * Lets scripts choose cameras, shape viewports and map between views and racers. Cameras cross to
 * scripts as arena addresses, and an address handed back to set a camera is looked up in the
 * camera repository before use. Views and racers are linked through the racer camera of a view,
 * which names the racer it follows. The queries that deal in racer numbers need a race manager and
 * answer -1 without one.
 */
#include "scripthost/VMKoCameraManager.h"

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/RacerCamera.h"
#include "engine/camera/KoFreeCam.h"
#include "race/RaceManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace VM {

namespace {

// The viewports the scripts shape; the camera manager keeps pointers to
// them, so they live for the whole program.
constexpr uint32_t kScriptViewports = 5;
KoViewport s_Tool3DViewports[kScriptViewports];

// The repository camera at that address; null for 0 or any other number.
KoCamera* RepositoryCamera(uint32_t address)
{
    // The number is only compared with the listed cameras, never turned into a pointer, so one
    // that names no camera cannot be followed. The test for 0 ends the search at once.
    for (KoCamera* c = KoCameraManager::ms_CameraRepository.GetFirst(); c != nullptr && address != 0;
         c = KoCameraManager::CameraList::GetNext(c))
        if (ToArenaAddress(c) == address)
            return c;
    return nullptr;
}

// The view number of argument i, or kMaxViews (no view) past the tables.
uint32_t View(const Args* args, int i)
{
    // Folding every larger number into kMaxViews gives callers one value to test before they index
    // a table.
    const uint32_t view = Arg<uint32_t>(args, i);
    return view < KoCameraManager::kMaxViews ? view : KoCameraManager::kMaxViews;
}

// The racer the view's racer camera follows; null for a view without one.
Racer* FollowedRacer(uint32_t view)
{
    // The range test keeps the kMaxViews that View may return from indexing the table.
    const RacerCamera* camera = view < KoCameraManager::kMaxViews ? BKTCameraManager::ms_pRacerCameras[view] : nullptr;
    return camera != nullptr ? camera->GetTarget() : nullptr;
}

// The racer's number in the race; -1 for none.
int32_t RacerId(const Racer* racer)
{
    const RaceManager* manager = RaceManager::s_pInstance;
    // A null racer or a missing race manager ends the loop before its first step, which leaves -1.
    for (uint32_t id = 0; racer != nullptr && manager != nullptr && id < manager->GetNumActiveRacers(); ++id)
        if (manager->GetRacer(id) == racer)
            return static_cast<int32_t>(id);
    return -1;
}

// Camera 0 is the free camera; another number must name a repository camera.
void KoCameraManager_Set(ScriptVM*, Args* args)
{
    const uint32_t address = Arg<uint32_t>(args, 0);
    KoCamera* camera = RepositoryCamera(address);
    // RepositoryCamera answers null both for 0 and for an unknown number, so the address is tested
    // too; an unknown number leaves the view's camera alone.
    if (address == 0 || camera != nullptr)
        KoCameraManager::SetCamera(camera, Arg<uint32_t>(args, 1));
}

void KoCameraManager_Get(ScriptVM*, Args* args)
{
    args->result = static_cast<unsigned int>(ToArenaAddress(KoCameraManager::GetCameraByHash(Arg<uint32_t>(args, 0))));
}

void KoCameraManager_SetByHash(ScriptVM*, Args* args)
{
    // The order is crossed: argument 1 goes first and argument 0 last.
    KoCameraManager::SetCameraByHash(Arg<uint32_t>(args, 1), 0, Arg<uint32_t>(args, 0));
}

void KoCameraManager_SetViewport(ScriptVM*, Args* args)
{
    const uint32_t view = Arg<uint32_t>(args, 0);
    if (view >= kScriptViewports)
        return;
    // Each view has its own slot, so a later call for the same view rewrites the rectangle the
    // manager already points at.
    KoViewport& viewport = s_Tool3DViewports[view];
    viewport = {Arg<float>(args, 1), Arg<float>(args, 2), Arg<float>(args, 3), Arg<float>(args, 4)};
    KoCameraManager::SetViewport(&viewport, view);
}

void KoCameraManager_RemoveView(ScriptVM*, Args* args) { KoCameraManager::RemoveView(Arg<uint32_t>(args, 0)); }

void KoCameraManager_ResetPostProcessEffects(ScriptVM*, Args*) { BKTCameraManager::ResetPostProcessEffects(); }

void KoCameraManager_GetCameraFromView(ScriptVM*, Args* args)
{
    const uint32_t view = View(args, 0);
    args->result = static_cast<unsigned int>(
        view < KoCameraManager::kMaxViews ? ToArenaAddress(KoCameraManager::ms_Cameras[view]) : 0);
}

void KoCameraManager_GetRacerIdFromView(ScriptVM*, Args* args) { args->result = RacerId(FollowedRacer(View(args, 0))); }

void KoCameraManager_GetViewFromRacerId(ScriptVM*, Args* args)
{
    const RaceManager* manager = RaceManager::s_pInstance;
    const uint32_t id = Arg<uint32_t>(args, 0);
    const Racer* racer = manager != nullptr && id < manager->GetNumActiveRacers() ? manager->GetRacer(id) : nullptr;
    const uint32_t view = racer != nullptr ? BKTCameraManager::GetViewNumberFromRacer(racer) : BKTCameraManager::kNoView;
    // The -1 covers no race, a racer number past the active ones and a racer without a view.
    args->result = view < KoCameraManager::kMaxViews ? static_cast<int>(view) : -1;
}

void KoCameraManager_SetToTrackCamera(ScriptVM*, Args* args)
{
    const uint32_t view = View(args, 0);
    // A racer is found only for a view inside the tables, so the view needs no further test here.
    if (Racer* racer = FollowedRacer(view))
        BKTCameraManager::SetToResultsTrackCamera(racer, view);
}

// Split screens are laid out by the race; free cameras take no controller.
void CameraLayoutSetByTheRace(ScriptVM*, Args*) {}

void RacerCamera_RestoreFreeCam(ScriptVM*, Args*)
{
    BKTCameraManager::DoFullScreen();
    KoCameraManager::SetCamera(&g_FreeCam, 0);
}

// Four names share the empty native, so scripts that call them still find a function and nothing
// changes.
constexpr NativeBinding kCameraNatives[] = {
    {"KoFreeCam_SetController", CameraLayoutSetByTheRace},
    {"KoCameraManager_Set", KoCameraManager_Set},
    {"KoCameraManager_Get", KoCameraManager_Get},
    {"KoCameraManager_SetByHash", KoCameraManager_SetByHash},
    {"KoCameraManager_SetViewport", KoCameraManager_SetViewport},
    {"KoCameraManager_RemoveView", KoCameraManager_RemoveView},
    {"KoCameraManager_ResetPostProcessEffects", KoCameraManager_ResetPostProcessEffects},
    {"KoCameraManager_GetCameraFromView", KoCameraManager_GetCameraFromView},
    {"KoCameraManager_GetRacerIdFromView", KoCameraManager_GetRacerIdFromView},
    {"KoCameraManager_GetViewFromRacerId", KoCameraManager_GetViewFromRacerId},
    {"KoCameraManager_SetToTrackCamera", KoCameraManager_SetToTrackCamera},
    {"RacerCamera_SetupTwoPlayerVerticalSplit", CameraLayoutSetByTheRace},
    {"RacerCamera_SetupTwoPlayerHorizontalSplit", CameraLayoutSetByTheRace},
    {"RacerCamera_SetupFourPlayerSplit", CameraLayoutSetByTheRace},
    {"RacerCamera_RestoreFreeCam", RacerCamera_RestoreFreeCam},
};

} // namespace

} // namespace VM

void InstallCameraNatives() { InstallNativeFunctions(VM::kCameraNatives); }
