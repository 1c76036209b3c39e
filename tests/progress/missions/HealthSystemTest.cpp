/*
 * Checks the ring of objects that shows a racer's health: how it turns, which slots are lit, and
 * how it respaces after a hit. The first fixture builds a display around a racer with chosen
 * health and measures offsets in the racer's own frame; the second loads the forest of models so
 * that hit clips really play. A hit on a living racer takes two calls here, RegisterHit for the
 * display and then SetHealth for the racer, and a later Update brings the spacing in line once no
 * clip is running.
 */
#include <cmath>
#include <memory>

#include "MissionFixture.h"
#include "foundation/VornHash.h"
#include "objects/BKTDynamicObject.h"
#include "progress/missions/HealthSystem.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

// A health display round the first racer of a mission race, the racer made
// a visible basic racer of the given health so that the orbit runs.
class HealthSystemTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseGameSetup({kScoreType_Tutorial});
        ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
        m_racer = &TheRacer(0);
        m_setup = m_racer->GetRacerSetup();
        ASSERT_NE(m_setup, nullptr);
        // The behaviour hash sits in the racer's set-up and not in the test, so the old value is
        // kept for TearDown to put back.
        m_behaviour = m_setup->m_uBehaviourScriptNameHash;
        m_setup->m_uBehaviourScriptNameHash = Hash("Basic_Racer_Behaviour");
        m_racer->SetFlag(CollidableBody::kVisible, true);
    }
    // The display points at the racer, so it goes before the base fixture is taken down. TearDown
    // also runs when SetUp stopped early, which is why m_setup may be null.
    void TearDown() override
    {
        m_health.reset();
        if (m_setup != nullptr)
            m_setup->m_uBehaviourScriptNameHash = m_behaviour;
        MissionFixture::TearDown();
    }
    HealthSystem& Make(uint32_t maxHealth, uint32_t health)
    {
        // Set before Initialise, which takes its maximum and its lit slots from the racer.
        m_racer->m_uMaxHealth = maxHealth;
        m_racer->m_uHealth = health;
        m_health = std::make_unique<HealthSystem>();
        m_health->Initialise(eRacer, m_racer);
        return *m_health;
    }
    // Where object `slot` stands from the racer, in the racer's frame.
    KoVector3 Offset(uint32_t slot) const
    {
        KoMatrix44 rotation;
        rotation.SetToRotation(m_racer->m_qRotation);
        const KoVector3 world = m_health->m_pRotatingHealthObject[slot]->m_vPosition - m_racer->m_vPosition;
        // The transpose of a rotation is its inverse, so this turns the world offset back into the
        // racer's frame and the racer's own heading drops out.
        return world.MatrixTransposeMultiply(rotation);
    }
    static float Cos(const KoVector3& a, const KoVector3& b)
    {
        return (a.x * b.x + a.y * b.y + a.z * b.z) / std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z) *
                                                               (b.x * b.x + b.y * b.y + b.z * b.z));
    }
    static float Length(const KoVector3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
    // Bit i stands for slot i, so three lit slots from the bottom read 0b111.
    uint32_t ActiveMask() const
    {
        uint32_t mask = 0;
        for (uint32_t i = 0; i < eMaxHealth; ++i)
            mask |= m_health->m_bHealthNodeActive[i] ? 1u << i : 0u;
        return mask;
    }

    Racer* m_racer = nullptr;
    RacerSetup* m_setup = nullptr;
    uint32_t m_behaviour = 0;
    std::unique_ptr<HealthSystem> m_health;
};

TEST_F(HealthSystemTest, ThreeObjectsCircleTheRacerAndRespaceAfterAHit)
{
    HealthSystem& health = Make(3, 3);
    EXPECT_EQ(ActiveMask(), 0b111u);
    EXPECT_EQ(health.m_fRotAmount, 0.0f);
    health.Update();
    EXPECT_FLOAT_EQ(health.m_fRotAmount, 0.05f);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(Length(Offset(i)), 4.0f, 1e-3f) << i;
        // Three objects evenly round a circle are 120 degrees apart, and the cosine of 120 degrees
        // is -0.5.
        EXPECT_NEAR(Cos(Offset(i), Offset((i + 1) % 3)), -0.5f, 1e-3f) << i;
    }
    const KoVector3 before = Offset(0);
    health.Update();
    EXPECT_NEAR(Cos(before, Offset(0)), std::cos(0.05f), 1e-5f);
    // A turn of 0.05 radians at radius 4 moves an object about 0.2, well over the bound.
    EXPECT_GT(Length(Offset(0) - before), 0.1f);

    health.RegisterHit();
    m_racer->SetHealth(2);
    EXPECT_EQ(ActiveMask(), 0b011u);
    health.Update(); // nothing left animating: the orbit follows the health
    EXPECT_EQ(health.m_uHealthLeft, 2u);
    // The update before took over the count of 2; after this one the two stand opposite, 180
    // degrees apart with cosine -1.
    health.Update();
    EXPECT_NEAR(Cos(Offset(0), Offset(1)), -1.0f, 1e-3f);
}

TEST_F(HealthSystemTest, TheOrbitRunsOnlyForAVisibleBasicRacer)
{
    HealthSystem& health = Make(2, 2);
    m_racer->SetFlag(CollidableBody::kVisible, false);
    health.Update();
    EXPECT_EQ(health.m_fRotAmount, 0.0f);
    // Made visible again so that the behaviour name is the one thing stopping the orbit.
    m_racer->SetFlag(CollidableBody::kVisible, true);
    m_setup->m_uBehaviourScriptNameHash = Hash("Other_Behaviour");
    health.Update();
    EXPECT_EQ(health.m_fRotAmount, 0.0f);
}

TEST_F(HealthSystemTest, ShowDownPopsAllButTheFirstAndLeavesOneHealth)
{
    HealthSystem& health = Make(5, 5);
    health.BeginShowDown();
    EXPECT_EQ(ActiveMask(), 0b1u);
    EXPECT_EQ(m_racer->m_uHealth, 1u);
}

TEST_F(HealthSystemTest, HitsPopFromTheTopAndAnEmptyOwnerPopsNothing)
{
    HealthSystem& health = Make(4, 4);
    for (uint32_t expected : {0b0111u, 0b0011u, 0b0001u, 0b0000u}) {
        health.RegisterHit();
        m_racer->SetHealth(m_racer->m_uHealth - 1);
        EXPECT_EQ(ActiveMask(), expected);
    }
    // The racer's health is already 0, so the hit goes to the display alone and finds no slot left
    // to pop.
    health.RegisterHit();
    EXPECT_EQ(ActiveMask(), 0u);
    m_racer->SetHealth(2);
    health.SynchToRacer(false);
    EXPECT_EQ(ActiveMask(), 0b11u);
}

TEST_F(HealthSystemTest, MaximumHealthAboveTheSlotsIsHeldToNine)
{
    HealthSystem& health = Make(12, 12);
    EXPECT_EQ(health.m_uMaxHealth, 9u);
    for (uint32_t i = 0; i < eMaxHealth; ++i)
        EXPECT_NE(health.m_pRotatingHealthObject[i], nullptr) << i;
    // Slots beyond the seven gems carry no gem.
    EXPECT_EQ(health.m_pRotatingHealthObjectHashes[4], Hash("MISSION_FluxGems_Blue"));
    EXPECT_EQ(health.m_pRotatingHealthObjectHashes[7], 0u);
    EXPECT_EQ(health.m_pRotatingHealthObjectHashes[8], 0u);
}

TEST_F(HealthSystemTest, OnlyARacerOwnerGetsObjects)
{
    HealthSystem health;
    // With no racer as owner, the calls that follow have nothing to work on and must leave the
    // display empty.
    health.Initialise(eItem, nullptr);
    health.Update();
    health.RegisterHit();
    EXPECT_EQ(health.m_pOwner, nullptr);
    EXPECT_EQ(health.m_pRotatingHealthObject[0], nullptr);
}

// With the battle forest loaded (an arena item's set-up brings it): the
// objects are the forest's models and play its clips.
class HealthSystemModels : public MissionFixture {
protected:
    void StartWithForest(uint32_t rule)
    {
        UseGameSetup({rule});
        // Requested before StartRace, so that the item's set-up is loaded with the race and the
        // forest is there to be found.
        ASSERT_NE(SetupManager::AddSetupLoadRequest(kClass_ItemSetup, SetupManager::NameHash("#ddb0bc49")), nullptr);
        ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
        ASSERT_NE(g_forestManager.FindForest(Hash("Battle_Item.Forest"), 0u), nullptr);
    }
    static uint32_t Mask(const HealthSystem& health)
    {
        uint32_t mask = 0;
        for (uint32_t i = 0; i < eMaxHealth; ++i)
            mask |= health.m_bHealthNodeActive[i] ? 1u << i : 0u;
        return mask;
    }
};

TEST_F(HealthSystemModels, AHitPlaysOutBeforeTheRestAreRespaced)
{
    ASSERT_NO_FATAL_FAILURE(StartWithForest(kScoreType_Tutorial));
    Racer& racer = TheRacer(0);
    racer.m_uMaxHealth = 3;
    racer.m_uHealth = 3;
    HealthSystem health;
    health.Initialise(eRacer, &racer);
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_NE(health.m_pRenderInstances[i], nullptr) << i;
    health.RegisterHit();
    racer.SetHealth(2);
    EXPECT_TRUE(health.m_pRotatingHealthObject[2]->IsAnimating()) << "the hit plays";
    health.Update();
    EXPECT_EQ(health.m_uHealthLeft, 3u) << "spaced for three while it plays";
    // Bounded at 60 updates, so a clip that never ends fails the check below instead of hanging
    // the test.
    for (uint32_t step = 0; step < 60 && health.m_uHealthLeft == 3; ++step)
        health.Update();
    EXPECT_EQ(health.m_uHealthLeft, 2u);
}

TEST_F(HealthSystemModels, ACollectedGemBringsBackItsOwnSlotOnly)
{
    ASSERT_NO_FATAL_FAILURE(StartWithForest(kScoreType_Grab));
    Racer& racer = TheRacer(0);
    ASSERT_NE(racer.m_pHealthSystem, nullptr);
    HealthSystem& health = *racer.m_pHealthSystem;
    EXPECT_EQ(Mask(health), 0u) << "no gems at the start";
    racer.SetHealth(1);
    // Health is 1 but slot 4 lights, not slot 0: the slot follows the item's name and not the
    // count.
    health.RespawnHealthByTreeName(0xDDB0BC49);
    EXPECT_EQ(Mask(health), 1u << 4) << "the blue gem";
    health.RespawnHealthByTreeName(0x12345678);
    EXPECT_EQ(Mask(health), 1u << 4) << "no gem of that item";
    racer.SetHealth(3);
    health.ZeroGrabFluxGems();
    EXPECT_EQ(Mask(health), 0u);
    EXPECT_EQ(racer.m_uHealth, 0u);
}

} // namespace
