/*
 * Remembers the last music selected and, on the first completion check after a Reset, marks it
 * used in the current licence. That check also compares the used count with the number of tracks;
 * later checks return the stored answer.
 */
#include "progress/achievements/career/AchievementMusic.h"

#include "progress/Licence.h"
#include "progress/SaveData.h"

void AchievementMusic::Reset()
{
    // The selected hash is kept, because SetupRace also comes through here and a selection made
    // before it must survive.
    m_bAchievementTriggered = false;
    m_bMusicTrackSet = false;
}

bool AchievementMusic::HandleNotification(eAchievementTypes type, void* music, void*, void*)
{
    if (type == eMusicTrackSelected)
        m_uMusicSelectedHash = ValueOf(music);
    return false;
}

// The first tick of a race marks the selected music used.
bool AchievementMusic::IsAchievementComplete()
{
    if (!m_bMusicTrackSet) {
        m_bMusicTrackSet = true;
        Licence& licence = g_SaveData.GetCurrentLicence();
        // Hash 0 names the empty records: nothing was selected.
        if (m_uMusicSelectedHash != 0)
            licence.SetMusicUsed(m_uMusicSelectedHash);
        // Without the test for more than 0, an empty music list would complete at once, as 0 >= 0.
        m_bAchievementTriggered = Licence::GetNumMusic() > 0 && licence.GetNumMusicUsed() >= Licence::GetNumMusic();
    }
    return m_bAchievementTriggered;
}

bool AchievementMusic::GetProgress(AchievementProgress* progress)
{
    return Progress(progress, g_SaveData.GetCurrentLicence().GetNumMusicUsed(), Licence::GetNumMusic());
}
