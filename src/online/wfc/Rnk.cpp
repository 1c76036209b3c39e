/*
 * Keeps the ranking tables in the save data in step with the DWC ranking service. rnkTick,
 * registered by rnkInit, posts one request at a time: an upload for a local score not yet sent,
 * else the table last selected, else the next of a fixed rotation. The requests themselves run in
 * rnkUploadScoreWrapper and rnkGetScores, which open the ranking client, poll to the end and shut
 * it down. The getters read the save data under the ranking lock and find nothing until rnkInit
 * and rnkSetSaveDataLoc have been called.
 */
#include "online/wfc/Rnk.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "online/NetLog.h"
#include "online/wfc/Com.h"
#include "online/wfc/Mem.h"
#include "online/wfc/Sta.h"
#include "online/wfc/Usr.h"
#include "online/wfc/Wfc.h"
#include "platform/BigEndianBytes.h"
#include "platform/dwc/DWC.h"
#include "platform/dwc/OnlineKeys.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSClock.h"

namespace {

constexpr uint8_t kRegionAll = DWC_RNK_REGION_ALL;
constexpr uint32_t kSortValue = 1;
constexpr int32_t kDaysPerYear = 365;

struct rnkTodo {
    uint8_t Table;
    uint8_t Order;
};

// Scripts on the main thread select tables and delay requests while the
// worker reads them, and the worker raises the updated flags the main thread
// takes: those fields are atomic. The pending priority pair is read and
// written as a pair under lock 3.
struct rnkCtx {
    // Null until rnkSetSaveDataLoc supplies the save block; each function loads it once and gives
    // up early when it is null.
    std::atomic<uint8_t*> Sav;
    std::atomic<int32_t> Select[kRnkOrders];
    // Time of the last post or of start-up, or a time still to come after rnkDelayNextRequest.
    std::atomic<int32_t> LastSeconds;
    int32_t UpdateId;
    int32_t LastPriorityBoard, LastPriorityOrder;
    // The pair waiting to be fetched, -1 when there is none; the Last pair is the one most
    // recently taken from here.
    int32_t PriorityBoard, PriorityOrder;
    int32_t TodoListIndex;
    rnkTodo TodoList[kRnkTodoPairs];
    std::atomic<bool> HasUpdated[kRnkOrders][kRnkTables];
    std::atomic<uint32_t> ShortRows;
};

rnkCtx* rnkContext = nullptr;

int32_t NowSeconds() { return static_cast<int32_t>(OSGetTime() / OS_TIMER_CLOCK); }

bool OrderInRange(int32_t order) { return order >= 0 && order < kRnkOrders; }
bool TableInRange(int32_t table) { return table >= 0 && table < kRnkTables; }

uint8_t* LocalEntry(uint8_t* sav, int32_t table) { return sav + kRnkLocTableAt + table * kRnkEntBytes; }
uint8_t* Uploaded(uint8_t* sav, int32_t table) { return sav + kRnkLocUploadedAt + table; }
// There is no range check, so callers test order and table first. Order 1, table 2 starts at
// kRnkLocBytes + kRnkOrdBytes + 4 + 2 * kRnkTabBytes, and its entries begin another 4 bytes on.
uint8_t* Table(uint8_t* sav, int32_t order, int32_t table)
{
    return sav + kRnkLocBytes + order * kRnkOrdBytes + 4 + table * kRnkTabBytes;
}
uint8_t* TableEntry(uint8_t* sav, int32_t order, int32_t table, int32_t index)
{
    return Table(sav, order, table) + 4 + index * kRnkEntBytes;
}

// Holds the ranking lock for a scope, so the early returns in the getters release it too.
struct RankingLock {
    RankingLock() { comMutexLock(COM_MUTEX_RANKING); }
    ~RankingLock() { comMutexUnlock(COM_MUTEX_RANKING); }
    RankingLock(const RankingLock&) = delete;
    RankingLock& operator=(const RankingLock&) = delete;
};

const char* ErrorName(int32_t error)
{
    // Indexed by the error value, so the order must follow DWCRnkError from 0: 14 gives
    // DWC_RNK_PROCESS_NOTASK, and 21 is already past the end.
    static const char* const kNames[] = {
        "DWC_RNK_SUCCESS",
        "DWC_RNK_IN_ERROR",
        "DWC_RNK_ERROR_INVALID_PARAMETER",
        "DWC_RNK_ERROR_INIT_ALREADYINITIALIZED",
        "DWC_RNK_ERROR_INIT_INVALID_INITDATASIZE",
        "DWC_RNK_ERROR_INIT_INVALID_INITDATA",
        "DWC_RNK_ERROR_INIT_INVALID_USERDATA",
        "DWC_RNK_ERROR_PUT_NOTREADY",
        "DWC_RNK_ERROR_PUT_INVALID_KEY",
        "DWC_RNK_ERROR_PUT_NOMEMORY",
        "DWC_RNK_ERROR_GET_NOTREADY",
        "DWC_RNK_ERROR_GET_INVALID_KEY",
        "DWC_RNK_ERROR_GET_NOMEMORY",
        "DWC_RNK_ERROR_CANCEL_NOTASK",
        "DWC_RNK_PROCESS_NOTASK",
        "DWC_RNK_ERROR_INVALID_MODE",
        "DWC_RNK_ERROR_INVALID_ORDER",
        "DWC_RNK_ERROR_INVALID_LIMIT",
        "DWC_RNK_ERROR_PUT_INVALID_SIZE",
        "DWC_RNK_ERROR_NOTCOMPLETED",
        "DWC_RNK_ERROR_EMPTY_RESPONSE",
    };
    if (error < 0 || error >= static_cast<int32_t>(sizeof kNames / sizeof *kNames))
        return "(DWCRnkError)??";
    return kNames[error];
}

void LogFailure(int line, const char* call, int32_t error)
{
    net_printf("%s(%d): failed: %s\n", "Rnk.cpp", line, call);
    net_printf("    Error: %d (0x%X) (%s)\n", error, static_cast<unsigned>(error), ErrorName(error));
}

// The ranking initialisation text: the key file's ranking key. There is no
// built-in one, so without it the client does not start.
std::string RankingKey()
{
    const char* path = host_options::Get().onlineKeys;
    if (!path)
        return {};
    OnlineKeys keys;
    std::string error;
    if (!LoadOnlineKeys(path, keys, error)) {
        net_printf("*** rnk: %s\n", error.c_str());
        return {};
    }
    return keys.rankingKey;
}

DWCRnkError Initialise()
{
    const std::string key = RankingKey();
    return DWC_RnkInitialize(key.c_str(), usrGetDwcUserdata());
}

// Processing steps until the request ends; true when it succeeded. A lost
// connection ends the wait.
bool Poll()
{
    for (;;) {
        DWC_ProcessFriendsMatch();
        comDelay(20);
        // DWC_RNK_SUCCESS here means that the request is still going. The finish shows as NOTASK
        // with the state COMPLETED; NOTASK in another state is a failure.
        const DWCRnkError answer = DWC_RnkProcess();
        if (answer != DWC_RNK_SUCCESS) {
            if (answer == DWC_RNK_PROCESS_NOTASK && DWC_RnkGetState() == DWC_RNK_STATE_COMPLETED)
                return true;
            LogFailure(__LINE__, "DWC_RnkProcess()", answer);
            return false;
        }
        int code = 0;
        if (DWC_GetLastError(&code) != DWC_ERROR_NONE)
            return false;
    }
}

int32_t DayOfYear(const DWCDateTime& date)
{
    static const int32_t kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // An impossible month counts as January, which keeps the table index within 0 to 11.
    const int32_t month = date.month >= 1 && date.month <= 12 ? date.month : 1;
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    // Zero-based: 1 March is 59 + 0 + 1 - 1 = 59, and 60 in a leap year.
    return kDaysBefore[month - 1] + (leap && month > 2 ? 1 : 0) + date.day - 1;
}

int32_t Today()
{
    DWCDateTime date{};
    // Without a date the day is 0, and the table is still filled.
    if (!DWC_GetDateTime(&date))
        return 0;
    return date.year * kDaysPerYear + DayOfYear(date);
}

void FillParameters(int32_t order, DWCRnkGetParam& param)
{
    std::memset(&param, 0, sizeof param);
    param.size = sizeof param;
    param.sort = kSortValue;
    static const uint32_t kLimits[kRnkOrders] = {30, 8, DWC_RNK_FRIENDS_MAX};
    param.limit = kLimits[order];
    if (order != 2)
        return;
    // Friends are packed to the front: when only slot 3 yields a profile id, it lands in
    // friends[0] and the rest stay 0 from the memset.
    int32_t n = 0;
    for (int32_t slot = 0; slot < kUsrFriends && n < DWC_RNK_FRIENDS_MAX; ++slot) {
        if (!usrIsBuddyFriendData(slot))
            continue;
        const int id = DWC_GetGsProfileId(usrGetDwcUserdata(), usrGetDwcFrienddata(slot));
        if (id > 0)
            param.friends[n++] = id;
    }
}

void Download(rnkCtx& ctx, int32_t order, int32_t table)
{
    uint8_t* sav = ctx.Sav.load();
    if (!comIsOnline() || !sav || !OrderInRange(order) || !TableInRange(table))
        return;
    DWCRnkGetParam param;
    FillParameters(order, param);
    static const DWCRnkGetMode kModes[kRnkOrders] = {DWC_RNK_GET_MODE_TOPLIST, DWC_RNK_GET_MODE_NEAR,
                                                     DWC_RNK_GET_MODE_FRIENDS};
    if (const DWCRnkError error = DWC_RnkGetScoreAsync(kModes[order], static_cast<uint32_t>(table), kRegionAll, &param)) {
        LogFailure(__LINE__, "DWC_RnkGetScoreAsync()", error);
        return;
    }
    uint32_t count = 0;
    if (!Poll())
        return;
    if (const DWCRnkError error = DWC_RnkResGetRowCount(&count)) {
        LogFailure(__LINE__, "DWC_RnkResGetRowCount()", error);
        return;
    }
    // The rows hold the library's userdata pointers, not copies, so the table has to be filled
    // before rnkGetScores shuts the client down.
    rnkRow rows[DWC_RNK_FRIENDS_MAX];
    uint32_t taken = 0;
    // An unreadable row is skipped without leaving a gap, and `taken` keeps the writes inside the
    // array whatever the count says.
    for (uint32_t i = 0; i < count && taken < DWC_RNK_FRIENDS_MAX; ++i) {
        DWCRnkData data{};
        if (DWC_RnkResGetRow(&data, i) != DWC_RNK_SUCCESS)
            continue;
        rows[taken++] = {data.order, static_cast<const uint8_t*>(data.userdata), data.size};
    }
    // Fetched before the lock is taken, so the lock covers just the filling of the table.
    const int32_t day = Today();
    RankingLock lock;
    const rnkFillCounts counts = rnkFillTable(Table(sav, order, table), order, rows, taken, day);
    ctx.ShortRows.fetch_add(static_cast<uint32_t>(counts.Short));
}

// Builds what is uploaded: a 4-byte CRC followed by the encoded entry, so `record` must hold 4 +
// kRnkEntBytes bytes.
void BuildRecord(uint8_t* sav, int32_t table, uint8_t* record)
{
    rnkEnt entry{};
    comPackFriendCode(entry.FriendCodePacked, usrGetLocalFriendCode(nullptr));
    entry.Nationality = static_cast<uint8_t>(usrGetLocalNationality());
    {
        // Score and character are read under one lock because rnkSetScore changes them as a pair.
        RankingLock lock;
        const uint8_t* local = LocalEntry(sav, table);
        entry.Score = static_cast<int32_t>(host_bytes::Load32(local + kRnkEntScoreAt));
        entry.Character = local[kRnkEntCharacterAt];
    }
    net_printf("***Upload %d %d %d\n", entry.Nationality, entry.Score, entry.Character);
    char name[kUsrNameChars] = {};
    usrGetLocalPlayerName(name);
    std::memcpy(entry.Name, name, kRnkNameChars - 1);
    uint8_t* ent = record + 4;
    rnkEncodeEnt(entry, ent);
    // Comes last, because the checksum covers the encoded bytes.
    host_bytes::Store32(record, comCrc32(0, ent, kRnkEntBytes));
}

// Posts the next request as a command of its own, run after this update.
void Post(rnkCtx& ctx)
{
    uint8_t* sav = ctx.Sav.load();
    if (sav) {
        // Uploads come first, lowest table first: a nonzero local score whose uploaded flag is 0.
        // A table whose upload failed is found again on a later tick.
        int32_t pending = -1;
        {
            RankingLock lock;
            for (int32_t t = 0; t < kRnkTables && pending < 0; ++t)
                if (host_bytes::Load32(LocalEntry(sav, t) + kRnkEntScoreAt) != 0 && *Uploaded(sav, t) == 0)
                    pending = t;
        }
        if (pending >= 0) {
            wfcUploadScore(pending);
            return;
        }
    }
    int32_t board = -1, order = -1;
    {
        RankingLock lock;
        // Moving the pair to Last and clearing it serves a selection once; rnkSelect compares with
        // Last to ignore a repeat.
        if (ctx.PriorityBoard >= 0) {
            board = ctx.PriorityBoard;
            order = ctx.PriorityOrder;
            ctx.LastPriorityBoard = board;
            ctx.LastPriorityOrder = order;
            ctx.PriorityBoard = ctx.PriorityOrder = -1;
        }
    }
    if (board < 0) {
        // With nothing selected, the rotation moves on by one pair and wraps at kRnkTodoPairs.
        // Outside rnkInit the index is used only here, so it needs no lock.
        const rnkTodo& todo = ctx.TodoList[ctx.TodoListIndex];
        board = todo.Table;
        order = todo.Order;
        ctx.TodoListIndex = (ctx.TodoListIndex + 1) % kRnkTodoPairs;
    }
    wfcGetScores(order, board);
}

} // namespace

void rnkInit()
{
    if (rnkContext)
        return;
    rnkCtx* ctx = new (memAlloc2(sizeof(rnkCtx))) rnkCtx{};
    ctx->LastSeconds.store(NowSeconds());
    ctx->Sav.store(nullptr);
    for (auto& select : ctx->Select)
        select.store(0);
    ctx->LastPriorityBoard = ctx->LastPriorityOrder = ctx->PriorityBoard = ctx->PriorityOrder = -1;
    ctx->TodoListIndex = 0;
    // Orders change faster than tables: with 3 orders, entry 7 is table 2, order 1.
    for (int32_t i = 0; i < kRnkTodoPairs; ++i)
        ctx->TodoList[i] = {static_cast<uint8_t>(i / kRnkOrders), static_cast<uint8_t>(i % kRnkOrders)};
    // Published before staAdd, since rnkTick may run once it is registered.
    rnkContext = ctx;
    ctx->UpdateId = staAdd(rnkTick, ctx, true); // its requests wait for the console to be online
}

void rnkExit()
{
    rnkCtx* ctx = rnkContext;
    if (!ctx)
        return;
    // The tick goes first, since it was registered with this pointer, which is about to be freed.
    staRemove(ctx->UpdateId);
    rnkContext = nullptr;
    ctx->~rnkCtx();
    memFree2(ctx);
}

int32_t rnkTick(void* context)
{
    rnkCtx& ctx = *static_cast<rnkCtx*>(context);
    // No request while a match connection runs: the race's datagrams go first.
    if (comGetSystemState() != COM_STATE_IDLE)
        return 0;
    const int32_t now = NowSeconds();
    if (!comIsOnline() || now - ctx.LastSeconds.load() < kRnkRequestSeconds)
        return 0;
    // Stored before posting, so the interval runs from one post to the next and not from the end
    // of a request.
    ctx.LastSeconds.store(now);
    Post(ctx);
    return 0;
}

int32_t rnkGetScores(int32_t order, int32_t table)
{
    rnkCtx* ctx = rnkContext;
    if (!ctx)
        return 0;
    if (const DWCRnkError error = Initialise(); error != DWC_RNK_SUCCESS)
        LogFailure(__LINE__, "DWC_RnkInitialize()", error);
    Download(*ctx, order, table);
    DWC_RnkShutdown();
    // Raised whether or not the download worked: it tells that the attempt is over, not that the
    // rows are new.
    if (OrderInRange(order) && TableInRange(table))
        ctx->HasUpdated[order][table].store(true);
    return 0;
}

int32_t rnkSetScore(int32_t table, int32_t score, uint32_t characterHash)
{
    rnkCtx* ctx = rnkContext;
    uint8_t* sav = ctx ? ctx->Sav.load() : nullptr;
    if (!sav || !TableInRange(table))
        return 0;
    RankingLock lock;
    uint8_t* local = LocalEntry(sav, table);
    const int32_t stored = static_cast<int32_t>(host_bytes::Load32(local + kRnkEntScoreAt));
    // A stored 0 means no score, so the first one is taken whatever its value. After that 500
    // replaces 400, but neither 400 nor another 500 replaces 500.
    if (score > stored || stored == 0) {
        const uint8_t code = rnkCharacterCode(characterHash);
        host_bytes::Store32(local + kRnkEntScoreAt, static_cast<uint32_t>(score));
        local[kRnkEntCharacterAt] = code;
        *Uploaded(sav, table) = 0;
        net_printf("Uploading to table, %d,%d \n", score, code);
    }
    return 0;
}

int32_t rnkUploadScoreWrapper(int32_t table)
{
    rnkCtx* ctx = rnkContext;
    uint8_t* sav = ctx ? ctx->Sav.load() : nullptr;
    if (!comIsOnline() || !sav || !TableInRange(table))
        return 0;
    // ALREADYINITIALIZED is let through to the upload, which ends in the same shutdown.
    if (const DWCRnkError error = Initialise();
        error != DWC_RNK_SUCCESS && error != DWC_RNK_ERROR_INIT_ALREADYINITIALIZED) {
        LogFailure(__LINE__, "DWC_RnkInitialize()", error);
        return 0;
    }
    uint8_t record[kRnkConBytes];
    BuildRecord(sav, table, record);
    // Taken from the finished record, so that the score argument and the record agree.
    const int32_t score = static_cast<int32_t>(host_bytes::Load32(record + 4 + kRnkEntScoreAt));
    if (const DWCRnkError error =
            DWC_RnkPutScoreAsync(static_cast<uint32_t>(table), kRegionAll, score, record, sizeof record)) {
        LogFailure(__LINE__, "DWC_RnkPutScoreAsync()", error);
    } else if (Poll()) {
        // Reached only when Poll reports success, so a failed upload leaves the flag as it was and
        // Post can pick the table again.
        RankingLock lock;
        *Uploaded(sav, table) = 1;
    }
    DWC_RnkShutdown();
    return 0;
}

void rnkSetSaveDataLoc(uint8_t* sav)
{
    if (rnkContext)
        rnkContext->Sav.store(sav);
}

// Puts LastSeconds in the future: a delay of 30 at second 100 stores 130, so rnkTick posts nothing
// before 130 + kRnkRequestSeconds.
void rnkDelayNextRequest(int32_t seconds)
{
    if (rnkContext)
        rnkContext->LastSeconds.store(NowSeconds() + seconds);
}

void rnkSelect(int32_t order, int32_t table)
{
    rnkCtx* ctx = rnkContext;
    if (!ctx || !OrderInRange(order) || !TableInRange(table))
        return;
    {
        RankingLock lock;
        if (ctx->LastPriorityBoard != table || ctx->LastPriorityOrder != order) {
            ctx->PriorityBoard = table;
            ctx->PriorityOrder = order;
        }
    }
    // Changes even when the pair is a repeat: the getters turn to this table at once, with
    // whatever rows it holds.
    ctx->Select[order].store(table);
    net_printf("*** rnkSelect: Order:%d, Table:%d\n", order, table);
}

bool rnkGetEnt(int32_t order, int32_t index, rnkEnt* entry)
{
    rnkCtx* ctx = rnkContext;
    uint8_t* sav = ctx ? ctx->Sav.load() : nullptr;
    if (!sav || !entry || !OrderInRange(order) || index < 0 || index >= kRnkEntries)
        return false;
    // The worker fills tables under the same lock, so an entry is not decoded half written.
    RankingLock lock;
    rnkDecodeEnt(TableEntry(sav, order, ctx->Select[order].load(), index), *entry);
    return true;
}

// Counts the entries with a nonzero score; 0 marks an empty one.
int32_t rnkGetCount(int32_t order)
{
    rnkCtx* ctx = rnkContext;
    uint8_t* sav = ctx ? ctx->Sav.load() : nullptr;
    if (!sav || !OrderInRange(order))
        return 0;
    RankingLock lock;
    int32_t count = 0;
    for (int32_t i = 0; i < kRnkEntries; ++i)
        if (host_bytes::Load32(TableEntry(sav, order, ctx->Select[order].load(), i) + kRnkEntScoreAt) != 0)
            ++count;
    return count;
}

int32_t rnkGetMax(int32_t) { return kRnkEntries; }

int32_t rnkGetMyEntry(int32_t order)
{
    rnkCtx* ctx = rnkContext;
    uint8_t* sav = ctx ? ctx->Sav.load() : nullptr;
    if (!sav || !OrderInRange(order))
        return -1;
    const uint64_t own = usrGetLocalFriendCode(nullptr);
    if (own == 0) // no profile: the empty entries are nobody's
        return -1;
    RankingLock lock;
    for (int32_t i = 0; i < kRnkEntries; ++i)
        if (comUnpackFriendCode(TableEntry(sav, order, ctx->Select[order].load(), i) + kRnkEntFriendCodeAt) == own)
            return i;
    return -1;
}

// Asking does not reset the flag; it stays raised until rnkClearUpdated.
bool rnkHasUpdated(int32_t order, int32_t table)
{
    return rnkContext && OrderInRange(order) && TableInRange(table) && rnkContext->HasUpdated[order][table].load();
}

void rnkClearUpdated(int32_t order, int32_t table)
{
    if (rnkContext && OrderInRange(order) && TableInRange(table))
        rnkContext->HasUpdated[order][table].store(false);
}

bool rnkIsUploaded(int32_t table)
{
    rnkCtx* ctx = rnkContext;
    uint8_t* sav = ctx ? ctx->Sav.load() : nullptr;
    if (!sav || !TableInRange(table))
        return false;
    RankingLock lock;
    return *Uploaded(sav, table) != 0;
}

bool rnkHasLocalScore(int32_t table)
{
    rnkCtx* ctx = rnkContext;
    uint8_t* sav = ctx ? ctx->Sav.load() : nullptr;
    if (!sav || !TableInRange(table))
        return false;
    RankingLock lock;
    return host_bytes::Load32(LocalEntry(sav, table) + kRnkEntScoreAt) != 0;
}

uint32_t rnkGetShortRows() { return rnkContext ? rnkContext->ShortRows.load() : 0; }
