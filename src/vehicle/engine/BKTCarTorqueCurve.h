#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"

struct EngineParams;

// One point of a torque curve.
struct BKTCarTorqueRpm {
    KoFloatInVec m_fRpm;
    KoFloatInVec m_fTorque;
};

// Torque over engine speed: points in strictly ascending engine speed, read
// by linear interpolation and held flat beyond both ends. It also keeps the
// engine's torque multipliers, which the engine recomputes every step. An
// empty curve reads 0 for its ends and its torques, so an engine on it gives
// no torque.
class BKTCarTorqueCurve {
public:
    // Points are added this many at a time.
    static constexpr uint32_t kGrowBy = 16;

    explicit BKTCarTorqueCurve(const EngineParams* params);
    virtual ~BKTCarTorqueCurve();
    BKTCarTorqueCurve(const BKTCarTorqueCurve&) = delete;
    BKTCarTorqueCurve& operator=(const BKTCarTorqueCurve&) = delete;

    // Inserts a point in engine-speed order; a point at an engine speed
    // already on the curve replaces that point's torque.
    virtual void InsertTorque(const KoFloatInVec& rpm, const KoFloatInVec& torque);
    // Empties the curve; the points' storage stays.
    virtual void Reset() { m_numElements = 0; }
    // The developer's graph of the curve on screen, torque over engine speed
    // from 0 to the last point, with the engine running at `rpm` marked.
    virtual void OnRenderDebug(const KoFloatInVec& rpm);

    KoFloatInVec GetMinRpm() const { return m_numElements != 0 ? m_pPoints[0].m_fRpm : KoFloatInVec(0.0f); }
    KoFloatInVec GetMaxRpm() const
    {
        return m_numElements != 0 ? m_pPoints[m_numElements - 1].m_fRpm : KoFloatInVec(0.0f);
    }
    // The torque at engine speed `rpm`.
    KoFloatInVec GetTorque(const KoFloatInVec& rpm) const;

    BKTCarTorqueRpm* m_pPoints = nullptr; // owned, m_maxSize of them
    const EngineParams* m_pEngineParams;
    uint32_t m_maxSize = 0;
    uint32_t m_numElements = 0;
    KoFloatInVec m_fExtraTorqueMul{0.0f};         // the running dash, super dash, special-move and zipper boosts
    KoFloatInVec m_fExtraCatchupTorqueMul{0.0f};
    KoFloatInVec m_fExtraMiniBoostTorqueMul{0.0f};
    KoFloatInVec m_fExtraPickupTorqueMul{0.0f};
    KoFloatInVec m_fMaxExtraTorqueMul{0.0f};      // ceiling of the total multiplier
};
