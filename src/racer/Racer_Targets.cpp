// Where a racer's kart shows on a HUD scene: its marker anchor projected
// through a view's camera into the scene's tool coordinates, for the
// lock-on markers over it and for the scripts that place HUD objects.
#include <cmath>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoViewProjection.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "ui/scenes/CSceneEntry.h"

namespace {

constexpr uint32_t kNoTargetBranch = 0xFFFFFFFFu;
constexpr float kToolAnchorNudge = 0.006f; // the marker's own corner, in tool units
constexpr float kToolSizeScale = 10.0f;

struct ToolPoint {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    bool onScreen = false;
};

// A world point on the view's rectangle in pixels, then in the scene's
// tool coordinates.
ToolPoint ProjectToTool(const KoVector3& p, const KoCamera& camera, const float rect[4], const CSceneEntry& scene)
{
    const KoViewPoint v = ProjectToViewPixels(p, camera, rect);
    ToolPoint t;
    t.w = v.w;
    if (v.w == 0.0f)
        return t;
    t.onScreen = v.onScreen;
    t.x = ((v.x - scene.m_PostOffsetX) / scene.m_PostScaleX) / scene.m_ToolScreenWidth;
    t.y = ((v.y - scene.m_PostOffsetY) / scene.m_PostScaleY) / scene.m_ToolScreenHeight;
    return t;
}

} // namespace

void Racer::GetToolPositionAndSize(const CSceneEntry* pScene, const unsigned int view, float& outXPos,
                                   float& outYPos, float& outSize, bool& outBehindCam, bool& outOffCam)
{
    outXPos = outYPos = outSize = 0.0f;
    outBehindCam = outOffCam = true;
    float rect[4];
    KoCamera* camera = AppFunctions::GetViewCamera(view);
    if (camera == nullptr || !AppFunctions::GetViewRect(view, rect) || pScene == nullptr)
        return;
    // A scene that cannot map pixels to its tool would divide by zero.
    if (pScene->m_PostScaleX == 0.0f || pScene->m_PostScaleY == 0.0f || pScene->m_ToolScreenWidth == 0.0f ||
        pScene->m_ToolScreenHeight == 0.0f)
        return;
    const BKTDynamicObject* model = m_pRenderComponent != nullptr ? m_pRenderComponent->GetVehicleModel() : nullptr;
    const KoRenderInstance* instance = model != nullptr ? model->m_pInstance : nullptr;
    if (instance == nullptr || instance->m_pWorldMatrices == nullptr || instance->m_pTree == nullptr ||
        m_uTargetOffsetBranch == kNoTargetBranch || m_uTargetScaleBranch == kNoTargetBranch ||
        m_uTargetOffsetBranch >= instance->m_pTree->m_uNumBranches ||
        m_uTargetScaleBranch >= instance->m_pTree->m_uNumBranches)
        return;
    camera->BringUpToDate();
    const ToolPoint a =
        ProjectToTool(instance->m_pWorldMatrices[m_uTargetOffsetBranch].m_vTran.AsKoVector3(), *camera, rect, *pScene);
    const ToolPoint b =
        ProjectToTool(instance->m_pWorldMatrices[m_uTargetScaleBranch].m_vTran.AsKoVector3(), *camera, rect, *pScene);
    // At or behind the eye the projection says nothing.
    outBehindCam = !(a.w > 0.0f);
    if (outBehindCam)
        return;
    outOffCam = !a.onScreen;
    outXPos = a.x - kToolAnchorNudge;
    outYPos = a.y - kToolAnchorNudge;
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    outSize = kToolSizeScale * std::sqrt(dx * dx + dy * dy);
}

void Racer::UpdateTargetManCommand(void* racer, void*)
{
    auto* self = static_cast<Racer*>(racer);
    const int32_t view = RacerRaceServices::Get().GetCurrentView();
    if (self->m_pTargetMan != nullptr && view >= 0)
        RacerItemServices::Get().UpdateTargetManager(*self->m_pTargetMan, static_cast<uint32_t>(view));
}
