#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "../engine/FreeCameraScene.h"
#include "../engine/RenderStateFixture.h"
#include "../track/CircuitFixture.h"
#include "DrawnScope.h"
#include "ModelImage.h"
#include "ModelText.h"
#include "RacerFixture.h"
#include "SampleDiscStart.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "objects/BKTRenderCommandManager.h"
#include "platform/vi/VI.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/formats/ForestManager.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "track/circuit/RaceSwitches.h"

namespace {

using Icons = RacerRenderComponent;
constexpr const char* kIconsGadgetFile = "Items/allgadgets.vif";
constexpr uint32_t kIconsMine = Hash("Gadget_Mine_Single");
constexpr uint32_t kIconsScreenFlip = Icons::kScreenFlipIcon; // shown in the racer's own view too
constexpr uint32_t kIconsItemSeal = Icons::kItemSealIcon;

// The views of a shared screen: the racer under test is followed by view 0;
// `view` is the one being drawn.
class IconViews : public RacerRaceServices {
public:
    int32_t GetViewNumber(const Racer& racer) const override { return &racer == own ? 0 : -1; }
    int32_t GetCurrentView() const override { return view; }
    uint32_t GetNumViews() const override { return 2; }
    uint32_t GetNumHumanRacers() const override { return humans; }
    const Racer* own = nullptr;
    uint32_t humans = 1;
    int32_t view = 1;
};

// Where the held gadget sits: `point`, `height` above it.
class IconAttachment : public RacerItemServices {
public:
    float CalculateGadgetAttachmentPoint(Racer&, bool, KoVector3& wheelPos) override
    {
        wheelPos = point;
        return height;
    }
    KoVector3 point{0.0f, 0.0f, 0.0f};
    float height = 0.0f;
};

// Racers on set-ups made in code with the sample disc's gadget forest
// loaded, a camera, a factory for their icons and the command lists.
class RacerRender : public RacerTest {
protected:
    const DrawnScope m_drawn; // what is prepared for the picture is prepared
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartOnSampleDisc());
        ResourceManager::s_pResourceManager->LoadViffResource(kIconsGadgetFile);
        ASSERT_NE(ResourceManager::s_pResourceManager->GetResource(kIconsGadgetFile, 0), nullptr);
        ResetRenderChip(m_fifo, sizeof m_fifo);
        m_scene.emplace();
        RacerRaceServices::Set(&m_views);
        RacerItemServices::Set(&m_attachment);
    }
    void TearDown() override
    {
        m_racers.clear();
        RacerItemServices::Set(nullptr);
        RacerRaceServices::Set(nullptr);
        m_factory.Clear();
        m_scene.reset();
        ResourceManager::s_pResourceManager->UnloadResource(kIconsGadgetFile);
        SetupManager::Destroy();
        ResourceManager::Destroy();
        ResetSurfaceTypes();
        SetForestHooks({});
        VISetPostRetraceCallback(nullptr);
    }

    // A racer of `raceSetup` with its icons, the camera `distance` metres
    // behind it.
    Racer& MakeWithIcons(RacerSetup* raceSetup = nullptr, float distance = 10.0f)
    {
        Racer& racer = Make(0, raceSetup);
        racer.AutoCreateVehicleDynamicObject(&m_factory);
        racer.m_pRenderComponent->SetupOverHeadIcons();
        m_views.own = &racer;
        m_scene->Camera().m_Position = racer.m_vPosition + KoVector3(0.0f, 0.0f, distance);
        return racer;
    }
    // The draw commands the component queues (its only models are icons).
    std::vector<BKTRenderCommandManager::RenderCommand> Draws(RacerRenderComponent& c, std::optional<float> ghost = {})
    {
        m_commands.Start(BKTRenderCommandManager::kRender);
        if (ghost)
            c.AddRenderGhostCommands(&m_commands, *ghost);
        else
            c.AddRenderCommands(&m_commands);
        const auto* list = m_commands.m_aaCommandStack[BKTRenderCommandManager::kRender];
        return {list, list + m_commands.m_auNumCommands[BKTRenderCommandManager::kRender]};
    }
    static uint32_t NumGeneralRows()
    {
        uint32_t n = 0;
        for (const auto* row = Icons::s_aOverheadIconSetupArray; row->m_uGadgetHash != Icons::kNoIcon; ++row)
            n += row->m_uCharacterHash == Icons::kNoIcon;
        return n;
    }
    static const KoRenderTree* IconTree(const char* name)
    {
        KoRenderTree* tree = nullptr;
        g_forestManager.FindForestAndTree(Hash("allgadgets.Forest"), Hash(name), &tree);
        return tree;
    }

    alignas(32) uint8_t m_fifo[64 * 1024];
    std::optional<FreeCameraScene> m_scene;
    BKTObjectFactory m_factory;
    BKTRenderCommandManager m_commands{64};
    IconViews m_views;
    IconAttachment m_attachment;
};

// Every row of the table finds its tree in the gadget forest; a racer gets
// every general icon and, of the special-move group, only its own
// character's, or none when its character has no row.
TEST_F(RacerRender, ARacerMakesEveryGeneralIconAndItsOwnSpecialMoveIcon)
{
    for (const auto* row = Icons::s_aOverheadIconSetupArray; row->m_uGadgetHash != Icons::kNoIcon; ++row) {
        KoRenderTree* tree = nullptr;
        EXPECT_NE(g_forestManager.FindForestAndTree(Hash("allgadgets.Forest"), row->m_uTreeHash, &tree), nullptr);
        EXPECT_NE(tree, nullptr) << std::hex << row->m_uTreeHash;
    }

    Racer& blaze = MakeWithIcons();
    const RacerRenderComponent& c = *blaze.m_pRenderComponent;
    EXPECT_EQ(c.m_uNumOverHeadIcons, NumGeneralRows() + 1);
    for (const auto* row = Icons::s_aOverheadIconSetupArray; row->m_uCharacterHash == Icons::kNoIcon; ++row) {
        const Icons::OverHeadIconEntry* entry = c.FindOverHeadIcon(row->m_uGadgetHash);
        ASSERT_NE(entry, nullptr) << std::hex << row->m_uGadgetHash;
        EXPECT_EQ(entry->m_uFlags, row->m_uFlags);
        EXPECT_NE(entry->m_pDynamicObject, nullptr);
    }
    const Icons::OverHeadIconEntry* own = c.FindOverHeadIcon(Icons::kRevengeIcon);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->m_pDynamicObject->m_pInstance->m_pTree, IconTree("icon_revenge_blaze"));

    // A mission's icon comes on top, at its own scale, shown in every view.
    blaze.m_pRenderComponent->AddMissionOverHeadIcon(Hash("allgadgets.Forest"), Hash("icon_mine"), 3.0f, 0.0f);
    const Icons::OverHeadIconEntry* mission = c.FindOverHeadIcon(Icons::kMissionIcon);
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->m_uFlags, Icons::OverHeadIconEntry::kOwnView);
    EXPECT_EQ(mission->m_pDynamicObject->m_vScaling.x, 3.0f);
    EXPECT_EQ(c.m_uNumOverHeadIcons, NumGeneralRows() + 2);

    std::unique_ptr<RacerSetup> stranger(MakeTestSetup("stranger"));
    const RacerRenderComponent& other = *MakeWithIcons(stranger.get()).m_pRenderComponent;
    EXPECT_EQ(other.m_uNumOverHeadIcons, NumGeneralRows());
    EXPECT_EQ(other.FindOverHeadIcon(Icons::kRevengeIcon), nullptr);
    EXPECT_NE(other.FindOverHeadIcon(kIconsMine), nullptr);
    m_racers.clear();
}

// Showing starts the icon's clip once; showing it again restarts nothing
// but stops the flashing; an unknown hash empties the slot; "None" hides
// and 0 leaves a hidden slot as it is; the second slot is its own.
TEST_F(RacerRender, ShowingAnIconStartsItOnceAndAlwaysStopsTheFlashing)
{
    RacerRenderComponent& c = *MakeWithIcons().m_pRenderComponent;
    c.ShowOverHeadIcon(kIconsMine, false);
    BKTDynamicObject* mine = c.FindOverHeadIcon(kIconsMine)->m_pDynamicObject;
    EXPECT_EQ(c.GetOverHeadIcon(false), mine);
    EXPECT_TRUE(mine->IsAnimating());

    mine->CeaseAllAnimations();
    c.SetFlashOverHeadIcon(true);
    c.m_uOverHeadIconFlags = 0x80;
    c.ShowOverHeadIcon(kIconsMine, false);
    EXPECT_FALSE(mine->IsAnimating()) << "not restarted";
    EXPECT_EQ(c.m_uOverHeadIconFlags, 0x80u) << "nothing else changed";
    c.ShowOverHeadIcon(Icons::kMissionIcon, false); // no mission icon made: the slot empties
    EXPECT_EQ(c.GetOverHeadIcon(false), nullptr);
    EXPECT_EQ(c.GetOverHeadIconHash(false), Icons::kMissionIcon);

    c.ShowOverHeadIcon(Icons::kNoIcon, false);
    c.ShowOverHeadIcon(0, false);
    EXPECT_EQ(c.GetOverHeadIconHash(false), Icons::kNoIcon);

    c.ShowOverHeadIcon(kIconsItemSeal, true);
    EXPECT_EQ(c.GetOverHeadIcon(true), c.FindOverHeadIcon(kIconsItemSeal)->m_pDynamicObject);
    EXPECT_EQ(c.GetOverHeadIcon(false), nullptr);
    m_racers.clear();
}

// The icons fade between 256 and 384 metres from the camera: plain nearer,
// translucent between, nothing from 384 on; a ghost's icons take its alpha
// too, a ghost car's none.
TEST_F(RacerRender, IconsFadeWithTheCamerasDistance)
{
    Racer& racer = MakeWithIcons();
    RacerRenderComponent& c = *racer.m_pRenderComponent;
    c.ShowOverHeadIcon(kIconsMine, false);
    const struct {
        float distance;
        std::optional<float> ghost;
        float alpha; // 0: nothing drawn
    } cases[] = {
        {100.0f, {}, 1.0f},   {255.0f, {}, 1.0f},   {320.0f, {}, 0.5f},   {352.0f, {}, 0.25f},
        {384.0f, {}, 0.0f},   {500.0f, {}, 0.0f},   {100.0f, 0.5f, 0.5f}, {320.0f, 0.5f, 0.25f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.distance << " m, ghost " << k.ghost.value_or(1.0f));
        m_scene->Camera().m_Position = racer.m_vPosition + KoVector3(0.0f, 0.0f, k.distance);
        const auto draws = Draws(c, k.ghost);
        if (k.alpha == 0.0f) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].m_pContext, c.GetOverHeadIcon(false));
        if (k.alpha == 1.0f) {
            EXPECT_EQ(draws[0].m_pCommand, &BKTDynamicObject::RenderCommand);
        } else {
            EXPECT_EQ(draws[0].m_pCommand, &BKTDynamicObject::RenderGhostCommand);
            ASSERT_NE(draws[0].m_pData, nullptr);
            EXPECT_NEAR(*static_cast<const float*>(draws[0].m_pData), k.alpha, 1e-4f);
        }
    }
    racer.m_bIsGhostCar = true;
    m_scene->Camera().m_Position = racer.m_vPosition + KoVector3(0.0f, 0.0f, 10.0f);
    EXPECT_TRUE(Draws(c, 0.5f).empty()) << "a ghost car shows no icons";
    m_racers.clear();
}

// Whose views show an icon: others' views do, the racer's own only for
// icons marked for it; the randomiser never; a disabled racer only while
// its item slot is sealed. The second icon shows whatever the main one's
// flash does.
TEST_F(RacerRender, AnIconShowsInOthersViewsAndInItsOwnOnlyWhenMarked)
{
    Racer& racer = MakeWithIcons();
    RacerRenderComponent& c = *racer.m_pRenderComponent;
    const struct {
        const char* what;
        uint32_t icon;
        int32_t view;
        uint32_t disabled;
        uint32_t status;
        size_t draws;
    } cases[] = {
        {"a gadget in another's view", kIconsMine, 1, 0, 0, 1},
        {"a gadget in its own view", kIconsMine, 0, 0, 0, 0},
        {"a screen flip in its own view", kIconsScreenFlip, 0, 0, 0, 1},
        {"the randomiser", Icons::kRandomiserIcon, 1, 0, 0, 0},
        {"a disabled racer", kIconsMine, 1, 0x2, 0, 0},
        {"a disabled racer with a sealed slot", kIconsMine, 1, 0x1, 1u << Racer::kStatusItemSeal, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        c.ShowOverHeadIcon(k.icon, false);
        m_views.view = k.view;
        racer.m_uDisabledFlags = k.disabled;
        racer.m_uStatusEffectFlag = k.status;
        EXPECT_EQ(Draws(c).size(), k.draws);
    }
    racer.m_uDisabledFlags = 0;
    racer.m_uStatusEffectFlag = 0;
    m_views.view = 1;
    c.ShowOverHeadIcon(kIconsMine, false);
    c.ShowOverHeadIcon(kIconsItemSeal, true);
    EXPECT_EQ(Draws(c).size(), 2u);
    m_racers.clear();
}

// Each logic step the shown icons stand above the gadget point along the
// racer's up axis; while flashing, the main icon is shown and hidden four
// frames at a time, and prepared only while shown.
TEST_F(RacerRender, IconsFollowTheRacerAndFlashFourFramesAtATime)
{
    Racer& racer = MakeWithIcons();
    RacerRenderComponent& c = *racer.m_pRenderComponent;
    c.ShowOverHeadIcon(kIconsMine, false);
    c.ShowOverHeadIcon(kIconsItemSeal, true);
    m_attachment.point = racer.m_vPosition + KoVector3(0.5f, 0.25f, 0.0f);
    m_attachment.height = 1.5f;
    const KoVector3 up = racer.GetWorldTransform().GetRowY().AsKoVector3();
    c.UpdateLogic();
    for (bool second : {false, true}) {
        const KoVector3 at = c.GetOverHeadIcon(second)->m_vPosition;
        EXPECT_LT((at - (m_attachment.point + up * KoFloatInVec(1.5f))).GetLength().v, 1e-3f) << second;
    }

    GameTime::ms_fLastFrameTime = 0.25f;
    c.SetFlashOverHeadIcon(true);
    std::vector<bool> shown;
    std::vector<uint32_t> prepared;
    for (int step = 0; step < 9; ++step) {
        c.UpdateLogic();
        shown.push_back(c.IsOverHeadIconFlashShowing());
        m_commands.Start(BKTRenderCommandManager::kPrepareForRendering);
        c.AddPrepareForRenderingCommands(&m_commands, KoFloatInVec(1.0f));
        prepared.push_back(m_commands.m_auNumCommands[BKTRenderCommandManager::kPrepareForRendering]);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, true, true, true, true, false}));
    EXPECT_EQ(prepared, (std::vector<uint32_t>{0, 0, 0, 0, 2, 2, 2, 2, 0}));
    m_racers.clear();
}

// An affliction shows its icon when asked to (the item seal in the second
// slot); cleared, its icon goes, and with none left the held gadget's
// icon comes back.
TEST_F(RacerRender, AfflictionsShowTheirIconsAndGiveTheGadgetsBack)
{
    Racer& racer = MakeWithIcons();
    const RacerRenderComponent& c = *racer.m_pRenderComponent;
    racer.m_uGadgetTypeHash = kIconsMine;
    racer.SetNewStatusEffect(Racer::kStatusRainbow, KoFloatInVec(2.0f), false, 0);
    EXPECT_EQ(c.GetOverHeadIconHash(false), Icons::kNoIcon) << "not asked to show its icon";
    racer.SetNewStatusEffect(Racer::kStatusScreenFlip, KoFloatInVec(2.0f), true, 0);
    racer.SetNewStatusEffect(Racer::kStatusItemSeal, KoFloatInVec(2.0f), true, 0);
    EXPECT_EQ(c.GetOverHeadIconHash(false), Icons::kScreenFlipIcon);
    EXPECT_EQ(c.GetOverHeadIconHash(true), Icons::kItemSealIcon);
    racer.ClearStatusEffect(Racer::kStatusScreenFlip, true);
    EXPECT_EQ(c.GetOverHeadIconHash(false), Icons::kNoIcon) << "the rainbow and the seal still on";
    racer.ClearStatusEffect(Racer::kStatusItemSeal, true);
    EXPECT_EQ(c.GetOverHeadIconHash(true), Icons::kNoIcon);
    racer.ClearStatusEffect(Racer::kStatusRainbow, true);
    EXPECT_EQ(c.GetOverHeadIconHash(false), kIconsMine) << "no affliction left: the gadget's icon";
    m_racers.clear();
}

// The lighting sample's brightness becomes the grey gain of the shown
// icons (the split-screen adjustment applied when on); a poltergeist's
// sample is empty.
TEST_F(RacerRender, TheLightingSampleGivesTheIconsTheirGreyGain)
{
    Racer& racer = MakeWithIcons();
    RacerRenderComponent& c = *racer.m_pRenderComponent;
    c.ShowOverHeadIcon(kIconsMine, false);
    KoRenderInstance& icon = *c.GetOverHeadIcon(false)->m_pInstance;
    const struct {
        float r, g, b;
        bool splitScreen;
        uint8_t grey;
    } cases[] = {
        {0.25f, 0.25f, 0.25f, false, 127}, {1.0f, 0.0f, 0.0f, false, 152}, {1.0f, 1.0f, 1.0f, false, 255},
        {-1.0f, -1.0f, -1.0f, false, 0},   {0.25f, 0.25f, 0.25f, true, 89},
    };
    KoGlobalRenderState::ms_fViewportContrastMultiplier = 0.5f;
    KoGlobalRenderState::ms_fViewportBrightnessBias = 0.1f;
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.r << " " << k.g << " " << k.b << " split " << k.splitScreen);
        KoGlobalRenderState::ms_bPostEffectMultiplayerHackEnabled = k.splitScreen;
        racer.m_SHSample.Clear();
        racer.m_SHSample.m_fCoeffs[0][0] = k.r;
        racer.m_SHSample.m_fCoeffs[1][0] = k.g;
        racer.m_SHSample.m_fCoeffs[2][0] = k.b;
        racer.CalculateSHSample();
        const GXColor gain = icon.m_platformInstanceData.m_InstanceColorGain;
        EXPECT_EQ(gain.r, k.grey);
        EXPECT_EQ(gain.g, k.grey);
        EXPECT_EQ(gain.b, k.grey);
        EXPECT_EQ(gain.a, 255);
    }
    KoGlobalRenderState::ms_bPostEffectMultiplayerHackEnabled = false;
    KoGlobalRenderState::ms_fViewportContrastMultiplier = 1.0f;
    KoGlobalRenderState::ms_fViewportBrightnessBias = 0.0f;

    racer.m_bPoltergeist = true;
    racer.m_SHSample.m_fCoeffs[0][0] = 0.5f;
    racer.CalculateSHSample();
    EXPECT_EQ(racer.m_SHSample.m_fCoeffs[0][0], 0.0f);
    EXPECT_EQ(icon.m_platformInstanceData.m_InstanceColorGain.r, 89) << "no gain from an empty sample";
    m_racers.clear();
}

// What the racer queues: a half-speed racer spreads its motion over two
// logic steps; a ghost with no recording playing and hidden racer models
// queue nothing.
TEST_F(RacerRender, TheRacerQueuesItsFrameByItsSpeedAndState)
{
    Racer& racer = MakeWithIcons();
    RacerRenderComponent& c = *racer.m_pRenderComponent;
    const struct {
        bool halfSpeed;
        uint32_t logicFrame;
        float expected;
    } factors[] = {{false, 3, 0.6f}, {true, 3, 0.3f}, {true, 4, 0.8f}};
    for (const auto& k : factors) {
        racer.SetFlag(CollidableBody::kHalfSpeed, k.halfSpeed);
        GameTime::ms_uiLogicFrameCount = k.logicFrame;
        m_commands.Start(BKTRenderCommandManager::kPrepareForRendering);
        racer.AddPrepareForRenderingCommands(&m_commands, KoFloatInVec(0.6f));
        EXPECT_NEAR(c.m_fInterpolation.GetAsFloat(), k.expected, 1e-6f) << k.halfSpeed << " " << k.logicFrame;
    }
    racer.SetFlag(CollidableBody::kHalfSpeed, false);

    // {prepare, draw} commands queued.
    const auto queued = [&] {
        m_commands.Start(BKTRenderCommandManager::kPrepareForRendering);
        m_commands.Start(BKTRenderCommandManager::kRender);
        racer.AddPrepareForRenderingCommands(&m_commands, KoFloatInVec(1.0f));
        racer.AddRenderCommands(&m_commands, false);
        return std::pair(m_commands.m_auNumCommands[BKTRenderCommandManager::kPrepareForRendering],
                         m_commands.m_auNumCommands[BKTRenderCommandManager::kRender]);
    };
    const auto [prepares, draws] = queued();
    EXPECT_GT(prepares, 0u);
    EXPECT_GT(draws, 0u);
    RaceSwitches::g_bHideRacerModels = true;
    EXPECT_EQ(queued(), std::pair(prepares, 0u)) << "racer models hidden: prepared, not drawn";
    RaceSwitches::g_bHideRacerModels = false;
    racer.m_bIsGhostCar = true;
    EXPECT_EQ(queued(), std::pair(0u, 0u)) << "a ghost without a recording playing";
    m_racers.clear();
}

// The more people race, the nearer a racer's models switch detail: with
// two, a computer racer's kart switches at 13, 26, 39 and 52 metres; more
// than four take the last row; a traffic car keeps its tree's own.
TEST_F(RacerRender, DetailLevelsSwitchNearerTheMorePeopleRace)
{
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText("forest lods\ntree kart\nbranch body kart\n", forests, error)) << error;
    model::Branch& body = forests[0].second.trees[0].branches[1];
    body.lod = true;
    body.levels = {{1.0f}, {2.0f}, {3.0f}, {4.0f}, {5.0f}};
    const model::ModelFile file = model::BuildModelFile(forests);
    LinkedFile linked(file.vif, file.vig);
    std::unique_ptr<RacerSetup> kart(MakeTestSetup("kart"));
    kart->m_aRacerModelParams[0] = {Hash("lods"), Hash("kart")};
    const struct {
        uint32_t humans;
        bool traffic;
        std::array<float, 5> distances;
    } cases[] = {
        {2, true, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}},
        {0, false, {20.0f, 33.0f, 46.0f, 59.0f, 5.0f}},
        {2, false, {13.0f, 26.0f, 39.0f, 52.0f, 5.0f}},
        {5, false, {10.0f, 20.0f, 30.0f, 40.0f, 5.0f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.humans << " humans, traffic " << k.traffic);
        m_views.humans = k.humans;
        Racer& racer = Make(0, kart.get());
        racer.m_bIsTraffic = k.traffic;
        racer.AutoCreateVehicleDynamicObject(&m_factory);
        const BKTDynamicObject* vehicle = racer.m_pRenderComponent->GetVehicleModel();
        ASSERT_NE(vehicle, nullptr);
        const KoRenderTree* tree = vehicle->m_pInstance->m_pTree;
        const KoBranch* branch = tree->GetBranch(tree->GetBranchIndex(Hash("body")));
        ASSERT_TRUE(branch->IsLod());
        const auto* lod = static_cast<const KoLodBranch*>(branch);
        ASSERT_EQ(lod->m_uNumThresholds, 5u);
        for (uint32_t l = 0; l < 5; ++l)
            EXPECT_EQ(lod->m_pThresholds.get()[l].m_fThresholdDistance, k.distances[l]) << "level " << l;
        m_racers.clear();
        m_factory.Clear(); // the models go before their forest
    }
}

// A set-up's special-move models are made with the racer's, in their own
// light group for the move that asks for one, mirroring the graph only when
// state-controlled, and switched off; every model's switches then follow
// the set-up's flags, and the special-move models take procedural
// animation counted from the move's vehicle model.
TEST_F(RacerRender, SpecialMoveModelsWaitSwitchedOffAndModelsTakeTheirSetUpsSwitches)
{
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText("forest moves\ntree kart\ntree driver\ntree wing\n", forests, error)) << error;
    const model::ModelFile file = model::BuildModelFile(forests);
    LinkedFile linked(file.vif, file.vig);
    std::unique_ptr<RacerSetup> mover(MakeTestSetup("mover"));
    mover->m_aRacerModelParams[0] = {Hash("moves"), Hash("kart")};
    mover->m_aRacerModelParams[0].m_uFlags = 0x1 | 0x4; // no animator, no procedural animation
    mover->m_aRacerModelParams[1] = {Hash("moves"), Hash("driver")};
    mover->m_aRacerModelParams[1].m_uFlags = 0x8; // its own scale
    RevengeParams& move = mover->m_RevengeParams;
    move.eType = kRevenge_SuperKivo;
    move.auRevengeModelForest[0] = move.auRevengeModelForest[1] = Hash("moves");
    move.auRevengeModelTree[0] = Hash("wing");
    move.abRevengeModelStateControlled[0] = false;
    move.auRevengeModelTree[1] = Hash("kart");
    move.iRevengeVehicleModel = 1;
    {
        Racer& racer = Make(0, mover.get());
        racer.AutoCreateVehicleDynamicObject(&m_factory);
        const RacerRenderComponent& c = *racer.m_pRenderComponent;
        using D = BKTDynamicObject;
        const D* wing = c.FindObject(Icons::kRevengeModel, 0);
        const D* kart = c.FindObject(Icons::kRevengeModel, 1);
        ASSERT_NE(wing, nullptr);
        ASSERT_NE(kart, nullptr);
        KoRenderTree* wingTree = nullptr;
        g_forestManager.FindForestAndTree(Hash("moves"), Hash("wing"), &wingTree);
        EXPECT_EQ(wing->m_pInstance->m_pTree, wingTree);
        EXPECT_EQ(racer.m_uRevengeLightGroupNameHash, Hash("0_RevengeLights"));
        EXPECT_EQ(wing->m_uFlags & Icons::kModelMirrorsController, 0u) << "plays its own clips";
        EXPECT_NE(kart->m_uFlags & Icons::kModelMirrorsController, 0u);
        for (const D* model : {wing, kart})
            EXPECT_EQ(model->m_uFlags & D::kEnabled, 0u) << "off until the move";
        EXPECT_EQ(c.m_uFlags & Icons::kRevengeModelsOn, 0u);
        EXPECT_NE(kart->m_uFlags & D::kProcedural, 0u) << "the move's vehicle model";
        EXPECT_EQ(wing->m_uFlags & D::kProcedural, 0u) << "not allowed by the set-up";

        const D& vehicle = *c.GetVehicleModel();
        const D& driver = *c.GetDriverModel();
        EXPECT_EQ(vehicle.m_uFlags & (D::kAnimatorPrepare | D::kProcedural), 0u);
        EXPECT_NE(vehicle.m_uFlags & D::kIgnoreFrameBounds, 0u);
        EXPECT_EQ(driver.m_uFlags & (D::kAnimatorPrepare | D::kProcedural | D::kNoParentScale),
                  D::kAnimatorPrepare | D::kProcedural | D::kNoParentScale);
        m_racers.clear();
        m_factory.Clear();
    }
}

} // namespace
