// The race manager's answers about the cameras: where a point shows in the
// view being drawn, and what a racer's chase camera does.
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoViewProjection.h"
#include "foundation/VornHash.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/manager/RaceManagerServices.h"
#include "race/RaceTypes.h"

namespace {

// Evaluated at compile time, so a landing costs no string hashing. The text must match the
// effect's name exactly or the lookup finds nothing.
constexpr uint32_t kLandingWobble = Hash("WBL_LANDING");

// The racer's chase camera's wobble named `nameHash`; null without either.
RacerCameraEffect* WobbleOf(const Racer& racer, uint32_t nameHash)
{
    const RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(&racer);
    return camera != nullptr ? camera->GetEffect(nameHash) : nullptr;
}

} // namespace

bool RaceManagerServices::GetScreenPosition(const KoVector3& world, float& x, float& y) const
{
    // Takes the depth the caller did not ask for and is then dropped.
    float depth = 0.0f;
    return GetScreenPositionAndDepth(world, x, y, depth);
}

bool RaceManagerServices::GetScreenPositionAndDepth(const KoVector3& world, float& x, float& y, float& depth) const
{
    const auto view = static_cast<uint32_t>(GetCurrentView());
    KoCamera* camera = AppFunctions::GetViewCamera(view);
    float rect[4];
    if (camera == nullptr || !AppFunctions::GetViewRect(view, rect))
        return false;
    // Must come before the projection, which reads the camera and would otherwise work from stale
    // values.
    camera->BringUpToDate();
    const KoViewPoint point = ProjectToViewPixels(world, *camera, rect);
    // A point behind the camera has a negative w, and dividing by it would mirror the point back
    // into view. Writing the test as a negated "greater than" turns down NaN as well as zero and,
    // say, -2.
    if (!(point.w > 0.0f) || !point.onScreen)
        return false;
    x = point.x;
    y = point.y;
    depth = point.w;
    return true;
}

// The position is ignored: the camera is simply reset, and a racer without one is left alone.
void RaceManagerServices::ResetRacerCamera(Racer& racer, const KoVector3&)
{
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(&racer))
        camera->Reset();
}

bool RaceManagerServices::BeginLandingWobble(Racer& racer, float magnitude)
{
    RacerCameraEffect* wobble = WobbleOf(racer, kLandingWobble);
    if (wobble == nullptr)
        return false;
    // Set before Begin, so the wobble has its new strength from the start.
    wobble->m_fMagMul = magnitude;
    wobble->Begin(true);
    return true;
}

void RaceManagerServices::SetCameraWobbleMul(Racer& racer, uint32_t effect, float multiplier)
{
    // Only the strength changes; a wobble that is not running is not started by this.
    if (RacerCameraEffect* wobble = WobbleOf(racer, effect))
        wobble->m_fMagMul = multiplier;
}

void RaceManagerServices::SetRacerCameraRotation(Racer& racer, float angle, float time)
{
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(&racer))
        camera->SetRotation(angle, time);
}

// The race camera carries on following the racer behind the animated one,
// so the view returns to it in its place.
void RaceManagerServices::ShowAnimatedCamera(Racer&, uint32_t cameraHash, uint32_t view)
{
    if (view >= KoCameraManager::ms_uNumViews)
        return;
    const KoCamera* current = KoCameraManager::GetCurrentCamera(static_cast<int32_t>(view));
    // Set only if another camera, or none, is current, so repeated calls with one hash do not set
    // the camera again.
    if (current == nullptr || current->GetInstanceName() != cameraHash)
        KoCameraManager::SetCameraByHash(cameraHash, 0, view);
}

void RaceManagerServices::SetToViewerCamera(uint32_t view)
{
    // The view indexes ms_pRacers, so it is checked against kMaxViews and not against the number
    // of views in use.
    if (view < BKTCameraManager::kMaxViews)
        BKTCameraManager::SetToViewerCamera(BKTCameraManager::ms_pRacers[view]);
}

bool RaceManagerCameraServices::IsTrackViewerActive() const
{
    // The game type is consulted only once the manager reports a race in progress.
    return m_manager.IsRaceInProgress() && RaceHandler::GetGameType() == kGameType_TsoViewer;
}
