/*
 * Keeps two lists for a setup object, the resource files it needs and the further setups it asks
 * for, and turns them into calls on the resource manager and the setup manager. StartLoadResources
 * walks the file list and queues loads through LoadRecord, counting on the record what was queued;
 * UnloadResources walks the same list and gives back that many. Both build a track's file name
 * from the multiplayer bit in m_uExtraInfoFlag, so that bit must not change between a load and its
 * release. FindDataFileFault is meant for the time after loading and relies on the same counts and
 * bit.
 */
#include "resources/setup/BaseSetup.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "resources/formats/KViffLoader.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"

namespace {

using LoadOperation = void (ResourceManager::*)(const char*, bool, bool);

// The resource types a record may name: the hash of the lower-case type
// name and the resource manager's typed load. "vifftrack" is handled apart.
struct ResourceType {
    uint32_t hash;
    LoadOperation load;
};

constexpr uint32_t kViffTrack = Hash("vifftrack");

constexpr ResourceType kResourceTypes[] = {
    {Hash("viff"), &ResourceManager::LoadViffResource},
    {Hash("script"), &ResourceManager::LoadScriptResource},
    {Hash("tool"), &ResourceManager::LoadVornToolResource},
    {Hash("audiocar"), &ResourceManager::LoadAudioCarResource},
    {Hash("audiocarcommon"), &ResourceManager::LoadAudioCarCommonResource},
    {Hash("audiocarvo"), &ResourceManager::LoadAudioCarVOResource},
    {Hash("audiotrack"), &ResourceManager::LoadAudioTrackResource},
    {Hash("audioadditional"), &ResourceManager::LoadAudioAdditionalResource},
    {Hash("audioanimation"), &ResourceManager::LoadAudioAnimationResource},
};

const ResourceType* FindType(uint32_t hash)
{
    for (const ResourceType& type : kResourceTypes)
        if (type.hash == hash)
            return &type;
    return nullptr;
}

// The copy comes from mem::malloc, so it has to go back through mem::free and not delete[]. Null
// comes back when the allocation fails; `name` itself must not be null.
char* CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(mem::malloc(static_cast<uint32_t>(length + 1)));
    if (copy != nullptr)
        std::memcpy(copy, name, length + 1);
    return copy;
}

// The track's data file name: "<stem>.zif", or "<stem>_mp.zif" for the
// multiplayer version. False, with a message, for a stem too long for the
// buffer.
bool TrackFileName(const char* stem, bool multiplayer, char (&out)[128])
{
    // 120 characters plus the 7 of "_mp.zif" and the terminator fill the 128 bytes exactly. The
    // same limit holds for the plain name, so a stem is accepted or refused alike in both
    // versions.
    if (std::strlen(stem) > kMaxTrackFileStem) {
        DebugTTYPrint(tty::kGame, "BaseSetup: track file name \"%.40s...\" is longer than %u characters; skipped\n",
                      stem, kMaxTrackFileStem);
        return false;
    }
    std::snprintf(out, sizeof out, multiplayer ? "%s_mp.zif" : "%s.zif", stem);
    return true;
}

template <typename T, VornListHook<T> T::*Hook>
void DeleteAll(VornList<T, Hook>& list)
{
    // The hook lies inside the element, so the element leaves the list before it is deleted.
    // Taking the first one afresh each time avoids stepping on from freed memory.
    while (T* element = list.GetFirst()) {
        list.Remove(element);
        delete element;
    }
}

} // namespace

ResourceLoadInfo::~ResourceLoadInfo() { mem::free(m_szFilename); }

void ResourceLoadInfo::SetFilename(const char* filename)
{
    // The old name is freed before the new one is copied, so `filename` must not point into the
    // current name.
    mem::free(m_szFilename);
    m_szFilename = filename != nullptr ? CopyName(filename) : nullptr;
}

void ResourceLoadInfo::FillInResourceLoadInfo(const char* filename, uint32_t loadFlag, uint32_t typeHash,
                                              bool loadHigh, bool loadDuplicate)
{
    SetFilename(filename);
    m_uLoadFlag = loadFlag;
    m_uTypeHash = typeHash;
    m_bLoadHigh = loadHigh;
    m_bLoadDuplicate = loadDuplicate;
}

BaseSetup::~BaseSetup()
{
    // This string comes from new[], unlike the file names of the records, which ~ResourceLoadInfo
    // gives to mem::free. Loads still queued are not released here; that is the work of
    // UnloadResources.
    delete[] m_szUniqueObjectNameString;
    DeleteAll(m_ResourceLoadInfoList);
    DeleteAll(m_SetupLoadRequestInfoList);
}

void BaseSetup::SetUniqueObjectNameString(const char* name)
{
    delete[] m_szUniqueObjectNameString;
    const size_t length = std::strlen(name);
    m_szUniqueObjectNameString = new char[length + 1];
    std::memcpy(m_szUniqueObjectNameString, name, length + 1);
}

ResourceLoadInfo* BaseSetup::AddResourceLoadInfoToList()
{
    auto* record = new (std::nothrow) ResourceLoadInfo;
    if (record != nullptr)
        m_ResourceLoadInfoList.AddTail(record);
    return record;
}

SetupLoadRequestInfo* BaseSetup::AddSetupLoadRequestInfoToList()
{
    auto* request = new (std::nothrow) SetupLoadRequestInfo;
    if (request != nullptr)
        m_SetupLoadRequestInfoList.AddTail(request);
    return request;
}

void BaseSetup::ProcessSetupLoadRequestList()
{
    for (SetupLoadRequestInfo* r = m_SetupLoadRequestInfoList.GetFirst(); r != nullptr;
         r = m_SetupLoadRequestInfoList.GetNext(r)) {
        // The flag is tested against m_uExtraInfoFlag as it stands at this moment. After
        // UnloadResources has zeroed it, only requests with load flag 0 go through.
        if (Applies(r->m_uLoadFlag))
            SetupManager::AddSetupLoadRequest(r->m_uClassTypeFlag, r->m_uSetupNameHash);
    }
}

bool BaseSetup::AreAnyResourcesDuplicates() const
{
    for (const ResourceLoadInfo* r = m_ResourceLoadInfoList.GetFirst(); r != nullptr;
         r = m_ResourceLoadInfoList.GetNext(r))
        if (r->m_bLoadDuplicate)
            return true;
    return false;
}

void BaseSetup::IncrementDuplicateLoadCounts()
{
    for (ResourceLoadInfo* r = m_ResourceLoadInfoList.GetFirst(); r != nullptr; r = m_ResourceLoadInfoList.GetNext(r))
        if (r->m_bLoadDuplicate)
            ++r->m_uLoadCount;
}

// One pass of one record. The multiplayer bit is decided here, while the
// list is walked, so records after a "vifftrack" record see this load's
// choice and records before it see the previous one's.
bool BaseSetup::LoadRecord(ResourceLoadInfo& record)
{
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    if (rm == nullptr || record.m_szFilename == nullptr)
        return false;
    if (record.m_uTypeHash == kViffTrack) {
        // The class bit stands in for a run-time type check: without it the static_cast below
        // would treat any setup as a TrackSetup.
        if (!IsA(kClass_TrackSetup))
            return false;
        const bool multiplayer = static_cast<const TrackSetup*>(this)->WillUseMultiplayerTrack();
        // The bit is settled before the name is built and stays changed even if the name is
        // refused below. A later record with load flag 0x40 therefore loads in this walk only when
        // the multiplayer track was chosen.
        if (multiplayer)
            m_uExtraInfoFlag |= kExtraInfo_MultiplayerTrack;
        else
            m_uExtraInfoFlag &= ~kExtraInfo_MultiplayerTrack;
        char name[128];
        if (!TrackFileName(record.m_szFilename, multiplayer, name))
            return false;
        rm->LoadViffResource(name, record.m_bLoadHigh, record.m_bLoadDuplicate);
        return true;
    }
    const ResourceType* type = FindType(record.m_uTypeHash);
    if (type == nullptr)
        return false;
    (rm->*type->load)(record.m_szFilename, record.m_bLoadHigh, record.m_bLoadDuplicate);
    return true;
}

// Releases one load that LoadRecord queued. The multiplayer bit keeps the
// choice of the last load until UnloadResources clears it.
void BaseSetup::UnloadRecord(const ResourceLoadInfo& record)
{
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    if (rm == nullptr)
        return;
    char name[128];
    // A track was queued under its built name, not its stem, so the name is made again the way
    // LoadRecord made it.
    if (record.m_uTypeHash != kViffTrack)
        rm->UnloadResource(record.m_szFilename);
    else if (TrackFileName(record.m_szFilename, (m_uExtraInfoFlag & kExtraInfo_MultiplayerTrack) != 0, name))
        rm->UnloadResource(name);
}

bool BaseSetup::FindDataFileFault(char* fault, uint32_t size) const
{
    const ResourceManager* rm = ResourceManager::s_pResourceManager;
    if (rm == nullptr)
        return false;
    for (const ResourceLoadInfo* r = m_ResourceLoadInfoList.GetFirst(); r != nullptr;
         r = m_ResourceLoadInfoList.GetNext(r)) {
        if (r->m_uLoadsQueued == 0 || (r->m_uTypeHash != kViffTrack && r->m_uTypeHash != Hash("viff")))
            continue;
        char name[128];
        if (r->m_uTypeHash != kViffTrack)
            std::snprintf(name, sizeof name, "%s", r->m_szFilename);
        else if (!TrackFileName(r->m_szFilename, (m_uExtraInfoFlag & kExtraInfo_MultiplayerTrack) != 0, name))
            continue;
        const ResourceManager::ResDataBase* record = rm->FindRecord(Hash(name), 0);
        // The message names the file the disc was read for (a zipped name
        // reads its plain form).
        char read[128];
        rm->DiscFileName(name, read, sizeof read);
        // Three cases count as not loaded: no record at all, a failed load, and a finished load
        // that left no data. A record in another state without data gives no fault, so the answer
        // is complete only once loading has ended.
        if (record == nullptr || record->m_eLoadState == ResourceManager::LoadState_LoadFailed ||
            (record->m_eLoadState == ResourceManager::LoadState_Loaded && record->m_resource.p_viff == nullptr)) {
            std::snprintf(fault, size, "its data file %s could not be loaded", read);
            return true;
        }
        const ResourceManager::ViffData* viff = record->m_resource.p_viff;
        const KViffLoader::Refusal* refusal =
            viff != nullptr && viff->m_pViff != nullptr ? g_kviff_loader.FindRefusal(*viff->m_pViff) : nullptr;
        if (refusal != nullptr) {
            // The id holds four characters with the first in the top byte: 0x41424344 prints as
            // ABCD.
            const uint32_t id = refusal->chunkId;
            std::snprintf(fault, size, "its data file %s has a %c%c%c%c chunk the game refuses: %s", read,
                          static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                          static_cast<char>(id), refusal->reason);
            return true;
        }
    }
    return false;
}

void BaseSetup::StartLoadResources()
{
    for (ResourceLoadInfo* r = m_ResourceLoadInfoList.GetFirst(); r != nullptr; r = m_ResourceLoadInfoList.GetNext(r)) {
        // Counts 0 and 1 both give one pass, and a count of 3 gives three. Only passes that
        // LoadRecord accepted are added to m_uLoadsQueued, so a refused one is not released later.
        const uint32_t passes = r->m_uLoadCount > 1 ? r->m_uLoadCount : 1;
        for (uint32_t pass = 0; pass < passes; ++pass)
            if (Applies(r->m_uLoadFlag) && LoadRecord(*r))
                ++r->m_uLoadsQueued;
    }
    m_eSetupLoadFlag = kSetupLoad_Started;
}

void BaseSetup::UnloadResources()
{
    for (ResourceLoadInfo* r = m_ResourceLoadInfoList.GetFirst(); r != nullptr; r = m_ResourceLoadInfoList.GetNext(r)) {
        for (; r->m_uLoadsQueued > 0; --r->m_uLoadsQueued)
            UnloadRecord(*r);
        r->m_uLoadCount = 0;
    }
    m_eSetupLoadFlag = kSetupLoad_Unloaded;
    // The bits are cleared only after the walk, because UnloadRecord needs the multiplayer bit:
    // cleared earlier, a load of "x_mp.zif" would be released as "x.zif".
    m_uExtraInfoFlag = 0;
}

void BaseSetup::DoPostLoadTasks() { m_eSetupLoadFlag = kSetupLoad_Finished; }
