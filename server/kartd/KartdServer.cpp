/*
 * Runs the service for consoles over TCP in one poll loop: sign-in, friends' statuses, matches,
 * rankings and word checks. Start has to succeed before Run, and Stop ends Run through a pipe. In
 * a turn of the loop, Receive cuts a connection's bytes into frames, Handle passes each request to
 * its method, Send queues replies in `out`, and Flush writes them. The methods work on shared
 * state without locks: the connections, the matches and the store. A connection is closed by
 * setting its `closing` mark; Run removes it near the end of a turn, so pointers to it hold while
 * a request is handled.
 */
#include "KartdServer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <unordered_map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/dwc/DWC.h"
#include "platform/dwc/KartdCrypto.h"

namespace {

// A connection's unsent replies past this are a client that does not read:
// it is dropped rather than buffered for ever.
constexpr size_t kMaxPendingOut = 256 * 1024;

// Wall-clock seconds, for the times of ranking rows. Time-outs use NowMs instead.
uint32_t Now() { return static_cast<uint32_t>(std::time(nullptr)); }

// Milliseconds of the steady clock, which does not jump when the system time is set, so no
// time-out fires early or late for that. The values mean nothing outside this run of the process.
uint64_t NowMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

constexpr uint64_t kHourMs = 3600 * 1000;

} // namespace

struct KartdServer::Connection {
    int fd = -1;
    // No more requests are handled and no more replies flushed once this is set. The object itself
    // stays until Run's sweep.
    bool closing = false;
    uint64_t acceptedMs = 0;
    uint64_t partialSinceMs = 0; // 0: no part of a frame waits
    // The last request came then; a keep-alive moves it at most once in the
    // keep-alive credit.
    uint64_t lastActiveMs = 0;
    // Fresh random bytes for each connection. The login proof, the login signature and the ranking
    // proof are all made over it, so those of one connection do not fit another.
    kartd::Digest challenge{};
    uint32_t profileId = 0; // 0 until logged in
    uint8_t status = DWC_STATUS_OFFLINE;
    std::string statusText;
    // Bytes received but not yet handled; after Receive this is at most a part of a frame, unless
    // the connection is closing.
    std::vector<uint8_t> in;
    // Whole encoded frames, in order, less what the socket has already taken.
    std::vector<uint8_t> out;
    uint32_t address = 0; // the console's IPv4 address, host order
    uint32_t matchId = 0; // 0: in no match
    // The index into the match's `members`; it has a meaning only while matchId is not 0.
    uint8_t node = 0;
    // Taken from the console's own request and handed, with its address, to the other members of
    // its match.
    uint16_t udpPort = 0;
    // A match-anyone search waiting for the console's choice.
    bool anySearching = false;
    // These three stay after the search is answered, so that SearchOn can search again for a
    // console whose host did not answer or left.
    uint8_t anyMembers = 0;
    uint32_t anyFilter = 0;
    std::array<uint8_t, kartd::kConnectionUserData> anyUserData{};
};

// A friend server: its members by node id (the host is node 0) and the
// consoles whose attempt to join waits for the host's answer.
struct KartdServer::Match {
    // Holds the profile and not a pointer: the console may disconnect while it waits, and Online
    // then just does not find it.
    struct Waiting {
        uint32_t profileId = 0;
        uint64_t sinceMs = 0;
    };
    uint32_t id = 0;
    kartd::Digest secret{}; // never leaves the service: each pair's key comes from it
    uint8_t maxMembers = 0;
    bool anyone = false; // a match-anyone group, else a friend server
    // Its host let an attempt go unanswered: no search is offered it again
    // until the host answers one.
    bool unanswering = false;
    uint32_t filter = 0;
    // These pointers own nothing: m_connections owns the connections, and Leave clears a member's
    // slot. The size is fixed at maxMembers when the match opens.
    std::vector<Connection*> members; // index: node id; null for a free node
    std::vector<Waiting> waiting;
    size_t Count() const { return static_cast<size_t>(std::count_if(members.begin(), members.end(), [](Connection* c) { return c != nullptr; })); }
};

// A connection for the log: its address and account.
std::string KartdServer::Describe(const Connection& connection)
{
    // The longest text is 15 characters of address, 9 of " profile " and 10 of number, 34 in all
    // and the final null.
    char text[48];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u profile %u", connection.address >> 24, connection.address >> 16 & 255,
                  connection.address >> 8 & 255, connection.address & 255, connection.profileId);
    return text;
}

KartdServer::KartdServer() = default;

KartdServer::~KartdServer()
{
    // Connection does not close its descriptor itself, so it is done here for those still open.
    for (auto& connection : m_connections)
        close(connection->fd);
    if (m_listener >= 0)
        close(m_listener);
    for (int fd : m_wake)
        if (fd >= 0)
            close(fd);
}

// Takes its steps in order and returns false with `error` filled in at the first that fails. What
// was opened by then is left to the destructor.
bool KartdServer::Start(const KartdSettings& settings, std::string& error)
{
    m_settings = settings;
    if (m_settings.gameKey.empty()) {
        error = "no game key: give a key file with a game_key= line";
        return false;
    }
    if (!m_store.Open(settings.database, error))
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(settings.port);
    if (inet_pton(AF_INET, settings.address.c_str(), &address.sin_addr) != 1) {
        error = "bad listen address " + settings.address;
        return false;
    }
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets a restarted server bind its port while connections of the former run still linger in
    // TIME_WAIT.
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, SOMAXCONN) != 0 || pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = "cannot listen on " + settings.address + ":" + std::to_string(settings.port) + ": " +
                std::strerror(errno);
        return false;
    }
    // Asks the socket for its real port: if the settings say 0, the system picked one, and
    // ListenAddress reports that one.
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    return true;
}

std::string KartdServer::ListenAddress() const { return m_settings.address + ":" + std::to_string(m_port); }

// Wakes the poll in Run by making the pipe readable. The result can be ignored: if the pipe is
// full, a byte is already waiting there, and one is enough.
void KartdServer::Stop()
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(m_wake[1], &byte, 1);
}

void KartdServer::Run()
{
    for (;;) {
        // First: what the time-outs queue (a passed-over console's next
        // offer) is waited on as the replies of the last turn are.
        const int timeout = ExpireConnections();
        // Built anew each turn: 0 is the pipe, 1 the listener, and i + 2 belongs to connection i.
        // Nothing may be added to or taken from m_connections until these events are read.
        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listener, POLLIN, 0});
        // POLLOUT is asked for only while replies wait. A socket with room is always ready to
        // write, so poll would otherwise return at once, turn after turn.
        for (auto& connection : m_connections)
            fds.push_back({connection->fd, static_cast<short>(POLLIN | (connection->out.empty() ? 0 : POLLOUT)), 0});
        // A signal only interrupts the wait; the turn goes on with no events. Other errors end the
        // service loop.
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            return;
        if (fds[0].revents) {
            // Each console hears why its link goes; what cannot be sent at
            // once is not waited for.
            for (auto& connection : m_connections)
                if (!connection->closing)
                    CloseFor(*connection, kartd::kCloseStopping);
            return;
        }
        // Served by index: handling a request may close others (a second
        // login of one account), never add to the list.
        const size_t count = m_connections.size();
        for (size_t i = 0; i < count; ++i) {
            Connection& connection = *m_connections[i];
            const short events = fds[i + 2].revents;
            // A hang-up or an error is also handled by Receive, where recv reports it and the
            // connection is marked.
            if (!connection.closing && (events & (POLLIN | POLLHUP | POLLERR)))
                Receive(connection);
            if (!connection.closing && !connection.out.empty())
                Flush(connection);
        }
        // Closed connections tell their friends before they go.
        for (auto& connection : m_connections)
            if (connection->closing && connection->matchId != 0)
                Leave(*connection);
        for (auto& connection : m_connections)
            if (connection->closing && connection->profileId != 0) {
                // Set before TellFriends, since SendStatus copies the status from the connection.
                // The profile id must still be there too, as it is the key to the friend list; it
                // is cleared afterwards.
                connection->status = DWC_STATUS_OFFLINE;
                connection->statusText.clear();
                TellFriends(*connection);
                connection->profileId = 0;
            }
        // Sends what the leaving connections have just queued for others, without waiting for
        // another poll.
        for (auto& connection : m_connections)
            if (!connection->closing && !connection->out.empty())
                Flush(*connection);
        std::erase_if(m_connections, [](const std::unique_ptr<Connection>& connection) {
            if (!connection->closing)
                return false;
            close(connection->fd);
            return true;
        });
        // New connections come in last: they have no entry in `fds`, and the indexes above match
        // the list as it was polled.
        if (fds[1].revents & POLLIN)
            Accept();
    }
}

// Closes connections whose time is up and returns how long poll may wait, in milliseconds, until
// the next time-out: 0 when a closed connection is to be cleared away, -1 when no clock runs.
int KartdServer::ExpireConnections()
{
    const uint64_t now = NowMs();
    uint64_t next = UINT64_MAX;
    const auto expire = [&](Connection& connection, uint64_t since, uint32_t timeout, uint8_t reason) {
        // A start time of 0 means that this clock is not running.
        if (since == 0 || connection.closing)
            return;
        // A start at 10000 with a time-out of 4000 closes from 14000 on; before that, 14000 is
        // offered as the next time to wake.
        if (now >= since + timeout)
            CloseFor(connection, reason);
        else
            next = std::min(next, since + timeout);
    };
    for (auto& connection : m_connections) {
        const bool signedIn = connection->profileId != 0;
        // The login clock and the idle clock exclude each other: passing 0 turns off the one that
        // does not apply. The half-frame clock below runs in both states.
        expire(*connection, signedIn ? 0 : connection->acceptedMs, m_settings.loginTimeoutMs, kartd::kCloseLoginTime);
        expire(*connection, signedIn ? connection->lastActiveMs : 0, m_settings.idleTimeoutMs, kartd::kCloseSilent);
        expire(*connection, connection->partialSinceMs, m_settings.frameTimeoutMs, kartd::kCloseHalfFrame);
    }
    ExpireAttempts(now, next);
    // Closed ones are taken away at once, without waiting for traffic.
    for (auto& connection : m_connections)
        if (connection->closing)
            return 0;
    // `next` is later than `now` whenever it was set, so the difference does not wrap. The cap of
    // a minute keeps it within an int, and waking early only means it is worked out again.
    return next == UINT64_MAX ? -1 : static_cast<int>(std::min<uint64_t>(next - now, 60000));
}

// Takes out the attempts whose host did not answer in time and sends those consoles on: to a new
// search if they asked a match-anyone group, else to a refusal. It lowers `next` for the attempts
// that still wait.
void KartdServer::ExpireAttempts(uint64_t now, uint64_t& next)
{
    // Newcomers passed over, taken out of the matches before they go on:
    // searching on may open a match, which the loop must not meet.
    std::vector<std::pair<uint32_t, bool>> passedOver; // profile, asked a match-anyone group
    for (auto& entry : m_matches) {
        Match& match = entry.second;
        std::erase_if(match.waiting, [&](const Match::Waiting& waiting) {
            if (now < waiting.sinceMs + m_settings.attemptTimeoutMs) {
                next = std::min(next, waiting.sinceMs + m_settings.attemptTimeoutMs);
                return false;
            }
            // Without this the search that follows could offer the newcomer the same silent host
            // again. AttemptAnswer clears it.
            match.unanswering = true;
            passedOver.emplace_back(waiting.profileId, match.anyone);
            return true;
        });
    }
    for (const auto& [profileId, anyone] : passedOver) {
        Connection* newcomer = Online(profileId);
        // The console may have gone, or have got into a match some other way, while it waited.
        if (newcomer == nullptr || newcomer->matchId != 0)
            continue;
        if (anyone)
            SearchOn(*newcomer);
        else
            JoinRefused(*newcomer, DWC_ERROR_NOT_FRIEND_SERVER);
    }
}

// Limits new accounts per address over a sliding hour. With a limit of 5, a sixth is refused until
// the first of the five is an hour old. Refused tries are not noted, so they do not prolong the
// wait.
bool KartdServer::MayRegister(uint32_t address)
{
    const uint64_t now = NowMs();
    std::vector<uint64_t>& times = m_registrations[address];
    std::erase_if(times, [&](uint64_t when) { return when + kHourMs <= now; });
    if (times.size() >= m_settings.registrationsPerHour)
        return false;
    // Noted before the account is made, so a CreateAccount that fails uses up one as well.
    times.push_back(now);
    return true;
}

// The leading sharePrefixBits of an address, so that neighbouring addresses can be counted as one
// party. With 24 bits, 0x11223344 gives 0x112233.
uint32_t KartdServer::Block(uint32_t address) const
{
    const uint32_t bits = std::min<uint32_t>(m_settings.sharePrefixBits, 32);
    // Shifting a 32-bit value by 32 is undefined, so 0 bits is a case of its own, in which all
    // addresses share one block.
    return bits == 0 ? 0 : address >> (32 - bits);
}

// Picks the connection that is to make way: from the block with the most connections, in it from
// the address with the most, and there the one `before` puts first. `counted` says who adds to the
// totals and `eligible` who may be picked. Null when nobody is eligible. A block of 5 connections
// from 5 addresses is drawn on before a block of 3 from a single address.
template <class Counted, class Eligible, class Before>
KartdServer::Connection* KartdServer::ChooseByShare(Counted counted, Eligible eligible, Before before) const
{
    std::unordered_map<uint32_t, uint32_t> byBlock, byAddress;
    for (const auto& connection : m_connections)
        if (!connection->closing && counted(*connection)) {
            ++byBlock[Block(connection->address)];
            ++byAddress[connection->address];
        }
    Connection* chosen = nullptr;
    uint32_t chosenBlock = 0, chosenAddress = 0;
    for (const auto& connection : m_connections) {
        if (connection->closing || !eligible(*connection))
            continue;
        // A block or address with nothing counted reads as 0 here, so an eligible connection need
        // not be a counted one.
        const uint32_t block = byBlock[Block(connection->address)];
        const uint32_t address = byAddress[connection->address];
        if (chosen == nullptr || block > chosenBlock ||
            (block == chosenBlock && (address > chosenAddress || (address == chosenAddress && before(*connection, *chosen))))) {
            chosen = connection.get();
            chosenBlock = block;
            chosenAddress = address;
        }
    }
    return chosen;
}

// Keeps the signed-in connections within a share of the total, so that some places stay free for
// consoles on their way in. If the share is used up, the party with most signed-in connections
// loses its least recently active one.
void KartdServer::MakeRoomToSignIn(const Connection& signingIn)
{
    // With 1000 connections and 100 reserved, 900 may be signed in. The test keeps the unsigned
    // subtraction from wrapping and leaves a share of at least 1.
    const uint32_t share = m_settings.maxConnections > m_settings.reservedForSignIn
                               ? m_settings.maxConnections - m_settings.reservedForSignIn
                               : 1;
    const auto signedIn = [&](const Connection& c) { return c.profileId != 0 && &c != &signingIn; };
    size_t count = 0;
    for (const auto& connection : m_connections)
        count += !connection->closing && signedIn(*connection) ? 1 : 0;
    if (count < share)
        return;
    Connection* party = ChooseByShare(signedIn, signedIn, [](const Connection& a, const Connection& b) {
        return a.lastActiveMs < b.lastActiveMs;
    });
    if (party != nullptr)
        CloseFor(*party, kartd::kCloseMadeRoom);
}

// Decides whether a new connection from `address` may come in, closing another for it where
// needed. The newcomer is not in m_connections yet, so the counts are without it. Signed-in
// connections are not closed here.
bool KartdServer::MakeRoom(uint32_t address)
{
    // Connections still open count; those closing go this turn.
    size_t open = 0, fromAddress = 0, fromBlock = 0;
    for (const auto& connection : m_connections)
        if (!connection->closing) {
            ++open;
            fromAddress += connection->address == address ? 1 : 0;
            fromBlock += Block(connection->address) == Block(address) ? 1 : 0;
        }
    // At the address's cap its own oldest connection that has not signed in
    // makes way.
    if (fromAddress >= m_settings.maxPerAddress) {
        Connection* oldest = nullptr;
        for (const auto& connection : m_connections)
            if (!connection->closing && connection->profileId == 0 && connection->address == address &&
                (oldest == nullptr || connection->acceptedMs < oldest->acceptedMs))
                oldest = connection.get();
        // All connections of this address are signed in, so the new one is turned away.
        if (oldest == nullptr)
            return false;
        CloseFor(*oldest, kartd::kCloseFull);
        // The one just closed was counted above and no longer takes a place.
        --open;
    }
    if (open < m_settings.maxConnections)
        return true;
    // Full: the largest party's oldest connection that has not signed in
    // makes way, unless the new connection's own party is the larger.
    Connection* party = ChooseByShare([](const Connection&) { return true; },
                                      [](const Connection& c) { return c.profileId == 0; },
                                      [](const Connection& a, const Connection& b) { return a.acceptedMs < b.acceptedMs; });
    if (party == nullptr)
        return false;
    // If the one to go is of the newcomer's own address, the swap leaves that address's number as
    // it was, and there is nothing to compare.
    if (party->address != address) {
        size_t partyBlock = 0, partyAddress = 0;
        for (const auto& connection : m_connections)
            if (!connection->closing) {
                partyBlock += Block(connection->address) == Block(party->address) ? 1 : 0;
                partyAddress += connection->address == party->address ? 1 : 0;
            }
        const bool sameBlock = Block(party->address) == Block(address);
        // Within one block the addresses are compared, otherwise the blocks; the 1 is the
        // newcomer. Its block at 4 against 5 makes 5, not larger, so the other gives way. At 5
        // against 5 it would be 6, and the newcomer is refused.
        if (sameBlock ? fromAddress + 1 > partyAddress : fromBlock + 1 > partyBlock)
            return false;
    }
    CloseFor(*party, kartd::kCloseFull);
    return true;
}

// Takes connections until accept4 has no more to give, which the non-blocking listener reports as
// an error and not by waiting.
void KartdServer::Accept()
{
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        // On Linux an accepted socket does not inherit these flags from the listener, so they are
        // given again; a blocking one could hold up the whole loop.
        const int fd = accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const uint32_t address = ntohl(peer.sin_addr.s_addr);
        if (!MakeRoom(address)) {
            // Told why in one small frame, sent or not: nothing waits on it.
            uint8_t frame[16];
            const size_t size = kartd::EncodeReply(kartd::ClosedReply{kartd::kCloseFull}, frame, sizeof frame);
            [[maybe_unused]] const ssize_t sent = send(fd, frame, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            close(fd);
            continue;
        }
        const int yes = 1;
        // Frames are small and consoles wait for the answers, so they go out at once and are not
        // held back to be joined with later ones.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->acceptedMs = NowMs();
        connection->address = address;
        // Without random bytes the connection is dropped, since the proofs made over the challenge
        // tie a login to this connection.
        if (!kartd::SecureRandom(connection->challenge.data(), connection->challenge.size())) {
            close(fd);
            continue;
        }
        kartd::ChallengeReply challenge;
        challenge.nonce = connection->challenge;
        // Only queued here; the next turn's poll finds the socket ready to write and Flush sends
        // it.
        Send(*connection, challenge);
        m_connections.push_back(std::move(connection));
    }
}

// Reads what has come, handles each whole frame in order and keeps a left-over part for later. A
// connection that ended or failed is marked at once, and bytes still unhandled go with it.
void KartdServer::Receive(Connection& connection)
{
    uint8_t chunk[8192];
    // A few frames' worth a turn: a console that never stops sending cannot
    // grow its buffer without bound or starve the others.
    while (connection.in.size() < 4 * kartd::kMaxFrameBytes) {
        const ssize_t got = recv(connection.fd, chunk, sizeof chunk, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            connection.closing = true;
            return;
        }
        // Nothing more to read for now; what is in the buffer is handled.
        if (got < 0)
            break;
        connection.in.insert(connection.in.end(), chunk, chunk + got);
    }
    // Handled frames are only counted in the loop and taken off the buffer together after it,
    // instead of moving the rest down for each one.
    size_t used = 0;
    // Tested before every frame, as the request just handled may have closed this connection; the
    // frames behind it are then not served.
    while (!connection.closing) {
        kartd::Frame frame;
        const kartd::FrameStatus status =
            kartd::PeekFrame(connection.in.data() + used, connection.in.size() - used, frame);
        if (status == kartd::FrameStatus::Incomplete)
            break;
        // A request the decoder refuses is refused whole: the stream can no
        // longer be trusted to be in step.
        auto request = std::make_unique<kartd::Request>();
        if (status == kartd::FrameStatus::Bad || !kartd::DecodeRequest(frame, *request)) {
            Refuse(connection, DWC_ERROR_PARAM);
            break;
        }
        used += frame.frameSize;
        const uint64_t now = NowMs();
        // With a credit of 60000 and a last activity at 100000, a keep-alive at 130000 changes
        // nothing and one at 160000 counts. The idle time-out has to be longer than the credit, or
        // a console that sends only keep-alives is dropped.
        if (!std::holds_alternative<kartd::KeepAliveRequest>(*request) ||
            now >= connection.lastActiveMs + m_settings.keepAliveCreditMs)
            connection.lastActiveMs = now;
        Handle(connection, *request);
    }
    connection.in.erase(connection.in.begin(), connection.in.begin() + static_cast<std::ptrdiff_t>(used));
    // The clock of a partial frame starts when a part is left over, and again
    // after every whole frame, so a console that keeps sending is not cut off.
    if (connection.in.empty())
        connection.partialSinceMs = 0;
    else if (used != 0 || connection.partialSinceMs == 0)
        connection.partialSinceMs = NowMs();
}

// Writes until the queue is empty or the socket takes no more. The rest stays in `out`, which
// makes Run ask poll for POLLOUT.
void KartdServer::Flush(Connection& connection)
{
    while (!connection.out.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error here, where SIGPIPE would end
        // the process by default.
        const ssize_t sent = send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                connection.closing = true;
            return;
        }
        // send may take only a part, even of one frame, so just the bytes it took are removed.
        connection.out.erase(connection.out.begin(), connection.out.begin() + sent);
    }
}

// Queues one reply and writes nothing itself. A reply that cannot be encoded, or that would take
// the queue past its limit, closes the connection. Callers may be looping over connections or
// members, so that is only a mark and nothing is removed.
void KartdServer::Send(Connection& connection, const kartd::Reply& reply)
{
    uint8_t frame[kartd::kMaxFrameBytes];
    const size_t size = kartd::EncodeReply(reply, frame, sizeof frame);
    if (size == 0 || connection.out.size() + size > kMaxPendingOut) {
        connection.closing = true;
        return;
    }
    connection.out.insert(connection.out.end(), frame, frame + size);
}

// Tells the console the error and closes the connection. JoinRefused is the milder answer, which
// leaves it open.
void KartdServer::Refuse(Connection& connection, uint8_t error)
{
    kartd::RefusedReply refused;
    refused.error = error;
    Send(connection, refused);
    // Flushed before the mark is set, because Run does not flush closing connections.
    Flush(connection);
    connection.closing = true;
    if (m_settings.log)
        std::fprintf(m_settings.log, "kartd: closed %s: a request refused (error %u)\n", Describe(connection).c_str(),
                     static_cast<unsigned>(error));
}

// Closes with a reason the console is told. On a connection already closing it does nothing, so
// the first reason stands and is logged once.
void KartdServer::CloseFor(Connection& connection, uint8_t reason)
{
    if (connection.closing)
        return;
    kartd::ClosedReply closed;
    closed.reason = reason;
    Send(connection, closed);
    Flush(connection);
    connection.closing = true;
    if (m_settings.log)
        std::fprintf(m_settings.log, "kartd: closed %s: %s\n", Describe(connection).c_str(),
                     kartd::CloseReasonText(reason));
}

void KartdServer::Handle(Connection& connection, const kartd::Request& request)
{
    // Login is the one request served without a profile. The methods further down rely on a
    // profile id that is not 0.
    if (const auto* login = std::get_if<kartd::LoginRequest>(&request))
        return Login(connection, *login);
    // Everything else needs a logged-in connection.
    if (connection.profileId == 0)
        return Refuse(connection, DWC_ERROR_AUTH_ANY);
    if (const auto* friends = std::get_if<kartd::SetFriendsRequest>(&request))
        SetFriends(connection, *friends);
    else if (const auto* status = std::get_if<kartd::SetStatusRequest>(&request))
        SetStatus(connection, *status);
    else if (const auto* put = std::get_if<kartd::RankPutRequest>(&request))
        RankPut(connection, *put);
    else if (const auto* get = std::get_if<kartd::RankGetRequest>(&request))
        RankGet(connection, *get);
    else if (const auto* words = std::get_if<kartd::ProfanityRequest>(&request))
        Profanity(connection, *words);
    else if (const auto* host = std::get_if<kartd::MatchHostRequest>(&request))
        MatchHost(connection, *host);
    else if (const auto* join = std::get_if<kartd::MatchJoinRequest>(&request))
        MatchJoin(connection, *join);
    else if (const auto* answer = std::get_if<kartd::AttemptAnswerRequest>(&request))
        AttemptAnswer(connection, *answer);
    else if (std::get_if<kartd::MatchLeaveRequest>(&request))
        Leave(connection);
    else if (const auto* any = std::get_if<kartd::AnyStartRequest>(&request))
        AnyStart(connection, *any);
    else if (const auto* choice = std::get_if<kartd::AnyChooseRequest>(&request))
        AnyChoose(connection, *choice);
    // A keep-alive has done its work: the request's time is noted.
}

// Starts a match with this console as its host, at node 0, and tells it so. The caller has checked
// the member count and that the console is in no match, and has set its UDP port.
void KartdServer::OpenMatch(Connection& connection, uint8_t maxMembers, bool anyone, uint32_t filter)
{
    Match match;
    match.id = m_nextMatchId++;
    match.maxMembers = maxMembers;
    match.anyone = anyone;
    match.filter = filter;
    // Done before the connection is changed, so a failure leaves the console free to try again.
    if (!kartd::SecureRandom(match.secret.data(), match.secret.size()))
        return JoinRefused(connection, DWC_ERROR_FATAL);
    match.members.assign(maxMembers, nullptr);
    match.members[0] = &connection;
    connection.matchId = match.id;
    connection.node = 0;
    kartd::MatchedReply reply;
    reply.matchId = match.id;
    reply.isServer = 1;
    reply.count = 1;
    reply.members[0] = {0, connection.profileId, connection.address, connection.udpPort};
    // The match is moved into the map, so the local one is not used after this; the reply was
    // filled from it first.
    m_matches.emplace(match.id, std::move(match));
    Send(connection, reply);
}

// Puts the console in the host's queue and passes its attempt on; AttemptAnswer or ExpireAttempts
// ends the wait. The caller must have checked that members[0] is there and that a place is free.
void KartdServer::AskHost(Connection& connection, Match& match,
                          const std::array<uint8_t, kartd::kConnectionUserData>& userData)
{
    match.waiting.push_back({connection.profileId, NowMs()});
    kartd::AttemptReply attempt;
    attempt.profileId = connection.profileId;
    attempt.userData = userData;
    Send(*match.members[0], attempt);
}

bool KartdServer::OpenToAnyone(const Match& match, const Connection& connection)
{
    // Consoles that wait count as if they had joined, so no more are sent than fit. A match for 4
    // with 2 members and 1 waiting takes one more. A match whose host left has no members[0] and
    // is closed to searches.
    return match.anyone && !match.unanswering && match.members[0] && match.maxMembers == connection.anyMembers &&
           match.Count() + match.waiting.size() < match.maxMembers;
}

void KartdServer::AnyStart(Connection& connection, const kartd::AnyStartRequest& request)
{
    // A console already in a match or still choosing from a list cannot start a second search.
    if (connection.matchId != 0 || connection.anySearching || request.maxMembers < 2 ||
        request.maxMembers > kartd::kMaxMembers || request.udpPort == 0)
        return JoinRefused(connection, DWC_ERROR_PARAM);
    connection.udpPort = request.udpPort;
    connection.anyMembers = request.maxMembers;
    connection.anyFilter = request.filter;
    connection.anyUserData = request.userData;
    SearchOn(connection);
}

// Offers the console the open groups, or makes it the host of a new one if there are none. It
// works from what AnyStart noted on the connection, so it can be called again later without a new
// request.
void KartdServer::SearchOn(Connection& connection)
{
    // Open groups of the same size; the console's own evaluation compares
    // the filters and picks one.
    kartd::AnyCandidatesReply candidates;
    for (auto& [id, match] : m_matches)
        if (OpenToAnyone(match, connection) && candidates.count < kartd::kMaxCandidates) {
            candidates.matchIds[candidates.count] = id;
            candidates.filters[candidates.count++] = match.filter;
        }
    // Set only when a list was sent, so that AnyChoose takes a choice just where one was offered.
    connection.anySearching = candidates.count != 0;
    if (candidates.count == 0)
        return OpenMatch(connection, connection.anyMembers, true, connection.anyFilter);
    Send(connection, candidates);
}

void KartdServer::AnyChoose(Connection& connection, const kartd::AnyChooseRequest& request)
{
    // A choice nobody waits for is ignored, such as one that comes after Leave ended the search.
    if (!connection.anySearching)
        return;
    connection.anySearching = false;
    // The id comes from the console, so it may name a match that is over, or one that was not on
    // its list. The group has to pass OpenToAnyone again before its host is asked.
    const auto found = m_matches.find(request.matchId);
    if (found == m_matches.end())
        return OpenMatch(connection, connection.anyMembers, true, connection.anyFilter);
    if (OpenToAnyone(found->second, connection))
        return AskHost(connection, found->second, connection.anyUserData);
    // The group chosen filled while the console rated it (consoles that
    // search at once are offered the same groups): another open group with
    // the same filter is one its rating accepted alike.
    for (auto& [id, match] : m_matches)
        if (OpenToAnyone(match, connection) && match.filter == found->second.filter)
            return AskHost(connection, match, connection.anyUserData);
    // No group is left that fits, so the console becomes the host of one with its own filter.
    OpenMatch(connection, connection.anyMembers, true, connection.anyFilter);
}

void KartdServer::MatchHost(Connection& connection, const kartd::MatchHostRequest& request)
{
    if (connection.matchId != 0 || connection.anySearching || request.maxMembers < 2 ||
        request.maxMembers > kartd::kMaxMembers || request.udpPort == 0)
        return JoinRefused(connection, DWC_ERROR_PARAM);
    connection.udpPort = request.udpPort;
    // A friend server is joined through its host's profile and is not offered to searches, so it
    // needs no filter.
    OpenMatch(connection, request.maxMembers, false, 0);
}

// Answers a match request with an error in place of a match. The connection stays open, and the
// console may ask again.
void KartdServer::JoinRefused(Connection& connection, uint8_t error)
{
    kartd::MatchedReply reply;
    reply.error = error;
    Send(connection, reply);
}

void KartdServer::MatchJoin(Connection& connection, const kartd::MatchJoinRequest& request)
{
    if (connection.matchId != 0 || connection.anySearching || request.udpPort == 0)
        return JoinRefused(connection, DWC_ERROR_PARAM);
    // Only a mutual friend's open server may be joined.
    Connection* host = Online(request.hostProfileId);
    // The profile asked for must be online and the host of its match, at node 0; an ordinary
    // member cannot be joined through.
    auto match = host && host->matchId != 0 && host->node == 0 ? m_matches.find(host->matchId) : m_matches.end();
    // One answer for several cases: not online, no server, a match-anyone group or no mutual
    // friend. The test against end() comes first, as the others use `match` and `host`.
    if (match == m_matches.end() || match->second.anyone || !Mutual(connection.profileId, host->profileId))
        return JoinRefused(connection, DWC_ERROR_NOT_FRIEND_SERVER);
    // Attempts still waiting hold a place, so a host is not asked about more consoles than it has
    // room for.
    if (match->second.Count() + match->second.waiting.size() >= match->second.maxMembers)
        return JoinRefused(connection, DWC_ERROR_SERVER_FULL);
    connection.udpPort = request.udpPort;
    AskHost(connection, match->second, request.userData);
}

// Takes the host's yes or no for one waiting console. On a yes the newcomer gets a node and the
// list of members, and each member learns of the newcomer. Answers from a console that is not at
// node 0 of a match are ignored.
void KartdServer::AttemptAnswer(Connection& connection, const kartd::AttemptAnswerRequest& request)
{
    auto found = connection.matchId != 0 && connection.node == 0 ? m_matches.find(connection.matchId) : m_matches.end();
    if (found == m_matches.end())
        return;
    Match& match = found->second;
    // The host answers: it is offered to searches again, whether this
    // attempt still waits or was passed over.
    match.unanswering = false;
    const auto waiting = std::find_if(match.waiting.begin(), match.waiting.end(),
                                      [&](const Match::Waiting& w) { return w.profileId == request.profileId; });
    // The attempt was passed over or withdrawn, so the answer changes nothing but the mark above.
    if (waiting == match.waiting.end())
        return;
    match.waiting.erase(waiting);
    Connection* newcomer = Online(request.profileId);
    // The newcomer may have left or entered another match before the answer came.
    if (!newcomer || newcomer->matchId != 0)
        return;
    // The lowest free node is taken, so one that a member left is given out again.
    const auto free = std::find(match.members.begin(), match.members.end(), nullptr);
    if (!request.accept || free == match.members.end()) {
        // A refused match-anyone newcomer goes on searching as a host itself.
        if (match.anyone)
            return OpenMatch(*newcomer, match.maxMembers, true, newcomer->anyFilter);
        return JoinRefused(*newcomer, DWC_ERROR_SERVER_FULL);
    }
    *free = newcomer;
    newcomer->matchId = match.id;
    newcomer->node = static_cast<uint8_t>(free - match.members.begin());
    kartd::MatchedReply reply;
    reply.matchId = match.id;
    reply.ownNode = newcomer->node;
    for (Connection* member : match.members)
        if (member) {
            // Both ends of a pair get the same key. If C joins A and B, A is sent the key of A and
            // C, B that of B and C, and C gets both; the key of A and B is not sent again.
            const kartd::Digest pairKey = member != newcomer ? PairKey(match, *member, *newcomer) : kartd::Digest{};
            reply.members[reply.count++] = {member->node, member->profileId, member->address, member->udpPort, pairKey};
            if (member != newcomer) {
                kartd::MemberReply joined;
                joined.member = {newcomer->node, newcomer->profileId, newcomer->address, newcomer->udpPort, pairKey};
                Send(*member, joined);
            }
        }
    // Sent after the loop, when the list of members is complete.
    Send(*newcomer, reply);
}

// Gives the key two members share, worked out from the match's secret whenever it is needed and
// not stored. The order of `a` and `b` does not matter, as they are sorted by node.
kartd::Digest KartdServer::PairKey(const Match& match, const Connection& a, const Connection& b)
{
    // Bound to the match and to both members' nodes and accounts, lower node
    // first: a console that later takes a node another left holds new keys.
    const Connection& low = a.node < b.node ? a : b;
    const Connection& high = a.node < b.node ? b : a;
    // The word takes 9 bytes, and the fields 4, 1, 4, 1 and 4, so 23 are hashed. A field added
    // below needs more room here.
    uint8_t label[] = {'k', 'a', 'r', 't', ' ', 'p', 'a', 'i', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t* at = label + 9;
    // Writes the high byte first whatever the machine: 0x01020304 becomes 1, 2, 3, 4.
    const auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            *at++ = static_cast<uint8_t>(v >> shift);
    };
    put32(match.id);
    *at++ = low.node;
    put32(low.profileId);
    *at++ = high.node;
    put32(high.profileId);
    return kartd::HmacSha256(match.secret.data(), match.secret.size(), label, static_cast<size_t>(at - label));
}

// Takes a console out of its match, its search and the queues it waits in, on its own request or
// when Run finds it closing. Its profile id must still be set, as the queues are searched by it.
void KartdServer::Leave(Connection& connection)
{
    // A console that gives up before it is matched leaves nothing behind: no
    // search waiting for its choice, no place in a host's queue.
    connection.anySearching = false;
    for (auto& [id, match] : m_matches)
        std::erase_if(match.waiting, [&](const Match::Waiting& w) { return w.profileId == connection.profileId; });
    auto found = m_matches.find(connection.matchId);
    connection.matchId = 0;
    if (found == m_matches.end())
        return;
    Match& match = found->second;
    const uint8_t node = connection.node;
    // Cleared before the loop below, so the leaving console is not told of its own going.
    match.members[node] = nullptr;
    kartd::MemberGoneReply gone;
    gone.node = node;
    for (Connection* member : match.members)
        if (member)
            Send(*member, gone);
    // The members a host leaves stay together with their keys (they may hand
    // the match on among themselves), but nobody joins a match without its
    // host; one that nobody is left in is over.
    if (node == 0 || match.Count() == 0) {
        // Moved out first, because the match may be erased below and `match` is then no longer
        // valid; `anyone` is copied for the same reason.
        const std::vector<Match::Waiting> waiting = std::move(match.waiting);
        const bool anyone = match.anyone;
        match.waiting.clear();
        // Erased before the waiting consoles go on, as SearchOn walks the matches and may add one.
        if (match.Count() == 0)
            m_matches.erase(found);
        for (const Match::Waiting& w : waiting) {
            Connection* newcomer = Online(w.profileId);
            if (newcomer && anyone)
                SearchOn(*newcomer);
            else if (newcomer)
                JoinRefused(*newcomer, DWC_ERROR_NOT_FRIEND_SERVER);
        }
    }
}

// Signs a console in to an account, or makes one if the request's profile id is 0. The console has
// to show that it knows the game key and has the private key of the account. A login that fails
// closes the connection.
void KartdServer::Login(Connection& connection, const kartd::LoginRequest& request)
{
    kartd::LoginReply reply;
    // The console sends this HMAC of the challenge, not the game key, so the key itself does not
    // cross the connection.
    const kartd::Digest gameProof = kartd::HmacSha256(m_settings.gameKey.data(), m_settings.gameKey.size(),
                                                      connection.challenge.data(), connection.challenge.size());
    // The stored public key can only check a signature, never make one: a
    // copy of the database logs in as nobody.
    const kartd::LoginMessage message = kartd::MakeLoginMessage(connection.challenge, request.profileId);
    // For a new account this is the key the console brings. For an existing one it is passed to
    // FindAccount, and the signature is then checked with what it holds.
    kartd::PublicKey key = request.publicKey;
    // Each test runs only if those before it passed. A connection already signed in fails the
    // first, so one connection cannot change accounts.
    bool accepted = connection.profileId == 0 && kartd::DigestsEqual(gameProof, request.gameProof) &&
                    (request.profileId == 0 || m_store.FindAccount(request.profileId, key)) &&
                    kartd::Ed25519Verify(key, message.data(), message.size(), request.signature);
    if (accepted && request.profileId == 0) {
        // Reached only after the proofs hold, so a failed login takes nothing from the address's
        // hourly number.
        reply.profileId = MayRegister(connection.address) ? m_store.CreateAccount(request.publicKey) : 0;
        accepted = reply.profileId != 0;
    } else {
        reply.profileId = request.profileId;
    }
    if (!accepted) {
        // The same error whatever was wrong, so the reply does not tell which test failed.
        reply.error = DWC_ERROR_AUTH_ANY;
        reply.profileId = 0;
        Send(connection, reply);
        Flush(connection);
        connection.closing = true;
        return;
    }
    // A console signing in again replaces its earlier connection.
    if (Connection* earlier = Online(reply.profileId))
        CloseFor(*earlier, kartd::kCloseSignedInElsewhere);
    // After the earlier connection was closed, so one account is not counted twice and nobody else
    // has to go for it.
    MakeRoomToSignIn(connection);
    // A rude name does not stop the login; the console is just told that it was not accepted.
    reply.nameAccepted = IsRude(request.screenName) ? 0 : 1;
    // Set this late on purpose: Online above would otherwise find this same connection and close
    // it as the earlier one.
    connection.profileId = reply.profileId;
    // Friends are not told here; they hear of it when the console sends its friend list or a
    // status.
    connection.status = DWC_STATUS_ONLINE;
    Send(connection, reply);
}

// Replaces the console's friend list and tells those concerned: friends it dropped see it go
// offline, and it and its mutual friends exchange statuses.
void KartdServer::SetFriends(Connection& connection, const kartd::SetFriendsRequest& request)
{
    std::vector<uint32_t> friends;
    for (uint8_t i = 0; i < request.count; ++i) {
        const uint32_t id = request.profileIds[i];
        // Empty places, the console's own id and repeats are not stored.
        if (id != 0 && id != connection.profileId && std::find(friends.begin(), friends.end(), id) == friends.end())
            friends.push_back(id);
    }
    // Friends dropped from a mutual friendship see this console go offline:
    // no status of it reaches them any more.
    const std::vector<uint32_t> before = m_store.Friends(connection.profileId);
    if (!m_store.SetFriends(connection.profileId, friends))
        return Refuse(connection, DWC_ERROR_FATAL);
    // A dropped friend is told only if it still lists this console, since only a mutual friend was
    // shown its status.
    for (uint32_t id : before)
        if (std::find(friends.begin(), friends.end(), id) == friends.end() &&
            m_store.HasFriend(id, connection.profileId))
            if (Connection* other = Online(id)) {
                kartd::FriendStatusReply offline;
                offline.profileId = connection.profileId;
                offline.status = DWC_STATUS_OFFLINE;
                Send(*other, offline);
            }
    kartd::FriendsReply reply;
    // The reply keeps the request's places, empty and repeated ones too, so an index means the
    // same in both. Mutual is asked after the new list was stored and so answers by it.
    for (uint8_t i = 0; i < request.count; ++i) {
        reply.profileIds[i] = request.profileIds[i];
        reply.mutual[i] = Mutual(connection.profileId, request.profileIds[i]) ? 1 : 0;
    }
    reply.count = request.count;
    Send(connection, reply);
    // Both sides of each mutual friendship learn the other's status now.
    for (uint8_t i = 0; i < request.count; ++i)
        if (reply.mutual[i])
            if (Connection* other = Online(request.profileIds[i])) {
                SendStatus(connection, *other);
                SendStatus(*other, connection);
            }
}

void KartdServer::SetStatus(Connection& connection, const kartd::SetStatusRequest& request)
{
    connection.status = request.status;
    connection.statusText = request.text;
    TellFriends(connection);
}

// The proof is made over the connection's challenge, so one proof serves every ranking request on
// that connection. With no ranking key set, all ranking requests are refused.
bool KartdServer::RankProofValid(const Connection& connection, const kartd::Digest& proof) const
{
    return !m_settings.rankingKey.empty() &&
           kartd::DigestsEqual(proof, kartd::HmacSha256(m_settings.rankingKey.data(), m_settings.rankingKey.size(),
                                                        connection.challenge.data(), connection.challenge.size()));
}

void KartdServer::RankPut(Connection& connection, const kartd::RankPutRequest& request)
{
    kartd::RankPutReply reply;
    // The tests run in order, and the store is reached only if both pass. Whatever the outcome, a
    // reply goes out and the connection stays open.
    if (!RankProofValid(connection, request.rankProof))
        reply.error = DWC_RNK_ERROR_PUT_INVALID_KEY;
    else if (request.table >= kartd::kRankTables)
        reply.error = DWC_RNK_ERROR_INVALID_PARAMETER;
    else if (!m_store.PutScore(request.table, connection.profileId, request.region, request.score,
                               request.data.data(), request.dataSize, Now()))
        reply.error = DWC_RNK_IN_ERROR;
    Send(connection, reply);
}

// Answers with rows from the top, around the console's own, or of its friends. An error goes out
// as a reply with no rows.
void KartdServer::RankGet(Connection& connection, const kartd::RankGetRequest& request)
{
    auto reply = std::make_unique<kartd::RankRowsReply>();
    // Held to what a reply has room for, whatever the console asks; the copying loop below relies
    // on it.
    const size_t limit = std::min<size_t>(request.limit, kartd::kMaxRankRows);
    if (!RankProofValid(connection, request.rankProof)) {
        reply->error = DWC_RNK_ERROR_GET_INVALID_KEY;
    } else if (request.mode > DWC_RNK_GET_MODE_FRIENDS || limit == 0 || request.table >= kartd::kRankTables) {
        reply->error = DWC_RNK_ERROR_INVALID_PARAMETER;
    } else {
        const KartdStore::RankView view{request.table, request.region, request.sort == DWC_RNK_ORDER_ASC, request.since,
                                        Now()};
        std::vector<kartd::RankRow> rows;
        if (request.mode == DWC_RNK_GET_MODE_TOPLIST) {
            rows = m_store.Top(view, limit);
        } else if (request.mode == DWC_RNK_GET_MODE_NEAR) {
            rows = m_store.Near(view, connection.profileId, limit);
        } else {
            // Only the friends this console asked for that are mutual, and itself.
            std::vector<uint32_t> ids{connection.profileId};
            // The console's own id is in the list already, so it is found there and not added
            // twice. Ids that are not mutual friends are left out without an error.
            for (uint8_t i = 0; i < request.count; ++i)
                if (std::find(ids.begin(), ids.end(), request.profileIds[i]) == ids.end() &&
                    Mutual(connection.profileId, request.profileIds[i]))
                    ids.push_back(request.profileIds[i]);
            rows = m_store.Rows(view, ids);
            // Only shortens: Rows is not given the limit, as Top and Near are.
            rows.resize(std::min(rows.size(), limit));
        }
        for (const kartd::RankRow& row : rows)
            reply->rows[reply->count++] = row;
    }
    Send(connection, *reply);
}
// Looks for each listed word anywhere in the text: "bad" is found in "Badge". The text is put in
// lower case but the words are not, so a word with capitals in the settings does not match. `text`
// is a copy, changed in place.
bool KartdServer::IsRude(std::string text) const
{
    // The unsigned char matters: tolower is undefined for the negative values that a plain char
    // above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    // An empty word is skipped, because find reports it in every text.
    return std::any_of(m_settings.words.begin(), m_settings.words.end(),
                       [&](const std::string& bad) { return !bad.empty() && text.find(bad) != std::string::npos; });
}

void KartdServer::Profanity(Connection& connection, const kartd::ProfanityRequest& request)
{
    kartd::ProfanityReply reply;
    reply.count = request.count;
    for (uint8_t i = 0; i < request.count; ++i)
        reply.bad[i] = IsRude(request.words[i]);
    Send(connection, reply);
}

// Both sides must list each other. 0 stands for no profile and is nobody's friend.
bool KartdServer::Mutual(uint32_t a, uint32_t b)
{
    return a != 0 && b != 0 && m_store.HasFriend(a, b) && m_store.HasFriend(b, a);
}

// The open connection signed in as this profile, or null. Pass a real id, since 0 would match a
// connection that has not signed in yet. Do not keep the pointer past the request, as Run frees
// closed connections.
KartdServer::Connection* KartdServer::Online(uint32_t profileId)
{
    for (auto& connection : m_connections)
        if (!connection->closing && connection->profileId == profileId)
            return connection.get();
    return nullptr;
}

void KartdServer::SendStatus(Connection& to, const Connection& of)
{
    kartd::FriendStatusReply status;
    status.profileId = of.profileId;
    status.status = of.status;
    // snprintf cuts a text that is too long for the reply and still ends it with a null. The text
    // is an argument and not the format, so a % in it is plain text.
    std::snprintf(status.text, sizeof status.text, "%s", of.statusText.c_str());
    Send(to, status);
}

// Sends this connection's present status to each mutual friend who is online. The caller sets the
// status first, and the profile id must still be there to find the friends.
void KartdServer::TellFriends(Connection& connection)
{
    for (uint32_t id : m_store.Friends(connection.profileId))
        if (Connection* other = Online(id))
            if (m_store.HasFriend(id, connection.profileId))
                SendStatus(*other, connection);
}
