// What the mission itself does with the messages of a step.
#include "progress/missions/Mission.h"

#include <cstdlib>

#include "items/gadgets/RacerGadgets.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSheet.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/formats/ExcelData.h"

namespace {

// The racer effect the intro's start begins: the last of its set.
constexpr uint32_t kMissionStartEffect = Racer::kNumEffectEvents - 1;
// The infinite weapon when the sheet names none: "Gadget_Bullit_Single".
constexpr uint32_t kDefaultWeapon = 0x84418B5F;

} // namespace

// Messages are handled in stack order and are not removed here. FinishEveryone passes over racers
// that have already finished, so a later MissionOver does not change how they ended.
void Mission::CheckMissionMessages()
{
    for (uint32_t m = 0; m < iNumMessages; ++m) {
        const MissionMessage& message = MessageStack[m];
        switch (message.eMessageType) {
        case RacerToWorldCollision:
            // Wall hits cost score only while bPunishCollision is set, and traffic cars are
            // exempt.
            if (Racer* racer = bPunishCollision ? AsRacer(message.lpdataA) : nullptr; racer != nullptr &&
                                                                                    !racer->m_bIsTraffic)
                PunishWallHit(*racer, message.fdata);
            break;
        case MissionFailed:
            FinishEveryone(eFinish_Eliminated);
            break;
        case MissionOver:
            FinishEveryone(eFinish_Complete);
            break;
        case MissionIntroStart:
            // The score object is shown even when the message carries no racer to start.
            ShowScoreObject(lpGetScoreType());
            if (Racer* racer = AsRacer(message.lpdataA))
                StartRacerMission(*racer);
            break;
        default:
            break;
        }
    }
}

// Charges the hit to every rule, each by its own thresholds. With the racer's grade at 600, the
// next better one at 800 and an amount of 0.5, the hit costs 100 points.
void Mission::PunishWallHit(Racer& racer, float amount)
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(&racer);
    if (info == nullptr)
        return;
    // A rank beyond E counts as E, which keeps the index inside the threshold array.
    const uint32_t rank = info->m_uMissionRank < RANK_E ? info->m_uMissionRank : RANK_E;
    for (uint32_t r = 0; r < iNumRules; ++r) {
        MissionRule& rule = *Rules[r];
        // A hit costs the width of the racer's grade band, towards E.
        const int32_t base = rule.m_pRankScoreArray[rank];
        // The best grade has no better neighbour; measured against itself its width is 0, so a hit
        // there costs nothing.
        const int32_t prev = rank > 0 ? rule.m_pRankScoreArray[rank - 1] : base;
        // Subtracting as unsigned wraps where a signed subtraction could overflow, which is
        // undefined.
        const int32_t width = static_cast<int32_t>(static_cast<uint32_t>(prev) - static_cast<uint32_t>(base));
        float penalty = static_cast<float>(std::llabs(width)) * amount;
        // The sign makes the score worse either way: points are taken off, but for times of 80
        // against a better 70 an amount of 0.5 adds 5.
        if (base < prev)
            penalty = -penalty;
        rule.SetScore(&racer, rule.fGetScore(&racer) + penalty);
    }
}

void Mission::FinishEveryone(uint32_t reason)
{
    // A network race's finishes come from the host.
    if (RaceHandler::GetGameType() == kGameType_NetworkRace)
        return;
    const RaceManager* race = RaceManager::s_pInstance;
    const uint32_t active = race != nullptr ? race->GetNumActiveRacers() : 0;
    for (uint32_t i = 0; i < active; ++i) {
        Racer* racer = race->GetRacer(i);
        if (racer == nullptr || RaceHandler::GetIsFinished(racer))
            continue;
        EnterFinisher(*racer, static_cast<eFinishReason>(reason));
        lpLastEliminated = racer;
    }
}

// Reached from the intro's start message and, in arenas, from OnStartHud. It runs once per racer,
// yet bUpdateRules and the start flag belong to the whole mission, so the first racer's call
// already switches them.
void Mission::StartRacerMission(Racer& racer)
{
    if (racer.m_effectEvents[kMissionStartEffect] != nullptr)
        RacerRaceServices::Get().BeginEffectEvent(racer.m_effectEvents[kMissionStartEffect], false);
    bUpdateRules = true;
    // The infinite default weapon of the mission's sheet, when it has one.
    if (const Column* column = MissionSheet::MissionColumn("MissionParams")) {
        const float reload = column->GetFloat("ReloadTime", 0.0f);
        const uint32_t weapon = column->GetUint("DefaultWeapon", 0);
        // The reload time decides whether there is an infinite weapon at all; a weapon named
        // without one is ignored.
        if (reload > 0.0f) {
            RacerGadgets::AddGadgetsInfinite(racer, weapon != 0 ? weapon : kDefaultWeapon, reload);
            racer.m_bOnGadgetPickupNewOverridesOld = true;
        }
    }
    RemoveStartLine();
}
