// The race's deterministic gameplay events: the object and event managers
// it owns, and what each event does when the event manager delivers it, at
// once (instant) and at the step every console applies it (scheduled).
#include "race/manager/RaceManager.h"

#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/random/MTRandom.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManagerOffline.h"
#include "framework/determinism/DeterministicObjectManager.h"
#include "framework/determinism/GameplayEvents.h"
#include "framework/determinism/NetworkChangeNavLineEvent.h"
#include "framework/determinism/NetworkRacerPerformActionEvent.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceItemServices.h"
#include "race/handler/RaceNetServices.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"

namespace {

// Collision objects of this physics type respawn (pickup boxes).
constexpr uint32_t kRespawningPhysObjectType = 0x40;

CollidableUniqueID IdOf(uint16_t packed)
{
    CollidableUniqueID id;
    id.collidableUID = packed;
    return id;
}

bool IsItem(const CollidableBody* body) { return body != nullptr && body->m_eCollidableBodyType == kTypeItem; }

Racer* AsRacer(CollidableBody* body)
{
    return body != nullptr && body->m_eCollidableBodyType == kTypeRacer ? static_cast<Racer*>(static_cast<RacerBody*>(body))
                                                                        : nullptr;
}

// The invulnerability bit an attack boost's collision sets for its response.
constexpr uint32_t kAttackProtection = 0x1;

uint32_t PhysObjectType(const EmCollisionObject* object)
{
    return object != nullptr && object->m_pSetupObj != nullptr ? object->m_pSetupObj->m_uPhysObjectType : 0u;
}

} // namespace

// A race in a running match applies its events in lock step with the other
// consoles; any other race applies them at once.
void RaceManager::CreateObjectManager()
{
    m_pObjectManager = std::make_unique<DeterministicObjectManager>(false);
    m_pEventFactory = std::make_unique<DeterministicEventFactory>();
    m_pEventManager = RaceNetServices::Get().CreateEventManager(m_pEventFactory.get(), &RecvEventCallback, this);
    if (m_pEventManager == nullptr)
        m_pEventManager =
            std::make_unique<DeterministicEventManagerOffline>(m_pEventFactory.get(), &RecvEventCallback, this);
}

void RaceManager::InitObjectManager()
{
    if (m_pObjectManager == nullptr)
        return;
    // Online, every console draws what follows from the turn's shared seed.
    RaceNetServices& net = RaceNetServices::Get();
    if (net.IsMatchUp())
        RandGame.initRandMT(net.GetRandomSeed());
    m_pObjectManager->Init(static_cast<int>(RandGame.getRandMT_uint32_t()));
    RaceItemServices::Get().SeedSetupRandom(RandGame.getRandMT_uint32_t());
    // The online grid order's seed is the shared one; drawn offline too, so
    // that the game's later draws are the same whichever kind of race it is.
    const uint32_t gridSeed = RandGame.getRandMT_uint32_t();
    m_randNetGrid.SetSeed(net.IsMatchUp() ? static_cast<int>(net.GetRandomSeed()) : static_cast<int>(gridSeed));
}

void RaceManager::ResetObjectManager()
{
    if (m_pObjectManager != nullptr)
        m_pObjectManager->Reset();
    if (m_pEventManager != nullptr)
        m_pEventManager->Reset();
}

void RaceManager::RecvEventCallback(Determinism::EventCallbackType callbackType, const DeterministicEvent* event, const NetId&, const void*)
{
    if (s_pInstance == nullptr)
        return;
    if (callbackType == Determinism::EVENT_CALLBACK_SYNCHRONISING)
        s_pInstance->RecvInstantEvent(event);
    else if (callbackType == Determinism::EVENT_CALLBACK_SYNCHRONISED)
        s_pInstance->RecvScheduledEvent(event);
}

void RaceManager::RecvInstantEvent(const DeterministicEvent* event)
{
    if (event == nullptr || RaceHandler::GetCurrentState() == STATE_NetRace_Podium)
        return;
    switch (event->GetType()) {
    case Determinism::EVENT_COLLIDED: {
        const auto& e = static_cast<const NetworkCollidedEvent&>(*event);
        OnReceiveEventCollidedInstant(IdOf(e.m_collidableID1), e.m_uCollisionObjectIndex1, IdOf(e.m_collidableID2),
                                      e.m_uCollisionObjectIndex2, e.m_bInvulnerableFromRespot,
                                      e.m_bInvulnerableJoltBoost, e.m_bInvulnerableAttackBoost);
        break;
    }
    case Determinism::EVENT_ACTIVATE_TRIGGER: {
        const auto& e = static_cast<const NetworkActivateTriggerEvent&>(*event);
        OnReceiveEventActivateTriggerInstant(IdOf(e.m_triggerItemID), IdOf(e.m_triggeredByID));
        break;
    }
    case Determinism::EVENT_ITEM_CHANGE_TARGET_RACER: {
        const auto& e = static_cast<const NetworkItemChangeTargetRacerEvent&>(*event);
        if (CollidableBody* item = FindCollidableBodyFromUniqueID(IdOf(e.m_itemID)); IsItem(item))
            RaceItemServices::Get().ChangeTargetRacer(*item, IdOf(e.m_targetID), e.m_bExpire);
        break;
    }
    case Determinism::EVENT_ITEM_CHANGE_TARGET_ITEM: {
        const auto& e = static_cast<const NetworkItemChangeTargetItemEvent&>(*event);
        if (CollidableBody* item = FindCollidableBodyFromUniqueID(IdOf(e.m_itemID)); IsItem(item))
            RaceItemServices::Get().ChangeTargetItem(*item, IdOf(e.m_targetID));
        break;
    }
    case Determinism::EVENT_RACER_FINISHED: {
        const auto& e = static_cast<const NetworkRacerFinishedEvent&>(*event);
        // A record naming no racer, or a place past the racers, is dropped.
        Racer* racer = e.m_uRacerID < m_uNumActiveRacers ? GetRacer(e.m_uRacerID) : nullptr;
        if (racer == nullptr || racer->m_bReceivedArbitratedRaceResults || e.m_uiFinishPosition >= m_uNumActiveRacers)
            break;
        if (RacerInfo* info = RaceHandler::GetRacerInfo(e.m_uRacerID)) {
            info->m_uTotalTimeForCompletedLaps = e.m_uiTotalRaceTime;
            info->m_uCurrentPosition = e.m_uiFinishPosition;
        }
        racer->m_bReceivedRaceResults = true;
        const auto reason = static_cast<eFinishReason>(e.m_uiReasonForFinish);
        if (!RaceHandler::GetIsFinished(racer))
            RaceHandler::AddFinisher(e.m_uRacerID, reason);
        else
            RaceHandler::SetReasonForFinishing(racer, reason);
        break;
    }
    case Determinism::EVENT_ARBITRATE_RESULTS: {
        const auto& e = static_cast<const NetworkArbitrateResultsEvent&>(*event);
        const uint32_t count = m_uNumActiveRacers < NetworkArbitrateResultsEvent::kMaxRacers
                                   ? m_uNumActiveRacers
                                   : NetworkArbitrateResultsEvent::kMaxRacers;
        for (uint32_t i = 0; i < count; ++i) {
            // Entries naming no racer or a place past the racers are dropped:
            // the place indexes the finishers and the points table.
            if (e.m_uRacerID[i] >= m_uNumActiveRacers || e.m_uFinishPosition[i] >= m_uNumActiveRacers)
                continue;
            Racer* racer = GetRacer(e.m_uRacerID[i]);
            if (RacerInfo* info = RaceHandler::GetRacerInfo(e.m_uRacerID[i]); racer != nullptr && info != nullptr) {
                info->m_uTotalTimeForCompletedLaps = e.m_uiTotalRaceTime[i];
                info->m_uCurrentPosition = e.m_uFinishPosition[i];
                racer->m_bReceivedArbitratedRaceResults = true;
            }
            RaceHandler::PokeFinisherData(static_cast<uint8_t>(e.m_uFinishPosition[i]), e.m_uRacerID[i],
                                          static_cast<eFinishReason>(e.m_uReasonForFinish[i]));
        }
        RaceHandler::SortFinalPositions();
        break;
    }
    case Determinism::EVENT_ITEM_PICKUP:
    case Determinism::EVENT_RACER_ACTIVATE_ITEM:
    case Determinism::EVENT_RACER_ACTIVATE_BAD_ITEM: {
        // Both classes name their racer first; an id past the racers is
        // dropped.
        const uint32_t id = event->GetType() == Determinism::EVENT_ITEM_PICKUP
                                ? static_cast<const NetworkItemPickupEvent&>(*event).m_uRacerID
                                : static_cast<const NetworkItemActivateEvent&>(*event).m_uRacerID;
        if (Racer* racer = id < m_uNumActiveRacers ? GetRacer(id) : nullptr)
            RaceItemServices::Get().ReceiveGadgetEvent(*racer, *event);
        break;
    }
    case Determinism::EVENT_RACEROWNEDITEM_ACTIVATE_ITEM:
    case Determinism::EVENT_ITEM_ACTIVATE_ITEM:
        RaceItemServices::Get().ReceiveItemLaunchEvent(*event);
        break;
    case Determinism::EVENT_CHANGE_NAV_LINE: {
        const auto& e = static_cast<const NetworkChangeNavLineEvent&>(*event);
        if (Racer* racer = RemoteRacer(e.m_uRacerID))
            racer->OnReceiveEventChangeNavLine(e.m_uNavLineIndex);
        break;
    }
    case Determinism::EVENT_RACER_ACTION_FLIP_OUT:
    case Determinism::EVENT_RACER_ACTION_SPIN_OUT:
    case Determinism::EVENT_RACER_ACTION_RESPOT:
        if (Racer* racer = RemoteRacer(static_cast<const NetworkRacerPerformActionEvent&>(*event).m_uRacerID))
            racer->OnReceiveActionEvent(event->GetType());
        break;
    default:
        // Bomb and door events come with the items and the online layer.
        break;
    }
}

// The sender has applied its racer's own change already: only the copies of
// the racer on the other consoles take it from the event.
Racer* RaceManager::RemoteRacer(uint32_t id) const
{
    Racer* racer = id < m_uNumActiveRacers ? GetRacer(id) : nullptr;
    return racer != nullptr && !racer->IsLocalControl() ? racer : nullptr;
}

void RaceManager::RecvScheduledEvent(const DeterministicEvent* event)
{
    if (event == nullptr || RaceHandler::GetCurrentState() == STATE_NetRace_Podium)
        return;
    if (event->GetType() == Determinism::EVENT_COLLIDED) {
        const auto& e = static_cast<const NetworkCollidedEvent&>(*event);
        OnReceiveEventCollidedScheduled(IdOf(e.m_collidableID1), e.m_uCollisionObjectIndex1, IdOf(e.m_collidableID2),
                                        e.m_uCollisionObjectIndex2, e.m_uRandSeed);
    } else if (event->GetType() == Determinism::EVENT_ACTIVATE_TRIGGER) {
        const auto& e = static_cast<const NetworkActivateTriggerEvent&>(*event);
        OnReceiveEventActivateTriggerScheduled(IdOf(e.m_triggerItemID), IdOf(e.m_triggeredByID));
    }
}

void RaceManager::OnReceiveEventActivateTriggerInstant(CollidableUniqueID trigger, CollidableUniqueID by)
{
    CollidableBody* item = FindCollidableBodyFromUniqueID(trigger);
    if (IsItem(item))
        RaceItemServices::Get().TriggerInstant(*item, FindCollidableBodyFromUniqueID(by));
}

void RaceManager::OnReceiveEventActivateTriggerScheduled(CollidableUniqueID trigger, CollidableUniqueID)
{
    CollidableBody* item = FindCollidableBodyFromUniqueID(trigger);
    if (IsItem(item))
        RaceItemServices::Get().TriggerScheduled(*item);
}

// Online, the response runs with the racer as the sending console saw it:
// its respot protection and jolt boost stand in for its own, an attack
// boost protects it for the response, and a homing item that reached it
// while it was protected gives it up instead of hitting.
void RaceManager::OnReceiveEventCollidedInstant(CollidableUniqueID a, uint8_t indexA, CollidableUniqueID b,
                                                uint8_t indexB, bool invulnerableRespot, bool joltBoosting,
                                                bool attackBoost)
{
    CollidableBody* bodyA = FindCollidableBodyFromUniqueID(a);
    CollidableBody* bodyB = FindCollidableBodyFromUniqueID(b);
    if (bodyA == nullptr || bodyB == nullptr || m_pCollisionWorld == nullptr)
        return;
    EmCollisionObject* objectA = bodyA->GetCollisionObjectFromIndex(indexA);
    EmCollisionObject* objectB = bodyB->GetCollisionObjectFromIndex(indexB);
    if (objectA == nullptr || objectB == nullptr)
        return;
    EmCollisionResult* result = m_pCollisionWorld->FindResult(objectA, objectB, nullptr);
    if (result == nullptr)
        return;
    Racer* racer = AsRacer(bodyA) != nullptr ? AsRacer(bodyA) : AsRacer(bodyB);
    const bool online = racer != nullptr && RaceNetServices::Get().IsMatchInitialised();
    bool protectedForAttack = false;
    if (online) {
        if (invulnerableRespot)
            for (CollidableBody* body : {bodyA, bodyB})
                if (IsItem(body) && RaceItemServices::Get().CallOffHomingHit(*body, *racer))
                    return;
        racer->m_bPerformingNetCollision = true;
        racer->m_bNetCollInvulnerableRespot = invulnerableRespot;
        racer->m_bNetCollJoltBoosting = joltBoosting;
        racer->m_bNetCollAttackBoost = attackBoost;
        protectedForAttack = attackBoost && (racer->m_uInvulnerabilityFlags & kAttackProtection) == 0;
        if (protectedForAttack)
            racer->m_uInvulnerabilityFlags |= kAttackProtection;
    }
    const KoVector3 zero(0.0f, 0.0f, 0.0f);
    bodyA->CollisionDetected(objectA, objectB, zero, zero, *result);
    bodyB->CollisionDetected(objectB, objectA, zero, zero, *result);
    if (online) {
        racer->m_bPerformingNetCollision = false;
        if (protectedForAttack)
            racer->m_uInvulnerabilityFlags &= ~kAttackProtection;
    }
    const std::pair<CollidableBody*, EmCollisionObject*> sides[2] = {{bodyA, objectA}, {bodyB, objectB}};
    for (const auto& [body, object] : sides)
        if (IsItem(body))
            RaceItemServices::Get().CollidedAfterResponse(*body, object);
}

void RaceManager::OnReceiveEventCollidedScheduled(CollidableUniqueID a, uint8_t indexA, CollidableUniqueID b,
                                                  uint8_t indexB, uint8_t seed)
{
    CollidableBody* bodyA = FindCollidableBodyFromUniqueID(a);
    CollidableBody* bodyB = FindCollidableBodyFromUniqueID(b);
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    // Each item draws its own seed from the event's, A first.
    SimpleRandom random;
    random.SetSeed(seed);
    const std::pair<CollidableBody*, uint8_t> sides[2] = {{bodyA, indexA}, {bodyB, indexB}};
    for (const auto& [body, index] : sides) {
        if (!IsItem(body))
            continue;
        EmCollisionObject* object = body->GetCollisionObjectFromIndex(index);
        RaceItemServices::Get().CollidedScheduled(
            *body, PhysObjectType(object) == kRespawningPhysObjectType ? object : nullptr,
            static_cast<uint32_t>(random.GetInt()));
    }
}
