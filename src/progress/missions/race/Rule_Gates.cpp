/*
 * Runs a gate mission from the message queue: each step walks the messages of the current human
 * racer and either switches which gates count for it or scores a gate it hit. The mode is kept in
 * the racer's GatesRacer record, so it outlasts the step and governs later hits until another
 * message changes it. Messages are taken in queue order, so a switch already applies to a hit
 * behind it in the same step. Startup must have added the plugin, or the runtime handles nothing.
 */
#include "progress/missions/race/Rule_Gates.h"

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/race/GatesPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "racer/Racer.h"

namespace {

// The race's own groups a gate mission puts away.
constexpr uint32_t kGatesHiddenGroups[] = {Hash("RACE_Gadgets"), Hash("RACE_Checkpoints"), Hash("RACE_Baddies"),
                                           Hash("RACE_CameoTrackObject")};
// The world effect a counted gate plays.
constexpr uint32_t kGatesHitEffect = 12;
// Shown to every view.
constexpr uint32_t kGatesAllViews = 100;

// The model trees of each colour's gates.
struct GatesColour {
    uint32_t mode;
    uint32_t trees[2];
};
// A gate matches its colour by either hash. Yellow lists one name twice, so the two-slot test
// needs no special case for it.
constexpr GatesColour kGatesColours[] = {
    {GatesRacer::kRed, {0x6E4B3043, Hash("Mission_Gate_Red")}},
    {GatesRacer::kBlue, {0x37F79D67, Hash("Mission_Gate_Blue")}},
    {GatesRacer::kGreen, {0x49EA1EB6, Hash("Mission_Gate_Green")}},
    {GatesRacer::kYellow, {Hash("Mission_Gate_Yellow"), Hash("Mission_Gate_Yellow")}},
};

// What a begin message sets: the mode and the instruction shown.
struct GatesBegin {
    uint32_t message;
    uint32_t mode;
    const char* instruction; // null: none
};
// The ordered begins have no row here because they need a run built from their trigger as well as
// a mode.
constexpr GatesBegin kGatesBegins[] = {
    {DriveRedGatesBegin, GatesRacer::kRed, "DRIVE_THRU_RED"},
    {DriveGreenGatesBegin, GatesRacer::kGreen, "DRIVE_THRU_GREEN"},
    {DriveBlueGatesBegin, GatesRacer::kBlue, "DRIVE_THRU_BLUE"},
    {DriveYellowGatesBegin, GatesRacer::kYellow, "DRIVE_THRU_YELLOW"},
    {NormalScoringGates, GatesRacer::kNormal, nullptr},
};
// The colours a random begin draws from, by draw.
constexpr uint32_t kGatesRandomBegins[] = {DriveRedGatesBegin, DriveYellowGatesBegin, DriveBlueGatesBegin};

void GatesNotice(const char* text) { RequestMissionInstruction(kGatesAllViews, Hash(text), 120, 0xFFFFFFFFu, true); }

// A message that matches no row changes nothing, so the runtime can pass on the types it has no
// case for, such as GateBoundaryHit.
void GatesBeginMode(GatesRacer& record, uint32_t message)
{
    for (const GatesBegin& begin : kGatesBegins)
        if (begin.message == message) {
            if (begin.instruction != nullptr)
                GatesNotice(begin.instruction);
            record.SetGateFlags(begin.mode);
        }
}

// Whether the gate counts in the record's mode.
bool GatesCounts(const GatesRacer& record, const Item& gate)
{
    // The normal bit is tested first and admits any gate, whatever other bits are set. A flag of 0
    // passes all the tests and ends in false.
    if ((record.m_uGatesFlag & GatesRacer::kNormal) != 0)
        return true;
    if ((record.m_uGatesFlag & GatesRacer::kOrdered) != 0)
        return MissionKind::LocatorIndex(&gate) == record.m_NextGateInfo;
    // The first colour bit found in table order decides alone: with red and blue both set, a blue
    // gate would be refused.
    for (const GatesColour& colour : kGatesColours)
        if ((record.m_uGatesFlag & colour.mode) != 0)
            return gate.m_uModelTreeNameHash == colour.trees[0] || gate.m_uModelTreeNameHash == colour.trees[1];
    return false;
}

// The value shown by the gate's model is added to the racer's present score, so a gate worth 10
// takes 50 to 60. A gate that does not count gives no effect, score or hit.
void GatesScore(MissionRule& rule, GatesPlugin& plugin, GatesRacer& record, Racer& racer, Item& gate)
{
    if (!GatesCounts(record, gate))
        return;
    DebugTTYPrint(tty::kGame, "start gate particle effect! \n ");
    MissionKind::SpawnWorldEffectAt(kGatesHitEffect, gate.m_vPosition);
    rule.SetScore(&racer, rule.fGetScore(&racer) + static_cast<float>(GatesPlugin::GetGatesScore(&gate)));
    plugin.AddGateHit(&racer);
    if ((record.m_uGatesFlag & GatesRacer::kOrdered) == 0)
        return;
    // In an ordered run, passing gate 4 puts out 4, makes 5 the only index that counts and lights
    // 5. The run therefore relies on consecutive locator indices: with a gap in them, no later
    // gate would match.
    const uint32_t index = MissionKind::LocatorIndex(&gate);
    record.m_GatesSection.DeActivateGate(static_cast<int>(index));
    plugin.m_bStartFinishTimer = true;
    record.m_NextGateInfo = index + 1;
    record.m_GatesSection.ActivateGate(static_cast<int>(index + 1));
}

} // namespace

void Gates_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    for (uint32_t group : kGatesHiddenGroups)
        ItemManager::ActivateAllItemsInLocatorGroup(group, false, false, true, true);
    rule->MissionRule_SetupRuleRanks("kScoreType_Gates");
    mission->AddPlugin(eGates_Plugin);
    // The score starts from E's threshold, not from 0, and the gates add to that.
    if (Racer* racer = MissionKind::CurrentRacer(*mission))
        rule->SetScore(racer, MissionKind::Threshold(*rule, RANK_E));
}

void Gates_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<GatesPlugin*>(mission->lpGetPlugin(eGates_Plugin));
    for (uint32_t m = 0; plugin != nullptr && m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        // A gate hit names its racer second; the switches first.
        const bool hit = message.eMessageType == GateHit || message.eMessageType == GateBoundaryHit;
        // In a hit lpdataA is the gate itself, so the racer must be picked by message type;
        // otherwise an Item would be read as a Racer.
        Racer* racer = Mission::AsRacer(hit ? message.lpdataB : message.lpdataA);
        // Computer racers and racers other than the mission's current one are passed over, so a
        // hit is not counted in another racer's turn.
        if (racer == nullptr || !racer->IsControlType_Human() || racer->m_uRacerID != mission->iMissionRacerID)
            continue;
        GatesRacer* record = plugin->GetGateRacer(racer);
        if (record == nullptr)
            continue;
        switch (message.eMessageType) {
        case GateHit:
            if (message.lpdataA != nullptr)
                GatesScore(*rule, *plugin, *record, *racer, *static_cast<Item*>(message.lpdataA));
            break;
        case OrderedGatesBegin:
        case ArenaOrderedGates:
            // A begin that arrives during an ordered run is ignored, so crossing a start trigger
            // again neither rebuilds the run nor repeats the notice.
            if ((record->m_uGatesFlag & GatesRacer::kOrdered) == 0) {
                GatesNotice("DRIVE THRU THE HILIGHTED GATES");
                record->PopulateGatesSection(static_cast<Item*>(message.lpdataB),
                                             message.eMessageType == ArenaOrderedGates);
                record->SetGateFlags(GatesRacer::kOrdered);
            }
            break;
        case DriveRandomColouredGatesBegin:
            // The remainder is 0, 1 or 2 and picks red, yellow or blue; green is not drawn. The
            // divisor has to follow the length of the array.
            GatesBeginMode(*record, kGatesRandomBegins[RandGame.getRandMT_uint32_t() % 3]);
            break;
        case OrderedGatesEnd:
        case DriveRedGatesEnd:
        case DriveGreenGatesEnd:
        case DriveBlueGatesEnd:
        case DriveYellowGatesEnd:
            // Every end message takes this path whichever mode was running: the run is forgotten
            // and the mode becomes 0, under which no gate counts until a begin or
            // NormalScoringGates arrives.
            record->m_GatesSection.ResetGatesSection();
            record->SetGateFlags(0);
            break;
        case RespotOutOfLevel: plugin->m_bStartFinishTimer = true; break;
        default: GatesBeginMode(*record, message.eMessageType); break;
        }
    }
}
