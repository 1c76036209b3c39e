#include "progress/missions/party/Rule_CarSoccer.h"

#include <cmath>
#include <cstdlib>

#include "foundation/VornHash.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/party/CarSoccerPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

// The item set-ups whose touch gives possession.
constexpr uint32_t kSoccerHitables[] = {Hash("Ball")};
constexpr uint32_t kSoccerBallWords = 4;

bool SoccerIsHitable(uint32_t setup)
{
    for (uint32_t hash : kSoccerHitables)
        if (hash == setup)
            return true;
    return false;
}

// Mass, dynamic and static friction and restitution from the rule's first
// four words, each a whole number text; false, the set-up untouched, when
// a word is missing or not a number.
bool SoccerReadBall(MissionRule& rule, ItemSetup& ball)
{
    float values[kSoccerBallWords];
    for (uint32_t w = 0; w < kSoccerBallWords; ++w) {
        const char* word = rule.GetBlindDataValue(w);
        char* end = nullptr;
        values[w] = word != nullptr ? std::strtof(word, &end) : 0.0f;
        if (word == nullptr || end == word || *end != '\0' || !std::isfinite(values[w]))
            return false;
    }
    ball.m_fMass = KoFloatInVec(values[0]);
    ball.m_fDynamicFriction = KoFloatInVec(values[1]);
    ball.m_fStaticFriction = KoFloatInVec(values[2]);
    ball.m_fRestitution = KoFloatInVec(values[3]);
    return true;
}

CarSoccerPlugin* SoccerPlugin(const Mission& mission)
{
    return static_cast<CarSoccerPlugin*>(mission.lpGetPlugin(eCarSoccer_Plugin));
}

} // namespace

void CarSoccer_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_CarSoccer");
    if (!mission->AddPlugin(eCarSoccer_Plugin))
        return;
    ItemManager::SetActivationAll(false, true, true);
    ItemManager::AddAllLocatorItems(Hash("MISSION1_CarSoccer"), false);
    ItemSetup* ball = SetupManager::FindItemSetup(kSoccerHitables[0]);
    if (ball != nullptr && SoccerReadBall(*rule, *ball))
        SoccerPlugin(*mission)->SpawnBall();
}

void CarSoccer_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    CarSoccerPlugin* plugin = SoccerPlugin(*mission);
    Racer* racer = MissionKind::CurrentRacer(*mission);
    for (uint32_t m = 0; plugin != nullptr && m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        if (message.lpdataA == nullptr || message.lpdataB == nullptr)
            continue;
        if (message.eMessageType == GateHit)
            plugin->UpdateScore(static_cast<CollidableBody*>(message.lpdataB),
                                static_cast<CollidableBody*>(message.lpdataA), message.fdata);
        else if (message.eMessageType == RacerToBallCollision && racer != nullptr &&
                 Mission::AsRacer(message.lpdataA) == racer &&
                 SoccerIsHitable(MissionKind::ItemSetupHash(static_cast<const Item*>(message.lpdataB))))
            plugin->TakePossesion(racer);
    }
}
