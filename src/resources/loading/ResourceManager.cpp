/*
 * Keeps a database of named resources and loads them in request order. A request adds a record and
 * a queue entry without reading anything; Update then runs the load routine of the front entry
 * until it reports a result. Waiting calls run Update themselves, so a wait also completes
 * whatever was queued earlier. Records belong to the database and queue entries only point at
 * them, which is why a record must leave the queue before it is deleted.
 */
#include "resources/loading/ResourceManager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/host/HostStop.h"
#include "resources/RegionLanguageIds.h"
#include "resources/formats/KViffLoader.h"
#include "resources/formats/LoadRefusal.h"
#include "resources/loading/StartupFiles.h"
#include "resources/loading/ResourceManagerWii.h"
#include "resources/formats/VornToolSetHooks.h"
#include "resources/WiiBackgroundRender.h"

namespace {

// Indexed by eLanguage, so the order must follow that enumeration.
constexpr const char* kLanguageCodes[Language_Count] = {"EN", "DA", "DU", "FI", "FR", "GE", "IT",
                                                        "NO", "PO", "RU", "SP", "SW", "US", "JP"};

// The allocation annotation of each typed request ("<prefix>::<name>"); the
// compressed package shares the UI set's.
constexpr const char* kAnnotationPrefix[Res_NumTypes] = {
    nullptr,
    "Res_BinaryFile",
    "Res_ViffFile",
    nullptr,
    "Res_ScriptFile",
    "Res_VornToolFile",
    "Res_VornToolFile",
    "Res_TextFile",
    "Res_AudioCarXMLFile",
    "Res_AudioCarCommonXMLFile",
    "Res_AudioTrackXMLFile",
    "Res_AudioCarVOXMLFile",
    "Res_AudioAdditionalXMLFile",
    "Res_AudioAnimationXMLFile",
};

// Returns a copy to be released with mem::free, or null when there is no memory. The length test
// keeps length + 1 within 32 bits; 0xFFFFFFFF would wrap to a request for 0 bytes.
char* CopyString(const char* text)
{
    const size_t length = std::strlen(text);
    if (length >= 0xFFFFFFFFu)
        return nullptr;
    auto* copy = static_cast<char*>(mem::malloc(static_cast<uint32_t>(length + 1)));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

ResourceManager* ResourceManager::s_pResourceManager = nullptr;

const char* GetLanguageCode(eLanguage language)
{
    return language < Language_Count ? kLanguageCodes[language] : kLanguageCodes[English];
}

void ResourceManager::Create()
{
    Destroy();
    s_pResourceManager = new ResourceManagerWii;
    s_pResourceManager->SetRootPath(".");
}

void ResourceManager::Destroy()
{
    if (s_pResourceManager == nullptr)
        return;
    // Comes before the delete because the destructor frees the records but not the resources they
    // loaded.
    s_pResourceManager->UnloadAll();
    delete s_pResourceManager;
    s_pResourceManager = nullptr;
}

ResourceManager::ResourceManager()
{
    // Both pools hand out blocks from fixed buffers inside the manager, so requests fail once
    // kMaxRecords or kMaxQueued is reached.
    m_dataBasePool.Bind(m_dataBaseBuffer, m_dataBaseBuffer + sizeof(m_dataBaseBuffer), sizeof(DataBaseNode),
                        kMaxRecords);
    m_queuePool.Bind(m_queueBuffer, m_queueBuffer + sizeof(m_queueBuffer), sizeof(QueueNode), kMaxQueued);
}

ResourceManager::~ResourceManager()
{
    mem::free(m_pRootPath);
    while (QueueNode* node = m_loadQueue.GetFirst())
        RemoveFromQueue(node);
    // Records left here were never unloaded (UnloadAll does that); only the
    // structure goes.
    while (DataBaseNode* node = m_dataBase.First()) {
        mem::free(node->m_pRecord->m_pFileName);
        delete node->m_pRecord;
        RemoveNode(node);
    }
}

void ResourceManager::Initialise()
{
    if (const VornToolSetHooks& hooks = GetVornToolSetHooks(); hooks.registerHandlers != nullptr)
        hooks.registerHandlers();
}

void ResourceManager::SetRootPath(const char* path)
{
    // The old path is freed before the new one is copied, so path must not point into it.
    mem::free(m_pRootPath);
    m_pRootPath = path != nullptr ? CopyString(path) : nullptr;
}

// French and Spanish are accepted in any region, German and Italian only in Europe. German
// elsewhere, like any language not listed, gives English.
eLanguage ResourceManager::ChooseLanguage(uint32_t regionHash, uint32_t languageHash)
{
    const bool europe = regionHash == REGION_EUROPE;
    switch (languageHash) {
    case LANGUAGE_FRENCH:
        return French;
    case LANGUAGE_GERMAN:
        return europe ? German : English;
    case LANGUAGE_ITALIAN:
        return europe ? Italian : English;
    case LANGUAGE_SPANISH:
        return Spanish;
    default:
        return English;
    }
}

void ResourceManager::SetLanguage(uint32_t regionHash, uint32_t languageHash)
{
    m_language = ChooseLanguage(regionHash, languageHash);
    m_bLanguageIsSet = true;
}

bool ResourceManager::LanguageFileName(const char* name, const char* extension, char* out, uint32_t size) const
{
    // snprintf returns the length it needed, so a name cut short is reported as false. "menu" with
    // code FR and extension "dat" makes "menu_FR.dat", which needs 12 bytes with the terminator.
    const int n = std::snprintf(out, size, "%s_%s.%s", name, GetLanguageCode(m_language), extension);
    return n >= 0 && static_cast<uint32_t>(n) < size;
}

// --- records ---------------------------------------------------------------

ResourceManager::DataBaseNode* ResourceManager::FindNode(uint32_t hash, uint32_t index) const
{
    // Index 0 is the oldest record still held for the hash. An index past the end of the chain
    // gives null.
    DataBaseNode* node = m_dataBase.Find(hash);
    for (; node != nullptr && index > 0; --index)
        node = node->m_pNextSameHash;
    return node;
}

// Only the oldest node of a hash sits in m_dataBase; the others hang from it by m_pNextSameHash.
// Removing the head therefore puts its successor in its place, and what was index 1 is then found
// at index 0.
void ResourceManager::RemoveNode(DataBaseNode* node)
{
    DataBaseNode* head = m_dataBase.Find(node->m_uHash);
    if (head == node) {
        m_dataBase.Remove(node);
        if (DataBaseNode* next = node->m_pNextSameHash; next != nullptr) {
            next->m_hook.Clear();
            m_dataBase.Insert(next);
        }
    } else {
        DataBaseNode* previous = head;
        while (previous != nullptr && previous->m_pNextSameHash != node)
            previous = previous->m_pNextSameHash;
        if (previous != nullptr)
            previous->m_pNextSameHash = node->m_pNextSameHash;
    }
    // The node was built with placement new in a pool block, so it is destroyed by hand before the
    // block goes back.
    node->~DataBaseNode();
    m_dataBasePool.Free(node);
    --m_uRecordCount;
}

void ResourceManager::RemoveFromQueue(QueueNode* node)
{
    m_loadQueue.Remove(node);
    node->~QueueNode();
    m_queuePool.Free(node);
}

// The annotation covers the allocations of the request itself, as the load runs later from Update.
// The type must have an entry in kAnnotationPrefix.
void ResourceManager::LoadTyped(const char* name, eResType type, bool loadHigh, bool loadDuplicate)
{
    char annotation[256];
    std::snprintf(annotation, sizeof(annotation), "%s::%s", kAnnotationPrefix[type], name);
    MemoryLibDebug::PushDebugAnnotation(annotation);
    LoadResource(name, type, loadHigh, loadDuplicate);
    MemoryLibDebug::PopDebugAnnotation();
}

// Queues a load, or just adds a reference when the hash is known and no duplicate is wanted. With
// bLoadDuplicate it makes a separate record that loads on its own.
void ResourceManager::LoadResource(const char* szResName, eResType type, bool bLoadHigh, bool bLoadDuplicate)
{
    const uint32_t hash = Hash(szResName);
    DataBaseNode* first = m_dataBase.Find(hash);
    // Equal hashes share a record by design; a different name under the same
    // hash is almost surely a mistake in the data, so say so.
    if (first != nullptr && std::strcmp(first->m_pRecord->m_pFileName, szResName) != 0)
        DebugTTYPrint(tty::kSystem, "ResourceManager: \"%s\" and \"%s\" share the name hash 0x%08x\n", szResName,
                      first->m_pRecord->m_pFileName, hash);
    if (first != nullptr && !bLoadDuplicate) {
        ++first->m_pRecord->m_iRefCount;
        return;
    }

    // All three allocations that can be refused come before anything is linked, so a failure only
    // has to hand the blocks back.
    void* nodeBlock = m_dataBasePool.Alloc(sizeof(DataBaseNode));
    void* queueBlock = nodeBlock != nullptr ? m_queuePool.Alloc(sizeof(QueueNode)) : nullptr;
    char* nameCopy = queueBlock != nullptr ? CopyString(szResName) : nullptr;
    if (nameCopy == nullptr) {
        DebugTTYPrint(tty::kSystem, "ResourceManager: cannot request \"%s\": the %s is full\n", szResName,
                      nodeBlock == nullptr ? "record database" : queueBlock == nullptr ? "load queue" : "heap");
        if (queueBlock != nullptr)
            m_queuePool.Free(queueBlock);
        if (nodeBlock != nullptr)
            m_dataBasePool.Free(nodeBlock);
        return;
    }

    auto* record = new ResDataBase;
    record->m_eType = type;
    record->m_pFileName = nameCopy;
    record->m_bLoadHigh = bLoadHigh;

    auto* node = new (nodeBlock) DataBaseNode;
    node->m_uHash = hash;
    node->m_pRecord = record;
    if (first == nullptr) {
        m_dataBase.Insert(node);
    } else {
        // count ends as the number of records already in the chain, which is the new one's index:
        // with two present, the third gets 2.
        uint32_t count = 1;
        DataBaseNode* last = first;
        for (; last->m_pNextSameHash != nullptr; last = last->m_pNextSameHash)
            ++count;
        last->m_pNextSameHash = node;
        record->m_iIndex = count;
    }
    ++m_uRecordCount;

    auto* entry = new (queueBlock) QueueNode;
    entry->m_pRecord = record;
    m_loadQueue.AddTail(entry);
}

const ResourceManager::ResDataBase* ResourceManager::FindRecord(uint32_t nameHash, uint32_t uIndex) const
{
    const DataBaseNode* node = FindNode(nameHash, uIndex);
    return node != nullptr ? node->m_pRecord : nullptr;
}

void* ResourceManager::GetResource(const char* szResName, uint32_t uIndex)
{
    return GetResource(Hash(szResName), uIndex);
}

// Blocks until the record has a result. Null means an unknown name, an index past the chain or a
// failed load.
void* ResourceManager::GetResource(uint32_t nameHash, uint32_t uIndex)
{
    const DataBaseNode* node = FindNode(nameHash, uIndex);
    if (node == nullptr)
        return nullptr;
    BlockingWait(node->m_pRecord);
    return node->m_pRecord->m_eLoadState == LoadState_Loaded ? node->m_pRecord->m_resource.p_binary : nullptr;
}

bool ResourceManager::IsLoading(const char* name) const
{
    // Looks at the oldest record of the name only; duplicates are not considered.
    const DataBaseNode* node = m_dataBase.Find(Hash(name));
    return node != nullptr && (node->m_pRecord->m_eLoadState == LoadState_Queued ||
                               node->m_pRecord->m_eLoadState == LoadState_Loading);
}

void ResourceManager::WaitLoad(const char* name)
{
    if (const DataBaseNode* node = m_dataBase.Find(Hash(name)); node != nullptr)
        BlockingWait(node->m_pRecord);
}

// Returns once the record is loaded or failed. Update works only on the front of the queue, so
// this relies on a pending record still being queued and on each way out of the queue setting a
// final state.
void ResourceManager::BlockingWait(const ResDataBase* record)
{
    ++m_nBlocking;
    for (bool first = true;
         record->m_eLoadState == LoadState_Queued || record->m_eLoadState == LoadState_Loading; first = false) {
        // Skipped on the first pass, so a load that completes in one Update never runs the event
        // handler.
        if (!first)
            BlockingEventHandler(false);
        Update();
    }
    --m_nBlocking;
}

void ResourceManager::Unload(ResDataBase* record)
{
    // Anything not fully loaded has nothing to release, and the type is checked before it indexes
    // a table.
    if (record->m_eLoadState != LoadState_Loaded || record->m_eType >= Res_NumTypes)
        return;
    // Audio types are released by external routines, whose table starts at kFirstAudioType.
    if (record->m_eType >= kFirstAudioType) {
        if (const ExternalUnloadRoutine unload = s_audioUnloads[record->m_eType - kFirstAudioType]; unload != nullptr)
            unload(*this, record);
    } else if (const UnloadFunc unload = s_unloadFuncs[record->m_eType]; unload != nullptr) {
        (this->*unload)(record);
    }
}

void ResourceManager::DeleteRecord(ResDataBase* record)
{
    record->m_iRefCount = 0;
    mem::free(record->m_pFileName);
    delete record;
}

void ResourceManager::UnloadResource(const char* name)
{
    // Acts on the oldest record of the name, so duplicates go one after another, oldest first.
    DataBaseNode* node = m_dataBase.Find(Hash(name));
    if (node == nullptr)
        return;
    ResDataBase* record = node->m_pRecord;
    if (--record->m_iRefCount > 0)
        return;
    // The queue may still point at this record. Waiting takes it out of the queue before it is
    // deleted.
    BlockingWait(record);
    Unload(record);
    RemoveNode(node);
    DeleteRecord(record);
}

void ResourceManager::DiscFileName(const char* requested, char* out, uint32_t size) const
{
    std::snprintf(out, size, "%s", requested);
}

void ResourceManager::SaveBinaryResource(const char* name, const void* data, uint32_t size)
{
    // Saved before the unload, because data may be the resource's own buffer. If that was the last
    // reference, the next request reads the file again.
    SaveBinaryFile(name, data, size);
    UnloadResource(name);
}

// --- the queue -------------------------------------------------------------

void ResourceManager::Update()
{
    // On a host stop pending loads are dropped, which also ends any BlockingWait that is looping
    // on this call.
    if (host_stop::Requested()) {
        DropLoads();
        return;
    }
    QueueNode* front = m_loadQueue.GetFirst();
    if (front == nullptr)
        return;
    ResDataBase* record = front->m_pRecord;
    if (!HasLoadRoutine(record->m_eType)) {
        DebugTTYPrint(tty::kSystem, "ResourceManager: no loader for type %u of \"%s\"\n",
                      static_cast<uint32_t>(record->m_eType), record->m_pFileName);
        record->m_eLoadState = LoadState_LoadFailed;
        RemoveFromQueue(front);
        return;
    }
    // Done only on a load's first step, so a refusal noted during a load spread over several
    // Updates is still there when it ends.
    if (record->m_eLoadState == LoadState_Queued)
        ClearLoadRefusal();
    record->m_eLoadState = LoadState_Loading;
    // Zero means still in progress, so the entry stays at the front. A positive result is success
    // and a negative one failure.
    const int32_t result = RunLoadRoutine(record);
    if (result == 0)
        return;
    record->m_eLoadState = result > 0 ? LoadState_Loaded : LoadState_LoadFailed;
    RemoveFromQueue(front);
    // The record outlives its queue entry, so it can still be read here.
    SayStartupRefusal(*record);
}

// A start-up file that failed, or that loaded with a part the game refuses
// (a chunk of a chunked file), is said by its need; others are their users'
// to say.
void ResourceManager::SayStartupRefusal(const ResDataBase& record) const
{
    char file[256];
    DiscFileName(record.m_pFileName, file, sizeof file);
    if (record.m_eLoadState == LoadState_LoadFailed) {
        const bool uiSet = record.m_eType == Res_VornToolFile || record.m_eType == Res_CompressedVornToolFile;
        // Both functions take the same arguments, so the kind of file is decided once for the two
        // calls below.
        const auto say = uiSet ? SayUiSetFailed : SayStartupFileFailed;
        const LoadRefusal* refusal = FirstLoadRefusal();
        if (refusal != nullptr)
            say(record.m_pFileName, refusal->file[0] != '\0' ? refusal->file : file, refusal->reason);
        else
            say(record.m_pFileName, file, "could not be loaded");
        return;
    }
    if (record.m_eType != Res_ViffFile || record.m_resource.p_viff == nullptr ||
        record.m_resource.p_viff->m_pViff == nullptr)
        return;
    // The file as a whole counts as loaded here, even though one of its chunks was refused.
    if (const KViffLoader::Refusal* chunk = g_kviff_loader.FindRefusal(*record.m_resource.p_viff->m_pViff)) {
        char reason[192];
        // The id holds four characters, the first in the top byte: 0x4C4F4743 prints as LOGC.
        const uint32_t id = chunk->chunkId;
        std::snprintf(reason, sizeof reason, "a %c%c%c%c chunk is refused: %s", static_cast<char>(id >> 24),
                      static_cast<char>(id >> 16), static_cast<char>(id >> 8), static_cast<char>(id), chunk->reason);
        SayStartupFileFailed(record.m_pFileName, file, reason);
    }
}

// Fails the requests that have not started. One already loading stays queued for the caller to
// finish or cancel.
void ResourceManager::FailQueued()
{
    for (QueueNode* node = m_loadQueue.GetFirst(); node != nullptr;) {
        // Fetched first, because removing the node returns its block to the pool.
        QueueNode* next = decltype(m_loadQueue)::GetNext(node);
        if (node->m_pRecord->m_eLoadState == LoadState_Queued) {
            node->m_pRecord->m_eLoadState = LoadState_LoadFailed;
            RemoveFromQueue(node);
        }
        node = next;
    }
}

// Drops the load of `record`: each read it starts is dropped at once, so its
// routine runs through to a result; whatever it did load is unloaded again.
void ResourceManager::CancelLoad(ResDataBase* record)
{
    // The audio library's queue is not ours to drop, and may never drain on
    // a stop: the audio record just fails (it keeps nothing of its own).
    if (record->m_eType >= kFirstAudioType) {
        record->m_eLoadState = LoadState_LoadFailed;
        return;
    }
    int32_t result = 0;
    while (result == 0) {
        // Repeated on each pass, since a routine may start another read after the last one was
        // dropped.
        CloseFile(record->m_fd);
        result = (this->*s_loadFuncs[record->m_eType])(record);
    }
    if (result > 0) {
        // Unload ignores records in any other state, so this is set briefly for its sake. The
        // pointer and size are cleared afterwards so that nothing refers to the released data.
        record->m_eLoadState = LoadState_Loaded;
        Unload(record);
        record->m_resource.p_binary = nullptr;
        record->m_iSize = 0;
    }
    record->m_eLoadState = LoadState_LoadFailed;
}

// With bFinishPending, requests not yet started fail and the one in progress runs to its end.
// Without it, that one is cancelled too.
void ResourceManager::AbortPendingLoads(bool bFinishPending)
{
    if (bFinishPending) {
        FailQueued();
        ++m_nBlocking;
        while (m_loadQueue.GetFirst() != nullptr)
            Update();
        --m_nBlocking;
        return;
    }
    m_nBlocking = 0;
    DropLoads();
}

// Empties the queue and leaves each dropped record in the database as failed, so its name can
// still be looked up and unloaded.
void ResourceManager::DropLoads()
{
    FailQueued();
    // Only the front record can have started; it fails, so no later wait on
    // it can spin.
    while (QueueNode* node = m_loadQueue.GetFirst()) {
        if (node->m_pRecord->m_eLoadState == LoadState_Loading)
            CancelLoad(node->m_pRecord);
        RemoveFromQueue(node);
    }
}

// Stops loading only; records and loaded resources stay until UnloadAll.
void ResourceManager::RequestShutdown()
{
    m_bShutdownRequested = true;
    AbortPendingLoads(false);
}

// Releases every record whatever its reference count, so pointers got from GetResource are no
// longer valid afterwards. The queue is drained first because its entries point at the records.
void ResourceManager::UnloadAll()
{
    FailQueued();
    ++m_nBlocking;
    while (m_loadQueue.GetFirst() != nullptr)
        Update();
    --m_nBlocking;
    while (DataBaseNode* node = m_dataBase.First()) {
        // Later records of a hash move up to the head as their elders go.
        ResDataBase* record = node->m_pRecord;
        BlockingWait(record);
        Unload(record);
        RemoveNode(node);
        DeleteRecord(record);
    }
}
