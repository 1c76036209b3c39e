/*
 * Drives the on-screen markers of one player's view: pictures along the bottom of the view for
 * racers behind, and others for incoming moves. Init looks up the scene objects by hashed name and
 * claims the properties that code will drive, Setup puts the rear markers in their resting state,
 * and Display then runs for each drawn frame. Display has the racer's Control refresh its marker
 * lists and hands them to Show, which fills slots through ShowRear and ShowMove and hides the
 * rest. Once Init has put a view in error, the other steps return without touching its objects.
 */
#include "scripthost/natives/hud/CHudMarkerView.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "control/Control.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/gx/GX.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/objects/CTextureObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"

namespace {

constexpr uint32_t kHudScene = 0x91C494EA; // "HUD"
constexpr uint32_t kStarLoopStart = 0x4240C67E;
constexpr uint32_t kStarLoopEnd = 0x1DE4ECC9; // also where a star or spin comes to rest
constexpr uint32_t kSpinLoopStart = 0x69DB810D;
constexpr uint32_t kSpinLoopEnd = 0xA689F029;
constexpr uint32_t kFadeStart = 0xD7B44CF4;
constexpr uint32_t kFadeEnd = 0xA9294008;
constexpr uint32_t kSpinBits = 0xF000;

// Display override bits: the animation leaves these properties alone.
constexpr uint8_t kOverridePosition = 2;
constexpr uint8_t kOverrideScale = 8;
constexpr uint8_t kOverrideAlpha = 0x80;
constexpr uint8_t kOverrideGroup = 2;
// Position is bit 2, scale 8 and alpha 0x80, so 0x88 claims scale and alpha together, both of
// which ShowRear writes itself.
constexpr uint8_t kOverrideRearPicture = 0x88;
// Scale only: the alpha bit stays clear because ShowMove poses this picture on the fade key
// frames, which an alpha override would shut out.
constexpr uint8_t kOverrideMovePicture = 8;

// Indexed by the view number without a check, so Init needs a view from 0 to kMaxViews - 1.
constexpr const char* kViewSuffix[CHudMarkerView::kMaxViews] = {"", "_2P", "_3P", "_4P"};

// Builds an object's name; false when it does not fit.
__attribute__((format(printf, 2, 3))) bool BuildName(char (&name)[CHudMarkerView::kNameSize], const char* format, ...)
{
    va_list list;
    va_start(list, format);
    const int n = std::vsnprintf(name, sizeof name, format, list);
    va_end(list);
    // vsnprintf returns the length the whole name needs, without its terminator, so a result equal
    // to the buffer size already means the name was cut short.
    return n >= 0 && n < static_cast<int>(sizeof name);
}

// The view's object of the built name, found by `find`; a missing one (or a
// name that did not fit) puts the view in error and is named on the script
// channel, so that a HUD set without it says what it lacks.
template <typename T>
__attribute__((format(printf, 5, 6))) T* Find(T* (ObjectManager::*find)(uint32_t) const, uint8_t override, bool& error,
                                              int view, const char* format, ...)
{
    char name[CHudMarkerView::kNameSize];
    va_list list;
    va_start(list, format);
    const int n = std::vsnprintf(name, sizeof name, format, list);
    va_end(list);
    // A cut name would hash to some other value and might find the wrong object, so it is not
    // looked up at all.
    T* object = n >= 0 && n < static_cast<int>(sizeof name) ? (g_object_manager.*find)(Hash(name)) : nullptr;
    if (object == nullptr) {
        // The flag is only ever raised here, never lowered, so one missing object marks the view
        // even when later lookups succeed.
        error = true;
        DebugTTYPrint(tty::kScript, "HUD markers: view %d has no object \"%s\"\n", view, name);
    } else if (override != 0) {
        // An override of 0 leaves the object's override state as it was.
        object->SetOverrideType(override);
    }
    return object;
}

void SetShown(CObjectEntry* object, bool show)
{
    if (show)
        object->ShowObject(true);
    else
        object->HideObject(true);
}

void Place(CObjectEntry* object, float x, float y)
{
    // The override has to be on for the written position to last; otherwise the object's animation
    // could put its own x and y back.
    object->SetOverrideType(kOverridePosition);
    object->GetKeyFrameState()->KeyframeData.x = x;
    object->GetKeyFrameState()->KeyframeData.y = y;
}

void Scale(CObjectEntry* object, float scale)
{
    object->SetOverrideType(kOverrideScale);
    object->GetKeyFrameState()->KeyframeData.scale_x = scale;
    object->GetKeyFrameState()->KeyframeData.scale_y = scale;
}

void SetAlpha(CObjectEntry* object, uint8_t alpha)
{
    object->SetOverrideType(kOverrideAlpha);
    object->GetKeyFrameState()->KeyframeData.a = alpha;
}

void SetTexture(CTextureObject* picture, uint32_t texture, const CSceneEntry* scene)
{
    // The markers pass their texture on every frame, so the compare keeps an unchanged picture
    // from being set again.
    if (picture->ptextureobjectdata->texture_hash != texture)
        picture->SetNewTexture(texture, scene != nullptr ? scene->m_pLoadSet : nullptr);
}

void Loop(CObjectEntry* object, uint32_t start, uint32_t end)
{
    g_scene_manager.PlayObjectAnimByObjPtr(object, start, start, end, COSINE_PLAYBACK, -1, true);
}

// Any one of the four bits counts as spinning, and a marker without a racer counts as not
// spinning.
bool Spinning(const Racer* racer) { return racer != nullptr && (racer->m_uInvulnerabilityFlags & kSpinBits) != 0; }

} // namespace

float CHudMarkerView::MarkerX(float position, int view, int numViews)
{
    // Maps -1..1 across the view to 0..1 and keeps a tenth free at each side: 0.5 gives 0.75,
    // while -1 gives 0 and is held at 0.1.
    float x = std::clamp(0.5f * (1.0f + position), 0.1f, 0.9f);
    // Only a four-way split divides the width, with odd views on the right. The clamp comes first,
    // so the margin shrinks with the view: 0.75 becomes 0.375 in view 0 and 0.875 in view 1.
    if (numViews == 4)
        x = 0.5f * x + (view % 2 == 1 ? 0.5f : 0.0f);
    return x;
}

float CHudMarkerView::MarkerY(bool rear, int view, int numViews)
{
    // Views in the upper half put their markers just above the middle of the screen, and there
    // rear and move markers share one height.
    const bool upper = (numViews == 2 && view == 0) || (numViews == 4 && view < 2);
    return upper ? 0.44f : (rear ? 0.915f : 0.93f);
}

void CHudMarkerView::Init(int view, int numViews, const char* prefix)
{
    m_pHUDScene = g_scene_manager.GetScene(kHudScene);
    // Set afresh on each Init, before the lookups that can raise it. The lookups go on after a
    // failure so that the log names every missing object, not just the first.
    m_fError = m_pHUDScene == nullptr;
    if (m_fError)
        DebugTTYPrint(tty::kScript, "HUD markers: view %d has no \"HUD\" scene\n", view);
    // Rear markers exist only with a single view. This flag guards every later use of the rear
    // pointers, which are null in split screen.
    m_fDoNormalWarnings = numViews == 1;
    const char* suffix = kViewSuffix[view];
    constexpr auto object = &ObjectManager::GetSmObject;
    constexpr auto texture = &ObjectManager::GetTextureObject;
    for (int slot = 0; slot < kSlots; ++slot) {
        // Object names count from 1, slots from 0.
        const int n = slot + 1;
        if (m_fDoNormalWarnings) {
            m_ptr_Rear[slot] =
                Find(object, kOverrideGroup, m_fError, view, "%s\\GROUP_REAR_WARNING_%d%s", prefix, n, suffix);
            m_ptr_RearObjects[slot] =
                Find(texture, kOverrideRearPicture, m_fError, view, "%s\\REAR_WARNING_%d%s", prefix, n, suffix);
            m_ptr_RearStar[slot] = Find(object, 0, m_fError, view, "%s\\REAR_WARNING_STAR_%d%s", prefix, n, suffix);
            m_ptr_RearArrow[slot] =
                Find(texture, kOverrideRearPicture, m_fError, view, "%s\\REAR_WARNING_TRI_%d%s", prefix, n, suffix);
        } else {
            m_ptr_Rear[slot] = m_ptr_RearStar[slot] = nullptr;
            m_ptr_RearObjects[slot] = m_ptr_RearArrow[slot] = nullptr;
        }
        m_ptr_Revenge[slot] =
            Find(object, kOverrideGroup, m_fError, view, "%s\\GROUP_REVENGE_WARNING_%d%s", prefix, n, suffix);
        m_ptr_RevengeObjects[slot] =
            Find(texture, kOverrideMovePicture, m_fError, view, "%s\\REVENGE_WARNING_%d%s", prefix, n, suffix);
        m_ptr_RevengeArrow[slot] = Find(object, 0, m_fError, view, "%s\\REVENGE_WARNING_%d_TRI%s", prefix, n, suffix);
    }
    // These two parent objects are optional: a missing one does not put the view in error. A view
    // in error has both hidden, so half-found markers stay off the screen.
    char name[kNameSize];
    if (BuildName(name, "%s\\REAR_WARNINGS%s", prefix, suffix))
        if (CObjectEntry* rear = g_object_manager.GetSmObject(Hash(name)))
            SetShown(rear, !m_fError && m_fDoNormalWarnings);
    if (BuildName(name, "%s\\REVENGE_WARNINGS%s", prefix, suffix))
        if (CObjectEntry* moves = g_object_manager.GetSmObject(Hash(name)))
            SetShown(moves, !m_fError);
}

void CHudMarkerView::Setup()
{
    if (m_fError)
        return;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (m_fDoNormalWarnings) {
            // The casts give the list one element type, since the pictures are texture objects and
            // the star is a plain entry.
            for (CObjectEntry* object : {static_cast<CObjectEntry*>(m_ptr_RearObjects[slot]), m_ptr_RearStar[slot],
                                         static_cast<CObjectEntry*>(m_ptr_RearArrow[slot])})
                g_scene_manager.SetObjectKeyFrameByObjPtr(object, kFadeStart, kFadeEnd, 0.0f, true);
            m_ptr_Rear[slot]->HideObject(true);
        }
        // With both flags down, the next marker in this slot starts its loop from the beginning.
        m_fPlayingValtor[slot] = false;
        m_fPlayingSpin[slot] = false;
    }
}

void CHudMarkerView::Display(int view, int numViews)
{
    // The markers are placed for the picture alone.
    if (m_fError || !GXDrawsRead())
        return;
    // A view beyond the camera manager's range gets no racer, which leads to zero counts below and
    // so to every marker being hidden.
    Racer* racer = view < static_cast<int>(BKTCameraManager::kMaxViews) ? BKTCameraManager::ms_pRacers[view] : nullptr;
    // Every racer of the game gets a Control (the application installs its
    // creator at start-up).
    Control* control = racer != nullptr ? static_cast<Control*>(racer->m_pControl) : nullptr;
    const RaceManager* race = RaceManager::s_pInstance;
    const bool shown = control != nullptr && race != nullptr && !race->AnyRacersInStartState();
    // Refreshed before the counts are read below, and also while the start state keeps the markers
    // hidden.
    if (control != nullptr) {
        KoCamera* camera = KoCameraManager::GetCurrentCamera(view);
        if (m_fDoNormalWarnings)
            control->UpdateHudRacerPositions(camera);
        control->UpdateHudRevengePositions(camera);
    }
    const int rear = shown && m_fDoNormalWarnings ? control->m_iHudRacerMarkers : 0;
    const int moves = shown ? control->m_iHudRevengeMarkers : 0;
    // The lists are null only when there is no control, and then both counts are 0, so Show never
    // reads through them.
    Show(control != nullptr ? control->m_aHudRacerMarkers : nullptr, rear,
         control != nullptr ? control->m_aHudRevengeMarkers : nullptr, moves, view, numViews);
}

void CHudMarkerView::Show(const HudRacerMarker* rear, int rearCount, const HudRacerMarker* moves, int moveCount,
                          int view, int numViews)
{
    if (m_fError)
        return;
    if (m_fDoNormalWarnings) {
        // Surplus markers are dropped from the end of the list, so the earlier entries win the
        // slots.
        const int shown = std::clamp(rearCount, 0, kSlots);
        for (int slot = 0; slot < shown; ++slot)
            ShowRear(slot, rear[slot], view, numViews);
        for (int slot = shown; slot < kSlots; ++slot) {
            // An emptied slot forgets its loops; otherwise the next racer to take it would be
            // thought to be animating already.
            m_fPlayingValtor[slot] = false;
            m_fPlayingSpin[slot] = false;
            m_ptr_Rear[slot]->HideObject(true);
        }
    }
    const int shown = std::clamp(moveCount, 0, kSlots);
    for (int slot = 0; slot < shown; ++slot)
        ShowMove(slot, moves[slot], view, numViews);
    for (int slot = shown; slot < kSlots; ++slot) {
        // Hides the picture and arrow but not their group, which is why ShowMove has to show the
        // arrow and picture again itself.
        m_ptr_RevengeObjects[slot]->HideObject(true);
        m_ptr_RevengeArrow[slot]->HideObject(true);
    }
}

void CHudMarkerView::ShowRear(int slot, const HudRacerMarker& marker, int view, int numViews)
{
    CObjectEntry* group = m_ptr_Rear[slot];
    const bool spinning = Spinning(marker.m_pRacer);
    // The flags make a loop start once, on the change of state, instead of restarting every frame.
    // At most one loop starts per call, the star first.
    if (!m_fPlayingValtor[slot] && marker.m_bValtor) {
        Loop(group, kStarLoopStart, kStarLoopEnd);
        m_fPlayingValtor[slot] = true;
    } else if (!m_fPlayingSpin[slot] && spinning) {
        Loop(group, kSpinLoopStart, kSpinLoopEnd);
        m_fPlayingSpin[slot] = true;
    }
    if (m_fPlayingValtor[slot] && !marker.m_bValtor) {
        group->MoveToKeyFrame(kStarLoopEnd, LINEAR_PLAYBACK);
        m_fPlayingValtor[slot] = false;
    } else if (m_fPlayingSpin[slot] && !spinning) {
        group->MoveToKeyFrame(kStarLoopEnd, LINEAR_PLAYBACK);
        m_fPlayingSpin[slot] = false;
    }
    group->ShowObject(true);
    Place(group, MarkerX(marker.m_fPos, view, numViews), MarkerY(true, view, numViews));
    CTextureObject* picture = m_ptr_RearObjects[slot];
    Scale(picture, numViews > 1 ? 0.75f : 1.5f);
    SetTexture(picture, marker.m_uTextureHash, m_pHUDScene);
    // Near racers are opaque; a racer in its special move always is.
    const float fade = marker.m_bValtor ? 0.0f : std::clamp(marker.m_fDist, 0.0f, 1.0f);
    // The clamp above keeps the product within 0..255, so the narrowing cannot wrap. A distance of
    // 0.2 gives an alpha of about 204, and 1 or more gives 0.
    const uint8_t alpha = static_cast<uint8_t>(FloatToU32(255.0f * (1.0f - fade)));
    SetAlpha(m_ptr_RearArrow[slot], alpha);
    SetAlpha(picture, alpha);
    SetShown(m_ptr_RearStar[slot], marker.m_bValtor);
}

void CHudMarkerView::ShowMove(int slot, const HudRacerMarker& marker, int view, int numViews)
{
    CObjectEntry* group = m_ptr_Revenge[slot];
    CTextureObject* picture = m_ptr_RevengeObjects[slot];
    CObjectEntry* arrow = m_ptr_RevengeArrow[slot];
    group->ShowObject(true);
    arrow->ShowObject(true);
    // Unlike in ShowRear the distance is not clamped here, so it is expected in 0..1: 0 is closest
    // and gives 1.
    const float closeness = 1.0f - marker.m_fDist;
    g_scene_manager.SetObjectKeyFrameByObjPtr(arrow, kFadeStart, kFadeEnd, closeness, true);
    g_scene_manager.SetObjectKeyFrameByObjPtr(picture, kFadeStart, kFadeEnd, closeness, true);
    Place(group, MarkerX(marker.m_fPos, view, numViews), MarkerY(false, view, numViews));
    // Grows from 0.3 at the far end to 2.4 at the closest. A distance of 0.5 gives 1.35, halved to
    // 0.675 in split screen.
    const float scale = 2.1f * closeness + 0.3f;
    Scale(picture, numViews > 1 ? 0.5f * scale : scale);
    // A texture hash of 0 means there is no picture to show; the arrow still marks the position.
    if (marker.m_uTextureHash == 0) {
        picture->HideObject(true);
    } else {
        picture->ShowObject(true);
        SetTexture(picture, marker.m_uTextureHash, m_pHUDScene);
    }
}
