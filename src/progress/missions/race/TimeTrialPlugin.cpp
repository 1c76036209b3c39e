/*
 * Asks for the time trial's HUD elements and, when the HUD starts, switches on the mission's rule
 * updates and hands racer 0 a dash gadget.
 */
#include "progress/missions/race/TimeTrialPlugin.h"

#include "foundation/VornHash.h"
#include "progress/missions/Mission.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kTimeTrialHud[] = {0x63C3B7CFu, 0x0421D308u, 0x00B8DC5Cu, 0xE291C084u,
                                      0x32BE8A18u, 0xC0B70A52u, 0x5CE59499u, 0x45A5B947u};
constexpr uint32_t kTimeTrialDash = Hash("Gadget_Dash_Single");
// The build stops if an edit to the string or to Hash changes this value.
static_assert(kTimeTrialDash == 0x53EB2F26u);

} // namespace

void TimeTrialPlugin::RequestHUD(int racer) { RequestHudElements(racer, kTimeTrialHud); }

void TimeTrialPlugin::OnStartHud()
{
    if (Mission* mission = Mission::Get())
        mission->bUpdateRules = true;
    // Mission and race manager are checked apart, so a missing one skips only its own step.
    const RaceManager* race = RaceManager::s_pInstance;
    if (Racer* first = race != nullptr ? race->GetRacer(0) : nullptr)
        first->AddGadgets(kTimeTrialDash, 0, 0.25f, false);
}
