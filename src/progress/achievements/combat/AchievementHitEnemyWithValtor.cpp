/*
 * Counts hits on one kind of enemy during my special move. SetupRace settles once whether the
 * driver and track fit, and HandleNotification relies on that answer for each eEnemyHit notice
 * until the count reaches the requirement.
 */
#include "progress/achievements/combat/AchievementHitEnemyWithValtor.h"

#include "racer/Racer.h"

AchievementHitEnemyWithValtor::AchievementHitEnemyWithValtor(uint32_t racerHash, const uint32_t (&trackHashes)[3],
                                                             uint32_t objectHash, uint32_t required)
    : m_uRacerHash(racerHash),
      m_uTrackHashes{trackHashes[0], trackHashes[1], trackHashes[2]},
      m_uObjectHash(objectHash),
      m_uNumRequired(required)
{
}

void AchievementHitEnemyWithValtor::Reset()
{
    m_bAchievementTriggered = false;
    m_uHitCount = 0;
}

void AchievementHitEnemyWithValtor::SetupRace()
{
    // This must start false, since the loop only ever turns it on; one matching track out of three
    // is enough.
    m_bCorrectRacerAndTrack = false;
    for (uint32_t track : m_uTrackHashes)
        m_bCorrectRacerAndTrack = m_bCorrectRacerAndTrack || IsCorrectRaceSetup(m_uRacerHash, track);
}

bool AchievementHitEnemyWithValtor::HandleNotification(eAchievementTypes type, void* racer, void* enemy, void*)
{
    // IsMine comes before the cast, so only a pointer accepted as my racer is read for its mode.
    if (type != eEnemyHit || !m_bCorrectRacerAndTrack || !IsMine(racer) ||
        static_cast<const Racer*>(racer)->GetRevengeMode() <= kRevengeIdle || !IsObjectNamed(enemy, m_uObjectHash))
        return false;
    if (++m_uHitCount >= m_uNumRequired)
        m_bAchievementTriggered = true;
    return m_bAchievementTriggered;
}
