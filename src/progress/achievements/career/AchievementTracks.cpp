/*
 * Keeps the hash of the track in use and hands it to SaveGameManager when completion is asked for.
 * The eTrackUsed notice must come before SetupRace, which drops the hash again for an arena.
 */
#include "progress/achievements/career/AchievementTracks.h"

#include "progress/SaveGameManager.h"
#include "track/circuit/Circuit.h"

bool AchievementTracks::HandleNotification(eAchievementTypes type, void* track, void*, void*)
{
    if (type == eTrackUsed)
        m_uTrackHash = ValueOf(track);
    return false;
}

// Arenas are not tracks that count.
void AchievementTracks::SetupRace()
{
    if (Circuit::ms_bIsArena)
        m_uTrackHash = 0;
}

// Asked at a race's end: the race's track is marked used.
bool AchievementTracks::IsAchievementComplete()
{
    SaveGameManager* facade = SaveGameManager::s_pInstance;
    // A hash of 0 skips the update, so an arena race returns the earlier answer and marks nothing.
    if (facade != nullptr && m_uTrackHash != 0)
        m_bAchievementTriggered = facade->UpdateTracksUsed(m_uTrackHash);
    return m_bAchievementTriggered;
}

bool AchievementTracks::GetProgress(AchievementProgress* progress)
{
    const SaveGameManager* facade = SaveGameManager::s_pInstance;
    return facade != nullptr && facade->GetTracksUsedProgress(progress);
}
