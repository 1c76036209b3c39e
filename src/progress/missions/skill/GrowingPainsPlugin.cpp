/*
 * Runs a mission in which racers shrink one level for each shrink object collected and can finish
 * once no level is left. InitState builds the entries for the active racers and has to come first,
 * as SetUpGameParams and ResetState both go through ApplyParams, which sets those entries to the
 * starting size and places the object. UpdateState then reads the mission's messages, which start
 * a shrink, move the object or end the mission, and afterwards advances the shrinks under way.
 */
#include "progress/missions/skill/GrowingPainsPlugin.h"

#include "engine/debug/KoDebugPrims.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"

namespace {

void GrowingNotice(const Racer& racer, const char* text, uint32_t seconds)
{
    // The duration is passed in logic steps: at a rate of 30, 5 seconds become 150.
    RequestMissionInstruction(racer.m_uRacerID, Hash(text), seconds * GameTime::ms_uiLogicRate, 0xFFFFFFFFu, true);
}

} // namespace

void GrowingPainsPlugin::InitState()
{
    eType = eGrowingPains_Plugin;
    m_iNumRacers = static_cast<long>(MissionKind::NumActiveRacers());
    m_lpShrinkers = std::make_unique<ShrinkingRacer[]>(static_cast<size_t>(m_iNumRacers));
    // The index is the racer id; Shrinker relies on this to find an entry without a search.
    for (long i = 0; i < m_iNumRacers; ++i)
        m_lpShrinkers[i].m_lpRacer = MissionKind::RacerOfId(static_cast<uint32_t>(i));
}

void GrowingPainsPlugin::ResetState()
{
    ItemManager::SetActivationAll(false, true, true);
    ApplyParams();
}

void GrowingPainsPlugin::DestructState()
{
    m_lpShrinkers.reset();
    m_iNumRacers = 0;
}

void GrowingPainsPlugin::SetUpGameParams(float start, float finish, int levels, uint32_t shrinkObject, uint32_t)
{
    m_ftStartScale = start;
    m_ftFinishScale = finish;
    m_iGameLength = levels;
    m_uiShrinkObjectHash = shrinkObject;
    ApplyParams();
}

void GrowingPainsPlugin::ApplyParams()
{
    m_fShrinkTime = kShrinkSeconds;
    // From scale 2.0 to 0.5 over 3 levels, each shrink takes off 0.5. A length of 0 or less gives
    // no shrink instead of a division by zero.
    m_fShrinkAmount = m_iGameLength > 0 ? (m_ftStartScale - m_ftFinishScale) / static_cast<float>(m_iGameLength) : 0.0f;
    for (long i = 0; i < m_iNumRacers; ++i) {
        ShrinkingRacer& shrinker = m_lpShrinkers[i];
        shrinker.m_bShrinking = false;
        shrinker.m_ftSize = m_ftStartScale;
        shrinker.m_iLevel = static_cast<int>(m_iGameLength);
        ShowSize(shrinker);
    }
    Mission* mission = Mission::Get();
    // An object that exists already is kept, so calling this again adds no second one. Without a
    // mission, placing it is left to a later call.
    if (m_pShrinkItem != nullptr || mission == nullptr)
        return;
    const auto distance = static_cast<float>(RandGame.getRandMT_uint32_t() % kRespawnRange);
    m_pShrinkItem = mission->AddItemAtTrackPosition(m_uiShrinkObjectHash, distance, true, Hash("item.Forest"),
                                                    m_uiShrinkObjectHash, KoVector3(0.0f, 0.0f, 0.0f), true);
    if (m_pShrinkItem != nullptr)
        MissionKind::HoldRespawnUntilActivated(*m_pShrinkItem);
}

ShrinkingRacer* GrowingPainsPlugin::Shrinker(const Racer* racer) const
{
    // Null covers a missing racer, an id beyond the entries, and calls made before InitState or
    // after DestructState.
    return racer != nullptr && m_lpShrinkers != nullptr && racer->m_uRacerID < static_cast<uint32_t>(m_iNumRacers)
               ? &m_lpShrinkers[racer->m_uRacerID]
               : nullptr;
}

void GrowingPainsPlugin::Bite(Racer& racer)
{
    ShrinkingRacer* shrinker = Shrinker(&racer);
    // A bite during a running shrink is ignored and costs no level. The next shrink therefore
    // starts from a settled size, and the level never drops below 0 here.
    if (shrinker == nullptr || shrinker->m_bShrinking || shrinker->m_iLevel <= 0)
        return;
    shrinker->m_ftStartSize = shrinker->m_ftSize;
    shrinker->m_ftFinishSize = shrinker->m_ftSize - m_fShrinkAmount;
    shrinker->m_ftShrinkTime = m_fShrinkTime;
    shrinker->m_ftTimer = 0.000001f;
    shrinker->m_bShrinking = true;
    // The level drops as the shrink starts, so GetEndGateOpen already opens the exit at the last
    // bite, while the racer is still getting smaller.
    --shrinker->m_iLevel;
    GrowingNotice(racer, "SHRINKING", 5);
    if (shrinker->m_iLevel == 0)
        GrowingNotice(racer, "GO_TO_EXIT", 10);
}

void GrowingPainsPlugin::MoveShrinkObject()
{
    // Racers with no level left need no further object and are not sent looking for one.
    for (long i = 0; i < m_iNumRacers; ++i)
        if (m_lpShrinkers[i].m_lpRacer != nullptr && m_lpShrinkers[i].m_iLevel > 0)
            GrowingNotice(*m_lpShrinkers[i].m_lpRacer, "FIND_SHRINK_OBJ", 5);
    Item& item = *m_pShrinkItem;
    // An inactive item gets its respawn started by hand: the countdown time is set and the flag
    // holding respawns back is cleared before the countdown is switched on. An item that is active
    // again is only moved.
    if (!item.GetFlag(CollidableBody::kActive)) {
        item.m_fCurrentSpawnTime = kRespawnSeconds;
        item.Set(Item::kNoRespawnUntilActivate, false);
        item.Set(Item::kInRespawnCountdown, true);
    }
    // The remainder gives a whole distance from 0 to 199.
    const auto distance = static_cast<float>(RandGame.getRandMT_uint32_t() % kRespawnRange);
    MissionKind::PlaceDownRacingLine(item, distance, KoVector3(0.0f, 0.0f, 0.0f));
    item.ForceToGround(false, false, false, false);
    item.SetFlag(CollidableBody::kWasRepositionedThisFrame, true);
}

void GrowingPainsPlugin::UpdateState()
{
    Mission* mission = Mission::Get();
    // A missing mission skips the messages only; shrinks under way still advance below.
    for (uint32_t m = 0; mission != nullptr && m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        switch (message.eMessageType) {
        case CollectUniversal:
            if (Racer* racer = Mission::AsRacer(message.lpdataA);
                racer != nullptr && MissionKind::ItemSetupHash(static_cast<const Item*>(message.lpdataB)) ==
                                        m_uiShrinkObjectHash)
                Bite(*racer);
            break;
        case ItemDeactivated:
            // Matching against m_pShrinkItem also ensures it is not null, which MoveShrinkObject
            // needs because it dereferences the item unchecked.
            if (message.lpdataA != nullptr && message.lpdataA == m_pShrinkItem)
                MoveShrinkObject();
            break;
        // Both gate messages carry the racer in lpdataB, whereas CollectUniversal carries it in
        // lpdataA.
        case GateHit:
            if (Racer* racer = Mission::AsRacer(message.lpdataB); racer != nullptr && message.lpdataA != nullptr) {
                const ShrinkingRacer* shrinker = Shrinker(racer);
                // This leaves the switch, so a gate hit by a racer with levels left, or by one
                // without an entry, changes nothing.
                if (shrinker == nullptr || shrinker->m_iLevel > 0)
                    break;
                GrowingNotice(*racer, "ESCAPED", 10);
                Escaped(*mission, *racer);
                RaceHandler::SetGameResult(eResult_MissionComplete);
                MissionKind::PostMissionMessage(*mission, MissionOver);
            }
            break;
        case GateClosedHit:
            if (const Racer* racer = Mission::AsRacer(message.lpdataB))
                GrowingNotice(*racer, "TOO_BIG_TO_EXIT", 5);
            break;
        default: break;
        }
    }
    for (long i = 0; i < m_iNumRacers; ++i) {
        ShrinkingRacer& shrinker = m_lpShrinkers[i];
        if (!shrinker.m_bShrinking)
            continue;
        // The timer is clamped before the size is worked out, so the last step lands on the finish
        // size instead of going past it. Clearing the flag here still lets this pass show that
        // final size.
        if (shrinker.m_ftTimer > shrinker.m_ftShrinkTime) {
            shrinker.m_ftTimer = shrinker.m_ftShrinkTime;
            shrinker.m_bShrinking = false;
        }
        // Halfway through a 2.5 second shrink from 2.0 to 1.5, the timer is 1.25 and the size
        // 1.75. The divisor is above 0 because Bite copies it from m_fShrinkTime, which
        // ApplyParams sets to kShrinkSeconds.
        shrinker.m_ftSize = shrinker.m_ftStartSize + (shrinker.m_ftFinishSize - shrinker.m_ftStartSize) *
                                                         shrinker.m_ftTimer / shrinker.m_ftShrinkTime;
        shrinker.m_ftTimer += GameTime::ms_fLogicTime.v;
        ShowSize(shrinker);
    }
}

// The kind keeps no score of its own, so without this a racer that
// escaped would be graded as one that never did: the escape earns the
// top grade.
void GrowingPainsPlugin::Escaped(const Mission& mission, const Racer& racer)
{
    if (MissionRule* rule = MissionKind::RuleOfType(mission, kScoreType_GrowingPains))
        rule->SetScore(&racer, MissionKind::Threshold(*rule, RANK_AAA));
}

void GrowingPainsPlugin::ShowSize(const ShrinkingRacer& shrinker)
{
    if (shrinker.m_lpRacer == nullptr)
        return;
    if (shrinker.m_lpRacer->m_pRenderComponent != nullptr)
        shrinker.m_lpRacer->m_pRenderComponent->SetModelScale(shrinker.m_ftSize);
    // The hull takes the same scale as the model, so that collisions fit what is drawn; it is set
    // even when there is no render component.
    shrinker.m_lpRacer->SetHullScale(shrinker.m_ftSize);
}

bool GrowingPainsPlugin::GetEndGateOpen(uint32_t racer) const
{
    // With no entries, or an id beyond them, the exit counts as closed.
    return m_lpShrinkers != nullptr && racer < static_cast<uint32_t>(m_iNumRacers) && m_lpShrinkers[racer].m_iLevel <= 0;
}

float GrowingPainsPlugin::GetCurrentScale(const Racer* racer) const
{
    const ShrinkingRacer* shrinker = Shrinker(racer);
    // 0 stands for a racer without an entry.
    return shrinker != nullptr ? shrinker->m_ftSize : 0.0f;
}

void GrowingPainsPlugin::DebugRender(int, int)
{
    for (long i = 0; i < m_iNumRacers; ++i) {
        const ShrinkingRacer& shrinker = m_lpShrinkers[i];
        if (shrinker.m_lpRacer == nullptr)
            continue;
        const KoVector3& at = shrinker.m_lpRacer->m_vPosition;
        // Red marks a racer whose bite would be ignored: the same two tests as in Bite.
        const bool red = shrinker.m_bShrinking || shrinker.m_iLevel <= 0;
        Debug_DrawSphere3d(at.x, at.y, at.z, shrinker.m_ftSize, red ? 0xFF0000FFu : 0x00FF00FFu);
    }
}
