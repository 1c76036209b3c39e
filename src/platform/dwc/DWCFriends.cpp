/*
 * Keeps a player's account data and friend entries as fixed-layout byte blocks, turns profile ids
 * into typeable friend keys and back, and applies the service's friend replies to the list.
 * SendFriendList uploads the ids of the valid entries, OnFriends merges the answer while an update
 * is pending, and OnFriendStatus promotes single friends afterwards. Both work directly on the
 * list in the context and report to the game by list index. The first 60 bytes of user data are
 * covered by a checksum, so a write there must be followed by Seal or DWC_CheckUserData refuses
 * the block. The Base64 pair at the end shares no state with the rest.
 */
#include <cstring>

#include <zlib.h>

#include "platform/BigEndianBytes.h"
#include "platform/dwc/DWC.h"
#include "platform/dwc/DWCContext.h"
#include "platform/dwc/KartdCrypto.h"

namespace {

// User data layout (DWC.h).
constexpr size_t kSizeAt = 0;
// The seed occupies the 32 bytes from here up to kProfileAt, so a longer seed would run into the
// profile id.
constexpr size_t kSeedAt = 4;
constexpr size_t kSeedBytes = kartd::kSeedBytes;
constexpr size_t kProfileAt = 36;
constexpr size_t kFlagsAt = 40;
constexpr size_t kGameCodeAt = 44;
// The checksum covers bytes 0 to 59 and leaves itself out.
constexpr size_t kCheckAt = 60;
constexpr uint32_t kDirtyFlag = 1;

// Friend data layout (DWC.h).
constexpr uint8_t kKindNone = 0;
// An entry typed in as a key holds the same id as a profile entry, but the service has not yet
// confirmed it.
constexpr uint8_t kKindKey = 1;
constexpr uint8_t kKindProfile = 2;
constexpr uint8_t kMutualFlag = 1;
constexpr size_t kFriendIdAt = 8;

// Friend keys: the profile id in the low 32 bits, a 7-bit check above it,
// so that every key stays below 2^40 (12 decimal digits) and a mistyped
// digit is caught.
uint64_t CheckPart(uint32_t profileId)
{
    uint8_t bytes[4];
    host_bytes::Store32(bytes, profileId);
    // The hash runs over the bytes as Store32 lays them out, so another layout would change every
    // friend key.
    return kartd::Sha256(bytes, sizeof bytes)[0] & 0x7F;
}

// The shift binds before the OR: id 5 with check 0x12 gives 0x1200000005.
uint64_t FriendKeyOf(uint32_t profileId) { return CheckPart(profileId) << 32 | profileId; }

bool KeyValid(uint64_t key)
{
    // The cast drops the check bits and leaves the id, from which the whole key is then rebuilt
    // and compared. Ids above 0x7FFFFFFF are refused, so an accepted one also fits the int that
    // DWC_GetGsProfileId returns.
    const uint32_t profileId = static_cast<uint32_t>(key);
    return key < (uint64_t{1} << 40) && profileId != 0 && profileId <= 0x7FFFFFFF && key == FriendKeyOf(profileId);
}

uint32_t UserCheck(const DWCUserData& userData)
{
    return static_cast<uint32_t>(crc32(0, userData.bytes, kCheckAt));
}

void Seal(DWCUserData& userData) { host_bytes::Store32(userData.bytes + kCheckAt, UserCheck(userData)); }

uint32_t FriendId(const DWCFriendData& friendData) { return host_bytes::Load32(friendData.bytes + kFriendIdAt); }

// Clears the whole entry before writing, so an id taken from the same entry must be read first, as
// BecomeMutual does by passing it by value.
void SetFriend(DWCFriendData& friendData, uint8_t kind, uint8_t flags, uint32_t profileId)
{
    std::memset(friendData.bytes, 0, sizeof friendData.bytes);
    friendData.bytes[0] = kind;
    friendData.bytes[1] = flags;
    host_bytes::Store32(friendData.bytes + kFriendIdAt, profileId);
}

// Returns the lowest index when an id occurs twice, which OnFriends relies on to find duplicates.
// Id 0 never matches, as such an entry is not valid.
int FriendIndex(const dwc::Context& context, uint32_t profileId)
{
    for (int i = 0; i < context.friendCount; ++i)
        if (DWC_IsValidFriendData(&context.friends[i]) && FriendId(context.friends[i]) == profileId)
            return i;
    return -1;
}

// Marks a friend mutual, telling the caller when it was not before.
void BecomeMutual(dwc::Context& context, int index)
{
    DWCFriendData& entry = context.friends[index];
    // Read before SetFriend overwrites the flag; otherwise the callback would never fire.
    const bool was = DWC_IsBuddyFriendData(&entry);
    SetFriend(entry, kKindProfile, kMutualFlag, FriendId(entry));
    if (!was && context.buddyCallback)
        context.buddyCallback(index, context.buddyParam);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    // strchr also finds the terminator, so a zero character would come out as 64 without this
    // test.
    const char* at = c ? std::strchr(kBase64, c) : nullptr;
    return at ? static_cast<int>(at - kBase64) : -1;
}

} // namespace

namespace dwc {

int FriendIndexOf(const Context& context, uint32_t profileId) { return FriendIndex(context, profileId); }

uint32_t UserProfileId(const DWCUserData& userData) { return host_bytes::Load32(userData.bytes + kProfileAt); }

void SetUserProfileId(DWCUserData& userData, uint32_t profileId)
{
    host_bytes::Store32(userData.bytes + kProfileAt, profileId);
    // The OR keeps the other flag bits. The seal has to come last because it covers both the id
    // and the flags.
    host_bytes::Store32(userData.bytes + kFlagsAt, host_bytes::Load32(userData.bytes + kFlagsAt) | kDirtyFlag);
    Seal(userData);
}

// Points into the user data itself, so it is valid only as long as that block is.
const uint8_t* UserSeed(const DWCUserData& userData) { return userData.bytes + kSeedAt; }

bool SendFriendList(Context& context)
{
    // Empty slots are skipped, so positions in the request differ from list indexes; replies are
    // therefore matched by profile id. A list without valid entries is still sent, which is how
    // the last friend is withdrawn.
    kartd::SetFriendsRequest request;
    for (int i = 0; i < context.friendCount && request.count < kartd::kMaxFriends; ++i)
        if (DWC_IsValidFriendData(&context.friends[i]))
            request.profileIds[request.count++] = FriendId(context.friends[i]);
    return SendRequest(context, request);
}

void OnFriends(Context& context, const kartd::FriendsReply& reply)
{
    if (!context.updatePending)
        return;
    // Cleared before any callback runs, so DWC_CanChangeFriendList already answers true inside
    // them.
    context.updatePending = false;
    bool changed = false;
    // A friend the list holds twice keeps its first entry; the later one is
    // emptied and the caller told which entry went and which stays.
    for (int later = 1; later < context.friendCount; ++later)
        if (DWC_IsValidFriendData(&context.friends[later])) {
            // With ids 7, 9, 7 the third entry finds index 0, is emptied, and the callback gets
            // (2, 0).
            const int first = FriendIndex(context, FriendId(context.friends[later]));
            if (first >= 0 && first < later) {
                std::memset(context.friends[later].bytes, 0, sizeof context.friends[later].bytes);
                changed = true;
                if (context.deleteCallback)
                    context.deleteCallback(later, first, context.deleteParam);
            }
        }
    for (uint8_t i = 0; i < reply.count; ++i) {
        const int index = FriendIndex(context, reply.profileIds[i]);
        if (index < 0)
            continue;
        DWCFriendData& entry = context.friends[index];
        if (reply.mutual[i]) {
            // Must be tested before BecomeMutual sets the flag, or a new mutual friend would not
            // count as a change.
            changed |= !DWC_IsBuddyFriendData(&entry);
            BecomeMutual(context, index);
        } else if (entry.bytes[0] != kKindProfile || DWC_IsBuddyFriendData(&entry)) {
            // Known to the service now, but not (or no longer) mutual.
            SetFriend(entry, kKindProfile, 0, reply.profileIds[i]);
            changed = true;
        }
    }
    // Comes last, so the game sees the list after all deletions and promotions.
    if (context.updateCallback)
        context.updateCallback(DWC_ERROR_NONE, changed, context.updateParam);
}

void OnFriendStatus(Context& context, const kartd::FriendStatusReply& reply)
{
    // The service sends only mutual friends' statuses: one that arrives for
    // a friend not yet known as mutual means the other side has just added us.
    const int index = FriendIndex(context, reply.profileId);
    if (index < 0)
        return;
    // Runs before the status callback, so the game learns of the new mutual friend before its
    // status.
    BecomeMutual(context, index);
    if (context.statusCallback)
        context.statusCallback(index, reply.status, reply.text, context.statusParam);
}

} // namespace dwc

BOOL DWC_IsValidFriendData(const DWCFriendData* friendData)
{
    return friendData && (friendData->bytes[0] == kKindKey || friendData->bytes[0] == kKindProfile) &&
           FriendId(*friendData) != 0;
}

BOOL DWC_IsBuddyFriendData(const DWCFriendData* friendData)
{
    return DWC_IsValidFriendData(friendData) && (friendData->bytes[1] & kMutualFlag);
}

BOOL DWC_IsEqualFriendData(const DWCFriendData* a, const DWCFriendData* b)
{
    // Only ids are compared, so a token made from a key equals the confirmed entry of the same
    // friend.
    return DWC_IsValidFriendData(a) && DWC_IsValidFriendData(b) && FriendId(*a) == FriendId(*b);
}

uint64_t DWC_GetFriendKey(const DWCFriendData* friendData)
{
    return DWC_IsValidFriendData(friendData) ? FriendKeyOf(FriendId(*friendData)) : 0;
}

BOOL DWC_CheckFriendKey(const DWCUserData* userData, uint64_t friendKey)
{
    // A console's own key is not a friend's.
    return KeyValid(friendKey) && !(userData && static_cast<uint32_t>(friendKey) == dwc::UserProfileId(*userData));
}

void DWC_CreateFriendKeyToken(DWCFriendData* token, uint64_t friendKey)
{
    if (!token)
        return;
    // A bad key empties the token, which DWC_IsValidFriendData then refuses.
    if (KeyValid(friendKey))
        SetFriend(*token, kKindKey, 0, static_cast<uint32_t>(friendKey));
    else
        std::memset(token->bytes, 0, sizeof token->bytes);
}

uint64_t DWC_CreateFriendKey(const DWCUserData* userData)
{
    if (!DWC_CheckUserData(userData) || dwc::UserProfileId(*userData) == 0)
        return 0;
    return FriendKeyOf(dwc::UserProfileId(*userData));
}

BOOL DWC_CanChangeFriendList()
{
    const dwc::Context* context = dwc::Get();
    return context && !context->updatePending;
}

void DWC_DeleteBuddyFriendData(DWCFriendData* friendData)
{
    if (!friendData)
        return;
    // Emptied before the list is sent, so that SendFriendList leaves this friend out. Data outside
    // the context's list, such as a copy, is emptied without telling the service.
    std::memset(friendData->bytes, 0, sizeof friendData->bytes);
    // The service forgets the friendship at once, so that the other side
    // stops seeing this console's status.
    dwc::Context* context = dwc::Get();
    if (context && context->phase == dwc::Phase::Online && context->friends <= friendData &&
        friendData < context->friends + context->friendCount)
        dwc::SendFriendList(*context);
}

BOOL DWC_CheckUserData(const DWCUserData* userData)
{
    return userData && host_bytes::Load32(userData->bytes + kSizeAt) == sizeof userData->bytes &&
           host_bytes::Load32(userData->bytes + kCheckAt) == UserCheck(*userData);
}

BOOL DWC_CheckHasProfile(const DWCUserData* userData)
{
    return DWC_CheckUserData(userData) && dwc::UserProfileId(*userData) != 0;
}

void DWC_CreateUserData(DWCUserData* userData, uint32_t gameCode)
{
    if (!userData)
        return;
    std::memset(userData->bytes, 0, sizeof userData->bytes);
    host_bytes::Store32(userData->bytes + kSizeAt, sizeof userData->bytes);
    // Without a secure private key there is no identity: the data stays invalid
    // and the login refuses it.
    if (!kartd::SecureRandom(userData->bytes + kSeedAt, kSeedBytes))
        return;
    // New data starts out dirty with profile id 0, so DWC_CheckHasProfile stays false until
    // SetUserProfileId stores one.
    host_bytes::Store32(userData->bytes + kFlagsAt, kDirtyFlag);
    host_bytes::Store32(userData->bytes + kGameCodeAt, gameCode);
    Seal(*userData);
}

BOOL DWC_CheckDirtyFlag(const DWCUserData* userData)
{
    return userData && (host_bytes::Load32(userData->bytes + kFlagsAt) & kDirtyFlag);
}

void DWC_ClearDirtyFlag(DWCUserData* userData)
{
    // Sealing a damaged block would give it a matching checksum, so invalid data is left
    // untouched.
    if (!DWC_CheckUserData(userData))
        return;
    host_bytes::Store32(userData->bytes + kFlagsAt, host_bytes::Load32(userData->bytes + kFlagsAt) & ~kDirtyFlag);
    Seal(*userData);
}

int DWC_GetGsProfileId(const DWCUserData* userData, const DWCFriendData* friendData)
{
    (void)userData;
    // A key entry yields 0 although it holds an id; DWC_ConnectToGameServerAsync then falls back
    // to the friend key.
    if (!friendData || friendData->bytes[0] != kKindProfile)
        return 0;
    return static_cast<int>(FriendId(*friendData));
}

int DWC_Base64Encode(const char* src, uint32_t srcLen, char* dst, uint32_t dstSize)
{
    // Five bytes need (5 + 2) / 3 * 4 = 8 characters, and dstSize must be at least 9 for the
    // terminator.
    const uint32_t needed = (srcLen + 2) / 3 * 4;
    if (!dst || needed + 1 > dstSize || (srcLen && !src))
        return -1;
    const auto* in = reinterpret_cast<const uint8_t*>(src);
    uint32_t at = 0;
    for (uint32_t i = 0; i < srcLen; i += 3) {
        const uint32_t rest = srcLen - i;
        // Missing bytes count as zero: the single byte 0x4D gives group 0x4D0000, sextets 19 and
        // 16, and the text "TQ==".
        const uint32_t group = uint32_t{in[i]} << 16 | (rest > 1 ? uint32_t{in[i + 1]} << 8 : 0) |
                               (rest > 2 ? in[i + 2] : 0);
        dst[at++] = kBase64[group >> 18 & 63];
        dst[at++] = kBase64[group >> 12 & 63];
        dst[at++] = rest > 1 ? kBase64[group >> 6 & 63] : '=';
        dst[at++] = rest > 2 ? kBase64[group & 63] : '=';
    }
    dst[at] = '\0';
    return static_cast<int>(at);
}

int DWC_Base64Decode(const char* src, uint32_t srcLen, char* dst, uint32_t dstSize)
{
    // Empty input decodes to 0 bytes. The output gets no terminator, so the caller must use the
    // returned length.
    if (!src || srcLen % 4 != 0 || (srcLen && !dst))
        return -1;
    uint32_t out = 0;
    for (uint32_t i = 0; i < srcLen; i += 4) {
        const bool last = i + 4 == srcLen;
        // Padding counts only in the last group; an '=' anywhere else fails in Base64Value.
        const int pad = last ? (src[i + 3] == '=') + (src[i + 2] == '=') : 0;
        // One '=' must be the fourth character; this refuses a third-place '=' followed by
        // something else.
        if (pad == 1 && src[i + 2] == '=')
            return -1;
        uint32_t group = 0;
        for (int k = 0; k < 4; ++k) {
            const int value = k >= 4 - pad ? 0 : Base64Value(src[i + k]);
            if (value < 0)
                return -1;
            group = group << 6 | static_cast<uint32_t>(value);
        }
        const uint32_t bytes = 3 - static_cast<uint32_t>(pad);
        // Checked per group, so earlier groups are already in dst when this fails.
        if (out + bytes > dstSize)
            return -1;
        for (uint32_t k = 0; k < bytes; ++k)
            dst[out++] = static_cast<char>(group >> (16 - 8 * k));
    }
    return static_cast<int>(out);
}
