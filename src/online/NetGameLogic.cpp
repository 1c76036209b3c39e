#include "online/NetGameLogic.h"

#include "framework/GameTime.h"
#include "online/NetManager.h"
#include "online/match/NetMatch.h"
#include "race/RaceManager.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"
#include "racer/RacerRaceServices.h"

NetGameLogic g_NetGameLogic;

void NetGameLogic::Reset(bool bNewGame)
{
    m_uTick = 0;
    m_iNetworkTime = 0;
    m_iSyncTime = 0;
    m_fRaceStatePacketTimer = 0.0f;
    if (bNewGame) {
        m_bNetInitialised = false;
        for (NetId& peer : m_PeersAtStart)
            peer.Reset();
        GameTime::SetFrameRateUpdateLimited(true);
    }
    if (const NetMatch* match = g_NetManager.GetMatch(); match != nullptr && match->IsRunning()) {
        for (uint32_t i = 0; i < match->GetNumPeers(); ++i) {
            NetMatchPeer& peer = *match->GetPeer(i);
            peer.SetGameLogicState(kGameLogicState_Lobby);
            if (bNewGame)
                peer.SetJoinedGameLogic(false);
        }
    }
    if (RaceManager* manager = RaceManager::s_pInstance; manager != nullptr) {
        manager->m_netLobbyRaceState.Reset(true);
        for (uint32_t i = 0; i < kMaxRacers; ++i)
            if (Racer* racer = manager->GetRacer(i); racer != nullptr)
                racer->m_bHumanLeftNetGame = false;
    }
    for (uint32_t& time : m_uPingTimes)
        time = 0;
    m_uPingTimeIndex = 0;
    m_bRacerInterpolationEnabled = false;
}

void NetGameLogic::SetWaiting()
{
    // Only a match's local peer waits for the start; without a match this
    // console has none.
}

bool NetGameLogic::IsPlaying() const { return m_bLocalPlaying; }

bool NetGameLogic::IsLocal(int32_t iPlayer) const
{
    if (RacerRaceServices::Get().GetGameType() != kGameType_NetworkRace)
        return true;
    // An online race's racers belong to the consoles of its running match.
    const NetMatch* match = g_NetManager.GetMatch();
    if (match == nullptr || !match->IsRunning())
        return false;
    if (iPlayer >= 0 && iPlayer < static_cast<int32_t>(NetMatchSetup::kMaxPlayers) &&
        match->GetSetup().GetPlayerId(static_cast<uint32_t>(iPlayer)).GetPeerId() == match->GetMyPeerId().GetPeerId())
        return true;
    return IsLocalControl(iPlayer);
}

bool NetGameLogic::IsLocalControl(int32_t iPlayer) const
{
    const RacerRaceServices& race = RacerRaceServices::Get();
    const Racer* racer = iPlayer >= 0 ? race.GetRacer(static_cast<uint32_t>(iPlayer)) : nullptr;
    if (racer == nullptr)
        return false;
    // A traffic racer runs on the console of the human racer that owns it:
    // the k-th human racer in index order, k = its id mod the number of humans.
    if (const uint32_t humans = race.GetNumHumanRacers(); racer->m_bIsTraffic && humans != 0) {
        uint32_t k = racer->m_uRacerID % humans;
        for (uint32_t i = 0; i < race.GetNumActiveRacers(); ++i) {
            const Racer* owner = race.GetRacer(i);
            if (owner == nullptr || !owner->IsControlType_Human())
                continue;
            if (k-- == 0)
                return !owner->IsControlType_Remote();
        }
    }
    return !racer->IsControlType_Remote() && (racer->IsControlType_Human() || racer->IsControlType_AI());
}
