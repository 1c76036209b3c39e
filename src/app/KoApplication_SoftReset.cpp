#include "app/KoApplication.h"

#include "app/input/VrnInputManager.h"
#include "foundation/DebugTTY.h"

void KoApplication::RequestSoftReset(uint32_t reason, uint32_t delay)
{
    DebugTTYPrint(tty::kSystem, "RequestSoftReset\n");
    m_SoftResetStatus = reason == kSoftResetReasonNone ? kRESETSTATUS_CLEAR : kRESETSTATUS_PENDING;
    m_SoftResetReason = reason;
    m_SoftResetDelayTimer = delay;
}

void KoApplication::ClearSoftResetRequest()
{
    m_SoftResetStatus = kRESETSTATUS_CLEAR;
    m_SoftResetReason = kSoftResetReasonNone;
}

bool KoApplication::IsSoftResetPending()
{
    if (!m_bSoftResetEnabled || !m_bSoftResetAllowed || m_SoftResetStatus != kRESETSTATUS_PENDING)
        return false;
    // The delay counts refused polls, not frames.
    if (m_SoftResetDelayTimer > 0) {
        --m_SoftResetDelayTimer;
        return false;
    }
    m_SoftResetStatus = kRESETSTATUS_ACKNOWLEDGED;
    m_SoftResetDelayTimer = 0;
    return true;
}

void KoApplication::CheckSoftResetCauses()
{
    // Only while enabled and clear: a reset under way keeps its reason.
    if (!m_bSoftResetEnabled || m_SoftResetStatus != kRESETSTATUS_CLEAR)
        return;
    if (Input().IsControllerTimedOut())
        RequestSoftReset(kSoftResetReasonControllerTimeout, 0);
}
