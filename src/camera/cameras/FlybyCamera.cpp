/*
 * Plays authored camera shots one after another, or flies along the first racing line when there
 * are none. Setup fills two arrays indexed by slot (animated object and camera) and an order list
 * that maps playing positions to slots; later calls branch on m_nTracksideCameras, where 0 means
 * flight. Activate comes after Setup, picks the starting point and lets TickLogic run. TickLogic
 * then replaces a shot near its end, or advances the segment index that Update turns into a pose,
 * and PrepareForRendering blends between steps. The debug buttons reach the shots through a static
 * pointer shared by all instances.
 */
#include "camera/cameras/FlybyCamera.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "audio/al1/XoAL1_Group.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/KoCameraManager.h"
#include "camera/effects/SnowManager.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "engine/camera/KoCameraInstance.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "resources/formats/ForestManager.h"
#include "track/nav/NavData.h"

using Viff::NavData::Navigation;
using Viff::NavData::NavRacingLine;
using Viff::NavData::NavRacingLineSeg;
using Viff::NavData::NavWaypointLink;

FlybyCamera* FlybyCamera::spFlybeCameraMangager = nullptr;
// While set, TickShot replays the current shot at its end instead of moving to the next position.
bool FlybyCamera::sbLockCamera = false;

namespace {

constexpr unsigned int kEveryView = 0xFFFFFFFFu;
// Caps a number at 9999, so a long run of digits cannot overflow the sum in ShotNumber.
constexpr uint32_t kMaxNumberDigits = 4;
constexpr uint32_t kShotMixGroup = 0x4AFBBB6Eu; // faded up at each change of shot
constexpr float kFieldOfView = 0.8f;             // radians
constexpr float kFarPlane = 10000.0f;
constexpr float kEndFrames = 4.0f; // a shot changes once past its fourth-last frame
// This and the next are shares of the remaining gap closed per Update, not per second: a gap of 10
// shrinks to 8.5 for the target and to 9.6 for the position.
constexpr float kTargetFollow = 0.15f;
constexpr float kPositionFollow = 0.04f;
constexpr float kFlightTargetHeight = 5.0f;
constexpr float kFlightHeight = 6.0f;
constexpr int kTargetLead = 3;      // segments ahead of the position
constexpr int kStartTargetSegment = 5;

// The shot number in a branch name: at most four digits from the first
// digit; 0 without digits.
uint32_t ShotNumber(const char* name)
{
    // The cast matters: isdigit is undefined for negative values, which a plain char above 127 can
    // be.
    while (*name != '\0' && std::isdigit(static_cast<unsigned char>(*name)) == 0)
        ++name;
    uint32_t number = 0;
    // "cam12b" gives 12 and "cam12345" gives 1234; the terminating zero is no digit and ends the
    // loop too.
    for (uint32_t i = 0; i < kMaxNumberDigits && std::isdigit(static_cast<unsigned char>(name[i])) != 0; ++i)
        number = number * 10 + static_cast<uint32_t>(name[i] - '0');
    return number;
}

bool AllFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// `point` on `link`, or the middle of the link's edges when it is not finite.
KoVector3 FinitePoint(const KoVector3& point, const NavWaypointLink& link)
{
    if (AllFinite(point))
        return point;
    return (link.m_vLeft.Get() + link.m_vRight.Get()) * KoFloatInVec(0.5f);
}

// The flight's position runs through the waypoints where the links start, while its target runs
// along the racing line's own points.
KoVector3 WaypointPoint(const NavRacingLine& line, int seg)
{
    const NavWaypointLink& link = *line.m_aSegments.get()[seg].m_pLink;
    return FinitePoint(link.m_pFrom->m_vPos.Get(), link);
}

KoVector3 RacingLinePoint(const NavRacingLine& line, int seg)
{
    const NavRacingLineSeg& segment = line.m_aSegments.get()[seg];
    return FinitePoint(segment.m_vRacingLine.Get(), *segment.m_pLink);
}

KoVector3 Blend(const KoVector3& from, const KoVector3& to, float f)
{
    KoVector3 out;
    KoVector3Lerp(out, from, to, KoFloatInVec(f));
    return out;
}

} // namespace

FlybyCamera::FlybyCamera() : KoCamera(Hash("FlybyCamera"))
{
    m_vOldPosition = m_vOldTarget = m_vTrailingTarget = m_vTrailingPosition = m_vInterpolatedPosition =
        KoVector3(0.0f, 0.0f, 0.0f);
}

FlybyCamera::~FlybyCamera()
{
    Cleanup();
    // The static pointer may belong to another camera, whose buttons must survive this one's
    // destruction.
    if (spFlybeCameraMangager == this)
        Clean();
    KoCameraManager::Remove(this);
}

void FlybyCamera::Setup(unsigned long /*forestHash*/, const char* groupName)
{
    // The lookup comes before any change, so a missing forest leaves the count, the lens and the
    // debug buttons as they were.
    const ForestHeader* header = g_forestManager.FindForest(Hash("cameras.Forest"), 0u);
    if (header == nullptr || header->m_pForest.get() == nullptr)
        return;
    const KoRenderForest& forest = *header->m_pForest.get();
    if (const KoTreeGroup* group = forest.GetGroup(Hash(groupName)); group != nullptr)
        BuildShots(forest, *group);
    if (m_nTracksideCameras != 0) {
        SelectFirstShot();
        DebugTTYPrint(tty::kGame, "Fly-by: %u shots of %s\n", m_nTracksideCameras, groupName);
    } else {
        m_nCurrentCameraIdx = 0;
        m_nCurrentCamera = kNoSlot;
        DebugTTYPrint(tty::kGame, "Fly-by: no shots of %s: flying along the racing line\n", groupName);
    }
    m_uNumCameraSwitches = 0;
    m_fFov = kFieldOfView;
    m_fFar = kFarPlane;
    m_projectDirty = true;
    RegisterWithDebugMenu();
}

void FlybyCamera::BuildShots(const KoRenderForest& forest, const KoTreeGroup& group)
{
    // Counts each camera of the group's trees, including those skipped below, so the arrays have
    // room for all of them and some slots may stay empty.
    uint32_t slots = 0;
    for (uint32_t t = 0; t < group.m_uNumTreeHashes; ++t)
        if (const KoRenderTree* tree = forest.GetTree(group.m_pTreeHashes.get()[t]); tree != nullptr)
            slots += tree->m_uNumCameras;
    if (slots == 0)
        return;
    m_nTracksideCameras = slots;
    m_CameraOrder = new uint32_t[slots];
    m_pTracksideObjects = new BKTDynamicObject*[slots]();
    m_pTracksideCameras = new KoCameraInstance*[slots]();
    // Positions start out empty; only a shot that is fully built replaces its kNoSlot, and the
    // selection methods skip the rest.
    for (uint32_t i = 0; i < slots; ++i)
        m_CameraOrder[i] = kNoSlot;

    for (uint32_t t = 0; t < group.m_uNumTreeHashes; ++t) {
        const KoRenderTree* tree = forest.GetTree(group.m_pTreeHashes.get()[t]);
        if (tree == nullptr)
            continue;
        for (uint32_t c = 0; c < tree->m_uNumCameras; ++c) {
            const int32_t branch = tree->m_ppCameras.get()[c]->m_Branch;
            if (branch < 0 || static_cast<uint32_t>(branch) >= tree->m_uNumBranches)
                continue;
            const char* name = tree->GetBranch(static_cast<uint32_t>(branch))->m_pName.get();
            if (name == nullptr)
                continue;
            // Numbers in names start at 1, slots at 0. A name without digits gives 0 and is
            // dropped, as is a number beyond the slot count: with 5 slots, shot 7 is left out.
            const uint32_t number = ShotNumber(name);
            if (number < 1 || number > slots)
                continue;
            uint32_t slot = number - 1;
            // A number already taken moves to the first free slot. If two shots are numbered 2 and
            // slot 0 is still free, the second takes slot 0, and a shot 1 found later must move on
            // in turn.
            if (m_pTracksideObjects[slot] != nullptr) {
                slot = 0;
                while (slot < slots && m_pTracksideObjects[slot] != nullptr)
                    ++slot;
                if (slot == slots)
                    continue;
            }
            KoRenderInstance* instance = tree->CreateInstance(tree->GetRootHash(), true);
            if (instance == nullptr)
                continue;
            auto* object = new BKTDynamicObject(name);
            object->m_pInstance = instance;
            object->SetAnimator(KoInstanceAnimator::kTypeHash);
            KoCameraInstance* camera = tree->CreateCameraInstance(static_cast<int>(c), instance);
            if (camera == nullptr) {
                delete object;
                continue;
            }
            // Object and camera are stored together, so a non-null object also means that the slot
            // has a camera; other methods test just one of them.
            m_pTracksideObjects[slot] = object;
            m_pTracksideCameras[slot] = camera;
            m_CameraOrder[slot] = slot;
        }
    }
    Shuffle();
}

// Swaps entries of the order list only, so slots, and with them the debug buttons, keep their
// meaning. With 5 slots the span is 2: positions 3 and 4 trade places at random while 0 to 2 stay.
// Empty positions are moved about like the others.
void FlybyCamera::Shuffle()
{
    if (m_nTracksideCameras <= kUnshuffled)
        return;
    const uint32_t span = m_nTracksideCameras - kUnshuffled;
    for (uint32_t p = kUnshuffled; p < m_nTracksideCameras; ++p) {
        const uint32_t q = kUnshuffled + RandDraw.getRandMT_uint32_t() % span;
        const uint32_t slot = m_CameraOrder[p];
        m_CameraOrder[p] = m_CameraOrder[q];
        m_CameraOrder[q] = slot;
    }
}

void FlybyCamera::SelectFirstShot()
{
    m_nCurrentCameraIdx = 0;
    for (uint32_t p = 0; p < m_nTracksideCameras; ++p) {
        if (m_CameraOrder[p] != kNoSlot) {
            m_nCurrentCameraIdx = p;
            break;
        }
    }
    // If no position holds a shot this reads kNoSlot from position 0, which Activate and TickShot
    // check for.
    m_nCurrentCamera = m_CameraOrder[m_nCurrentCameraIdx];
}

void FlybyCamera::AdvanceShot()
{
    const uint32_t start = m_nCurrentCameraIdx;
    uint32_t p = start;
    do {
        // Wraps past the end: with 4 positions, 3 is followed by (3 + 1) % 4 = 0. Needs a count
        // above 0, which TickLogic ensures by calling TickShot only then.
        p = (p + 1) % m_nTracksideCameras;
    } while (p != start && m_CameraOrder[p] == kNoSlot);
    m_nCurrentCameraIdx = p;
    m_nCurrentCamera = m_CameraOrder[p];
}

void FlybyCamera::Cleanup()
{
    // Empty slots hold null, which delete accepts. Each camera was created on its object's
    // instance, so it goes before the object.
    for (uint32_t slot = 0; slot < m_nTracksideCameras; ++slot) {
        delete m_pTracksideCameras[slot];
        delete m_pTracksideObjects[slot];
    }
    delete[] m_pTracksideCameras;
    delete[] m_pTracksideObjects;
    delete[] m_CameraOrder;
    m_pTracksideCameras = nullptr;
    m_pTracksideObjects = nullptr;
    m_CameraOrder = nullptr;
    // With the count at 0 and the arrays null, a second call, such as the destructor's, does
    // nothing more.
    m_nTracksideCameras = 0;
    m_nCurrentCamera = kNoSlot;
    m_nCurrentCameraIdx = 0;
    m_bActive = false;
}

// Needs a slot that holds a shot. The animation is started and the object updated and prepared
// before its camera takes view 0, so the cut is made to a shot that is already posed.
void FlybyCamera::ShowShot(uint32_t slot)
{
    BKTDynamicObject* object = m_pTracksideObjects[slot];
    if (object->m_pInstance != nullptr && object->m_pInstance->m_pTree != nullptr) {
        object->PlayAnimation(object->m_pInstance->m_pTree->GetAnimHashName(0), 1.0f, 0.0f, 0, 0.0f);
        object->Update(true);
        object->PrepareForRendering(KoFloatInVec(1.0f), 0);
    }
    KoCameraManager::SetCamera(m_pTracksideCameras[slot], 0);
}

bool FlybyCamera::Activate()
{
    // Reset must come first: it finds the racing line and the starting segment that Update needs
    // to pose the flight. With shots, Update does nothing.
    Reset();
    Update(kEveryView);
    bool shot = false;
    if (m_nTracksideCameras != 0 && m_nCurrentCamera != kNoSlot) {
        ShowShot(m_nCurrentCamera);
        shot = true;
    } else {
        KoCameraManager::SetCamera(this, 0);
    }
    m_bActive = true;
    return shot;
}

void FlybyCamera::Reset()
{
    if (m_nTracksideCameras != 0) {
        SelectFirstShot();
        return;
    }
    const Navigation* nav = Navigation::s_pNavigation;
    m_pNavRacingLine = nav != nullptr && nav->m_uiRacingLines != 0 ? nav->m_aRacingLines.get() : nullptr;
    if (m_pNavRacingLine == nullptr)
        return;
    const NavRacingLine& line = *m_pNavRacingLine;
    // Segments per second times the length of a logic step: 400 segments in 20 seconds are 20 a
    // second, or about 0.33 per step at 60 steps a second.
    m_NavSegmentIncrement =
        static_cast<float>(line.m_iSegments) / kLapSeconds * GameTime::ms_fLogicTime.GetAsFloat();
    // Makes the next UpdateFlight copy its new pose over the old one, so the view does not sweep
    // in from the previous flight.
    m_bUseInterpolation = false;
    // A marker naming no segment of the line starts the flight at segment 0,
    // and a line too short to look five segments ahead looks at its end.
    const int32_t start = nav->m_uiTrackMarkers != 0 ? nav->m_aTrackMarkers.get()[0].m_iValue : 0;
    m_NavSegmentIdx = start >= 0 && start < line.m_iSegments ? static_cast<float>(start) : 0.0f;
    m_vTrailingTarget = RacingLinePoint(line, std::min(kStartTargetSegment, line.m_iSegments - 1));
    m_vTrailingPosition = WaypointPoint(line, 0);
}

bool FlybyCamera::TickLogic()
{
    if (!m_bActive)
        return true;
    if (m_nTracksideCameras == 0) {
        if (m_pNavRacingLine != nullptr) {
            m_NavSegmentIdx += m_NavSegmentIncrement;
            if (m_NavSegmentIdx >= static_cast<float>(m_pNavRacingLine->m_iSegments))
                m_NavSegmentIdx -= static_cast<float>(m_pNavRacingLine->m_iSegments);
        }
        return true;
    }
    return TickShot();
}

bool FlybyCamera::TickShot()
{
    if (m_nCurrentCamera == kNoSlot || m_pTracksideCameras[m_nCurrentCamera] == nullptr)
        return true;
    BKTDynamicObject* object = m_pTracksideObjects[m_nCurrentCamera];
    m_pTracksideCameras[m_nCurrentCamera]->Update(kEveryView);
    object->Update(true);
    object->PrepareForRendering(KoFloatInVec(1.0f), 0);
    // With 100 frames the shot runs on up to and including frame 96 and is replaced after it.
    if (object->GetCurrentFrame(0) <= object->GetNumFrames() - kEndFrames)
        return true;
    if (!sbLockCamera)
        AdvanceShot();
    // Also runs when the lock has kept the same shot: it restarts, is announced like a change, and
    // the step returns false.
    ShowShot(m_nCurrentCamera);
    AnnounceShotChange();
    return false;
}

void FlybyCamera::AnnounceShotChange()
{
    // A new shot is a cut: the snow starts afresh round it.
    if (SnowManager::TrackHasSnow())
        SnowManager::Instance().ResetSnow(0, true);
    if (XoAL1_Group* group = XoAudioInterface::GetMixGroupFromEventID(kShotMixGroup); group != nullptr)
        group->SetFadeUp(120, nullptr, nullptr, 0, 600);
    // Counted before posting, so the first change after Setup carries 1. Activate does not restart
    // the count.
    ++m_uNumCameraSwitches;
    VrnScriptVM::VMValue value;
    value = static_cast<unsigned int>(m_uNumCameraSwitches);
    FEMessagePort::Post(Hash("FlybyCamera"), Hash("hud"), Hash("INTRO_CAMERA_SWITCHED"), value);
}

void FlybyCamera::Update(unsigned int /*view*/)
{
    if (m_nTracksideCameras == 0 && m_pNavRacingLine != nullptr)
        UpdateFlight();
}

void FlybyCamera::UpdateFlight()
{
    const NavRacingLine& line = *m_pNavRacingLine;
    m_vOldPosition = m_Position;
    m_vOldTarget = m_Target;
    const int seg = std::clamp(static_cast<int>(m_NavSegmentIdx), 0, line.m_iSegments - 1);
    // An index of 12.25 means segment 12, a quarter of the way through; the same fraction is used
    // for the target farther ahead.
    const float f = m_NavSegmentIdx - static_cast<float>(seg);
    const KoVector3 position = Blend(WaypointPoint(line, seg), WaypointPoint(line, line.GetNext(seg)), f);
    int ahead = seg;
    // Steps with GetNext instead of adding 3, so the line itself decides what follows its last
    // segment.
    for (int i = 0; i < kTargetLead; ++i)
        ahead = line.GetNext(ahead);
    const KoVector3 target = Blend(RacingLinePoint(line, ahead), RacingLinePoint(line, line.GetNext(ahead)), f);
    // Position and target coincide only while there is no view direction yet; the trail then
    // starts at the wanted point instead of easing in from the first waypoint.
    if (m_Position.x == m_Target.x && m_Position.y == m_Target.y && m_Position.z == m_Target.z)
        m_vTrailingPosition = position;
    m_vTrailingTarget = Blend(m_vTrailingTarget, target, kTargetFollow);
    // The height goes on after the smoothing and is not stored in the trailing point; otherwise it
    // would be added again at each step and the view would climb.
    m_Target = m_vTrailingTarget + KoVector3(0.0f, kFlightTargetHeight, 0.0f);
    m_vTrailingPosition = Blend(m_vTrailingPosition, position, kPositionFollow);
    m_Position = m_vTrailingPosition + KoVector3(0.0f, kFlightHeight, 0.0f);
    if (!m_bUseInterpolation) {
        m_vOldPosition = m_Position;
        m_vOldTarget = m_Target;
        m_bUseInterpolation = true;
    }
}

void FlybyCamera::PrepareForRendering(const KoFloatInVec& fraction)
{
    if (m_nTracksideCameras != 0) {
        // The shot's camera is the one in the view, so only the object it was created on is posed
        // for this fraction; this camera's own matrix is left alone.
        if (m_nCurrentCamera != kNoSlot && m_pTracksideObjects[m_nCurrentCamera] != nullptr)
            m_pTracksideObjects[m_nCurrentCamera]->PrepareForRendering(fraction, 0);
        return;
    }
    KoVector3 target;
    KoVector3Lerp(m_vInterpolatedPosition, m_vOldPosition, m_Position, fraction);
    KoVector3Lerp(target, m_vOldTarget, m_Target, fraction);
    m_ViewMat.SetLookAt(m_vInterpolatedPosition, target, KoVector3(0.0f, 1.0f, 0.0f));
}

// Acts on the registered camera, whichever instance it is called on, and releases the lock with
// it.
void FlybyCamera::Clean()
{
    const FlybyCameraDebugMenu::Hooks& hooks = FlybyCameraDebugMenu::GetHooks();
    if (spFlybeCameraMangager != nullptr && FlybyCameraDebugMenu::WindowExists() && hooks.removeButtons != nullptr)
        hooks.removeButtons(FlybyCameraDebugMenu::kButtonId);
    spFlybeCameraMangager = nullptr;
    sbLockCamera = false;
}

const char* FlybyCamera::ShotName(uint32_t slot) const
{
    // No checks are needed for a filled slot: BuildShots accepts only cameras with a valid branch
    // and a name.
    const KoCameraInstance& camera = *m_pTracksideCameras[slot];
    return camera.m_pRenderInstance->m_pTree->GetBranch(static_cast<uint32_t>(camera.m_pCamData->m_Branch))
        ->m_pName.get();
}

void FlybyCamera::RegisterWithDebugMenu()
{
    // All fly-by cameras share one button id, so the previous owner's buttons go before this
    // camera's are added.
    if (spFlybeCameraMangager != nullptr)
        spFlybeCameraMangager->Clean();
    if (!FlybyCameraDebugMenu::WindowExists())
        return;
    spFlybeCameraMangager = this;
    const FlybyCameraDebugMenu::Hooks& hooks = FlybyCameraDebugMenu::GetHooks();
    if (hooks.addButton == nullptr)
        return;
    hooks.addButton(FlybyCameraDebugMenu::kButtonId, "Return Control", kNoSlot, 0);
    // The slot travels with the button and comes back in SelectCamera; even slots go left, odd
    // ones right.
    for (uint32_t slot = 0; slot < m_nTracksideCameras; ++slot)
        if (m_pTracksideObjects[slot] != nullptr)
            hooks.addButton(FlybyCameraDebugMenu::kButtonId, ShotName(slot), slot, slot % 2);
}

void FlybyCameraDebugMenu::SelectCamera(void* slotValue, void* /*widget*/)
{
    const auto slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(slotValue));
    FlybyCamera* camera = FlybyCamera::spFlybeCameraMangager;
    // Handled before the camera is checked, so the lock can be released without one. The picked
    // shot plays to its end before the sequence goes on.
    if (slot == FlybyCamera::kNoSlot) {
        FlybyCamera::sbLockCamera = false;
        return;
    }
    if (camera == nullptr || slot >= camera->m_nTracksideCameras || camera->m_pTracksideObjects[slot] == nullptr)
        return;
    // m_nCurrentCameraIdx keeps its place in the order, so after release the sequence continues
    // from where it was before the pick.
    camera->m_nCurrentCamera = slot;
    camera->ShowShot(slot);
    FlybyCamera::sbLockCamera = true;
}
