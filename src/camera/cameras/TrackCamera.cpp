/*
 * Films a racer from a trackside entry, or from the owned orbit camera when no entry can be had.
 * Each step may first hand over to the leader, then chooses the entry, then takes the pose from
 * the entry's camera or steps the orbit. Rendering blends the last two poses, or lets the orbit
 * camera draw and copies its state.
 */
#include "camera/cameras/TrackCamera.h"

#include "camera/CameraGameServices.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerViewerCamera.h"
#include "camera/effects/SnowManager.h"
#include "camera/cameras/TrackCameraManager.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"

namespace {

constexpr float kEntryTimer = 2.0f; // seconds
constexpr float kLookAboveRacer = 2.5f; // along the racer's up row
constexpr unsigned int kOrbitAnyView = 0xFFFFFFFFu; // the orbit's update takes no view

bool IsViewWithViewport(unsigned int view)
{
    return view < KoCameraManager::kMaxViews && KoCameraManager::ms_Viewports[view] != nullptr;
}

} // namespace

TrackCamera::TrackCamera() : KoCamera(Hash("TrackCamera")), m_pRacerViewerCamera(new RacerViewerCamera)
{
    m_vInterpolatedPosition = m_Position;
}

TrackCamera::~TrackCamera()
{
    KoCameraManager::Remove(m_pRacerViewerCamera);
    KoCameraManager::Remove(this);
    delete m_pRacerViewerCamera;
}

void TrackCamera::SetTarget(Racer* racer)
{
    m_pRacer = racer;
    m_pRacerViewerCamera->SetTarget(racer);
    // With no entry held, the next sphere found counts as new and the camera cuts to it.
    m_pTCI = nullptr;
}

void TrackCamera::HandOverToLeader()
{
    Racer* leader = CameraGameServices::Get().GetRacerInPosition(0);
    if (leader == nullptr || leader == m_pRacer)
        return;
    // The change waits until the followed racer is in a sphere other than the held entry's, so it
    // falls together with a cut.
    TrackCameraInstance* entered = TrackCameraManager::FindNearest(m_pRacer->m_vPosition, true);
    if (entered != nullptr && entered != m_pTCI)
        SetTarget(leader);
}

void TrackCamera::ChooseEntry(unsigned int view)
{
    if (TrackCameraInstance* entry = TrackCameraManager::FindNearest(m_pRacer->m_vPosition, true)) {
        if (entry != m_pTCI) {
            m_bUseInterpolation = false; // cut at once to the new entry
            if (SnowManager::TrackHasSnow())
                SnowManager::Instance().ResetSnow(static_cast<int>(view), false);
        }
        m_pTCI = entry;
        m_fCamTimer = kEntryTimer;
        m_bUseRacerViewerCamera = false;
    } else if (m_pTCI == nullptr) {
        m_pTCI = TrackCameraManager::FindNearest(m_pRacer->m_vPosition, false);
        m_fCamTimer = kEntryTimer;
        m_bUseRacerViewerCamera = false;
    }
    if (m_pTCI == nullptr)
        m_bUseRacerViewerCamera = true;
}

void TrackCamera::FilmFromEntry(unsigned int view)
{
    if (m_pTCI->m_pObject != nullptr)
        m_pTCI->m_pCamera->PrepareForRendering(KoFloatInVec(1.0f));
    // The copy overwrites position, target and aspect, so the viewport's aspect, the edit offset
    // and the racer's target must follow it.
    KoCamera::operator=(*m_pTCI->m_pCamera); // keeps this camera's type
    if (IsViewWithViewport(view)) {
        m_fAspect = KoCameraManager::GetAspectRatio(view);
        m_projectDirty = true;
    }
    m_Position += m_pTCI->m_EditOffset;
    if (const KoMatrix44* base = m_pRacer->GetBaseTransform(); base != nullptr)
        m_Target = base->GetRowW().AsKoVector3() + base->GetRowY().AsKoVector3() * KoFloatInVec(kLookAboveRacer);
}

void TrackCamera::Update(unsigned int view)
{
    if (m_pRacer == nullptr)
        return;
    m_vOldPosition = m_Position;
    m_vOldTarget = m_Target;
    m_fCamTimer -= GameTime::ms_fLogicTime.GetAsFloat();
    // Before ChooseEntry, so that the entry is already chosen for the new racer in this step.
    if (m_bRecalcTarget)
        HandOverToLeader();
    ChooseEntry(view);
    if (m_bUseRacerViewerCamera) {
        if (IsViewWithViewport(view)) {
            m_pRacerViewerCamera->m_fAspect = KoCameraManager::GetAspectRatio(view);
            m_pRacerViewerCamera->m_projectDirty = true;
        }
        m_pRacerViewerCamera->Update(kOrbitAnyView);
    } else {
        FilmFromEntry(view);
    }
    // ChooseEntry clears the flag on a cut. Old and new pose are then made equal, or the view
    // would sweep from one entry to the next.
    if (!m_bUseInterpolation) {
        m_vOldPosition = m_Position;
        m_vOldTarget = m_Target;
    }
    m_bUseInterpolation = true;
}

void TrackCamera::PrepareForRendering(const KoFloatInVec& fraction)
{
    if (m_bUseRacerViewerCamera) {
        m_pRacerViewerCamera->PrepareForRendering(fraction);
        // Copied after the orbit has prepared itself, so its finished view matrix comes along.
        KoCamera::operator=(*m_pRacerViewerCamera);
        return;
    }
    KoVector3 target;
    KoVector3Lerp(m_vInterpolatedPosition, m_vOldPosition, m_Position, fraction);
    KoVector3Lerp(target, m_vOldTarget, m_Target, fraction);
    // Looking from a point at itself gives no direction, so the last matrix is kept then. The up
    // axis is the world's, so a roll of the entry's camera is not shown.
    if ((m_vInterpolatedPosition - target).GetLengthSquared().GetAsFloat() != 0.0f)
        m_ViewMat.SetLookAt(m_vInterpolatedPosition, target, KoVector3(0.0f, 1.0f, 0.0f));
}
