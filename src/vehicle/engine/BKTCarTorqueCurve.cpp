#include "vehicle/engine/BKTCarTorqueCurve.h"

#include <algorithm>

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
    if (at < m_numElements && m_pPoints[at].m_fRpm == rpm) {
        m_pPoints[at].m_fTorque = torque;
        return;
    }
    std::copy_backward(m_pPoints + at, m_pPoints + m_numElements, m_pPoints + m_numElements + 1);
    m_pPoints[at] = BKTCarTorqueRpm{rpm, torque};
    ++m_numElements;
}

KoFloatInVec BKTCarTorqueCurve::GetTorque(const KoFloatInVec& rpm) const
{
    if (m_numElements == 0)
        return 0.0f;
    uint32_t i = 0;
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
