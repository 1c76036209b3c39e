/*
 * Counts hits on one kind of object by my items or my boosted rams. SetupRace clears the count and
 * checks driver and track, HandleNotification filters each eHitItem notice, and the virtual
 * OnValidHit does the counting so that a subclass can count elsewhere.
 */
#include "progress/achievements/combat/AchievementHitObject.h"

#include "collision/body/CollidableBody.h"
#include "items/Item.h"
#include "racer/Racer.h"

AchievementHitObject::AchievementHitObject(uint32_t racerHash, uint32_t trackHash, uint32_t objectHash,
                                           uint32_t required)
    : m_uRacerHash(racerHash), m_uTrackHash(trackHash), m_uObjectHash(objectHash), m_uNumRequired(required)
{
}

void AchievementHitObject::SetupRace()
{
    m_bAchievementTriggered = false;
    m_uHitCount = 0;
    m_bCorrectRacerAndTrack = IsCorrectRaceSetup(m_uRacerHash, m_uTrackHash);
}

void AchievementHitObject::ResetForSecondaryPlayer()
{
    // The driver and track answer is kept, as only SetupRace works it out.
    m_bAchievementTriggered = false;
    m_uHitCount = 0;
}

void AchievementHitObject::OnValidHit()
{
    if (++m_uHitCount >= m_uNumRequired)
        m_bAchievementTriggered = true;
}

// Either an item of mine hit the body (data 1 hit by item data 2), or I
// rammed the object (data 2) while boosting.
bool AchievementHitObject::HandleNotification(eAchievementTypes type, void* hit, void* by, void*)
{
    if (type != eHitItem || !m_bCorrectRacerAndTrack)
        return false;
    const auto* item = static_cast<const CollidableBody*>(by);
    // The body type is checked before the cast to Item, because the other body may be something
    // else entirely.
    const bool myItem = item != nullptr && item->m_eCollidableBodyType == kTypeItem &&
        IsMine(static_cast<const Item*>(item)->GetLaunchRacer()) && IsObjectNamed(hit, m_uObjectHash);
    const bool myRam = IsMine(hit) && IsRacerForThisAchievementBoosting() && IsObjectNamed(by, m_uObjectHash);
    // A notice that fits both forms still counts as one hit.
    if (!myItem && !myRam)
        return false;
    OnValidHit();
    return m_bAchievementTriggered;
}

bool AchievementHitObject::IsAchievementComplete()
{
    // Enough hits alone do not complete it: my racer must exist and the event must be a race.
    return m_bAchievementTriggered && GetRacerForThisAchievement() != nullptr && IsARace();
}
