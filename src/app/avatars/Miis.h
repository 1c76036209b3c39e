#pragma once

#include <cstdint>

#include "app/avatars/MiiIconInfo.h"
#include "app/avatars/MiiModelInfo.h"
#include "app/avatars/MiiTaskRequests.h"
#include "foundation/memory/VornSortList.h"
#include "platform/rfl/RFL.h"

// The game's side of the avatar library: its start-up, the databases the
// game reads avatars from, the front end's order of the console's avatars,
// the loading of the avatars stored in remotes, searches by creation
// identifier, and the per-frame work the creations queue.
//
// Front-end positions: 0 .. N-1 are the console's avatars in the order of
// ms_FEDatabaseIndex (N = RFLGetAvailableOfficialDataNum), N .. N+5 the six
// defaults. Location codes a racer keeps with an index: 1 console avatar
// (front-end position), 2 a network database, 4 the ghost database, 5 a
// default (front-end position); 3 (the intermediate database) is the
// callers' own.
class Miis {
public:
    enum AsyncTask : int32_t {
        eIdle = 0,
        eControllerStartLoading = 1,
        eControllerLoading = 2,
    };

    static constexpr int kNetworkDatabases = 7;
    static constexpr int kFrontEndPositions = 100;
    static constexpr uint8_t kCodeOfficial = 1;
    static constexpr uint8_t kCodeNetwork = 2;
    static constexpr uint8_t kCodeIntermediate = 3;
    static constexpr uint8_t kCodeGhost = 4;
    static constexpr uint8_t kCodeDefault = 5;

    // Once, at start-up, with the file loader running: loads the library's
    // archive and sets up the library, the databases and the front-end
    // order. A missing or damaged archive leaves the library down; the
    // avatar system still counts as started.
    static void Initialise();
    // Gives everything back (the platform's teardown; tests start many).
    static void Shutdown();

    // Queues loading the avatars stored in the remote on `channel` (0-3);
    // a channel already waiting keeps its place.
    static void LoadControllerMiis(int32_t channel);
    // One step of the remote loading; every platform update.
    static void UpdateAsync();
    // Carries out every queued creation, then restores the chip's state and
    // clears what the library drew. First thing in each 3D scene.
    static void RenderTextures();

    // Searches one source; for the official source `index` is a front-end
    // position, for the default source the default's index.
    static bool FindMiiInDatabase(const uint8_t* createID, uint8_t* index, RFLMiddleDB* database, RFLDataSource source);
    // Console avatars, defaults, the ghost database, the network databases,
    // in that order. Outputs untouched when nothing matches.
    static bool FindMiiInAllDatabases(const uint8_t* createID, uint8_t* index, uint8_t* code);
    static bool AddToGhostDatabase(const RFLStoreData* storeData, const uint8_t* createID, uint8_t* index,
                                   uint8_t* code);
    // Empties network database `slot` (0-6) by building it anew.
    static RFLErrcode RecreateNetworkDatabase(int32_t slot);
    static uint8_t GetDefaultDBIndex(int32_t position);
    // Whether creation may use this avatar, and RenderTextures build it.
    static bool IsMiiValid(RFLDataSource source, const RFLMiddleDB* database, uint16_t index);

    static bool ms_Initialised;
    static bool ms_LoadedOfficialDB;
    static AsyncTask ms_AsyncStatus;
    static VornSortList<MiiAsyncTaskRequest, &MiiAsyncTaskRequest::m_ListHook> ms_AsyncTaskList;
    static VornSortList<MiiRenderTaskRequest, &MiiRenderTaskRequest::m_ListHook> ms_RenderTaskList;
    static int32_t ms_CurrentControllerLoading;
    static void* ms_pWorkBuffer;
    static void* ms_pArcBuffer;
    static RFLMiddleDB ms_MiddleDB;
    static void* ms_pMiddleDBWorkBuffer;
    static RFLMiddleDB ms_NetworkDB[kNetworkDatabases];
    static void* ms_pNetworkDBWorkBuffer[kNetworkDatabases];
    static RFLMiddleDB ms_GhostDB;
    static void* ms_pGhostDBWorkBuffer;
    static int8_t ms_FEDatabaseIndex[kFrontEndPositions];
    static VornSortList<MiiModelInfo, &MiiModelInfo::m_ListHook> ms_ModelInfoList;
    static VornSortList<MiiIconInfo, &MiiIconInfo::m_ListHook> ms_IconInfoList;
};
