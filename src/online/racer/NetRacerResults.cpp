/*
 * Turns the standing of a finished racer into gameplay events and sends them through the running
 * race's event manager. Both functions act only for a racer this console owns. The first announces
 * that racer alone from its race info; the second, on the match's host, walks the finishing order
 * and gathers the racers found there into a single event. Whatever a function needs and cannot get
 * makes it return with nothing sent.
 */
#include "online/racer/NetRacerResults.h"

#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/GameplayEvents.h"
#include "online/NetGameLogic.h"
#include "online/NetManager.h"
#include "online/match/NetMatch.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"

namespace {

constexpr uint8_t kNoRacer = 0xFF;

DeterministicEventManager* Events()
{
    return RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetEventManager() : nullptr;
}

// `T` must be the class the factory builds for `type`, because the static_cast checks nothing at
// run time.
template <typename T>
T* NewEvent(Determinism::EventType type)
{
    return static_cast<T*>(DeterministicEventFactory().Create(type));
}

} // namespace

namespace NetRacerResults {

void SynchroniseRaceResult(Racer& racer)
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(racer.m_uRacerID);
    DeterministicEventManager* events = Events();
    if (!g_NetGameLogic.IsLocal(static_cast<int32_t>(racer.m_uRacerID)) || info == nullptr || events == nullptr)
        return;
    auto* event = NewEvent<NetworkRacerFinishedEvent>(Determinism::EVENT_RACER_FINISHED);
    if (event == nullptr)
        return;
    event->m_uRacerID = static_cast<uint8_t>(racer.m_uRacerID);
    event->m_uiTotalRaceTime = info->m_uTotalTimeForCompletedLaps;
    event->m_uiReasonForFinish = static_cast<uint32_t>(RaceHandler::GetReasonForFinishing(racer.m_uRacerID));
    event->m_uiFinishPosition = info->m_uCurrentPosition;
    events->SendEvent(event);
}

void SynchroniseArbitratedRaceResult(Racer& racer)
{
    const NetMatch* match = g_NetManager.GetMatch();
    DeterministicEventManager* events = Events();
    // The null test on our own peer comes first, since a missing peer and a missing host would
    // otherwise compare equal and pass for being the host.
    if (!g_NetGameLogic.IsLocal(static_cast<int32_t>(racer.m_uRacerID)) || match == nullptr ||
        match->GetMyPeer() == nullptr || match->GetMyPeer() != match->GetHostPeer() || events == nullptr)
        return;
    auto* event = NewEvent<NetworkArbitrateResultsEvent>(Determinism::EVENT_ARBITRATE_RESULTS);
    if (event == nullptr)
        return;
    // Needs no null test of its own: Events() gave a manager above, which it does only while the
    // instance exists.
    const RaceManager& race = *RaceManager::s_pInstance;
    // Here i is a place in the finishing order, not a racer id. A skipped place keeps what the new
    // event held and later ones do not move up: with place 1 empty, the finisher at 2 is still
    // written at index 2.
    for (uint32_t i = 0; i < race.GetNumActiveRacers() && i < NetworkArbitrateResultsEvent::kMaxRacers; ++i) {
        const FinishPosition* finisher = RaceHandler::GetFinisher(static_cast<int32_t>(i));
        if (finisher == nullptr || finisher->racer_id == kNoRacer || race.GetRacer(finisher->racer_id) == nullptr)
            continue;
        const RacerInfo* info = RaceHandler::GetRacerInfo(finisher->racer_id);
        if (info == nullptr)
            continue;
        event->m_uRacerID[i] = finisher->racer_id;
        event->m_uiTotalRaceTime[i] = info->m_uTotalTimeForCompletedLaps;
        event->m_uReasonForFinish[i] = static_cast<uint32_t>(finisher->reason);
        event->m_uFinishPosition[i] = info->m_uCurrentPosition;
    }
    events->SendEvent(event);
}

} // namespace NetRacerResults
