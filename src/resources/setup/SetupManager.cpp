/*
 * Owns the registered setups in one list and takes them through loading. Registering adds an
 * object, a load request marks it and whatever its own request list names, and
 * TriggerLoadResources arms a state machine that UpdateLoadResources advances one step per call
 * through tracks, racers, items and game. Each group starts only what is marked by then, so
 * requests must come before their group's start phase. Post-load work and unloading walk the same
 * list and choose setups by load flag.
 */
#include "resources/setup/SetupManager.h"

#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/NameOrHash.h"
#include "foundation/VornHash.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/StartupFiles.h"
#include "resources/setup/TrackSetup.h"

// Owns its objects: Register allocates them and DropSetups deletes them, after which pointers
// handed out earlier are dangling.
SetupManager::BaseSetupList SetupManager::m_BaseSetupList;
SetupManager::ELoadState SetupManager::g_eLoadState = SetupManager::kLoadState_Idle;
// Both busy flags are raised by TriggerLoadResources and lowered by Destroy; UpdateLoadResources
// reports completion through its return value instead.
bool SetupManager::bLoadingScriptBusy = false;
bool SetupManager::bInGameLoadingScriptBusy = false;
BaseSetup* SetupManager::m_pLastRegisteredSetupObject = nullptr;

// Compares hashes, not strings, so two names of one class with the same hash count as the same
// setup. Returns null when nothing matches.
BaseSetup* SetupManager::Find(uint32_t classBit, uint32_t hash)
{
    for (BaseSetup* s = m_BaseSetupList.GetFirst(); s != nullptr; s = m_BaseSetupList.GetNext(s))
        if (s->IsA(classBit) && s->m_uUniqueObjectNameHash == hash)
            return s;
    return nullptr;
}

// Goes through NameOrHash, so a setup can also be named by its hash in the "#" form.
uint32_t SetupManager::NameHash(const char* name) { return NameOrHash(name); }

// Two objects of different classes may share a name; within a class the
// name is unique.
template <typename T>
T* SetupManager::Register(const char* name)
{
    // A repeated name is reported but not refused: the caller gets the first object back with its
    // values as they stand, and it becomes the last registered setup again.
    const uint32_t hash = NameHash(name);
    T* setup = static_cast<T*>(Find(T::kClassBit, hash));
    if (setup == nullptr) {
        setup = new T(hash);
        setup->SetUniqueObjectNameString(name);
        m_BaseSetupList.AddTail(setup);
    } else {
        DebugTTYPrint(tty::kGame,
                      "SetupManager: Attempting to register a Setup object with a unique name already in the list!!\n");
    }
    m_pLastRegisteredSetupObject = setup;
    return setup;
}

ItemSetup* SetupManager::RegisterItemSetup(const char* name, const char*) { return Register<ItemSetup>(name); }
RacerSetup* SetupManager::RegisterRacerSetup(const char* name, const char*) { return Register<RacerSetup>(name); }
TrackSetup* SetupManager::RegisterTrackSetup(const char* name, const char*) { return Register<TrackSetup>(name); }
GameSetup* SetupManager::RegisterGameSetup(const char* name, const char*) { return Register<GameSetup>(name); }

ItemSetup* SetupManager::FindItemSetup(uint32_t hash) { return static_cast<ItemSetup*>(Find(kClass_ItemSetup, hash)); }
RacerSetup* SetupManager::FindRacerSetup(uint32_t hash) { return static_cast<RacerSetup*>(Find(kClass_RacerSetup, hash)); }
TrackSetup* SetupManager::FindTrackSetup(uint32_t hash) { return static_cast<TrackSetup*>(Find(kClass_TrackSetup, hash)); }
GameSetup* SetupManager::FindGameSetup(uint32_t hash) { return static_cast<GameSetup*>(Find(kClass_GameSetup, hash)); }

template <typename T>
T* SetupManager::FindByNetworkId(uint32_t id)
{
    // The class test comes first because m_uNetworkId is read through T. If ids repeat, the
    // earliest registered setup wins, since Register adds at the tail.
    for (BaseSetup* s = m_BaseSetupList.GetFirst(); s != nullptr; s = m_BaseSetupList.GetNext(s))
        if (s->IsA(T::kClassBit) && static_cast<T*>(s)->m_uNetworkId == id)
            return static_cast<T*>(s);
    return nullptr;
}

RacerSetup* SetupManager::FindRacerSetupByUniqueId(uint32_t id) { return FindByNetworkId<RacerSetup>(id); }
TrackSetup* SetupManager::FindTrackSetupByUniqueId(uint32_t id) { return FindByNetworkId<TrackSetup>(id); }

CollidableBodySetup* SetupManager::SafelyCastToCollidableBodySetup(BaseSetup* obj)
{
    // Null and an object of another class both give null, so callers need only one test. The class
    // bit does the work of a dynamic_cast.
    return obj != nullptr && obj->IsA(kClass_CollidableBodySetup) ? static_cast<CollidableBodySetup*>(obj) : nullptr;
}

ItemSetup* SetupManager::SafelyCastToItemSetup(BaseSetup* obj)
{
    return obj != nullptr && obj->IsA(kClass_ItemSetup) ? static_cast<ItemSetup*>(obj) : nullptr;
}

RacerSetup* SetupManager::SafelyCastToRacerSetup(BaseSetup* obj)
{
    return obj != nullptr && obj->IsA(kClass_RacerSetup) ? static_cast<RacerSetup*>(obj) : nullptr;
}

TrackSetup* SetupManager::SafelyCastToTrackSetup(BaseSetup* obj)
{
    return obj != nullptr && obj->IsA(kClass_TrackSetup) ? static_cast<TrackSetup*>(obj) : nullptr;
}

GameSetup* SetupManager::SafelyCastToGameSetup(BaseSetup* obj)
{
    return obj != nullptr && obj->IsA(kClass_GameSetup) ? static_cast<GameSetup*>(obj) : nullptr;
}

BaseSetup* SetupManager::RequestItemSetupLoad(uint32_t hash) { return AddSetupLoadRequest(kClass_ItemSetup, hash); }
BaseSetup* SetupManager::RequestRacerSetupLoad(uint32_t hash) { return AddSetupLoadRequest(kClass_RacerSetup, hash); }
BaseSetup* SetupManager::RequestTrackSetupLoad(uint32_t hash) { return AddSetupLoadRequest(kClass_TrackSetup, hash); }
BaseSetup* SetupManager::RequestGameSetupLoad(uint32_t hash) { return AddSetupLoadRequest(kClass_GameSetup, hash); }

BaseSetup* SetupManager::AddSetupLoadRequest(uint32_t classMask, uint32_t nameHash)
{
    // The setup must already be registered; an unknown hash gives null and marks nothing.
    BaseSetup* setup = Find(classMask, nameHash);
    if (setup == nullptr)
        return nullptr;
    // Marked before its list is processed, so a request cycle ends here.
    if (setup->m_eSetupLoadFlag == kSetupLoad_Unloaded) {
        setup->m_eSetupLoadFlag = kSetupLoad_Requested;
        setup->ProcessSetupLoadRequestList();
    }
    // Outside the flag test, so a repeated request for a setup that is already marked still raises
    // its duplicate counts.
    if (setup->AreAnyResourcesDuplicates())
        setup->IncrementDuplicateLoadCounts();
    return setup;
}

void SetupManager::TriggerLoadResources()
{
    // The hook runs before any state changes. Nothing is loaded in this call; the first group
    // starts at the next UpdateLoadResources.
    if (ms_pfnEnterRaceLoading != nullptr)
        ms_pfnEnterRaceLoading();
    DebugTTYPrint(tty::kGame, "SetupManager::TriggerLoadResources...\n");
    g_eLoadState = kLoadState_InitTrack;
    bLoadingScriptBusy = true;
    bInGameLoadingScriptBusy = true;
}

void SetupManager::StartGroup(uint32_t classBit)
{
    for (BaseSetup* s = m_BaseSetupList.GetFirst(); s != nullptr; s = m_BaseSetupList.GetNext(s))
        if (s->m_eSetupLoadFlag == kSetupLoad_Requested && s->IsA(classBit))
            s->StartLoadResources();
}

// Returns true only when called in the complete state. With the queue empty throughout, four start
// and four wait steps return false and the ninth call returns true.
bool SetupManager::UpdateLoadResources()
{
    // The start phase of each group, in load order; each wait phase follows
    // its start phase. Plain body setups belong to no group.
    static constexpr uint32_t kGroupOfStartPhase[] = {
        0, kClass_TrackSetup, 0, kClass_RacerSetup, 0, kClass_ItemSetup, 0, kClass_GameSetup,
    };
    const ResourceManager* rm = ResourceManager::s_pResourceManager;
    // Without a resource manager the queue counts as empty, so the wait phases pass straight
    // through.
    const bool queueEmpty = rm == nullptr || rm->GetQueueLength() == 0;
    switch (g_eLoadState) {
    case kLoadState_InitTrack:
    case kLoadState_InitRacers:
    case kLoadState_InitItems:
    case kLoadState_InitGame:
        // The state is the table index, so the start phases must be 1, 3, 5 and 7 with each wait
        // phase one higher. Reordering ELoadState would start the wrong group.
        StartGroup(kGroupOfStartPhase[g_eLoadState]);
        g_eLoadState = static_cast<ELoadState>(g_eLoadState + 1);
        return false;
    case kLoadState_WaitTrack:
    case kLoadState_WaitRacers:
    case kLoadState_WaitItems:
        // The wait is a separate call from the start, so this queue length already includes what
        // StartGroup queued.
        if (queueEmpty)
            g_eLoadState = static_cast<ELoadState>(g_eLoadState + 1);
        return false;
    case kLoadState_WaitGame:
        if (queueEmpty)
            g_eLoadState = kLoadState_Complete;
        return false;
    case kLoadState_Complete:
        return true;
    case kLoadState_Idle:
    case kLoadState_WaitScript:
        return false;
    }
    return false;
}

// The item manager builds its audio pools here once the items land.
void SetupManager::DoPostLoadTasks()
{
    // Setups that were registered or requested but not started are passed over. The hook runs
    // last, once each started setup has done its own work.
    for (BaseSetup* s = m_BaseSetupList.GetFirst(); s != nullptr; s = m_BaseSetupList.GetNext(s))
        if (s->m_eSetupLoadFlag == kSetupLoad_Started)
            s->DoPostLoadTasks();
    if (ms_pfnPostLoad != nullptr)
        ms_pfnPostLoad();
}

void SetupManager::UnloadFinished(uint32_t classMask)
{
    // GetNext reads from s after UnloadResources has run, so unloading must leave the setup in the
    // list.
    for (BaseSetup* s = m_BaseSetupList.GetFirst(); s != nullptr; s = m_BaseSetupList.GetNext(s))
        if (s->m_eSetupLoadFlag == kSetupLoad_Finished && s->IsA(classMask))
            s->UnloadResources();
}

void SetupManager::UnloadAllResources() { UnloadFinished(kClass_BaseSetup); }
void SetupManager::UnloadTrackResources() { UnloadFinished(kClass_TrackSetup); }

void SetupManager::DropSetups()
{
    // Takes the head afresh on each pass and unlinks it before deletion, so the list never steps
    // through a freed object.
    while (BaseSetup* s = m_BaseSetupList.GetFirst()) {
        m_BaseSetupList.Remove(s);
        delete s;
    }
    m_pLastRegisteredSetupObject = nullptr;
}

void SetupManager::RefuseLoad(const char* file, const char* format, ...)
{
    // Only the first refusal is reported; later ones are dropped until Destroy clears the flag.
    if (ms_bLoadRefused)
        return;
    ms_bLoadRefused = true;
    char why[256];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 255 characters and the terminating null.
    std::vsnprintf(why, sizeof why, format, args);
    va_end(args);
    DebugTTYPrint(tty::kSystem, "SetupManager: %s: %s\n", file, why);
    SayStartupFileFailed(file, nullptr, why);
}

void SetupManager::Destroy()
{
    // Returns the manager to idle, with an empty list and refusals enabled again, so that
    // registration can start over.
    DropSetups();
    ms_bLoadRefused = false;
    ClearTables();
    g_eLoadState = kLoadState_Idle;
    bLoadingScriptBusy = false;
    bInGameLoadingScriptBusy = false;
}
