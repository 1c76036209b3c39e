/*
 * Requests the common HUD and one more element for a racer, and turns on the mission's rule
 * updates when the HUD starts.
 */
#include "progress/missions/battle/RevengeControlPlugin.h"

#include "progress/missions/Mission.h"

namespace {

constexpr uint32_t kRevengeControlHud = 0x86CB9C80u;

} // namespace

void RevengeControlPlugin::RequestHUD(int racer)
{
    RequestCommonHud(racer);
    RequestHudElement(kRevengeControlHud, static_cast<uint32_t>(racer), true);
}

void RevengeControlPlugin::OnStartHud()
{
    if (Mission* mission = Mission::Get())
        mission->bUpdateRules = true;
}
