/*
 * Links two notices by weapon id: firing with the secondary input stores the id, and a later
 * take-out completes the goal if its id is still stored.
 */
#include "progress/achievements/combat/AchievementSecondaryInputTakeOut.h"

#include <algorithm>
#include <iterator>

void AchievementSecondaryInputTakeOut::Reset()
{
    m_bAchievementTriggered = false;
    std::fill(std::begin(m_uWeaponUIDs), std::end(m_uWeaponUIDs), uint16_t{0});
    m_uNextWeaponUIDIndex = 0;
}

// Weapon ids travel as 16-bit values in the pointer.
bool AchievementSecondaryInputTakeOut::HandleNotification(eAchievementTypes type, void* racer, void* weapon, void*)
{
    if (!IsMine(racer))
        return false;
    const auto id = static_cast<uint16_t>(ValueOf(weapon));
    if (type == eSecondaryInputWeaponFired) {
        // The slots form a ring, so a fifth shot replaces the first and that weapon no longer
        // counts.
        m_uWeaponUIDs[m_uNextWeaponUIDIndex] = id;
        m_uNextWeaponUIDIndex = (m_uNextWeaponUIDIndex + 1) % kRememberedWeapons;
        return false;
    }
    // Empty slots hold 0, so without this test an id of 0 would match one of them.
    if (type != eSecondaryControlTakeOut || id == 0 ||
        std::find(std::begin(m_uWeaponUIDs), std::end(m_uWeaponUIDs), id) == std::end(m_uWeaponUIDs))
        return false;
    m_bAchievementTriggered = true;
    return true;
}
