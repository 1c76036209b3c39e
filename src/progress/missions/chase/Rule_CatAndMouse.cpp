/*
 * Lays cheese round the lap at start-up and turns race messages into plugin calls at runtime. The
 * runtime works for one racer at a time and takes up only messages that name that racer: bumps go
 * to the plugin to settle the racers' roles, collected cheese goes to it for scoring. Each cheese
 * collected is followed by a new one near the collector, which keeps the number out steady.
 */
#include "progress/missions/chase/Rule_CatAndMouse.h"

#include <cstdlib>

#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/chase/CatAndMousePlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "track/nav/NavData.h"

namespace {

// The item set-ups that count as cheese.
constexpr uint32_t kCatMouseCollectibles[] = {Hash("Cheese")};

bool CatMouseIsCheese(uint32_t setup)
{
    for (uint32_t hash : kCatMouseCollectibles)
        if (hash == setup)
            return true;
    return false;
}

// The number of cheese items the rule asks for (word 0); none below 1.
int CatMouseCheeseCount(MissionRule& rule) { return MissionKind::BlindWhole(rule, 0, 0, MissionKind::kMaxBlindItems, 0); }

// Without navigation data the lap is 0 long, so every distance worked out from it shrinks to a
// single point.
float CatMouseLap()
{
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    return nav != nullptr ? nav->m_fTotalTrackDist : 0.0f;
}

float CatMouseDraw(float lo, float hi) { return lo + (hi - lo) * RandGame.getRandMT_float(); }

CatAndMousePlugin* CatMousePlugin(const Mission& mission)
{
    return static_cast<CatAndMousePlugin*>(mission.lpGetPlugin(eCatAndMouse_Plugin));
}

// A new cheese within half a slice of the lap either side of the racer.
void CatMouseLayNear(MissionRule& rule, Racer& racer)
{
    const int n = CatMouseCheeseCount(rule);
    if (n <= 0)
        return;
    // With a lap of 1000 and 5 cheeses a slice is 200 and half of it 100, so a racer at 350 gets
    // its new cheese between 250 and 450. Near the start line the drawn distance can be below 0 or
    // past the lap, and it is handed on as drawn.
    const float half = CatMouseLap() / static_cast<float>(n) * 0.5f;
    const float d = racer.m_pControl != nullptr ? racer.m_pControl->m_RacingLineTracker.GetTrackDist() : 0.0f;
    CatAndMousePlugin::LayCheese(CatMouseDraw(d - half, d + half));
}

} // namespace

void CatAndMouse_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_CatAndMouse");
    // When the plugin is not added, the items are left as they are and no cheese is laid.
    if (!mission->AddPlugin(eCatAndMouse_Plugin))
        return;
    ItemManager::SetActivationAll(false, true, true);
    ItemManager::AddAllLocatorItems(Hash("MISSION1_CatAndMouse"), false);
    // One cheese in each slice of the lap cut into n + 1, the first slice
    // from the start line.
    const int n = CatMouseCheeseCount(*rule);
    // With a lap of 1200 and 5 cheeses a slice is 200: the cheeses fall in 0 to 200, 200 to 400
    // and so on up to 1000, and the last slice before the line stays empty.
    const float slice = n > 0 ? CatMouseLap() / static_cast<float>(n + 1) : 0.0f;
    for (int k = 0; k < n; ++k)
        CatAndMousePlugin::LayCheese(CatMouseDraw(slice * static_cast<float>(k), slice * static_cast<float>(k + 1)));
}

void CatAndMouse_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    CatAndMousePlugin* plugin = CatMousePlugin(*mission);
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (plugin == nullptr || racer == nullptr)
        return;
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        // A bump names two racers and passes this test in the call of either, so the plugin can
        // get the same pair twice in a step, in the same order.
        if (message.eMessageType == RacerToRacerCollision &&
            (Mission::AsRacer(message.lpdataA) == racer || Mission::AsRacer(message.lpdataB) == racer))
            plugin->UpdateRacerType(Mission::AsRacer(message.lpdataA), Mission::AsRacer(message.lpdataB));
        else if (message.eMessageType == CollectUniversal && message.lpdataB != nullptr &&
                 Mission::AsRacer(message.lpdataA) == racer &&
                 CatMouseIsCheese(MissionKind::ItemSetupHash(static_cast<const Item*>(message.lpdataB)))) {
            plugin->UpdateScore(racer, message.fdata);
            CatMouseLayNear(*rule, *racer);
        }
    }
}
