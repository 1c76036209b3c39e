/*
 * Keeps a torque curve as a heap array of points sorted by rising engine speed, looks torques up
 * in it and draws it as a debug graph. InsertTorque keeps the points in order and their speeds
 * distinct, and GetTorque depends on both for its search and its division. The graph reads the
 * same array and places the engine marker through GetTorque, so the cross shows the torque the
 * lookup returns.
 */
#include "vehicle/engine/BKTCarTorqueCurve.h"

#include <algorithm>

#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"

BKTCarTorqueCurve::BKTCarTorqueCurve(const EngineParams* params) : m_pEngineParams(params) {}

BKTCarTorqueCurve::~BKTCarTorqueCurve() { delete[] m_pPoints; }

void BKTCarTorqueCurve::InsertTorque(const KoFloatInVec& rpm, const KoFloatInVec& torque)
{
    // Grown one insertion early, so the array always has a spare point.
    if (m_numElements + 1 >= m_maxSize) {
        auto* grown = new BKTCarTorqueRpm[m_maxSize + kGrowBy]();
        std::copy(m_pPoints, m_pPoints + m_maxSize, grown);
        delete[] m_pPoints;
        m_pPoints = grown;
        m_maxSize += kGrowBy;
    }
    uint32_t at = 0;
    while (at < m_numElements && m_pPoints[at].m_fRpm < rpm)
        ++at;
    // A speed already on the curve gets its torque replaced, not a second point. Two points at one
    // speed would make GetTorque divide by zero.
    if (at < m_numElements && m_pPoints[at].m_fRpm == rpm) {
        m_pPoints[at].m_fTorque = torque;
        return;
    }
    // Copied from the back because the ranges overlap; a forward copy would overwrite points
    // before they moved. The last point lands in the spare one.
    std::copy_backward(m_pPoints + at, m_pPoints + m_numElements, m_pPoints + m_numElements + 1);
    m_pPoints[at] = BKTCarTorqueRpm{rpm, torque};
    ++m_numElements;
}

// Linear between neighbouring points and flat beyond both ends; an empty curve gives 0. With
// points 1000/100 and 3000/200, a speed of 2500 gives 100 + 100 * 0.75 = 175.
KoFloatInVec BKTCarTorqueCurve::GetTorque(const KoFloatInVec& rpm) const
{
    if (m_numElements == 0)
        return 0.0f;
    uint32_t i = 0;
    // Stops at the first point strictly above the speed, so a speed equal to a point's uses that
    // point as the lower neighbour and returns its exact torque.
    while (i < m_numElements && !(m_pPoints[i].m_fRpm > rpm))
        ++i;
    if (i == m_numElements)
        return m_pPoints[m_numElements - 1].m_fTorque;
    if (i == 0)
        return m_pPoints[0].m_fTorque;
    const BKTCarTorqueRpm& a = m_pPoints[i - 1];
    const BKTCarTorqueRpm& b = m_pPoints[i];
    return a.m_fTorque + (b.m_fTorque - a.m_fTorque) * ((rpm - a.m_fRpm) / (b.m_fRpm - a.m_fRpm));
}

namespace {

// The graph's panel on the 640 x 480 debug screen, and its plot inside it.
constexpr float kPanelX = 376.0f;
constexpr float kPanelY = 40.0f;
constexpr float kPanelWidth = 248.0f;
constexpr float kPanelHeight = 156.0f;
constexpr float kPlotLeft = kPanelX + 12.0f;
constexpr float kPlotRight = kPanelX + kPanelWidth - 12.0f;
constexpr float kPlotTop = kPanelY + 28.0f;
constexpr float kPlotBottom = kPanelY + kPanelHeight - 20.0f;

constexpr uint32_t kPanelColour = 0x000000B0;
constexpr uint32_t kAxisColour = 0xC0C0C0FF;
constexpr uint32_t kCurveColour = 0x40FF40FF;
constexpr uint32_t kEngineColour = 0xFFFF00FF;
constexpr KoDebugPrintColour kTextColour{255, 255, 255, 255};

void PrintAt(float x, float y, const char* format, float value)
{
    KoDebugPrint::Print(x / 640.0f, y / 480.0f, kTextColour, format, static_cast<double>(value));
}

} // namespace

void BKTCarTorqueCurve::OnRenderDebug(const KoFloatInVec& rpm)
{
    Debug_DrawRect2D(kPanelX, kPanelY, kPanelWidth, kPanelHeight, kPanelColour);
    KoDebugPrint::Print((kPanelX + 8.0f) / 640.0f, (kPanelY + 6.0f) / 480.0f, kTextColour, "Torque curve");
    Debug_DrawLine2D(kPlotLeft, kPlotTop, kPlotLeft, kPlotBottom, kAxisColour);
    Debug_DrawLine2D(kPlotLeft, kPlotBottom, kPlotRight, kPlotBottom, kAxisColour);
    if (m_numElements == 0)
        return;
    float topTorque = 0.0f;
    for (uint32_t i = 0; i < m_numElements; ++i)
        topTorque = std::max(topTorque, m_pPoints[i].m_fTorque.v);
    const float topRpm = std::max(GetMaxRpm().v, 1.0f);
    // At least 1, like the top speed, so a curve of zeros doesn't divide by zero in the scaling
    // below.
    topTorque = std::max(topTorque, 1.0f);
    const auto x = [topRpm](float r) { return kPlotLeft + (kPlotRight - kPlotLeft) * std::clamp(r / topRpm, 0.0f, 1.0f); };
    // Screen y grows downwards, so torque is subtracted from the bottom edge: half the top torque
    // lands at 176 - 108 * 0.5 = 122.
    const auto y = [topTorque](float t) {
        return kPlotBottom - (kPlotBottom - kPlotTop) * std::clamp(t / topTorque, 0.0f, 1.0f);
    };
    for (uint32_t i = 0; i + 1 < m_numElements; ++i) {
        const BKTCarTorqueRpm& a = m_pPoints[i];
        const BKTCarTorqueRpm& b = m_pPoints[i + 1];
        Debug_DrawLine2D(x(a.m_fRpm.v), y(a.m_fTorque.v), x(b.m_fRpm.v), y(b.m_fTorque.v), kCurveColour);
    }
    // The engine: a line up from its speed to the curve, and a cross there.
    const float ex = x(rpm.v);
    const float ey = y(GetTorque(rpm).v);
    Debug_DrawLine2D(ex, kPlotBottom, ex, ey, kEngineColour);
    Debug_DrawLine2D(ex - 4.0f, ey - 4.0f, ex + 4.0f, ey + 4.0f, kEngineColour);
    Debug_DrawLine2D(ex - 4.0f, ey + 4.0f, ex + 4.0f, ey - 4.0f, kEngineColour);
    PrintAt(kPlotLeft + 4.0f, kPlotTop - 10.0f, "%.0f", topTorque);
    PrintAt(kPlotRight - 72.0f, kPlotBottom + 6.0f, "%.0f rpm", topRpm);
    // Prints the speed unclamped, while the marker stops at the plot's edge.
    PrintAt(kPanelX + 120.0f, kPanelY + 6.0f, "at %.0f rpm", rpm.v);
}
