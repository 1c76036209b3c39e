#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "platform/dwc/KartdCodec.h"

// The messages between the online service and its clients. Each lists its
// fields once, in wire order, in its Transfer, which both encodes and decodes
// it; decoding also checks every count and size against its limit.
namespace kartd {

constexpr size_t kDigestBytes = 32;
constexpr size_t kMaxFriends = 30;
constexpr size_t kMaxRankRows = 31;
constexpr uint32_t kRankTables = 30; // the game's ranking tables, 0-29
constexpr size_t kRankDataBytes = 44;
constexpr size_t kMaxGameName = 32;
constexpr size_t kMaxScreenName = 64; // UTF-8 bytes
constexpr size_t kMaxStatusText = 252;
constexpr size_t kMaxProfanityWords = 16;
constexpr size_t kMaxProfanityWordBytes = 128;
constexpr size_t kMaxMembers = 32; // consoles in one match, node ids 0-31
constexpr size_t kConnectionUserData = 4;
constexpr size_t kMaxCandidates = 8;

constexpr size_t kSeedBytes = 32;
constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

using Digest = std::array<uint8_t, kDigestBytes>;
using PublicKey = std::array<uint8_t, kPublicKeyBytes>;
using Signature = std::array<uint8_t, kSignatureBytes>;

enum MessageType : uint8_t {
    // Client to service.
    kLogin = 1,
    kSetFriends = 2,
    kSetStatus = 3,
    kRankPut = 4,
    kRankGet = 5,
    kProfanity = 6,
    kMatchHost = 7,
    kMatchJoin = 8,
    kAttemptAnswer = 9,
    kMatchLeave = 10,
    kAnyStart = 11,
    kAnyChoose = 12,
    kKeepAlive = 13,
    // Service to client.
    kChallenge = 64,
    kLoginResult = 65,
    kFriendsResult = 66,
    kFriendStatus = 67,
    kRankPutResult = 68,
    kRankRows = 69,
    kProfanityResult = 70,
    kRefused = 71,
    kMatched = 72,
    kAttempt = 73,
    kMember = 74,
    kMemberGone = 75,
    kAnyCandidates = 76,
    kClosed = 77,
};

// A login: `signature` is the console's Ed25519 signature of LoginMessage
// (the challenge and the profile id). Profile 0 registers a new account with
// `publicKey`, which the signature must match; a known profile is checked
// against the key it registered and `publicKey` is not read. `gameProof` is
// the HMAC of the challenge keyed by the game key.
struct LoginRequest {
    static constexpr MessageType kType = kLogin;
    uint32_t profileId = 0;
    PublicKey publicKey{};
    Signature signature{};
    Digest gameProof{};
    char gameName[kMaxGameName + 1] = {};
    char screenName[kMaxScreenName + 1] = {}; // checked against the service's word list
};

// What a login signs: a label, so that the signature serves no other use,
// the connection's fresh challenge and the profile id, big-endian.
using LoginMessage = std::array<uint8_t, 12 + kDigestBytes + 4>;
LoginMessage MakeLoginMessage(const Digest& challenge, uint32_t profileId);

// The profile ids of this console's friend list, replacing the stored list.
struct SetFriendsRequest {
    static constexpr MessageType kType = kSetFriends;
    uint8_t count = 0;
    std::array<uint32_t, kMaxFriends> profileIds{};
};

struct SetStatusRequest {
    static constexpr MessageType kType = kSetStatus;
    uint8_t status = 0;
    char text[kMaxStatusText + 1] = {}; // Base64
};

// Ranking requests carry the HMAC of the login challenge keyed by the
// ranking key, which only genuine copies of the game hold.
struct RankPutRequest {
    static constexpr MessageType kType = kRankPut;
    Digest rankProof{};
    uint32_t table = 0;
    uint8_t region = 0;
    int32_t score = 0;
    uint16_t dataSize = 0;
    std::array<uint8_t, kRankDataBytes> data{};
};

struct RankGetRequest {
    static constexpr MessageType kType = kRankGet;
    Digest rankProof{};
    uint8_t mode = 0;
    uint32_t table = 0;
    uint8_t region = 0;
    uint8_t sort = 0;
    uint8_t limit = 0;
    uint32_t since = 0;
    uint8_t count = 0; // friends mode: the friends' profile ids
    std::array<uint32_t, kMaxRankRows> profileIds{};
};

struct ProfanityRequest {
    static constexpr MessageType kType = kProfanity;
    uint8_t count = 0;
    char words[kMaxProfanityWords][kMaxProfanityWordBytes + 1] = {}; // UTF-8
};

// Opens a friend server: this console hosts a match of at most `maxMembers`
// consoles; its datagrams come from `udpPort` at the connection's address.
struct MatchHostRequest {
    static constexpr MessageType kType = kMatchHost;
    uint8_t maxMembers = 0;
    uint16_t udpPort = 0;
};

// Asks to join the friend server a mutual friend hosts.
struct MatchJoinRequest {
    static constexpr MessageType kType = kMatchJoin;
    uint32_t hostProfileId = 0;
    uint16_t udpPort = 0;
    std::array<uint8_t, kConnectionUserData> userData{};
};

// The host's answer to an attempt to join.
struct AttemptAnswerRequest {
    static constexpr MessageType kType = kAttemptAnswer;
    uint32_t profileId = 0;
    uint8_t accept = 0;
};

// Leaves the match this console is in (the host ends it).
struct MatchLeaveRequest {
    static constexpr MessageType kType = kMatchLeave;
};

// Looks for a match with anyone: groups of `maxMembers` consoles, whose
// `filter` values the asking console's evaluation compares.
struct AnyStartRequest {
    static constexpr MessageType kType = kAnyStart;
    uint8_t maxMembers = 0;
    uint32_t filter = 0;
    uint16_t udpPort = 0;
    std::array<uint8_t, kConnectionUserData> userData{};
};

// The group chosen from the candidates; 0: none, this console opens its own.
struct AnyChooseRequest {
    static constexpr MessageType kType = kAnyChoose;
    uint32_t matchId = 0;
};

// Says the console is still there: the service closes a signed-in
// connection that says nothing for a while. Nothing answers it.
struct KeepAliveRequest {
    static constexpr MessageType kType = kKeepAlive;
};

struct ChallengeReply {
    static constexpr MessageType kType = kChallenge;
    Digest nonce{};
};

struct LoginReply {
    static constexpr MessageType kType = kLoginResult;
    uint8_t error = 0;
    uint32_t profileId = 0;
    uint8_t nameAccepted = 0; // the screen name passed the word list
};

struct FriendsReply {
    static constexpr MessageType kType = kFriendsResult;
    uint8_t count = 0;
    std::array<uint32_t, kMaxFriends> profileIds{};
    std::array<uint8_t, kMaxFriends> mutual{};
};

// A mutual friend's status, sent when it changes and when the friendship or
// the friend comes online.
struct FriendStatusReply {
    static constexpr MessageType kType = kFriendStatus;
    uint32_t profileId = 0;
    uint8_t status = 0;
    char text[kMaxStatusText + 1] = {};
};

struct RankPutReply {
    static constexpr MessageType kType = kRankPutResult;
    uint8_t error = 0;
};

struct RankRow {
    uint32_t order = 0;
    uint32_t profileId = 0;
    int32_t score = 0;
    uint8_t region = 0;
    uint32_t updated = 0;
    uint16_t dataSize = 0;
    std::array<uint8_t, kRankDataBytes> data{};
};

struct RankRowsReply {
    static constexpr MessageType kType = kRankRows;
    uint8_t error = 0;
    uint8_t count = 0;
    std::array<RankRow, kMaxRankRows> rows{};
};

struct ProfanityReply {
    static constexpr MessageType kType = kProfanityResult;
    uint8_t count = 0;
    std::array<uint8_t, kMaxProfanityWords> bad{};
};

// A request the service would not serve; it closes the connection after it.
struct RefusedReply {
    static constexpr MessageType kType = kRefused;
    uint8_t error = 0;
};

// Why the service closes a connection, said in a ClosedReply just before.
enum CloseReason : uint8_t {
    kCloseUnsaid = 0, // a reason this build does not know
    kCloseLoginTime = 1, // not signed in within the time allowed
    kCloseSilent = 2, // signed in, and nothing said for too long
    kCloseHalfFrame = 3, // part of a request held too long
    kCloseMadeRoom = 4, // the service was full: this connection made way for a sign-in
    kCloseSignedInElsewhere = 5, // the account signed in on another connection
    kCloseStopping = 6, // the service stops
    kCloseFull = 7, // no room for this connection
    kCloseReasons,
};
// The reason in words, for logs and the console's own screens.
const char* CloseReasonText(uint8_t reason);

// The service closes the connection after it, for `reason`.
struct ClosedReply {
    static constexpr MessageType kType = kClosed;
    uint8_t reason = 0;
};

// A member of a match as one console is told of it. `pairKey` keys the
// tags of the datagrams between that console and this member, both ways;
// the service derives one key for each pair of members and gives it only
// to those two, so that no member can tag a datagram as another's (zero in
// the console's own record).
struct MemberRecord {
    uint8_t node = 0;
    uint32_t profileId = 0;
    uint32_t address = 0; // IPv4, host order
    uint16_t port = 0;
    Digest pairKey{};
};

// The match this console is now in, or why it is not (a DWCError class).
struct MatchedReply {
    static constexpr MessageType kType = kMatched;
    uint8_t error = 0;
    uint32_t matchId = 0;
    uint8_t ownNode = 0;
    uint8_t isServer = 0;
    uint8_t count = 0;
    std::array<MemberRecord, kMaxMembers> members{};
};

// To the host: a console asks to join.
struct AttemptReply {
    static constexpr MessageType kType = kAttempt;
    uint32_t profileId = 0;
    std::array<uint8_t, kConnectionUserData> userData{};
};

// To every member: a console joined the match.
struct MemberReply {
    static constexpr MessageType kType = kMember;
    MemberRecord member;
};

// To every member: a console left the match (node 0: the match ended).
struct MemberGoneReply {
    static constexpr MessageType kType = kMemberGone;
    uint8_t node = 0;
};

// Open match-anyone groups of the asked size, for the console to evaluate.
struct AnyCandidatesReply {
    static constexpr MessageType kType = kAnyCandidates;
    uint8_t count = 0;
    std::array<uint32_t, kMaxCandidates> matchIds{};
    std::array<uint32_t, kMaxCandidates> filters{};
};

using Request = std::variant<LoginRequest, SetFriendsRequest, SetStatusRequest, RankPutRequest, RankGetRequest,
                             ProfanityRequest, MatchHostRequest, MatchJoinRequest, AttemptAnswerRequest,
                             MatchLeaveRequest, AnyStartRequest, AnyChooseRequest, KeepAliveRequest>;
using Reply = std::variant<ChallengeReply, LoginReply, FriendsReply, FriendStatusReply, RankPutReply, RankRowsReply,
                           ProfanityReply, RefusedReply, MatchedReply, AttemptReply, MemberReply, MemberGoneReply,
                           AnyCandidatesReply, ClosedReply>;

// Whole frames into `buffer`; 0 when the message does not fit or breaks a limit.
size_t EncodeRequest(const Request& request, uint8_t* buffer, size_t capacity);
size_t EncodeReply(const Reply& reply, uint8_t* buffer, size_t capacity);

// False for an unknown type, a short or long body or a broken limit.
bool DecodeRequest(const Frame& frame, Request& request);
bool DecodeReply(const Frame& frame, Reply& reply);

} // namespace kartd
