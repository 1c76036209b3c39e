/*
 * Covers five kinds of take-out goal with one notice handler that branches on m_eType. Weapon
 * take-outs pass through OnTakeOut, which drops repeated notices before counting, while rams and
 * special moves have notices of their own. Online kills are counted in the profile; the other
 * kinds use state held here.
 */
#include "progress/achievements/combat/AchievementTakeOut.h"

#include <algorithm>
#include <iterator>

#include "progress/SaveGameManager.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"
#include "race/RivalManager.h"
#include "racer/Racer.h"

void AchievementTakeOut::SetupRace()
{
    m_uNumTakeOuts = 0;
    m_uWeaponIdCounter = 0;
}

void AchievementTakeOut::Reset()
{
    m_bAchievementTriggered = false;
    m_uNumTakeOuts = 0;
    ClearTriple();
}

void AchievementTakeOut::ClearTriple()
{
    // Ids and hit marks are cleared together, since a mark means something only for the id in the
    // same slot.
    std::fill(std::begin(m_uWeaponIdsForTriple), std::end(m_uWeaponIdsForTriple), uint16_t{0});
    std::fill(std::begin(m_uTripleHit), std::end(m_uTripleHit), false);
}

bool AchievementTakeOut::HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3)
{
    if (!IsRacing())
        return false;
    switch (type) {
    case eTakeOut:
        // Weapon ids are 16-bit: the low half of the value.
        OnTakeOut(data1, data2, static_cast<uint16_t>(ValueOf(data3)));
        return m_bAchievementTriggered;
    case eTakeOutTripleSetup:
        if (m_eType == kTO_Triple && IsMine(data1) && data2 != nullptr) {
            // The sender must supply at least three 16-bit ids, as all three are copied without a
            // length.
            std::copy_n(static_cast<const uint16_t*>(data2), kTripleShots, m_uWeaponIdsForTriple);
            // Marks from the previous triple must go, or they would count towards the new one.
            std::fill(std::begin(m_uTripleHit), std::end(m_uTripleHit), false);
        }
        return false;
    case eRacerOffCourse:
        if (m_eType == kTO_Ram) {
            const Racer* racer = GetRacerForThisAchievement();
            const Racer* rammed = racer != nullptr ? racer->m_pLastRacerHitForAchievement : nullptr;
            // Data 1 is a racer id here, not a pointer. My last rammed racer must be the one off
            // the course, less than 8 seconds after the collision.
            if (rammed != nullptr && rammed->m_uRacerID == ValueOf(data1) &&
                racer->m_fTimeSinceRacerCollision < kRamWindowSeconds)
                m_bAchievementTriggered = true;
        }
        return m_bAchievementTriggered;
    case eZentrixTakeout:
        if (m_eType == kTO_Zentrix && IsMine(data1))
            OnZentrixTakeOut(data2);
        return m_bAchievementTriggered;
    case eZentrixMoveStarted:
        // The take-outs must all come within one special move.
        if (m_eType == kTO_Zentrix && IsMine(data1)) {
            m_uNumTakeOuts = 0;
            std::fill(std::begin(m_uZentrixTakeoutIds), std::end(m_uZentrixTakeoutIds), 0u);
        }
        return false;
    default: return false;
    }
}

// One weapon hit is reported once however many notices it sends.
void AchievementTakeOut::OnTakeOut(const void* attacker, const void* victim, uint16_t weapon)
{
    // This runs before the attacker is checked, so other racers' weapons also take up places in
    // the list.
    if (std::find(std::begin(m_uWeaponIdsHandled), std::end(m_uWeaponIdsHandled), weapon) !=
        std::end(m_uWeaponIdsHandled))
        return;
    m_uWeaponIdsHandled[m_uWeaponIdCounter] = weapon;
    // The list is a ring of ten: after index 9 comes 0, and the eleventh id replaces the first.
    m_uWeaponIdCounter = static_cast<uint16_t>((m_uWeaponIdCounter + 1) % kHandledWeapons);
    if (!IsMine(attacker))
        return;
    switch (m_eType) {
    case kTO_Rival:
        // The count rises only when the victim is my rival, because && skips the increment
        // otherwise.
        if (SetupHashOf(static_cast<const Racer*>(victim)) ==
                RivalManager::hGetRivalForRacer(GetRacerForThisAchievement()) &&
            ++m_uNumTakeOuts == m_uNumTakeOutsRequired)
            m_bAchievementTriggered = true;
        break;
    // Counted in the profile; it completes above the requirement, as
    // designed.
    case kTO_Network:
        if (SaveGameManager* facade = SaveGameManager::s_pInstance;
            facade != nullptr && RaceHandler::GetGameType() == kGameType_NetworkRace) {
            // Kills are added only in a network race, though the total they join spans races.
            facade->IncrementNetworkKills();
            if (facade->GetNumNetworkKills() > m_uNumTakeOutsRequired)
                m_bAchievementTriggered = true;
        }
        break;
    case kTO_Triple: OnTriple(weapon); break;
    default: break;
    }
}

void AchievementTakeOut::OnTriple(uint16_t weapon)
{
    bool matched = false, allHit = true;
    for (uint32_t i = 0; i < kTripleShots; ++i) {
        // An id of 0 marks an empty slot and must not match.
        if (m_uWeaponIdsForTriple[i] != 0 && m_uWeaponIdsForTriple[i] == weapon) {
            m_uTripleHit[i] = true;
            matched = true;
        }
        // An empty slot also spoils allHit, so a cleared triple cannot complete.
        allHit = allHit && m_uWeaponIdsForTriple[i] != 0 && m_uTripleHit[i];
    }
    if (allHit)
        m_bAchievementTriggered = true;
    // A take-out of mine with any other weapon ends the attempt. With ids 21, 22 and 23, hits by
    // 21, 22 and then 40 clear everything, and a later 23 finds nothing to match.
    if (!matched)
        ClearTriple();
}

// A victim counts once per move; traffic never does.
void AchievementTakeOut::OnZentrixTakeOut(const void* victim)
{
    const auto* racer = static_cast<const Racer*>(victim);
    if (racer == nullptr || racer->m_bIsTraffic)
        return;
    const uint32_t hash = SetupHashOf(racer);
    // Only slots filled during this move are searched, so leftover zeros are not taken for
    // victims. The cap of 3 keeps the search inside the array.
    const uint32_t remembered = std::min(m_uNumTakeOuts, kTripleShots);
    if (std::find(m_uZentrixTakeoutIds, m_uZentrixTakeoutIds + remembered, hash) != m_uZentrixTakeoutIds + remembered)
        return;
    // From the fourth victim on, the count still rises but the hash is not stored.
    if (m_uNumTakeOuts < kTripleShots)
        m_uZentrixTakeoutIds[m_uNumTakeOuts] = hash;
    if (++m_uNumTakeOuts >= m_uNumTakeOutsRequired)
        m_bAchievementTriggered = true;
}

bool AchievementTakeOut::GetProgress(AchievementProgress* progress)
{
    const SaveGameManager* facade = SaveGameManager::s_pInstance;
    // The total is the online one, the single kind here that is not boolean; with no save manager
    // it shows 0.
    return Progress(progress, facade != nullptr ? facade->GetNumNetworkKills() : 0, m_uNumTakeOutsRequired);
}
