#pragma once

#include <algorithm>

#include "framework/Message.h"
#include "vehicle/ControlData.h"

// Erratic controls over a driving state, a human's or the AI's: the
// accelerator is capped. The state leaves on its switch-off or a respot
// (which goes on to the state below) and as soon as it is on top again
// after anything covered it.
template <class Driving>
class ErraticControls : public Driving {
public:
    // The cap on the accelerator.
    static constexpr float kAcceleratorMul = 0.75f;

    void OnMsg(Message* msg) override
    {
        if (msg->m_eType == MSG_SWITCH_AUTOPILOT_ERRATIC_OFF || msg->m_eType == MSG_RESPOT) {
            this->ReturnState(msg);
            return;
        }
        Driving::OnMsg(msg);
    }
    void OnEnter() override
    {
        Driving::OnEnter();
        m_fDampRand = 0.0f;
        m_bForceExit = false;
    }
    void OnGosub() override
    {
        Driving::OnGosub();
        m_bForceExit = true;
    }
    void OnUpdate() override
    {
        Driving::OnUpdate();
        if (m_bForceExit) {
            this->ReturnState();
            return;
        }
        // The random steering influence is switched off in this game: only
        // the accelerator cap applies.
        if (ControlData* record = this->m_pControlData)
            record->SetAccelerator(std::min(record->GetAcceleratorFloat(), kAcceleratorMul));
    }

    float m_fDampRand = 0.0f;
    bool m_bForceExit = false;
};
