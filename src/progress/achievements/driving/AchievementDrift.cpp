/*
 * Reads the drift time straight from the vehicle and keeps no copy, so a reset has to write to the
 * vehicle itself.
 */
#include "progress/achievements/driving/AchievementDrift.h"

#include "foundation/DebugTTY.h"
#include "racer/Racer.h"
#include "vehicle/Vehicle.h"

namespace {

Vehicle* VehicleOf(const Racer* racer) { return racer != nullptr ? racer->m_pVehicle : nullptr; }

} // namespace

bool AchievementDrift::IsAchievementComplete()
{
    const Vehicle* vehicle = VehicleOf(GetRacerForThisAchievement());
    // The limit must be passed: a drift of exactly the required time does not count.
    if (vehicle == nullptr || vehicle->m_fDriftTime <= m_fDriftTimeRequired)
        return false;
    DebugTTYPrint(tty::kGame, "Completed a Drift Achievement\n");
    return true;
}

void AchievementDrift::Reset()
{
    if (Vehicle* vehicle = VehicleOf(GetRacerForThisAchievement()); vehicle != nullptr)
        vehicle->m_fDriftTime = 0.0f;
}
