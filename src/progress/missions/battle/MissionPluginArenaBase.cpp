/*
 * Points each player's view at the other players' racers with arrows on a shared or split screen.
 * SetupArrows hashes the scene object names for each pair of view and target, PointAtOtherPlayers
 * fills in the bodies, and UpdateHUD places the arrows from both. The order matters, as UpdateHUD
 * finds its objects by those hashes. Entry [v][t] of m_hudArrows is view v's arrow at target t.
 */
#include "progress/missions/battle/MissionPluginArenaBase.h"

#include <cmath>
#include <cstdio>

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "collision/body/CollidableBody.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoTrigLookup.h"
#include "race/HUDController.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "ui/scenes/SceneManager.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
// Keeps the arc-cosine inside its table.
constexpr float kCosLimit = 0.99999f;

constexpr size_t kPathSize = 256;

// "<scene>\<name>_<view>P_<target>P" into `path`; its hash.
uint32_t ArrowObjectHash(char (&path)[kPathSize], const char* scene, const char* name, uint32_t view, uint32_t target)
{
    // Indices count from zero and names from one: view 0 and target 2 end in "_1P_3P". A path over
    // 255 characters is cut, and the hash is then of the cut text.
    std::snprintf(path, sizeof path, "%s\\%s_%uP_%uP", scene, name, view + 1, target + 1);
    return Hash(path);
}

HUDController* MissionHud()
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr ? race->GetHudController() : nullptr;
}

// An arrow's x on the screen, as a fraction of the width, in the scene's own
// units.
float SceneX(const CSceneEntry* scene, float x)
{
    const VrnToolRenderList* list = g_scene_manager.CurrentRenderList();
    // Without a scene, a render list or usable divisors the fraction goes back unchanged, which
    // avoids a division by zero.
    if (scene == nullptr || list == nullptr || scene->m_PostScaleX == 0.0f || scene->m_ToolScreenWidth == 0.0f)
        return x;
    // Undoes the scene's own offset and scale. With a window 1280 wide, offset 160, scale 1.5 and
    // tool width 640, x = 0.5 becomes 640, then 480, then 320, and ends as 0.5.
    return (x * list->m_fWindowWidth - scene->m_PostOffsetX) / scene->m_PostScaleX / scene->m_ToolScreenWidth;
}

} // namespace

void MissionPluginArenaBase::SetupArrows(int)
{
    const RaceManager* race = RaceManager::s_pInstance;
    const HUDController* hud = MissionHud();
    m_uNumViews = race != nullptr ? race->GetNumHumanRacers() : 0;
    const char* scene = hud != nullptr ? hud->GetMissionSceneName() : "";
    char path[kPathSize];
    for (uint32_t v = 0; v < kMaxViews; ++v)
        for (uint32_t t = 0; t < kMaxTargets; ++t) {
            HudArrow& arrow = m_hudArrows[v][t];
            arrow.m_arrowObjectHash = ArrowObjectHash(path, scene, "MISSONS_ARROW_HEAD", v, t);
            arrow.m_itemObjectHash = ArrowObjectHash(path, scene, "MISSIONS_ARROW", v, t);
            // Hashed last because the three calls share one buffer, and the message below prints
            // the name written last.
            arrow.m_groupObjectHash = ArrowObjectHash(path, scene, "MISSION_POINTER", v, t);
            const bool found = g_scene_manager.HideObject(arrow.m_groupObjectHash, true);
            if (!found && !m_bArrowsChecked && v < m_uNumViews && t < m_uNumViews)
                DebugTTYPrint(tty::kScript, "Mission HUD: no pointer \"%s\"\n", path);
        }
    // Set after both loops, so the first pass can report each missing pointer and later passes
    // stay silent.
    m_bArrowsChecked = true;
}

void MissionPluginArenaBase::PointAtOtherPlayers(int racer)
{
    SetupArrows(racer);
    HUDController* hud = MissionHud();
    for (uint32_t a = 0; a < m_uNumViews && a < kMaxViews; ++a)
        for (uint32_t b = 0; b < m_uNumViews && b < kMaxTargets; ++b) {
            if (a == b)
                continue;
            Racer* other = BKTCameraManager::ms_pRacers[b];
            if (hud != nullptr)
                hud->SetCharacterHeadTexture(m_hudArrows[a][b].m_arrowObjectHash, other);
            // Stored even without a HUD. A null racer is stored too, and UpdateHUD hides that
            // arrow.
            m_hudArrows[a][b].m_pCollidableBody = other;
        }
}

void MissionPluginArenaBase::UpdateHUD(int)
{
    HUDController* hud = MissionHud();
    if (hud == nullptr || BKTCameraManager::ms_uNumPlayers == 0)
        return;
    // The view count comes from the camera manager rather than m_uNumViews, and the cap keeps both
    // indices inside the four by four array.
    const uint32_t views = KoCameraManager::ms_uNumViews < kMaxViews ? KoCameraManager::ms_uNumViews : kMaxViews;
    const CSceneEntry* scene = g_scene_manager.GetScene(Hash(hud->GetMissionSceneName()));
    for (uint32_t v = 0; v < views; ++v)
        for (uint32_t t = 0; t < views; ++t) {
            const HudArrow& arrow = m_hudArrows[v][t];
            if (g_scene_manager.GetObject(arrow.m_groupObjectHash) == nullptr)
                continue;
            RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[v];
            if (arrow.m_pCollidableBody == nullptr || camera == nullptr) {
                g_scene_manager.HideObject(arrow.m_groupObjectHash, true);
                continue;
            }
            g_scene_manager.ShowObject(arrow.m_groupObjectHash, true);
            for (const uint8_t type : {2, 4, 8})
                g_scene_manager.SetOverrideType(arrow.m_groupObjectHash, type);
            float x = 0.5f, y = 0.5f;
            uint32_t flags = 0;
            HUDController::GetScreenPosition(camera, arrow.m_pCollidableBody->m_vPosition, x, y, flags);
            const HudArrowPlacement place = PlaceArrow(x, y, v, views);
            if (CurrentKeyFrameState* state = g_scene_manager.GetObjectState(arrow.m_groupObjectHash)) {
                // Only x is converted to the scene's units; y is written as the plain fraction of
                // the height.
                state->KeyframeData.x = SceneX(scene, place.x);
                state->KeyframeData.y = place.y;
                state->KeyframeData.scale_x = place.scale;
                state->KeyframeData.scale_y = place.scale;
                state->KeyframeData.rotation = place.rotation;
            }
        }
}

HudArrowPlacement MissionPluginArenaBase::PlaceArrow(float x, float y, uint32_t view, uint32_t numViews)
{
    HudArrowPlacement out;
    float dx = x - 0.5f;
    float dy = y - 0.5f;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A target at the very centre has no direction, and dividing would be by zero. With x and y
    // both 0.5, c is 0 and the turn comes out as three quarters of a circle, about 4.71.
    if (length > 1e-7f) {
        dx /= length;
        dy /= length;
    }
    // Against straight up, (0, -1).
    float c = -dy;
    c = c < -kCosLimit ? -kCosLimit : (c > kCosLimit ? kCosLimit : c);
    const float a = KoAcosLookup(c);
    // The arc-cosine covers only half a circle, so the side of the screen picks the other half: a
    // target at (1, 0.5) gives about 1.57 and one at (0, 0.5) about 4.71. This has to be done
    // before x is moved into the split view below.
    out.rotation = x > 0.5f ? a : kTwoPi - a;

    if (numViews >= 3) {
        // Quarters: shrunk into the view's corner.
        x = 0.5f * (0.7f * (x - 0.5f) + 0.5f);
        y = 0.5f * (0.7f * (y - 0.5f) + 0.5f);
        // Odd views take the right column, and views 2 and 3 the lower row. For view 3, x = 1
        // shrinks to 0.85, halves to 0.425 and lands at 0.905, while y = 1 lands at 0.925.
        x += (view & 1u) != 0 ? 0.48f : 0.02f;
        y += view >= 2 ? 0.5f : 0.0f;
        out.scale = 0.7f;
    } else if (numViews == 2) {
        // Halves, one above the other.
        x = 0.8f * (x - 0.5f) + 0.5f;
        y = 0.5f * (0.7f * (y - 0.5f) + 0.5f);
        // In the lower view y = 1 becomes 0.425 and then 0.925; in the upper view y = 0 becomes
        // 0.075. A single view skips both branches and keeps its position and full scale.
        y += view == 1 ? 0.5f : 0.0f;
    }
    out.x = x;
    out.y = y;
    return out;
}
