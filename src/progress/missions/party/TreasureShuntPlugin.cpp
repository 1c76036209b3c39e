/*
 * Places rings along the track, brings them back after they are taken, and keeps score of pickups
 * and bumps. UpdateState runs the timers first and then reads the step's messages: a pickup adds a
 * point, and a hard enough bump makes the first racer spill. Scores live in the mission's rule;
 * the plugin holds only the rings, their respawn timers and a lockout timer per racer.
 */
#include "progress/missions/party/TreasureShuntPlugin.h"

#include <algorithm>
#include <numbers>

#include "foundation/VornHash.h"
#include "foundation/maths/KoTrigLookup.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "platform/ConsoleArithmetic.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kTreasureRing = 0x212CA229; // "Ring"
// Stops the build if the number and the name ever drift apart.
static_assert(kTreasureRing == Hash("Ring"));
constexpr float kTreasureFirstDistance = 100.0f;
constexpr float kTreasureSpacing = 10.0f;
// A bump must be harder than this to spill treasure.
constexpr float kTreasureBumpStrength = 1.0f;

// Keeps loops and indexes inside the timer array even if the race reports more than kMaxRacers.
uint32_t TreasureRacers() { return std::min<uint32_t>(RaceHandler::GetNumRacers(), TreasureShuntPlugin::kMaxRacers); }

// Null for a missing racer or an id outside the racers counted, which UpdateState takes as a bump
// to ignore.
float* TreasureLockout(float (&timers)[TreasureShuntPlugin::kMaxRacers], const Racer* racer)
{
    return racer != nullptr && racer->m_uRacerID < TreasureRacers() ? &timers[racer->m_uRacerID] : nullptr;
}

} // namespace

void TreasureShuntPlugin::InitState()
{
    eType = eTreasureShunt_Plugin;
    ResetState();
    ItemManager::SetActivationAll(false, true, true);
    Mission* mission = Mission::Get();
    // The eight treasures stand at track distances 100, 110 and so on up to 170.
    for (uint32_t i = 0; mission != nullptr && i < kNumTreasures; ++i) {
        m_pTreasure[i] = mission->AddItemAtTrackPosition(
            kTreasureRing, kTreasureFirstDistance + kTreasureSpacing * static_cast<float>(i), true,
            Hash("item.Forest"), Hash("Ring"), KoVector3(0.0f, 0.0f, 0.0f), true);
        // A ring that could not be placed leaves a null slot, which UpdateState passes over.
        if (m_pTreasure[i] != nullptr) {
            m_pTreasure[i]->Set(Item::kUseExtraLongGroundCheckRay, true);
            MissionKind::HoldRespawnUntilActivated(*m_pTreasure[i]);
        }
        m_RespawnTimer[i] = kRespawnSeconds;
    }
}

// Clears only the lockouts; the treasures and their respawn timers stay as they are.
void TreasureShuntPlugin::ResetState()
{
    for (uint32_t i = 0; i < TreasureRacers(); ++i)
        m_TagLockoutTimer[i] = 0.0f;
}

void TreasureShuntPlugin::UpdateState()
{
    const float step = GameTime::ms_fLogicTime.v;
    for (uint32_t i = 0; i < kNumTreasures; ++i) {
        Item* treasure = m_pTreasure[i];
        // An active treasure's timer stands still; it runs down only while the ring is gone.
        if (treasure == nullptr || treasure->GetFlag(CollidableBody::kActive))
            continue;
        m_RespawnTimer[i] -= step;
        if (m_RespawnTimer[i] > 0.0f)
            continue;
        treasure->ChangeUpdateState(Item::kState_Activated, false, true, false);
        treasure->Set(Item::kUseExtraLongGroundCheckRay, true);
        treasure->ForceToGround(false, false, false, false);
        MissionKind::HoldRespawnUntilActivated(*treasure);
        // Refilled now, so the next pickup again waits the full 15 seconds.
        m_RespawnTimer[i] = kRespawnSeconds;
    }
    for (uint32_t i = 0; i < TreasureRacers(); ++i)
        if (m_TagLockoutTimer[i] > 0.0f)
            m_TagLockoutTimer[i] -= step;
    Mission* mission = Mission::Get();
    MissionRule* rule = mission != nullptr ? MissionKind::RuleOfType(*mission, kScoreType_TreasureShunt) : nullptr;
    // A rule is found only when there is a mission, so testing the rule also guards the mission
    // pointer.
    for (uint32_t m = 0; rule != nullptr && m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        if (message.eMessageType == RacerToRacerCollision && message.fdata > kTreasureBumpStrength) {
            Racer* a = Mission::AsRacer(message.lpdataA);
            float* lockA = TreasureLockout(m_TagLockoutTimer, a);
            float* lockB = TreasureLockout(m_TagLockoutTimer, Mission::AsRacer(message.lpdataB));
            // Either racer's lockout blocks the bump, and a spill locks both for 1.5 seconds. One
            // clash therefore costs one spill even if it is reported again with the two racers
            // swapped. A non-null lockA also proves that `a` is not null.
            if (lockA == nullptr || lockB == nullptr || *lockA > 0.0f || *lockB > 0.0f)
                continue;
            Spill(*a);
            *lockA = kTagLockout;
            *lockB = kTagLockout;
        } else if (message.eMessageType == CollectUniversal) {
            // The collected item is not looked at: each such message that names a racer is worth a
            // point.
            if (Racer* racer = Mission::AsRacer(message.lpdataA))
                rule->SetScore(racer, rule->fGetScore(racer) + 1.0f);
        }
    }
}

void TreasureShuntPlugin::Spill(Racer& racer)
{
    const Mission* mission = Mission::Get();
    MissionRule* rule = mission != nullptr ? MissionKind::RuleOfType(*mission, kScoreType_TreasureShunt) : nullptr;
    const float score = rule != nullptr ? rule->fGetScore(&racer) : 0.0f;
    if (score <= 0.0f)
        return;
    // Only whole points are spilled: a score of 3 puts down up to 3 rings, while 12 is held to 8
    // and leaves 4.
    const uint32_t n = std::min(FloatToU32(score), kMaxSpill);
    for (uint32_t k = 0; k < n; ++k) {
        Item* ring = ItemManager::GetNextInactiveItemOfSetupType(kTreasureRing, nullptr);
        if (ring == nullptr)
            continue;
        // Spreads the rings evenly round the racer: with n = 4 the angles are 0, 90, 180 and 270
        // degrees, so the first lies 15 units along +z and the second 15 along +x.
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
        ring->SetPosition(racer.m_vPosition +
                          KoVector3(kSpillRadius * KoSinLookup(a), 0.0f, kSpillRadius * KoCosLookup(a)));
        ring->ChangeUpdateState(Item::kState_Activated, false, false, true);
        MissionKind::HoldRespawnUntilActivated(*ring);
        ring->Set(Item::kForceLifeSpanCount, true);
        // Spilled rings get a limited life; the placed treasures are given none here.
        ring->m_fLifeSpanRemaining = kSpillLife;
    }
    rule->SetScore(&racer, score - static_cast<float>(n));
}
