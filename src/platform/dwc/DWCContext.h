#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dwc/DWC.h"
#include "platform/dwc/KartdMessages.h"
#include "platform/dwc/PeerTransport.h"

// The library's state between calls, one block from the caller's allocator
// made by DWC_Init. Internal to the DWC files.
namespace dwc {

enum class Phase : uint8_t { Offline, AwaitChallenge, AwaitLogin, Online };

struct Context {
    DWCAllocEx alloc = nullptr;
    DWCFreeEx free = nullptr;
    char gameName[kartd::kMaxGameName + 1] = {};

    DWCError error = DWC_ERROR_NONE;
    int errorCode = 0;
    DWCErrorType errorType = DWC_ETYPE_NO_ERROR;

    // The service connection.
    int fd = -1;
    Phase phase = Phase::Offline;
    kartd::Digest challenge{};
    uint8_t in[2 * kartd::kMaxFrameBytes] = {};
    size_t inSize = 0;
    uint8_t out[4 * kartd::kMaxFrameBytes] = {};
    size_t outSize = 0;
    uint64_t waitingSinceMs = 0; // a request waits for its answer since (0: none)
    uint64_t lastSentMs = 0; // the last request went to the service then
    // Why the service closed the link, as it said (a CloseReason) before
    // closing; kCloseUnsaid while none was said.
    uint8_t closeReason = kartd::kCloseUnsaid;
    // Why the last signed-in link was lost, in words; null while none was.
    const char* lostWhy = nullptr;

    // Friends match.
    bool friendsMatch = false;
    DWCUserData* userData = nullptr;
    DWCFriendData* friends = nullptr;
    int friendCount = 0;
    char gameKey[128] = {};
    char screenName[kartd::kMaxScreenName + 1] = {}; // the login's, UTF-8
    int nameCheck = DWC_INGAMESN_NOT_CHECKED;
    uint8_t ownStatus = DWC_STATUS_OFFLINE;
    DWCLoginCallback loginCallback = nullptr;
    void* loginParam = nullptr;
    bool updatePending = false;
    DWCUpdateServersCallback updateCallback = nullptr;
    void* updateParam = nullptr;
    DWCFriendStatusCallback statusCallback = nullptr;
    void* statusParam = nullptr;
    DWCDeleteFriendListCallback deleteCallback = nullptr;
    void* deleteParam = nullptr;
    DWCBuddyFriendCallback buddyCallback = nullptr;
    void* buddyParam = nullptr;
    DWCConnectionClosedCallback closedCallback = nullptr;
    void* closedParam = nullptr;
    DWCUserSendCallback sendCallback = nullptr;
    void* sendParam = nullptr;
    DWCUserRecvCallback recvCallback = nullptr;
    void* recvParam = nullptr;

    // Friend-server match and peer datagrams.
    int32_t udp = -1; // socket-library descriptor
    bool matching = false; // a host or join request waits for its answer
    uint32_t matchId = 0;
    uint8_t ownNode = 255;
    bool isServer = false;
    uint32_t nodeProfile[PeerTransport::kMaxNodes] = {};
    struct RecvBuffer {
        uint8_t* data = nullptr;
        int size = 0;
    } recvBuffers[PeerTransport::kMaxNodes];
    PeerTransport transport;
    uint8_t datagram[PeerTransport::kMaxDatagram] = {}; // the last one sent
    // A byte more than the longest datagram allowed: a longer one arrives
    // longer than that and is refused as such, not cut to size first.
    uint8_t received[PeerTransport::kMaxDatagram + 1] = {};
    DWCMatchedSCCallback matchedCallback = nullptr;
    void* matchedParam = nullptr;
    DWCNewClientCallback newClientCallback = nullptr;
    void* newClientParam = nullptr;
    DWCConnectAttemptCallback attemptCallback = nullptr;
    void* attemptParam = nullptr;
    uint8_t connectionUserData[kartd::kConnectionUserData] = {};
    // Match with anyone: the one integer match key, the group being waited
    // for as its host, and the groups offered while they are rated.
    char matchKeyName[32] = {};
    const int* matchKeyValue = nullptr;
    bool anyone = false;
    bool anyHostWaiting = false;
    DWCEvalPlayerCallback evalCallback = nullptr;
    void* evalParam = nullptr;
    const kartd::AnyCandidatesReply* candidates = nullptr; // while rating

    // Profanity check.
    DWCProfState profState = DWC_PROF_STATE_NOT_INITIALIZED;
    char* profResult = nullptr;
    int* profBadCount = nullptr;
    int profCount = 0;

    // Rankings.
    DWCRnkState rnkState = DWC_RNK_STATE_NOTREADY;
    DWCRnkError rnkResult = DWC_RNK_SUCCESS;
    char rankingKey[256] = {};
    kartd::RankRowsReply* rnkRows = nullptr; // from the allocator while initialised
};

// The context, null before DWC_Init.
Context* Get();
// UTF-16 text (null: empty) as UTF-8 into `out` of `maxBytes` bytes and a
// terminator; false when it does not fit.
bool ToUtf8(const uint16_t* text, char* out, size_t maxBytes);

void SetError(Context& context, DWCError error, int code, DWCErrorType type);
// Queues a request; false (and an error) when it cannot be encoded or the
// queue is full.
bool SendRequest(Context& context, const kartd::Request& request);
// Moves bytes both ways and handles every whole reply.
void Pump(Context& context);
// Drops the connection; the phase returns to offline.
void Disconnect(Context& context);

// Replies that other files handle.
void OnFriends(Context& context, const kartd::FriendsReply& reply);
void OnFriendStatus(Context& context, const kartd::FriendStatusReply& reply);
void OnRankPut(Context& context, const kartd::RankPutReply& reply);
void OnRankRows(Context& context, const kartd::RankRowsReply& reply);
void OnMatched(Context& context, const kartd::MatchedReply& reply);
void OnAttempt(Context& context, const kartd::AttemptReply& reply);
void OnMember(Context& context, const kartd::MemberReply& reply);
void OnMemberGone(Context& context, const kartd::MemberGoneReply& reply);
void OnAnyCandidates(Context& context, const kartd::AnyCandidatesReply& reply);
// Reads every waiting peer datagram and hands it to the receive callback.
void ReceiveDatagrams(Context& context);
// Forgets the match and closes the datagram socket.
void EndMatch(Context& context);
// The friend-list index of a profile, -1 when it is not a friend.
int FriendIndexOf(const Context& context, uint32_t profileId);

// The profile id and private key stored in user data.
uint32_t UserProfileId(const DWCUserData& userData);
void SetUserProfileId(DWCUserData& userData, uint32_t profileId);
// The account's private Ed25519 seed, kSeedBytes long; it never leaves the console.
const uint8_t* UserSeed(const DWCUserData& userData);
// Sends the friend list's profile ids to the service.
bool SendFriendList(Context& context);

} // namespace dwc
