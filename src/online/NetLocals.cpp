/*
 * Keeps the console's users in a packed array whose order decides who is primary. Add makes every
 * check before it writes to the array, so a refusal leaves the list as it was. The lookups scan
 * only the filled entries, and the pad-based methods go through them.
 */
#include "online/NetLocals.h"

#include "online/NetLog.h"

bool NetLocals::Add(uint8_t padIndex)
{
    uint32_t existing = 0;
    if (m_uNumLocals >= kMaxLocals) {
        net_printf("NetLocals: error adding local, no more space.\n");
        return false;
    }
    if (IsLocal(padIndex, existing)) {
        net_printf("NetLocals: error adding local, dulipcates are not allowed.\n");
        return false;
    }
    // Filled outside the list, since whether the user is a guest, and so which entry it takes, is
    // asked only after setup.
    Local local;
    if (!GetPlatform().SetupLocal(padIndex, local)) {
        net_printf("NetLocals: error adding local, failed to setup local.\n");
        return false;
    }
    const bool primaryIsGuest = m_uNumLocals > 0 && IsGuest(0);
    if (IsGuest(local)) {
        // With three guests already (a registered user would be entry 0),
        // a fourth would leave the console without a registered user.
        if (m_uNumLocals == kMaxLocals - 1 && primaryIsGuest) {
            net_printf("NetLocals: error adding local, need at least one non guest user.\n");
            return false;
        }
        m_Locals[m_uNumLocals] = local;
    } else if (primaryIsGuest) {
        // Copies from the end down so that no entry is overwritten before it has moved: guests A,
        // B become A, A, B, then the new user replaces the first A. Every earlier entry's index
        // grows by one.
        for (uint32_t i = m_uNumLocals; i > 0; --i)
            m_Locals[i] = m_Locals[i - 1];
        m_Locals[0] = local;
    } else {
        m_Locals[m_uNumLocals] = local;
    }
    ++m_uNumLocals;
    return true;
}

void NetLocals::SetCharacter(uint8_t padIndex, const NetCharacter& character)
{
    uint32_t index = 0;
    if (IsLocal(padIndex, index))
        m_Locals[index].character = character;
}

int32_t NetLocals::GetPlayerIndexFromPadIndex(uint8_t padIndex) const
{
    uint32_t index = 0;
    return IsLocal(padIndex, index) ? static_cast<int32_t>(index) : -1;
}

bool NetLocals::IsLocal(uint8_t padIndex, uint32_t& index) const
{
    for (index = 0; index < m_uNumLocals; ++index)
        if (m_Locals[index].uPadIndex == padIndex)
            return true;
    return false;
}

bool NetLocals::IsLocal(NetOnlineId onlineId, uint32_t& index) const
{
    for (index = 0; index < m_uNumLocals; ++index)
        if (m_Locals[index].onlineId == onlineId)
            return true;
    return false;
}
