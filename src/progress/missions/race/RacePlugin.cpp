/*
 * Puts up the race HUD in layers for one racer: the common part, the race elements, then a solo
 * element if there is one human racer or the game is a network race.
 */
#include "progress/missions/race/RacePlugin.h"

#include "progress/missions/MissionKindHelpers.h"
#include "race/handler/RaceHandler.h"

namespace {

constexpr uint32_t kRaceHud[] = {0x63C3B7CFu, 0x880378DDu, 0x45C20177u, 0x45A5B947u, 0x45D83C8Fu, 0x933756A7u};
// Shown only where one person races on this console.
constexpr uint32_t kRaceSoloHud = 0x4A76E9F5u;

} // namespace

void RacePlugin::RequestHUD(int racer)
{
    RequestCommonHud(racer);
    RequestHudElements(racer, kRaceHud);
    if (MissionKind::NumHumanRacers() == 1 || RaceHandler::GetGameType() == kGameType_NetworkRace)
        RequestHudElement(kRaceSoloHud, static_cast<uint32_t>(racer), true);
}
