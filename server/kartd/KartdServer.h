#pragma once

#include <array>
#include <cstdint>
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
    // of a frame this long, is closed; so is a signed-in one that has sent
    // no request for idleTimeoutMs (a console sends a keep-alive every 30 s
    // while it has nothing else to say).
    uint32_t loginTimeoutMs = 10000;
    uint32_t frameTimeoutMs = 10000;
    uint32_t idleTimeoutMs = 90000;
    // Connections in all and from one address; new accounts from one address
    // in any hour. When a cap is reached a connection that has not signed in
    // makes way: one of the same address for its cap, else the oldest of the
    // address holding the most of them. Signed-in connections fill all but
    // reservedForSignIn of the connections: past that the one silent the
    // longest makes way for a new sign-in, so consoles that sign in and sit
    // idle cannot keep the others out.
    uint32_t maxConnections = 4096;
    uint32_t maxPerAddress = 64;
    uint32_t reservedForSignIn = 16;
    uint32_t registrationsPerHour = 32;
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
    // Whether a new connection from `address` may be taken, closing an idle
    // one (not signed in) to make room when the caps are reached.
    bool MakeRoom(uint32_t address);
    // Closes the connections whose time is up; the milliseconds until the
    // next one's is (-1: none waits).
    int ExpireConnections();
    // Closes the signed-in connection silent the longest, other than
    // `signingIn`, when signed-in connections fill their share.
    void MakeRoomToSignIn(const Connection& signingIn);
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
