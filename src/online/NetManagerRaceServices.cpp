/*
 * Answers the race's questions about online play by looking up the current match, sign-in and game
 * logic through g_NetManager and g_NetGameLogic at each call. The service object holds no state of
 * its own, so it stays valid while matches come and go, and a missing match gives a neutral answer
 * such as false, null, 0 or -1. InstallNetManagerRaceServices hands this object to the race and
 * the seed hook to the set-up. CreateEventManager attaches the race's event manager to the match
 * as its play, and the turn and seed calls then go through that play.
 */
#include "online/NetManagerRaceServices.h"

#include "online/NetGameLogic.h"
#include "online/NetManager.h"
#include "online/NetSignIn.h"
#include "online/boards/BKTBoards.h"
#include "online/play/DeterministicEventManagerOnline.h"
#include "online/racer/NetRacerResults.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchPeer.h"
#include "online/match/NetMatchPlayer.h"
#include "online/wfc/Wfc.h"
#include "resources/setup/GameSetup.h"
#include "race/handler/RaceNetServices.h"
#include "racer/Racer.h"

namespace {

const NetMatch* RaceMatch() { return g_NetManager.GetMatch(); }

// The peer of the setup's racer `racerId` while it is in the lobby or the
// round; null without a running match.
const NetMatchPeer* RacerPeer(uint32_t racerId)
{
    // The setup maps the racer to a player id, and the match maps that id to a peer; the running
    // test comes first, so neither is asked outside a running match.
    const NetMatch* match = RaceMatch();
    return match != nullptr && match->IsRunning() ? match->GetPeerInRound(match->GetSetup().GetPlayerId(racerId))
                                                  : nullptr;
}

// A race is a network race while a match runs; every console then draws
// from the match's seed.
bool NetworkRaceSeed(uint32_t* seed)
{
    // On false the seed is left unwritten, and the caller has no network race.
    const NetMatch* match = RaceMatch();
    if (match == nullptr || !match->IsRunning())
        return false;
    *seed = match->GetOptions().GetRandomSeed();
    return true;
}

// One instance serves the whole program. Its methods differ in how much of a match they need: some
// only that it exists, some that it is not in error, and some that it is running, so check which
// test a method uses before relying on its answer.
class NetManagerRaceServices final : public RaceNetServices {
    static NetPlay* Play()
    {
        // Null both without a match and with a match that has no play attached, so callers need a
        // single test.
        const NetMatch* match = RaceMatch();
        return match != nullptr ? match->GetPlay() : nullptr;
    }

public:
    // The match's notices, and in a race of a running match the game
    // logic's bandwidth line.
    void RenderOverlays() override
    {
        g_NetManager.Render();
        if (IsMatchUp())
            g_NetGameLogic.Render();
    }
    bool HasMatch() const override { return RaceMatch() != nullptr; }
    bool IsMatchInError() const override { return RaceMatch() != nullptr && RaceMatch()->IsError(); }
    bool IsSignInInError() const override
    {
        const NetSignIn* signIn = g_NetManager.GetSignIn();
        return signIn != nullptr && signIn->IsError();
    }
    // The service's error latch, or a failed sign-in.
    bool IsServiceLost() const { return wfcGetError() != 0 || IsSignInInError(); }
    bool IsMatchUp() const override { return RaceMatch() != nullptr && RaceMatch()->IsRunning(); }
    // Also true when there was no match at all, since it asks only whether one is running now.
    bool IsMatchLost() const override { return !IsMatchUp() || IsServiceLost(); }
    const char* GetMatchFailure() const override
    {
        const NetMatch* match = RaceMatch();
        // The service is tested first because losing its link also marks the host PEER_DYING and
        // puts the match in error, which further down would read as "host left".
        if (IsServiceLost())
            return "online service lost";
        // From here on the match exists and is in error, so the remaining answers only tell the
        // causes of that error apart.
        if (match == nullptr || !match->IsError())
            return "match left";
        if (match->GetError() == NetMatch::ERROR_HOST_KICK)
            return "kicked by the host";
        if (match->WasKickedOut())
            return "dropped by the host";
        // A host that is gone from the match and one still listed but dying count as the same
        // cause.
        const NetMatchPeer* host = match->GetHostPeer();
        return host == nullptr || host->GetStatus() == PEER_DYING ? "host left" : "match failed";
    }
    bool IsMatchInitialised() const override { return RaceMatch() != nullptr && RaceMatch()->IsInitialised(); }
    bool IsHost() const override { return IsMatchUp() && RaceMatch()->IsHost(); }
    bool IsLobbyReturnRequested() const override
    {
        return IsMatchUp() && RaceMatch()->GetMyPeer()->IsLobbyReturnRequested();
    }
    uint64_t GetRacerOnlineId(uint32_t racerId) const override
    {
        const NetMatch* match = RaceMatch();
        // Needs a match without an error, not a running one, so ids can be had before the round
        // starts. The result is 0 when the racer has no player in the match.
        const NetMatchPlayer* player =
            match != nullptr && !match->IsError() ? match->GetPlayer(match->GetSetup().GetPlayerId(racerId)) : nullptr;
        return player != nullptr ? player->GetOnlineId() : 0;
    }
    bool IsRacerPeerPlaying(uint32_t racerId) const override
    {
        const NetMatchPeer* peer = RacerPeer(racerId);
        // A peer that is quitting may still be found in the round, but its racer no longer counts
        // as played.
        return peer != nullptr && !peer->IsQuitting();
    }
    bool IsRacerOnHostPeer(uint32_t racerId) const override
    {
        const NetMatchPeer* peer = RacerPeer(racerId);
        // The null test matters: without it a racer with no peer would count as the host's
        // whenever the host peer was null too.
        return peer != nullptr && peer == RaceMatch()->GetHostPeer();
    }
    int32_t GetRacerIdOfPlayer(uint16_t playerId) const override
    {
        const NetMatch* match = RaceMatch();
        // -1 stands for no usable match; a match in error is not asked.
        return match != nullptr && !match->IsError() ? match->GetSetup().GetPlayerIndexFromID(NetId(playerId)) : -1;
    }
    void EndRound() override
    {
        // Only the host ends the round; on other consoles the call does nothing.
        if (NetMatch* match = g_NetManager.GetMatch(); match != nullptr && match->IsHost())
            match->EndRound();
    }
    bool IsNetLogicInitialised() const override { return g_NetGameLogic.m_bNetInitialised; }
    void StartNetLogic() override
    {
        // Init comes before SetWaiting, so the waiting state is set on freshly initialised logic.
        g_NetGameLogic.Init();
        g_NetGameLogic.SetWaiting();
    }
    bool IsNetLogicPlaying() const override { return g_NetGameLogic.IsPlaying(); }
    // The race's play is the match's attached one; without it nothing waits.
    std::unique_ptr<DeterministicEventManager> CreateEventManager(const DeterministicEventFactory* factory,
                                                                  DeterministicEventCallback callback,
                                                                  void* userData) override
    {
        NetMatch* match = g_NetManager.GetMatch();
        if (match == nullptr || !match->IsRunning())
            return nullptr;
        // The caller owns the manager, while the match is given only a plain pointer to it as its
        // play. Anyone changing the manager's lifetime must keep that pointer in mind.
        auto manager = std::make_unique<DeterministicEventManagerOnline>(factory, callback, userData);
        match->SetPlay(manager.get());
        return manager;
    }
    bool IsSendingEvents() const override
    {
        const NetPlay* play = Play();
        return play != nullptr && play->IsSending();
    }
    void StartTurn(int ticks) override
    {
        if (NetPlay* play = Play())
            play->StartTurn(ticks);
    }
    bool IsTurnRunning() const override
    {
        const NetPlay* play = Play();
        // Without a play the turn counts as running, so a race that waits for turns is not held
        // up.
        return play == nullptr || play->IsTurnRunning();
    }
    uint16_t GetRandomSeed() const override
    {
        const NetPlay* play = Play();
        return play != nullptr ? play->GetRandomSeed() : 0;
    }
    void SetRacerInterpolation(bool enabled) override { g_NetGameLogic.m_bRacerInterpolationEnabled = enabled; }
    bool IsSignedIn() const override
    {
        const NetSignIn* signIn = g_NetManager.GetSignIn();
        // Stricter than having asked for a login: the layer must be online and have no latched
        // error.
        return signIn != nullptr && signIn->IsInitialised() && !signIn->IsError();
    }
    void SynchroniseArbitratedRaceResult(Racer& racer) override
    {
        NetRacerResults::SynchroniseArbitratedRaceResult(racer);
    }
    bool HasReceivedArbitratedRaceResults(const Racer& racer) const override
    {
        return racer.m_bReceivedArbitratedRaceResults;
    }
    // The record codec keeps the last controls a record carried; a racer
    // no record has reached since its reset has none.
    bool GetReceivedControls(const Racer& racer, ControlGameServices::ReceivedControls& controls) const override
    {
        // The controls are left untouched on false, so the caller must not read them then.
        if (racer.m_iLastPacketTime < 0)
            return false;
        const PackedControlData& received = racer.m_PackedControlData;
        controls.leftRight = received.mfLeftRight.m_Data;
        controls.upDown = received.mfUpDown.m_Data;
        controls.accelerator = received.mfAccelerator.m_Data;
        controls.brake = received.mfBrake.m_Data;
        controls.horn = received.mbDoHorn.m_Data;
        controls.inStunt = received.mbInStunt.m_Data;
        return true;
    }
    void UpdateRankingsCheck(uint32_t winner) override
    {
        if (NetMatch* match = g_NetManager.GetMatch())
            match->UpdateRankingsCheck(static_cast<int32_t>(winner));
    }
    // Racer 0's best lap as the track's score: complemented, so that a lower
    // time ranks higher.
    void UploadTimeTrialScore(uint32_t networkId) override
    {
        BKTBoards* boards = BKTBoards::s_pInstance;
        if (boards == nullptr)
            return;
        const BKTBoards::tRaceRecords& records = boards->GetRaceRecords(0);
        // For example, times of 60000 and 59000 become -60001 and -59001, so the faster lap has
        // the larger score.
        boards->UploadScore(0, static_cast<int32_t>(networkId), static_cast<int32_t>(~records.best_time),
                            static_cast<uint32_t>(records.race_character));
    }
};

NetManagerRaceServices s_services;

} // namespace

void InstallNetManagerRaceServices()
{
    // The pointer stays good because s_services is a static object that lasts as long as the
    // program.
    RaceNetServices::Set(&s_services);
    GameSetup::SetNetworkRaceSeedHook(NetworkRaceSeed);
}

bool IsNetworkMatchClient()
{
    const NetMatch* match = RaceMatch();
    // Asks for an initialised match rather than a running one, so the answer does not wait for the
    // match to run. Without a match it is false, and this console acts for itself.
    return match != nullptr && match->IsInitialised() && !match->IsHost();
}
