// The AI target-speed editor over the loaded navigation.
#include <algorithm>
#include <cstring>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "track/nav/IntersectionLine3Plane3.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "track/nav/NavData.h"
#include "track/nav/NavDebugDraw.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackToolHooks.h"

namespace Viff::NavData {

namespace {

// How far along the view the camera's ray looks for the road.
constexpr float kViewReach = 10000.0f;
// Controller 0's D-pad as the input layer numbers its virtual inputs, and
// the state flags read: held, and pressed this step.
constexpr uint32_t kPadUp = 23;
constexpr uint32_t kPadDown = 24;
constexpr uint32_t kPadLeft = 25;
constexpr uint32_t kPadRight = 26;
constexpr uint8_t kHeld = 0x01;
constexpr uint8_t kPressed = 0x10;

// Target speeds live on waypoints, not segments, so segments of different lines that start at one
// waypoint share the value an edit writes. The segment must already be in range.
NavWaypoint& StartWaypoint(const NavRacingLine& line, int32_t segment)
{
    return *line.m_aSegments.get()[segment].m_pLink->m_pFrom.get();
}

float Clamped(float speed)
{
    return std::clamp(speed, 0.0f, 1.0f);
}

// An axis cross at a hit: X red, Y green, Z blue.
void DrawAxes(const KoVector3& at)
{
    nav_debug::Line(at - KoVector3(1.0f, 0.0f, 0.0f), at + KoVector3(1.0f, 0.0f, 0.0f), 0xFF0000FF);
    nav_debug::Line(at - KoVector3(0.0f, 1.0f, 0.0f), at + KoVector3(0.0f, 1.0f, 0.0f), 0x00FF00FF);
    nav_debug::Line(at - KoVector3(0.0f, 0.0f, 1.0f), at + KoVector3(0.0f, 0.0f, 1.0f), 0x0000FFFF);
}

} // namespace

bool Navigation::ms_bEditRacingLineSpeeds = false;
int32_t Navigation::ms_iEditRacingLine = 0;
int32_t Navigation::ms_iEditRacingLineSeg = -1;
int32_t Navigation::ms_iEditRacingLineRange = 1;
Navigation::EditRacingLineMode Navigation::ms_eEditRacingLineMode = Navigation::EDITMODE_SMOOTHED;
Navigation::EditRacingLineSelection Navigation::ms_eEditRacingLineSelection = Navigation::EDITMODE_SELECT_POINT;
bool Navigation::ms_bEditRacingLineMode_Smoothed = true;
bool Navigation::ms_bEditRacingLineMode_Linear = false;
bool Navigation::ms_bEditRacingLineMode_Clamped = false;
bool Navigation::ms_bEditRacingLineSelection_Point = true;
bool Navigation::ms_bEditRacingLineSelection_Range = false;
float Navigation::ms_fEditRacingLineResetValue = 1.0f;
bool Navigation::ms_bEditRacingLineMode_RecordHumanSpeeds = false;

void Navigation::UpdateEditor()
{
    if (s_pNavigation != nullptr)
        s_pNavigation->UpdateRacingLineEditor();
}

// Recording comes first and runs even when the editor is off. Editing then goes in a fixed order:
// lock the D-pad, find the segment under the camera, step its speed or change line, and notify the
// hook.
void Navigation::UpdateRacingLineEditor()
{
    float speed = 0.0f;
    const NavRacingLineTracker* human =
        ms_bEditRacingLineMode_RecordHumanSpeeds ? TrackGameServices::Get().GetFirstHumanRacerTracker(speed) : nullptr;
    if (NavWaypoint* waypoint = human != nullptr ? human->m_locationCurrent.GetWaypoint() : nullptr) {
        // Dividing by the step time and then by the tracker's maximum gives a fraction of top
        // speed: 0.5 / 0.02 / 50 is 0.5.
        const float fraction = speed / GameTime::ms_fLogicTime.GetAsFloat() / human->m_fMaxSpeed;
        // Never lowered, and a fraction that is not a number changes nothing.
        if (fraction > waypoint->m_fTargetSpeed)
            waypoint->m_fTargetSpeed = Clamped(fraction);
    }
    const TrackToolHooks& tools = GetTrackToolHooks();
    // Unlocked on every update before the early returns, so closing the editor or opening the
    // debug menu releases the D-pad lock.
    if (tools.lockCameraDPad != nullptr)
        tools.lockCameraDPad(false);
    if (!ms_bEditRacingLineSpeeds || IsDebugMenuOpen())
        return;
    if (tools.lockCameraDPad != nullptr)
        tools.lockCameraDPad(true);
    // Must come before the steps below, which act on ms_iEditRacingLineSeg. It also runs when
    // there is no controller hook, so the selection still follows the camera.
    EditFindTargetSeg();
    if (tools.controllerStateFlags == nullptr)
        return;
    // Up and down held step the speed; left and right pressed change line.
    if ((tools.controllerStateFlags(kPadUp) & kHeld) != 0)
        EditIncTargetSpeed();
    if ((tools.controllerStateFlags(kPadDown) & kHeld) != 0)
        EditDecTargetSpeed();
    if ((tools.controllerStateFlags(kPadLeft) & kPressed) != 0)
        EditPrevRacingLine();
    if ((tools.controllerStateFlags(kPadRight) & kPressed) != 0)
        EditNextRacingLine();
    // Called on every editing update that reads the pad, pressed or not, and also from inside each
    // speed step, so the hook has to accept repeated calls with nothing new.
    EditorChanged();
}

void Navigation::EditorChanged()
{
    if (const auto changed = GetTrackToolHooks().speedEditorChanged)
        changed();
}

bool Navigation::IsDebugMenuOpen()
{
    const TrackToolHooks& tools = GetTrackToolHooks();
    return tools.isDebugMenuOpen != nullptr && tools.isDebugMenuOpen();
}

void Navigation::EditFindTargetSeg()
{
    // Cleared first so that a bad line index or a miss leaves no old segment to be edited or
    // highlighted.
    ms_iEditRacingLineSeg = -1;
    if (ms_iEditRacingLine < 0 || static_cast<uint32_t>(ms_iEditRacingLine) >= m_uiRacingLines)
        return;
    const RoadHit hit = FindRoadUnderView(ms_iEditRacingLine, ms_iEditRacingLine + 1);
    if (hit.segment < 0)
        return;
    ms_iEditRacingLineSeg = hit.segment;
    DrawAxes(hit.point);
}

// Searches all lines, not just the edited one, and marks what it found with axes, a highlight and
// a wall. Returns null when there is no camera or no road under the view.
NavWaypoint* Navigation::EditFindClosestWaypointToCamera() const
{
    const RoadHit hit = FindRoadUnderView(0, static_cast<int32_t>(m_uiRacingLines));
    if (hit.segment < 0)
        return nullptr;
    const NavWaypointLink& link = *m_aRacingLines.get()[hit.line].m_aSegments.get()[hit.segment].m_pLink;
    DrawAxes(hit.point);
    HighlightSegment(hit.line, hit.segment, true);
    nav_debug::Wall(*link.m_pFrom, *link.m_pTo, 0xFF0000FF);
    NavWaypoint* start = link.m_pFrom;
    // A start waypoint with exactly this name, letter case included, is passed over and the link's
    // end waypoint is returned in its place.
    return std::strcmp(start->m_szName, "ExtraStartLineWaypoint") == 0 ? link.m_pTo.get() : start;
}

// Tests the camera's forward ray against two triangles per segment, on lines from firstLine up to
// but not including endLine, and keeps the nearest hit. A negative segment in the result means no
// hit, so callers must test it before using the line or point. The line indices passed in must be
// valid.
Navigation::RoadHit Navigation::FindRoadUnderView(int32_t firstLine, int32_t endLine) const
{
    RoadHit best;
    KoCamera* camera = AppFunctions::GetCurrentCamera();
    if (camera == nullptr)
        return best;
    const KoVector3 from = camera->GetPosition();
    const KoVector3 to = from + camera->GetForwards() * KoFloatInVec(kViewReach);
    float nearest = 0.0f;
    for (int32_t l = firstLine; l < endLine; ++l) {
        const NavRacingLine& line = m_aRacingLines.get()[l];
        for (int32_t i = 0; i < line.m_iSegments; ++i) {
            const NavWaypointLink& here = *line.m_aSegments.get()[i].m_pLink;
            const NavWaypointLink& next = *line.m_aSegments.get()[(i + 1) % line.m_iSegments].m_pLink;
            const KoVector3 leftHere = here.m_vLeft.Get(), rightHere = here.m_vRight.Get();
            const KoVector3 leftNext = next.m_vLeft.Get(), rightNext = next.m_vRight.Get();
            // The two triangles share the diagonal from left here to right next, the same split
            // RenderRacingLineEditor uses for its flat quad, so what is picked matches what is
            // drawn there.
            IntersectionLine3Plane3 first(from, to, leftHere, leftNext, rightNext);
            IntersectionLine3Plane3 second(from, to, leftHere, rightNext, rightHere);
            const IntersectionLine3Plane3* met = first.Intersect() ? &first : second.Intersect() ? &second : nullptr;
            if (met == nullptr)
                continue;
            // The nearest hit; a tie keeps the earlier segment.
            const float d = (met->m_vResult - from).GetLengthSquared().GetAsFloat();
            // The segment test lets the first hit in, since no squared distance is below the
            // starting 0. Squares order the same way as distances, so no root is needed.
            if (best.segment < 0 || d < nearest) {
                best = RoadHit{l, i, met->m_vResult};
                nearest = d;
            }
        }
    }
    return best;
}

namespace {

// Steps the selection's speed by `step` and spreads it over the range.
void EditTargetSpeed(const Navigation& nav, float step)
{
    const int32_t lineIndex = Navigation::ms_iEditRacingLine;
    const int32_t range = Navigation::ms_iEditRacingLineRange;
    if (lineIndex < 0 || static_cast<uint32_t>(lineIndex) >= nav.m_uiRacingLines || range < 1)
        return;
    const NavRacingLine& line = nav.m_aRacingLines.get()[lineIndex];
    const int32_t n = line.m_iSegments;
    const int32_t c = Navigation::ms_iEditRacingLineSeg;
    if (c < 0 || c >= n)
        return;
    NavWaypoint& centre = StartWaypoint(line, c);
    // The centre is stepped before its neighbours because EDITMODE_CLAMPED copies its new value to
    // them.
    centre.m_fTargetSpeed = Clamped(centre.m_fTargetSpeed + step);
    for (const int32_t side : {1, -1})
        for (int32_t k = 1; k < range; ++k) {
            // Wraps both ways round the line: with n = 10, c = 0, side = -1 and k = 1, -1 becomes
            // 9.
            const int32_t segment = ((c + side * k) % n + n) % n;
            float& speed = StartWaypoint(line, segment).m_fTargetSpeed;
            switch (Navigation::ms_eEditRacingLineMode) {
            case Navigation::EDITMODE_SMOOTHED:
                // The step fades with distance: for a range of 4 the neighbours get 0.75, 0.5 and
                // 0.25 of it, and it would reach zero just outside the range.
                speed = Clamped(speed + step * (1.0f - static_cast<float>(k) / static_cast<float>(range)));
                break;
            case Navigation::EDITMODE_LINEAR:
                speed = Clamped(speed + step);
                break;
            case Navigation::EDITMODE_CLAMPED:
                speed = centre.m_fTargetSpeed;
                break;
            }
        }
}

} // namespace

void Navigation::EditIncTargetSpeed()
{
    EditTargetSpeed(*this, kEditSpeedStep);
    EditorChanged();
}

void Navigation::EditDecTargetSpeed()
{
    EditTargetSpeed(*this, -kEditSpeedStep);
    EditorChanged();
}

void Navigation::EditPrevRacingLine()
{
    if (--ms_iEditRacingLine < 0)
        ms_iEditRacingLine = static_cast<int32_t>(m_uiRacingLines) - 1;
}

void Navigation::EditNextRacingLine()
{
    if (++ms_iEditRacingLine >= static_cast<int32_t>(m_uiRacingLines))
        ms_iEditRacingLine = 0;
}

void Navigation::TestRacingLine()
{
    MessageReceiver* racer = nullptr;
    NavRacingLineTracker* tracker = nullptr;
    if (!TrackGameServices::Get().GetRacerControl(0, racer, tracker))
        return;
    // A restart press and release, then the AI takes the racer over.
    MessageManager::Send(MSG_RESTART_PRESS_BUTTON, nullptr, racer, 0, 1);
    MessageManager::Send(MSG_RESTART_RELEASE_BUTTON, nullptr, racer, 0, 2);
    MessageManager::Send(MSG_HUMAN_TO_AI, nullptr, racer, 0, 10);
    // The racer is still sent the restart and AI messages when the index is invalid; only the
    // fixed line is skipped. The tracker is given the address of the line inside this navigation's
    // own array.
    if (tracker != nullptr && ms_iEditRacingLine >= 0 && static_cast<uint32_t>(ms_iEditRacingLine) < m_uiRacingLines)
        tracker->SetFixedRacingLine(&m_aRacingLines.get()[ms_iEditRacingLine]);
}

void Navigation::EditResetRacingLine()
{
    if (ms_iEditRacingLine < 0 || static_cast<uint32_t>(ms_iEditRacingLine) >= m_uiRacingLines)
        return;
    const NavRacingLine& line = m_aRacingLines.get()[ms_iEditRacingLine];
    // Covers the whole line whatever the range is, and stores the value unclamped, so
    // ms_fEditRacingLineResetValue must itself lie between 0 and 1.
    for (int32_t i = 0; i < line.m_iSegments; ++i)
        StartWaypoint(line, i).m_fTargetSpeed = ms_fEditRacingLineResetValue;
}

} // namespace Viff::NavData
