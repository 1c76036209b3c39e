#include "scripthost/world/VMKoCameraManager.h"

#include <algorithm>
#include <vector>

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "engine/camera/KoFreeCam.h"
#include "race/manager/RaceManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"

namespace VM {

namespace {

// The viewports the scripts shape; the camera manager keeps pointers to
// them, so they live for the whole program.
constexpr uint32_t kScriptViewports = 5;
KoViewport s_Tool3DViewports[kScriptViewports];

// The cameras the scripts made and have not destroyed, with their kind.
struct MadeCamera {
    KoCamera* camera;
    bool free; // a KoFreeCam; otherwise a RacerCamera
};
std::vector<MadeCamera> s_madeCameras;

// The repository camera at that address; null for 0 or any other number.
KoCamera* RepositoryCamera(uint32_t address)
{
    for (KoCamera* c = KoCameraManager::ms_CameraRepository.GetFirst(); c != nullptr && address != 0;
         c = KoCameraManager::CameraList::GetNext(c))
        if (ToArenaAddress(c) == address)
            return c;
    return nullptr;
}

std::vector<MadeCamera>::iterator FindMade(uint32_t address)
{
    return std::find_if(s_madeCameras.begin(), s_madeCameras.end(),
                        [address](const MadeCamera& m) { return address != 0 && ToArenaAddress(m.camera) == address; });
}

// A camera this group made (of the kind, when one is asked for) or, for
// any kind, one of the repository; null for any other number.
KoCamera* CameraArg(const Args* args, int i)
{
    const uint32_t address = Arg<uint32_t>(args, i);
    const auto made = FindMade(address);
    return made != s_madeCameras.end() ? made->camera : RepositoryCamera(address);
}

// A camera this group made of that kind; null otherwise.
KoCamera* MadeArg(const Args* args, int i, bool free)
{
    const auto made = FindMade(Arg<uint32_t>(args, i));
    return made != s_madeCameras.end() && made->free == free ? made->camera : nullptr;
}

void SetResultCamera(Args* args, KoCamera* camera, bool free)
{
    s_madeCameras.push_back({camera, free});
    args->result = static_cast<unsigned int>(ToArenaAddress(camera));
}

// Out of the repository and every view first, so nothing shows it once gone.
void DestroyMade(Args* args, bool free)
{
    const auto made = FindMade(Arg<uint32_t>(args, 0));
    if (made == s_madeCameras.end() || made->free != free)
        return;
    KoCamera* camera = made->camera;
    s_madeCameras.erase(made);
    KoCameraManager::Remove(camera);
    delete camera;
}

// The view number of argument i, or kMaxViews (no view) past the tables.
uint32_t View(const Args* args, int i)
{
    const uint32_t view = Arg<uint32_t>(args, i);
    return view < KoCameraManager::kMaxViews ? view : KoCameraManager::kMaxViews;
}

// The racer the view's racer camera follows; null for a view without one.
Racer* FollowedRacer(uint32_t view)
{
    const RacerCamera* camera = view < KoCameraManager::kMaxViews ? BKTCameraManager::ms_pRacerCameras[view] : nullptr;
    return camera != nullptr ? camera->GetTarget() : nullptr;
}

// The racer's number in the race; -1 for none.
int32_t RacerId(const Racer* racer)
{
    const RaceManager* manager = RaceManager::s_pInstance;
    for (uint32_t id = 0; racer != nullptr && manager != nullptr && id < manager->GetNumActiveRacers(); ++id)
        if (manager->GetRacer(id) == racer)
            return static_cast<int32_t>(id);
    return -1;
}

// What the scripts get for a camera: its arena address; 0 for none and for
// the game's own free camera, which lies outside the arena (0 is what
// KoCameraManager_Set takes for it).
unsigned int ScriptAddress(const KoCamera* camera)
{
    return camera != nullptr && host_arena::Contains(camera) ? static_cast<unsigned int>(ToArenaAddress(camera)) : 0u;
}

// Once only: the repository is a list the camera is linked into.
void KoCameraManager_Add(ScriptVM*, Args* args)
{
    const auto made = FindMade(Arg<uint32_t>(args, 0));
    if (made != s_madeCameras.end() && RepositoryCamera(ToArenaAddress(made->camera)) == nullptr)
        KoCameraManager::Add(made->camera);
}

void KoCameraManager_Remove(ScriptVM*, Args* args)
{
    if (KoCamera* camera = RepositoryCamera(Arg<uint32_t>(args, 0)))
        KoCameraManager::Remove(camera);
}

// Camera 0 is the free camera; another number must name a known camera.
void KoCameraManager_Set(ScriptVM*, Args* args)
{
    KoCamera* camera = CameraArg(args, 0);
    if (Arg<uint32_t>(args, 0) == 0 || camera != nullptr)
        KoCameraManager::SetCamera(camera, Arg<uint32_t>(args, 1));
}

void KoCameraManager_Get(ScriptVM*, Args* args)
{
    args->result = ScriptAddress(KoCameraManager::GetCameraByHash(Arg<uint32_t>(args, 0)));
}

void KoCameraManager_SetByHash(ScriptVM*, Args* args)
{
    KoCameraManager::SetCameraByHash(Arg<uint32_t>(args, 1), 0, Arg<uint32_t>(args, 0));
}

void KoCameraManager_SetViewport(ScriptVM*, Args* args)
{
    const uint32_t view = Arg<uint32_t>(args, 0);
    if (view >= kScriptViewports)
        return;
    KoViewport& viewport = s_Tool3DViewports[view];
    viewport = {Arg<float>(args, 1), Arg<float>(args, 2), Arg<float>(args, 3), Arg<float>(args, 4)};
    KoCameraManager::SetViewport(&viewport, view);
}

void KoCameraManager_RemoveView(ScriptVM*, Args* args) { KoCameraManager::RemoveView(Arg<uint32_t>(args, 0)); }

void KoCameraManager_ResetPostProcessEffects(ScriptVM*, Args*) { BKTCameraManager::ResetPostProcessEffects(); }

void KoCameraManager_GetCameraFromView(ScriptVM*, Args* args)
{
    const uint32_t view = View(args, 0);
    args->result = view < KoCameraManager::kMaxViews ? ScriptAddress(KoCameraManager::ms_Cameras[view]) : 0u;
}

void KoCameraManager_GetRacerIdFromView(ScriptVM*, Args* args) { args->result = RacerId(FollowedRacer(View(args, 0))); }

void KoCameraManager_GetViewFromRacerId(ScriptVM*, Args* args)
{
    const RaceManager* manager = RaceManager::s_pInstance;
    const uint32_t id = Arg<uint32_t>(args, 0);
    const Racer* racer = manager != nullptr && id < manager->GetNumActiveRacers() ? manager->GetRacer(id) : nullptr;
    const uint32_t view = racer != nullptr ? BKTCameraManager::GetViewNumberFromRacer(racer) : BKTCameraManager::kNoView;
    args->result = view < KoCameraManager::kMaxViews ? static_cast<int>(view) : -1;
}

void KoCameraManager_SetToTrackCamera(ScriptVM*, Args* args)
{
    const uint32_t view = View(args, 0);
    if (Racer* racer = FollowedRacer(view))
        BKTCameraManager::SetToResultsTrackCamera(racer, view);
}

void KoFreeCam_Create(ScriptVM*, Args* args)
{
    auto* camera = new KoFreeCam;
    camera->m_Position = KoVector3(0.0f);
    camera->m_Rotation = KoVector3(0.0f);
    SetResultCamera(args, camera, true);
}

void KoFreeCam_SetPosition(ScriptVM*, Args* args)
{
    if (KoCamera* camera = MadeArg(args, 0, true))
        camera->m_Position = KoVector3(Arg<float>(args, 1), Arg<float>(args, 2), Arg<float>(args, 3));
}

void KoFreeCam_SetRotation(ScriptVM*, Args* args)
{
    if (KoCamera* camera = MadeArg(args, 0, true))
        static_cast<KoFreeCam*>(camera)->m_Rotation =
            KoVector3(Arg<float>(args, 1), Arg<float>(args, 2), Arg<float>(args, 3));
}

void KoFreeCam_Destroy(ScriptVM*, Args* args) { DestroyMade(args, true); }

void RacerCamera_Create(ScriptVM*, Args* args) { SetResultCamera(args, new RacerCamera, false); }

void RacerCamera_Destroy(ScriptVM*, Args* args) { DestroyMade(args, false); }

// A null racer leaves the camera following nobody; another kind of handle
// changes nothing.
void RacerCamera_SetTarget(ScriptVM*, Args* args)
{
    KoCamera* camera = MadeArg(args, 0, false);
    if (camera == nullptr || (ArgType(args, 1) != gRacerPointerType.type && ArgType(args, 1) != SCVT_NULL))
        return;
    static_cast<RacerCamera*>(camera)->SetTarget(ArgHandle<Racer>(args, 1, gRacerPointerType));
}

// Split screens are laid out by the race; free cameras take no controller.
void CameraLayoutSetByTheRace(ScriptVM*, Args*) {}

void RacerCamera_RestoreFreeCam(ScriptVM*, Args*)
{
    BKTCameraManager::DoFullScreen();
    KoCameraManager::SetCamera(&g_FreeCam, 0);
}

constexpr NativeBinding kCameraNatives[] = {
    {"KoFreeCam_Create", KoFreeCam_Create},
    {"KoFreeCam_SetPosition", KoFreeCam_SetPosition},
    {"KoFreeCam_SetRotation", KoFreeCam_SetRotation},
    {"KoFreeCam_SetController", CameraLayoutSetByTheRace},
    {"KoFreeCam_Destroy", KoFreeCam_Destroy},
    {"KoCameraManager_Add", KoCameraManager_Add},
    {"KoCameraManager_Remove", KoCameraManager_Remove},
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
    {"RacerCamera_Create", RacerCamera_Create},
    {"RacerCamera_Destroy", RacerCamera_Destroy},
    {"RacerCamera_SetTarget", RacerCamera_SetTarget},
    {"RacerCamera_SetupTwoPlayerVerticalSplit", CameraLayoutSetByTheRace},
    {"RacerCamera_SetupTwoPlayerHorizontalSplit", CameraLayoutSetByTheRace},
    {"RacerCamera_SetupFourPlayerSplit", CameraLayoutSetByTheRace},
    {"RacerCamera_RestoreFreeCam", RacerCamera_RestoreFreeCam},
};

} // namespace

} // namespace VM

void DestroyScriptCameras()
{
    for (const VM::MadeCamera& made : VM::s_madeCameras) {
        KoCameraManager::Remove(made.camera);
        delete made.camera;
    }
    VM::s_madeCameras.clear();
}

void InstallCameraNatives() { InstallNativeFunctions(VM::kCameraNatives); }
