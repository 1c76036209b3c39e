#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KartdStore.h"
#include "platform/dwc/KartdMessages.h"

inline constexpr uint16_t kKartdDefaultPort = kartd::kDefaultPort;

struct KartdSettings {
    std::string address = "127.0.0.1"; // loopback unless asked otherwise
    uint16_t port = kKartdDefaultPort; // 0: the system picks one
    std::string database;
    std::string gameKey;
    std::string rankingKey;
    std::vector<std::string> words; // profanity, lower case
    // A connection that has not logged in after this long, or has held part
    // of a frame this long, is closed; so is a signed-in one that has done
    // nothing for idleTimeoutMs (a console sends a keep-alive every 30 s
    // while it has nothing else to say). A keep-alive counts as something
    // done at most once in keepAliveCreditMs, so that sending them faster
    // buys nothing.
    uint32_t loginTimeoutMs = 10000;
    uint32_t frameTimeoutMs = 10000;
    uint32_t idleTimeoutMs = 90000;
    uint32_t keepAliveCreditMs = 25000;
    // A host that leaves a join attempt unanswered this long is passed over:
    // the console asking searches on (with anyone), or hears that the host
    // is not there (a friend's server).
    uint32_t attemptTimeoutMs = 4000;
    // Connections in all and from one address; new accounts from one address
    // in any hour. Signed-in connections fill all but reservedForSignIn of the
    // connections. When the room is full, the party holding the most makes
    // way: the block of addresses (the first sharePrefixBits bits) with the
    // most connections, within it the address with the most, within that
    // the one silent the longest (signed in) or the oldest (not signed in).
    // A connection that has signed in makes way only for a sign-in, and a
    // new connection of a party larger than the one that would make way is
    // refused instead. So no crowd, however it spreads over the addresses of
    // its block, keeps out or pushes out a console elsewhere while it holds
    // more than that console's own party.
    uint32_t maxConnections = 4096;
    uint32_t maxPerAddress = 64;
    uint32_t reservedForSignIn = 16;
    uint32_t registrationsPerHour = 32;
    uint32_t sharePrefixBits = 16;
    // Why each connection was closed, a line each; null says nothing.
    std::FILE* log = nullptr;
};

// One TCP listener serving every console: sign-in, friend lists, statuses
// and rankings. Accounts, friend lists and rankings live in the store;
// statuses live in memory with the connections. Single-threaded: Run polls
// every connection until Stop, which any thread may call.
class KartdServer {
public:
    KartdServer();
    ~KartdServer();
    KartdServer(const KartdServer&) = delete;
    KartdServer& operator=(const KartdServer&) = delete;

    // Opens the store and binds the listener; false with a message.
    bool Start(const KartdSettings& settings, std::string& error);
    // The bound address as "ADDR:PORT".
    std::string ListenAddress() const;
    uint16_t Port() const { return m_port; }

    void Run();
    void Stop();

private:
    struct Connection;
    struct Match;

    void Accept();
    // Whether a new connection from `address` may be taken, closing one that
    // has not signed in to make room when the caps are reached.
    bool MakeRoom(uint32_t address);
    // Closes the connections whose time is up and passes over the hosts that
    // leave an attempt unanswered; the milliseconds until the next time is
    // up (-1: none waits).
    int ExpireConnections();
    // The attempts past their time; the next deadline lowered into `next`.
    void ExpireAttempts(uint64_t now, uint64_t& next);
    // When signed-in connections fill their share, the one of the largest
    // party other than `signingIn` makes way.
    void MakeRoomToSignIn(const Connection& signingIn);
    // Of the connections `counted` holds, the one `eligible` holds in the
    // largest party (block, then address), the first by `before` in it.
    template <class Counted, class Eligible, class Before>
    Connection* ChooseByShare(Counted counted, Eligible eligible, Before before) const;
    uint32_t Block(uint32_t address) const;
    // Says why, closes after the replies queued so far.
    void CloseFor(Connection& connection, uint8_t reason);
    static std::string Describe(const Connection& connection);
    // Whether `address` may register another account now (and counts it).
    bool MayRegister(uint32_t address);
    void Receive(Connection& connection);
    void Flush(Connection& connection);
    void Handle(Connection& connection, const kartd::Request& request);
    void Send(Connection& connection, const kartd::Reply& reply);
    void Refuse(Connection& connection, uint8_t error);
    void Close(Connection& connection);

    void Login(Connection& connection, const kartd::LoginRequest& request);
    void SetFriends(Connection& connection, const kartd::SetFriendsRequest& request);
    void SetStatus(Connection& connection, const kartd::SetStatusRequest& request);
    void RankPut(Connection& connection, const kartd::RankPutRequest& request);
    void RankGet(Connection& connection, const kartd::RankGetRequest& request);
    void Profanity(Connection& connection, const kartd::ProfanityRequest& request);
    // The text holds a word of the profanity list, in any case.
    bool IsRude(std::string text) const;
    void MatchHost(Connection& connection, const kartd::MatchHostRequest& request);
    void MatchJoin(Connection& connection, const kartd::MatchJoinRequest& request);
    void AttemptAnswer(Connection& connection, const kartd::AttemptAnswerRequest& request);
    // Takes the console out of its match; a host's leaving ends the match.
    void Leave(Connection& connection);
    void JoinRefused(Connection& connection, uint8_t error);
    void AnyStart(Connection& connection, const kartd::AnyStartRequest& request);
    void AnyChoose(Connection& connection, const kartd::AnyChooseRequest& request);
    // A match-anyone console offered the open groups again (its evaluation
    // picks one), or opening its own when there are none.
    void SearchOn(Connection& connection);
    // Whether `match` takes a match-anyone console of `connection`'s search.
    static bool OpenToAnyone(const Match& match, const Connection& connection);
    // Opens a match hosted by `connection`; match-anyone groups carry their filter.
    void OpenMatch(Connection& connection, uint8_t maxMembers, bool anyone, uint32_t filter);
    // The key of the datagrams between two members of a match.
    static kartd::Digest PairKey(const Match& match, const Connection& a, const Connection& b);
    // Asks a match's host to take `connection`.
    void AskHost(Connection& connection, Match& match, const std::array<uint8_t, kartd::kConnectionUserData>& userData);

    bool RankProofValid(const Connection& connection, const kartd::Digest& proof) const;
    bool Mutual(uint32_t a, uint32_t b);
    Connection* Online(uint32_t profileId);
    void SendStatus(Connection& to, const Connection& of);
    void TellFriends(Connection& connection);

    KartdSettings m_settings;
    KartdStore m_store;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::map<uint32_t, Match> m_matches;
    std::map<uint32_t, std::vector<uint64_t>> m_registrations; // by address: when, in milliseconds
    uint32_t m_nextMatchId = 1;
};
