/*
 * Prepares the items and hands the scales, level count and object hashes to a plugin that runs the
 * mission, which leaves the runtime function empty.
 */
#include "progress/missions/skill/Rule_GrowingPains.h"

#include "foundation/VornHash.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/skill/GrowingPainsPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionRule.h"

namespace {

constexpr float kGrowingStartScale = 5.0f;
constexpr float kGrowingFinishScale = 0.25f;
constexpr int kGrowingLevels = 4;
constexpr uint32_t kGrowingShrinkObject = 0x5B62F40B; // "Fruit"

} // namespace

void GrowingPains_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_GrowingPains");
    // Without the plugin the set-up stops here, before the items are changed and before the cast
    // below would work on a plugin that was not added.
    if (!mission->AddPlugin(eGrowingPains_Plugin))
        return;
    ItemManager::SetActivationAll(false, true, true);
    // The locator items are added after the call that sets the activation of all items, so that
    // call runs before these exist.
    ItemManager::AddAllLocatorItems(Hash("MISSION1_GrowingPains"), false);
    static_cast<GrowingPainsPlugin*>(mission->lpGetPlugin(eGrowingPains_Plugin))
        ->SetUpGameParams(kGrowingStartScale, kGrowingFinishScale, kGrowingLevels, kGrowingShrinkObject,
                          Hash("MISSION_gateway"));
}

// The plugin does the work.
void GrowingPains_Mission_Runtime(Mission*, MissionRule*) {}
