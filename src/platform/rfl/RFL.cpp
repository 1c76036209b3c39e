/*
 * Keeps an avatar library's ready flag and last asynchronous result, and fills databases whose
 * entries live in the caller's buffer. RFLInitRes must accept a resource before official avatars
 * are reported or databases can be updated or added to. The calls named Async do their work before
 * they return; Finish records their result, and RFLGetAsyncStatus and RFLWaitAsync just read it
 * back. Finding, encoding and decoding avatars is left to host_rfl.
 */
#include "platform/rfl/RFL.h"

#include <cstring>

#include "platform/BigEndianBytes.h"
#include "platform/rfl/RFLDatabase.h"

namespace {

// The work memory holds nothing here (the library's state is its own), but
// it is still required, as callers size and keep it.
constexpr uint32_t kWorkSize = 0x4000;
// Written by RFLInitMiddleDB only when its arguments pass, so a cleared database fails Usable.
constexpr uint32_t kReadyMark = 0x52464C44u; // an initialised middle database

struct RflLibrary {
    bool ready = false;
    RFLErrcode asyncResult = RFLErrcode_Success;
};
RflLibrary s_rflLibrary;

constexpr GXColor kFavoriteColors[RFLFavoriteColor_Max] = {
    {200, 30, 30, 255},   // red
    {240, 120, 20, 255},  // orange
    {250, 220, 40, 255},  // yellow
    {120, 210, 40, 255},  // light green
    {20, 120, 50, 255},   // green
    {30, 60, 170, 255},   // blue
    {60, 170, 230, 255},  // light blue
    {240, 100, 150, 255}, // pink
    {110, 50, 160, 255},  // purple
    {90, 60, 30, 255},    // brown
    {250, 250, 250, 255}, // white
    {20, 20, 20, 255},    // black
};

bool ValidRflChannel(int32_t chan) { return chan >= 0 && chan < RFL_CONTROLLER_MAX; }

bool Usable(const RFLMiddleDB* db) { return db != nullptr && db->ready == kReadyMark; }

// Records the code that an Async call returns. RFLAddMiddleDBStoreData does not go through here,
// so it leaves the last recorded result alone.
RFLErrcode Finish(RFLErrcode result)
{
    s_rflLibrary.asyncResult = result;
    return result;
}

} // namespace

bool host_rfl::Ready() { return s_rflLibrary.ready; }

uint32_t RFLGetWorkSize(bool) { return kWorkSize; }

RFLErrcode RFLInitRes(void* workMemory, const void* resource, uint32_t resourceSize, bool)
{
    // Cleared before the checks, so a refused resource also ends an earlier successful
    // initialisation.
    s_rflLibrary = RflLibrary{};
    const auto* res = static_cast<const uint8_t*>(resource);
    // The size is tested before the loads, so the header words are read only from a resource at
    // least a header long.
    if (workMemory == nullptr || res == nullptr || resourceSize < kRFLResHeaderBytes ||
        host_bytes::Load32(res) != kRFLResMagic || host_bytes::Load32(res + 4) != kRFLResVersion)
        return RFLErrcode_Fatal;
    s_rflLibrary.ready = true;
    return RFLErrcode_Success;
}

void RFLExit() { s_rflLibrary = RflLibrary{}; }

const char* RFLGetArcFilePath() { return "heads.bin"; }

uint16_t RFLGetAvailableOfficialDataNum()
{
    uint16_t count = 0;
    // An index without an avatar does not end the count, so gaps are allowed. Before
    // initialisation the total is 0.
    for (uint16_t i = 0; i < RFL_OFFICIAL_MAX; ++i)
        count = static_cast<uint16_t>(count + (RFLIsAvailableOfficialData(i) ? 1 : 0));
    return count;
}

bool RFLIsAvailableOfficialData(uint16_t index) { return host_rfl::Ready() && host_rfl::OfficialAvatar(index) != nullptr; }

uint16_t RFLGetAvailableControllerDataNum(int32_t) { return 0; }

bool RFLIsAvailableControllerData(int32_t, uint16_t) { return false; }

RFLErrcode RFLGetAdditionalInfo(RFLAdditionalInfo* info, RFLDataSource source, const RFLMiddleDB* db, uint16_t index)
{
    return host_rfl::FindAvatar(source, db, index, info) ? RFLErrcode_Success : RFLErrcode_NotAvailable;
}

RFLErrcode RFLGetStoreData(RFLStoreData* data, RFLDataSource source, uint16_t index)
{
    RFLAdditionalInfo info;
    // The middle source is refused because this call has no database parameter to look in.
    if (source == RFLDataSource_Middle || !host_rfl::FindAvatar(source, nullptr, index, &info))
        return RFLErrcode_NotAvailable;
    host_rfl::EncodeStoreData(info, data);
    return RFLErrcode_Success;
}

GXColor RFLGetFavoriteColor(uint32_t favoriteColor)
{
    // A value at or above RFLFavoriteColor_Max gives entry 0, red, instead of reading past the
    // table.
    return kFavoriteColors[favoriteColor < RFLFavoriteColor_Max ? favoriteColor : 0];
}

// RFLInitMiddleDB takes no buffer size, so the caller must provide at least this many bytes for
// the same number of entries.
uint32_t RFLGetMiddleDBBufferSize(uint16_t entries) { return uint32_t{entries} * sizeof(RFLStoreData); }

// Refused arguments leave the database cleared and unmarked: updates and additions then return
// RFLErrcode_NotAvailable and its stored size reads 0. The buffer is kept by address and must
// outlive the database's use.
void RFLInitMiddleDB(RFLMiddleDB* db, RFLMiddleDBType type, void* buffer, uint16_t entries)
{
    *db = RFLMiddleDB{};
    const bool knownType = type == RFLMiddleDBType_Chosen || type == RFLMiddleDBType_Stored;
    if (buffer == nullptr || entries == 0 || !knownType)
        return;
    *db = {kReadyMark, type, entries, 0, static_cast<RFLStoreData*>(buffer)};
}

RFLErrcode RFLUpdateMiddleDBAsync(RFLMiddleDB* db)
{
    if (!host_rfl::Ready() || !Usable(db))
        return Finish(RFLErrcode_NotAvailable);
    // Only the chosen kind is rebuilt, from empty on each update, which drops entries added to it
    // since. The stored kind keeps its entries and just reports success.
    if (db->type == RFLMiddleDBType_Chosen) {
        db->stored = 0;
        // Avatars are packed without gaps until either limit is met: with a capacity of 3 and
        // avatars at indices 0, 2, 3 and 4, the entries hold 0, 2 and 3.
        for (uint16_t i = 0; i < RFL_OFFICIAL_MAX && db->stored < db->capacity; ++i) {
            if (const RFLAdditionalInfo* avatar = host_rfl::OfficialAvatar(i))
                host_rfl::EncodeStoreData(*avatar, &db->entries[db->stored++]);
        }
        // A console without avatars of its own (this host's) still gives
        // the chosen kind faces to show: the default avatars.
        if (db->stored == 0)
            for (uint16_t i = 0; i < RFL_DEFAULT_CHAR_MAX && db->stored < db->capacity; ++i)
                host_rfl::EncodeStoreData(*host_rfl::DefaultAvatar(i), &db->entries[db->stored++]);
    }
    return Finish(RFLErrcode_Success);
}

RFLErrcode RFLAddMiddleDBStoreData(RFLMiddleDB* db, const RFLStoreData* data)
{
    RFLAdditionalInfo added;
    if (!host_rfl::Ready() || !Usable(db))
        return RFLErrcode_NotAvailable;
    if (data == nullptr || !host_rfl::DecodeStoreData(*data, &added))
        return RFLErrcode_Broken;
    // The creation identifier leads the stored form.
    uint16_t entry = 0;
    // Looks for an entry with the same identifier to replace. With 3 stored, a match at 1
    // overwrites entry 1 and the count stays 3; without a match the index ends at 3, and the data
    // is appended as the fourth.
    while (entry < db->stored && std::memcmp(db->entries[entry].bytes, added.createID.data, sizeof added.createID) != 0)
        ++entry;
    // Reached only when nothing matched and no room is left, so a full database still takes a new
    // version of an avatar it holds.
    if (entry == db->capacity)
        return RFLErrcode_DBFull;
    // The caller's bytes are stored as given; the decoded form served only for the check and the
    // identifier.
    db->entries[entry] = *data;
    if (entry == db->stored)
        ++db->stored;
    return RFLErrcode_Success;
}

uint16_t RFLGetMiddleDBStoredSize(const RFLMiddleDB* db) { return Usable(db) ? db->stored : 0; }

RFLErrcode RFLGetAsyncStatus() { return s_rflLibrary.asyncResult; }

RFLErrcode RFLWaitAsync() { return s_rflLibrary.asyncResult; }

RFLErrcode RFLLoadControllerAsync(int32_t chan)
{
    if (!host_rfl::Ready() || !ValidRflChannel(chan))
        return Finish(RFLErrcode_NotAvailable);
    return Finish(RFLErrcode_Success); // remotes hold no avatars: nothing to read
}

void RFLUnloadController(int32_t) {}
