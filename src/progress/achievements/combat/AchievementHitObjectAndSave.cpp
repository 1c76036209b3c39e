/*
 * Moves the hit count of the base class into the profile and widens the track test to three
 * tracks. The base HandleNotification still filters the hits and calls OnValidHit here, so
 * m_uHitCount plays no part.
 */
#include "progress/achievements/combat/AchievementHitObjectAndSave.h"

#include "progress/SaveGameManager.h"

AchievementHitObjectAndSave::AchievementHitObjectAndSave(uint32_t racerHash, const uint32_t (&trackHashes)[3],
                                                         uint32_t objectHash, uint32_t required)
    : AchievementHitObject(racerHash, trackHashes[0], objectHash, required),
      m_uTrackHashes{trackHashes[0], trackHashes[1], trackHashes[2]}
{
}

void AchievementHitObjectAndSave::SetupRace()
{
    // The base call must come first: it overwrites the flag with the answer for track 0, to which
    // the other two are then added.
    AchievementHitObject::SetupRace();
    m_bCorrectRacerAndTrack = m_bCorrectRacerAndTrack || IsCorrectRaceSetup(m_uRacerHash, m_uTrackHashes[2]) ||
        IsCorrectRaceSetup(m_uRacerHash, m_uTrackHashes[1]);
}

void AchievementHitObjectAndSave::OnValidHit()
{
    SaveGameManager* facade = SaveGameManager::s_pInstance;
    if (facade == nullptr)
        return;
    facade->IncrementItemKills();
    // The saved total includes earlier races: with 50 required and 49 saved, one hit completes it.
    if (facade->GetNumItemKills() >= m_uNumRequired)
        m_bAchievementTriggered = true;
}

bool AchievementHitObjectAndSave::GetProgress(AchievementProgress* progress)
{
    const SaveGameManager* facade = SaveGameManager::s_pInstance;
    return Progress(progress, facade != nullptr ? facade->GetNumItemKills() : 0, m_uNumRequired);
}
