#include "progress/achievements/AchievementStaffGhost.h"

#include "progress/Licence.h"
#include "progress/LicenceStruct.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "race/RaceHandler.h"
#include "race/RaceTypes.h"

// The race's ghosts cannot be read yet, so no time trial records a staff
// ghost outrun here: the profile's record of them is what counts.
bool AchievementStaffGhost::IsAchievementComplete()
{
    const SaveGameManager* facade = SaveGameManager::s_pInstance;
    return m_bAllTracks && RaceHandler::GetGameType() == kGameType_TimeTrial && facade != nullptr &&
        facade->AllStaffGhostsBeaten();
}

bool AchievementStaffGhost::GetProgress(AchievementProgress* progress)
{
    const LicenceStruct& record = g_SaveData.GetCurrentLicence().m_LicenceData;
    const uint32_t tracks = Licence::GetNumTracks();
    uint32_t outrun = 0;
    for (uint32_t i = 0; i < tracks && i < LicenceStruct::kTracks; ++i)
        if ((record.m_TrackInfo[i].m_uFlags & kOwned_StaffGhostBeaten) != 0)
            ++outrun;
    return Progress(progress, outrun, tracks);
}
