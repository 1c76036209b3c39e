/*
 * Reads and edits the online profile in place in the save block: the library's user data and
 * friend list, this module's own friend records, and the local name, nationality and friend code.
 * Accessors go through ProfileLocked and fetch the block with Profile, which is null until usrInit
 * and then usrSetSaveDataLoc have run. Changes written by this module raise one modified flag,
 * which usrTakeModified hands over and clears.
 */
#include "online/wfc/Usr.h"

#include <cstring>
#include <new>

#include "online/NetLog.h"
#include "online/wfc/Com.h"
#include "online/wfc/Mem.h"
#include "online/wfc/WfcContext.h"
#include "platform/BigEndianBytes.h"
#include "platform/os/OSClock.h"
#include "progress/SaveData.h"

namespace {

// The block's layout, big-endian.
constexpr uint32_t kPrfHeaderAt = 0;
constexpr uint32_t kPrfUniqueAt = 4;
constexpr uint32_t kPrfUserDataAt = 8;
// Each friend has an entry in both lists under the same slot: the library's 12 bytes here and this
// module's 48-byte record at kPrfUsrFriendsAt. Slot 2 is at 72 + 2 * 12 = 96 and at 432 + 2 * 48 =
// 528.
constexpr uint32_t kPrfFriendListAt = 72;
constexpr uint32_t kPrfFriendDataBytes = 12;
constexpr uint32_t kPrfUsrFriendsAt = 432;
constexpr uint32_t kPrfUsrFriBytes = 48;
constexpr uint32_t kPrfLocalKeyAt = 1872;
constexpr uint32_t kPrfLocalNameAt = 1880;
constexpr uint32_t kPrfLocalNationalityAt = 1904;
// These checks tie the written-out offsets to the sizes they follow from, so a changed friend
// count or library structure stops the build instead of shifting saved data.
static_assert(kPrfLocalNationalityAt + 8 == kUsrPrfSize);
static_assert(kPrfFriendListAt == kPrfUserDataAt + sizeof(DWCUserData));
static_assert(kPrfUsrFriendsAt == kPrfFriendListAt + kUsrFriends * kPrfFriendDataBytes);
static_assert(kPrfLocalKeyAt == kPrfUsrFriendsAt + kUsrFriends * kPrfUsrFriBytes);

// A friend record's fields.
constexpr uint32_t kPrfFriOneSidedAt = 0;
constexpr uint32_t kPrfFriKeyAt = 8;
constexpr uint32_t kPrfFriNameAt = 16;
constexpr uint32_t kPrfFriNationalityAt = 40;

// The library's code for this game.
constexpr uint32_t kUsrGameCode = 0x51374B50; // "Q7KP"

// CurrProfile points into the save block, which this module does not own; usrExit frees the
// context alone.
struct usrCtx {
    uint8_t* CurrProfile;
    bool IsModified;
    uint32_t RandomState;
};

usrCtx* usrContext = nullptr;

// The module's own generator: a block's Unique never comes from a shared
// global one.
uint32_t NextRandom(usrCtx& ctx)
{
    // A xorshift step turns 0 into 0 for ever, so a zero state is replaced first. From state 1 the
    // three steps give 8193, 8193 and 270369.
    uint32_t x = ctx.RandomState != 0 ? ctx.RandomState : 0x9E3779B9u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    ctx.RandomState = x;
    return x;
}

// Lock 2 around one access of the block. Before the layer starts and after
// it stops there is neither lock nor block, and every access answers empty.
template <typename F>
auto ProfileLocked(F&& access)
{
    // The access then runs without a lock, so it has to cope with Profile() being null.
    if (!usrContext)
        return access();
    comMutexLock(COM_MUTEX_PROFILE);
    // The destructor runs after the return value has been made, so the result is still read under
    // the lock, and every return path unlocks.
    struct Unlock {
        ~Unlock() { comMutexUnlock(COM_MUTEX_PROFILE); }
    } unlock;
    return access();
}

uint8_t* Profile() { return usrContext ? usrContext->CurrProfile : nullptr; }
bool FriendSlotInRange(int32_t slot) { return slot >= 0 && slot < kUsrFriends; }
uint8_t* FriendRecord(uint8_t* block, int32_t slot) { return block + kPrfUsrFriendsAt + slot * kPrfUsrFriBytes; }
DWCFriendData* FriendData(uint8_t* block, int32_t slot)
{
    return reinterpret_cast<DWCFriendData*>(block + kPrfFriendListAt + slot * kPrfFriendDataBytes);
}

// Takes no lock itself; it is called from inside ProfileLocked.
void MarkModified()
{
    if (usrContext)
        usrContext->IsModified = true;
}

// Copies at most `max` characters and terminates the field (`max` + 1 bytes).
void CopyName(char* to, const char* from, size_t max)
{
    // A null source counts as an empty name. The whole rest of the field is zeroed, so no part of
    // a longer old name stays in the save: "ab" with max 4 copies 2 bytes and clears 3.
    const size_t length = from ? strnlen(from, max) : 0;
    std::memcpy(to, from, length);
    std::memset(to + length, 0, max + 1 - length);
}

usrFri ReadRecord(const uint8_t* at)
{
    usrFri record{};
    record.IsOneSided = at[kPrfFriOneSidedAt] != 0;
    record.FriendKey = host_bytes::Load64(at + kPrfFriKeyAt);
    // Terminated within the field whatever the block holds.
    CopyName(record.PlayerName, reinterpret_cast<const char*>(at + kPrfFriNameAt), kUsrNameChars - 1);
    record.Nationality = at[kPrfFriNationalityAt];
    return record;
}

void WriteRecord(uint8_t* at, const usrFri& record)
{
    // Zeroes the gaps between the fields too, so equal records give equal bytes.
    std::memset(at, 0, kPrfUsrFriBytes);
    at[kPrfFriOneSidedAt] = record.IsOneSided ? 1 : 0;
    host_bytes::Store64(at + kPrfFriKeyAt, record.FriendKey);
    CopyName(reinterpret_cast<char*>(at + kPrfFriNameAt), record.PlayerName, kUsrNameChars - 1);
    at[kPrfFriNationalityAt] = record.Nationality;
}

bool SameRecord(const usrFri& a, const usrFri& b)
{
    // Names are compared up to their terminator, so bytes behind it do not count as a change.
    return a.IsOneSided == b.IsOneSided && a.FriendKey == b.FriendKey && a.Nationality == b.Nationality &&
           std::strncmp(a.PlayerName, b.PlayerName, kUsrNameChars) == 0;
}

} // namespace

void usrInit()
{
    usrContext = new (memAlloc2(sizeof(usrCtx))) usrCtx{};
    // The set low bit keeps the seed from being 0 whatever the clock says.
    usrContext->RandomState = static_cast<uint32_t>(OSGetTime()) | 1;
}

void usrExit()
{
    memFree2(usrContext);
    usrContext = nullptr;
}

void usrSetSaveDataLoc(uint8_t* block)
{
    // A block set before usrInit is not remembered; it has to be set again afterwards.
    if (!usrContext)
        return;
    ProfileLocked([&] {
        usrCtx& ctx = *usrContext;
        ctx.CurrProfile = block;
        if (!block) {
            net_printf("*** usrSetProfile() NULL profile set. No autosave = No network\n");
            return;
        }
        // A block without the expected header is treated as new and wiped, friends included. The
        // local friend code is then 0 until usrCreateNewFriendCode stores one.
        if (host_bytes::Load32(block + kPrfHeaderAt) != kUsrHeader) {
            std::memset(block, 0, kUsrPrfSize);
            // Mixes in the time of the reset, so Unique does not depend on the start-up seed
            // alone. The result may be 0, which NextRandom handles.
            ctx.RandomState ^= static_cast<uint32_t>(OSGetTime());
            host_bytes::Store32(block + kPrfHeaderAt, kUsrHeader);
            host_bytes::Store32(block + kPrfUniqueAt, NextRandom(ctx));
            CopyName(reinterpret_cast<char*>(block + kPrfLocalNameAt), g_SaveData.GetCurrentLicence().GetLicenceName(),
                     kUsrNameChars - 1);
            ctx.IsModified = true;
            net_printf("*** usrSetProfile() Reset profile data to zero. (No header found)\n");
        }
        auto* userData = reinterpret_cast<DWCUserData*>(block + kPrfUserDataAt);
        // Checked for blocks with a good header as well, so unusable user data is replaced while
        // the friends and the name are kept.
        if (!DWC_CheckUserData(userData)) {
            DWC_CreateUserData(userData, kUsrGameCode);
            DWC_ClearDirtyFlag(userData);
            net_printf("*** usrSetProfile() Created new userdata for profile\n");
            ctx.IsModified = true;
        }
        net_printf("*** usrSetProfile() Profile set.\n");
    });
}

uint8_t* usrGetProfile()
{
    return ProfileLocked([] { return Profile(); });
}

DWCUserData* usrGetDwcUserdata()
{
    // The lock covers fetching the pointer only; it is released again before the caller uses the
    // data.
    uint8_t* block = usrGetProfile();
    return block ? reinterpret_cast<DWCUserData*>(block + kPrfUserDataAt) : nullptr;
}

DWCFriendData* usrGetDwcFriendList()
{
    uint8_t* block = usrGetProfile();
    return block ? FriendData(block, 0) : nullptr;
}

DWCFriendData* usrGetDwcFrienddata(int32_t slot)
{
    uint8_t* block = usrGetProfile();
    return block && FriendSlotInRange(slot) ? FriendData(block, slot) : nullptr;
}

// The two failures differ: without a block, or with a slot out of range, the record is left
// untouched, while a slot without a valid friend clears it.
bool usrGetFriendData(usrFri* record, int32_t slot)
{
    return ProfileLocked([&] {
        uint8_t* block = Profile();
        if (!block || !record || !FriendSlotInRange(slot))
            return false;
        if (!DWC_IsValidFriendData(FriendData(block, slot))) {
            *record = usrFri{};
            return false;
        }
        *record = ReadRecord(FriendRecord(block, slot));
        return true;
    });
}

bool usrSetFriendData(const usrFri* record, int32_t slot)
{
    return ProfileLocked([&] {
        uint8_t* block = Profile();
        if (!block || !record || !FriendSlotInRange(slot))
            return false;
        // Writing only real differences keeps the modified flag down when the same data is set
        // again. The answer is true either way, and the library's own friend entry is not touched.
        if (!SameRecord(ReadRecord(FriendRecord(block, slot)), *record)) {
            WriteRecord(FriendRecord(block, slot), *record);
            MarkModified();
        }
        return true;
    });
}

bool usrIsValidFriendData(int32_t slot)
{
    return ProfileLocked([&] {
        uint8_t* block = Profile();
        return block && FriendSlotInRange(slot) && DWC_IsValidFriendData(FriendData(block, slot));
    });
}

bool usrIsBuddyFriendData(int32_t slot)
{
    return ProfileLocked([&] {
        uint8_t* block = Profile();
        return block && FriendSlotInRange(slot) && DWC_IsBuddyFriendData(FriendData(block, slot));
    });
}

// The text is optional. Without a block the code is 0 and the text empty.
uint64_t usrGetLocalFriendCode(char* text)
{
    return ProfileLocked([&] {
        uint8_t* block = Profile();
        if (!block) {
            if (text)
                text[0] = '\0';
            return uint64_t{0};
        }
        const uint64_t code = host_bytes::Load64(block + kPrfLocalKeyAt);
        if (text)
            comU64ToStr(text, code, true);
        return code;
    });
}

void usrSetLocalPlayerName(const char* name)
{
    ProfileLocked([&] {
        uint8_t* block = Profile();
        if (!block || !name)
            return;
        char* stored = reinterpret_cast<char*>(block + kPrfLocalNameAt);
        // Compares only as many characters as the field can keep, so a long name whose shortened
        // form is already stored is no change. The second test rewrites a stored name that lacks
        // its terminator.
        if (std::strncmp(stored, name, kUsrNameChars - 1) != 0 || stored[kUsrNameChars - 1] != '\0') {
            CopyName(stored, name, kUsrNameChars - 1);
            MarkModified();
        }
    });
}

void usrGetLocalPlayerName(char* name)
{
    ProfileLocked([&] {
        const uint8_t* block = Profile();
        CopyName(name, block ? reinterpret_cast<const char*>(block + kPrfLocalNameAt) : "", kUsrNameChars - 1);
    });
}

void usrSetLocalNationality(int32_t nationality)
{
    net_printf("usrSetLocalNationality() : %d\n", nationality);
    ProfileLocked([&] {
        uint8_t* block = Profile();
        // The value is kept as 32 bits and cast back when read, so -1 is stored as 0xFFFFFFFF and
        // still compares equal to -1.
        if (block && static_cast<int32_t>(host_bytes::Load32(block + kPrfLocalNationalityAt)) != nationality) {
            host_bytes::Store32(block + kPrfLocalNationalityAt, static_cast<uint32_t>(nationality));
            MarkModified();
        }
    });
}

int32_t usrGetLocalNationality()
{
    return ProfileLocked([] {
        const uint8_t* block = Profile();
        return block ? static_cast<int32_t>(host_bytes::Load32(block + kPrfLocalNationalityAt)) : 0;
    });
}

void usrCreateNewFriendCode()
{
    ProfileLocked([] {
        uint8_t* block = Profile();
        if (!block)
            return;
        // The code is derived from the user data, so that must be in place first, as
        // usrSetSaveDataLoc sees to.
        const uint64_t code = DWC_CreateFriendKey(reinterpret_cast<const DWCUserData*>(block + kPrfUserDataAt));
        if (code != host_bytes::Load64(block + kPrfLocalKeyAt)) {
            host_bytes::Store64(block + kPrfLocalKeyAt, code);
            MarkModified();
        }
    });
}

bool usrIsValidFriendKey(uint64_t code)
{
    return ProfileLocked([&] {
        const uint8_t* block = Profile();
        return DWC_CheckFriendKey(block ? reinterpret_cast<const DWCUserData*>(block + kPrfUserDataAt) : nullptr,
                                  code) != 0;
    });
}

void usrSetModified(bool modified)
{
    // False does nothing; only usrTakeModified clears the flag, so a pending change cannot be
    // dropped here.
    if (modified)
        ProfileLocked([] { MarkModified(); });
}

bool usrTakeModified()
{
    return ProfileLocked([] {
        // Reading and clearing happen under one lock, so a change made by another thread lands
        // either in this answer or in the next one.
        const bool modified = usrContext && usrContext->IsModified;
        if (usrContext)
            usrContext->IsModified = false;
        return modified;
    });
}

int32_t usrDeleteFriend(int32_t slot)
{
    return ProfileLocked([&] {
        uint8_t* block = Profile();
        if (!block || !FriendSlotInRange(slot))
            return -1;
        // Both lists are cleared for the slot, since a record left behind would still be found by
        // its key in usrAddFriendStr. An empty slot also answers 0 and sets the flag.
        DWC_DeleteBuddyFriendData(FriendData(block, slot));
        std::memset(FriendRecord(block, slot), 0, kPrfUsrFriBytes);
        MarkModified();
        return 0;
    });
}

// Answers 1 for a code that is already stored, -3 for the player's own and -1 for an invalid one;
// otherwise the result is that of usrAddFriendToken.
int32_t usrAddFriendStr(const char* text, const char* name, int32_t flag)
{
    const uint64_t code = comStrToU64(text);
    // The own code is named as such, not as an invalid one.
    if (code != 0 && code == usrGetLocalFriendCode(nullptr)) {
        net_printf("*** comAddFriendToken() - Own Friendkey entered\n");
        return -3;
    }
    if (!usrIsValidFriendKey(code))
        return -1;
    // A friend found here keeps the stored name; the new one is not written. The lock is released
    // again before usrAddFriendToken, which may wait and must do so without it. Without a block
    // nothing is found, and that call reports it.
    const bool stored = ProfileLocked([&] {
        uint8_t* block = Profile();
        for (int32_t slot = 0; block && slot < kUsrFriends; ++slot)
            if (host_bytes::Load64(FriendRecord(block, slot) + kPrfFriKeyAt) == code)
                return true;
        return false;
    });
    if (stored)
        return 1;
    DWCFriendData token{};
    DWC_CreateFriendKeyToken(&token, code);
    return usrAddFriendToken(&token, name, flag);
}

// Answers 0 for a new friend, 1 for one already listed, -1 for an invalid token, -2 without a
// profile, -3 for the player's own code and -4 when the list is full. It holds up the calling
// thread until the library allows the list to change.
int32_t usrAddFriendToken(const DWCFriendData* token, const char* name, int32_t)
{
    if (!DWC_IsValidFriendData(token)) {
        net_printf("*** comAddFriendToken() - Friend data not valid\n");
        return -1;
    }
    // Library processing runs without lock 2: its callbacks take lock 1.
    while (!DWC_CanChangeFriendList()) {
        DWC_ProcessFriendsMatch();
        comDelay(kWfcPollMs);
    }
    const uint64_t code = DWC_GetFriendKey(token);
    return ProfileLocked([&] {
        uint8_t* block = Profile();
        // Looked up only after the wait, because the block may have been changed or taken away
        // meanwhile.
        if (!block) {
            net_printf("*** comAddFriendToken() - No profile set.\n");
            return -2;
        }
        if (code == host_bytes::Load64(block + kPrfLocalKeyAt)) {
            net_printf("*** comAddFriendToken() - Own Friendkey entered\n");
            return -3;
        }
        // The whole list is searched for the friend before a free slot is looked for. With slot 0
        // free and the friend in slot 4, a single pass would add the friend a second time in slot
        // 0.
        for (int32_t slot = 0; slot < kUsrFriends; ++slot) {
            if (DWC_IsEqualFriendData(FriendData(block, slot), token)) {
                // Starts from the stored record, so the key, the nationality and the one-sided
                // mark survive and only the name changes.
                usrFri record = ReadRecord(FriendRecord(block, slot));
                CopyName(record.PlayerName, name, kUsrNameChars - 2);
                WriteRecord(FriendRecord(block, slot), record);
                MarkModified();
                net_printf("*** comAddFriendToken() - Friend at index %d replaced\n", slot);
                return 1;
            }
        }
        for (int32_t slot = 0; slot < kUsrFriends; ++slot) {
            // A slot is free when the library's entry is not valid, whatever this module's record
            // holds; the record is then written anew from empty.
            if (!DWC_IsValidFriendData(FriendData(block, slot))) {
                *FriendData(block, slot) = *token;
                usrFri record{};
                record.FriendKey = code;
                CopyName(record.PlayerName, name, kUsrNameChars - 1);
                WriteRecord(FriendRecord(block, slot), record);
                MarkModified();
                net_printf("*** comAddFriendToken() - Friend added at index %d\n", slot);
                return 0;
            }
        }
        net_printf("*** comAddFriendToken() - Friend added list full\n");
        return -4;
    });
}
