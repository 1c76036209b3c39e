#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SpecialMoveHarbour.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "engine/camera/KoCameraHooks.h"
#include "camera/cameras/RacerCamera.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "objects/BKTDynamicObject.h"
#include "TTYCapture.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "platform/DebugChannels.h"
#include "racer/Racer.h"
#include "racer/anim/RacerAnimation.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "specialmoves/ranged/Revenge_Wingpod.h"

namespace {

// A racer of the sample disc, the special-move kind its set-up gives, the
// item set-ups its move launches (none for moves that launch nothing), the
// seconds its cut-scene must outlast (the weapon select's overlay comes up
// 2.5 s in), the item its move must fire on the computer's presses (0 for
// none: moves that shoot or drop only from their own animation states need
// those states on the disc) and whether its carried tool's "MAIN" object
// must go live (the hammer and the can strike only during their clips).
struct DiscRacer {
    const char* name;
    uint32_t kind;
    std::vector<uint32_t> items;
    float cutsceneOutlasts = 0.0f;
    uint32_t fires = 0;
    bool toolGoesLive = false;
};

const DiscRacer kDiscRacers[] = {
    {"blaze", 1, {}},
    {"drovik", 2, {0x63A9D61Eu}},
    {"grumbolo", 3, {}},
    {"petalyn", 4, {0x3A4E7871u}, 0.0f, 0, true},
    {"janken", 5, {0xC33889E7u}},
    {"lootzo", 6, {Hash("LootzoBlimp"), Hash("LootzoBomb")}},
    {"gale", 7, {Hash("Tornado")}},
    {"sprayline", 8, {0x8DCDC54Bu}, 0.0f, 0, true},
    {"flux", 9, {0xD0D38B75u}},
    {"ridgeclaw", 10, {}},
    {"squeak", 11, {}},
    {"pembe", 12, {}},
    {"peak", 13, {0x195BF3E4u, 0x67FA5939u}, 0.0f, 0x67FA5939u},
    {"cumbio", 14, {}},
    {"orbitop", 15, {0x4EF41B52u, 0xF257D0FCu, 0xDAF906E0u}},
    {"arenafist", 16, {}},
    {"morbel", 17, {0x13C5C35Cu}, 0.0f, 0x13C5C35Cu},
    {"wingpod", 18, {0xEDA33BA6u, 0x84AA17C2u, 0x9BA6856Bu}, Revenge_Wingpod::kShowHudDelay},
    {"rushcab", 19, {}},
    {"liftbike", 20, {}},
    {"forklift", 21, {}},
    {"plunko", 22, {0x67BDC430u}},
    {"gizmar", 23, {}},
    {"crowd", 24, {}},
    {"marla", 25, {}},
};

// The harbour race with racer 0 (a computer racer, with its models) the
// disc racer under test.
class SpecialMoveRacers : public SpecialMoveHarbour, public ::testing::WithParamInterface<DiscRacer> {
protected:
    SpecialMoveRacers() { firstRacer = GetParam().name; }
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        WithModels(0);
        manager->ActivateRacers();
    }
    // The set-ups of the active items racer 0 has launched; `live` is set
    // when one of them has its "MAIN" collision object on.
    std::set<uint32_t> LaunchedByRacer0(bool* live)
    {
        std::set<uint32_t> setups;
        for (int32_t volume = 0; volume < ItemManager::GetItemSingleListCount(); ++volume)
            for (Item* item = ItemManager::GetDynamicList(volume)->GetFirst(); item != nullptr;
                 item = ItemManager::ItemList::GetNext(item))
                if (item->GetFlag(CollidableBody::kActive) && item->m_pLaunchRacer == &RacerOf(0)) {
                    setups.insert(item->GetSetupObjNameHash());
                    const EmCollisionObject* main = item->FindEmCollisionObjectByNameHash(Hash("MAIN"));
                    *live = *live || (main != nullptr && main->m_bIsActive);
                }
        return setups;
    }
};

// Each disc racer's set-up gives its kind; fired from the special-move
// gadget, its move goes from Prepare through Playing (for at least the
// set-up's shortest active time) back to Idle within the set-up's absolute
// cap, a move that launches items launches one of its own, and a move that
// acts from its animation states fires or swings on the computer's presses.
TEST_P(SpecialMoveRacers, TheMovePlaysThroughOnTheHarbour)
{
    const DiscRacer& disc = GetParam();
    Racer& racer = RacerOf(0);
    ASSERT_EQ(racer.GetRacerSetup()->m_RevengeParams.eType, disc.kind);
    ASSERT_EQ(ManagerOf(0).m_eRevengeMode, kRevengeIdle);
    TTYCapture tty(tty::kGame);
    racer.AddGadgets(Racer::kRevengeGadgetHash, 0, 0.25f, true);
    racer.UseCurrentGadget(0, false, false);
    const float cap = ParamsOf(0).fvRevengeTimeAbsoluteMax.v + 5.0f;
    const int limit = static_cast<int>(cap / GameTime::ms_fLogicTime.v);
    std::set<eRevengeMode_t> modes;
    std::set<uint32_t> launched;
    bool toolLive = false;
    int playing = 0, cutscene = 0;
    for (int step = 0; step < limit; ++step) {
        RaceSteps(1);
        // Each drawn frame moves the racer's clips on, the cut-scene's too.
        racer.m_pRenderComponent->UpdateActiveAnimations();
        modes.insert(ManagerOf(0).m_eRevengeMode);
        playing += ManagerOf(0).m_eRevengeMode == kRevengePlaying ? 1 : 0;
        cutscene += ManagerOf(0).m_eRevengeMode == kRevengeCutscene ? 1 : 0;
        for (uint32_t setup : LaunchedByRacer0(&toolLive))
            launched.insert(setup);
        if (modes.count(kRevengePlaying) != 0 && ManagerOf(0).m_eRevengeMode == kRevengeIdle)
            break;
    }
    const std::string lines = tty.Take();
    EXPECT_NE(lines.find("Special move: racer 0: Prepare\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Special move: racer 0: Playing\n"), std::string::npos) << lines;
    EXPECT_EQ(ManagerOf(0).m_eRevengeMode, kRevengeIdle) << lines;
    EXPECT_GE(static_cast<float>(playing) * GameTime::ms_fLogicTime.v, ParamsOf(0).fRevengeActiveTimeMin.v)
        << "its active phase ran its time";
    EXPECT_GE(static_cast<float>(cutscene) * GameTime::ms_fLogicTime.v, disc.cutsceneOutlasts);
    if (!disc.items.empty()) {
        bool any = false;
        for (uint32_t setup : disc.items)
            any = any || launched.count(setup) != 0;
        EXPECT_TRUE(any) << "no item of its own launched";
    }
    if (disc.fires != 0) {
        EXPECT_EQ(launched.count(disc.fires), 1u) << "never fired";
    }
    if (disc.toolGoesLive) {
        EXPECT_TRUE(toolLive) << "its tool never struck";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SpecialMoveRacers, ::testing::ValuesIn(kDiscRacers),
                         [](const ::testing::TestParamInfo<DiscRacer>& info) { return std::string(info.param.name); });

// Wingpod (racer 0, with its models) seen by the one view's camera.
class WingpodCutscene : public SpecialMoveHarbour {
protected:
    WingpodCutscene() { firstRacer = "wingpod"; }
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        // As start-up: the models' animated cameras join the repository.
        KoCameraManager::InstallHooks();
        WithModels(0);
        manager->ActivateRacers();
        BKTCameraManager::Init();
        BKTCameraManager::AddRacer(&RacerOf(0), 0);
        BKTCameraManager::DoFullScreen();
    }
    void TearDown() override
    {
        BKTCameraManager::Reset();
        SpecialMoveHarbour::TearDown();
        SetCameraHooks({});
    }
};

// The weapon select's cut-scene clip moves the kart's own camera: while
// the clip plays, the racer's view is seen through that camera, which the
// clip keeps above the road; once the move plays, the race camera has the
// view again.
TEST_F(WingpodCutscene, TheCutSceneIsSeenFromTheKartsCameraAboveTheRoad)
{
    Racer& racer = RacerOf(0);
    racer.AddGadgets(Racer::kRevengeGadgetHash, 0, 0.25f, true);
    racer.UseCurrentGadget(0, false, false);
    const uint32_t kartCamera = Hash("wingpod_Camera_0");
    int seen = 0;
    for (int step = 0; step < 1000 && ManagerOf(0).m_eRevengeMode != kRevengePlaying; ++step) {
        RaceSteps(1);
        // Each drawn frame moves the clips on and poses the camera object.
        racer.m_pRenderComponent->UpdateActiveAnimations();
        if (racer.m_pCamera != nullptr && (racer.m_pCamera->m_uFlags & BKTDynamicObject::kEnabled) != 0)
            racer.m_pCamera->PrepareForRendering(KoFloatInVec(1.0f), 0);
        KoCamera* camera = KoCameraManager::GetCurrentCamera(0);
        ASSERT_NE(camera, nullptr);
        if (ManagerOf(0).m_eRevengeMode != kRevengeCutscene || camera->GetInstanceName() != kartCamera)
            continue;
        ++seen;
        camera->PrepareForRendering(KoFloatInVec(1.0f));
        EmCollisionRayCastResult hit;
        ASSERT_TRUE(g_pCollisionWorld->RayCast(hit, camera->m_Position, KoVector3(0.0f, -30.0f, 0.0f), 0x1) &&
                    hit.IsHit())
            << "road under the camera at step " << step;
        EXPECT_GT(camera->m_Position.y - hit.m_vContactPoint.y, 1.0f) << "above the road at step " << step;
        EXPECT_LT((camera->m_Position - racer.m_vPosition).GetLength().v, 10.0f) << "by the kart at step " << step;
    }
    EXPECT_GT(seen, 50) << "the cut-scene is seen through the kart's camera";
    ASSERT_EQ(ManagerOf(0).m_eRevengeMode, kRevengePlaying);
    RaceSteps(1);
    EXPECT_EQ(KoCameraManager::GetCurrentCamera(0), BKTCameraManager::ms_pRacerCameras[0]);
    // The clip blends out over a few steps; then the camera object goes off.
    for (int step = 0; step < 50 && racer.m_pRenderComponent->IsAnimatingCamera(); ++step) {
        RaceSteps(1);
        racer.m_pRenderComponent->UpdateActiveAnimations();
    }
    RaceSteps(1);
    EXPECT_EQ(racer.m_pCamera->m_uFlags & BKTDynamicObject::kEnabled, 0u) << "the camera object goes off";
}

// The height of `p` over the track's surface under it, found from well
// above (the topmost surface: a point under the bridge is under it); none
// where the track has no surface there.
std::optional<float> HeightOverTrack(const KoVector3& p)
{
    constexpr float kAbove = 40.0f;
    EmCollisionRayCastResult hit;
    if (!g_pCollisionWorld->RayCast(hit, p + KoVector3(0.0f, kAbove, 0.0f), KoVector3(0.0f, -2.0f * kAbove, 0.0f),
                                    0x1) ||
        !hit.IsHit())
        return std::nullopt;
    return p.y - hit.m_vContactPoint.y;
}

// The move given again as each one ends, two dozen times round the track:
// the kart and the camera of its view stay above the road through the
// cut-scene and the playing: the rails that carry the kart once the move
// plays set it on the road, and a contact must not pull it back through.
TEST_F(WingpodCutscene, TheMoveNeverTakesTheKartOrItsCameraUnderTheRoad)
{
    Racer& racer = RacerOf(0);
    int moves = 0, checked = 0;
    float lowestKart = 1e9f, lowestCamera = 1e9f;
    for (int step = 0; step < 15000 && moves < 24; ++step) {
        if (ManagerOf(0).m_eRevengeMode <= kRevengeIdle) {
            racer.AddGadgets(Racer::kRevengeGadgetHash, 0, 0.25f, true);
            racer.UseCurrentGadget(0, false, false);
            ++moves;
        }
        RaceSteps(1);
        racer.m_pRenderComponent->UpdateActiveAnimations();
        if (racer.m_pCamera != nullptr && (racer.m_pCamera->m_uFlags & BKTDynamicObject::kEnabled) != 0)
            racer.m_pCamera->PrepareForRendering(KoFloatInVec(1.0f), 0);
        BKTCameraManager::Update();
        KoCamera* camera = KoCameraManager::GetCurrentCamera(0);
        ASSERT_NE(camera, nullptr);
        camera->PrepareForRendering(KoFloatInVec(1.0f));
        const eRevengeMode_t mode = ManagerOf(0).m_eRevengeMode;
        if (mode != kRevengeCutscene && mode != kRevengePlaying)
            continue;
        ++checked;
        if (const std::optional<float> kart = HeightOverTrack(racer.m_vPosition))
            lowestKart = std::min(lowestKart, *kart);
        if (const std::optional<float> view = HeightOverTrack(camera->m_Position))
            lowestCamera = std::min(lowestCamera, *view);
        ASSERT_GT(lowestKart, 0.0f) << "the kart under the road at step " << step << ", move " << moves;
        ASSERT_GT(lowestCamera, 0.5f) << "the camera under the road at step " << step << ", move " << moves;
    }
    EXPECT_EQ(moves, 24);
    EXPECT_GT(checked, 24 * 200) << "each move's cut-scene and playing watched";
}

// A move that puts the kart on rails, given to racer 0 (a computer racer,
// with its models) once the race has run `lead` steps with the game's
// generator seeded `seed`, which sets where on the track the move begins.
struct RailsRide {
    const char* racer;
    uint32_t seed;
    int lead;
};

// Racer 0's ride through its move: where it went while the move played,
// and in the five seconds after.
struct RideLog {
    std::vector<KoVector3> playing;
    std::vector<KoVector3> after;
    float lowest = 1e9f; // of the kart over the road, cut-scene and playing
};

class SpecialMoveRides : public SpecialMoveHarbour, public ::testing::WithParamInterface<RailsRide> {
protected:
    SpecialMoveRides() { firstRacer = GetParam().racer; }
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        WithModels(0);
        manager->ActivateRacers();
    }
    RideLog Ride()
    {
        constexpr int kAfter = 250; // five seconds
        RandGame.initRandMT(GetParam().seed);
        RaceSteps(GetParam().lead);
        Racer& racer = RacerOf(0);
        racer.AddGadgets(Racer::kRevengeGadgetHash, 0, 0.25f, true);
        racer.UseCurrentGadget(0, false, false);
        const int limit = static_cast<int>((ParamsOf(0).fvRevengeTimeAbsoluteMax.v + 5.0f) / GameTime::ms_fLogicTime.v);
        RideLog log;
        for (int step = 0; step < limit + kAfter && static_cast<int>(log.after.size()) < kAfter; ++step) {
            RaceSteps(1);
            racer.m_pRenderComponent->UpdateActiveAnimations();
            const eRevengeMode_t mode = ManagerOf(0).m_eRevengeMode;
            if (mode == kRevengePlaying)
                log.playing.push_back(racer.m_vPosition);
            else if (!log.playing.empty())
                log.after.push_back(racer.m_vPosition);
            if (mode == kRevengeCutscene || mode == kRevengePlaying)
                if (const std::optional<float> height = HeightOverTrack(racer.m_vPosition))
                    log.lowest = std::min(log.lowest, *height);
        }
        return log;
    }
};

float PathLength(const std::vector<KoVector3>& path, size_t from = 0, size_t to = ~size_t{0})
{
    float length = 0.0f;
    for (size_t i = from + 1; i < path.size() && i <= to; ++i)
        length += (path[i] - path[i - 1]).GetLength().v;
    return length;
}

// The rails carry the kart on along the track while the move plays: no
// second of it passes with the kart standing (the weapon select's kart
// stood on the bridge's up-slope, its slide damped away by the contact
// with the road), and the kart drives on once the move is over. It is
// never under the road.
TEST_P(SpecialMoveRides, TheKartDrivesOnThroughTheMoveAndAfterItAboveTheRoad)
{
    constexpr size_t kSecond = 50;
    constexpr float kLeastPerSecond = 10.0f; // metres: the rails run at some 60 to 75
    constexpr float kLeastAfter = 50.0f;     // metres in the five seconds after
    const RideLog log = Ride();
    ASSERT_GT(log.playing.size(), 2 * kSecond) << "the move played";
    ASSERT_EQ(log.after.size(), 250u) << "the move ended";
    for (size_t i = 0; i + kSecond < log.playing.size(); i += kSecond / 2)
        EXPECT_GT(PathLength(log.playing, i, i + kSecond), kLeastPerSecond)
            << "a second of the move from " << i * GameTime::ms_fLogicTime.v << " s, at " << log.playing[i].x << ", "
            << log.playing[i].y << ", " << log.playing[i].z;
    EXPECT_GT(PathLength(log.after), kLeastAfter) << "after the move";
    EXPECT_GT(log.lowest, 0.0f) << "the kart under the road";
}

// Wingpod's weapon select begun at ten places round the track: in each the
// kart stood on the bridge's up-slope while the contact with the road damped
// its slide in every iteration of the solver; at 6, 9 and 10, before the
// rails' placement was where the step began, a contact at the bridge's crest
// pulled the kart under it. Crowd's avatar rush likewise.
INSTANTIATE_TEST_SUITE_P(Seeds, SpecialMoveRides,
                         ::testing::Values(RailsRide{"wingpod", 1, 37}, RailsRide{"wingpod", 2, 74},
                                           RailsRide{"wingpod", 3, 111}, RailsRide{"wingpod", 4, 148},
                                           RailsRide{"wingpod", 5, 185}, RailsRide{"wingpod", 6, 222},
                                           RailsRide{"wingpod", 7, 259}, RailsRide{"wingpod", 8, 296},
                                           RailsRide{"wingpod", 9, 333}, RailsRide{"wingpod", 10, 370},
                                           RailsRide{"crowd", 3, 111}),
                         [](const ::testing::TestParamInfo<RailsRide>& info) {
                             return std::string(info.param.racer) + "_seed" + std::to_string(info.param.seed);
                         });

// Lootzo (racer 0, with its models) fires the blimp bombing as the computer
// does: the passenger rides the blimp and throws bombs from its hand, high
// over the road; each falls and comes to rest on the road under it.
class LootzoBlimp : public SpecialMoveHarbour {
protected:
    LootzoBlimp() { firstRacer = "lootzo"; }
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        // As start-up: the models play their clips through the racers' mixer.
        InstallRacerAnimation({});
        WithModels(0);
        manager->ActivateRacers();
    }
    void TearDown() override
    {
        SpecialMoveHarbour::TearDown();
        RemoveRacerAnimation();
    }
    // The height of `at` over the road under it; negative without road.
    static float OverRoad(const KoVector3& at)
    {
        EmCollisionRayCastResult hit;
        if (!g_pCollisionWorld->RayCast(hit, at + KoVector3(0.0f, 2.0f, 0.0f), KoVector3(0.0f, -40.0f, 0.0f), 0x1) ||
            !hit.IsHit())
            return -1.0f;
        return at.y - hit.m_vContactPoint.y;
    }
};

TEST_F(LootzoBlimp, ThePassengerThrowsBombsThatFallToTheRoad)
{
    DiscItemScripts scripts;
    Racer& racer = RacerOf(0);
    BKTDynamicObject* passenger = racer.m_pRenderComponent->FindObject(RacerRenderComponent::kRevengeModel, 0);
    ASSERT_NE(passenger, nullptr) << "the blimp's passenger";
    racer.AddGadgets(Racer::kRevengeGadgetHash, 0, 0.25f, true);
    racer.UseCurrentGadget(0, false, false);
    struct Bomb {
        float thrownAt;  // its height over the road when thrown
        float lowest;    // the lowest it came, over the road
    };
    std::map<Item*, Bomb> bombs;
    const int limit = static_cast<int>((ParamsOf(0).fvRevengeTimeAbsoluteMax.v + 5.0f) / GameTime::ms_fLogicTime.v);
    for (int step = 0; step < limit; ++step) {
        RaceSteps(1);
        // Each drawn frame poses the passenger, whose hand the bombs leave.
        racer.m_pRenderComponent->UpdateActiveAnimations();
        if ((passenger->m_uFlags & BKTDynamicObject::kEnabled) != 0)
            passenger->PrepareForRendering(KoFloatInVec(1.0f), 0);
        for (int32_t volume = 0; volume < ItemManager::GetItemSingleListCount(); ++volume)
            for (Item* item = ItemManager::GetDynamicList(volume)->GetFirst(); item != nullptr;
                 item = ItemManager::ItemList::GetNext(item)) {
                if (!item->GetFlag(CollidableBody::kActive) || item->m_pLaunchRacer != &racer ||
                    item->GetSetupObjNameHash() != Hash("LootzoBomb"))
                    continue;
                const float height = OverRoad(item->m_vPosition);
                Bomb& bomb = bombs.try_emplace(item, Bomb{height, height}).first->second;
                bomb.lowest = std::min(bomb.lowest, height);
            }
        if (ManagerOf(0).m_eRevengeMode == kRevengeIdle && !bombs.empty())
            break;
    }
    ASSERT_FALSE(bombs.empty()) << "no bomb thrown";
    for (const auto& [item, bomb] : bombs) {
        EXPECT_GT(bomb.thrownAt, 4.0f) << "thrown from the blimp, high over the road";
        EXPECT_GE(bomb.lowest, 0.0f) << "never under the road";
        EXPECT_LT(bomb.lowest, 1.0f) << "fallen to the road";
    }
}

} // namespace
