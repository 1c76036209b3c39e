// Where a racer's kart shows on a HUD scene: its marker anchor projected
// through a view's camera into the scene's tool coordinates, for the
// lock-on markers over it and for the scripts that place HUD objects.
#include <cmath>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/RacerItemServices.h"
#include "racer/RacerRaceServices.h"
#include "racer/RacerRenderComponent.h"
#include "ui/CSceneEntry.h"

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

// A world point through view and projection (row vectors), divided by w, on
// the view's rectangle in pixels, then in the scene's tool coordinates.
ToolPoint ProjectToTool(const KoVector3& p, const KoCamera& camera, const float rect[4], const CSceneEntry& scene)
{
    // Row vectors: out = in x m.
    const auto transform = [](const float in[4], const KoMatrix44& m, float out[4]) {
        const KoVector4* rows[4] = {&m.m_vRowX, &m.m_vRowY, &m.m_vRowZ, &m.m_vTran};
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        for (int r = 0; r < 4; ++r) {
            out[0] += in[r] * rows[r]->x;
            out[1] += in[r] * rows[r]->y;
            out[2] += in[r] * rows[r]->z;
            out[3] += in[r] * rows[r]->w;
        }
    };
    const float world[4] = {p.x, p.y, p.z, 1.0f};
    float eye[4];
    float clip[4];
    transform(world, camera.m_ViewMat, eye);
    transform(eye, camera.m_ProjMat, clip);
    ToolPoint t;
    t.w = clip[3];
    if (clip[3] == 0.0f)
        return t;
    const float sx = 0.5f * (1.0f + clip[0] / clip[3]);
    const float sy = 0.5f * (1.0f + clip[1] / clip[3]);
    t.onScreen = sx >= 0.0f && sx <= 1.0f && sy >= 0.0f && sy <= 1.0f;
    const float px = (rect[0] + sx * rect[2]) * static_cast<float>(KoGlobalRenderState::ms_uScreenWidth);
    const float py = (rect[1] + (1.0f - sy) * rect[3]) * static_cast<float>(KoGlobalRenderState::ms_uScreenHeight);
    t.x = ((px - scene.m_PostOffsetX) / scene.m_PostScaleX) / scene.m_ToolScreenWidth;
    t.y = ((py - scene.m_PostOffsetY) / scene.m_PostScaleY) / scene.m_ToolScreenHeight;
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
