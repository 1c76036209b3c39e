/*
 * Carries a soft reset from its cause to the scripts through one status word. A request makes it
 * pending, the scripts' poll turns pending into acknowledged, and it stays acknowledged until a
 * clear or a new request. The per-frame check files requests of its own through the same entry
 * point, so a later request in one pass simply overwrites the earlier.
 */
#include "app/KoApplication.h"

#include "app/input/VrnInputManager.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "online/NetEvents.h"
#include "online/NetManager.h"

void KoApplication::RequestSoftReset(uint32_t reason, uint32_t delay)
{
    DebugTTYPrint(tty::kSystem, "RequestSoftReset\n");
    m_SoftResetStatus = reason == kSoftResetReasonNone ? kRESETSTATUS_CLEAR : kRESETSTATUS_PENDING;
    m_SoftResetReason = reason;
    m_SoftResetDelayTimer = delay;
}

void KoApplication::ClearSoftResetRequest()
{
    // The delay may keep its old count: it is read only while pending, and each request sets it
    // anew.
    m_SoftResetStatus = kRESETSTATUS_CLEAR;
    m_SoftResetReason = kSoftResetReasonNone;
}

bool KoApplication::IsSoftResetPending()
{
    // Polls refused here leave the delay untouched, so it runs down only while a reset is enabled,
    // allowed and pending.
    if (!m_bSoftResetEnabled || !m_bSoftResetAllowed || m_SoftResetStatus != kRESETSTATUS_PENDING)
        return false;
    // The delay counts refused polls, not frames.
    if (m_SoftResetDelayTimer > 0) {
        // With a delay of 2, two polls return false (2 to 1, 1 to 0) and the third acknowledges.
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
    // An invite to another match than the one running, once the person has
    // taken it, wins over the time-out; one only waiting changes nothing.
    const NetEvents* events = g_NetManager.GetEvents();
    if (events != nullptr && events->IsResetEvent() && events->IsResetEventAccepted() &&
        events->IsMatchInviteIdChanged())
        RequestSoftReset(kSoftResetReasonNetwork, 0);
}

void KoApplication::PrintSoftResetState() const
{
    const uint32_t key = Hash("cmdline_soft_reset");
    if (!g_GameSettings.Exists(key))
        return;
    const VrnScriptVM::VMValue value = g_GameSettings.Get(key);
    // A setting of another type counts as off, whatever its value.
    if ((value.m_type != SCVT_INT && value.m_type != SCVT_UINT) || value.m_data.valu == 0)
        return;
    constexpr KoDebugPrintColour kOff{119, 119, 119, 255};
    // Once acknowledged, the third star turns grey again.
    const bool pending = m_SoftResetStatus == kRESETSTATUS_PENDING;
    KoDebugPrint(66, 0, m_bSoftResetEnabled ? KoDebugPrintColour{0, 255, 255, 255} : kOff, "*");
    KoDebugPrint(67, 0, m_bSoftResetAllowed ? KoDebugPrintColour{0, 255, 0, 255} : kOff, "*");
    KoDebugPrint(68, 0, pending ? KoDebugPrintColour{255, 255, 0, 255} : kOff, "*");
}
