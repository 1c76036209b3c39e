/*
 * Requests the common HUD first, then the four elements of its own list, and turns down the
 * counting form of the score object.
 */
#include "progress/missions/race/RaceDistancePlugin.h"

#include "progress/missions/MissionHud.h"

namespace {

constexpr uint32_t kRaceDistanceHud[] = {0x45A5B947u, 0x45D83C8Fu, 0x933756A7u, 0x86CB9C80u};

} // namespace

void RaceDistancePlugin::RequestHUD(int racer)
{
    RequestCommonHud(racer);
    RequestHudElements(racer, kRaceDistanceHud);
}

void RaceDistancePlugin::OnStartHud() { RequestScoreObjectType(false); }
