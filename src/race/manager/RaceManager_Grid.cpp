// Placing a described race: the grid order, each racer on its grid marker
// resting on the ground, the traffic at its spawn points, and the racers'
// activity and controls as the race states move on.
#include "race/manager/RaceManager.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "camera/BKTCameraManager.h"
#include "camera/cameras/TrackCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "framework/GameTime.h"
#include "control/Control.h"
#include "control/TrafficSpawner.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/random/MTRandom.h"
#include "framework/StateBase.h"
#include "platform/os/OSReport.h"
#include "race/BKTHost.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceNetServices.h"
#include "race/handler/RaceItemServices.h"
#include "race/RaceMission.h"
#include "race/handler/RaceProgressServices.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentHandler.h"
#include "race/TrackAnimationSounds.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/services/RacerToolServices.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/vis/VisManager.h"
#include "vehicle/Vehicle.h"

using Viff::NavData::Navigation;
using Viff::NavData::NavTrackMarker;
using Viff::NavData::NavTrafficSpawn;

namespace {

// The race manager's own debug channel: placement warnings.
constexpr uint32_t kPlacementChannel = 0xC0000;

// Ray filters: the ground a grid marker stands on, and what the old
// placement and traffic spawns rest on.
constexpr uint32_t kGridGroundFilter = 0x60000001u;
// Both filters go to RayCast as they stand. The grid marker path uses the first, while
// PlaceOnOldGrid, PlaceTraffic and RespawnTraffic use this one.
constexpr uint32_t kOldGroundFilter = 0x20000BFFu;

// Where a racer goes when the track says nothing: turned half round.
const KoVector3 kFallbackPosition{-25.0f, 2.0f, 192.0f};
constexpr KoQuaternion kHalfTurn{KoVector4(0.0f, 1.0f, 0.0f, 0.0f)};
// Half of a 90 degree turn is 45 degrees, whose sine and cosine are both about 0.707, hence the
// two equal parts. PlaceOnOldGrid uses it for racers lined up behind the start point.
constexpr KoQuaternion kQuarterTurn{KoVector4(0.0f, 0.707f, 0.0f, 0.707f)};

// Null when no navigation data is loaded, so callers test the result before using it.
Navigation* LoadedNavigation() { return Navigation::s_pNavigation; }

// A pose whose forward axis runs along `dir` and whose up axis is `up`
// made square to it.
KoQuaternion Facing(KoVector3 dir, const KoVector3& up)
{
    // `dir` is a copy, so normalising it leaves the caller's vector alone. It must not be zero or
    // parallel to `up`, or the cross products below have no length to normalise.
    dir.Normalise();
    // For a unit `dir` this double cross product is `up` with its part along `dir` taken out. With
    // dir (0, 0, 1) and up (0, 0.8, 0.6) it gives (0, 0.8, 0), which normalises to (0, 1, 0), and
    // the side axis becomes (1, 0, 0).
    KoVector3 square = dir.CrossProduct(up).CrossProduct(dir);
    square.Normalise();
    KoVector3 side = up.CrossProduct(dir);
    side.Normalise();
    KoQuaternion rotation;
    rotation.SetTo(KoMatrix33(side, square, dir));
    return rotation;
}

// A segment 5 above `position` along `up` to 5 below: the ground it meets.
bool CastDownAlong(const KoVector3& position, const KoVector3& up, uint32_t filter, EmCollisionRayCastResult& hit)
{
    // The ray starts at +5 and runs 10 units back along `up`, so `up` should be of unit length for
    // those distances to hold. Without a collision world the answer is false, and callers then
    // keep the marker's own position; `hit` is to be read only after true.
    return g_pCollisionWorld != nullptr &&
           g_pCollisionWorld->RayCast(hit, position + up * 5.0f, up * -10.0f, filter) && hit.IsHit();
}

} // namespace

// Readies a race for the first time or for a restart. Both paths reset the timers and the
// collision world, number the racers, place the traffic and start the mission. Only the first
// set-up sorts the grid, makes the HUD and links cameras and sounds; a restart keeps the grid
// order and starting poses it already has.
void RaceManager::SetupRace(bool restart)
{
    GameTime::MarkRaceSetUp();
    // IsRevengeAvailable refuses special moves while this lock is set, unless its caller asks to
    // ignore it.
    m_fRevengeUnlockTimer = KoFloatInVec(g_fInitialRevengeTimeout);
    m_bRevengeLocked = true;
    if (g_pCollisionWorld != nullptr)
        g_pCollisionWorld->Setup(restart);
    // This has to come before PlaceTraffic further down, which claims spawn points and marks them
    // used.
    if (Navigation* nav = LoadedNavigation())
        nav->ResetTrafficSpawners();
    if (restart)
        CleanupRace(true);
    else if (BKTHost::s_pInstance != nullptr)
        BKTHost::s_pInstance->SetupRace();

    if (!m_bCarViewerActive) {
        m_pCircuit->Setup(restart);
        // Sound links and cameras last across a restart, so they are made on the first set-up
        // alone.
        if (!restart) {
            LinkTrackAnimationSounds(g_VisManager);
            TrackCameraManager::SetupCameras();
            for (RacerCamera* camera : BKTCameraManager::ms_pRacerCameras)
                if (camera != nullptr)
                    camera->Reset();
        }
    }

    // A racer's id is its index in m_aRacer. SortOfflineGrid relies on this when it stores the
    // m_uRacerID of a tournament entry as a grid slot, so the numbering must come before the sort.
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        m_aRacer[slot].m_uRacerID = slot;
        m_aRacer[slot].SetCollidableUniqueID(kBodyCollidableIndex, static_cast<uint16_t>(slot));
    }

    if (!restart) {
        const GameSetup* game = CurrentGameSetup();
        if (game == nullptr)
            game = SetupManager::FindGameSetup(Hash("GameDefault"));
        // The sort comes from the current game set-up, else from the one called "GameDefault", and
        // if neither exists humans start at the back.
        SortGrid(game != nullptr ? game->m_eGridSort : static_cast<uint8_t>(kGridSort_HumansLast));
        RaceItemServices::Get().BuildGadgetWeightings(m_uNumActiveRacers);
    } else {
        // No sorting or placing here: each racer keeps the starting pose from the first set-up.
        // The restart state is written before Setup(true) so that it is already in place during
        // that call.
        for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
            m_aRacer[slot].m_eState = RacerBody::kRacer_Restart;
            m_aRacer[slot].Setup(true);
        }
    }
    PlaceTraffic();
    if (!restart)
        InitEffects();
    SetupSnow(restart);

    // The HUD is created once and reused: a restart resets the one that exists, and a first set-up
    // that finds one leaves it as it is.
    if (!restart && m_pHudController == nullptr)
        m_pHudController = std::make_unique<HUDController>();
    else if (restart && m_pHudController != nullptr)
        m_pHudController->ResetHUD();

    // The two pause flags are set by ExitFromPause; clearing them here keeps an earlier exit or
    // retry from carrying over into the new race.
    m_bRaceInProgress = true;
    m_bExitFromPause = false;
    m_bRetryFromPause = false;
    g_bAudioDisableCommentary = m_bApprovalViewerActive;

    if (!restart) {
        const GameSetup* game = CurrentGameSetup();
        // The mode is worked out on a first set-up from the game set-up's name hash, and a restart
        // leaves it unchanged.
        m_bVideoCaptureMode = game != nullptr && game->m_uUniqueObjectNameHash == Hash("Video_Capture");
        if (m_bVideoCaptureMode) {
            // A clean picture: no debug drawing, the whole circuit, no music
            // or commentary, and a race that does not end.
            g_bShowCollision = false;
            g_bShowRespot = false;
            g_bShowSurfaceSpeeds = false;
            g_bHideCircuit = false;
            g_bShowCollisionTrack = g_bShowCollisionItems = g_bShowCollisionRacers = true;
            g_bAudioDisableMusic = true;
            g_bAudioDisableCommentary = true;
            if (ms_pSetAppDebugDrawing != nullptr)
                ms_pSetAppDebugDrawing(false);
            RaceHandler::SetNumLaps(99);
        }
    }
    m_EditorFile.SetupData();
    if (!m_bCarViewerActive) {
        // The mission starts once racers, traffic and HUD are in place. The car viewer has no
        // mission to run.
        RaceMission& mission = RaceHandler::GetRaceMission();
        mission.SetupPreDefinedMission();
        mission.ResetMission();
        mission.MissionStartupLogic();
    }
    RaceProgressServices::Get().SetupRaceAchievements();
}

// Fills m_iGridSlots so that entry k holds the m_aRacer index of the racer starting in place k.
// The slots are first filled in racer order, then shuffled, joined with the humans or overwritten
// from the standings, depending on the sort in force.
void RaceManager::SortOfflineGrid(uint8_t sort)
{
    const uint32_t n = m_uNumActiveRacers;
    // After a tournament's first race the grid follows its standings.
    const uint8_t effective =
        TournamentHandler::bTournamentInProgress() && TournamentHandler::iGetCurrentRoundNumber() != 0
            ? static_cast<uint8_t>(kGridSort_Leaderboard)
            : sort;
    // Split in slot order: humans on their grid apart when their sort puts
    // them last.
    uint32_t others = 0, humans = 0;
    for (uint32_t slot = 0; slot < n; ++slot) {
        // A human is recognised here by the starting state, not by the control type that SortGrid
        // checks later. With any other sort nobody is split off, and `others` ends up equal to n.
        if (sort == kGridSort_HumansLast && m_aRacer[slot].m_idStartingState == STATE_Control_StartingGridHuman)
            m_iHumanRacerIndices[humans++] = static_cast<int32_t>(slot);
        else
            m_iGridSlots[others++] = static_cast<int32_t>(slot);
    }
    // Fisher-Yates over the first `count` slots with the game's generator.
    const auto shuffle = [this](uint32_t count) {
        // Written as j + 1 < count because the numbers are unsigned: count - 1 would wrap round to
        // a huge value for an empty grid.
        for (uint32_t j = 0; j + 1 < count; ++j) {
            // Picks k from j up to count - 1, so places already settled are not disturbed. With
            // count 4 and j 1, a draw of 10 gives 1 + 10 % 3 = 2.
            const uint32_t k = j + RandGame.getRandMT_uint32_t() % (count - j);
            std::swap(m_iGridSlots[j], m_iGridSlots[k]);
        }
    };
    switch (effective) {
    case kGridSort_Shuffle:
        shuffle(n);
        break;
    case kGridSort_HumansLast:
        shuffle(others);
        // The humans go behind the shuffled rest, in slot order. With four racers and humans in
        // slots 0 and 2, the split gives {1, 3} and {0, 2}; if the shuffle swaps the first pair,
        // the grid is {3, 1, 0, 2}.
        for (uint32_t h = 0; h < humans; ++h)
            m_iGridSlots[others + h] = m_iHumanRacerIndices[h];
        break;
    case kGridSort_Leaderboard:
        // Place k on the grid goes to the racer in place k of the standings, so the leader starts
        // first.
        for (uint32_t k = 0; k < n; ++k)
            if (const LeaderBoardSlot* slot = TournamentHandler::lpGetLeadboardEntry(static_cast<uint8_t>(k));
                slot != nullptr && slot->lpRacer != nullptr)
                m_iGridSlots[k] = static_cast<int32_t>(slot->lpRacer->m_uRacerID);
        break;
    default: // the split order stands
        break;
    }
}

// Settles the grid order, then walks it to place and set up each racer, and finally prints the
// line-up. In an online match the `sort` argument plays no part.
void RaceManager::SortGrid(uint8_t sort)
{
    const uint32_t n = m_uNumActiveRacers;
    RaceNetServices& net = RaceNetServices::Get();
    if (net.IsMatchUp()) {
        // Online every console shuffles the racer ids with the generator
        // seeded from the match's shared seed, so all build one grid.
        for (uint32_t slot = 0; slot < n; ++slot)
            m_iGridSlots[slot] = static_cast<int32_t>(slot);
        // The consoles agree only if each makes the same n - 1 draws in the same order from the
        // same starting list. An extra draw from m_randNetGrid, or a different loop order, would
        // give them different grids.
        for (uint32_t i = 0; i + 1 < n; ++i)
            std::swap(m_iGridSlots[i], m_iGridSlots[m_randNetGrid.GetInt(static_cast<int>(i), static_cast<int>(n))]);
    } else {
        SortOfflineGrid(sort);
    }

    const bool timeTrial = RaceHandler::GetGameType() == kGameType_TimeTrial;
    const bool online = RaceHandler::GetGameType() == kGameType_NetworkRace && net.HasMatch() && !net.IsMatchInError();
    for (uint32_t slot = 0; slot < n; ++slot) {
        Racer& racer = m_aRacer[m_iGridSlots[slot]];
        // In a time trial every racer gets slot 0, so all start from the first grid position. The
        // pose is recorded before Setup(false) runs, the same order PlaceTraffic uses.
        SetGridPosition(&racer, timeTrial ? 0 : static_cast<uint8_t>(slot), 4);
        racer.Setup(false);
        // A person's racer carries the online id of its console's player.
        if (online && racer.IsControlType_Human())
            racer.m_onlineID = net.GetRacerOnlineId(racer.m_uRacerID);
    }

    OSReport("***************************\n");
    OSReport("***** Grid Line-up ********\n");
    OSReport("***************************\n");
    for (uint32_t slot = 0; slot < n; ++slot) {
        // A racer may lack a set-up, and is then listed with an empty name.
        const RacerSetup* setup = m_aRacer[m_iGridSlots[slot]].GetRacerSetup();
        OSReport("%d .... %s\n", static_cast<int>(slot + 1), setup != nullptr ? setup->m_sName : "");
    }
    for (int i = 0; i < 3; ++i)
        OSReport("***************************\n");
}

// Records the zero-based slot as both the starting and the current position, then finds the pose:
// the origin in the car viewer, otherwise a track marker, and failing that the older forest data.
// The last argument is ignored.
void RaceManager::SetGridPosition(Racer* racer, uint8_t slot, uint8_t)
{
    if (racer == nullptr)
        return;
    racer->m_iStartingGridPosition = slot;
    if (RacerInfo* info = RaceHandler::GetRacerInfo(racer))
        info->m_uCurrentPosition = slot;
    if (m_bCarViewerActive) {
        racer->SetStartingPos(KoVector3(0.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY);
        return;
    }
    if (RaceHandler::GetGameType() == kGameType_Mission) {
        // Any named group but "NONE" is the mission's grid; the track's own
        // grid otherwise, so an earlier mission's group does not linger.
        const char* group = RaceHandler::GetRaceMission().GetGridLocationName();
        const bool named = group != nullptr && group[0] != '\0' && std::strcmp(group, "NONE") != 0;
        // The override has to be settled before PlaceOnGridMarker looks a marker up. Passing null
        // selects the track's own grid.
        Navigation::OverrideGridPositionGroup(named ? group : nullptr);
    }
    if (!PlaceOnGridMarker(*racer, slot))
        PlaceOnOldGrid(*racer, slot);
}

// Returns false, with the racer untouched, when there is no navigation data or no marker for the
// slot; SetGridPosition then turns to PlaceOnOldGrid. Markers are numbered from 1, hence slot + 1.
bool RaceManager::PlaceOnGridMarker(Racer& racer, uint8_t slot)
{
    const Navigation* nav = LoadedNavigation();
    const NavTrackMarker* marker = nav != nullptr ? nav->FindGridPosition(slot + 1) : nullptr;
    if (marker == nullptr)
        return false;
    KoVector3 position = marker->m_vPos.Get();
    KoVector3 up = marker->m_vUp.Get();
    EmCollisionRayCastResult hit;
    // A hit supplies both the point and the normal, so the racer tilts with the ground under it.
    // On a miss the marker's own position and up axis stand.
    if (CastDownAlong(position, up, kGridGroundFilter, hit)) {
        position = hit.m_vContactPoint;
        up = hit.m_vContactNormal;
    }
    racer.SetStartingPos(position, Facing(marker->m_vDir.Get(), up));
    return true;
}

// Once a forest is found there are three choices in turn: a tree made for this very slot, a
// formation worked out from the "StartPoint" tree, and last the fixed fallback pose.
void RaceManager::PlaceOnOldGrid(Racer& racer, uint8_t slot)
{
    DebugTTYPrint(kPlacementChannel, "\nWARNING - Grid position %d not found in track data", slot + 1);
    DebugTTYPrint(kPlacementChannel, "          Reverting old system, orientation may be wrong\n");
    DebugTTYPrint(kPlacementChannel, "          Please reconvert the level to place the grid markers\n");

    const ForestHeader* forest = g_forestManager.FindForest(Hash("track.Forest"), 0u);
    if (forest == nullptr) {
        // The 8 extra bytes hold the seven characters of ".Forest" and the terminator.
        char name[kTrackNameSize + 8];
        const TrackSetup* track = m_pCircuit->GetTrackSetup();
        std::snprintf(name, sizeof name, "%s.Forest", track != nullptr ? track->m_sTrackName : m_sTrackName);
        forest = g_forestManager.FindForest(Hash(name), 0u);
    }
    if (forest == nullptr)
        return;
    const KoRenderForest& trees = *forest->m_pForest.get();

    char treeName[32];
    // Tree names count from 01 with at least two digits: slot 0 looks for GridPosition01 and slot
    // 11 for GridPosition12.
    std::snprintf(treeName, sizeof treeName, "GridPosition%02i", slot + 1);
    EmCollisionRayCastResult hit;
    // The branch count is checked because the pose is read from entry 0 of the tree's arrays.
    if (const KoRenderTree* tree = trees.GetTree(Hash(treeName)); tree != nullptr && tree->m_uNumBranches != 0) {
        KoVector3 position = tree->m_pTranslations.get()[0].Get().AsKoVector3();
        const KoQuaternion rotation(tree->m_pRotations.get()[0].Get());
        // The ray runs from 32 above the tree to 32 below it, and the hit distance is a fraction
        // of those 64 units. For a tree at height 10 the ray starts at 42, and a fraction of
        // 0.53125 puts the racer at 42 - 34 = 8. Only the height changes; the rotation stays the
        // tree's.
        const KoVector3 start = position + KoVector3(0.0f, 32.0f, 0.0f);
        if (g_pCollisionWorld != nullptr &&
            g_pCollisionWorld->RayCast(hit, start, KoVector3(0.0f, -64.0f, 0.0f), kOldGroundFilter) && hit.IsHit())
            position.y = start.y - 64.0f * hit.m_fIntersectDistance.v;
        racer.SetStartingPos(position, rotation);
        return;
    }
    if (const KoRenderTree* start = trees.GetTree(Hash("StartPoint")); start != nullptr && start->m_uNumBranches != 0) {
        // Two columns, rows 16 apart behind the start, the columns staggered.
        const int row = slot / 2, column = slot % 2;
        const KoVector3 origin = start->m_pTranslations.get()[0].Get().AsKoVector3();
        // Offsets from the start, as x and z: slot 0 gets (-8, 1), slot 1 (-10, 6), slot 2 (-24,
        // -1) and slot 3 (-26, 8). Odd rows are wider than even ones, 9 between the columns
        // instead of 5.
        KoVector3 position = origin + KoVector3(-(8.0f + 16.0f * static_cast<float>(row) + 2.0f * static_cast<float>(column)),
                                                2.0f,
                                                row % 2 != 0 ? 9.0f * static_cast<float>(column) - 1.0f
                                                             : 5.0f * static_cast<float>(column) + 1.0f);
        // Casts from 1 above the worked-out place to 10 below it. On a miss the racer stays 2
        // above the start point's height.
        const KoVector3 from = position + KoVector3(0.0f, 1.0f, 0.0f);
        if (g_pCollisionWorld != nullptr &&
            g_pCollisionWorld->RayCast(hit, from, KoVector3(0.0f, -11.0f, 0.0f), kOldGroundFilter) && hit.IsHit())
            position.y = hit.m_vContactPoint.y;
        racer.SetStartingPos(position, kQuarterTurn);
        return;
    }
    racer.SetStartingPos(kFallbackPosition, kHalfTurn);
}

// Gives each traffic car a free spawn point with its route and pose, then sets the car up. It runs
// on a restart as well as on a first set-up.
void RaceManager::PlaceTraffic()
{
    Navigation* nav = LoadedNavigation();
    for (uint32_t i = 0; i < m_uNumActiveTraffic; ++i) {
        Racer& car = m_aTraffic[i];
        NavTrafficSpawn* spawn = nav != nullptr ? nav->GetFreeTrafficSpawnPoint() : nullptr;
        if (spawn != nullptr) {
            // Claimed at once, before the next car asks for a free point, so that two cars do not
            // share one.
            spawn->m_iUsed = 1;
            car.m_pTrafficRoute = spawn->m_pRoute.get();
            KoVector3 position = spawn->m_vPos.Get();
            const KoVector3 up = spawn->m_vUp.Get();
            EmCollisionRayCastResult hit;
            if (CastDownAlong(position, up, kOldGroundFilter, hit))
                position = hit.m_vContactPoint;
            // Unlike a grid racer, the car takes only its position from the ground and keeps the
            // spawn point's up axis.
            car.SetStartingPos(position, Facing(spawn->m_vDir.Get(), up));
        } else {
            // When the spawn points run out, or there is no navigation data, the car goes to the
            // fallback pose and its route is not changed here.
            car.SetStartingPos(kFallbackPosition, kHalfTurn);
        }
        car.Setup(false);
    }
    TrafficSpawner::ms_bActive = false;
}

// Flags the vehicles as dying instead of deleting anything, and frees the spawn points so that
// RespawnTraffic can claim them again. Cars without a vehicle are skipped.
void RaceManager::RemoveTraffic()
{
    for (uint32_t i = 0; i < m_uNumActiveTraffic; ++i)
        if (Vehicle* vehicle = m_aTraffic[i].m_pVehicle)
            vehicle->m_bDying = true;
    if (Navigation* nav = LoadedNavigation())
        nav->FreeAllTrafficSpawners();
    TrafficSpawner::ms_bActive = false;
}

void RaceManager::RespawnTraffic()
{
    // Switched on before the navigation check, so the spawner is active even when no car can be
    // placed below.
    TrafficSpawner::ms_bActive = true;
    Navigation* nav = LoadedNavigation();
    if (nav == nullptr)
        return;
    for (uint32_t i = 0; i < m_uNumActiveTraffic; ++i) {
        NavTrafficSpawn* spawn = nav->GetFreeTrafficSpawnPoint();
        // A car with no spawn point to go to is left in the state it was in.
        if (spawn == nullptr)
            continue;
        Racer& car = m_aTraffic[i];
        spawn->m_iUsed = 1;
        car.m_pTrafficRoute = spawn->m_pRoute.get();
        KoVector3 position = spawn->m_vPos.Get();
        EmCollisionRayCastResult hit;
        if (CastDownAlong(position, spawn->m_vUp.Get(), kOldGroundFilter, hit))
            position = hit.m_vContactPoint;
        // The car is made active first and then moved with DoRespot, which takes direction and up
        // axis separately, so Facing is not needed.
        car.m_eState = RacerBody::kRacer_Active;
        car.SetIsActive(true);
        car.DoRespot(position, spawn->m_vDir.Get(), spawn->m_vUp.Get(), 0.0f);
    }
}

void RaceManager::ActivateRacers() { SetRacersActive(true); }

void RaceManager::DeactivateRacers() { SetRacersActive(false); }

// Passes the icon on to the racers that have a render component. Despite its name, `unused` is
// handed on too.
void RaceManager::AddMissionOverHeadIcon(uint32_t forestHash, uint32_t treeHash, float scale, float unused)
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot)
        if (RacerRenderComponent* render = m_aRacer[slot].m_pRenderComponent; render != nullptr)
            render->AddMissionOverHeadIcon(forestHash, treeHash, scale, unused);
}

// Sets state and activity together, so the two agree for racers and traffic alike. Racers'
// controls are left to ChangeControlState; traffic's are set here.
void RaceManager::SetRacersActive(bool active)
{
    const RacerBody::RacerState_t state = active ? RacerBody::kRacer_Active : RacerBody::kRacer_Idle;
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        m_aRacer[slot].m_eState = state;
        m_aRacer[slot].SetIsActive(active);
    }
    // Traffic drives whenever it is about, stopped or not.
    for (uint32_t i = 0; i < m_uNumActiveTraffic; ++i) {
        m_aTraffic[i].m_eState = state;
        m_aTraffic[i].SetIsActive(active);
        m_aTraffic[i].SetControlState(RacerBody::kControls_Race);
    }
}

// An index outside the active racers means all of them: with 8 racers, 3 changes one racer and 8
// or more changes all eight. Traffic is not affected.
void RaceManager::ChangeControlState(RacerBody::RacerControlsState_t state, uint32_t index)
{
    if (index < m_uNumActiveRacers) {
        m_aRacer[index].SetControlState(state);
        return;
    }
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot)
        m_aRacer[slot].SetControlState(state);
}

void RaceManager::RsetRacersForRaceEnd()
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot)
        m_aRacer[slot].ResetForRaceEnd();
    for (uint32_t i = 0; i < m_uNumActiveTraffic; ++i)
        m_aTraffic[i].ResetForRaceEnd();
    RaceItemServices::Get().SetActivationAll(false, true, false);
}

void RaceManager::OnStartHud()
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot)
        m_aRacer[slot].OnStartHud();
}

// The screen layout is chosen first, then the targets are reset and the cameras updated for it.
// SetToGameCamera keeps the same order for split screen.
void RaceManager::SetFullScreen()
{
    BKTCameraManager::DoFullScreen();
    BKTCameraManager::ResetTargets();
    BKTCameraManager::Update();
}

void RaceManager::SetToGameCamera()
{
    BKTCameraManager::DoSplitScreen();
    BKTCameraManager::ResetTargets();
    BKTCameraManager::Update();
}

void RaceManager::EnableGameCameras()
{
    SetFullScreen();
    m_bRenderingEnabled = true;
    // The viewer camera is chosen last, after SetFullScreen has reset the camera targets.
    if (m_bCarViewerActive)
        RacerToolServices::Get().SelectViewerCamera();
}

// Returns null when the race may be set up, otherwise the reason as the tail of a sentence. The
// first fault found wins: track, then circuit, then racers. The car viewer needs none of these.
const char* RaceManager::SetupRefusal() const
{
    if (m_bCarViewerActive)
        return nullptr;
    if (m_pCircuit != nullptr && m_pCircuit->GetTrackSetup() == nullptr)
        return "it has no track";
    if (const char* fault = m_pCircuit != nullptr ? m_pCircuit->GetSetupFault() : nullptr)
        return fault;
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot)
        if (m_aRacer[slot].GetRacerSetup() == nullptr)
            return "a racer has no set-up";
    return nullptr;
}

bool RaceManager::IsRaceInitialised() const
{
    return RaceHandler::GetIsReadyToStart() && RaceHandler::GetCurrentState() != STATE_Idle;
}
