/*
 * Runs the console's one TCP link to the online service on the caller's thread. Requests are
 * encoded into an output buffer; each pump sends what the socket takes, reads what has come and
 * hands whole decoded replies to their handlers. A login moves the phase from Offline through
 * AwaitChallenge and AwaitLogin to Online, and a lost link puts it back to Offline. The state sits
 * in one Context, made by DWC_Init and reached through g_context. DWC_InitFriendsMatch must come
 * before DWC_LoginAsync, and friend updates, status and profanity checks need the Online phase.
 */
#include "platform/dwc/DWC.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/dwc/DWCContext.h"
#include "platform/dwc/DWCHost.h"
#include "platform/dwc/KartdCrypto.h"
#include "platform/host/HostOptions.h"

namespace dwc {
namespace {

Context* g_context = nullptr;
// These three are atomic, so another thread can change them while the game's thread pumps. The
// context pointer and the service's address and port have no such protection.
std::atomic<uint32_t> g_replyTimeoutMs{10000};
std::atomic<uint32_t> g_keepAliveMs{30000};
std::atomic<bool> g_cancelled{false};

uint64_t NowMs()
{
    // The steady clock only moves forward, so a change of the system's time neither shortens nor
    // stretches a timeout.
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// A request has gone to the service and its answer has not come.
bool Waiting(const Context& context)
{
    // A true answer here puts the link under the reply timeout in GiveUp. The flag anyHostWaiting
    // is not part of it: a host may wait for its first member longer than a reply may take.
    return context.phase == Phase::AwaitChallenge || context.phase == Phase::AwaitLogin ||
           context.profState == DWC_PROF_STATE_OPERATING || context.rnkState == DWC_RNK_STATE_PUT_ASYNC ||
           context.rnkState == DWC_RNK_STATE_GET_ASYNC || context.updatePending || context.matching;
}
char g_serviceAddress[INET_ADDRSTRLEN] = "127.0.0.1";
uint16_t g_servicePort = kartd::kDefaultPort;
bool g_serviceSet = false;

// The host option --online names the service unless the host set it.
void ChooseService()
{
    const host_options::Options& options = host_options::Get();
    // Port 0 in the options means that no service was named there, and the address already in
    // place stays.
    if (g_serviceSet || options.onlinePort == 0)
        return;
    std::snprintf(g_serviceAddress, sizeof g_serviceAddress, "%s", options.onlineAddress);
    g_servicePort = options.onlinePort;
}

bool Connect(Context& context)
{
    ChooseService();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(g_servicePort);
    inet_pton(AF_INET, g_serviceAddress, &address.sin_addr);
    // The socket does not block, so connect normally answers EINPROGRESS and the connection
    // completes while later pumps poll. A true result means only that the attempt has begun; a
    // refusal shows up in PumpService.
    context.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (context.fd < 0)
        return false;
    // Sends small requests at once instead of holding them back until earlier data is
    // acknowledged.
    const int yes = 1;
    setsockopt(context.fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (connect(context.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        close(context.fd);
        context.fd = -1;
        return false;
    }
    // A new stream starts at the beginning of a frame, so no bytes of an earlier link may remain
    // in either buffer.
    context.inSize = 0;
    context.outSize = 0;
    return true;
}

// `why`: the link's end in words when the service did not say it.
void LostConnection(Context& context, const char* why = "the link to the online service was lost")
{
    // The phase and the matching flags are read before Disconnect, which sets the phase to Offline
    // and ends the match. Read afterwards, they could no longer tell which callbacks and errors
    // are due.
    const bool online = context.phase == Phase::Online;
    if (online)
        context.lostWhy =
            context.closeReason != kartd::kCloseUnsaid ? kartd::CloseReasonText(context.closeReason) : why;
    const bool loggingIn = context.phase == Phase::AwaitChallenge || context.phase == Phase::AwaitLogin;
    // A match-anyone host waiting for its first member is still searching.
    const bool matching = context.matching || context.anyHostWaiting;
    Disconnect(context);
    // A host or join request waiting for its answer hears that none comes.
    if (matching && context.matchedCallback)
        context.matchedCallback(DWC_ERROR_NETWORK, false, true, false, -1, context.matchedParam);
    if (loggingIn) {
        // SetError keeps the first error, so a timeout that GiveUp has already recorded is not
        // replaced by this general one. It is set before the callback, which can then read it.
        SetError(context, DWC_ERROR_NETWORK, DWC_ECODE_NETWORK, DWC_ETYPE_SHUTDOWN_FM);
        if (context.loginCallback)
            context.loginCallback(DWC_ERROR_NETWORK, 0, context.loginParam);
    } else if (online) {
        SetError(context, DWC_ERROR_DISCONNECTED, DWC_ECODE_DISCONNECTED, DWC_ETYPE_DISCONNECT);
    }
    // Rankings and profanity checks have no callback to call here. Their state is moved out of the
    // waiting values instead, and the caller finds the failure when it next asks.
    if (context.rnkState == DWC_RNK_STATE_PUT_ASYNC || context.rnkState == DWC_RNK_STATE_GET_ASYNC) {
        context.rnkState = DWC_RNK_STATE_ERROR;
        context.rnkResult = DWC_RNK_IN_ERROR;
    }
    if (context.profState == DWC_PROF_STATE_OPERATING)
        context.profState = DWC_PROF_STATE_FAIL;
}

void OnChallenge(Context& context, const kartd::ChallengeReply& reply)
{
    // A challenge is accepted only as the first answer on a link; at any other time it ends the
    // link.
    if (context.phase != Phase::AwaitChallenge)
        return LostConnection(context);
    context.challenge = reply.nonce;
    kartd::LoginRequest login;
    login.profileId = UserProfileId(*context.userData);
    // The private key never leaves the console: a new account registers its
    // public key, and every login signs this connection's fresh challenge.
    const uint8_t* seed = UserSeed(*context.userData);
    // The signature covers the nonce together with the profile id, which is 0 for an account not
    // yet registered. The same id must therefore go into the message and the request.
    const kartd::LoginMessage message = kartd::MakeLoginMessage(reply.nonce, login.profileId);
    if (!kartd::Ed25519PublicKey(seed, login.publicKey) ||
        !kartd::Ed25519Sign(seed, message.data(), message.size(), login.signature))
        return LostConnection(context);
    // Proves knowledge of the game's key without sending it: the key only enters the HMAC over the
    // nonce.
    login.gameProof =
        kartd::HmacSha256(context.gameKey, std::strlen(context.gameKey), reply.nonce.data(), reply.nonce.size());
    std::memcpy(login.gameName, context.gameName, sizeof login.gameName);
    std::memcpy(login.screenName, context.screenName, sizeof login.screenName);
    // If the request does not fit the buffer, the phase stays at AwaitChallenge and the reply
    // timeout ends the login.
    if (SendRequest(context, login))
        context.phase = Phase::AwaitLogin;
}

void OnLogin(Context& context, const kartd::LoginReply& reply)
{
    if (context.phase != Phase::AwaitLogin)
        return LostConnection(context);
    // Profile id 0 means unregistered, so a reply carrying it counts as refused even without an
    // error. Disconnect is called directly, since LostConnection would report a network error to
    // the login callback.
    if (reply.error != DWC_ERROR_NONE || reply.profileId == 0) {
        Disconnect(context);
        SetError(context, DWC_ERROR_AUTH_ANY, DWC_ECODE_LOGIN_REFUSED, DWC_ETYPE_SHUTDOWN_FM);
        if (context.loginCallback)
            context.loginCallback(DWC_ERROR_AUTH_ANY, 0, context.loginParam);
        return;
    }
    // Only a console without a profile id takes the one in the reply; an id already in the user
    // data is not overwritten.
    if (UserProfileId(*context.userData) == 0)
        SetUserProfileId(*context.userData, reply.profileId);
    context.nameCheck = reply.nameAccepted ? DWC_INGAMESN_VALID : DWC_INGAMESN_INVALID;
    context.phase = Phase::Online;
    context.ownStatus = DWC_STATUS_ONLINE;
    if (context.loginCallback)
        context.loginCallback(DWC_ERROR_NONE, static_cast<int>(reply.profileId), context.loginParam);
}

void OnProfanity(Context& context, const kartd::ProfanityReply& reply)
{
    // An answer to a check that has already ended is dropped, so nothing is written to the
    // caller's buffers after the check is over.
    if (context.profState != DWC_PROF_STATE_OPERATING)
        return;
    int bad = 0;
    // Words the reply does not cover are marked 0, but the differing count makes the check fail.
    // With 3 words sent and 2 answered, result[2] is 0 and the state is FAIL, so the results count
    // only on SUCCESS.
    for (int i = 0; i < context.profCount; ++i) {
        const bool rude = i < reply.count && reply.bad[i] != 0;
        context.profResult[i] = rude ? 1 : 0;
        bad += rude;
    }
    if (context.profBadCount)
        *context.profBadCount = bad;
    context.profState = reply.count == context.profCount ? DWC_PROF_STATE_SUCCESS : DWC_PROF_STATE_FAIL;
}

void Dispatch(Context& context, const kartd::Reply& reply)
{
    // Handlers may drop the link, so the caller has to look at the socket again after each reply.
    if (const auto* challenge = std::get_if<kartd::ChallengeReply>(&reply))
        OnChallenge(context, *challenge);
    else if (const auto* login = std::get_if<kartd::LoginReply>(&reply))
        OnLogin(context, *login);
    else if (const auto* friends = std::get_if<kartd::FriendsReply>(&reply))
        OnFriends(context, *friends);
    else if (const auto* status = std::get_if<kartd::FriendStatusReply>(&reply))
        OnFriendStatus(context, *status);
    else if (const auto* put = std::get_if<kartd::RankPutReply>(&reply))
        OnRankPut(context, *put);
    else if (const auto* rows = std::get_if<kartd::RankRowsReply>(&reply))
        OnRankRows(context, *rows);
    else if (const auto* words = std::get_if<kartd::ProfanityReply>(&reply))
        OnProfanity(context, *words);
    else if (const auto* matched = std::get_if<kartd::MatchedReply>(&reply))
        OnMatched(context, *matched);
    else if (const auto* attempt = std::get_if<kartd::AttemptReply>(&reply))
        OnAttempt(context, *attempt);
    else if (const auto* member = std::get_if<kartd::MemberReply>(&reply))
        OnMember(context, *member);
    else if (const auto* gone = std::get_if<kartd::MemberGoneReply>(&reply))
        OnMemberGone(context, *gone);
    else if (const auto* candidates = std::get_if<kartd::AnyCandidatesReply>(&reply))
        OnAnyCandidates(context, *candidates);
    else if (std::get_if<kartd::RefusedReply>(&reply))
        LostConnection(context, "the online service refused a request");
    else if (const auto* closed = std::get_if<kartd::ClosedReply>(&reply))
        context.closeReason = closed->reason; // the close itself follows
}

// A reply, decoded in a block from the allocator rather than on a worker's
// small stack.
kartd::Reply* AllocReply(Context& context)
{
    // Null when the allocator has no room. The block must go back through FreeReply, which gives
    // the same size and type.
    void* block = context.alloc(DWC_ALLOCTYPE_BASE, sizeof(kartd::Reply), alignof(kartd::Reply));
    return block ? new (block) kartd::Reply() : nullptr;
}

void FreeReply(Context& context, kartd::Reply* reply)
{
    // The reply was built with placement new, so its destructor is run by hand before the block is
    // returned.
    reply->~variant();
    context.free(DWC_ALLOCTYPE_BASE, reply, sizeof(kartd::Reply));
}

} // namespace

Context* Get() { return g_context; }

bool ToUtf8(const uint16_t* text, char* out, size_t maxBytes)
{
    // Writes at most maxBytes bytes and then the terminator, so `out` needs room for maxBytes + 1.
    // A null text gives an empty string. After a false result `out` is not terminated and must not
    // be read.
    size_t length = 0;
    for (const uint16_t* unit = text; unit && *unit; ++unit) {
        const uint32_t c = *unit;
        // One byte below 0x80, two below 0x800, otherwise three. For example 0x00E9 becomes C3 A9,
        // and 0x3042 becomes E3 81 82.
        const size_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // Tested for the whole character before its first byte is written, so a character is never
        // cut in half.
        if (length + bytes > maxBytes)
            return false;
        if (bytes == 1) {
            out[length++] = static_cast<char>(c);
        } else if (bytes == 2) {
            out[length++] = static_cast<char>(0xC0 | c >> 6);
            out[length++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out[length++] = static_cast<char>(0xE0 | c >> 12);
            out[length++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out[length++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out[length] = '\0';
    return true;
}

void SetError(Context& context, DWCError error, int code, DWCErrorType type)
{
    // The first error stays until the caller clears it.
    if (context.error != DWC_ERROR_NONE)
        return;
    context.error = error;
    context.errorCode = code;
    context.errorType = type;
}

bool SendRequest(Context& context, const kartd::Request& request)
{
    // Only queues the request; the bytes leave in PumpService. False means there is no link or the
    // encoder found too little room, and then nothing is added to the queue.
    if (context.fd < 0)
        return false;
    const size_t size =
        kartd::EncodeRequest(request, context.out + context.outSize, sizeof context.out - context.outSize);
    if (size == 0)
        return false;
    context.outSize += size;
    // Every queued request also puts off the next keep-alive.
    context.lastSentMs = NowMs();
    return true;
}

void Disconnect(Context& context)
{
    // The match is ended first, while the socket and phase still have their old values. The rest
    // also works without a link. Ranking and profanity states are not touched here; LostConnection
    // settles those.
    EndMatch(context);
    if (context.fd >= 0)
        close(context.fd);
    context.fd = -1;
    context.phase = Phase::Offline;
    context.ownStatus = DWC_STATUS_OFFLINE;
    context.updatePending = false;
    context.inSize = 0;
    context.outSize = 0;
}

// A service that stops answering, or a cancel, ends every wait with an
// error instead of leaving it for ever.
bool GiveUp(Context& context)
{
    const bool cancelled = g_cancelled.load(std::memory_order_relaxed);
    if (!Waiting(context) && !cancelled) {
        // Zero means that no wait is being timed.
        context.waitingSinceMs = 0;
        return false;
    }
    const uint64_t now = NowMs();
    if (context.waitingSinceMs == 0)
        context.waitingSinceMs = now;
    // The wait is measured from the last sign of life, since PumpService zeroes the start when
    // bytes arrive. With the default of 10000 ms and a start at 5000, a pump at 14999 goes on
    // waiting and one at 15000 gives up.
    if (!cancelled && now - context.waitingSinceMs < g_replyTimeoutMs.load(std::memory_order_relaxed))
        return false;
    // Recorded before LostConnection, whose own error would otherwise come first and hide the
    // timeout code.
    SetError(context, DWC_ERROR_NETWORK, cancelled ? DWC_ECODE_NETWORK : DWC_ECODE_TIMEOUT, DWC_ETYPE_SHUTDOWN_FM);
    LostConnection(context, cancelled ? "the link to the online service was cancelled"
                                      : "the online service did not answer");
    return true;
}

void PumpService(Context& context);

void Pump(Context& context)
{
    // GiveUp may close the link, so nothing below may run after it returns true.
    if (context.fd < 0 || GiveUp(context))
        return;
    if (context.phase == Phase::Online &&
        NowMs() - context.lastSentMs >= g_keepAliveMs.load(std::memory_order_relaxed))
        SendRequest(context, kartd::KeepAliveRequest{});
    PumpService(context);
    // After the service's news: a console that just joined is known before
    // its first datagram is looked at, one that left is known gone.
    ReceiveDatagrams(context);
}

void PumpService(Context& context)
{
    // POLLOUT is asked for only when something is queued, as an idle socket is nearly always
    // writable. The timeout of 0 keeps the game's frame from waiting on the network.
    pollfd fd{context.fd, static_cast<short>(POLLIN | (context.outSize ? POLLOUT : 0)), 0};
    if (poll(&fd, 1, 0) <= 0)
        return;
    if (fd.revents & POLLOUT) {
        // MSG_NOSIGNAL turns a write to a closed link into an error here; without it SIGPIPE would
        // end the process.
        const ssize_t sent = send(context.fd, context.out, context.outSize, MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return LostConnection(context);
        if (sent > 0) {
            // The socket may take only part of the queue. If 60 of 100 bytes go, the other 40 move
            // to the front and wait for the next pump.
            std::memmove(context.out, context.out + sent, context.outSize - static_cast<size_t>(sent));
            context.outSize -= static_cast<size_t>(sent);
        }
    }
    // A hang-up or error also goes on to recv, which delivers the data still waiting before it
    // reports the end.
    if (!(fd.revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    const ssize_t got = recv(context.fd, context.in + context.inSize, sizeof context.in - context.inSize, 0);
    // Zero bytes means the service closed the link. EAGAIN and EINTR are no failure: there is just
    // nothing to read this time.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        return LostConnection(context);
    if (got > 0) {
        context.inSize += static_cast<size_t>(got);
        context.waitingSinceMs = 0; // the service answers: the wait starts again
    }
    size_t used = 0;
    // One read can hold several frames, so they are taken until an incomplete one remains. The
    // socket is tested each round because a handler may have closed it.
    while (context.fd >= 0) {
        kartd::Frame frame;
        const kartd::FrameStatus status = kartd::PeekFrame(context.in + used, context.inSize - used, frame);
        if (status == kartd::FrameStatus::Incomplete)
            break;
        kartd::Reply* reply = AllocReply(context);
        if (!reply) {
            SetError(context, DWC_ERROR_DS_MEMORY_ANY, DWC_ECODE_MEMORY, DWC_ETYPE_FATAL);
            return;
        }
        // A frame that is malformed or does not decode ends the link: in a byte stream there is no
        // sure place to pick up again.
        const bool valid = status == kartd::FrameStatus::Ready && kartd::DecodeReply(frame, *reply);
        used += frame.frameSize;
        if (valid)
            Dispatch(context, *reply);
        FreeReply(context, reply);
        if (!valid)
            return LostConnection(context);
    }
    if (context.fd >= 0) {
        // The start of an unfinished frame moves to the front for the next read to complete. From
        // 300 bytes holding frames of 120 and 150, 30 remain.
        std::memmove(context.in, context.in + used, context.inSize - used);
        context.inSize -= used;
    }
}

} // namespace dwc

using dwc::Context;

bool DWCHostSetService(const char* address, uint16_t port)
{
    in_addr parsed{};
    // Takes a dotted IPv4 address, not a host name. All tests come before the first write, so a
    // refused address leaves the old service in place. A new one is used from the next login on.
    if (!address || std::strlen(address) >= sizeof dwc::g_serviceAddress || inet_pton(AF_INET, address, &parsed) != 1)
        return false;
    std::snprintf(dwc::g_serviceAddress, sizeof dwc::g_serviceAddress, "%s", address);
    dwc::g_servicePort = port;
    dwc::g_serviceSet = true;
    return true;
}

// Read at each pump, so it also applies to a wait already under way.
void DWCHostSetReplyTimeout(uint32_t milliseconds) { dwc::g_replyTimeoutMs = milliseconds; }

// With 0, every pump of an online link queues a keep-alive.
void DWCHostSetKeepAlive(uint32_t milliseconds) { dwc::g_keepAliveMs = milliseconds; }

// Stays in force until called with false; while it is set, a pump ends whatever link is open, a
// new login's included.
void DWCHostCancel(bool cancel) { dwc::g_cancelled = cancel; }

const char* DWCHostLinkLost()
{
    // Null without a context, or when no online link has been lost since the last login began to
    // connect.
    const Context* context = dwc::g_context;
    return context != nullptr ? context->lostWhy : nullptr;
}

DWCHostState* DWCHostDetach()
{
    // The caller now owns the context, and DWC_Init can make another. This lets one process keep
    // several, with one attached at a time.
    Context* context = dwc::g_context;
    dwc::g_context = nullptr;
    return reinterpret_cast<DWCHostState*>(context);
}

// Does not free a context already attached; detach that one first or its pointer is lost.
void DWCHostAttach(DWCHostState* state) { dwc::g_context = reinterpret_cast<Context*>(state); }

bool DWCHostServiceIsLoopback()
{
    in_addr parsed{};
    return inet_pton(AF_INET, dwc::g_serviceAddress, &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

BOOL DWC_Init(const char* gameName, const char* gameCode, DWCAllocEx alloc, DWCFreeEx free)
{
    (void)gameCode;
    // A second call without DWC_Shutdown in between is refused, so a live context is never
    // overwritten.
    if (dwc::g_context || !alloc || !free || !gameName || std::strlen(gameName) > kartd::kMaxGameName)
        return false;
    void* block = alloc(DWC_ALLOCTYPE_BASE, sizeof(Context), alignof(Context));
    if (!block)
        return false;
    dwc::g_context = new (block) Context();
    dwc::g_context->alloc = alloc;
    dwc::g_context->free = free;
    std::snprintf(dwc::g_context->gameName, sizeof dwc::g_context->gameName, "%s", gameName);
    return true;
}

void DWC_SetReportLevel(uint32_t) {}

void DWC_Shutdown()
{
    Context* context = dwc::g_context;
    if (!context)
        return;
    // Both shutdowns find the context through g_context, so they must run before it is destroyed
    // and the pointer cleared.
    DWC_RnkShutdown();
    DWC_ShutdownFriendsMatch();
    // The function pointer is stored inside the block it is about to free, so it is copied out
    // first.
    const DWCFreeEx free = context->free;
    context->~Context();
    free(DWC_ALLOCTYPE_BASE, context, sizeof(Context));
    dwc::g_context = nullptr;
}

DWCError DWC_GetLastError(int* errorCode) { return DWC_GetLastErrorEx(errorCode, nullptr); }

DWCError DWC_GetLastErrorEx(int* errorCode, DWCErrorType* errorType)
{
    const Context* context = dwc::g_context;
    // Either pointer may be null. Reading leaves the error in place; DWC_ClearError removes it,
    // and until then SetError records no other.
    if (errorCode)
        *errorCode = context ? context->errorCode : 0;
    if (errorType)
        *errorType = context ? context->errorType : DWC_ETYPE_NO_ERROR;
    return context ? context->error : DWC_ERROR_NONE;
}

void DWC_ClearError()
{
    if (Context* context = dwc::g_context) {
        context->error = DWC_ERROR_NONE;
        context->errorCode = 0;
        context->errorType = DWC_ETYPE_NO_ERROR;
    }
}

void DWC_InitFriendsMatch(DWCUserData* userData, int, const char*, const char* secretKey, int, int,
                          DWCFriendData friendList[], int friendListLen)
{
    Context* context = dwc::g_context;
    // A key that would not fit with its terminator is refused, and the earlier setup stays as it
    // was.
    if (!context || !userData || !secretKey || std::strlen(secretKey) >= sizeof context->gameKey)
        return;
    dwc::Disconnect(*context);
    context->friendsMatch = true;
    // The user data and friend list are borrowed, not copied. The caller must keep them until
    // DWC_ShutdownFriendsMatch, since a login may write a new profile id into the user data.
    context->userData = userData;
    context->friends = friendList;
    context->friendCount = friendList && friendListLen > 0 ? friendListLen : 0;
    std::snprintf(context->gameKey, sizeof context->gameKey, "%s", secretKey);
}

BOOL DWC_LoginAsync(const uint16_t* ingamesn, const char*, DWCLoginCallback callback, void* param)
{
    Context* context = dwc::g_context;
    // The name is converted last, so the stored screen name is touched only when a login is
    // otherwise allowed.
    if (!context || !context->friendsMatch || context->phase != dwc::Phase::Offline ||
        !DWC_CheckUserData(context->userData) ||
        !dwc::ToUtf8(ingamesn, context->screenName, kartd::kMaxScreenName))
        return false;
    context->nameCheck = DWC_INGAMESN_NOT_CHECKED;
    context->loginCallback = callback;
    context->loginParam = param;
    // A link that cannot even start is reported by the return value and the error, without the
    // callback. After a true result the outcome comes through the callback during a later pump.
    if (!dwc::Connect(*context)) {
        dwc::SetError(*context, DWC_ERROR_NETWORK, DWC_ECODE_NETWORK, DWC_ETYPE_SHUTDOWN_FM);
        return false;
    }
    // The previous link's reason is cleared only here, so it can be read until a new connection
    // has begun.
    context->closeReason = kartd::kCloseUnsaid;
    context->lostWhy = nullptr;
    context->phase = dwc::Phase::AwaitChallenge;
    return true;
}

int DWC_GetIngamesnCheckResult()
{
    const Context* context = dwc::g_context;
    return context ? context->nameCheck : DWC_INGAMESN_NOT_CHECKED;
}

BOOL DWC_UpdateServersAsync(const char*, DWCUpdateServersCallback updateCallback, void* updateParam,
                            DWCFriendStatusCallback statusCallback, void* statusParam,
                            DWCDeleteFriendListCallback deleteCallback, void* deleteParam)
{
    Context* context = dwc::g_context;
    // One update at a time: a second call would replace the callbacks of the one still waiting.
    if (!context || context->phase != dwc::Phase::Online || context->updatePending)
        return false;
    context->updateCallback = updateCallback;
    context->updateParam = updateParam;
    context->statusCallback = statusCallback;
    context->statusParam = statusParam;
    context->deleteCallback = deleteCallback;
    context->deleteParam = deleteParam;
    if (!dwc::SendFriendList(*context))
        return false;
    // Set only after the request is queued; from then on the update counts as a wait and can time
    // out.
    context->updatePending = true;
    return true;
}

void DWC_ProcessFriendsMatch()
{
    if (Context* context = dwc::g_context)
        dwc::Pump(*context);
}

void DWC_ShutdownFriendsMatch()
{
    Context* context = dwc::g_context;
    if (!context)
        return;
    dwc::Disconnect(*context);
    context->friendsMatch = false;
    context->userData = nullptr;
    context->friends = nullptr;
    context->friendCount = 0;
    // Wipes the key from the context; DWC_InitFriendsMatch has to supply it again before another
    // login.
    std::memset(context->gameKey, 0, sizeof context->gameKey);
}

// Each setter needs only a context, so callbacks can be installed before login. The function's
// argument is called `parameter` because `param` is the macro's own and would be replaced by the
// member's name.
#define DWC_CALLBACK_SETTER(Name, Type, field, param)                                                                 \
    BOOL Name(Type callback, void* parameter)                                                                          \
    {                                                                                                                  \
        Context* context = dwc::g_context;                                                                             \
        if (!context)                                                                                                  \
            return false;                                                                                              \
        context->field = callback;                                                                                     \
        context->param = parameter;                                                                                    \
        return true;                                                                                                   \
    }
DWC_CALLBACK_SETTER(DWC_SetConnectionClosedCallback, DWCConnectionClosedCallback, closedCallback, closedParam)
DWC_CALLBACK_SETTER(DWC_SetUserSendCallback, DWCUserSendCallback, sendCallback, sendParam)
DWC_CALLBACK_SETTER(DWC_SetUserRecvCallback, DWCUserRecvCallback, recvCallback, recvParam)
DWC_CALLBACK_SETTER(DWC_SetBuddyFriendCallback, DWCBuddyFriendCallback, buddyCallback, buddyParam)
#undef DWC_CALLBACK_SETTER

BOOL DWC_SetOwnStatusData(const void* data, uint32_t size)
{
    Context* context = dwc::g_context;
    // Null data is allowed with size 0, which sends an empty status text.
    if (!context || context->phase != dwc::Phase::Online || (size != 0 && !data))
        return false;
    kartd::SetStatusRequest request;
    request.status = context->ownStatus;
    // The limit applies to the encoded text, which is longer than the data: 30 bytes become 40
    // characters. Data that does not fit is refused rather than cut.
    if (DWC_Base64Encode(static_cast<const char*>(data), size, request.text, kartd::kMaxStatusText) < 0)
        return false;
    return dwc::SendRequest(*context, request);
}

BOOL DWC_CheckProfanityExAsync(const uint16_t** words, int wordsNum, const char*, int, char* result,
                               int* badWordsNum, int)
{
    Context* context = dwc::g_context;
    if (!context || context->phase != dwc::Phase::Online || context->profState == DWC_PROF_STATE_OPERATING ||
        !words || !result || wordsNum <= 0 || wordsNum > static_cast<int>(kartd::kMaxProfanityWords))
        return false;
    kartd::ProfanityRequest request;
    request.count = static_cast<uint8_t>(wordsNum);
    // A word too long for the request is refused whole.
    for (int i = 0; i < wordsNum; ++i)
        if (!dwc::ToUtf8(words[i], request.words[i], kartd::kMaxProfanityWordBytes))
            return false;
    if (!dwc::SendRequest(*context, request))
        return false;
    context->profState = DWC_PROF_STATE_OPERATING;
    // `result` and the count are written when the answer arrives, so the caller must keep them
    // until the check has finished. The words themselves are already encoded and may go.
    context->profResult = result;
    context->profBadCount = badWordsNum;
    context->profCount = wordsNum;
    return true;
}

DWCProfState DWC_CheckProfanityProcess()
{
    Context* context = dwc::g_context;
    if (!context)
        return DWC_PROF_STATE_NOT_INITIALIZED;
    // This pumps the whole link, so callbacks of other operations may also run from here.
    if (context->profState == DWC_PROF_STATE_OPERATING)
        dwc::Pump(*context);
    // Read after the pump, so an answer that arrives in this call is reported by it.
    const DWCProfState state = context->profState;
    // A finished check is reported once; the next may start.
    if (state == DWC_PROF_STATE_SUCCESS || state == DWC_PROF_STATE_FAIL)
        context->profState = DWC_PROF_STATE_NOT_INITIALIZED;
    return state;
}

BOOL DWC_GetDateTime(DWCDateTime* dateTime)
{
    const std::time_t now = std::time(nullptr);
    // The host's local time. tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give the
    // year 2024 and month 1.
    std::tm local{};
    if (!dateTime || !localtime_r(&now, &local))
        return false;
    *dateTime = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    return true;
}
