#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "../../items/ItemHarbour.h"
#include "MissionFixture.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "race/HUDController.h"
#include "ui/objects/CTextureObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffResourceHooks.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/FEMessagePort.h"
#include "items/Item.h"
#include "items/manager/ItemGameServices.h"
#include "items/manager/ItemManager.h"
#include "race/handler/RaceItemServices.h"
#include "collision/body/BKTPhysics.h"
#include "framework/MessageManager.h"
#include "progress/missions/chase/BombTagPlugin.h"
#include "progress/missions/battle/BossBattlePlugin.h"
#include "progress/missions/party/CarSoccerPlugin.h"
#include "progress/missions/chase/CTFPlugin.h"
#include "progress/missions/chase/CatAndMousePlugin.h"
#include "progress/missions/GenericPlugin.h"
#include "progress/missions/chase/KingOfTheHillPlugin.h"
#include "progress/missions/party/MusicalParkingPlugin.h"
#include "progress/missions/party/ObjectGrabPlugin.h"
#include "progress/missions/battle/RevengeControlPlugin.h"
#include "progress/missions/party/TreasureShuntPlugin.h"
#include "progress/missions/chase/ZoneAttackPlugin.h"
#include "race/MissionMessageType.h"
#include "racer/RacerControlBase.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/nav/NavData.h"
#include "vehicle/Vehicle.h"

namespace {

using Viff::NavData::NavTrackMarker;

// The instructions posted to the HUD script: their text hashes.
std::vector<uint32_t> s_zoneNotices;
bool ZoneRecordPost(uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value)
{
    if (target == Hash("hud") && message == Hash("HUD_MISSION_INSTRUCTION"))
        s_zoneNotices.push_back(VrnScriptVMArrayTypeHandler::Get(value, 0)->get<uint32_t>());
    return true;
}

size_t Count(const std::vector<uint32_t>& notices, const char* text)
{
    return static_cast<size_t>(std::count(notices.begin(), notices.end(), Hash(text)));
}

// The zone, ball and tag kinds on the harbour, with the item layer
// installed as start-up installs it, so the track's own zone, goal and
// cheese locators are placed; the HUD's instructions are recorded.
class ZoneKinds : public MissionFixture {
protected:
    void SetUp() override
    {
        InstallItemGameServices();
        MissionFixture::SetUp();
        s_zoneNotices.clear();
        FEMessagePort::Connect(ZoneRecordPost);
    }
    void TearDown() override
    {
        FEMessagePort::Disconnect();
        RaceHandler::SetTimeLimit(0);
        m_items.clear();
        manager->CleanupRace(false);
        MissionFixture::TearDown();
        RemoveItemGameServices();
    }
    // StartKind with these kinds' grades.
    template <class Plugin>
    Plugin& Start(ScoreType_t type, MissionPlugin_Type plugin, uint32_t racers, const char* blindData = nullptr,
                  std::initializer_list<const char*> loads = {})
    {
        UseRanks({600, 500, 400, 300, 200, 100, 0});
        return StartKind<Plugin>(type, plugin, racers, blindData, loads);
    }
    // A still item of the set-up `setup` made by the test.
    Item& MakeItem(const char* setup)
    {
        m_items.push_back(std::make_unique<Item>());
        m_items.back()->m_pSetupObject = SetupManager::FindItemSetup(SetupManager::NameHash(setup));
        EXPECT_NE(m_items.back()->m_pSetupObject, nullptr) << setup;
        return *m_items.back();
    }
    void Bump(uint32_t a, uint32_t b, float strength = 2.0f)
    {
        ASSERT_TRUE(PostPair(RacerToRacerCollision, &TheRacer(a), &TheRacer(b), strength));
    }
    void Steps(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            UpdateMission();
    }
    // Racer `racer` drives into `item`, as the collision world reports it.
    void Touch(Item& item, uint32_t racer)
    {
        const KoVector3 zero(0.0f, 0.0f, 0.0f);
        EmCollisionResult unread;
        item.CollisionDetected(item.m_EmCollisionObjectList.GetFirst(),
                               TheRacer(racer).m_EmCollisionObjectList.GetFirst(), zero, zero, unread);
    }
    // A rocket racer `racer` fires strikes `item`, as the collision world
    // reports it; the rocket is answered.
    Item* Strike(Item& item, uint32_t racer)
    {
        const KoMatrix44 at = TheRacer(racer).GetWorldTransform();
        Item* rocket = ItemManager::LaunchNewDynamicItem(Hash("Rocket_Standard"), &at, &TheRacer(racer), 0.5f);
        EXPECT_NE(rocket, nullptr);
        if (rocket == nullptr)
            return nullptr;
        const KoVector3 zero(0.0f, 0.0f, 0.0f);
        EmCollisionResult unread;
        item.CollisionDetected(item.m_EmCollisionObjectList.GetFirst(), rocket->m_EmCollisionObjectList.GetFirst(),
                               zero, zero, unread);
        return rocket;
    }
    // The first active item of the set-up `setup`.
    static Item* ActiveItemOf(const char* setup)
    {
        Item* found[1] = {};
        return ItemManager::FindAllItemsBySetupHash(SetupManager::NameHash(setup), found, 1, true) == 1 ? found[0]
                                                                                                      : nullptr;
    }
    // A logic and physics step as the race runs it, with `driver` under
    // way; the mission's update ends it.
    void DriveStep(Racer& driver)
    {
        ++GameTime::ms_uiFrameCount;
        ++GameTime::ms_uiLogicFrameCount;
        MessageManager::Update();
        driver.Think();
        driver.UpdateLogicAlways();
        RaceItemServices::Get().UpdateLogic();
        driver.DoPhysicsUpdate();
        RaceItemServices::Get().DoPhysicsUpdate();
        g_pCollisionWorld->Update();
        BKTPhysics::SolveConstraints(&g_pCollisionWorld->GetResults());
        const int32_t volumes[1] = {-1};
        driver.PostPhysicsUpdate(1, volumes);
        RaceItemServices::Get().PostPhysicsUpdate(1, volumes);
        TheMission().UpdateMissionLogic();
    }
    static float Score(uint32_t racer) { return Rule().fScore[racer]; }
    static eRank RankOf(uint32_t racer) { return static_cast<eRank>(Info(racer).m_uMissionRank); }
    static uint32_t StaticItemsOf(const char* setup)
    {
        Item* found[32];
        return ItemManager::FindAllItemsBySetupHash(Hash(setup), found, 32, false);
    }

    std::vector<std::unique_ptr<Item>> m_items;
};

// --- king of the hill -----------------------------------------------------------------

class KingOfTheHill : public ZoneKinds {
protected:
    // Racers `parked` report the live zone this step.
    void Park(std::initializer_list<uint32_t> parked)
    {
        for (uint32_t id : parked)
            ASSERT_TRUE(PostPair(ZoneEntered, &TheRacer(id), m_koth->m_pCurrentZone));
        UpdateMission();
    }
    // The plugin set up again under a race time limit of `seconds`.
    void Restart(uint32_t seconds)
    {
        RaceHandler::SetTimeLimit(static_cast<int32_t>(seconds));
        m_koth->DestructState();
        m_koth->InitState();
    }
    void StartKOTH(uint32_t racers = 3)
    {
        m_koth = &Start<KingOfTheHillPlugin>(kScoreType_KingOfTheHill, eKingOfTheHill_Plugin, racers, nullptr,
                                             {"KOTHZone"});
        ASSERT_NE(m_koth, nullptr);
        Restart(150);
    }
    KingOfTheHillPlugin* m_koth = nullptr;
};

TEST_F(KingOfTheHill, TheTrackZonesAreLaidAndOnlyTheLiveOneShows)
{
    ASSERT_NO_FATAL_FAILURE(StartKOTH());
    for (uint32_t zone = 0; zone < KingOfTheHillPlugin::kNumZones; ++zone) {
        Item* item = ItemManager::GetItemsFromLocatorGroupByIndex(KingOfTheHillPlugin::ZoneGroup(zone), 0);
        ASSERT_NE(item, nullptr) << zone;
        EXPECT_EQ(item->GetFlag(CollidableBody::kActive), zone == static_cast<uint32_t>(m_koth->iZoneOn)) << zone;
    }
    EXPECT_EQ(m_koth->m_pCurrentZone,
              ItemManager::GetItemsFromLocatorGroupByIndex(KingOfTheHillPlugin::ZoneGroup(m_koth->iZoneOn), 0));
    EXPECT_FLOAT_EQ(m_koth->fZoneDuration, 30.0f);
    EXPECT_FLOAT_EQ(TheRacer(2).m_fInfiniteGadgetReuseTime, Mission::ms_fInfiniteRefireRate);
}

// Through the disc's own mission scene: the view's pointer wears the crown
// and, with the live zone behind the camera and so off the screen, stands
// on the screen's edge turned toward it; with the zone to the right it
// moves to point there.
TEST_F(KingOfTheHill, ThePointerWithTheCrownShowsTheWayToAZoneOffTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(StartKOTH());
    constexpr const char* kHudPackage = "Resource/VornToolResources/HUD";
    const VornToolSetHooks hooks = ViffResourceHooks();
    SetVornToolSetHooks(hooks);
    static const bool registered = (hooks.registerHandlers(), hooks.registerTextureHandler(), true);
    (void)registered;
    ResourceManager::s_pResourceManager->LoadCompressedVornToolResource(kHudPackage);
    ResourceManager::s_pResourceManager->WaitLoad(kHudPackage);
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("MISION_HUD"), true, 0));
    RacerCamera camera;
    BKTCameraManager::ms_pRacerCameras[0] = &camera;
    const uint32_t players = BKTCameraManager::ms_uNumPlayers, views = KoCameraManager::ms_uNumViews;
    BKTCameraManager::ms_uNumPlayers = KoCameraManager::ms_uNumViews = 1;
    HUDController* controller = manager->GetHudController();
    ASSERT_NE(controller, nullptr);
    controller->InitaliseHUD();
    {
        TTYCapture capture(tty::kScript);
        m_koth->SetupHudControllerObjects(0);
        EXPECT_EQ(capture.Take().find("no pointer"), std::string::npos) << "the disc's scene has the pointer";
    }
    const uint32_t group = Hash("MISION_HUD\\MISSION_POINTER_1P_1P");
    const CTextureObject* head = g_object_manager.GetTextureObject(Hash("MISION_HUD\\MISSONS_ARROW_HEAD_1P_1P"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->ptextureobjectdata->texture_hash, Hash("Map_head_Crown.tga"));
    ASSERT_EQ(m_koth->m_hudArrows[0][0].m_pCollidableBody, m_koth->m_pCurrentZone);

    // The zone 30 m behind the camera, then 30 m to its right.
    camera.BringUpToDate();
    const KoVector3 zone = m_koth->m_pCurrentZone->m_vPosition;
    const KoVector3 forward = camera.GetForwards();
    const KoVector3 right = forward.CrossProduct(KoVector3(0.0f, 1.0f, 0.0f)) * -1.0f;
    float rotations[2] = {};
    for (int i = 0; i < 2; ++i) {
        camera.m_Position = zone + (i == 0 ? forward : right * -1.0f) * 30.0f;
        camera.m_Dirty = true;
        m_koth->UpdateHUD(0);
        ASSERT_TRUE(g_scene_manager.IsObjectVisible(group)) << i;
        const CurrentKeyFrameState* state = g_scene_manager.GetObjectState(group);
        float x = 0.0f, y = 0.0f;
        uint32_t flags = 0;
        HUDController::GetScreenPosition(&camera, zone, x, y, flags);
        const HudArrowPlacement expected = MissionPluginArenaBase::PlaceArrow(x, y, 0, 1);
        EXPECT_TRUE(x == 0.0f || x == 1.0f || y == 0.0f || y == 1.0f) << "on the edge: " << x << ", " << y;
        EXPECT_NEAR(state->KeyframeData.y, expected.y, 1e-4f) << i;
        EXPECT_NEAR(state->KeyframeData.rotation, expected.rotation, 1e-4f) << i;
        rotations[i] = state->KeyframeData.rotation;
    }
    EXPECT_GT(std::fabs(rotations[0] - rotations[1]), 0.5f) << "it turns as the zone moves round";

    g_scene_manager.KillScene(Hash("MISION_HUD"));
    ResourceManager::s_pResourceManager->UnloadResource(kHudPackage);
    SetVornToolSetHooks({});
    BKTCameraManager::ms_pRacerCameras[0] = nullptr;
    BKTCameraManager::ms_uNumPlayers = players;
    KoCameraManager::ms_uNumViews = views;
}

TEST_F(KingOfTheHill, OnlyARacerParkedAloneScoresAndTheCaptureIsAnnouncedOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartKOTH());
    const float step = GameTime::ms_fLogicTime.v;
    ASSERT_NO_FATAL_FAILURE(Park({}));
    ASSERT_NO_FATAL_FAILURE(Park({1}));
    ASSERT_NO_FATAL_FAILURE(Park({1}));
    ASSERT_NO_FATAL_FAILURE(Park({1}));
    // The score counts the racers parked in the step before, as the first
    // racer's rule call reads them.
    EXPECT_NEAR(Score(1), 2.0f * 100.0f * step, 1e-4f);
    EXPECT_EQ(Count(s_zoneNotices, "ZONE_CAPTURED"), 1u);
    EXPECT_EQ(m_koth->GetRacerState(&TheRacer(1)), KingOfTheHillPlugin::eKOTHState_Parked);
    EXPECT_EQ(m_koth->GetRacerState(&TheRacer(0)), KingOfTheHillPlugin::eKOTHState_NotParked);

    const float alone = Score(1);
    ASSERT_NO_FATAL_FAILURE(Park({1, 2}));
    ASSERT_NO_FATAL_FAILURE(Park({1, 2}));
    ASSERT_NO_FATAL_FAILURE(Park({}));
    EXPECT_NEAR(Score(1), alone + 100.0f * step, 1e-4f) << "the step the other arrived in still counts";
    EXPECT_FLOAT_EQ(Score(2), 0.0f);
    EXPECT_EQ(Count(s_zoneNotices, "ZONE_CONFLICTED"), 1u);
    const float shared = Score(1);
    ASSERT_NO_FATAL_FAILURE(Park({}));
    EXPECT_FLOAT_EQ(Score(1), shared) << "nobody parked";

    Rule().SetScore(static_cast<uint8_t>(1), 450.0f);
    ASSERT_NO_FATAL_FAILURE(Park({1}));
    EXPECT_EQ(RankOf(1), RANK_A);
    EXPECT_EQ(RankOf(0), RANK_E);
}

// The live zone's pad reports the racers on it through its trigger, on
// every step they stay; a hidden zone's trigger is off.
TEST_F(KingOfTheHill, ARacerOnTheLivePadIsParkedThereEveryStep)
{
    ASSERT_NO_FATAL_FAILURE(StartKOTH());
    const Item& live = *m_koth->m_pCurrentZone;
    const Item& hidden = *ItemManager::GetItemsFromLocatorGroupByIndex(
        KingOfTheHillPlugin::ZoneGroup(KingOfTheHillPlugin::OtherZone(static_cast<uint32_t>(m_koth->iZoneOn))), 0);
    const float step = GameTime::ms_fLogicTime.v;
    for (int i = 0; i < 4; ++i) {
        StandOn(1, live);
        StandOn(2, hidden);
        UpdateMission();
        EXPECT_EQ(m_koth->GetRacerState(&TheRacer(1)), KingOfTheHillPlugin::eKOTHState_Parked) << i;
        EXPECT_EQ(m_koth->GetRacerState(&TheRacer(2)), KingOfTheHillPlugin::eKOTHState_NotParked) << i;
    }
    EXPECT_NEAR(Score(1), 3.0f * 100.0f * step, 1e-4f) << "alone on the pad from the second step";
    EXPECT_EQ(Count(s_zoneNotices, "ZONE_CAPTURED"), 1u);
    // Off the pad: no longer parked.
    StandOn(1, live, 10.0f);
    UpdateMission();
    UpdateMission();
    EXPECT_EQ(m_koth->GetRacerState(&TheRacer(1)), KingOfTheHillPlugin::eKOTHState_NotParked);
}

TEST_F(KingOfTheHill, ADrawOfTheLiveZoneAgainTakesAnother)
{
    for (const auto& [zone, other] : {std::pair{0u, 1u}, std::pair{1u, 2u}, std::pair{2u, 3u}, std::pair{3u, 2u}})
        EXPECT_EQ(KingOfTheHillPlugin::OtherZone(zone), other) << zone;
    ASSERT_NO_FATAL_FAILURE(StartKOTH());
    for (int move = 0; move < 40; ++move) {
        const int before = m_koth->iZoneOn;
        m_koth->fPlayTime = 0.0f;
        UpdateMission();
        EXPECT_NE(m_koth->iZoneOn, before) << move;
    }
}

TEST_F(KingOfTheHill, A150SecondLimitMovesTheZoneEvery30SecondsWithOneWarningEach)
{
    ASSERT_NO_FATAL_FAILURE(StartKOTH());
    std::vector<uint32_t> changes;
    std::vector<uint32_t> warnings;
    for (uint32_t step = 1; step <= 3200; ++step) {
        s_zoneNotices.clear();
        UpdateMission();
        if (Count(s_zoneNotices, "ZONE_CHANGED") != 0)
            changes.push_back(step);
        if (Count(s_zoneNotices, "ZONE_CHANGE_INCOMING") != 0)
            warnings.push_back(step);
    }
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(static_cast<float>(changes[1] - changes[0]), 1501.0f, 2.0f) << "30 s and the moving step";
    EXPECT_NEAR(static_cast<float>(changes[0]), 1501.0f, 2.0f);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NEAR(static_cast<float>(changes[0] - warnings[0]), 251.0f, 2.0f) << "5 s before";

    // Less than 7 s of the race left: no warning.
    RaceHandler::SetTimeLimit(6);
    m_koth->fPlayTime = 5.01f;
    s_zoneNotices.clear();
    UpdateMission();
    EXPECT_EQ(Count(s_zoneNotices, "ZONE_CHANGE_INCOMING"), 0u);
}

// A set-up without a time limit (0, or a negative one from a script, which
// the race takes as none) would never end and move the zone every step:
// the kind's 150 s stand in, and the log says so.
TEST_F(KingOfTheHill, ANoTimeLimitFallsBackTo150SecondsWithALogLine)
{
    ASSERT_NO_FATAL_FAILURE(StartKOTH());
    for (const int32_t limit : {0, -30}) {
        SCOPED_TRACE(limit);
        TTYCapture tty(tty::kGame);
        Restart(static_cast<uint32_t>(limit));
        const std::string said = tty.Take();
        EXPECT_NE(said.find("King of the hill: no time limit, 150 s instead\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("SetTimeLimit: -30 s, taken as no limit\n") != std::string::npos, limit < 0) << said;
        EXPECT_EQ(RaceHandler::GetTimeLimit(), 150u);
        EXPECT_FLOAT_EQ(m_koth->fZoneDuration, 30.0f);
        s_zoneNotices.clear();
        for (int step = 0; step < 10; ++step)
            UpdateMission();
        EXPECT_EQ(Count(s_zoneNotices, "ZONE_CHANGED"), 0u) << "the zone stays put";
    }
}

// --- zone attack ----------------------------------------------------------------------

class ZoneAttack : public ZoneKinds {
protected:
    void StartZones()
    {
        m_zones = &Start<ZoneAttackPlugin>(kScoreType_ZoneContest, eZoneAttack_Plugin, 2);
        ASSERT_NE(m_zones, nullptr);
        // The racer stays on racing line 0 wherever the test puts it.
        NavRacingLineTracker& tracker = TheRacer(0).m_pControl->m_RacingLineTracker;
        tracker.SetFixedRacingLine(Viff::NavData::Navigation::s_pNavigation->m_aRacingLines.get());
    }
    // Racer 0 on the south quay at (x, z), then a mission step.
    void DriveAt(float x, float z, uint32_t steps = 1)
    {
        Racer& racer = TheRacer(0);
        racer.m_vPosition = KoVector3(x, 0.0f, z);
        for (uint32_t i = 0; i < steps; ++i) {
            racer.m_pControl->m_RacingLineTracker.UpdatePosition(racer.m_vPosition);
            UpdateMission();
        }
    }
    ZoneAttackPlugin* m_zones = nullptr;
};

TEST_F(ZoneAttack, StripsLieSideBySideAcrossTheRacingLine)
{
    ASSERT_NO_FATAL_FAILURE(StartZones());
    ASSERT_EQ(m_zones->m_iNumZones, 4) << "added once, whoever's start-up";
    const ZoneAttackPlugin::ZoneColorData& zone = m_zones->m_Zones[0];
    ASSERT_EQ(zone.num_colors, 2);
    EXPECT_EQ(zone.num_edges, 3);
    // The south quay is 14 m wide with its racing line in the middle: the
    // middle edge lies on it and the strips are 10 m wide.
    const ZoneAttackPlugin::ColorStripEdgeLimits& at = zone.pEdges[1]; // segment 6
    EXPECT_NEAR(at.across_seg[1], 0.5f, 1e-3f);
    EXPECT_NEAR(at.across_seg[1] - at.across_seg[0], 10.0f / 14.0f, 1e-3f);
    EXPECT_NEAR(at.across_seg[2] - at.across_seg[1], 10.0f / 14.0f, 1e-3f);
    EXPECT_NEAR(at.through_seg[0], 0.5f, 1e-3f);
    // The harbour's lap has 36 segments: the later stretches have no edges.
    EXPECT_FLOAT_EQ(m_zones->m_Zones[2].pEdges[0].across_seg[2], 0.0f);

    // A stretch ending before it starts, and a 17th, are dropped.
    m_zones->AddZone(10, 9, 10.0f, ZoneAttackPlugin::eZoneColor_Red, ZoneAttackPlugin::eZoneColor_Red,
                     ZoneAttackPlugin::eZoneColor_None, ZoneAttackPlugin::eZoneColor_None);
    EXPECT_EQ(m_zones->m_iNumZones, 4);
    for (int i = 0; i < 14; ++i)
        m_zones->AddZone(1, 2, 10.0f, ZoneAttackPlugin::eZoneColor_Red, ZoneAttackPlugin::eZoneColor_Red,
                         ZoneAttackPlugin::eZoneColor_None, ZoneAttackPlugin::eZoneColor_None);
    EXPECT_EQ(m_zones->m_iNumZones, 16);
}

TEST_F(ZoneAttack, TheTargetStripScoresAnotherCostsAndTheScoreShowsNoLowerThanZero)
{
    ASSERT_NO_FATAL_FAILURE(StartZones());
    // 40 m before the red stretch: its instruction arms it.
    ASSERT_NO_FATAL_FAILURE(DriveAt(-40.0f, -62.0f));
    EXPECT_EQ(Count(s_zoneNotices, "DRIVE_THRU_RED"), 1u);
    EXPECT_EQ(m_zones->GetCurrentZoneTargetColor(0), ZoneAttackPlugin::eZoneColor_Red);
    EXPECT_FLOAT_EQ(Score(0), 0.0f);
    // Red is the left strip, heading east.
    ASSERT_NO_FATAL_FAILURE(DriveAt(20.0f, -64.0f, 10));
    EXPECT_EQ(m_zones->GetCurrentZoneColor(0), ZoneAttackPlugin::eZoneColor_Red);
    EXPECT_FLOAT_EQ(Score(0), 10.0f);
    // Blue for four steps, then off every strip: blue still counts until
    // 30 steps after it was entered.
    ASSERT_NO_FATAL_FAILURE(DriveAt(20.0f, -56.0f, 4));
    EXPECT_FLOAT_EQ(Score(0), 8.0f);
    ASSERT_NO_FATAL_FAILURE(DriveAt(-40.0f, -60.0f, 40));
    EXPECT_EQ(m_zones->GetCurrentZoneColor(0), ZoneAttackPlugin::eZoneColor_None);
    EXPECT_FLOAT_EQ(Rule().fWorkScore[0], 10.0f - 0.5f * 31.0f);
    EXPECT_FLOAT_EQ(Score(0), 0.0f);
    // The working score first climbs back above zero.
    ASSERT_NO_FATAL_FAILURE(DriveAt(20.0f, -64.0f, 6));
    EXPECT_FLOAT_EQ(Score(0), 0.5f);
    // In the air, neither way.
    Vehicle& vehicle = *TheRacer(0).m_pVehicle;
    vehicle.m_bOnGround = false;
    vehicle.m_fPredictedTimeToLand = KoFloatInVec(1.0f);
    ASSERT_NO_FATAL_FAILURE(DriveAt(20.0f, -64.0f, 3));
    ASSERT_NO_FATAL_FAILURE(DriveAt(20.0f, -56.0f, 3));
    EXPECT_FLOAT_EQ(Score(0), 0.5f);
}

// --- car soccer -----------------------------------------------------------------------

class CarSoccer : public ZoneKinds {
protected:
    void StartSoccer(const char* blindData = "10 0.5 0.6 0.4")
    {
        m_soccer = &Start<CarSoccerPlugin>(kScoreType_CarSoccer, eCarSoccer_Plugin, 3, blindData, {"Ball", "Goal"});
        ASSERT_NE(m_soccer, nullptr);
        m_goal = ItemManager::GetItemsFromLocatorGroupByIndex(Hash("MISSION1_CarSoccer"), 0);
        ASSERT_NE(m_goal, nullptr);
    }
    void Touch(uint32_t racer)
    {
        ASSERT_TRUE(PostPair(RacerToBallCollision, &TheRacer(racer), m_soccer->m_lpBall));
        UpdateMission();
    }
    void Goal(float value)
    {
        ASSERT_TRUE(PostPair(GateHit, m_goal, m_soccer->m_lpBall, value));
        UpdateMission();
    }
    CarSoccerPlugin* m_soccer = nullptr;
    Item* m_goal = nullptr;
};

TEST_F(CarSoccer, TheBallTakesItsMakeFromTheMissionAndStartsAtTheStartLine)
{
    ASSERT_NO_FATAL_FAILURE(StartSoccer());
    const ItemSetup* ball = SetupManager::FindItemSetup(Hash("Ball"));
    ASSERT_NE(ball, nullptr);
    EXPECT_FLOAT_EQ(ball->m_fMass.v, 10.0f);
    EXPECT_FLOAT_EQ(ball->m_fDynamicFriction.v, 0.5f);
    EXPECT_FLOAT_EQ(ball->m_fStaticFriction.v, 0.6f);
    EXPECT_FLOAT_EQ(ball->m_fRestitution.v, 0.4f);
    ASSERT_NE(m_soccer->m_lpBall, nullptr);
    const NavTrackMarker* start = Viff::NavData::Navigation::s_pNavigation->FindTrackMarker(NavTrackMarker::START_LINE);
    ASSERT_NE(start, nullptr);
    const KoVector3 d = m_soccer->vBallOrigin - start->m_vPos.Get();
    EXPECT_LT(d.x * d.x + d.z * d.z, 1.0f) << "on the racing line at the start line";
    EXPECT_EQ(m_soccer->iSoccerDataSize, 3);
}

TEST_F(CarSoccer, AGoalSetsTheScoreOfTheOnlyRacerOnTheBallAndPutsTheBallBack)
{
    ASSERT_NO_FATAL_FAILURE(StartSoccer());
    ASSERT_NO_FATAL_FAILURE(Touch(0));
    ASSERT_NO_FATAL_FAILURE(Touch(1));
    m_soccer->m_lpBall->SetPosition(m_soccer->vBallOrigin + KoVector3(5.0f, 0.0f, 0.0f));
    m_soccer->m_lpBall->m_vLinearVelocity = KoVector3(3.0f, 0.0f, 0.0f);
    ASSERT_NO_FATAL_FAILURE(Goal(300.0f));
    EXPECT_FLOAT_EQ(Score(1), 300.0f);
    EXPECT_FLOAT_EQ(Score(0), 0.0f);
    EXPECT_EQ(Count(s_zoneNotices, "GOAL"), 1u) << "the rule and the plugin see the goal; one scores";
    const KoVector3 off = m_soccer->m_lpBall->m_vPosition - m_soccer->vBallOrigin;
    EXPECT_FLOAT_EQ(off.GetLengthSquared().v, 0.0f);
    EXPECT_FLOAT_EQ(m_soccer->m_lpBall->m_vLinearVelocity.GetLengthSquared().v, 0.0f);
    EXPECT_EQ(RankOf(1), RANK_B);

    // Nobody on the ball: nothing scores. The next goal sets, not adds.
    ASSERT_NO_FATAL_FAILURE(Goal(50.0f));
    EXPECT_FLOAT_EQ(Score(1), 300.0f);
    ASSERT_NO_FATAL_FAILURE(Touch(1));
    ASSERT_NO_FATAL_FAILURE(Goal(150.0f));
    EXPECT_FLOAT_EQ(Score(1), 150.0f);
    EXPECT_EQ(RankOf(1), RANK_D);

    // The racer pushing the ball in touches it in the step of the goal too:
    // the goal, read for each racer and by the plugin, scores once.
    ASSERT_NO_FATAL_FAILURE(Touch(1));
    ASSERT_TRUE(PostPair(GateHit, m_goal, m_soccer->m_lpBall, 300.0f));
    ASSERT_TRUE(PostPair(RacerToBallCollision, &TheRacer(1), m_soccer->m_lpBall));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(1), 300.0f);
    EXPECT_EQ(Count(s_zoneNotices, "GOAL"), 3u) << "one for each of the three goals scored";
}

// The sample ball's script reports the racer that touches it, which then
// has the ball when a goal is scored.
TEST_F(CarSoccer, TheSampleBallGivesItselfToTheRacerThatTouchesIt)
{
    DiscItemScripts scripts;
    ASSERT_NO_FATAL_FAILURE(StartSoccer());
    Item& ball = *m_soccer->m_lpBall;
    EmCollisionResult unread;
    const KoVector3 zero(0.0f, 0.0f, 0.0f);
    ball.CollisionDetected(ball.m_EmCollisionObjectList.GetFirst(), TheRacer(2).m_EmCollisionObjectList.GetFirst(),
                           zero, zero, unread);
    UpdateMission();
    ASSERT_NO_FATAL_FAILURE(Goal(300.0f));
    EXPECT_FLOAT_EQ(Score(2), 300.0f);
    EXPECT_FLOAT_EQ(Score(0), 0.0f);
}

// The sample goal's mouth meets the ball and not the racers: the ball in
// it scores for the racer on the ball, and the goal is ready again once the
// mission has put the ball back.
TEST_F(CarSoccer, TheSampleGoalScoresWhenTheBallPassesThroughIt)
{
    DiscItemScripts scripts;
    ASSERT_NO_FATAL_FAILURE(StartSoccer());
    Item& ball = *m_soccer->m_lpBall;
    EmCollisionObject* mouth = m_goal->FindEmCollisionObjectByNameHash(Hash("TRIGGER"));
    ASSERT_NE(mouth, nullptr);
    EmCollisionObject* leather = ball.m_EmCollisionObjectList.GetFirst();
    EmCollisionObject* hull = TheRacer(1).m_EmCollisionObjectList.GetFirst();
    ball.SetFlag(CollidableBody::kAtRest, false);
    EXPECT_TRUE(g_pCollisionWorld->CanObjectsCollide(mouth, leather));
    EXPECT_FALSE(g_pCollisionWorld->CanObjectsCollide(mouth, hull));

    ASSERT_NO_FATAL_FAILURE(Touch(1));
    ball.SetPosition(m_goal->m_vPosition);
    EmCollisionResult unread;
    const KoVector3 zero(0.0f, 0.0f, 0.0f);
    m_goal->CollisionDetected(mouth, hull, zero, zero, unread);
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(1), 0.0f) << "a racer in the mouth is no goal";
    m_goal->CollisionDetected(mouth, leather, zero, zero, unread);
    EXPECT_FALSE(mouth->m_bIsActive) << "off until the ball is back";
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(1), 100.0f);
    EXPECT_EQ(Count(s_zoneNotices, "GOAL"), 1u);
    EXPECT_FLOAT_EQ((ball.m_vPosition - m_soccer->vBallOrigin).GetLengthSquared().v, 0.0f);
    EXPECT_TRUE(mouth->m_bIsActive);
}

// A racer driven at the ball knocks it on: the ball rolls ahead of it,
// slowing as it goes, and sent through the goal's mouth it scores for that
// racer and goes back to its start.
TEST_F(CarSoccer, ARacerDrivesTheBallIntoTheGoal)
{
    DiscItemScripts scripts;
    ASSERT_NO_FATAL_FAILURE(StartSoccer());
    manager->ActivateRacers();
    Item& ball = *m_soccer->m_lpBall;
    Racer& striker = TheRacer(1);
    // Straight at the mouth, along the goal's own forward.
    const KoVector4& forward = m_goal->GetWorldTransform().GetRowZ();
    KoVector3 through(forward.x, 0.0f, forward.z);
    through = through / through.GetLength();
    const auto kick = [&](const KoVector3& from, const KoVector3& towards) {
        ball.SetPosition(from);
        ball.m_vOldPosition = from;
        ball.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        striker.SetPosition(from - towards * 3.0f + KoVector3(0.0f, 0.5f, 0.0f));
        striker.m_vOldPosition = striker.m_vPosition;
        striker.m_vLinearVelocity = towards * 20.0f;
    };
    const auto step = [&] { DriveStep(striker); };

    // From its start towards the goal, which is far off: knocked ahead,
    // then slowing.
    const KoVector3 open = ball.m_vPosition;
    KoVector3 along = m_goal->m_vPosition - open;
    along.y = 0.0f;
    along = along / along.GetLength();
    kick(open, along);
    float fastest = 0.0f;
    for (int i = 0; i < 20; ++i) {
        step();
        fastest = std::max(fastest, ball.m_vLinearVelocity.GetLength().v);
    }
    const float ahead = (ball.m_vPosition - open).DotProduct(along).v;
    EXPECT_GT(ahead, 3.0f) << "knocked on ahead of the racer";
    EXPECT_GT(fastest, 10.0f);
    for (int i = 0; i < 20; ++i)
        step();
    EXPECT_LT(ball.m_vLinearVelocity.GetLength().v, fastest) << "friction slows it";

    // At the goal: the striker takes the ball and puts it through.
    ASSERT_FLOAT_EQ(Score(1), 0.0f);
    kick(m_goal->m_vPosition - through * 8.0f, through);
    for (int i = 0; i < 100 && Score(1) == 0.0f; ++i)
        step();
    EXPECT_FLOAT_EQ(Score(1), 100.0f) << "the sample goal's value";
    EXPECT_EQ(Count(s_zoneNotices, "GOAL"), 1u);
    EXPECT_LT((ball.m_vPosition - m_soccer->vBallOrigin).GetLength().v, 1.0f) << "back at its start";
}

TEST_F(CarSoccer, WithoutFourWordsThereIsNoBallAndNothingHappens)
{
    ASSERT_NO_FATAL_FAILURE(StartSoccer("10 0.5 0.6"));
    EXPECT_EQ(m_soccer->m_lpBall, nullptr);
    ASSERT_TRUE(PostPair(GateHit, m_goal, &TheRacer(0), 100.0f));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 0.0f);
    manager->CleanupRace(false);
}

// A word that is no number the ball can take keeps the ball set-up's own
// value, with a line: the ball still plays.
TEST_F(CarSoccer, AWordThatIsNoNumberForTheBallKeepsTheSetUpsValue)
{
    ASSERT_NO_FATAL_FAILURE(StartSoccer("10 0.5 0.7 0.4"));
    manager->CleanupRace(false);
    TTYCapture tty(tty::kGame);
    ASSERT_NO_FATAL_FAILURE(StartSoccer("20 0.5 heavy 0.4"));
    EXPECT_NE(m_soccer->m_lpBall, nullptr);
    const ItemSetup* setup = SetupManager::FindItemSetup(Hash("Ball"));
    ASSERT_NE(setup, nullptr);
    EXPECT_FLOAT_EQ(setup->m_fMass.v, 20.0f);
    EXPECT_FLOAT_EQ(setup->m_fStaticFriction.v, 0.7f);
    EXPECT_EQ(CountOf(tty.Take(), "BlindData1 word 2 \"heavy\""), 1);
    manager->CleanupRace(false);
}

// --- capture the flag's bases ---------------------------------------------------------

// On the harbour's own bases: the carrier delivers the flag by driving into
// the live base's score zone; another base's zone is off.
TEST_F(ZoneKinds, TheFlagCarrierDeliversAtTheLiveBasesScoreZone)
{
    auto& ctf = Start<CTFPlugin>(kScoreType_CaptureTheFlag, eCTF_Plugin, 2, nullptr, {"CTF_Base"});
    Item& flag = MakeItem("#217b634a");
    ctf.m_pTheFlag = &flag;
    ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(0), &flag));
    UpdateMission();
    ASSERT_EQ(TheMission().lpGetFocusRacer(), &TheRacer(0)) << "carrying the flag";
    const Item* live = ctf.m_pTheBases[ctf.m_uCurrentActiveBase];
    const Item* other = ctf.m_pTheBases[(ctf.m_uCurrentActiveBase + 1) % CTFPlugin::kNumBases];
    ASSERT_NE(live, nullptr);
    ASSERT_NE(other, nullptr);
    StandOn(0, *other);
    UpdateMission();
    EXPECT_EQ(TheMission().lpGetFocusRacer(), &TheRacer(0));
    const float carried = Score(0);
    StandOn(0, *live);
    UpdateMission();
    EXPECT_EQ(TheMission().lpGetFocusRacer(), nullptr);
    EXPECT_NEAR(Score(0) - carried, 500.0f, 0.1f);
}

// The disc's flag, where the mission put it: a racer touching it takes it.
TEST_F(ZoneKinds, TheSampleFlagIsTakenByTheRacerThatTouchesIt)
{
    DiscItemScripts scripts;
    auto& ctf = Start<CTFPlugin>(kScoreType_CaptureTheFlag, eCTF_Plugin, 2, nullptr, {"CTF_Base", "#217b634a"});
    ASSERT_NE(ctf.m_pTheFlag, nullptr);
    Item& flag = *ctf.m_pTheFlag;
    ASSERT_EQ(TheMission().lpGetFocusRacer(), nullptr);
    EmCollisionResult unread;
    const KoVector3 zero(0.0f, 0.0f, 0.0f);
    flag.CollisionDetected(flag.m_EmCollisionObjectList.GetFirst(), TheRacer(1).m_EmCollisionObjectList.GetFirst(),
                           zero, zero, unread);
    UpdateMission();
    EXPECT_EQ(TheMission().lpGetFocusRacer(), &TheRacer(1)) << "carrying the flag";
}

// A kart driving over the disc's flag off its middle meets it: the
// collision world finds their contact (which the race hands on to the flag
// through its events).
TEST_F(ZoneKinds, AKartDrivingOverTheSampleFlagMeetsIt)
{
    DiscItemScripts scripts;
    auto& ctf = Start<CTFPlugin>(kScoreType_CaptureTheFlag, eCTF_Plugin, 2, nullptr, {"CTF_Base", "#217b634a"});
    manager->ActivateRacers();
    ASSERT_NE(ctf.m_pTheFlag, nullptr);
    const Item& flag = *ctf.m_pTheFlag;
    Racer& driver = TheRacer(0);
    const EmCollisionObject* touch = flag.m_EmCollisionObjectList.GetFirst();
    const EmCollisionObject* hull = driver.m_EmCollisionObjectList.GetFirst();
    const auto met = [&] {
        for (uint32_t i = 0; i < EmCollisionWorld::kNumNetFrameCollidingPairs; ++i) {
            const auto& pair = g_pCollisionWorld->GetNetFrameCollidingPair(i);
            if ((pair.pObject1 == touch && pair.pObject2 == hull) || (pair.pObject1 == hull && pair.pObject2 == touch))
                return true;
        }
        return false;
    };
    // Along the quay (the x axis), `across` metres off the flag's line.
    for (const float across : {0.0f, 1.0f, -1.5f}) {
        SCOPED_TRACE(across);
        const KoVector3 along(1.0f, 0.0f, 0.0f);
        driver.SetPosition(flag.m_vPosition - along * 4.0f + KoVector3(0.0f, 0.5f, across));
        driver.m_vOldPosition = driver.m_vPosition;
        driver.m_vLinearVelocity = along * 20.0f;
        bool touched = false;
        for (int i = 0; i < 25 && !touched; ++i) {
            DriveStep(driver);
            touched = met();
        }
        EXPECT_TRUE(touched);
    }
}

// The disc's flag knocked loose is thrown up and comes down on the road,
// where it lies; nobody takes it during the lockout, the first racer to
// touch it after it does.
TEST_F(ZoneKinds, AFlagKnockedLooseLandsOnTheRoadAndIsTakenAgain)
{
    DiscItemScripts scripts;
    auto& ctf = Start<CTFPlugin>(kScoreType_CaptureTheFlag, eCTF_Plugin, 2, nullptr, {"CTF_Base", "#217b634a"});
    manager->ActivateRacers();
    ASSERT_NE(ctf.m_pTheFlag, nullptr);
    Item& flag = *ctf.m_pTheFlag;
    const float road = flag.m_vPosition.y;
    Touch(flag, 0);
    UpdateMission();
    ASSERT_EQ(TheMission().lpGetFocusRacer(), &TheRacer(0));
    ASSERT_TRUE(PostPair(RacerToWeaponCollision, &TheRacer(0), &TheRacer(1)));
    UpdateMission();
    ASSERT_EQ(TheMission().lpGetFocusRacer(), nullptr) << "knocked loose";
    EXPECT_GT(flag.m_vPosition.y, road + 1.0f) << "thrown up from the racer";

    float lowest = flag.m_vPosition.y;
    Touch(flag, 1);
    DriveStep(TheRacer(1));
    EXPECT_EQ(TheMission().lpGetFocusRacer(), nullptr) << "not while the lockout runs";
    for (int i = 0; i < 150; ++i) {
        DriveStep(TheRacer(1));
        lowest = std::min(lowest, flag.m_vPosition.y);
    }
    EXPECT_TRUE(flag.GetFlag(CollidableBody::kActive));
    EXPECT_GT(lowest, road - 0.5f) << "never sinks through the road";
    EXPECT_NEAR(flag.m_vPosition.y, road, 0.5f) << "lies on the road";
    Touch(flag, 1);
    UpdateMission();
    EXPECT_EQ(TheMission().lpGetFocusRacer(), &TheRacer(1)) << "taken again where it lies";
}

// --- the collector's pick-ups ---------------------------------------------------------

// The collector as the sample sheet gives it, on the harbour's own rings,
// fruit and pots: each one a racer drives through scores its worth to that
// racer once, and goes until it respawns.
TEST_F(ZoneKinds, TheSamplePickUpsAreCollectedByTheRacerThatTouchesThem)
{
    DiscItemScripts scripts;
    Start<GenericPlugin>(kScoreType_CollectUniversal, eGeneric_Plugin, 2, "Ring 10 Fruit 20 Pot 30",
                         {"Ring", "Fruit", "Pot"});
    ItemManager::AddAllLocatorItems(Hash("l_MissionPickups"), false); // the sample set-up's item group
    struct Case {
        const char* setup;
        uint32_t racer;
        float worth;
    };
    for (const Case& c : {Case{"Ring", 0, 10.0f}, Case{"Fruit", 1, 20.0f}, Case{"Pot", 0, 30.0f}}) {
        Item* found = ActiveItemOf(c.setup);
        ASSERT_NE(found, nullptr) << c.setup;
        Item& pickup = *found;
        const float before = Score(c.racer);
        const float other = Score(1 - c.racer);
        Touch(pickup, c.racer);
        UpdateMission();
        EXPECT_FLOAT_EQ(Score(c.racer) - before, c.worth) << c.setup;
        EXPECT_FLOAT_EQ(Score(1 - c.racer), other) << c.setup << ": only the racer that touched it";
        EXPECT_FALSE(pickup.GetFlag(CollidableBody::kActive)) << c.setup << " taken";
        UpdateMission();
        EXPECT_FLOAT_EQ(Score(c.racer) - before, c.worth) << c.setup << " counted once";
    }
}

// The hit contest on the harbour's target boxes: a rocket striking one
// scores the box's worth to the racer that fired it, and the box goes.
TEST_F(ZoneKinds, TheSampleTargetBoxesScoreTheRocketsThatStrikeThem)
{
    DiscItemScripts scripts;
    Start<GenericPlugin>(kScoreType_HitItems, eGeneric_Plugin, 2, "itembox 10", {"TargetBox", "Rocket_Standard"});
    ItemManager::AddAllLocatorItems(Hash("MISSION1_HitTargets"), false); // the sample set-up's item group
    Item* target = ActiveItemOf("TargetBox");
    ASSERT_NE(target, nullptr);
    const float shooter = Score(1);
    const float other = Score(0);
    ASSERT_NE(Strike(*target, 1), nullptr);
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(1) - shooter, 10.0f);
    EXPECT_FLOAT_EQ(Score(0), other) << "only the racer that fired";
    EXPECT_FALSE(target->GetFlag(CollidableBody::kActive)) << "struck down";
}

// Revenge control on the disc's rocket: a rocket that strikes a racer is a
// weapon hit on that racer, which lifts the scores to the struck racer's
// + 10; one that meets its own launcher is none.
TEST_F(ZoneKinds, TheSampleRocketsStrikeOnARacerIsAWeaponHitUnderRevengeControl)
{
    DiscItemScripts scripts;
    Start<RevengeControlPlugin>(kScoreType_RevengeControl, eRevengeControl_Plugin, 2, nullptr, {"Rocket_Standard"});
    const KoMatrix44 at = TheRacer(1).GetWorldTransform();
    Item* rocket = ItemManager::LaunchNewDynamicItem(Hash("Rocket_Standard"), &at, &TheRacer(1), 0.5f);
    ASSERT_NE(rocket, nullptr);
    const float struck = Score(0);
    const float shooter = Score(1);
    Touch(*rocket, 1);
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), struck) << "its launcher is not struck";
    EXPECT_FLOAT_EQ(Score(1), shooter);
    Touch(*rocket, 0);
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), struck + 10.0f);
    EXPECT_GE(Score(1), struck + 10.0f);
}

// The gem grab on the harbour's eight gems: a gem a racer drives into is
// held by that racer and goes; a hit throws it out again, to be taken by
// the next racer that touches it.
TEST_F(ZoneKinds, TheSampleGemsAreHeldByTheRacerThatTouchesThem)
{
    DiscItemScripts scripts;
    auto& grab = Start<ObjectGrabPlugin>(kScoreType_Grab, eObjectGrab_Plugin, 2, nullptr,
                                         {"#382d0bca", "#0ba2af7a", "#df961c7f", "#ddb0bc49", "#183056f9",
                                          "#6a72c929", "#49fbb609", "#7edf0e30"});
    Item* gem = grab.m_FluxGems[3];
    ASSERT_NE(gem, nullptr) << "the harbour's blue gem";
    ASSERT_TRUE(gem->GetFlag(CollidableBody::kActive));
    Touch(*gem, 0);
    UpdateMission();
    EXPECT_EQ(grab.m_pFluxGemOwners[3], &TheRacer(0));
    EXPECT_EQ(TheRacer(0).m_uHealth, 1u);
    EXPECT_EQ(TheRacer(1).m_uHealth, 0u) << "only the racer that touched it";
    EXPECT_FALSE(gem->GetFlag(CollidableBody::kActive)) << "carried";
    for (uint32_t k = 0; k < ObjectGrabPlugin::kNumGems; ++k)
        if (k != 3) {
            EXPECT_EQ(grab.m_pFluxGemOwners[k], nullptr) << k;
        }

    ASSERT_TRUE(PostPair(RacerToWeaponCollision, &TheRacer(0), &TheRacer(1)));
    UpdateMission();
    ASSERT_TRUE(gem->GetFlag(CollidableBody::kActive)) << "thrown out";
    Touch(*gem, 1);
    UpdateMission();
    EXPECT_EQ(grab.m_pFluxGemOwners[3], &TheRacer(1));
    EXPECT_EQ(TheRacer(1).m_uHealth, 1u);
    EXPECT_EQ(TheRacer(0).m_uHealth, 0u);
}

// The boss battle on the harbour's wandering enemies: each one the racer
// runs into costs it one health point and goes for a while.
TEST_F(ZoneKinds, TheSampleEnemiesCostTheRacerThatRunsIntoThemHealth)
{
    DiscItemScripts scripts;
    Start<BossBattlePlugin>(kScoreType_BossBattle, eBossBattlePlugin_Plugin, 2, nullptr,
                            {"ProdRobot", "Enemy_Wander"});
    ItemManager::AddAllLocatorItems(Hash("l_MissionBoss"), false);
    Item* enemy = ActiveItemOf("Enemy_Wander");
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(TheRacer(0).m_uHealth, 3u);
    Touch(*enemy, 0);
    UpdateMission();
    UpdateMission();
    EXPECT_EQ(TheRacer(0).m_uHealth, 2u) << "one contact, one point";
    EXPECT_EQ(TheRacer(1).m_uHealth, 3u) << "only the racer that touched it";
    EXPECT_FALSE(enemy->GetFlag(CollidableBody::kActive));
    EXPECT_TRUE(enemy->Get(Item::kInRespawnCountdown)) << "it comes back";
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
}

// The boss battle's robot on the harbour: each rocket that strikes it is
// spent and takes one of its three health points; at the third it falls,
// and the racer the battle is fought for (racer 0, its health whole) is
// graded AAA at once.
TEST_F(ZoneKinds, TheSampleRobotFallsToThreeRocketsAndTheWinIsGraded)
{
    DiscItemScripts scripts;
    auto& boss = Start<BossBattlePlugin>(kScoreType_BossBattle, eBossBattlePlugin_Plugin, 2, nullptr,
                                         {"ProdRobot", "Enemy_Wander", "Rocket_Standard"});
    SetupManager::FindGameSetup(Hash(kSetup))->m_bDoesHealthApply = true; // as the sample sheet asks
    ItemManager::AddAllLocatorItems(Hash("l_MissionBoss"), false);
    boss.ResetState(); // as the race's reset finds its placed boss
    Item* robot = ActiveItemOf("ProdRobot");
    ASSERT_NE(robot, nullptr);
    ASSERT_EQ(robot->m_uHealth, 3u);
    for (uint32_t strike = 1; strike <= 3; ++strike) {
        Item* rocket = Strike(*robot, 1);
        ASSERT_NE(rocket, nullptr);
        EXPECT_EQ(robot->m_uHealth, 3u - strike);
        EXPECT_FALSE(rocket->GetFlag(CollidableBody::kActive)) << "spent on the robot";
        UpdateMission();
    }
    EXPECT_EQ(robot->GetCurrentState(), BossBattlePlugin::kDefeatedState);
    EXPECT_EQ(RankOf(0), RANK_AAA);
}

// The harbour's boss battle enemies roam round their locators: each one
// leaves its spot, never strays past its wander reach, and keeps to the
// ground (their locators lie under it).
TEST_F(ZoneKinds, TheSampleEnemiesWanderRoundTheirLocators)
{
    DiscItemScripts scripts;
    Start<BossBattlePlugin>(kScoreType_BossBattle, eBossBattlePlugin_Plugin, 2, nullptr,
                            {"ProdRobot", "Enemy_Wander"});
    ItemManager::AddAllLocatorItems(Hash("l_MissionBoss"), false);
    Item* enemies[8] = {};
    const uint32_t count = ItemManager::FindAllItemsBySetupHash(Hash("Enemy_Wander"), enemies, 8, true);
    ASSERT_GT(count, 0u);
    std::vector<float> farthest(count, 0.0f);
    for (uint32_t step = 0; step < 10 * GameTime::ms_uiLogicRate; ++step) {
        ItemManager::UpdateLogic();
        ItemManager::DoPhysicsUpdate();
        ItemManager::PostPhysicsUpdate(1, nullptr);
        for (uint32_t i = 0; i < count; ++i) {
            const Item& enemy = *enemies[i];
            ASSERT_NE(enemy.m_pLogicLocator, nullptr);
            const float* spot = enemy.m_pLogicLocator->m_fPositionAsFloats;
            const float dx = enemy.m_vPosition.x - spot[0];
            const float dz = enemy.m_vPosition.z - spot[2];
            const float away = std::sqrt(dx * dx + dz * dz);
            ASSERT_LE(away, enemy.m_fMoveDistanceMultiplier + 0.01f) << "enemy " << i << " at step " << step;
            farthest[i] = std::max(farthest[i], away);
            // Each stands its follow height over the ground under it.
            EmCollisionRayCastResult hit;
            const KoVector3 up(0.0f, 1.0f, 0.0f);
            ASSERT_TRUE(g_pCollisionWorld->RayCast(hit, enemy.m_vPosition + up * 5.0f, up * -10.0f, 0x1) &&
                        hit.IsHit())
                << "enemy " << i << " at step " << step;
            ASSERT_NEAR(enemy.m_vPosition.y, hit.m_vContactPoint.y + enemy.m_fFollowGroundOffset.v, 1e-3f)
                << "enemy " << i << " at step " << step;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_GT(farthest[i], 0.5f * enemies[i]->m_fMoveDistanceMultiplier) << "enemy " << i << " stood still";
}

// --- musical parking ------------------------------------------------------------------

class MusicalParking : public ZoneKinds {
protected:
    void StartParking()
    {
        m_parking = &Start<MusicalParkingPlugin>(kScoreType_MusicalParking, eMusicalParking_Plugin, 3, nullptr,
                                                  {"ParkingZone"});
        ASSERT_NE(m_parking, nullptr);
    }
    // The zones shown now, as their items.
    static std::vector<Item*> OpenZones()
    {
        std::vector<Item*> open;
        for (uint32_t zone = 0; zone < MusicalParkingPlugin::kNumZones; ++zone) {
            Item* item = ItemManager::GetItemsFromLocatorGroupByIndex(MusicalParkingPlugin::ZoneGroup(zone), 0);
            EXPECT_NE(item, nullptr) << zone;
            if (item != nullptr && item->GetFlag(CollidableBody::kActive))
                open.push_back(item);
        }
        return open;
    }
    void Enter(uint32_t racer, Item* zone)
    {
        ASSERT_TRUE(PostPair(ZoneEntered, &TheRacer(racer), zone));
        UpdateMission();
    }
    MusicalParkingPlugin::eMPRacerState State(uint32_t racer) const
    {
        return m_parking->GetRacerState(&TheRacer(racer));
    }
    MusicalParkingPlugin* m_parking = nullptr;
};

TEST_F(MusicalParking, EachCycleEndPutsTheRacerWithoutAZoneOutUntilOneIsLeftAndWins)
{
    ASSERT_NO_FATAL_FAILURE(StartParking());
    EXPECT_EQ(m_parking->GetMusicState(), MusicalParkingPlugin::eMPMusicState_Waiting);
    EXPECT_TRUE(OpenZones().empty()) << "the start-up lays the zones hidden";
    // The music plays out and stops.
    m_parking->SetMusicState(MusicalParkingPlugin::eMPMusicState_Running);
    m_parking->fPlayTime = 0.0f;
    UpdateMission();
    UpdateMission();
    EXPECT_EQ(m_parking->GetMusicState(), MusicalParkingPlugin::eMPMusicState_Stopped);
    const std::vector<Item*> open = OpenZones();
    ASSERT_EQ(open.size(), 2u) << "one fewer than the racers";
    ASSERT_NO_FATAL_FAILURE(Enter(0, open[0]));
    ASSERT_NO_FATAL_FAILURE(Enter(2, open[0]));
    EXPECT_EQ(State(0), MusicalParkingPlugin::eMPState_Parked);
    EXPECT_EQ(State(2), MusicalParkingPlugin::eMPState_NotParked) << "a taken zone gives nothing";
    // The second zone taken ends the cycle in that step.
    ASSERT_NO_FATAL_FAILURE(Enter(1, open[1]));
    EXPECT_EQ(m_parking->iZonesInUse, 0);
    EXPECT_EQ(State(2), MusicalParkingPlugin::eMPState_Out);
    EXPECT_TRUE(RaceHandler::GetIsFinished(&TheRacer(2)));
    EXPECT_EQ(State(0), MusicalParkingPlugin::eMPState_NotParked) << "released for the next cycle";
    EXPECT_EQ(m_parking->iPlayersLeftIn, 2);
    EXPECT_EQ(m_parking->GetMusicState(), MusicalParkingPlugin::eMPMusicState_Running);
    EXPECT_FLOAT_EQ(m_parking->fPlayTime, MusicalParkingPlugin::kMusicSeconds);
    EXPECT_TRUE(OpenZones().empty());

    // The next stop opens one zone for the two left.
    m_parking->fPlayTime = 0.0f;
    UpdateMission();
    UpdateMission();
    EXPECT_EQ(m_parking->GetMusicState(), MusicalParkingPlugin::eMPMusicState_Stopped);
    ASSERT_EQ(OpenZones().size(), 1u);
    // The last zone taken leaves one racer standing: it has won, and no
    // further cycle puts it out.
    ASSERT_NO_FATAL_FAILURE(Enter(1, OpenZones()[0]));
    EXPECT_EQ(State(0), MusicalParkingPlugin::eMPState_Out);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    EXPECT_FLOAT_EQ(Score(1), 600.0f);
    EXPECT_EQ(RaceHandler::GetReasonForFinishing(&TheRacer(1)), eFinish_Complete);
    m_parking->fPlayTime = 0.0f;
    for (int step = 0; step < 3; ++step)
        UpdateMission();
    EXPECT_EQ(State(1), MusicalParkingPlugin::eMPState_NotParked);
}

// Racers driving onto the open pads park there through the pads'
// triggers; a pad taken, or one not open, parks nobody else.
TEST_F(MusicalParking, RacersOnOpenPadsParkThroughTheirTriggers)
{
    ASSERT_NO_FATAL_FAILURE(StartParking());
    m_parking->SetMusicState(MusicalParkingPlugin::eMPMusicState_Running);
    m_parking->fPlayTime = 0.0f;
    UpdateMission();
    UpdateMission();
    const std::vector<Item*> open = OpenZones();
    ASSERT_EQ(open.size(), 2u);
    const Item* shut = nullptr;
    for (uint32_t zone = 0; zone < MusicalParkingPlugin::kNumZones && shut == nullptr; ++zone) {
        Item* item = ItemManager::GetItemsFromLocatorGroupByIndex(MusicalParkingPlugin::ZoneGroup(zone), 0);
        if (std::find(open.begin(), open.end(), item) == open.end())
            shut = item;
    }
    ASSERT_NE(shut, nullptr);
    StandOn(0, *open[0]);
    StandOn(2, *shut);
    UpdateMission();
    EXPECT_EQ(State(0), MusicalParkingPlugin::eMPState_Parked);
    EXPECT_EQ(State(2), MusicalParkingPlugin::eMPState_NotParked) << "a pad not open";
    StandOn(2, *open[0]);
    UpdateMission();
    EXPECT_EQ(State(2), MusicalParkingPlugin::eMPState_NotParked) << "a pad taken";
    // The last pad taken ends the cycle: the racer left without one is out.
    StandOn(1, *open[1]);
    UpdateMission();
    EXPECT_EQ(State(2), MusicalParkingPlugin::eMPState_Out);
}

// --- treasure shunt -------------------------------------------------------------------

class TreasureShunt : public ZoneKinds {
protected:
    void StartShunt()
    {
        m_shunt = &Start<TreasureShuntPlugin>(kScoreType_TreasureShunt, eTreasureShunt_Plugin, 2);
        ASSERT_NE(m_shunt, nullptr);
    }
    TreasureShuntPlugin* m_shunt = nullptr;
};

TEST_F(TreasureShunt, TreasuresScoreAndAHardBumpSpillsUpToEight)
{
    ASSERT_NO_FATAL_FAILURE(StartShunt());
    for (Item* treasure : m_shunt->m_pTreasure)
        ASSERT_NE(treasure, nullptr);
    ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(0), m_shunt->m_pTreasure[0]));
    ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(0), m_shunt->m_pTreasure[1]));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 2.0f);

    struct Case {
        float before;
        float after;
    };
    for (const Case& c : {Case{3.7f, 0.7f}, Case{20.0f, 12.0f}, Case{0.5f, 0.5f}}) {
        Rule().SetScore(static_cast<uint8_t>(0), c.before);
        Steps(80); // past the last bump's lockout
        ASSERT_NO_FATAL_FAILURE(Bump(0, 1));
        UpdateMission();
        EXPECT_NEAR(Score(0), c.after, 1e-5f) << c.before;
    }
    EXPECT_EQ(RankOf(0), RANK_E);
}

TEST_F(TreasureShunt, SoftBumpsAndBumpsWithinTheLockoutSpillNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartShunt());
    Rule().SetScore(static_cast<uint8_t>(0), 20.0f);
    Rule().SetScore(static_cast<uint8_t>(1), 20.0f);
    ASSERT_NO_FATAL_FAILURE(Bump(0, 1, 1.0f));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 20.0f) << "strength 1.0";
    ASSERT_NO_FATAL_FAILURE(Bump(0, 1));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 12.0f);
    Steps(70);
    ASSERT_NO_FATAL_FAILURE(Bump(1, 0));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(1), 20.0f) << "1.42 s after the last bump";
    Steps(5);
    ASSERT_NO_FATAL_FAILURE(Bump(1, 0));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(1), 12.0f);
    EXPECT_FLOAT_EQ(Score(0), 12.0f) << "only the first racer of a bump spills";
}

// --- bomb tag -------------------------------------------------------------------------

class BombTag : public ZoneKinds {
protected:
    void StartBomb(uint32_t racers)
    {
        m_bomb = &Start<BombTagPlugin>(kScoreType_BombTag, eBombTag_Plugin, racers);
        ASSERT_NE(m_bomb, nullptr);
        UpdateMission(); // draws the carrier
        ASSERT_NE(Carrier(), nullptr);
    }
    static Racer* Carrier() { return TheMission().lpGetFocusRacer(); }
    BombTagPlugin* m_bomb = nullptr;
};

TEST_F(BombTag, TwoRacersFirstExplosionScoresTheSurvivorAndTheNextStepCompletes)
{
    ASSERT_NO_FATAL_FAILURE(StartBomb(2));
    EXPECT_FLOAT_EQ(m_bomb->m_BombTimer, 30.0f);
    const uint32_t carrier = Carrier()->m_uRacerID;
    const uint32_t other = 1 - carrier;
    m_bomb->m_BombTimer = 0.01f;
    UpdateMission();
    EXPECT_EQ(Carrier(), nullptr);
    EXPECT_TRUE(m_bomb->m_Eliminated[carrier]);
    EXPECT_TRUE(RaceHandler::GetIsFinished(&TheRacer(carrier)));
    EXPECT_FLOAT_EQ(Score(other), 10.0f);
    EXPECT_FLOAT_EQ(Score(carrier), 0.0f);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
    UpdateMission();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    EXPECT_EQ(Carrier(), nullptr);
}

TEST_F(BombTag, TheCountdownShowsInTheLastFiveSecondsOnly)
{
    ASSERT_NO_FATAL_FAILURE(StartBomb(2));
    struct Band {
        float left; // after the step
        const char* text;
    };
    const float step = GameTime::ms_fLogicTime.v;
    for (const Band& b : {Band{5.5f, nullptr}, Band{5.0f, "ELIMINATE_5"}, Band{4.01f, "ELIMINATE_5"},
                          Band{4.0f, "ELIMINATE_4"}, Band{2.5f, "ELIMINATE_3"}, Band{0.5f, "ELIMINATE_1"}}) {
        m_bomb->m_BombTimer = b.left + step;
        s_zoneNotices.clear();
        UpdateMission();
        EXPECT_EQ(s_zoneNotices, b.text != nullptr ? std::vector<uint32_t>{Hash(b.text)} : std::vector<uint32_t>{})
            << b.left;
    }
}

TEST_F(BombTag, TheBombPassesOnContactButNotBackWithinTheLockoutNorToARacerOut)
{
    ASSERT_NO_FATAL_FAILURE(StartBomb(3));
    const uint32_t first = Carrier()->m_uRacerID;
    const uint32_t second = (first + 1) % 3;
    const uint32_t third = (first + 2) % 3;
    ASSERT_NO_FATAL_FAILURE(Bump(second, first));
    UpdateMission();
    ASSERT_EQ(Carrier(), &TheRacer(second));
    ASSERT_NO_FATAL_FAILURE(Bump(second, first));
    Steps(70);
    EXPECT_EQ(Carrier(), &TheRacer(second)) << "within 1.5 s";
    m_bomb->m_Eliminated[third] = true;
    ASSERT_NO_FATAL_FAILURE(Bump(second, third));
    Steps(10);
    EXPECT_EQ(Carrier(), &TheRacer(second)) << "a racer out takes nothing";
    ASSERT_NO_FATAL_FAILURE(Bump(second, first));
    UpdateMission();
    EXPECT_EQ(Carrier(), &TheRacer(first));
}

// --- cat and mouse --------------------------------------------------------------------

class CatAndMouse : public ZoneKinds {
protected:
    void StartCat(const char* blindData, uint32_t racers = 3)
    {
        m_cat = &Start<CatAndMousePlugin>(kScoreType_CatAndMouse, eCatAndMouse_Plugin, racers, blindData, {"Cheese"});
        ASSERT_NE(m_cat, nullptr);
    }
    CatAndMousePlugin::eCMRacerType Role(uint32_t racer) const { return m_cat->GetRacerType(&TheRacer(racer)); }
    uint32_t CatId() const
    {
        for (uint32_t id = 0; id < 3; ++id)
            if (Role(id) == CatAndMousePlugin::eCMRacerType_Cat)
                return id;
        return 3;
    }
    CatAndMousePlugin* m_cat = nullptr;
};

TEST_F(CatAndMouse, TheAskedRoleDecidesWhetherThePlayerIsTheCat)
{
    struct Case {
        const char* blind;
        bool alwaysCat;
        bool neverCat;
    };
    for (const Case& c : {Case{"3 Cat", true, false}, Case{"3 mouse", false, true}}) {
        SCOPED_TRACE(c.blind);
        ASSERT_NO_FATAL_FAILURE(StartCat(c.blind));
        for (uint32_t seed = 1; seed <= 24; ++seed) {
            m_cat->DestructState();
            RandGame.initRandMT(seed);
            m_cat->InitState();
            const bool playerIsCat = Role(0) == CatAndMousePlugin::eCMRacerType_Cat;
            if (c.alwaysCat) {
                EXPECT_TRUE(playerIsCat) << seed;
            }
            if (c.neverCat) {
                EXPECT_FALSE(playerIsCat) << seed;
            }
            EXPECT_EQ(TheMission().lpGetFocusRacer(), &TheRacer(CatId())) << seed;
        }
        manager->CleanupRace(false);
    }
}

TEST_F(CatAndMouse, OnlyMiceScoreCheeseAndEachCollectionLaysANewOne)
{
    ASSERT_NO_FATAL_FAILURE(StartCat("3 Cat"));
    EXPECT_EQ(ItemManager::GetGroupItemCount(Hash("MISSION1_CatAndMouse")), 2u) << "the track's own";
    EXPECT_EQ(StaticItemsOf("Cheese"), 2u + 3u) << "and three laid along the road";
    ASSERT_EQ(CatId(), 0u);
    Item& cheese = MakeItem("Cheese");
    ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(0), &cheese, 2.0f));
    ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(1), &cheese, 2.0f));
    ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(2), &MakeItem("Ring"), 2.0f));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(0), 0.0f) << "the cat";
    EXPECT_FLOAT_EQ(Score(1), 2.0f);
    EXPECT_FLOAT_EQ(Score(2), 0.0f) << "no cheese";
    EXPECT_EQ(StaticItemsOf("Cheese"), 2u + 3u + 2u);
}

// The harbour's own cheese: a mouse driving into it scores, the cat only
// lays a new one; either way the cheese taken is gone for good.
TEST_F(CatAndMouse, TheSampleCheeseIsCollectedByTheRacerThatTouchesIt)
{
    DiscItemScripts scripts;
    ASSERT_NO_FATAL_FAILURE(StartCat("3 Cat"));
    ASSERT_EQ(CatId(), 0u);
    for (uint32_t racer : {1u, 0u}) {
        SCOPED_TRACE(racer);
        Item* cheese = ItemManager::GetItemsFromLocatorGroupByIndex(Hash("MISSION1_CatAndMouse"), racer);
        ASSERT_NE(cheese, nullptr);
        ASSERT_TRUE(cheese->GetFlag(CollidableBody::kActive));
        const uint32_t laid = StaticItemsOf("Cheese");
        Touch(*cheese, racer);
        UpdateMission();
        EXPECT_FLOAT_EQ(Score(1), 1.0f) << "the mouse's cheese, once";
        EXPECT_FLOAT_EQ(Score(0), 0.0f) << "the cat scores none";
        EXPECT_FLOAT_EQ(Score(2), 0.0f) << "only the racer that touched it";
        EXPECT_EQ(StaticItemsOf("Cheese"), laid + 1u) << "a new one laid";
        EXPECT_FALSE(cheese->GetFlag(CollidableBody::kActive));
        EXPECT_FALSE(cheese->Get(Item::kInRespawnCountdown));
    }
}

TEST_F(CatAndMouse, NoCheeseIsLaidWithoutACount)
{
    ASSERT_NO_FATAL_FAILURE(StartCat("0 Cat"));
    EXPECT_EQ(StaticItemsOf("Cheese"), 2u) << "the track's own only";
    Item& cheese = MakeItem("Cheese");
    ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(1), &cheese, 1.0f));
    UpdateMission();
    EXPECT_FLOAT_EQ(Score(1), 1.0f);
    EXPECT_EQ(StaticItemsOf("Cheese"), 2u);
}

TEST_F(CatAndMouse, TheCatCatchingAMouseSwapsThemAndTwoMiceSwapNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartCat("3 Cat"));
    ASSERT_EQ(CatId(), 0u);
    ASSERT_NO_FATAL_FAILURE(Bump(1, 2));
    UpdateMission();
    EXPECT_EQ(CatId(), 0u);
    EXPECT_EQ(Count(s_zoneNotices, "PLAYER_HIT"), 0u) << "no person among them";
    Steps(80);
    ASSERT_NO_FATAL_FAILURE(Bump(2, 0));
    UpdateMission();
    EXPECT_EQ(CatId(), 2u);
    EXPECT_EQ(Role(0), CatAndMousePlugin::eCMRacerType_Mouse);
    EXPECT_EQ(TheMission().lpGetFocusRacer(), &TheRacer(2));
    EXPECT_EQ(Count(s_zoneNotices, "PLAYER_HIT_MOUSE"), 1u);
    ASSERT_NO_FATAL_FAILURE(Bump(2, 0));
    Steps(10);
    EXPECT_EQ(CatId(), 2u) << "within 1.5 s";
    Steps(80);
    ASSERT_NO_FATAL_FAILURE(Bump(0, 1));
    UpdateMission();
    EXPECT_EQ(CatId(), 2u) << "two mice";
    EXPECT_EQ(Count(s_zoneNotices, "PLAYER_HIT"), 1u);
    Rule().SetScore(static_cast<uint8_t>(1), 350.0f);
    UpdateMission();
    EXPECT_EQ(RankOf(1), RANK_B);
}

} // namespace
