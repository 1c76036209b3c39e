/*
 * Builds and tears down the race's long-lived parts and records the description of a race: its
 * rules, its track, its racers and its traffic. Front-end calls fill in that description piece by
 * piece. Each piece turns a name or hash into a set-up through SetupManager, marks the set-up with
 * how it will be used, and configures the circuit or the next free car from it. Settings keyed by
 * hashed names carry command-line overrides in and failure reasons out. The active counts decide
 * both which slot is filled next and which racer ids can be looked up, so they go up only after a
 * slot is configured.
 */
#include "race/manager/RaceManager.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/TrackCameraManager.h"
#include "collision/world/CollisionEventManager.h"
#include "collision/world/EmCollisionWorld.h"
#include "control/Control.h"
#include "engine/effects/EnvMap.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/DeterministicObjectManager.h"
#include "framework/RunFailure.h"
#include "framework/Settings.h"
#include "framework/StateBase.h"
#include "objects/BKTObjectFactory.h"
#include "objects/BKTRenderCommandManager.h"
#include "platform/dvd/DVD.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceItemServices.h"
#include "race/manager/RaceManagerServices.h"
#include "race/handler/RaceProgressServices.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/vis/Flagwaver.h"
#include "track/triggers/TriggerManager.h"

RaceManager* RaceManager::s_pInstance = nullptr;

namespace {

// The tournament channel: racers taken from later selection.
constexpr uint32_t kTournamentChannel = 0x100;

// The special-move warning sound.
constexpr uint32_t kRevengeWarningEvent = 0xD0DEF050u;

// The racing state of AI racers in a mission whose game set-up names a
// mission AI type; any other type races normally.
struct MissionAIState {
    uint32_t typeHash;
    const char* state;
};
constexpr MissionAIState kMissionAIStates[] = {
    {0x0AA5A72Fu, "STATE_Control_Mission_Avoid"},
    {0x75917947u, "STATE_Control_Mission_Pickup"},
    {0x68021FC3u, "STATE_Control_Mission_Shoot"},
    {0x68B256D4u, "STATE_Control_ChaseHQ"},
};

// A setting that was never set counts as zero; existence is tested before the value is read.
bool SettingIsNonZero(const char* name)
{
    const uint32_t key = Hash(name);
    return g_GameSettings.Exists(key) && g_GameSettings.Get(key).get<int>() != 0;
}

// A track name also names a file: only a plain base name is taken.
bool IsBaseName(const char* name)
{
    // The null test has to come first, because the string calls after it read the name. The length
    // test leaves room for the terminator, so the longest accepted name has 127 characters.
    return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr &&
           std::strchr(name, '\\') == nullptr && std::strstr(name, "..") == nullptr &&
           std::strlen(name) < RaceManager::kTrackNameSize;
}

// The file the generic track set-up loads for a track without its own.
void GenericTrackFile(const char* trackName, char* file, size_t size)
{
    // With a 127-character name the path needs 16 + 127 + 4 characters and a terminator, 148
    // bytes, which fits the callers' 160-byte buffers.
    std::snprintf(file, size, "Resource/Tracks/%s.zif", trackName);
}

} // namespace

RaceManager::RaceManager()
{
    MemoryLibDebug::ScopedAnnotation annotation("RacerManager::RaceManager");
    m_pCollisionWorld = std::make_unique<EmCollisionWorld>();
    // The global is a plain alias of the owned world, so the destructor clears it when the world
    // goes.
    g_pCollisionWorld = m_pCollisionWorld.get();
    m_pObjectFactory = std::make_unique<BKTObjectFactory>();
    m_pRenderCommandManager = std::make_unique<BKTRenderCommandManager>(kRenderCommandsPerKind);
    s_pInstance = this;
    // The racers ask the race from their construction on (their ghost record).
    m_pServices = std::make_unique<RaceManagerServices>(*this);
    // The services have to be installed before the racer array below is made, because the racers'
    // constructors already call through them.
    m_pServices->Install();
    m_pCollisionEventManager = std::make_unique<CollisionEventManager>();
    m_pCircuit = std::make_unique<Circuit>();
    m_pTriggerManager = std::make_unique<TriggerManager>();
    m_aRacer = std::make_unique<Racer[]>(kMaxRacers);
    RaceHandler::Construct();
    RaceItemServices::Get().InitialiseItems();
}

// Members are released by hand because the order matters and differs from the reverse declaration
// order the language would use. The services object is the exception: it is uninstalled here, but
// its memory goes with the members after this body.
RaceManager::~RaceManager()
{
    // The cameras and effects the race set up live in its forests, which go
    // after it: a race left without its clean-up takes them down here.
    if (m_bRaceInProgress) {
        TrackCameraManager::CleanupCameras();
        CleanupEffects();
    }
    // The scripts give the views their racers while they describe the race,
    // before it is placed: a start that ends between the two (a restart
    // during the load) leaves the views following racers that go now.
    BKTCameraManager::Reset();
    Flagwaver::Cleanup(false);
    RaceItemServices::Get().CleanupItems(false);
    RaceHandler::Destroy();
    // Racers and the circuit leave the collision world before it goes.
    m_pRenderCommandManager.reset();
    m_pCollisionEventManager.reset();
    m_pCircuit.reset();
    m_pTriggerManager.reset();
    // Racers leaving may still ask the race about racers: there are none.
    m_uNumActiveRacers = 0;
    m_uNumActiveTraffic = 0;
    m_aRacer.reset();
    m_aTraffic.reset();
    m_pCollisionWorld.reset();
    g_pCollisionWorld = nullptr;
    m_pObjectFactory.reset();
    m_pHudController.reset();
    // The services stay installed until the racers are gone, since their destructors may still
    // call through them.
    RaceManagerServices::Remove();
    s_pInstance = nullptr;
}

void RaceManager::Initialise()
{
    const uint32_t debugHud = Hash("cmdline_debughud");
    // A non-zero value hides the HUD; without the setting the switch keeps the value it had.
    if (g_GameSettings.Exists(debugHud))
        g_bShowHud = g_GameSettings.Get(debugHud).get<int>() == 0;
    g_bShowDebugHud = false;
    g_bShowDebugBoostBar = false;
    m_bRevengeLocked = false;
    m_fRevengeUnlockTimer = KoFloatInVec(0.0f);
}

void RaceManager::LoadingComplete()
{
    const ForestHeader* envMap = g_forestManager.FindForest(Hash("envmap.Forest"), 0u);
    // A missing environment-map forest is passed on as null rather than skipping the call.
    EnvMap::CreateGeometry(envMap != nullptr ? envMap->m_pForest.get() : nullptr);
    for (const char* name : {"allgadgets.Forest", "item.Forest", "itemNoSH.Forest"}) {
        const uint32_t hash = Hash(name);
        // Several loaded forests can share one name hash; the index steps through them until the
        // lookup returns null.
        for (uint32_t i = 0; const ForestHeader* forest = g_forestManager.FindForest(hash, i); ++i)
            EnvMap::ReplaceTextures(forest->m_pForest.get());
    }
}

void RaceManager::SetupRace(uint32_t gameType, uint32_t subType, uint32_t laps, uint32_t timeLimit)
{
    // Both the flags and the reasons kept for the scripts are wiped, so a new description does not
    // inherit the last race's failure.
    m_bSetupFailed = false;
    m_bAbandoned = false;
    g_GameSettings.Set(Hash("Race_SetupFailure"), "");
    g_GameSettings.Set(Hash("Race_Abandoned"), "");
    if (const uint32_t numLaps = Hash("cmdline_num_laps"); g_GameSettings.Exists(numLaps)) {
        const int32_t given = g_GameSettings.Get(numLaps).get<int>();
        // For example, a setting of 5 replaces the script's lap count, while 0 or 100 leaves it
        // alone. The signed comparison also rejects negative values before the cast.
        if (given >= kMinLaps && given <= kMaxLaps)
            laps = static_cast<uint32_t>(given);
    }
    SetupManager::RequestGameSetupLoad(Hash("GameDefault"));
    RaceHandler::Init();
    RaceHandler::SetGameType(gameType, subType);
    RaceHandler::SetNumLaps(static_cast<int32_t>(laps));
    RaceHandler::SetTimeLimit(static_cast<int32_t>(timeLimit));
    m_pRevengeWarning = XoAudioInterface::GetNoiseFromEventID(kRevengeWarningEvent);
}

bool RaceManager::AddCircuit(const char* trackName)
{
    if (!IsBaseName(trackName)) {
        // The precision caps the print at 128 characters, since a refused name may be far longer
        // than any buffer here.
        DebugTTYPrint(tty::kGame, "AddCircuit: refused the track name \"%.*s\": not a plain name\n",
                      static_cast<int>(kTrackNameSize), trackName != nullptr ? trackName : "");
        // No track, rather than the last race's: the race's set-up then
        // refuses to run.
        m_pCircuit->Configure(nullptr);
        m_sTrackName[0] = '\0';
        return false;
    }
    auto* track = SetupManager::SafelyCastToTrackSetup(SetupManager::RequestTrackSetupLoad(Hash(trackName)));
    // A track without its own set-up borrows the generic one, renamed and pointed at the track's
    // own file. The name check above matters here, because the name becomes part of a path.
    if (track == nullptr) {
        DebugTTYPrint(tty::kGame, "Trying to AddCircuit with an unregistered TrackSetup object\n");
        track = SetupManager::SafelyCastToTrackSetup(SetupManager::RequestTrackSetupLoad(Hash("GenericTrack")));
        if (track != nullptr) {
            track->SetTrackName(trackName);
            char file[kTrackNameSize + 32];
            GenericTrackFile(trackName, file, sizeof file);
            track->OverrideResourceFilename(file);
        }
    }
    // The game type is read from RaceHandler, so SetupRace has to come before AddCircuit for a
    // mission track to be marked.
    if (track != nullptr && RaceHandler::GetGameType() == kGameType_Mission)
        track->m_uExtraInfoFlag |= kExtraInfo_MissionTrack;
    SetupManager::RequestItemSetupLoad(Hash("GenericTrackObject"));
    // The track can still be null here, when the generic set-up is not registered either. The
    // result is true all the same: it says that the name was accepted, not that a set-up was
    // found.
    m_pCircuit->Configure(track);
    m_EditorFile.SetFileName(trackName);

    std::snprintf(m_sTrackName, sizeof m_sTrackName, "%s", trackName);
    // Lower case makes the arena test below ignore case, so "Arena1" counts as an arena. The
    // hashes and the file name above use the spelling as given. The cast to unsigned char is
    // needed because tolower is undefined for negative values.
    for (char& c : m_sTrackName)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Circuit::ms_bIsArena = std::strstr(m_sTrackName, "arena") != nullptr;
    if (!Circuit::ms_bIsArena)
        RaceProgressServices::Get().NotifyTrackUsed(Hash(trackName));
    return true;
}

void RaceManager::AbandonRace(const char* why)
{
    m_bAbandoned = true;
    g_GameSettings.Set(Hash("Race_Abandoned"), why);
    DebugTTYPrint(tty::kScript, "race: abandoned: %s\n", why);
    RefuseRun(kFailedLoadStatus, "the race on \"%s\" was abandoned: %s", m_sTrackName, why);
    RaceHandler::SetTo(STATE_RetryExit);
}

void RaceManager::FailSetup(const char* why)
{
    m_bSetupFailed = true;
    // The front end's scripts say why to the person ("Race_SetupFailure").
    g_GameSettings.Set(Hash("Race_SetupFailure"), why);
    // The stored name is empty when AddCircuit refused the name or no track was ever chosen, so
    // the message leaves it out.
    if (m_sTrackName[0] == '\0')
        RefuseRun(kFailedLoadStatus, "the race cannot start: %s", why);
    else
        RefuseRun(kFailedLoadStatus, "the race on \"%s\" cannot start: %s", m_sTrackName, why);
    RaceHandler::SetTo(STATE_Idle);
}

bool RaceManager::IsTrackAvailable(const char* trackName)
{
    if (!IsBaseName(trackName))
        return false;
    // Uses the Find call, not the Request call AddCircuit makes, so that asking about a track does
    // not request its load.
    if (SetupManager::FindTrackSetup(Hash(trackName)) != nullptr)
        return true;
    if (SetupManager::FindTrackSetup(Hash("GenericTrack")) == nullptr)
        return false;
    char file[kTrackNameSize + 32];
    GenericTrackFile(trackName, file, sizeof file);
    // The disc lookup gives a negative entry number when the file does not exist.
    return DVDConvertPathToEntrynum(file) >= 0;
}

GameSetup* RaceManager::CurrentGameSetup()
{
    // The setting holds the set-up's hash as an int; the cast back to unsigned restores hashes
    // with the top bit set.
    const uint32_t key = Hash("GameSetup.SetupObjectHash");
    if (g_GameSettings.Exists(key))
        if (GameSetup* game = SetupManager::FindGameSetup(static_cast<uint32_t>(g_GameSettings.Get(key).get<int>())))
            return game;
    return nullptr;
}

Racer* RaceManager::AddRacer(uint32_t setupHash, const char* startStateName, uint32_t controller)
{
    if (m_uNumActiveRacers >= kMaxRacers)
        return nullptr;
    // Refused before anything is requested or counted, so the next racer added takes this slot
    // instead.
    if (startStateName != nullptr && std::strcmp(startStateName, "STATE_Control_StartingGridAI") == 0 &&
        SettingIsNonZero("cmdline_no_ai_racers"))
        return nullptr;
    auto* setup = SetupManager::SafelyCastToRacerSetup(SetupManager::RequestRacerSetupLoad(setupHash));
    const uint32_t slot = m_uNumActiveRacers;
    Racer& racer = m_aRacer[slot];

    const StateID startState = StateBase::GetStateIDFromName(startStateName);
    const char* racingState = "STATE_Control_AIRacing";
    GameSetup* game = CurrentGameSetup();
    // Without a game set-up, or with a type that is not in the table, the racer keeps the normal
    // AI racing state.
    if (game != nullptr && game->m_uMissionAITypeHash != Hash("NONE"))
        for (const MissionAIState& row : kMissionAIStates)
            if (row.typeHash == game->m_uMissionAITypeHash)
                racingState = row.state;

    // The control type comes from the starting state, not from the racing state chosen above.
    const ControlType_t type = Control::GetControlTypeFromStateID(startState);
    if (setup != nullptr) {
        if (game != nullptr) {
            game->SetSpecialRacerAvailability(setupHash, false);
            DebugTTYPrint(kTournamentChannel, "Flaging Racer %d as Un-Available for future selection",
                          static_cast<int>(setupHash));
        }
        // The bits are added with OR because several racers may share one set-up, which then needs
        // what each of them needs. The remote value 0x06 already contains the AI bit 0x02.
        switch (type) {
        case kControlType_Human:
            setup->m_uExtraInfoFlag |= kExtraInfo_Human;
            RaceProgressServices::Get().NotifyPlayerUsed(setupHash);
            break;
        case kControlType_Ai:
            setup->m_uExtraInfoFlag |= kExtraInfo_AI;
            break;
        case kControlType_Remote:
            setup->m_uExtraInfoFlag |= kExtraInfo_Remote;
            break;
        case kControlType_Ghost:
            setup->m_uExtraInfoFlag |= kExtraInfo_Ghost;
            ++m_uNumActiveGhosts;
            break;
        default:
            break;
        }
    }

    // Human and remote racers are numbered in the order they were added.
    uint32_t displayNumber = kNoDisplayNumber;
    if (type == kControlType_Human || type == kControlType_Remote) {
        // The number is taken before the count goes up: the first person gets 0 and the second 1,
        // even when AI racers were added between them.
        displayNumber = m_uNumHumanRacers < kNoDisplayNumber ? m_uNumHumanRacers : kNoDisplayNumber;
        ++m_uNumHumanRacers;
    }
    racer.Configure(setup, startState, controller, displayNumber, StateBase::GetStateIDFromName(racingState), 0);
    racer.m_uRacerID = slot;
    ++m_uNumActiveRacers;
    // The leaderboard is given the slot's address, which holds for the manager's life because the
    // array is never resized.
    TournamentHandler::AddLeaderBoardEntry(setupHash, &racer, type);
    return &racer;
}

Racer* RaceManager::AddTraffic(uint32_t setupHash, const char* stateName, uint32_t controller)
{
    // The array holds 22 cars: a 23rd would be written past its end.
    if (m_uNumActiveTraffic >= kMaxTraffic)
        return nullptr;
    // Made on first use, so a race without traffic does not pay for 22 more racers.
    if (m_aTraffic == nullptr)
        m_aTraffic = std::make_unique<Racer[]>(kMaxTraffic);
    auto* setup = SetupManager::SafelyCastToRacerSetup(SetupManager::RequestRacerSetupLoad(setupHash));
    if (setup != nullptr)
        setup->m_uExtraInfoFlag |= kExtraInfo_Traffic;
    // Traffic ids follow the racer slots: the first car is 8 and the 22nd is 29, however many
    // racers there are.
    const uint32_t id = kMaxRacers + m_uNumActiveTraffic;
    Racer& car = m_aTraffic[m_uNumActiveTraffic];
    const StateID state = StateBase::GetStateIDFromName(stateName);
    // The same state serves as starting and racing state, so traffic has no separate grid phase.
    car.Configure(setup, state, controller, kNoDisplayNumber, state, 0);
    car.m_uRacerID = id;
    car.SetCollidableUniqueID(kBodyCollidableIndex, static_cast<uint16_t>(id));
    ++m_uNumActiveTraffic;
    return &car;
}

Racer* RaceManager::GetRacer(uint32_t id) const
{
    // Slots exist for all eight racers, but only those already added are handed out.
    if (id < kMaxRacers)
        return id < m_uNumActiveRacers ? &m_aRacer[id] : nullptr;
    // The subtraction cannot wrap, because ids below 8 have returned already. Id 10 is car index
    // 2, so it needs at least three cars; testing the count also keeps a null traffic array from
    // being indexed.
    return id - kMaxRacers < m_uNumActiveTraffic ? &m_aTraffic[id - kMaxRacers] : nullptr;
}
