// kartd as shipped (its caps on connections and registrations as they
// stand) under load on loopback: N consoles connect at once, from many
// loopback addresses (127.1.0.x, a few consoles each, as homes behind their
// own addresses), each registers (an Ed25519 key and a signed challenge),
// uploads a score and looks for a match of two with anyone. Reports, over
// the consoles, the wall seconds from the start to being matched:
// MatchedP50, MatchedP99, MatchedMax. One pass per size; the run stops by
// itself (a pass gives up after 60 s).
//
// BM_MatchConsolesBesideACrowd does the same while a crowd holds the rest
// of kartd's 4,096 places: signed in beforehand from 128 addresses of one
// /16 (127.2.0.x), each sending a keep-alive every 3 s, and signing in again
// at once whenever kartd closes one. No console may be pushed out (the
// pass fails if one is); CrowdMadeRoom counts the crowd's connections kartd
// closed to make room.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "KartdServer.h"
#include "platform/dwc/KartdCrypto.h"
#include "platform/dwc/KartdMessages.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kGameKey = "bench-game-key";
constexpr const char* kRankingKey = "bench-ranking-key";

// One console's side of the service's protocol, as far as the load goes.
struct Console {
    int fd = -1;
    uint32_t index = 0;
    std::array<uint8_t, kartd::kSeedBytes> seed{};
    kartd::Digest challenge{};
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    bool matched = false;
    double matchedSeconds = 0.0;

    void Queue(const kartd::Request& request)
    {
        uint8_t frame[kartd::kMaxFrameBytes];
        const size_t size = kartd::EncodeRequest(request, frame, sizeof frame);
        out.insert(out.end(), frame, frame + size);
    }

    void Matched(Clock::time_point start)
    {
        matched = true;
        matchedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Answers one reply; false when the service refused something.
    bool Handle(const kartd::Reply& reply, Clock::time_point start)
    {
        if (const auto* nonce = std::get_if<kartd::ChallengeReply>(&reply)) {
            challenge = nonce->nonce;
            kartd::LoginRequest login;
            const kartd::LoginMessage message = kartd::MakeLoginMessage(challenge, 0);
            kartd::Ed25519PublicKey(seed.data(), login.publicKey);
            kartd::Ed25519Sign(seed.data(), message.data(), message.size(), login.signature);
            login.gameProof = kartd::HmacSha256(kGameKey, std::strlen(kGameKey), challenge.data(), challenge.size());
            std::strcpy(login.gameName, "kart");
            Queue(login);
        } else if (const auto* login = std::get_if<kartd::LoginReply>(&reply)) {
            if (login->error != 0)
                return false;
            kartd::RankPutRequest put;
            put.rankProof = kartd::HmacSha256(kRankingKey, std::strlen(kRankingKey), challenge.data(), challenge.size());
            put.table = index % kartd::kRankTables;
            put.score = static_cast<int32_t>(index);
            put.dataSize = kartd::kRankDataBytes;
            Queue(put);
            kartd::AnyStartRequest any;
            any.maxMembers = 2;
            any.udpPort = static_cast<uint16_t>(20000 + index);
            Queue(any);
        } else if (const auto* candidates = std::get_if<kartd::AnyCandidatesReply>(&reply)) {
            kartd::AnyChooseRequest choose;
            choose.matchId = candidates->matchIds[0];
            Queue(choose);
        } else if (const auto* attempt = std::get_if<kartd::AttemptReply>(&reply)) {
            kartd::AttemptAnswerRequest answer;
            answer.profileId = attempt->profileId;
            answer.accept = 1;
            Queue(answer);
        } else if (const auto* matchedReply = std::get_if<kartd::MatchedReply>(&reply)) {
            if (matchedReply->error != 0)
                return false;
            if (matchedReply->count >= 2)
                Matched(start);
        } else if (std::get_if<kartd::MemberReply>(&reply)) {
            Matched(start);
        } else if (const auto* put = std::get_if<kartd::RankPutReply>(&reply)) {
            return put->error == 0;
        } else if (std::get_if<kartd::RefusedReply>(&reply) || std::get_if<kartd::ClosedReply>(&reply)) {
            return false;
        }
        return true;
    }
};

// One of the crowd: signs in (registering the first time, as its own
// account after), then only keeps its connection alive.
struct CrowdMember {
    int fd = -1;
    uint32_t address = 0; // host order
    uint32_t profileId = 0;
    std::array<uint8_t, kartd::kSeedBytes> seed{};
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    bool signedIn = false;
    Clock::time_point keptAlive{};

    void Queue(const kartd::Request& request)
    {
        uint8_t frame[kartd::kMaxFrameBytes];
        const size_t size = kartd::EncodeRequest(request, frame, sizeof frame);
        out.insert(out.end(), frame, frame + size);
    }

    // False when the service refused the login.
    bool Handle(const kartd::Reply& reply)
    {
        if (const auto* nonce = std::get_if<kartd::ChallengeReply>(&reply)) {
            kartd::LoginRequest login;
            login.profileId = profileId;
            const kartd::LoginMessage message = kartd::MakeLoginMessage(nonce->nonce, profileId);
            kartd::Ed25519PublicKey(seed.data(), login.publicKey);
            kartd::Ed25519Sign(seed.data(), message.data(), message.size(), login.signature);
            login.gameProof = kartd::HmacSha256(kGameKey, std::strlen(kGameKey), nonce->nonce.data(), nonce->nonce.size());
            std::strcpy(login.gameName, "kart");
            Queue(login);
        } else if (const auto* login = std::get_if<kartd::LoginReply>(&reply)) {
            if (login->error != 0)
                return false;
            profileId = login->profileId;
            signedIn = true;
            keptAlive = Clock::now();
        }
        return true;
    }
};

// Consoles per loopback address: within what kartd takes from one address
// (connections, and new accounts in an hour).
constexpr uint32_t kConsolesPerAddress = 16;

// Console `index` connects from 127.1.0.1 up, kConsolesPerAddress to an
// address.
uint32_t ConsoleAddress(uint32_t index) { return 0x7F010001u + index / kConsolesPerAddress; }

// The crowd's members connect from 128 addresses of one /16.
constexpr uint32_t kCrowdAddresses = 128;
constexpr uint32_t kCrowdBlock = 0x7F020001u; // 127.2.0.1 up
constexpr auto kCrowdKeepAlive = std::chrono::seconds(3);

int ConnectFrom(uint16_t port, uint32_t fromAddress)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(fromAddress);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

// Moves bytes both ways on one connection: what is queued out, what has
// come in handed to `handle` a reply at a time. False when the connection
// ended or `handle` refused a reply.
template <class Handle>
bool Exchange(int fd, short revents, std::vector<uint8_t>& in, std::vector<uint8_t>& out, kartd::Reply& reply,
              Handle&& handle)
{
    if (revents & (POLLERR | POLLHUP))
        return false;
    if ((revents & POLLOUT) && !out.empty()) {
        const ssize_t sent = send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (sent > 0)
            out.erase(out.begin(), out.begin() + sent);
    }
    if (!(revents & POLLIN))
        return true;
    uint8_t chunk[16384];
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0)
        return false;
    in.insert(in.end(), chunk, chunk + got);
    size_t used = 0;
    kartd::Frame frame;
    bool ok = true;
    while (ok && kartd::PeekFrame(in.data() + used, in.size() - used, frame) == kartd::FrameStatus::Ready) {
        used += frame.frameSize;
        ok = kartd::DecodeReply(frame, reply) && handle(reply);
    }
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(used));
    return ok;
}

// The crowd's turn: keep-alives due, and every member kartd closed back in.
// Counts the members closed.
void ServeCrowd(std::vector<CrowdMember>& crowd, const pollfd* fds, uint16_t port, kartd::Reply& reply,
                uint32_t& madeRoom)
{
    const auto now = Clock::now();
    for (size_t i = 0; i < crowd.size(); ++i) {
        CrowdMember& member = crowd[i];
        if (member.signedIn && now - member.keptAlive >= kCrowdKeepAlive) {
            member.Queue(kartd::KeepAliveRequest{});
            member.keptAlive = now;
        }
        if (Exchange(member.fd, fds[i].revents, member.in, member.out, reply,
                     [&](const kartd::Reply& r) { return member.Handle(r); }))
            continue;
        ++madeRoom;
        close(member.fd);
        // Back in as the same account, from the same address.
        CrowdMember again;
        again.address = member.address;
        again.profileId = member.profileId;
        again.seed = member.seed;
        again.fd = ConnectFrom(port, again.address);
        member = std::move(again);
    }
}

// Moves every console's bytes both ways until all are matched, one fails,
// or the pass runs out of time, serving the crowd beside them; false unless
// all were matched.
bool Drive(std::vector<Console>& consoles, std::vector<CrowdMember>& crowd, uint16_t port, Clock::time_point start,
           uint32_t& madeRoom)
{
    const auto end = start + std::chrono::seconds(60);
    std::vector<pollfd> fds(consoles.size() + crowd.size());
    auto reply = std::make_unique<kartd::Reply>();
    for (size_t left = consoles.size(); left != 0;) {
        if (Clock::now() > end)
            return false;
        for (size_t i = 0; i < consoles.size(); ++i)
            fds[i] = {consoles[i].fd, static_cast<short>(POLLIN | (consoles[i].out.empty() ? 0 : POLLOUT)), 0};
        for (size_t i = 0; i < crowd.size(); ++i)
            fds[consoles.size() + i] = {crowd[i].fd, static_cast<short>(POLLIN | (crowd[i].out.empty() ? 0 : POLLOUT)),
                                        0};
        if (poll(fds.data(), fds.size(), 100) < 0)
            return false;
        ServeCrowd(crowd, fds.data() + consoles.size(), port, *reply, madeRoom);
        for (size_t i = 0; i < consoles.size(); ++i) {
            Console& console = consoles[i];
            const bool served = Exchange(console.fd, fds[i].revents, console.in, console.out, *reply,
                                         [&](const kartd::Reply& r) {
                                             const bool wasMatched = console.matched;
                                             const bool ok = console.Handle(r, start);
                                             left -= console.matched && !wasMatched ? 1 : 0;
                                             return ok;
                                         });
            if (!served)
                return false;
        }
    }
    return true;
}

double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

// The crowd, signed in: `count` members, their addresses taken in turn.
// False when they were not all in within the time.
bool SignInCrowd(std::vector<CrowdMember>& crowd, uint32_t count, uint16_t port)
{
    crowd.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        crowd[i].address = kCrowdBlock + i % kCrowdAddresses;
        kartd::SecureRandom(crowd[i].seed.data(), crowd[i].seed.size());
        crowd[i].fd = ConnectFrom(port, crowd[i].address);
    }
    std::vector<pollfd> fds(count);
    auto reply = std::make_unique<kartd::Reply>();
    const auto end = Clock::now() + std::chrono::seconds(60);
    for (;;) {
        if (std::all_of(crowd.begin(), crowd.end(), [](const CrowdMember& m) { return m.signedIn; }))
            return true;
        if (Clock::now() > end)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            fds[i] = {crowd[i].fd, static_cast<short>(POLLIN | (crowd[i].out.empty() ? 0 : POLLOUT)), 0};
        if (poll(fds.data(), fds.size(), 100) < 0)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!Exchange(crowd[i].fd, fds[i].revents, crowd[i].in, crowd[i].out, *reply,
                          [&](const kartd::Reply& r) { return crowd[i].Handle(r); }))
                return false;
    }
}

// `count` consoles connect at once and are matched; with `crowd`, beside a
// crowd holding the rest of kartd's places.
void MatchConsoles(benchmark::State& state, bool withCrowd)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const uint32_t crowdSize = withCrowd ? KartdSettings{}.maxConnections - static_cast<uint32_t>(count) : 0;
    // Two sockets a connection in this one process.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 2 * (count + crowdSize) + 64) {
        state.SkipWithError("too few file descriptors for the consoles");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        char folder[] = "/tmp/kartd-bench-XXXXXX";
        if (!mkdtemp(folder)) {
            state.SkipWithError("no scratch folder");
            return;
        }
        KartdSettings settings;
        settings.port = 0;
        settings.database = std::string(folder) + "/kartd.db";
        settings.gameKey = kGameKey;
        settings.rankingKey = kRankingKey;
        static_assert(kConsolesPerAddress <= KartdSettings{}.registrationsPerHour &&
                      kConsolesPerAddress <= KartdSettings{}.maxPerAddress);
        KartdServer server;
        std::string error;
        if (!server.Start(settings, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::thread serving([&] { server.Run(); });
        std::vector<CrowdMember> crowd;
        bool ok = SignInCrowd(crowd, crowdSize, server.Port());
        std::vector<Console> consoles(count);
        for (size_t i = 0; i < count; ++i) {
            consoles[i].index = static_cast<uint32_t>(i);
            kartd::SecureRandom(consoles[i].seed.data(), consoles[i].seed.size());
        }
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        uint32_t madeRoom = 0;
        for (Console& console : consoles)
            ok = (console.fd = ConnectFrom(server.Port(), ConsoleAddress(console.index))) >= 0 && ok;
        ok = ok && Drive(consoles, crowd, server.Port(), start, madeRoom);

        state.PauseTiming();
        server.Stop();
        serving.join();
        for (Console& console : consoles)
            close(console.fd);
        for (CrowdMember& member : crowd)
            close(member.fd);
        std::filesystem::remove_all(folder);
        if (!ok) {
            state.SkipWithError("not every console was connected and matched, or one was pushed out");
            return;
        }
        std::vector<double> seconds;
        for (const Console& console : consoles)
            seconds.push_back(console.matchedSeconds);
        state.counters["MatchedP50"] = Quantile(seconds, 0.50);
        state.counters["MatchedP99"] = Quantile(seconds, 0.99);
        state.counters["MatchedMax"] = Quantile(seconds, 1.0);
        if (withCrowd)
            state.counters["CrowdMadeRoom"] = madeRoom;
        state.ResumeTiming();
    }
}

void BM_MatchConsolesAtOnce(benchmark::State& state) { MatchConsoles(state, false); }
void BM_MatchConsolesBesideACrowd(benchmark::State& state) { MatchConsoles(state, true); }

BENCHMARK(BM_MatchConsolesAtOnce)->Arg(50)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MatchConsolesBesideACrowd)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
