// kartd as shipped (its caps on connections and registrations as they
// stand) under load on loopback: N consoles connect at once, from many
// loopback addresses (127.1.0.x, a few consoles each, as homes behind their
// own addresses), each registers (an Ed25519 key and a signed challenge),
// uploads a score and looks for a match of two with anyone. Reports, over
// the consoles, the wall seconds from the start to being matched:
// MatchedP50, MatchedP99, MatchedMax. One pass per size; the run stops by
// itself (a pass gives up after 60 s).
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
        } else if (std::get_if<kartd::RefusedReply>(&reply)) {
            return false;
        }
        return true;
    }
};

// Consoles per loopback address: within what kartd takes from one address
// (connections, and new accounts in an hour).
constexpr uint32_t kConsolesPerAddress = 16;

// Console `index` connects from 127.1.0.1 up, kConsolesPerAddress to an
// address.
int Connect(uint16_t port, uint32_t index)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F010001u + index / kConsolesPerAddress);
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

// Moves every console's bytes both ways until all are matched, one fails,
// or the pass runs out of time; false unless all were matched.
bool Drive(std::vector<Console>& consoles, Clock::time_point start)
{
    const auto end = start + std::chrono::seconds(60);
    std::vector<pollfd> fds(consoles.size());
    auto reply = std::make_unique<kartd::Reply>();
    for (size_t left = consoles.size(); left != 0;) {
        if (Clock::now() > end)
            return false;
        for (size_t i = 0; i < consoles.size(); ++i)
            fds[i] = {consoles[i].fd, static_cast<short>(POLLIN | (consoles[i].out.empty() ? 0 : POLLOUT)), 0};
        if (poll(fds.data(), fds.size(), 100) < 0)
            return false;
        for (size_t i = 0; i < consoles.size(); ++i) {
            Console& console = consoles[i];
            if (fds[i].revents & (POLLERR | POLLHUP))
                return false;
            if ((fds[i].revents & POLLOUT) && !console.out.empty()) {
                const ssize_t sent = send(console.fd, console.out.data(), console.out.size(), MSG_NOSIGNAL);
                if (sent > 0)
                    console.out.erase(console.out.begin(), console.out.begin() + sent);
            }
            if (!(fds[i].revents & POLLIN))
                continue;
            uint8_t chunk[16384];
            const ssize_t got = recv(console.fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            console.in.insert(console.in.end(), chunk, chunk + got);
            size_t used = 0;
            kartd::Frame frame;
            while (kartd::PeekFrame(console.in.data() + used, console.in.size() - used, frame) ==
                   kartd::FrameStatus::Ready) {
                used += frame.frameSize;
                const bool wasMatched = console.matched;
                if (!kartd::DecodeReply(frame, *reply) || !console.Handle(*reply, start))
                    return false;
                left -= console.matched && !wasMatched ? 1 : 0;
            }
            console.in.erase(console.in.begin(), console.in.begin() + static_cast<std::ptrdiff_t>(used));
        }
    }
    return true;
}

double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

void BM_MatchConsolesAtOnce(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    // Two sockets a console in this one process.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 2 * count + 64) {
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
        std::vector<Console> consoles(count);
        for (size_t i = 0; i < count; ++i) {
            consoles[i].index = static_cast<uint32_t>(i);
            kartd::SecureRandom(consoles[i].seed.data(), consoles[i].seed.size());
        }
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        bool ok = true;
        for (Console& console : consoles)
            ok = (console.fd = Connect(server.Port(), console.index)) >= 0 && ok;
        ok = ok && Drive(consoles, start);

        state.PauseTiming();
        server.Stop();
        serving.join();
        for (Console& console : consoles)
            close(console.fd);
        std::filesystem::remove_all(folder);
        if (!ok) {
            state.SkipWithError("not every console was connected and matched");
            return;
        }
        std::vector<double> seconds;
        for (const Console& console : consoles)
            seconds.push_back(console.matchedSeconds);
        state.counters["MatchedP50"] = Quantile(seconds, 0.50);
        state.counters["MatchedP99"] = Quantile(seconds, 0.99);
        state.counters["MatchedMax"] = Quantile(seconds, 1.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MatchConsolesAtOnce)->Arg(50)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
