// The sample racer's animation end to end: its models and sound list from
// the sample disc, its graph from the set-up script, a controller stepping
// its logic inputs and the mixers of its driver and kart mirroring the
// clips.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "SampleDiscStart.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "racer/anim/AAE_Loader.h"
#include "racer/anim/AnimLogicParams.h"
#include "racer/anim/AnimMixer.h"
#include "racer/anim/AnimNodeGraph.h"
#include "racer/anim/AnimNodes.h"
#include "racer/anim/AnimStatesController.h"
#include "racer/anim/RacerAnimation.h"
#include "resources/setup/RacerSetup.h"

namespace {

std::vector<uint32_t> s_sounds;

struct InstanceDelete {
    void operator()(KoRenderInstance* instance) const { delete instance; }
};
using Instance = std::unique_ptr<KoRenderInstance, InstanceDelete>;

class RacerAnimationDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        ASSERT_NO_FATAL_FAILURE(StartOnSampleDisc());
        ResourceManager::s_pResourceManager->LoadViffResource("Racers/blaze.vif");
        ASSERT_NE(ResourceManager::s_pResourceManager->GetResource("Racers/blaze.vif", 0), nullptr);
        m_setup = SetupManager::FindRacerSetup(Hash("blaze"));
        ASSERT_NE(m_setup, nullptr);
        s_sounds.clear();
        RacerAnimationHooks hooks;
        hooks.triggerAnimSound = [](uint32_t hash, bool, bool, bool, const KoVector3&, const KoVector3&) {
            s_sounds.push_back(hash);
        };
        InstallRacerAnimation(hooks);
    }
    void TearDown() override
    {
        RemoveRacerAnimation();
        delete m_loader;
        mem::free(m_text);
        if (ResourceManager::s_pResourceManager != nullptr)
            ResourceManager::s_pResourceManager->UnloadResource("Racers/blaze.vif");
        SetupManager::Destroy();
        ResourceManager::Destroy();
        ResetSurfaceTypes();
        SetForestHooks({});
        VISetPostRetraceCallback(nullptr);
        g_activeTTYOutputTypes = m_savedTTY;
    }

    // The racer's sound list as the disc holds it.
    AnimAudioData* ReadSoundList()
    {
        std::ifstream in(std::string(KART_SAMPLE_DISC) + "/Resource/Audio/AAELists/blaze.axml", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        m_text = static_cast<char*>(mem::malloc(static_cast<uint32_t>(text.size())));
        std::memcpy(m_text, text.data(), text.size());
        m_loader = new AAE_Loader(nullptr);
        if (m_loader->ParseData(m_text, static_cast<uint32_t>(text.size())) != 0 ||
            m_loader->GetAnimAudioDataList() == nullptr ||
            m_loader->GetAnimAudioDataList()->m_AnimAudioDataArray.GetNumItems() < 1)
            return nullptr;
        return m_loader->GetAnimAudioDataList()->m_AnimAudioDataArray.get(0);
    }
    Instance Make(const RacerModelParams& model)
    {
        KoRenderTree* tree = nullptr;
        g_forestManager.FindForestAndTree(model.m_uiForestHash, model.m_uiTreeHash, &tree);
        return Instance(tree != nullptr ? tree->CreateInstance(0, false) : nullptr);
    }

    RacerSetup* m_setup = nullptr;
    AAE_Loader* m_loader = nullptr;
    char* m_text = nullptr;
    uint32_t m_savedTTY = 0;
};

struct Reports {
    std::vector<AnimStateChanged> changes;
    static void Add(void* self, const AnimStateChanged* change)
    {
        static_cast<Reports*>(self)->changes.push_back(*change);
    }
    bool Has(uint32_t flags, uint32_t from, uint32_t to) const
    {
        for (const AnimStateChanged& c : changes)
            if (c.m_uFlags == flags && c.m_uFromState == from && c.m_uToState == to)
                return true;
        return false;
    }
};

bool Moved(const KoMatrix44& a, const KoMatrix44& b) { return std::memcmp(&a, &b, sizeof a) != 0; }

TEST_F(RacerAnimationDisc, BlazeGoesFromIdleToMovementToBoost)
{
    AnimAudioData* sounds = ReadSoundList();
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(m_setup->m_pAnimNodeDictionary, nullptr);
    AnimNodeGraph definition;
    ASSERT_TRUE(definition.BuildFrom(*m_setup->m_pAnimNodeDictionary));
    RacerAnimUserData shared;
    AnimNodeGraph graph;
    ASSERT_TRUE(graph.CopyFrom(definition, &shared));

    Instance driver = Make(m_setup->m_aRacerModelParams[1]);
    Instance kart = Make(m_setup->m_aRacerModelParams[0]);
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(kart, nullptr);
    graph.FixupForStateController(*driver);
    AnimMixer driverMixer, kartMixer;
    driverMixer.m_pInstance = driver.get();
    kartMixer.m_pInstance = kart.get();
    ASSERT_TRUE(driverMixer.LinkToAudioAnimData(sounds, Hash("head")));

    AnimStatesController controller(&graph);
    AnimLogicUpdateParams params;
    params.m_pRacerSetup = m_setup;
    Reports reports;
    const uint32_t head = driver->GetBranchIndex(Hash("head"));
    const uint32_t wheel = kart->GetBranchIndex(Hash("wheel_fl"));
    ASSERT_LT(head, driver->m_pTree->m_uNumBranches);
    auto step = [&](uint32_t ideal) {
        params.m_Params.SetIdealStateId(ideal);
        controller.Update(params, &Reports::Add, &reports);
        controller.UpdatePlayingAnimationList();
        driverMixer.UpdateActiveAnimations(&controller, m_setup->m_apAnimatedObjectParams[1]);
        kartMixer.UpdateActiveAnimations(&controller, nullptr);
        driverMixer.PrepareForRendering(1.0f);
        kartMixer.PrepareForRendering(1.0f);
    };

    for (int i = 0; i < 10; ++i)
        step(kStateRaceIdle);
    EXPECT_TRUE(reports.Has(AnimStateChanged::kStateChanged, kStateRaceIdle, kStateRaceIdle));
    EXPECT_EQ(driverMixer.GetCurrAnimationName(), Hash("idle"));
    const KoMatrix44 idleHead = driver->m_pLocalMatrices[head];

    params.m_Params.SetSpeed(2.0f);
    params.m_Params.SetSteering(1.0f);
    step(kStateMovement);
    EXPECT_TRUE(reports.Has(AnimStateChanged::kStateChanged, kStateMovement, kStateMovement));
    const KoMatrix44 wheelBefore = kart->m_pLocalMatrices[wheel];
    for (int i = 0; i < 30; ++i)
        step(kStateMovement);
    EXPECT_NE(driverMixer.GetActiveAnimationByHash(Hash("drive")), nullptr);
    EXPECT_NE(driverMixer.GetActiveAnimationByHash(Hash("steer_right")), nullptr); // leaning into the turn
    EXPECT_TRUE(Moved(kart->m_pLocalMatrices[wheel], wheelBefore));
    EXPECT_TRUE(Moved(driver->m_pLocalMatrices[head], idleHead));
    EXPECT_TRUE(s_sounds.empty());

    step(kStateBoost);
    EXPECT_TRUE(reports.Has(AnimStateChanged::kStateChanged, kStateMovement, kStateBoost));
    EXPECT_EQ(controller.m_uCurrStateId, static_cast<uint32_t>(kStateMovement)); // the transition plays first
    for (int i = 0; i < 30 && controller.m_uCurrStateId != kStateBoost; ++i)
        step(kStateBoost);
    EXPECT_TRUE(reports.Has(AnimStateChanged::kStateChanged, kStateBoost, kStateBoost));
    ASSERT_EQ(controller.m_uCurrStateId, static_cast<uint32_t>(kStateBoost));
    // The boost clip passes its frame 10 (the list's frame 5) once in its
    // 30 frames; the rev fires then and only then.
    for (int i = 0; i < 20; ++i)
        step(kStateBoost);
    EXPECT_EQ(s_sounds, std::vector<uint32_t>{Hash("blaze_rev")});
    EXPECT_NE(kartMixer.GetActiveAnimationByHash(Hash("boost")), nullptr);
}

} // namespace
