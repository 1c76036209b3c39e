#pragma once

#include <cstdint>

#include "foundation/memory/VornSortList.h"
#include "framework/ScriptObject.h"

// Setup objects: named, script-described definitions of the game's things
// (tracks, items, racers, game modes), each a script object. The setup
// manager creates them while the set-up scripts run, owns them for the whole
// run, and before a race loads the resources of the requested ones
// (SetupManager.h).

// The intrusive list of every setup list: appended at the end, walked from
// the first element; it does not own its elements.
template <typename T>
using VornListHook = VornSortListHook<T>;
template <typename T, VornListHook<T> T::*Hook>
using VornList = VornSortList<T, Hook>;

// Class bits of m_uClassNameFlag. Each constructor level ORs in its own, so
// an object carries the bits of all its bases; the safe casts test them in
// place of run-time type checks.
inline constexpr uint32_t kClass_BaseSetup = 0x01;
inline constexpr uint32_t kClass_CollidableBodySetup = 0x02;
inline constexpr uint32_t kClass_ItemSetup = 0x04;
inline constexpr uint32_t kClass_RacerSetup = 0x08;
inline constexpr uint32_t kClass_TrackSetup = 0x10;
inline constexpr uint32_t kClass_GameSetup = 0x20;

// m_uExtraInfoFlag: the track loads its separate multiplayer data file.
inline constexpr uint32_t kExtraInfo_MultiplayerTrack = 0x40;

// The longest stored name of a "vifftrack" record: "%s_mp.zif" must fit the
// 128-byte name buffer.
inline constexpr uint32_t kMaxTrackFileStem = 120;

enum ESetupLoadFlag : uint32_t {
    kSetupLoad_Unloaded = 0,
    kSetupLoad_Requested = 1,
    kSetupLoad_Started = 2,
    kSetupLoad_Finished = 3,
};

// One resource file of a setup object.
struct ResourceLoadInfo {
    ResourceLoadInfo() = default;
    ~ResourceLoadInfo();
    ResourceLoadInfo(const ResourceLoadInfo&) = delete;
    ResourceLoadInfo& operator=(const ResourceLoadInfo&) = delete;

    // Copies the name (left null when the copy cannot be allocated) and
    // stores the rest; the load count is kept.
    void FillInResourceLoadInfo(const char* filename, uint32_t loadFlag, uint32_t typeHash, bool loadHigh,
                                bool loadDuplicate);
    // Replaces the file name with a copy of `filename` (null when it cannot
    // be allocated).
    void SetFilename(const char* filename);

    VornListHook<ResourceLoadInfo> m_VornListHook_ResourceLoadInfoListHook;
    char* m_szFilename = nullptr; // owned, from the game's malloc
    uint32_t m_uLoadFlag = 0;     // 0: always; else only while it shares a bit with m_uExtraInfoFlag
    uint32_t m_uTypeHash = 0;     // name hash of the lower-case type name ("viff", "vifftrack", ...)
    bool m_bLoadHigh = false;
    bool m_bLoadDuplicate = false; // one load per request instead of one shared load
    uint32_t m_uLoadCount = 0;     // duplicate requests counted; loaded max(1, count) times
    // Loads the last StartLoadResources queued for this record. Unloading
    // releases exactly these: the load-flag test and the duplicate count can
    // both change in between, and a release beyond them would drop a
    // reference that another owner holds.
    uint32_t m_uLoadsQueued = 0;
};

// Another setup object to request with the owner.
struct SetupLoadRequestInfo {
    VornListHook<SetupLoadRequestInfo> m_VornListHook_SetupLoadRequestInfoListHook;
    uint32_t m_uSetupNameHash = 0;
    uint32_t m_uClassTypeFlag = 0; // the requested object must share a class bit with it
    uint32_t m_uLoadFlag = 0;      // as ResourceLoadInfo::m_uLoadFlag
};

class BaseSetup : public ScriptObject {
public:
    virtual ~BaseSetup();
    BaseSetup(const BaseSetup&) = delete;
    BaseSetup& operator=(const BaseSetup&) = delete;

    // The class's defaults; each constructor level runs its own once.
    virtual void Initialise() {}
    // Queues the resources through the resource manager; state Started.
    virtual void StartLoadResources();
    // Releases exactly what StartLoadResources queued; state Unloaded,
    // extra-info bits cleared, duplicate counts back to 0.
    virtual void UnloadResources();
    // State Finished.
    virtual void DoPostLoadTasks();

    // Keeps the name hash: that was given to the constructor.
    void SetUniqueObjectNameString(const char* name);
    // A new zeroed record at the end of its list; null (nothing appended)
    // when it cannot be allocated.
    ResourceLoadInfo* AddResourceLoadInfoToList();
    SetupLoadRequestInfo* AddSetupLoadRequestInfoToList();
    // Requests, through the setup manager, every listed object whose load
    // flag lets it through.
    void ProcessSetupLoadRequestList();
    bool AreAnyResourcesDuplicates() const;
    void IncrementDuplicateLoadCounts();

    bool IsA(uint32_t classBit) const { return (m_uClassNameFlag & classBit) != 0; }

    // The first chunked data file ("viff" or "vifftrack") that the last
    // StartLoadResources queued and that did not load whole: one that could
    // not be loaded or linked, or one with a chunk its handler refused. False
    // when each loaded whole; else true, with why in `fault` ("its data file
    // NAME ...").
    bool FindDataFileFault(char* fault, uint32_t size) const;

    VornListHook<BaseSetup> m_VornListHook_BaseSetupListHook;
    uint32_t m_uClassNameFlag = kClass_BaseSetup;
    uint32_t m_uUniqueObjectNameHash = 0;
    char* m_szUniqueObjectNameString = nullptr;
    ESetupLoadFlag m_eSetupLoadFlag = kSetupLoad_Unloaded;
    uint32_t m_uExtraInfoFlag = 0;
    uint32_t m_uBehaviourScriptNameHash = 0;
    VornList<ResourceLoadInfo, &ResourceLoadInfo::m_VornListHook_ResourceLoadInfoListHook> m_ResourceLoadInfoList;
    VornList<SetupLoadRequestInfo, &SetupLoadRequestInfo::m_VornListHook_SetupLoadRequestInfoListHook>
        m_SetupLoadRequestInfoList;

protected:
    BaseSetup() = default;

private:
    // Whether a record with this load flag is taken now.
    bool Applies(uint32_t loadFlag) const { return loadFlag == 0 || (loadFlag & m_uExtraInfoFlag) != 0; }
    // True when a load was queued.
    bool LoadRecord(ResourceLoadInfo& record);
    void UnloadRecord(const ResourceLoadInfo& record);
};
