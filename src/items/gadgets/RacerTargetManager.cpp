/*
 * Shows a marker over one racer in the HUD of each view whose own racer is targeting it. Init ties
 * the object to a racer, picks the HUD scene by player count and works out one marker object per
 * view; until it succeeds, UpdateView does nothing. UpdateView then steps that view's state
 * through closed, opening, locked and closing, with ChangeState playing the matching animation,
 * and places and sizes the marker from the racer's projected position. Cleanup hides the markers
 * and unties the racer.
 */
#include "items/gadgets/RacerTargetManager.h"

#include <algorithm>
#include <cstdio>

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "engine/camera/KoCamera.h"
#include "foundation/VornHash.h"
#include "racer/Racer.h"
#include "ui/scenes/SceneManager.h"

namespace {

constexpr uint32_t kRacerCameraType = 0xE8A34D1A; // "RacerCamera"
constexpr uint32_t kAnimOnStart = Hash("ANIM_ON_START");
constexpr uint32_t kAnimLoopStart = Hash("ANIM_LOOP_START");
constexpr uint32_t kAnimLoopEnd = Hash("ANIM_LOOP_END");
constexpr int kLoopForEver = -1;
constexpr float kMarkerMinSize = 0.1f;
constexpr float kMarkerMaxSize = 0.5f;

// Null for any count outside 1 to 4, which Init takes as a reason to clean up.
const char* HudSceneName(uint32_t players)
{
    switch (players) {
    case 1:
        return "HUD";
    case 2:
        return "HUD_2P_SPLIT";
    case 3:
    case 4:
        return "HUD_4P_SPLIT";
    default:
        return nullptr;
    }
}

// The kind decides what the two values mean: x and y for a position, otherwise the two scales. An
// object without a state is left at that.
void SetMarkerOverride(uint32_t object, uint8_t kind, float a, float b)
{
    g_scene_manager.SetOverrideType(object, kind);
    CurrentKeyFrameState* state = g_scene_manager.GetObjectState(object);
    if (state == nullptr)
        return;
    if (kind == keyframe_override::kPosition) {
        state->KeyframeData.x = a;
        state->KeyframeData.y = b;
    } else {
        state->KeyframeData.scale_x = a;
        state->KeyframeData.scale_y = b;
    }
}

} // namespace

RacerTargetManager::RacerTargetManager() { Cleanup(); }

void RacerTargetManager::Cleanup()
{
    m_pRacer = nullptr;
    m_pHudScene = nullptr;
    for (uint32_t view = 0; view < kNumViews; ++view) {
        // Must come before the hash is overwritten, or the marker could no longer be reached to
        // hide it.
        g_scene_manager.HideObject(m_uObjNameHash[view], true);
        m_uObjNameHash[view] = kNoObject;
        m_ObjName[view][0] = '\0';
        m_bVisible[view] = false;
        m_uState[view] = kClosed;
    }
}

void RacerTargetManager::Init(Racer* racer)
{
    const char* scene = HudSceneName(BKTCameraManager::ms_uNumPlayers);
    if (racer == nullptr || scene == nullptr) {
        Cleanup();
        return;
    }
    m_pRacer = racer;
    m_pHudScene = g_scene_manager.GetScene(Hash(scene));
    for (uint32_t view = 0; view < kNumViews; ++view) {
        char* name = m_ObjName[view];
        // With one player, racer 0 in view 0 gives HUD\TARGET_1P, and racer 2 gives
        // HUD\TARGET_1P_3. Racer 0 has no suffix of its own.
        const int length = racer->m_uRacerID == 0
                               ? std::snprintf(name, kObjNameSize, "%s\\%s_%uP", scene, "TARGET", view + 1)
                               : std::snprintf(name, kObjNameSize, "%s\\%s_%uP_%u", scene, "TARGET", view + 1,
                                               racer->m_uRacerID + 1);
        // A failed or cut-off name is not hashed, as it could not match the intended object.
        m_uObjNameHash[view] = length > 0 && length < static_cast<int>(kObjNameSize) ? Hash(name) : kNoObject;
        m_uState[view] = kClosed;
        Hide(view);
        SetMarkerOverride(m_uObjNameHash[view], keyframe_override::kScale, 0.0f, 0.0f);
    }
}

void RacerTargetManager::Hide(unsigned int view)
{
    m_bVisible[view] = false;
    g_scene_manager.HideObject(m_uObjNameHash[view], true);
}

// Opening and closing play the same stretch of animation in opposite directions. Closed plays
// nothing; the caller hides the marker. The view is not range-checked here.
void RacerTargetManager::ChangeState(unsigned int view, unsigned int state)
{
    const uint32_t object = m_uObjNameHash[view];
    switch (state) {
    case kOpening:
        g_scene_manager.PlayObjectAnimByHash(object, kAnimOnStart, kAnimLoopStart, LINEAR_PLAYBACK, true);
        break;
    case kLocked:
        g_scene_manager.PlayObjectAnimByHash(object, kAnimLoopStart, kAnimLoopStart, kAnimLoopEnd, LINEAR_PLAYBACK,
                                             kLoopForEver, true);
        break;
    case kClosing:
        g_scene_manager.PlayObjectAnimByHash(object, kAnimLoopStart, kAnimOnStart, LINEAR_PLAYBACK, true);
        break;
    default:
        break;
    }
    m_uState[view] = state;
}

void RacerTargetManager::UpdateView(unsigned int uView)
{
    if (m_pRacer == nullptr || m_pHudScene == nullptr || uView >= kNumViews)
        return;
    const KoCamera* camera = KoCameraManager::ms_Cameras[uView];
    // Any other camera closes the marker without its closing animation, so it opens afresh when
    // the racer camera returns.
    if (camera == nullptr || camera->m_Type != kRacerCameraType) {
        Hide(uView);
        ChangeState(uView, kClosed);
        return;
    }
    const Racer* viewer = BKTCameraManager::ms_pRacers[uView];
    // Each viewer has one bit by id, so viewer 3 tests 0x8. The limit of 32 keeps the shift within
    // the flag's width.
    const bool targeted = viewer != nullptr && viewer->m_uRacerID < 32 &&
                          (m_pRacer->m_uTargetedByRacerFlag & (1u << viewer->m_uRacerID)) != 0 &&
                          viewer->GetFlag(CollidableBody::kVisible);
    const uint32_t object = m_uObjNameHash[uView];
    // Read before the switch, so it speaks of the animation of the state on entry. The state moves
    // at most one step per call.
    const bool finished = g_scene_manager.IsObjectAnimFinished(object);
    switch (m_uState[uView]) {
    case kClosed:
        if (targeted)
            ChangeState(uView, kOpening);
        break;
    // Losing the target is not tested while opening: the marker finishes opening, locks, and only
    // then starts to close.
    case kOpening:
        if (finished)
            ChangeState(uView, kLocked);
        break;
    case kLocked:
        if (!targeted)
            ChangeState(uView, kClosing);
        break;
    case kClosing:
        if (finished)
            ChangeState(uView, kClosed);
        break;
    default:
        break;
    }
    if (m_uState[uView] == kClosed) {
        Hide(uView);
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    // Both start true, so the marker stays hidden unless the call reports it in front and on
    // screen.
    bool behind = true;
    bool off = true;
    m_pRacer->GetToolPositionAndSize(m_pHudScene, uView, x, y, size, behind, off);
    size = std::clamp(size, kMarkerMinSize, kMarkerMaxSize);
    // Only hidden, with the state kept, so the marker comes back without opening again if the
    // racer is still targeted.
    if (behind || off) {
        Hide(uView);
        return;
    }
    m_bVisible[uView] = true;
    g_scene_manager.ShowObject(object, true);
    SetMarkerOverride(object, keyframe_override::kPosition, x, y);
    SetMarkerOverride(object, keyframe_override::kScale, size, size);
}
