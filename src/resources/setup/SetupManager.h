#pragma once

#include <cstdint>

#include "resources/setup/BaseSetup.h"
#include "resources/formats/ExcelData.h"

class CollidableBodySetup;
class GameSetup;
class ItemSetup;
class RacerSetup;
class TrackSetup;

// The static owner of the game's definitions. At start-up it loads the
// tuning tables and the set-up script package, fixes the tables up and runs
// the package's scripts, whose "Register" functions create and fill the
// setup objects; it keeps every setup object for the whole run. Before a
// race the scripts request the setups the race needs, and the manager loads
// their resources in four class groups (track, racers, items, game),
// waiting for the resource manager's queue to empty between groups.
class SetupManager {
public:
    enum ELoadState : uint32_t {
        kLoadState_Idle = 0,
        kLoadState_InitTrack = 1,
        kLoadState_WaitTrack = 2,
        kLoadState_InitRacers = 3,
        kLoadState_WaitRacers = 4,
        kLoadState_InitItems = 5,
        kLoadState_WaitItems = 6,
        kLoadState_InitGame = 7,
        kLoadState_WaitGame = 8,
        kLoadState_WaitScript = 9, // no phase enters it
        kLoadState_Complete = 10,
    };

    using BaseSetupList = VornList<BaseSetup, &BaseSetup::m_VornListHook_BaseSetupListHook>;

    SetupManager() = delete;

    // --- start-up, over several frames ------------------------------------

    // Queues the tuning tables and then the set-up script package.
    static void StartupLoad();
    // True once every table and the package have finished loading.
    static bool WaitStartupLoad();
    // Fixes the tables up in their fixed order and hands them to their
    // readers. False, with a message naming the file, when a table is
    // missing from the disc or malformed: the game cannot run without it.
    static bool InitParams1();
    // Runs every script of the set-up package and its "Register" function,
    // then unloads the package. False, with a message, when the package is
    // missing or malformed.
    static bool InitParams2();
    // Debug reload of the item profile table, read again from the disc by
    // its manager and released as at start-up. False, with a message, when
    // the file is missing or malformed; nothing is kept either way.
    static bool ReloadItemProfilesParams();
    // Lists every registered setup with its kind on the game channel.
    static void ReportSetups();
    // Whether the fixed-up start-up tuning table `file` (named as the disc
    // names it) holds only numbers its readers allow where they divide,
    // compare or clamp with them; else false and why in `why`. A table
    // without such numbers always does.
    static bool TuningTableInRange(const char* file, const ExcelData& data, char* why, uint32_t whySize);
    // Refuses what a start-up file holds (a tuning cell, a setup's
    // attribute): the first refusal is said as the start-up file's failure
    // ("kart: <file>: <reason>", StartupFiles.h), and InitParams2 then
    // registers no setup.
    static void RefuseLoad(const char* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static bool IsLoadRefused() { return ms_bLoadRefused; }

    // --- registration and look-up -----------------------------------------

    // The hash a set-up registered under `name` is found by: the name's
    // hash, or, for "#" followed by exactly eight hexadecimal digits, that
    // number.
    static uint32_t NameHash(const char* name);
    // The object registered under the name in that class, made when there
    // is none yet (a repeat is reported and gives the existing one). The
    // second name is accepted and not used.
    static ItemSetup* RegisterItemSetup(const char* name, const char* secondName);
    static RacerSetup* RegisterRacerSetup(const char* name, const char* secondName);
    static TrackSetup* RegisterTrackSetup(const char* name, const char* secondName);
    static GameSetup* RegisterGameSetup(const char* name, const char* secondName);

    // The first object in registration order of that class and unique name
    // hash, or null.
    static ItemSetup* FindItemSetup(uint32_t hash);
    static RacerSetup* FindRacerSetup(uint32_t hash);
    static TrackSetup* FindTrackSetup(uint32_t hash);
    static GameSetup* FindGameSetup(uint32_t hash);
    // The first racer or track setup with that network id, or null.
    static RacerSetup* FindRacerSetupByUniqueId(uint32_t id);
    static TrackSetup* FindTrackSetupByUniqueId(uint32_t id);

    // The object itself when its class flags hold the class's bit, else
    // null (also for null).
    static CollidableBodySetup* SafelyCastToCollidableBodySetup(BaseSetup* obj);
    static ItemSetup* SafelyCastToItemSetup(BaseSetup* obj);
    static RacerSetup* SafelyCastToRacerSetup(BaseSetup* obj);
    static TrackSetup* SafelyCastToTrackSetup(BaseSetup* obj);
    static GameSetup* SafelyCastToGameSetup(BaseSetup* obj);

    // Requests the object of that class and name hash; null when unknown.
    static BaseSetup* RequestItemSetupLoad(uint32_t hash);
    static BaseSetup* RequestRacerSetupLoad(uint32_t hash);
    static BaseSetup* RequestTrackSetupLoad(uint32_t hash);
    static BaseSetup* RequestGameSetupLoad(uint32_t hash);
    // The first object of that name hash sharing a class bit with the mask:
    // an unloaded one becomes requested and requests what it lists; its
    // duplicate records are counted once more in any case. Null when none.
    static BaseSetup* AddSetupLoadRequest(uint32_t classMask, uint32_t nameHash);

    static BaseSetup* GetLastRegisteredSetupObj() { return m_pLastRegisteredSetupObject; }
    static const BaseSetupList& GetSetupList() { return m_BaseSetupList; }

    // --- per race ---------------------------------------------------------

    // Starts the phased load of the requested objects' resources, and the
    // race flow's loading state through the hook below.
    static void TriggerLoadResources();
    // Set by the race flow at start-up: enters its loading state, whose
    // steps run the load.
    static inline void (*ms_pfnEnterRaceLoading)() = nullptr;
    // One phase per call; true once the load is complete.
    static bool UpdateLoadResources();
    static bool IsResourceLoadingFinished() { return g_eLoadState == kLoadState_Complete; }
    // The load is complete and the loading script has reported it is done.
    static bool IsLoadingComplete() { return g_eLoadState == kLoadState_Complete && !bLoadingScriptBusy; }
    static void SetLoadingScriptComplete() { bLoadingScriptBusy = false; }
    static void SetInGameLoadingScriptComplete() { bInGameLoadingScriptBusy = false; }
    static bool IsInGameLoadingScriptBusy() { return bInGameLoadingScriptBusy; }
    static ELoadState GetLoadState() { return g_eLoadState; }
    // Lets every started object finish its load, then runs the post-load
    // hook (the item sound pools are built there).
    static void DoPostLoadTasks();
    // Set at start-up by the items.
    static inline void (*ms_pfnPostLoad)() = nullptr;
    static void UnloadAllResources();
    // The same for the track setups only.
    static void UnloadTrackResources();

    // Deletes every object, first to last, and returns to idle. The tuning
    // tables are emptied too: their buffers go with the resource manager.
    static void Destroy();

    // --- tuning tables ------------------------------------------------------

    static ExcelData& GetRacerParams() { return m_RacerParams; }
    static ExcelData& GetTrackParams() { return m_TrackParams; }
    static ExcelData& GetTrackEvents() { return m_TrackEvents; }
    static ExcelData& GetRumbleParams() { return m_RumbleParams; }
    static ExcelData& GetEffectsParams() { return m_EffectsParams; }
    // The profile tables are read by their managers inside InitParams1 and
    // released right after: these then give an empty table.
    static ExcelData& GetAIProfilesParams() { return m_AIProfilesParams; }
    static ExcelData& GetItemProfilesParams() { return m_ItemProfilesParams; }
    static ExcelData& GetGadgetWeightings() { return m_GadgetWeightings; }
    // Read by the achievements when they set up.
    static ExcelData& GetAchievementList() { return m_AchievementList; }
    static ExcelData& GetShoppingList() { return m_ShoppingList; }
    static ExcelData& GetVexaMilesParams() { return m_VexaMiles; }
    static ExcelData& GetMiscParams() { return m_MiscParams; }
    // The mission handler's table (missions, grand prix, rule ranks).
    static ExcelData& GetMissionParams() { return m_MissionParams; }

    // What the start-up load hands to the subsystems above: the application
    // sets these. Unset hooks are skipped.
    struct StartupHooks {
        // The mission table is fixed up: the mission pyramid is built from it.
        void (*missionParamsLoaded)(ExcelData& table) = nullptr;
        // The setups are registered and the tables loaded: the save
        // profiles are built from them.
        void (*setupsRegistered)() = nullptr;
        // The AI profile table is fixed up: the AI profiles are read from
        // it before it is released.
        void (*aiProfilesLoaded)(ExcelData& table) = nullptr;
        // The item profile table is fixed up, at start-up or reloaded: the
        // item profiles are read from it before it is released.
        void (*itemProfilesLoaded)(ExcelData& table) = nullptr;
        // The achievement table is fixed up: the achievements are built.
        void (*achievementsLoaded)(ExcelData& table) = nullptr;
        // The miles table is fixed up: the miles tracker reads its rules.
        void (*vexaMilesLoaded)(ExcelData& table) = nullptr;
    };
    static void SetStartupHooks(const StartupHooks& hooks) { ms_StartupHooks = hooks; }

    static const char* const szFileName; // "Scripts/SetupObjects.sbn"
    static constexpr const char* kRacerParamsFile = "Resource\\RacerParams.dat";

private:
    static BaseSetup* Find(uint32_t classBit, uint32_t hash);
    template <typename T>
    static T* Register(const char* name);
    template <typename T>
    static T* FindByNetworkId(uint32_t id);
    // Starts every requested object of the class group.
    static void StartGroup(uint32_t classBit);
    static void UnloadFinished(uint32_t classMask);
    static void ClearTables();

    static BaseSetupList m_BaseSetupList;
    static ELoadState g_eLoadState;
    static bool bLoadingScriptBusy;
    static bool bInGameLoadingScriptBusy;
    static BaseSetup* m_pLastRegisteredSetupObject;

    static ExcelData m_RacerParams;
    static ExcelData m_TrackParams;
    static ExcelData m_TrackEvents;
    static ExcelData m_RumbleParams;
    static ExcelData m_EffectsParams;
    static ExcelData m_AIProfilesParams;
    static ExcelData m_ItemProfilesParams;
    static ExcelData m_GadgetWeightings;
    static ExcelData m_AchievementList;
    static ExcelData m_ShoppingList;
    static ExcelData m_VexaMiles;
    static ExcelData m_MiscParams;
    static ExcelData m_MissionParams;
    static StartupHooks ms_StartupHooks;
    static bool ms_bLoadRefused;
    // Every setup removed and deleted.
    static void DropSetups();
};
