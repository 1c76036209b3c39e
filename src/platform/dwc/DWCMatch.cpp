/*
 * Starts, tracks and ends a match arranged by the service, and carries the players' datagrams
 * between consoles. Hosting, joining a friend and matching with anyone all pass through
 * StartMatching, then queue a request with the local UDP port and set the matching flag. OnMatched
 * turns the answer into a match, after which OnMember and OnMemberGone keep the node table and the
 * transport's peers in step. DWC_SendUnreliable seals outgoing data for a peer and
 * ReceiveDatagrams opens what arrives. A new match cannot start until EndMatch has cleared the old
 * match id.
 */
#include <arpa/inet.h>
#include <cstring>

#include "platform/dwc/DWC.h"
#include "platform/dwc/DWCContext.h"
#include "platform/dwc/DWCHost.h"
#include "platform/so/SODatagram.h"

namespace {

// The datagram socket, opened on the interface that reaches the service
// (loopback unless the service is elsewhere) when a match starts.
bool OpenDatagramSocket(dwc::Context& context)
{
    // A refused match leaves its socket open, and the next attempt uses it again.
    if (context.udp >= 0)
        return true;
    const int32_t s = SOSocket(SO_PF_INET, SO_SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    // Port 0 lets the system choose a free port, which DatagramPort later reads back for the
    // request.
    SOSockAddrIn address{sizeof(SOSockAddrIn), static_cast<uint8_t>(SO_PF_INET), 0,
                         DWCHostServiceIsLoopback() ? SO_INADDR_LOOPBACK : SO_INADDR_ANY};
    if (SOBind(s, &address) != 0 || SOGetSockName(s, &address) != 0) {
        SOClose(s);
        return false;
    }
    // Stored only once bound, so a descriptor of 0 or more in the context means a socket with a
    // port.
    context.udp = s;
    return true;
}

uint16_t DatagramPort(const dwc::Context& context)
{
    SOSockAddrIn address{};
    return SOGetSockName(context.udp, &address) == 0 ? address.port : 0;
}

// Checks and installs a match's callbacks; false when no match may start.
bool StartMatching(dwc::Context& context, DWCMatchedSCCallback matchedCallback, void* matchedParam,
                   DWCNewClientCallback newClientCallback, void* newClientParam,
                   DWCConnectAttemptCallback attemptCallback, const uint8_t* connectionUserData, void* attemptParam)
{
    // One match at a time: both a request still waiting and a match already running block a new
    // one, and neither counts as an error in the context.
    if (context.phase != dwc::Phase::Online || context.matching || context.matchId != 0)
        return false;
    if (!OpenDatagramSocket(context)) {
        dwc::SetError(context, DWC_ERROR_NETWORK, DWC_ECODE_NETWORK, DWC_ETYPE_DISCONNECT);
        return false;
    }
    context.matchedCallback = matchedCallback;
    context.matchedParam = matchedParam;
    context.newClientCallback = newClientCallback;
    context.newClientParam = newClientParam;
    context.attemptCallback = attemptCallback;
    context.attemptParam = attemptParam;
    // Null keeps the bytes of an earlier match; otherwise the caller's block must hold the full
    // kConnectionUserData bytes.
    if (connectionUserData)
        std::memcpy(context.connectionUserData, connectionUserData, sizeof context.connectionUserData);
    return true;
}

int IndexOfNode(const dwc::Context& context, uint8_t node)
{
    // Gives -1 for a stranger as well as for an unused node, whose profile id 0 matches no valid
    // friend.
    return node < PeerTransport::kMaxNodes ? dwc::FriendIndexOf(context, context.nodeProfile[node]) : -1;
}

} // namespace

namespace dwc {

// Can be called at any time, with or without a match. The callbacks and receive buffers stay
// installed, so buffers set earlier serve the next match too.
void EndMatch(Context& context)
{
    // A request still unanswered is withdrawn too, or the service would
    // match this console after it gave up.
    if ((context.matchId != 0 || context.matching) && context.fd >= 0)
        SendRequest(context, kartd::MatchLeaveRequest{});
    // The flags are cleared only after the test above has used them to decide whether the service
    // must be told.
    context.matching = false;
    context.anyone = false;
    context.anyHostWaiting = false;
    context.matchId = 0;
    context.ownNode = 255;
    context.isServer = false;
    std::memset(context.nodeProfile, 0, sizeof context.nodeProfile);
    context.transport.Reset(0, 255);
    if (context.udp >= 0)
        SOClose(context.udp);
    // With -1 here, ReceiveDatagrams returns at once and the next match opens a new socket.
    context.udp = -1;
}

void OnMatched(Context& context, const kartd::MatchedReply& reply)
{
    // An answer that arrives after EndMatch is dropped, so it cannot revive a match the game has
    // given up.
    if (!context.matching)
        return;
    context.matching = false;
    if (reply.error != DWC_ERROR_NONE) {
        const bool full = reply.error == DWC_ERROR_SERVER_FULL;
        // Only the full-server and not-a-friend errors reach the game as they are; any other one
        // becomes fatal with the network code.
        const DWCError error = full || reply.error == DWC_ERROR_NOT_FRIEND_SERVER ? static_cast<DWCError>(reply.error)
                                                                                  : DWC_ERROR_FATAL;
        SetError(context, error,
                 full ? DWC_ECODE_SERVER_FULL
                      : error == DWC_ERROR_NOT_FRIEND_SERVER ? DWC_ECODE_NOT_FRIEND_SERVER : DWC_ECODE_NETWORK,
                 DWC_ETYPE_LIGHT);
        if (context.matchedCallback)
            context.matchedCallback(error, false, true, false, -1, context.matchedParam);
        return;
    }
    if (reply.ownNode >= PeerTransport::kMaxNodes)
        return;
    context.matchId = reply.matchId;
    context.ownNode = reply.ownNode;
    context.isServer = reply.isServer != 0;
    // The transport must take on the match id and own node before the peers are added below.
    context.transport.Reset(reply.matchId, reply.ownNode);
    for (uint8_t i = 0; i < reply.count; ++i) {
        const kartd::MemberRecord& member = reply.members[i];
        // The node number indexes nodeProfile, so a record beyond the table is skipped and the
        // rest are still used.
        if (member.node >= PeerTransport::kMaxNodes)
            continue;
        context.nodeProfile[member.node] = member.profileId;
        context.transport.SetPeer(member.node, member.address, member.port, member.pairKey);
    }
    context.ownStatus = context.isServer ? DWC_STATUS_MATCH_SC_SV : DWC_STATUS_MATCH_SC_CL;
    // A host's own set-up completes silently; its callback fires per client
    // (and a match-anyone host's search ends with its first one).
    context.anyHostWaiting = context.anyone && context.isServer;
    // Node 0 is the host, so a joining console gets the host's friend index, or -1 when the host
    // is not a friend.
    if (!context.isServer && context.matchedCallback)
        context.matchedCallback(DWC_ERROR_NONE, false, true, false, IndexOfNode(context, 0), context.matchedParam);
}

void OnAttempt(Context& context, const kartd::AttemptReply& reply)
{
    // Only the host decides who may join, so other members leave the question unanswered.
    if (!context.isServer)
        return;
    kartd::AttemptAnswerRequest answer;
    answer.profileId = reply.profileId;
    uint8_t userData[kartd::kConnectionUserData];
    // The callback takes a writable pointer while the reply is const, so it works on a copy that
    // lives only for this call.
    std::memcpy(userData, reply.userData.data(), sizeof userData);
    // Without a callback every attempt is accepted.
    answer.accept = !context.attemptCallback || context.attemptCallback(userData, context.attemptParam);
    SendRequest(context, answer);
}

void OnMember(Context& context, const kartd::MemberReply& reply)
{
    const kartd::MemberRecord& member = reply.member;
    if (context.matchId == 0 || member.node >= PeerTransport::kMaxNodes || member.node == context.ownNode)
        return;
    // Profile and peer are stored before the callbacks run, so the friend index can be found and
    // the game can already send to the new node from inside them.
    context.nodeProfile[member.node] = member.profileId;
    context.transport.SetPeer(member.node, member.address, member.port, member.pairKey);
    const int index = IndexOfNode(context, member.node);
    if (context.newClientCallback)
        context.newClientCallback(index, context.newClientParam);
    // True only for the first member to join a host that was matching with anyone; taken before
    // the flag is cleared, so the second member reports false.
    const bool self = context.anyHostWaiting;
    context.anyHostWaiting = false;
    if (context.matchedCallback)
        context.matchedCallback(DWC_ERROR_NONE, false, self, context.isServer, index, context.matchedParam);
}

void OnAnyCandidates(Context& context, const kartd::AnyCandidatesReply& reply)
{
    // Offers count only during a match-anyone search that is still waiting.
    if (!context.matching || !context.anyone)
        return;
    // The best-rated group wins; a rating of 0 or less refuses a group.
    kartd::AnyChooseRequest choice;
    int best = 0;
    // Lent to DWC_GetMatchIntValue while the rating callback runs. It is set back to null
    // afterwards because the reply belongs to the caller.
    context.candidates = &reply;
    for (uint8_t i = 0; i < reply.count; ++i) {
        const int rating = context.evalCallback ? context.evalCallback(i, context.evalParam) : 1;
        // Strictly greater, so the earlier group wins a tie: ratings 3, 5, 5 choose index 1.
        // Without a rating callback each group rates 1 and the first is taken.
        if (rating > best) {
            best = rating;
            choice.matchId = reply.matchIds[i];
        }
    }
    context.candidates = nullptr;
    // Sent even when no group was good enough, with the match id left at its default. The search
    // stays open until OnMatched gets the answer.
    SendRequest(context, choice);
}

void OnMemberGone(Context& context, const kartd::MemberGoneReply& reply)
{
    if (context.matchId == 0 || !context.transport.HasPeer(reply.node))
        return;
    // Looked up before the profile id is cleared, since afterwards the friend could no longer be
    // found.
    const int index = IndexOfNode(context, reply.node);
    // Removed before the callback, so DWC_GetNumConnectionHost no longer counts the node there.
    context.transport.RemovePeer(reply.node);
    context.nodeProfile[reply.node] = 0;
    // A host that leaves leaves the others connected to each other: the
    // game decides whether they go on without it.
    if (context.closedCallback)
        context.closedCallback(DWC_ERROR_NONE, false, reply.node == 0, reply.node, index, context.closedParam);
}

void ReceiveDatagrams(Context& context)
{
    if (context.udp < 0)
        return;
    // Drains the socket until a receive returns a negative value. A refused datagram is skipped
    // rather than ending the loop, so it does not hold up those behind it.
    for (;;) {
        SOSockAddrIn from{};
        const int32_t got = SORecvFrom(context.udp, context.received, sizeof context.received, &from);
        if (got < 0)
            return;
        uint8_t node = 0;
        const uint8_t* payload = nullptr;
        size_t size = 0;
        // Open names the sending node and points payload at the content; nothing reaches the game
        // unless it succeeds.
        if (!context.transport.Open(context.received, static_cast<size_t>(got), from.addr, from.port, node, payload,
                                    size))
            continue;
        const Context::RecvBuffer& buffer = context.recvBuffers[node];
        if (!buffer.data || !context.recvCallback)
            continue;
        // A payload longer than the game's buffer is cut: 200 bytes for a buffer of 128 arrive as
        // 128.
        const int length = static_cast<int>(size) < buffer.size ? static_cast<int>(size) : buffer.size;
        std::memcpy(buffer.data, payload, static_cast<size_t>(length));
        // Each node has one buffer, so the game must use or copy the data before returning; the
        // next datagram from that node overwrites it.
        context.recvCallback(node, buffer.data, length, context.recvParam);
    }
}

} // namespace dwc

BOOL DWC_SetupGameServer(uint8_t maxEntry, DWCMatchedSCCallback matchedCallback, void* matchedParam,
                         DWCNewClientCallback newClientCallback, void* newClientParam,
                         DWCConnectAttemptCallback attemptCallback, uint8_t* connectionUserData, void* attemptParam)
{
    dwc::Context* context = dwc::Get();
    // The size is checked before StartMatching, so a bad value neither opens a socket nor replaces
    // callbacks.
    if (!context || maxEntry < 2 || maxEntry > kartd::kMaxMembers ||
        !StartMatching(*context, matchedCallback, matchedParam, newClientCallback, newClientParam, attemptCallback,
                       connectionUserData, attemptParam))
        return false;
    kartd::MatchHostRequest request;
    request.maxMembers = maxEntry;
    request.udpPort = DatagramPort(*context);
    if (!dwc::SendRequest(*context, request))
        return false;
    // Set only once the request is queued. If queuing fails, the game can try again at once and
    // the open socket is reused.
    context->matching = true;
    return true;
}

BOOL DWC_ConnectToGameServerAsync(int serverIndex, DWCMatchedSCCallback matchedCallback, void* matchedParam,
                                  DWCNewClientCallback newClientCallback, void* newClientParam,
                                  DWCConnectAttemptCallback attemptCallback, uint8_t* connectionUserData,
                                  void* attemptParam)
{
    dwc::Context* context = dwc::Get();
    // The index is checked against the list before the entry is read, and an emptied slot is
    // refused like an index out of range.
    if (!context || serverIndex < 0 || serverIndex >= context->friendCount ||
        !DWC_IsValidFriendData(&context->friends[serverIndex]) ||
        !StartMatching(*context, matchedCallback, matchedParam, newClientCallback, newClientParam, attemptCallback,
                       connectionUserData, attemptParam))
        return false;
    kartd::MatchJoinRequest request;
    // A confirmed friend gives its id directly. One known only by key gives 0, and the id is then
    // the low 32 bits of its friend key: 0x1200000005 becomes 5.
    request.hostProfileId = static_cast<uint32_t>(DWC_GetGsProfileId(context->userData, &context->friends[serverIndex]));
    if (request.hostProfileId == 0)
        request.hostProfileId = static_cast<uint32_t>(DWC_GetFriendKey(&context->friends[serverIndex]));
    request.udpPort = DatagramPort(*context);
    // StartMatching has just put the caller's bytes in the context, so this also covers a caller
    // that passed null.
    std::memcpy(request.userData.data(), context->connectionUserData, request.userData.size());
    if (!dwc::SendRequest(*context, request))
        return false;
    context->matching = true;
    return true;
}

uint8_t DWC_AddMatchKeyInt(uint8_t keyID, const char* keyString, const int* valueSrc)
{
    dwc::Context* context = dwc::Get();
    // Up to 31 characters fit with the terminator, which makes the strcpy below fit. A longer name
    // is refused, not cut.
    if (!context || !keyString || !valueSrc || std::strlen(keyString) >= sizeof context->matchKeyName)
        return 0;
    std::strcpy(context->matchKeyName, keyString);
    // Keeps the pointer, not the value: the number is read when DWC_ConnectToAnybodyAsync runs, so
    // it must still exist then. A second call replaces the first key.
    context->matchKeyValue = valueSrc;
    // 0 means failure, so a caller passing key id 0 gets 1 on success.
    return keyID != 0 ? keyID : 1;
}

int DWC_GetMatchIntValue(int index, const char* keyString, int idefault)
{
    const dwc::Context* context = dwc::Get();
    // Candidates exist only while OnAnyCandidates is rating, so a call from anywhere else returns
    // the default. The index is the one handed to the rating callback.
    if (!context || !context->candidates || !keyString || index < 0 || index >= context->candidates->count ||
        std::strcmp(keyString, context->matchKeyName) != 0)
        return idefault;
    return static_cast<int>(context->candidates->filters[static_cast<size_t>(index)]);
}

BOOL DWC_ConnectToAnybodyAsync(int, uint8_t numEntry, const char*, DWCMatchedSCCallback matchedCallback,
                               void* matchedParam, DWCNewClientCallback newClientCallback, void* newClientParam,
                               DWCEvalPlayerCallback evalCallback, void* evalParam,
                               DWCConnectAttemptCallback attemptCallback, uint8_t* connectionUserData,
                               void* attemptParam)
{
    dwc::Context* context = dwc::Get();
    if (!context || numEntry < 2 || numEntry > kartd::kMaxMembers ||
        !StartMatching(*context, matchedCallback, matchedParam, newClientCallback, newClientParam, attemptCallback,
                       connectionUserData, attemptParam))
        return false;
    kartd::AnyStartRequest request;
    request.maxMembers = numEntry;
    // Without a match key the filter is 0. A negative value travels as its unsigned bit pattern
    // and DWC_GetMatchIntValue casts it back.
    request.filter = context->matchKeyValue ? static_cast<uint32_t>(*context->matchKeyValue) : 0;
    request.udpPort = DatagramPort(*context);
    std::memcpy(request.userData.data(), context->connectionUserData, request.userData.size());
    if (!dwc::SendRequest(*context, request))
        return false;
    context->evalCallback = evalCallback;
    context->evalParam = evalParam;
    context->matching = true;
    context->anyone = true;
    return true;
}

int DWC_CloseAllConnectionsHard()
{
    dwc::Context* context = dwc::Get();
    if (!context)
        return -1;
    // The match ends first; the status returns to online only if the console is still signed in.
    dwc::EndMatch(*context);
    if (context->phase == dwc::Phase::Online)
        context->ownStatus = DWC_STATUS_ONLINE;
    return 0;
}

// The service watches each console's connection itself: a console that
// goes away is closed for the others at once, with no keep-alive to tune.
void DWC_SetConnectionKeepAliveTime(uint32_t) {}

int DWC_GetNumConnectionHost()
{
    const dwc::Context* context = dwc::Get();
    if (!context || context->matchId == 0)
        return 0;
    // Starts at 1 for this console, then adds one per connected peer, so a host with three clients
    // gets 4.
    int count = 1;
    for (uint8_t node = 0; node < PeerTransport::kMaxNodes; ++node)
        count += context->transport.HasPeer(node);
    return count;
}

uint8_t DWC_GetMyAID()
{
    const dwc::Context* context = dwc::Get();
    // 255 stands for no node, the same value EndMatch stores.
    return context && context->matchId != 0 ? context->ownNode : 255;
}

void* DWC_SetRecvBuffer(uint8_t aid, void* recvBuffer, int size)
{
    dwc::Context* context = dwc::Get();
    if (!context || aid >= PeerTransport::kMaxNodes)
        return nullptr;
    dwc::Context::RecvBuffer& buffer = context->recvBuffers[aid];
    // The old buffer is handed back because the caller owns it and may want to release it.
    void* previous = buffer.data;
    // A size of 0 or less removes the buffer, and datagrams from that node are then dropped.
    buffer.data = size > 0 ? static_cast<uint8_t*>(recvBuffer) : nullptr;
    buffer.size = buffer.data ? size : 0;
    return previous;
}

BOOL DWC_SendUnreliable(uint8_t aid, const void* buffer, int size)
{
    dwc::Context* context = dwc::Get();
    uint32_t address = 0;
    uint16_t port = 0;
    if (!context || size < 0 || context->udp < 0 || !context->transport.PeerAddress(aid, address, port))
        return false;
    // Seals into the context's own buffer, so the caller's data is not changed; a result of 0
    // means nothing was sealed and nothing is sent.
    const size_t sealed = context->transport.Seal(aid, static_cast<const uint8_t*>(buffer), static_cast<size_t>(size),
                                                  context->datagram, sizeof context->datagram);
    if (sealed == 0)
        return false;
    const SOSockAddrIn to{sizeof(SOSockAddrIn), static_cast<uint8_t>(SO_PF_INET), port, address};
    // A partly sent datagram counts as a failure, and the send callback is then not called.
    if (SOSendTo(context->udp, context->datagram, static_cast<int32_t>(sealed), &to) != static_cast<int32_t>(sealed))
        return false;
    // Reports the size the game passed in, not the size of the sealed datagram.
    if (context->sendCallback)
        context->sendCallback(size, aid, context->sendParam);
    return true;
}

uint32_t DWCHostPeerRejected(int reason)
{
    const dwc::Context* context = dwc::Get();
    // The range is checked before the cast, so an unknown reason or a missing context counts as 0.
    return context && reason >= 0 && reason < PeerTransport::kRejectKinds
               ? context->transport.Rejected(static_cast<PeerTransport::Reject>(reason))
               : 0;
}

uint32_t DWCHostPeerRejectedInRun(int reason)
{
    // Needs no context, unlike the count for one console above, so it also works before DWC_Init.
    return reason >= 0 && reason < PeerTransport::kRejectKinds
               ? PeerTransport::RejectedInRun(static_cast<PeerTransport::Reject>(reason))
               : 0;
}

const char* DWCHostPeerRejectName(int reason)
{
    // Indexed by the value of PeerTransport::Reject, so the names must keep the order of that
    // enum. A new kind without a name here would leave a null entry.
    static constexpr const char* kNames[PeerTransport::kRejectKinds] = {
        "short", "long", "wrong-match", "unknown-sender", "wrong-address", "bad-tag", "replayed"};
    return reason >= 0 && reason < PeerTransport::kRejectKinds ? kNames[reason] : "?";
}
