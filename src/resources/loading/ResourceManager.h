#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"
#include "foundation/memory/managers/MemoryManager_Block.h"
#include "foundation/memory/VornSortList.h"

struct KViffFileHandle;
struct ViffLoadSet;

// Resource types; each has a load and an unload routine (none for 0; the
// audio types' routines are registered from above, see
// ResourceManager::RegisterAudioRoutines). A request of a type without a
// load routine fails on its first update.
enum eResType : uint32_t {
    Res_Unknown = 0,
    Res_BinaryFile = 1,
    Res_ViffFile = 2,
    Res_ShaderCacheFile = 3,
    Res_ScriptFile = 4,
    Res_VornToolFile = 5,
    Res_CompressedVornToolFile = 6,
    Res_TextFile = 7,
    Res_AudioCarXMLFile = 8,
    Res_AudioCarCommonXMLFile = 9,
    Res_AudioTrackXMLFile = 10,
    Res_AudioCarVOXMLFile = 11,
    Res_AudioAdditionalXMLFile = 12,
    Res_AudioAnimationXMLFile = 13,
    Res_NumTypes = 14,
};

// The game language; chooses the language files of UI sets and packages.
enum eLanguage : uint32_t {
    English = 0,
    Danish,
    Dutch,
    Finnish,
    French,
    German,
    Italian,
    Norwegian,
    Portuguese,
    Russian,
    Spanish,
    Swedish,
    American,
    Japanese,
    Language_Count,
};

// The two-letter code of a language in file names ("EN", "DA", ...).
const char* GetLanguageCode(eLanguage language);

// The owner of everything loaded from the disc by name. Callers request a
// file by name and type; the manager keeps one reference-counted record per
// request, keyed by the name's hash, queues it, and loads the front record
// one step per Update, so loading runs in the background. GetResource and
// WaitLoad block by pumping the same Update. The file access itself is the
// console back end's (the pure virtual operations).
class ResourceManager {
public:
    enum eLoadState : uint32_t {
        LoadState_Queued = 0,
        LoadState_Loading = 1,
        LoadState_Loaded = 2,
        LoadState_LoadFailed = 3,
    };

    // The data of a chunked-file resource: the file, its graphics companion
    // and the linked handle.
    struct ViffData {
        uint32_t m_iCpuSize = 0;
        void* m_pCpuData = nullptr;
        uint32_t m_iGpuSize = 0;
        void* m_pGpuData = nullptr;
        KViffFileHandle* m_pViff = nullptr;
    };

    union Resource {
        void* p_binary;
        ViffData* p_viff;
        char* p_script;
        char* p_text;
        ViffLoadSet* p_tool;
    };

    // One record per loaded or queued resource.
    struct ResDataBase {
        eResType m_eType = Res_Unknown;
        Resource m_resource = {nullptr}; // null until loaded
        uint32_t m_iSize = 0;            // bytes of data (chunked file: both parts)
        char* m_pFileName = nullptr;     // copy of the name as requested
        eLoadState m_eLoadState = LoadState_Queued;
        uint32_t m_iRefCount = 1;
        uint32_t m_iIndex = 0; // duplicates: records of the hash that existed before it
        uint32_t m_iState = 0; // step of the type's load routine
        int32_t m_fd = 0;      // the back end's handle of the read in flight
        bool m_bLoadHigh = false;
    };

    static constexpr uint32_t kMaxRecords = 1025;
    static constexpr uint32_t kMaxQueued = 65;

    static ResourceManager* s_pResourceManager;

    // Makes the console back end the one instance (replacing an earlier
    // one) with the root path ".". Destroy unloads everything and deletes it.
    static void Create();
    static void Destroy();

    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Called once after Create: registers the UI chunk handlers through the
    // UI runtime's hooks (VornToolSetHooks.h), when set.
    virtual void Initialise();

    // One step of the load at the front of the queue. Once the program is
    // asked to stop (host_stop) it drops every load instead, so that no wait
    // that pumps it (a drive problem can last for ever) holds the stop.
    virtual void Update();

    // Marks the shutdown and drops pending loads without waiting.
    virtual void RequestShutdown();

    // The back end's file operations. Each returns a handle for
    // LoadComplete and CloseFile. A missing or empty file gives null data and
    // size 0 and completes at once; a file refused for its size, null data
    // and the size it has.
    virtual int32_t LoadNullTerminatedFile(const char* name, void** data, uint32_t* size, bool loadHigh) = 0;
    virtual int32_t LoadBinaryFile(const char* name, void** data, uint32_t* size, bool graphics, bool loadHigh) = 0;
    virtual int32_t LoadZippedFile(const char* name, void** data, uint32_t* size, bool graphics, bool loadHigh) = 0;
    virtual void SaveBinaryFile(const char* name, const void* data, uint32_t size) = 0;
    // True once the read of `fd` has finished (data in place) or was dropped.
    virtual bool LoadComplete(int32_t fd) = 0;
    // Drops the read of `fd` if it is still in flight, freeing its buffer and
    // clearing the caller's data pointer and size.
    virtual void CloseFile(int32_t fd) = 0;
    virtual void FreeMemory(void* data, bool graphics) = 0;
    // The name of the file the back end reads for `requested` (the request's
    // own name unless the back end reads another form of it), for messages.
    virtual void DiscFileName(const char* requested, char* out, uint32_t size) const;

    // Fails the queued records, finishes the load in progress, unloads and
    // deletes every record.
    virtual void UnloadAll();

    // The audio types' routines. The audio library reads those files on its
    // own loader and lies above this layer, so the application registers
    // them at start-up (null: none, the request fails). Results as every
    // load routine's: > 0 loaded, < 0 failed, 0 not finished.
    using ExternalLoadRoutine = int32_t (*)(ResourceManager& manager, ResDataBase* record);
    using ExternalUnloadRoutine = void (*)(ResourceManager& manager, ResDataBase* record);
    static void RegisterAudioRoutines(eResType type, ExternalLoadRoutine load, ExternalUnloadRoutine unload);

    // The directory prefixed to every file name; null for none.
    void SetRootPath(const char* path);
    const char* GetRootPath() const { return m_pRootPath; }

    // The language from the console's region and language (RegionLanguageIds.h).
    void SetLanguage(uint32_t regionHash, uint32_t languageHash);
    eLanguage GetLanguage() const { return m_language; }
    bool IsLanguageSet() const { return m_bLanguageIsSet; }
    // French in any region; German and Italian only in Europe; Spanish; else
    // English.
    static eLanguage ChooseLanguage(uint32_t regionHash, uint32_t languageHash);
    // "<name>_<code>.<extension>" for the current language; false when it
    // does not fit in `size`.
    bool LanguageFileName(const char* name, const char* extension, char* out, uint32_t size) const;

    // Requests `szResName` (relative to the root path). An existing record of
    // the name's hash gains a reference unless `bLoadDuplicate`; otherwise a
    // new record is queued. A full database or queue fails the request with a
    // message.
    void LoadResource(const char* szResName, eResType type, bool bLoadHigh, bool bLoadDuplicate);

    // The typed requests, each inside an allocation annotation of its type.
    void LoadBinaryResource(const char* n, bool h = false, bool d = false) { LoadTyped(n, Res_BinaryFile, h, d); }
    void LoadViffResource(const char* n, bool h = false, bool d = false) { LoadTyped(n, Res_ViffFile, h, d); }
    void LoadScriptResource(const char* n, bool h = false, bool d = false) { LoadTyped(n, Res_ScriptFile, h, d); }
    void LoadVornToolResource(const char* n, bool h = false, bool d = false) { LoadTyped(n, Res_VornToolFile, h, d); }
    void LoadCompressedVornToolResource(const char* n, bool h = false, bool d = false)
    {
        LoadTyped(n, Res_CompressedVornToolFile, h, d);
    }
    void LoadTextResource(const char* n, bool h = false, bool d = false) { LoadTyped(n, Res_TextFile, h, d); }
    void LoadAudioCarResource(const char* n, bool h = false, bool d = false)
    {
        LoadTyped(n, Res_AudioCarXMLFile, h, d);
    }
    void LoadAudioCarCommonResource(const char* n, bool h = false, bool d = false)
    {
        LoadTyped(n, Res_AudioCarCommonXMLFile, h, d);
    }
    void LoadAudioCarVOResource(const char* n, bool h = false, bool d = false)
    {
        LoadTyped(n, Res_AudioCarVOXMLFile, h, d);
    }
    void LoadAudioTrackResource(const char* n, bool h = false, bool d = false)
    {
        LoadTyped(n, Res_AudioTrackXMLFile, h, d);
    }
    void LoadAudioAnimationResource(const char* n, bool h = false, bool d = false)
    {
        LoadTyped(n, Res_AudioAnimationXMLFile, h, d);
    }
    void LoadAudioAdditionalResource(const char* n, bool h = false, bool d = false)
    {
        LoadTyped(n, Res_AudioAdditionalXMLFile, h, d);
    }

    // The data of the record at `uIndex` among those of the name's hash,
    // after waiting for it to finish; null when there is no such record or it
    // failed. The reference count is unchanged.
    void* GetResource(const char* szResName, uint32_t uIndex);
    void* GetResource(uint32_t nameHash, uint32_t uIndex);
    // The record itself, without waiting; null when there is none.
    const ResDataBase* FindRecord(uint32_t nameHash, uint32_t uIndex) const;
    // Calls visit(record) for every record, queued ones included.
    template <typename Visit>
    void ForEachRecord(Visit&& visit) const
    {
        for (DataBaseNode* n = m_dataBase.First(); n != nullptr; n = m_dataBase.Next(n))
            for (const DataBaseNode* same = n; same != nullptr; same = same->m_pNextSameHash)
                visit(static_cast<const ResDataBase&>(*same->m_pRecord));
    }

    bool IsLoading(const char* name) const;
    void WaitLoad(const char* name);
    // Drops one reference of the name's first record; at zero the record is
    // waited for, unloaded when loaded, and deleted.
    void UnloadResource(const char* name);
    void SaveBinaryResource(const char* name, const void* data, uint32_t size);

    // Fails every queued record that has not started. With `bFinishPending`
    // the load in progress is finished; without, it is dropped and failed.
    void AbortPendingLoads(bool bFinishPending);

    int32_t GetBlockingDepth() const { return m_nBlocking; }
    uint32_t GetQueueLength() const { return m_loadQueue.GetCount(); }
    bool IsShutdownRequested() const { return m_bShutdownRequested; }

protected:
    ResourceManager();

private:
    struct DataBaseNode {
        VornAVLTree_TreeHook<DataBaseNode> m_hook;
        uint32_t m_uHash = 0;
        DataBaseNode* m_pNextSameHash = nullptr; // later records of the hash, in insertion order
        ResDataBase* m_pRecord = nullptr;
    };
    struct DataBaseHook {
        static VornAVLTree_TreeHook<DataBaseNode>& Hook(DataBaseNode* e) { return e->m_hook; }
        static uint32_t Key(const DataBaseNode* e) { return e->m_uHash; }
    };
    struct QueueNode {
        VornSortListHook<QueueNode> m_hook;
        ResDataBase* m_pRecord = nullptr;
    };
    using LoadFunc = int32_t (ResourceManager::*)(ResDataBase*);
    using UnloadFunc = void (ResourceManager::*)(ResDataBase*);

    void LoadTyped(const char* name, eResType type, bool loadHigh, bool loadDuplicate);
    DataBaseNode* FindNode(uint32_t hash, uint32_t index) const;
    void RemoveNode(DataBaseNode* node);
    void RemoveFromQueue(QueueNode* node);
    void BlockingWait(const ResDataBase* record);
    void Unload(ResDataBase* record);
    void DeleteRecord(ResDataBase* record);
    void FailQueued();
    // Fails every record of the queue; the load in progress is dropped.
    void DropLoads();
    void CancelLoad(ResDataBase* record);
    bool HasLoadRoutine(eResType type) const;
    int32_t RunLoadRoutine(ResDataBase* record);
    void SayStartupRefusal(const ResDataBase& record) const;

    int32_t LoadBinaryData(ResDataBase* record);
    int32_t LoadTextData(ResDataBase* record);
    int32_t LoadScriptData(ResDataBase* record);
    int32_t LoadWholeFile(ResDataBase* record, bool nullTerminated);
    int32_t LoadViffData(ResDataBase* record);
    int32_t LoadVornToolData(ResDataBase* record);
    int32_t LoadCompressedVornToolData(ResDataBase* record);
    // "<name>.<extension>", or the language form; false when it does not fit.
    bool VornToolFileName(const char* name, const char* extension, bool language, char* out, uint32_t size) const;
    void UnloadBinaryResource(ResDataBase* record);
    void UnloadShaderCacheResource(ResDataBase* record);
    void UnloadScriptResource(ResDataBase* record);
    void UnloadViffResource(ResDataBase* record);
    void UnloadVornToolResource(ResDataBase* record);
    void UnloadCompressedVornToolResource(ResDataBase* record);
    void UnloadTextResource(ResDataBase* record);

    static const LoadFunc s_loadFuncs[Res_NumTypes];
    static const UnloadFunc s_unloadFuncs[Res_NumTypes];
    static constexpr uint32_t kFirstAudioType = Res_AudioCarXMLFile;
    static constexpr uint32_t kNumAudioTypes = Res_NumTypes - kFirstAudioType;
    static ExternalLoadRoutine s_audioLoads[kNumAudioTypes];
    static ExternalUnloadRoutine s_audioUnloads[kNumAudioTypes];

    alignas(8) uint8_t m_dataBaseBuffer[kMaxRecords * sizeof(DataBaseNode)];
    alignas(8) uint8_t m_queueBuffer[kMaxQueued * sizeof(QueueNode)];
    MemoryManager_Block m_dataBasePool;
    MemoryManager_Block m_queuePool;
    VornAVLTree<uint32_t, DataBaseNode, DataBaseHook> m_dataBase; // first record of each hash
    VornSortList<QueueNode, &QueueNode::m_hook> m_loadQueue;
    uint32_t m_uRecordCount = 0;
    char* m_pRootPath = nullptr;
    eLanguage m_language = English;
    int32_t m_nBlocking = 0;
    bool m_bShutdownRequested = false;
    bool m_bLanguageIsSet = false;
};
