/*
 * Records a racer's recent frames, events and lines in three fixed-size rings and draws them as
 * world-space lines and text. The writers drop their data until OnRender, with the display on, has
 * made the rings; the destructor frees them. A frame is built in the slot at m_iNextFrame, so a
 * step's message and steer target must be added before AddFrame, which fills in the rest and moves
 * to the next slot. Drawing walks each array by index and not by age.
 */
#include "racer/RacerHistory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "collision/body/CollidableBody.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "racer/services/RacerRaceServices.h"

bool RacerHistory::ms_bShow = false;
bool RacerHistory::ms_bShowFrames = true;
bool RacerHistory::ms_bShowEvents = true;
bool RacerHistory::ms_bShowLines = true;
bool RacerHistory::ms_bShowJumpArcs = true;

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0x00FF00FFu;
constexpr uint32_t kYellow = 0xFFFF00FFu;
constexpr uint32_t kBlue = 0x0000FFFFu;
// Labels fade out with distance and are not drawn past these depths.
constexpr float kFrameLabelDepth = 50.0f;
constexpr float kEventLabelDepth = 100.0f;
// Debug text cells are 8 pixels square.
constexpr float kCellPixels = 8.0f;

// Copies at most the 127 characters that fit with their terminator.
template <size_t N>
void CopyText(char (&to)[N], const char* from)
{
    // A null source becomes an empty string, so a slot can be reused without keeping its old text.
    std::snprintf(to, N, "%s", from != nullptr ? from : "");
}

// Advances a ring's write slot and its count of valid entries.
void Advance(int32_t& next, int32_t& recorded, int32_t total)
{
    // The count stops at `total` while the slot wraps: with 600 frames, writing slot 599 leaves
    // `recorded` at 600 and sets `next` to 0, where the next write replaces what is there. `total`
    // must not be 0 because of the modulo; the writers ensure this by returning early until the
    // rings and their totals are set.
    recorded = std::min(recorded + 1, total);
    next = (next + 1) % total;
}

// White text at `world` whose alpha falls to 0 at `range` metres deep.
void Label(const KoVector3& world, float range, const char* text)
{
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    if (!RacerRaceServices::Get().GetScreenPositionAndDepth(world, x, y, depth) || depth >= range || depth < 0.0f)
        return;
    // The depth test above keeps the factor above 0 and at most 1, so the cast to a byte cannot
    // overflow: at depth 25 of a range of 50 the alpha is 127.
    const auto alpha = static_cast<uint8_t>(255.0f * (1.0f - depth / range));
    // Pixels are turned into text cells, so x = 100 lands in column 12. The text goes through "%s"
    // so that a percent sign in a message is not read as a format.
    KoDebugPrint(static_cast<int>(x / kCellPixels), static_cast<int>(y / kCellPixels),
                 KoDebugPrintColour{255, 255, 255, alpha}, "%s", text);
}

} // namespace

RacerHistory::~RacerHistory()
{
    delete[] m_pHistory;
    delete[] m_pEvents;
    delete[] m_pLines;
}

void RacerHistory::AddFrame(const KoVector3& position, const KoVector3& up, float speedMps, bool onGround)
{
    if (m_pHistory == nullptr)
        return;
    RacerHistoryFrame& frame = m_pHistory[m_iNextFrame];
    frame.m_vPosition = position;
    frame.m_vUp = up;
    frame.m_fSpeedMps = speedMps;
    frame.m_bOnGround = onGround;
    Advance(m_iNextFrame, m_iRecordedFrames, m_iTotalFrames);
}

void RacerHistory::AddFrameMessage(const char* message)
{
    if (m_pHistory != nullptr)
        CopyText(m_pHistory[m_iNextFrame].m_szMessage, message);
}

void RacerHistory::AddFrameSteerTarget(const KoVector3& target)
{
    if (m_pHistory != nullptr)
        m_pHistory[m_iNextFrame].m_vSteerTarget = target;
}

void RacerHistory::AddEvent(const KoVector3& position, uint32_t colour, float size, const char* name)
{
    AddEvent(position, KoVector3(0.0f, 0.0f, 1.0f), KoVector3(1.0f, 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f), colour,
             size, name);
}

void RacerHistory::AddEvent(const KoVector3& position, const KoVector3& dir, const KoVector3& side,
                            const KoVector3& up, uint32_t colour, float size, const char* name)
{
    if (m_pEvents == nullptr)
        return;
    RacerHistoryEvent& event = m_pEvents[m_iNextEvent];
    event.m_vPos = position;
    event.m_vDir = dir;
    event.m_vSide = side;
    event.m_vUp = up;
    event.m_uiColour = colour;
    event.m_fSize = size;
    CopyText(event.m_szName, name);
    Advance(m_iNextEvent, m_iRecordedEvents, m_iTotalEvents);
}

void RacerHistory::AddLine(const KoVector3& a, const KoVector3& b, uint32_t colour)
{
    if (m_pLines == nullptr)
        return;
    m_pLines[m_iNextLine] = RacerHistoryLine{a, b, colour};
    Advance(m_iNextLine, m_iRecordedLines, m_iTotalLines);
}

void RacerHistory::OnRender()
{
    if (!ms_bShow)
        return;
    // One null test stands for all three rings, since they are made together here. The recorded
    // counts are still 0 at that point, so the draw that makes the rings shows nothing yet.
    if (m_pHistory == nullptr) {
        m_pHistory = new RacerHistoryFrame[kFrames];
        m_pEvents = new RacerHistoryEvent[kEvents];
        m_pLines = new RacerHistoryLine[kLines];
        m_iTotalFrames = kFrames;
        m_iTotalEvents = kEvents;
        m_iTotalLines = kLines;
    }
    if (ms_bShowFrames) {
        // Each segment needs the following entry, so n recorded frames give n - 1 segments and the
        // last entry gets no up line, target line or label of its own.
        for (int32_t i = 0; i + 1 < m_iRecordedFrames; ++i) {
            const RacerHistoryFrame& f = m_pHistory[i];
            const uint32_t colour = f.m_bOnGround ? kRed : kGreen;
            Debug_DrawLine3D(f.m_vPosition, m_pHistory[i + 1].m_vPosition, colour, colour);
            Debug_DrawLine3D(f.m_vPosition, f.m_vPosition + f.m_vUp, kYellow, kYellow);
            // Frames start with a zero target, so the exact origin counts as "no target" and draws
            // no line.
            if (f.m_vSteerTarget != KoVector3(0.0f, 0.0f, 0.0f))
                Debug_DrawLine3D(f.m_vPosition, f.m_vSteerTarget, kBlue, kBlue);
            // A full message of 127 characters, the space and the terminator leave 31 characters
            // for the speed; anything longer is cut by snprintf.
            char text[160];
            std::snprintf(text, sizeof text, "%3.3f %s", static_cast<double>(f.m_fSpeedMps), f.m_szMessage);
            Label(f.m_vPosition, kFrameLabelDepth, text);
        }
    }
    if (ms_bShowEvents) {
        for (int32_t i = 0; i < m_iRecordedEvents; ++i) {
            const RacerHistoryEvent& e = m_pEvents[i];
            for (const KoVector3* axis : {&e.m_vSide, &e.m_vDir, &e.m_vUp})
                Debug_DrawLine3D(e.m_vPos, e.m_vPos + *axis * e.m_fSize, e.m_uiColour, e.m_uiColour);
            Label(e.m_vPos + KoVector3(0.0f, 2.0f, 0.0f), kEventLabelDepth, e.m_szName);
        }
    }
    if (ms_bShowLines)
        for (int32_t i = 0; i < m_iRecordedLines; ++i)
            Debug_DrawLine3D(m_pLines[i].m_vPos, m_pLines[i].m_vPosB, m_pLines[i].m_uiColour, m_pLines[i].m_uiColour);
    if (ms_bShowJumpArcs)
        OnRenderDisplayJumpArcs();
}

void RacerHistory::OnRenderDisplayJumpArcs()
{
    // This method is public and may be called without OnRender, so it needs its own test for the
    // rings.
    if (m_pHistory == nullptr)
        return;
    // Gravity per logic step per step: the world's per-second value at 50
    // steps a second.
    const float stepGravity = CollidableBody::s_fBaseGravity / 2500.0f;
    for (int32_t i = 0; i + 1 < m_iRecordedFrames; ++i) {
        const RacerHistoryFrame& ground = m_pHistory[i];
        const RacerHistoryFrame& air = m_pHistory[i + 1];
        if (!ground.m_bOnGround || air.m_bOnGround)
            continue;
        KoVector3 heading = air.m_vPosition - ground.m_vPosition;
        heading.SafeNormalise();
        // Metres per second become metres per step, the unit the loop below works in: 25 m/s gives
        // 0.5 m per step.
        const KoVector3 start = heading * (air.m_fSpeedMps / 50.0f);
        const struct {
            float scale;
            uint32_t colour;
        } arcs[] = {{CollidableBody::s_fGravityScale, kGreen}, {CollidableBody::s_fDoubleGravityScale, kRed}};
        for (const auto& arc : arcs) {
            KoVector3 point = air.m_vPosition;
            KoVector3 velocity = start;
            // The arc runs for a fixed 250 steps, 5 seconds at 50 steps a second, and takes no
            // account of the ground. Velocity changes before the point moves, so even the first
            // segment includes one step of gravity.
            for (int step = 0; step < kArcSteps; ++step) {
                velocity.y += stepGravity * arc.scale;
                const KoVector3 next = point + velocity;
                Debug_DrawLine3D(point, next, arc.colour, arc.colour);
                point = next;
            }
        }
    }
}
