/*
 * Brings the avatar library up and down and answers lookups in its databases. Start-up loads the
 * archive, starts the library on it, fills the intermediate, network and ghost databases, and last
 * builds the table that maps front-end positions to console database slots. Searches go through
 * that table for console avatars and straight to the index for other sources. The databases and
 * their work buffers are static and shared with the rest of the avatar code, so the buffers must
 * outlive the library's use of them: shutdown destroys models and icons, then stops the library,
 * then frees memory.
 */
#include "app/avatars/Miis.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "app/avatars/MiiManager.h"
#include "app/avatars/MiisInternal.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/rfl/ARC.h"
#include "resources/loading/VornLoader.h"

bool Miis::ms_Initialised = false;
// True until the library reports a failed load or a fatal error at start-up.
bool Miis::ms_LoadedOfficialDB = true;
Miis::AsyncTask Miis::ms_AsyncStatus = Miis::eIdle;
VornSortList<MiiAsyncTaskRequest, &MiiAsyncTaskRequest::m_ListHook> Miis::ms_AsyncTaskList;
VornSortList<MiiRenderTaskRequest, &MiiRenderTaskRequest::m_ListHook> Miis::ms_RenderTaskList;
int32_t Miis::ms_CurrentControllerLoading = -1;
void* Miis::ms_pWorkBuffer = nullptr;
void* Miis::ms_pArcBuffer = nullptr;
RFLMiddleDB Miis::ms_MiddleDB{};
void* Miis::ms_pMiddleDBWorkBuffer = nullptr;
RFLMiddleDB Miis::ms_NetworkDB[kNetworkDatabases]{};
void* Miis::ms_pNetworkDBWorkBuffer[kNetworkDatabases]{};
RFLMiddleDB Miis::ms_GhostDB{};
void* Miis::ms_pGhostDBWorkBuffer = nullptr;
int8_t Miis::ms_FEDatabaseIndex[kFrontEndPositions]{};
VornSortList<MiiModelInfo, &MiiModelInfo::m_ListHook> Miis::ms_ModelInfoList;
VornSortList<MiiIconInfo, &MiiIconInfo::m_ListHook> Miis::ms_IconInfoList;

namespace {

const char* const s_MiisFolder = "/Resource/System/Mii";
// Bytes handed out by miis_detail::Alloc since start-up. Freeing does not lower it; only Shutdown
// sets it back to 0.
int32_t s_TotAlloced = 0;

constexpr uint16_t kIntermediateEntries = 5;
constexpr uint16_t kGhostEntries = 30;

bool SameID(const RFLAdditionalInfo& info, const uint8_t* createID)
{
    return std::memcmp(info.createID.data, createID, sizeof info.createID.data) == 0;
}

void LogUpdateError(RFLErrcode result)
{
    // The library's code 10 is no error for an update.
    if (result != RFLErrcode_Success && result != 10)
        DebugTTYPrint(tty::kSystem, "RFLUpdateMiddleDBAsync() error code = %d\n", result);
}

// Gives the database its own buffer and starts filling it. The fill is asynchronous, so callers
// wait with RFLWaitAsync before they read the contents. The buffer stays in *memory, through which
// it is later freed.
void InitDatabase(RFLMiddleDB* db, void** memory, RFLMiddleDBType type, uint16_t entries)
{
    *memory = miis_detail::Alloc(RFLGetMiddleDBBufferSize(entries));
    RFLInitMiddleDB(db, type, *memory, entries);
    RFLUpdateMiddleDBAsync(db);
}

// Loads the library's archive and opens its resource member; null, with
// the reason logged, when it cannot.
const ARCFileInfo* OpenResource(ARCFileInfo* member)
{
    char path[64];
    std::snprintf(path, sizeof path, "%s/RFLRes01.arc", s_MiisFolder);
    const int32_t size = g_vornLoader.GetFileSize(path);
    if (size <= 0) {
        DebugTTYPrint(tty::kSystem, "Miis: %s is not on the disc\n", path);
        return nullptr;
    }
    // Rounded up to whole 32-byte blocks for the read: a 1000-byte file gets 1024. The archive
    // parser below still receives the true size.
    const uint32_t room = (static_cast<uint32_t>(size) + 31u) & ~31u;
    Miis::ms_pArcBuffer = miis_detail::Alloc(room);
    ARCHandle handle;
    const char* reason = nullptr;
    if (Miis::ms_pArcBuffer == nullptr || !g_vornLoader.LoadFileNow(path, static_cast<uint8_t*>(Miis::ms_pArcBuffer), room)) {
        DebugTTYPrint(tty::kSystem, "Miis: %s could not be read\n", path);
    } else if (!ARCInitHandle(Miis::ms_pArcBuffer, static_cast<uint32_t>(size), &handle, &reason)) {
        DebugTTYPrint(tty::kSystem, "Miis: %s refused: %s\n", path, reason);
    } else if (!ARCOpen(&handle, RFLGetArcFilePath(), member)) {
        DebugTTYPrint(tty::kSystem, "Miis: %s has no member %s\n", path, RFLGetArcFilePath());
    } else {
        // On success the buffer is kept in ms_pArcBuffer, because the member's data is used where
        // it lies inside the archive.
        return member;
    }
    // Each failure after the size check ends here, so no half-read archive stays behind.
    mem::Mem2Free(std::exchange(Miis::ms_pArcBuffer, nullptr));
    return nullptr;
}

void ListOfficial()
{
    DebugTTYPrint(tty::kSystem, "Searching for Frontend Miis ....\n");
    RFLAdditionalInfo info;
    for (uint16_t i = 0; i < RFL_OFFICIAL_MAX; ++i) {
        // Console slots can have gaps, so each one is asked for; a stored count alone would not
        // tell which are filled.
        if (RFLIsAvailableOfficialData(i) && RFLGetAdditionalInfo(&info, RFLDataSource_Official, nullptr, i) == 0)
            miis_detail::LogAvatar(i, info);
    }
    DebugTTYPrint(tty::kSystem, "Searching for Frontend Miis complete\n");
}

void ListIntermediate()
{
    DebugTTYPrint(tty::kSystem, "Searching for Intermediate Miis ....\n");
    RFLAdditionalInfo info;
    const uint16_t stored = RFLGetMiddleDBStoredSize(&Miis::ms_MiddleDB);
    for (uint16_t i = 0; i < stored; ++i) {
        if (RFLGetAdditionalInfo(&info, RFLDataSource_Middle, &Miis::ms_MiddleDB, i) == 0)
            miis_detail::LogAvatar(i, info);
    }
    DebugTTYPrint(tty::kSystem, "Searching for Intermediate Miis complete\n");
}

// Favourites first, each group in database order.
void BuildFrontEndOrder()
{
    // Filling the bytes with -1 marks every position as unused; positions past the last avatar
    // keep that value.
    std::memset(Miis::ms_FEDatabaseIndex, -1, sizeof Miis::ms_FEDatabaseIndex);
    const uint16_t wanted = RFLGetAvailableOfficialDataNum();
    int8_t others[Miis::kFrontEndPositions];
    int favourites = 0;
    int rest = 0;
    RFLAdditionalInfo info;
    // Stops once all available avatars are placed. With slots 0, 3 and 7 filled and only 3 a
    // favourite, the favourites hold 3 and the others 0 and 7, so the table becomes 3, 0, 7, then
    // -1.
    for (uint16_t i = 0; i < RFL_OFFICIAL_MAX && favourites + rest < wanted; ++i) {
        if (!RFLIsAvailableOfficialData(i) || RFLGetAdditionalInfo(&info, RFLDataSource_Official, nullptr, i) != 0)
            continue;
        if (info.favorite != 0)
            Miis::ms_FEDatabaseIndex[favourites++] = static_cast<int8_t>(i);
        else
            others[rest++] = static_cast<int8_t>(i);
    }
    std::memcpy(Miis::ms_FEDatabaseIndex + favourites, others, static_cast<size_t>(rest));
}

// The avatar at position i of a search of `source`, or false when there is
// none to read.
bool AvatarAt(RFLDataSource source, const RFLMiddleDB* database, uint16_t i, RFLAdditionalInfo* info)
{
    uint16_t index = i;
    // For the console's avatars i is a front-end position and must go through the table; for other
    // sources it is already the database index.
    if (source == RFLDataSource_Official) {
        if (i >= Miis::kFrontEndPositions || Miis::ms_FEDatabaseIndex[i] < 0)
            return false;
        index = static_cast<uint16_t>(Miis::ms_FEDatabaseIndex[i]);
    }
    return RFLGetAdditionalInfo(info, source, database, index) == 0;
}

} // namespace

// Memory on a 32-byte boundary, or null with the total unchanged. The caller owns it and gives it
// back with mem::Mem2Free.
void* miis_detail::Alloc(uint32_t size)
{
    void* memory = mem::Mem2MemAlignHigh(32, size);
    if (memory != nullptr)
        s_TotAlloced += static_cast<int32_t>(size);
    return memory;
}

void miis_detail::LogAvatar(uint32_t index, const RFLAdditionalInfo& info)
{
    const uint8_t* id = info.createID.data;
    // One element longer than the longest name and zeroed, so the text is terminated even when the
    // name has no ending zero. Characters outside ASCII print as a question mark.
    char name[RFL_NAME_LEN + 1] = {};
    for (uint16_t i = 0; i < RFL_NAME_LEN && info.name[i] != 0; ++i)
        name[i] = info.name[i] < 128 ? static_cast<char>(info.name[i]) : '?';
    DebugTTYPrint(tty::kSystem, "%d: id = 0x%02x%02x%02x%02x%02x%02x%02x%02x g=%d b=%d/%d fC=%d f=%d h=%d b=%d. %s\n",
                  static_cast<int>(index), id[0], id[1], id[2], id[3], id[4], id[5], id[6], id[7], info.gender, info.birthMonth,
                  info.birthDay, info.favoriteColor, info.favorite, info.height, info.build, name);
}

void Miis::Initialise()
{
    if (ms_Initialised)
        return;
    MemoryLibDebug::PushDebugAnnotation("Miis");
    ms_pWorkBuffer = miis_detail::Alloc(RFLGetWorkSize(false));
    ARCFileInfo member;
    if (OpenResource(&member) != nullptr) {
        const RFLErrcode result =
            RFLInitRes(ms_pWorkBuffer, ARCGetStartAddrInMem(&member), ARCGetLength(&member), false);
        ARCClose(&member);
        // Only the flag changes here: the databases below are set up whatever the result was.
        if (result == RFLErrcode_Loadfail || result == RFLErrcode_Fatal)
            ms_LoadedOfficialDB = false;
        ListOfficial();

        InitDatabase(&ms_MiddleDB, &ms_pMiddleDBWorkBuffer, RFLMiddleDBType_Chosen, kIntermediateEntries);
        // The listing that follows reads the stored count, which is settled only when the update
        // has finished.
        LogUpdateError(RFLWaitAsync());
        ListIntermediate();

        for (int slot = 0; slot < kNetworkDatabases; ++slot)
            InitDatabase(&ms_NetworkDB[slot], &ms_pNetworkDBWorkBuffer[slot], RFLMiddleDBType_Stored, 1);
        LogUpdateError(RFLWaitAsync());
        InitDatabase(&ms_GhostDB, &ms_pGhostDBWorkBuffer, RFLMiddleDBType_Stored, kGhostEntries);
        LogUpdateError(RFLWaitAsync());

        // Needs the running library, since it reads the console's avatars and their favourite
        // marks.
        BuildFrontEndOrder();
    }
    DebugTTYPrint(tty::kSystem, "Miis total allocation = %d\n", s_TotAlloced);
    // Set even when the archive could not be opened, so a later call does not try again until
    // Shutdown has run.
    ms_Initialised = true;
    MemoryLibDebug::PopDebugAnnotation();
}

void Miis::Shutdown()
{
    // Each Destroy releases one holder; the last frees the object.
    while (MiiModelInfo* model = ms_ModelInfoList.GetFirst())
        MiiManager::Destroy(model);
    while (MiiIconInfo* icon = ms_IconInfoList.GetFirst())
        MiiManager::Destroy(icon);
    while (MiiAsyncTaskRequest* request = ms_AsyncTaskList.GetFirst()) {
        // Unlinked before it is deleted, so the list never points at freed memory. A request not
        // marked deletable is left to its owner.
        ms_AsyncTaskList.Remove(request);
        if (request->m_bDeleteable)
            delete request;
    }
    // The library must stop before its work buffer, archive and database buffers are freed below.
    RFLExit();
    for (void*& memory : ms_pNetworkDBWorkBuffer)
        mem::Mem2Free(std::exchange(memory, nullptr));
    for (void** memory : {&ms_pWorkBuffer, &ms_pArcBuffer, &ms_pMiddleDBWorkBuffer, &ms_pGhostDBWorkBuffer})
        mem::Mem2Free(std::exchange(*memory, nullptr));
    // The database records are cleared too, as they were set up on the buffers just freed.
    ms_MiddleDB = ms_GhostDB = RFLMiddleDB{};
    for (RFLMiddleDB& db : ms_NetworkDB)
        db = RFLMiddleDB{};
    ms_Initialised = false;
    ms_LoadedOfficialDB = true;
    ms_AsyncStatus = eIdle;
    ms_CurrentControllerLoading = -1;
    s_TotAlloced = 0;
}

bool Miis::IsMiiValid(RFLDataSource source, const RFLMiddleDB* database, uint16_t index)
{
    // Before start-up no avatar is valid, and the library is not asked.
    if (!ms_Initialised)
        return false;
    switch (source) {
    case RFLDataSource_Controller1:
    case RFLDataSource_Controller2:
    case RFLDataSource_Controller3:
    case RFLDataSource_Controller4:
        // The distance from the first remote's source is the channel: Controller3 gives 2.
        return RFLIsAvailableControllerData(source - RFLDataSource_Controller1, index);
    case RFLDataSource_Official:
        return RFLIsAvailableOfficialData(index);
    case RFLDataSource_Default:
        return true;
    case RFLDataSource_Middle:
        // Entries fill a database from 0, so any index below the stored count is in use. The
        // database must be given for this source.
        return index < RFLGetMiddleDBStoredSize(database);
    }
    return false;
}

// Turns a front-end position into a default's index: with 12 console avatars, position 14 gives 2.
// The position must not be below the console avatar count, as the result is unsigned.
uint8_t Miis::GetDefaultDBIndex(int32_t position)
{
    return static_cast<uint8_t>(position - RFLGetAvailableOfficialDataNum());
}

bool Miis::FindMiiInDatabase(const uint8_t* createID, uint8_t* index, RFLMiddleDB* database, RFLDataSource source)
{
    uint16_t count = 0;
    // The number of console avatars is also the number of front-end positions to search, not the
    // number of database slots.
    if (source == RFLDataSource_Official)
        count = RFLGetAvailableOfficialDataNum();
    else if (source == RFLDataSource_Default)
        count = RFL_DEFAULT_CHAR_MAX;
    else
        count = RFLGetMiddleDBStoredSize(database);
    RFLAdditionalInfo info;
    for (uint16_t i = 0; i < count; ++i) {
        // An avatar that cannot be read is passed over and the search goes on. The lowest matching
        // position wins, and the index is written only then.
        if (AvatarAt(source, database, i, &info) && SameID(info, createID)) {
            *index = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

bool Miis::FindMiiInAllDatabases(const uint8_t* createID, uint8_t* index, uint8_t* code)
{
    uint8_t found = 0;
    if (FindMiiInDatabase(createID, &found, nullptr, RFLDataSource_Official)) {
        *index = found;
        *code = kCodeOfficial;
        return true;
    }
    if (FindMiiInDatabase(createID, &found, nullptr, RFLDataSource_Default)) {
        *index = static_cast<uint8_t>(RFLGetAvailableOfficialDataNum() + found);
        *code = kCodeDefault;
        return true;
    }
    if (FindMiiInDatabase(createID, &found, &ms_GhostDB, RFLDataSource_Middle)) {
        *index = found;
        *code = kCodeGhost;
        return true;
    }
    // Each network database holds one avatar, so a match has index 0. The first slot that matches
    // ends the search.
    for (RFLMiddleDB& network : ms_NetworkDB) {
        if (FindMiiInDatabase(createID, &found, &network, RFLDataSource_Middle)) {
            *index = found;
            *code = kCodeNetwork;
            return true;
        }
    }
    return false;
}

bool Miis::AddToGhostDatabase(const RFLStoreData* storeData, const uint8_t* createID, uint8_t* index, uint8_t* code)
{
    if (RFLAddMiddleDBStoreData(&ms_GhostDB, storeData) != RFLErrcode_Success)
        return false;
    // Adding does not tell where the avatar went, so it is looked up by identifier. The identifier
    // must therefore be the one inside the store data; otherwise this returns false although the
    // avatar was added.
    if (!FindMiiInDatabase(createID, index, &ms_GhostDB, RFLDataSource_Middle))
        return false;
    *code = kCodeGhost;
    return true;
}

RFLErrcode Miis::RecreateNetworkDatabase(int32_t slot)
{
    if (slot < 0 || slot >= kNetworkDatabases)
        return RFLErrcode_NotAvailable;
    // The old buffer goes before the new one is taken, so the previous avatar is lost whatever
    // follows. The database record keeps its address, and pointers to it now see the new contents.
    mem::Mem2Free(std::exchange(ms_pNetworkDBWorkBuffer[slot], nullptr));
    InitDatabase(&ms_NetworkDB[slot], &ms_pNetworkDBWorkBuffer[slot], RFLMiddleDBType_Stored, 1);
    // Waits, so the database is ready for an add on return. The result may be the code 10 that
    // LogUpdateError does not count as an error.
    return RFLWaitAsync();
}
