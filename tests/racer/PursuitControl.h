#pragma once

#include <algorithm>
#include <cmath>

#include "foundation/maths/KoVector3.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "track/nav/NavData.h"

// A test driver: it follows the first racing line at full accelerator,
// steering at a point ahead on it.
class PursuitControl : public RacerControlBase {
public:
    static RacerControlBase* Create() { return new PursuitControl; }

    void SetRacer(Racer* racer) override
    {
        RacerControlBase::SetRacer(racer);
        m_eControlType = kControlType_Ai;
        m_RacingLineTracker.SetFixedRacingLine(&Viff::NavData::Navigation::s_pNavigation->m_aRacingLines.get()[0]);
    }
    void OnUpdate() override
    {
        UpdatePosition();
        const float speed = m_pRacer->m_fSpeed.v / GameTime::ms_fLogicTime.v;
        const KoVector3 target =
            m_RacingLineTracker.GetPointDownRacingLine(std::max(8.0f, 0.5f * speed), nullptr, nullptr, nullptr, false);
        const KoMatrix44& body = m_pRacer->GetWorldTransform();
        const KoVector3 to = target - m_pRacer->m_vPosition;
        const float error = std::atan2(to.DotProduct(body.GetRowX().AsKoVector3()).v,
                                       to.DotProduct(body.GetRowZ().AsKoVector3()).v); // positive: to the left
        // The racer squares the stick: give it the root of the turn wanted.
        const float turn = std::clamp(error * 3.0f, -1.0f, 1.0f);
        m_ControlData.m_pkfLeftRight.m_Data = -std::copysign(std::sqrt(std::fabs(turn)), turn);
        m_ControlData.m_pkfAccelerator.m_Data = 1.0f;
    }
};
