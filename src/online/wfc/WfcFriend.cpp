/*
 * Carries friend messages inside the status record a console publishes, and builds the sorted
 * friend list for display. Outgoing messages wait in MsgSend until wfcFriendPublish takes one,
 * adds a time stamp and the current game status, and sets the result as this console's status
 * data. Incoming records reach wfcFriendStatusCb, which updates FriendStat, skips a message
 * already handled, puts game messages in MsgRecv and gives the rest to wfcRecvMsg. That in turn
 * updates stored friend records and may queue a reply. FriendsLock guards the status table, which
 * both threads use.
 */
#include "online/wfc/WfcFriend.h"

#include <cstring>
#include <utility>

#include "online/NetLog.h"
#include "online/wfc/Com.h"
#include "online/wfc/Msg.h"
#include "online/wfc/Usr.h"
#include "online/wfc/WfcContext.h"
#include "platform/os/OSClock.h"

namespace {

// Base64 text longer than a record's can only be refused.
constexpr size_t kMaxStatusText = 4 * (kWfcStaSize + 2) / 3 + 4;

// Indexed directly by status code, so the order of the lines must follow the codes.
// LogStatusChange checks the bound first.
const char* const kStatusLines[] = {
    "*** DWC_STATUS_OFFLINE\n",     "*** DWC_STATUS_ONLINE\n",       "*** DWC_STATUS_PLAYING\n",
    "*** DWC_STATUS_MATCH_ANYBODY\n", "*** DWC_STATUS_MATCH_FRIEND\n", "*** DWC_STATUS_MATCH_SC_CL\n",
    "*** DWC_STATUS_MATCH_SC_SV\n",
};

// Held for a scope, so that an early return also releases the mutex.
struct FriendsLock {
    FriendsLock() { comMutexLock(COM_MUTEX_FRIENDS); }
    ~FriendsLock() { comMutexUnlock(COM_MUTEX_FRIENDS); }
};

bool SlotInRange(int32_t slot) { return slot >= 0 && slot < kWfcFriends; }

// One queue entry serves all friends: the address kWfcToEveryFriend is what receivers accept in
// place of their own code.
void QueueToEveryFriend(uint8_t id, const uint8_t* body, uint32_t length)
{
    msgPush(id, kWfcToEveryFriend, 0, body, length, wfcContext->MsgSend);
}

// This console's name, code and nationality as a login or report body.
uint32_t WriteOwnIdentity(uint8_t* body)
{
    // Zeroed first, so that the bytes after a short name are zeros when the body is written.
    wfcMsl msl{};
    char name[kUsrNameChars];
    usrGetLocalPlayerName(name);
    std::memcpy(msl.Name, name, strnlen(name, kWfcNameChars - 1));
    msl.FriendKey = usrGetLocalFriendCode(nullptr);
    msl.FriendStats = static_cast<uint8_t>(usrGetLocalNationality());
    return wfcMslWrite(msl, body);
}

// Stores what a friend says of itself into its record: name, nationality,
// and its code only when it is the one the library holds for the slot, so a
// friend cannot pass itself off as another console.
void UpdateFriendRecord(int32_t slot, const char* name, uint8_t nationality, uint64_t friendKey)
{
    // The record is read, changed and stored back, which keeps the fields a friend does not
    // report. A slot without data is left alone.
    usrFri record{};
    if (!usrGetFriendData(&record, slot))
        return;
    // A key of 0 means the message carried none, as with a status change. A key that does not
    // match is dropped, but the name and nationality are still stored.
    if (friendKey != 0 && friendKey == DWC_GetFriendKey(usrGetDwcFrienddata(slot)))
        record.FriendKey = friendKey;
    // Cleared whole, so that "Bob" stored over "Alexander" leaves no old letters behind.
    std::memset(record.PlayerName, 0, sizeof record.PlayerName);
    std::memcpy(record.PlayerName, name, strnlen(name, kWfcNameChars - 1));
    record.Nationality = nationality;
    usrSetFriendData(&record, slot);
}

// Folds the library's codes into the three display states. Codes past DWC_STATUS_MATCH_SC_SV show
// as 0.
int32_t RosterStatus(uint8_t code)
{
    if (code == DWC_STATUS_ONLINE)
        return 1;
    return code >= DWC_STATUS_PLAYING && code <= DWC_STATUS_MATCH_SC_SV ? 2 : 0;
}

// Below 0, 0 or above 0 like strcmp, folding only A to Z. "Bob" against "bobby" matches for three
// letters, then compares the terminator with 'b' and gives a negative result, so the shorter name
// comes first.
int CompareNoCase(const char* a, const char* b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (;; ++a, ++b) {
        const int d = lower(static_cast<unsigned char>(*a)) - lower(static_cast<unsigned char>(*b));
        if (d != 0 || *a == '\0')
            return d;
    }
}

// The list's exchange pass over [first, last): every pair (i, j) in order,
// exchanged when the test holds for them.
template <typename Test>
void ExchangePass(wfcRos** list, int32_t first, int32_t last, Test&& test)
{
    // Both loops cover the full range, and this sorts: "a before b" gives ascending order, "a
    // greater than b" descending. Statuses 0,2,1 with the greater-than test become 2,0,1 at i = 1
    // and 2,1,0 at i = 2. Starting j at i + 1 would reverse the order. Equal entries may change
    // places.
    for (int32_t i = first; i < last; ++i)
        for (int32_t j = first; j < last; ++j)
            if (test(*list[i], *list[j]))
                std::swap(list[i], list[j]);
}

// Logs a status code the first time it differs from the last one logged.
void LogStatusChange(wfcFri& fri)
{
    FriendsLock lock;
    if (fri.StatusDat == fri.StatusCmp)
        return;
    if (fri.StatusDat < sizeof kStatusLines / sizeof *kStatusLines)
        net_printf("%s", kStatusLines[fri.StatusDat]);
    // Also updated for a code without a text, so an unknown code is taken as seen.
    fri.StatusCmp = fri.StatusDat;
}

bool NameBefore(const wfcRos& a, const wfcRos& b) { return CompareNoCase(a.Name, b.Name) < 0; }

// Holds only pointers into the caller's data, which works because the caller waits until the
// worker is done.
struct AddArgs {
    const char* text;
    const char* name;
    int32_t flag;
};

int32_t AddOnWorker(void* argument)
{
    const auto& args = *static_cast<const AddArgs*>(argument);
    return usrAddFriendStr(args.text, args.name, args.flag);
}

int32_t DeleteOnWorker(void* argument)
{
    const int32_t slot = *static_cast<const int32_t*>(argument);
    usrFri record{};
    // The notice is built before the deletion, while the slot still holds the friend's key. An
    // empty slot sends no notice, yet the delete call is still made.
    if (usrGetFriendData(&record, slot)) {
        uint8_t body[kWfcFriendDeletedSize];
        wfcFriendDeletedWrite({record.FriendKey, usrGetLocalFriendCode(nullptr)}, body);
        QueueToEveryFriend(WFC_WFCMSG_FRIENDDELETED, body, sizeof body);
    }
    return usrDeleteFriend(slot);
}

void wfcUpdateServersCb(DWCError error, BOOL isChanged, void*)
{
    if (error == DWC_ERROR_NONE && isChanged)
        usrSetModified(true);
    // The error is stored before CbDone, because wfcSyncRoster reads it as soon as it sees the
    // flag.
    wfcContext->CbError = error;
    wfcContext->CbDone = true;
}

void wfcDeleteFriendListCb(int, int, void*)
{
    usrSetModified(true);
    net_printf("*** wfcDeleteFriendListCb()\n");
}

} // namespace

void wfcFriendConstructList()
{
    wfcCtx* ctx = wfcContext;
    if (!ctx)
        return;
    const bool online = comIsOnline();
    FriendsLock lock;
    int32_t count = 0;
    // Empty slots are skipped, so a list index is not a slot: friends in slots 2 and 5 become
    // entries 0 and 1, with RosterIndex 2 and 5.
    for (int32_t slot = 0; slot < kWfcFriends; ++slot) {
        usrFri record{};
        if (!usrGetFriendData(&record, slot))
            continue;
        wfcRos& entry = ctx->FriendRosterDat[count];
        // Entries are reused between builds, so everything not set below goes back to zero.
        entry = wfcRos{};
        entry.RosterIndex = slot;
        std::memcpy(entry.Name, record.PlayerName, strnlen(record.PlayerName, kWfcNameChars - 1));
        comU64ToStr(entry.FriendKey, record.FriendKey, true);
        entry.Nationality = record.Nationality;
        entry.Status = RosterStatus(ctx->FriendStat[slot].StatusDat);
        // Sorting moves only these pointers; the entries stay where they were filled in.
        ctx->FriendRosterPtr[count++] = &entry;
    }
    ctx->FriendRosterCount = count;
    if (count < 2)
        return;
    wfcRos** list = ctx->FriendRosterPtr;
    if (!online) {
        ExchangePass(list, 0, count, NameBefore);
        return;
    }
    // Highest status first. The pass does not keep names in order among equals, so names are
    // sorted afterwards within each run of one status: 2,2,1,0 gives the runs [0,2), [2,3) and
    // [3,4).
    ExchangePass(list, 0, count, [](const wfcRos& a, const wfcRos& b) { return a.Status > b.Status; });
    for (int32_t first = 0; first < count;) {
        int32_t last = first + 1;
        while (last < count && list[last]->Status == list[first]->Status)
            ++last;
        ExchangePass(list, first, last, NameBefore);
        first = last;
    }
}

int32_t wfcFriendGetCount() { return wfcContext ? wfcContext->FriendRosterCount : 0; }

// The pointer leads into the context's own entries, which the next wfcFriendConstructList
// overwrites.
const wfcRos* wfcFriendGetEntry(int32_t index)
{
    const wfcCtx* ctx = wfcContext;
    return ctx && index >= 0 && index < ctx->FriendRosterCount ? ctx->FriendRosterPtr[index] : nullptr;
}

bool wfcFriendIsOnline(int32_t slot)
{
    if (!wfcContext || !SlotInRange(slot))
        return false;
    FriendsLock lock;
    return wfcContext->FriendStat[slot].StatusDat != DWC_STATUS_OFFLINE;
}

// Leaves *status untouched when the slot is out of range or there is no context, so the caller
// should set it beforehand.
void wfcFriendGetOnlineStat(wfcFri* status, int32_t slot)
{
    if (!wfcContext || !status || !SlotInRange(slot))
        return;
    FriendsLock lock;
    *status = wfcContext->FriendStat[slot];
}

// True means queued, not delivered: the message leaves with a later wfcFriendPublish.
bool wfcFriendSendMessage(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t slot)
{
    if (!wfcContext || slot >= kWfcFriends || !comIsOnline()) {
        net_printf("*** wfcFriendSendMessage.\n");
        return false;
    }
    uint8_t body[kWfcGmsSize];
    wfcGmsWrite({kind, a, b, c}, body);
    if (slot < 0) {
        QueueToEveryFriend(WFC_MSG_GAME, body, sizeof body);
        net_printf("*** Message sent to: everyone\n");
        return true;
    }
    usrFri record{};
    // The record supplies the key that addresses the message, so a friend needs stored data as
    // well as an online status.
    if (usrGetFriendData(&record, slot) && wfcFriendIsOnline(slot)) {
        msgPush(WFC_MSG_GAME, record.FriendKey, 0, body, sizeof body, wfcContext->MsgSend);
        net_printf("*** Message sent to: %d\n", slot);
        return true;
    }
    net_printf("*** wfcFriendSendMessage.\n");
    return false;
}

// The outputs are written only on success. A message that does not parse is used up, and the call
// returns false.
bool wfcFriendRecvMessage(int32_t* senderSlot, int32_t* kind, int32_t* a, int32_t* b, int32_t* c)
{
    if (!wfcContext)
        return false;
    uint8_t id = 0, from = 0;
    uint64_t to = 0;
    uint8_t data[kMsgMaxLen];
    uint32_t length = 0;
    if (!msgPop(&id, &to, &from, data, &length, wfcContext->MsgRecv))
        return false;
    wfcGms gms{};
    if (id != WFC_MSG_GAME || !wfcGmsRead(data, length, gms))
        return false;
    *senderSlot = from;
    *kind = gms.MsgId;
    *a = gms.a;
    *b = gms.b;
    *c = gms.c;
    return true;
}

int32_t wfcFriendAdd(const char* text, const char* name, int32_t flag)
{
    AddArgs args{text, name, flag};
    return wfcRunOnWorker(AddOnWorker, &args);
}

bool wfcFriendIsValidKey(const char* text) { return usrIsValidFriendKey(comStrToU64(text)); }

void wfcFriendDelete(int32_t slot) { wfcRunOnWorker(DeleteOnWorker, &slot); }

void wfcSetLocalGameStatus(uint8_t status, const void* data, uint32_t length)
{
    net_printf("*** wfcSetLocalGameStatus() : %d\n", status);
    if (!wfcContext)
        return;
    // Stored before the message is queued, since wfcFriendPublish reads the game status when it
    // sends, not when the message was queued.
    comSetLocalGameStatus(status, data, length);
    wfcMss mss{};
    char name[kUsrNameChars];
    usrGetLocalPlayerName(name);
    std::memcpy(mss.Name, name, strnlen(name, kWfcNameChars - 1));
    mss.FriendStats = static_cast<uint8_t>(usrGetLocalNationality());
    uint8_t body[kWfcMssSize];
    QueueToEveryFriend(WFC_MSG_STACHANGE, body, wfcMssWrite(mss, body));
}

uint32_t wfcFriendRejectedRecords() { return wfcContext ? wfcContext->RejectedRecords.load() : 0; }

// Also resets the last logged codes and the message stamps, so a new session compares nothing with
// the previous one. The context must exist.
void wfcFriendClearStatus()
{
    FriendsLock lock;
    std::memset(wfcContext->FriendStat, 0, sizeof wfcContext->FriendStat);
    std::memset(wfcContext->LastMsgUnique, 0, sizeof wfcContext->LastMsgUnique);
}

void wfcFriendFlushMessages()
{
    msgFlush(wfcContext->MsgRecv);
    msgFlush(wfcContext->MsgSend);
}

void wfcFriendPublish()
{
    wfcCtx& ctx = *wfcContext;
    // Spaces out the records: after a publish the next 200 calls only count down, and the 201st
    // may send again. With an empty queue the count stays 0, so a new message goes out on the next
    // call.
    if (ctx.BackOffCount > 0) {
        --ctx.BackOffCount;
        return;
    }
    wfcSta record{};
    uint32_t length = 0;
    uint8_t from = 0;
    if (!msgPop(&record.MsgId, &record.MsgFcTo, &from, record.MsgDat, &length, ctx.MsgSend))
        return;
    // Receivers compare this stamp with the last one they saw, so a message with the same content
    // sent twice still counts as two.
    record.Unique = static_cast<uint64_t>(OSGetTime());
    record.MsgLen = static_cast<uint8_t>(length);
    uint32_t gameDataLength = 0;
    comGetLocalGameStatus(&record.GameStat, record.GameData, &gameDataLength);
    uint8_t bytes[kWfcStaSize];
    wfcStaWrite(record, bytes);
    DWC_SetOwnStatusData(bytes, sizeof bytes);
    ctx.BackOffCount = kWfcBackOffUpdates;
    net_printf("*** Message sent %d\n", record.MsgId);
}

void wfcQueueLoginMessage()
{
    uint8_t body[kWfcMslSize];
    QueueToEveryFriend(WFC_MSG_LOGIN, body, WriteOwnIdentity(body));
}

bool wfcSyncRoster()
{
    wfcCtx& ctx = *wfcContext;
    // Cleared before the start, as the callback sets it. CbError needs no reset, because both ways
    // out of the loop write it.
    ctx.CbDone = false;
    if (!DWC_UpdateServersAsync(nullptr, wfcUpdateServersCb, nullptr, wfcFriendStatusCb, nullptr,
                                wfcDeleteFriendListCb, nullptr)) {
        net_printf("*** wfcSyncRoster() failed to start.\n");
        return false;
    }
    net_printf("*** wfcSyncRoster() started.\n");
    while (!ctx.CbDone) {
        // A lost connection ends the wait with the library's error.
        int code = 0;
        if (DWC_GetLastError(&code) != DWC_ERROR_NONE) {
            ctx.CbError = DWC_ERROR_NETWORK;
            break;
        }
        DWC_ProcessFriendsMatch();
        // Processing may just have run the callback, in which case there is nothing left to wait
        // for.
        if (!ctx.CbDone)
            comDelay(kWfcPollMs);
    }
    const bool success = ctx.CbError == 0;
    net_printf(success ? "*** wfcSyncRoster() success.\n" : "*** wfcSyncRoster() failed.\n");
    return success;
}

void wfcFriendStatusCb(int index, uint8_t status, const char* statusString, void*)
{
    wfcCtx& ctx = *wfcContext;
    net_printf("*** wfcFriendStatusCb() : Index:%d, Status:%d\n", index, status);
    // The range test also protects the indexing of FriendStat and LastMsgUnique below.
    if (!SlotInRange(index) || !usrIsBuddyFriendData(index)) {
        net_printf("*** No buddy relationship, ignore message.\n");
        return;
    }
    wfcFri& fri = ctx.FriendStat[index];
    {
        FriendsLock lock;
        // Kept even if the record that came with it is refused further down.
        fri.StatusDat = status;
        if (status == DWC_STATUS_OFFLINE)
            fri.GameStat = 0;
    }
    if (status == DWC_STATUS_OFFLINE || !statusString || statusString[0] == '\0') {
        LogStatusChange(fri);
        return;
    }
    uint8_t bytes[kWfcStaSize + 3]; // Base64 decodes in groups of three
    const int decoded = DWC_Base64Decode(statusString, static_cast<uint32_t>(strnlen(statusString, kMaxStatusText)),
                                         reinterpret_cast<char*>(bytes), sizeof bytes);
    wfcSta record{};
    // A failed decode is treated as a wrong size, so a negative count is never converted to a
    // length.
    switch (decoded < 0 ? wfcStaCheck::BadSize : wfcStaRead(bytes, static_cast<uint32_t>(decoded), record)) {
    case wfcStaCheck::Ok:
        break;
    // Dropped without raising RejectedRecords, which counts only wrong sizes and lengths.
    case wfcStaCheck::BadChecksum:
        net_printf("*** Back checksum on last message\n");
        LogStatusChange(fri);
        return;
    case wfcStaCheck::BadSize:
    case wfcStaCheck::BadLength:
        ++ctx.RejectedRecords;
        net_printf("*** wfcFriendStatusCb() : malformed status record ignored\n");
        LogStatusChange(fri);
        return;
    }
    {
        FriendsLock lock;
        fri.GameStat = record.GameStat;
        std::memcpy(fri.GameData, record.GameData, kWfcGameDataLen);
    }
    // Tests for a different stamp, not a later one, so a friend whose clock was set back is still
    // heard. Game status is refreshed above even for a repeated record.
    if (record.Unique != ctx.LastMsgUnique[index]) {
        const uint64_t own = usrGetLocalFriendCode(nullptr);
        // Friends also see records meant for someone else; those update the game status, but their
        // message is skipped.
        if (record.MsgFcTo == own || record.MsgFcTo == kWfcToEveryFriend) {
            if (record.MsgId == WFC_MSG_GAME) {
                msgPush(record.MsgId, record.MsgFcTo, static_cast<uint8_t>(index), record.MsgDat, record.MsgLen,
                        ctx.MsgRecv);
            } else {
                net_printf("***** recv id %d\n", record.MsgId);
                wfcRecvMsg(record.MsgId, record.MsgDat, record.MsgLen, index);
            }
            net_printf("*** Message recieved %d (%d bytes)\n", record.MsgId, record.MsgLen);
        }
        // Noted even when the message was for another console, so the same record is not examined
        // again.
        ctx.LastMsgUnique[index] = record.Unique;
    }
    LogStatusChange(fri);
}

void wfcRecvMsg(uint8_t id, const uint8_t* body, uint32_t length, int32_t slot)
{
    if (!usrIsValidFriendData(slot))
        return;
    switch (id) {
    case WFC_MSG_LOGIN: {
        net_printf("*** Received: WFC_MSG_LOGIN\n");
        wfcMsl msl{};
        if (!wfcMslRead(body, length, msl))
            return;
        UpdateFriendRecord(slot, msl.Name, msl.FriendStats, msl.FriendKey);
        uint8_t reply[kWfcMslSize];
        // A login is answered with a report, and a report with nothing, which ends the exchange:
        // both sides have each other's identity after one round.
        QueueToEveryFriend(WFC_MSG_REPORT, reply, WriteOwnIdentity(reply));
        return;
    }
    case WFC_MSG_REPORT: {
        wfcMsl msr{};
        if (!wfcMslRead(body, length, msr))
            return;
        net_printf("*** Received: WFC_MSG_REPORT\n");
        UpdateFriendRecord(slot, msr.Name, msr.FriendStats, msr.FriendKey);
        return;
    }
    case WFC_MSG_STACHANGE: {
        net_printf("*** Received: WFC_MSG_STACHANGE\n");
        wfcMss mss{};
        if (wfcMssRead(body, length, mss))
            UpdateFriendRecord(slot, mss.Name, mss.FriendStats, 0);
        return;
    }
    case WFC_WFCMSG_FRIENDDELETED: {
        net_printf("*** Received: WFC_WFCMSG_FRIENDDELETED\n");
        wfcFriendDeleted deleted{};
        // The notice goes to every friend, so all but the console whose code it names stop here.
        if (!wfcFriendDeletedRead(body, length, deleted) || deleted.FriendKeyDeleted != usrGetLocalFriendCode(nullptr))
            return;
        int32_t listed = 0;
        {
            FriendsLock lock; // the display list is the main thread's
            listed = wfcContext->FriendRosterCount;
        }
        for (int32_t i = 0; i < listed; ++i) {
            usrFri record{};
            if (usrGetFriendData(&record, i) && record.FriendKey == deleted.FriendKeyDoingTheDeleting)
                net_printf("*** recieved - you deleted me :(\n");
        }
        return;
    }
    default:
        return;
    }
}

// The login message gives the new buddy this console's name and code, and its report brings back
// the buddy's own.
void wfcBuddyFriendCb(int, void*)
{
    usrSetModified(true);
    wfcQueueLoginMessage();
    net_printf("*** wfcBuddyFriendCb()\n");
}
