/*
 * Compares the licence's mile total with the requirement.
 */
#include "progress/achievements/driving/AchievementMiles.h"

#include "progress/Licence.h"
#include "progress/SaveData.h"

namespace {

uint32_t TotalMiles() { return g_SaveData.GetCurrentLicence().GetLicenceVexaMiles(); }

} // namespace

// With 100 required, 100 is not enough and 101 completes it.
bool AchievementMiles::IsAchievementComplete() { return TotalMiles() > m_uMilesRequired; }

bool AchievementMiles::GetProgress(AchievementProgress* progress)
{
    return Progress(progress, TotalMiles(), m_uMilesRequired);
}
