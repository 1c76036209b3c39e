#pragma once

#include <cstdint>
#include <memory>

#include "control/ControlGameServices.h"
#include "framework/determinism/DeterministicEventManager.h"

class Racer;

// What the race asks of the online layer above it: the match and its peers,
// the lock-step game logic and the exchange of race results. The online
// layer installs its implementation at start-up; until then these describe
// a race without network play (no match, nothing to wait for).
class RaceNetServices {
public:
    virtual ~RaceNetServices() = default;

    // The services in force: the installed ones, else these defaults.
    static RaceNetServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(RaceNetServices* services);

    // Once per view while the race renders: the network's on-screen notices.
    virtual void RenderOverlays() {}

    // --- the match ---------------------------------------------------------------
    // The network manager has a match; one that is in error.
    virtual bool HasMatch() const { return false; }
    virtual bool IsMatchInError() const { return false; }
    // The sign-in to the online service reports an error.
    virtual bool IsSignInInError() const { return false; }
    // A match that is initialised and running.
    virtual bool IsMatchUp() const { return false; }
    // The match is down, or the online service that holds it together is
    // lost; why, in a few words for a log line.
    virtual bool IsMatchLost() const { return !IsMatchUp(); }
    virtual const char* GetMatchFailure() const { return "no match"; }
    // A match that is initialised (set up for play, running or not).
    virtual bool IsMatchInitialised() const { return false; }
    // This console's peer is the match's host.
    virtual bool IsHost() const { return false; }
    // This console's peer asked to go back to the lobby.
    virtual bool IsLobbyReturnRequested() const { return false; }
    // The peer of racer `racerId` (the match set-up's player of that id)
    // exists and still plays; is the host's peer.
    virtual bool IsRacerPeerPlaying(uint32_t) const { return false; }
    virtual bool IsRacerOnHostPeer(uint32_t) const { return false; }
    // The online id of the match player whose player id is the racer id;
    // 0 when there is none.
    virtual uint64_t GetRacerOnlineId(uint32_t) const { return 0; }
    // The setup slot (racer id) of the match player whose 16-bit id is
    // given, while a match not in error exists; -1 otherwise.
    virtual int32_t GetRacerIdOfPlayer(uint16_t) const { return -1; }
    // The race's rankings reach the online leaderboards (winner's racer id).
    virtual void UpdateRankingsCheck(uint32_t) {}
    // The host ends the match's round.
    virtual void EndRound() {}

    // --- the lock-step game logic ----------------------------------------------------
    virtual bool IsNetLogicInitialised() const { return true; }
    // Racer states may go out, and this console waits for the race to start.
    virtual void StartNetLogic() {}
    // Every console runs the game logic, and a lock-step turn is running.
    virtual bool IsNetLogicPlaying() const { return true; }
    virtual bool IsTurnRunning() const { return true; }
    // A console still in the race (one held up) has not yet acknowledged
    // every gameplay event this console sent it.
    virtual bool IsSendingEvents() const { return false; }
    // The gameplay-event manager of a race in a running match, attached to
    // it; null when the race is not online.
    virtual std::unique_ptr<DeterministicEventManager> CreateEventManager(const DeterministicEventFactory*,
                                                                          DeterministicEventCallback, void*)
    {
        return nullptr;
    }
    // Starts the race's lock-step turn once every console is ready, after a
    // count-down of `ticks` steps at most; the seed every console shares.
    virtual void StartTurn(int) {}
    virtual uint16_t GetRandomSeed() const { return 0; }
    // Remote racers are drawn between their received states.
    virtual void SetRacerInterpolation(bool) {}

    // --- remote racers -----------------------------------------------------------------
    // The controls last received from the console that drives `racer`;
    // false (nothing written) while none have arrived.
    virtual bool GetReceivedControls(const Racer&, ControlGameServices::ReceivedControls&) const { return false; }

    // --- race results -------------------------------------------------------------------
    // The host's agreed results have reached `racer`'s console.
    virtual bool HasReceivedArbitratedRaceResults(const Racer&) const { return false; }
    // The host sends its agreed results from `racer`, its own racer.
    virtual void SynchroniseArbitratedRaceResult(Racer&) {}

    // The time trial's leaderboard: whether the online sign-in is
    // initialised and not in error, and the start of the upload of the best
    // time on the track that peers call `networkId`.
    virtual bool IsSignedIn() const { return false; }
    virtual void UploadTimeTrialScore(uint32_t) {}
};
