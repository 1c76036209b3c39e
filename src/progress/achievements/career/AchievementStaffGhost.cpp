#include "progress/achievements/career/AchievementStaffGhost.h"

#include "progress/Licence.h"
#include "progress/LicenceStruct.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "race/GhostData.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"

namespace {

// The player (racer 0) set a best lap faster than a ghost replaying a
// ghost file: a staff ghost.
bool OutranStaffGhost()
{
    const RaceManager* race = RaceManager::s_pInstance;
    const Racer* player = race != nullptr ? race->GetRacer(0) : nullptr;
    const GhostData* own = player != nullptr ? player->GetGhostData() : nullptr;
    const uint32_t best = own != nullptr ? own->GetBestLapTime() : 0;
    if (best == 0)
        return false;
    for (uint32_t id = 1; id < race->GetNumActiveRacers(); ++id) {
        const Racer* racer = race->GetRacer(id);
        const GhostData* ghost = racer != nullptr ? racer->GetGhostData() : nullptr;
        if (ghost != nullptr && ghost->GetType() == GHOST_TYPE_FILE && ghost->GetBestLapTime() > best)
            return true;
    }
    return false;
}

} // namespace

// A time trial that outruns the track's staff ghost records it in the
// profile; the one-track form is then complete, the all-tracks form once
// every track's has been outrun.
bool AchievementStaffGhost::IsAchievementComplete()
{
    SaveGameManager* facade = SaveGameManager::s_pInstance;
    if (RaceHandler::GetGameType() != kGameType_TimeTrial || facade == nullptr || !OutranStaffGhost())
        return false;
    facade->UpdateStaffGhostBeaten(GhostData::CircuitHash());
    return !m_bAllTracks || facade->AllStaffGhostsBeaten();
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
