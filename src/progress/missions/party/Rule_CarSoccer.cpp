/*
 * Connects the car soccer rule to its plugin. Start-up adds the plugin, brings in the locator
 * items and writes the rule's ball values into the item set-up before the ball is spawned. At run
 * time the mission's messages are passed on in their order: gate hits go to the plugin's score and
 * ball touches to its possession. A touch that comes before a gate hit in the list is therefore
 * known when the goal is counted.
 */
#include "progress/missions/party/Rule_CarSoccer.h"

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

// The ball's mass, dynamic and static friction and restitution from the
// rule's first four words, each in the range the ball's body needs (a mass
// of 0 or below has no motion); a word out of range keeps the set-up's own
// value, with a line. False, the set-up untouched, without the four words.
bool SoccerReadBall(MissionRule& rule, ItemSetup& ball)
{
    struct BallWord {
        KoFloatInVec ItemSetup::*field;
        float lo, hi;
    };
    // Row w is filled from the rule's word w, so the order of the rows is the order of the data.
    static constexpr BallWord kWords[kSoccerBallWords] = {
        {&ItemSetup::m_fMass, 0.001f, 10000.0f},
        {&ItemSetup::m_fDynamicFriction, 0.0f, 10.0f},
        {&ItemSetup::m_fStaticFriction, 0.0f, 10.0f},
        {&ItemSetup::m_fRestitution, 0.0f, 1.0f},
    };
    if (rule.GetBlindDataCount() < kSoccerBallWords)
        return false;
    for (uint32_t w = 0; w < kSoccerBallWords; ++w) {
        float value = 0.0f;
        // The words are judged one by one: if only the friction of row 1 is out of range, the
        // other three are still written.
        if (MissionKind::BlindNumber(rule, w, kWords[w].lo, kWords[w].hi, &value))
            ball.*kWords[w].field = KoFloatInVec(value);
    }
    return true;
}

// The cast is unchecked and relies on the plugin type matching the class.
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
    // Without the plugin nothing else is set up, which also makes the use of SoccerPlugin below
    // valid.
    if (!mission->AddPlugin(eCarSoccer_Plugin))
        return;
    ItemManager::SetActivationAll(false, true, true);
    ItemManager::AddAllLocatorItems(Hash("MISSION1_CarSoccer"), false);
    // The first hitable is also the ball that is spawned, so a new entry belongs after it.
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
        // Both branches use both pointers, so a message lacking either is passed over.
        if (message.lpdataA == nullptr || message.lpdataB == nullptr)
            continue;
        // Tested without regard to the current racer, so goals count even when there is none. The
        // message's second body is passed first.
        if (message.eMessageType == GateHit)
            plugin->UpdateScore(static_cast<CollidableBody*>(message.lpdataB),
                                static_cast<CollidableBody*>(message.lpdataA), message.fdata);
        else if (message.eMessageType == RacerToBallCollision && racer != nullptr &&
                 Mission::AsRacer(message.lpdataA) == racer &&
                 SoccerIsHitable(MissionKind::ItemSetupHash(static_cast<const Item*>(message.lpdataB))))
            plugin->TakePossesion(racer);
    }
}
