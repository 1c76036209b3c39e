#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AIRacingFixture.h"
#include "control/ai/AIProfiles.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix44.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kRocket = 0x7711877Du;
constexpr uint32_t kMortar = 0xEEC55D13u;
constexpr uint32_t kManualRocket = 0x9A67CB42u;
constexpr uint32_t kDetonator = 0xD045A8CAu;
constexpr uint32_t kMine = Hash("Gadget_Mine_Single");
constexpr uint32_t kHorn = Hash("Gadget_Super_Horn_Single");
constexpr uint32_t kDash = Hash("Gadget_Dash_Single");
constexpr float kDegrees = 3.14159265f / 180.0f;

// The buttons a step left down, as a short text: F fire, B fire backwards,
// U up.
std::string Pressed(const ControlData& record)
{
    std::string held;
    if (record.IsButtonHeld(ControlData::BUTTON_UP))
        held += 'U';
    if (record.IsButtonHeld(ControlData::BUTTON_FIRE))
        held += 'F';
    if (record.IsButtonHeld(ControlData::BUTTON_FIRE_BACKWARDS))
        held += 'B';
    return held;
}

// Armed drivers on the ring (a boost junction leaves waypoint 1, a weapon
// junction waypoint 2, both leading to waypoint 5), every racer in the
// race the test's race knows. Weapons decide every step, always fire when
// they may, and see 100 m ahead and behind; homing weapons within 30
// degrees of the heading.
class AIGadgets : public AIRacingState {
protected:
    AIGadgets()
        : AIRacingState(RingTrack(16, 100.0f,
                                  "marker BOOST_FIRE at=1 link=2\nmarker WEAPON_FIRE at=2 link=2\nmarker TARGET at=5",
                                  40.0f))
    {
        behaviour.m_bCanUseGadgets = true;
        aggression.m_fWeaponFireChance = 1.0f;
        aggression.m_fWeaponHomingMissileFOVdeg = 30.0f;
        aggression.m_fWeaponHomingMissileForwardsMax = 100.0f;
        aggression.m_fWeaponHomingMissileBackwardsMax = -100.0f;
        aggression.m_fWeaponMissileFOVdeg = 30.0f;
        aggression.m_fWeaponMissileForwardsMax = 100.0f;
        aggression.m_fWeaponMineFOVdeg = 30.0f;
        aggression.m_fWeaponMineForwardsMax = 100.0f;
        aggression.m_fWeaponMineBackwardsMax = -100.0f;
        aggression.m_fWeaponHornRange = 50.0f;
        aggression.m_fCeaseFireTimeMin = 5.0f;
        aggression.m_fCeaseFireTimeMax = 5.0f;
        aggression.m_fWeaponDumpTimeout = 1000.0f;
        aggression.m_fWeaponFrontBackDumpTimeout = 100.0f;
        aggression.m_fGadgetNotAllowedTimeout = 1.0f;
        aggression.m_fWeaponManualRocketSafeRange = 20.0f;
        aggression.m_fWeaponManualRocketAbortTimeMin = 10.0f;
        aggression.m_fWeaponManualRocketAbortTimeMax = 10.0f;
        aggression.m_iWeaponManualRocketTgtReqMax = 5;
        aggression.m_fWeaponManualRocketLowerTgtReqTime = 0.5f;
        Driver::ms_fCeaseFireTimeout = 0.0f;
    }
    ~AIGadgets() override { Driver::ms_fCeaseFireTimeout = 0.0f; }

    // A driver `degrees` round the ring (0 at +X), `across` metres outside
    // the middle of the road, holding `gadget`, in race position `position`.
    Driver& Armed(uint32_t id, float degrees, uint32_t gadget, uint32_t position = 3, float across = 0.0f)
    {
        const float r = 100.0f + across, a = degrees * kDegrees;
        Driver& driver = Drive(id, KoVector3(r * std::cos(a), 0.0f, r * std::sin(a)));
        Racer& racer = RacerOf(driver);
        racer.m_uGadgetTypeHash = gadget;
        // Heading along the road: its side axis is the outward radius.
        KoMatrix44& travel = *racer.GetTravelTransform();
        travel.SetToIdentity();
        travel.SetRowX(KoVector4(std::cos(a), 0.0f, std::sin(a), 0.0f));
        travel.SetRowZ(KoVector4(-std::sin(a), 0.0f, std::cos(a), 0.0f));
        if (race.racers.size() <= id)
            race.racers.resize(id + 1, nullptr);
        race.racers[id] = &racer;
        race.positions[id] = position;
        Driver::ms_fCeaseFireTimeout = 0.0f; // each case starts without one
        return driver;
    }
    // One logic step of the gadget step.
    static void Step(Driver& driver)
    {
        ++GameTime::ms_uiFrameCount;
        driver.UpdateGadgets();
    }
    static std::string Buttons(Driver& driver) { return Pressed(*driver.m_pControlData); }
};

// The first AI to fire starts the shared cease-fire; the second waits it
// out, counted once a step however many racers run the step.
TEST_F(AIGadgets, TheCeaseFireMakesASecondAIWait)
{
    Driver& first = Armed(0, 0.0f, kRocket);
    Driver& second = Armed(1, 3.0f, kRocket);
    Armed(2, 20.0f, 0);
    ++GameTime::ms_uiFrameCount;
    first.UpdateGadgets();
    second.UpdateGadgets();
    EXPECT_EQ(Buttons(first), "F");
    EXPECT_EQ(Buttons(second), "");
    EXPECT_EQ(Driver::ms_fCeaseFireTimeout, 5.0f);
    RacerOf(first).m_uGadgetTypeHash = 0;
    int steps = 0;
    for (; steps < 1000 && Buttons(second).empty(); ++steps) {
        ++GameTime::ms_uiFrameCount;
        first.UpdateGadgets();
        second.UpdateGadgets();
    }
    EXPECT_NEAR(steps, 5.0f / GameTime::ms_fLastFrameTime, 2);
}

// Whom a weapon sees: the homing cone ahead and behind, the mortar only
// ahead, the horn all round; a dropped mine goes behind, thrown ahead.
TEST_F(AIGadgets, EachGadgetAimsWithinItsOwnSet)
{
    const struct {
        uint32_t gadget;
        float targetDegrees, targetAcross;
        const char* buttons;
    } cases[] = {
        {kRocket, 15.0f, 0.0f, "F"}, {kRocket, -15.0f, 0.0f, "B"}, {kRocket, 5.0f, -15.0f, ""},
        {kHorn, 5.0f, -15.0f, "F"},  {kHorn, 40.0f, 0.0f, ""},     {kMortar, -15.0f, 0.0f, ""},
        {kMortar, 15.0f, 0.0f, "F"}, {kMine, 15.0f, 0.0f, "UF"},   {kMine, -15.0f, 0.0f, "F"},
    };
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.gadget << std::dec << " at " << c.targetDegrees << " "
                                        << c.targetAcross);
        race.racers.clear();
        Driver& driver = Armed(id++, 0.0f, c.gadget);
        Armed(id++, c.targetDegrees, 0, 3, c.targetAcross);
        Step(driver);
        EXPECT_EQ(Buttons(driver), c.buttons);
    }
}

// An AI that has just spun neither fires nor dumps, but detonates a rocket
// already flying once its time is up.
TEST_F(AIGadgets, ASpunAIOnlyDetonates)
{
    const struct {
        uint32_t gadget;
        float sinceCrash, heldFor;
        const char* buttons;
    } cases[] = {
        {kRocket, 99.0f, 0.0f, "F"},  {kRocket, 0.5f, 0.0f, ""},     {kRocket, 0.5f, 2000.0f, ""},
        {kMine, 99.0f, 2000.0f, "F"}, {kDetonator, 0.5f, 0.0f, "F"},
    };
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.gadget << std::dec << " " << c.sinceCrash);
        race.racers.clear();
        Driver& driver = Armed(id++, 0.0f, c.gadget);
        Armed(id++, 15.0f, 0);
        driver.m_fGadgetHeldTime = c.heldFor;
        driver.m_fRocketManualAbortTimeout = 0.01f;
        driver.m_fTimeSinceLastCrash = c.sinceCrash;
        Step(driver);
        EXPECT_EQ(Buttons(driver), c.buttons);
    }
}

// Held too long, a missile is dumped only by the leader (backwards when
// its chance says so), a mine only by the last racer; past the longer limit
// anyone dumps anything.
TEST_F(AIGadgets, GadgetsHeldTooLongAreDumpedByTheLeaderOrTheLast)
{
    const struct {
        uint32_t gadget;
        uint32_t position;
        float backwardsChance, heldFor;
        const char* buttons;
    } cases[] = {
        {kMine, 7, 0.0f, 150.0f, "UF"},   {kMine, 3, 0.0f, 150.0f, ""},   {kHorn, 7, 0.0f, 150.0f, "UF"},
        {kRocket, 0, 1.0f, 150.0f, "B"},  {kRocket, 0, 0.0f, 150.0f, "F"}, {kRocket, 3, 1.0f, 150.0f, ""},
        {kMine, 0, 1.0f, 150.0f, ""},     {kRocket, 3, 0.0f, 50.0f, ""},  {kMortar, 3, 0.0f, 1500.0f, "F"},
    };
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.gadget << std::dec << " position " << c.position);
        aggression.m_fWeaponFireBackwardsChance = c.backwardsChance;
        race.racers.clear();
        Driver& driver = Armed(id++, 0.0f, c.gadget, c.position);
        driver.m_fGadgetHeldTime = c.heldFor;
        Step(driver);
        EXPECT_EQ(Buttons(driver), c.buttons);
        if (*c.buttons != '\0') {
            EXPECT_EQ(driver.m_fGadgetHeldTime, 0.0f);
        }
    }
}

// Locked on to, a held boost's decision comes sooner by the multiplier.
TEST_F(AIGadgets, ALockedOnBoostIsUsedSooner)
{
    aggression.m_fWeaponLockonTimeoutMultiplier = 4.0f;
    const float dt = GameTime::ms_fLastFrameTime;
    for (const uint32_t targeted : {0u, 1u}) {
        race.racers.clear();
        Driver& driver = Armed(targeted, 0.0f, kDash);
        RacerOf(driver).m_uTargetedByRacerFlag = targeted;
        driver.m_fGadgetTimeout = 1.0f;
        Step(driver);
        EXPECT_FLOAT_EQ(driver.m_fGadgetTimeout, 1.0f - dt - (targeted != 0 ? 4.0f * dt : 0.0f));
    }
}

// The leader never launches a manual rocket; the further back, the more
// racers the rocket waits for, a requirement that falls to one in time; the
// abort time detonates it whatever.
TEST_F(AIGadgets, TheManualRocketLaunchAndDetonationRules)
{
    const struct {
        uint32_t position;
        const char* buttons;
        int32_t required;
    } cases[] = {{0, "", 0}, {1, "F", 1}, {2, "F", 1}, {3, "F", 3}, {5, "F", 3}, {6, "F", 5}, {7, "F", 5}};
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        race.racers.clear();
        race.positions.clear();
        Driver& driver = Armed(id++, 0.0f, kManualRocket, c.position);
        if (c.position != 0)
            Armed(id++, 60.0f, 0, 0);
        Step(driver);
        EXPECT_EQ(Buttons(driver), c.buttons);
        EXPECT_EQ(driver.m_iRocketManualRacersRequired, c.required);
    }

    race.racers.clear();
    Driver& driver = Armed(id++, 0.0f, kDetonator, 7);
    driver.m_iRocketManualRacersRequired = 3;
    driver.m_fRocketManualLowerReqTimeout = 0.5f;
    driver.m_fRocketManualAbortTimeout = 2.0f;
    for (int step = 0; step < 95; ++step) {
        Step(driver);
        ASSERT_EQ(Buttons(driver), "") << step;
    }
    EXPECT_EQ(driver.m_iRocketManualRacersRequired, 1);
    for (int step = 0; step < 10 && Buttons(driver).empty(); ++step)
        Step(driver);
    EXPECT_EQ(Buttons(driver), "F");
}

// With the bomb, a racer near the front steers at once for a racer within
// 35 m along the track and 20 m in a straight line; further back it waits.
TEST_F(AIGadgets, TheBombGoesToARacerCloseEnough)
{
    const struct {
        uint32_t position;
        float otherDegrees, otherAcross;
        bool rams;
    } cases[] = {
        {1, 8.0f, 0.0f, true}, {0, 8.0f, 0.0f, true}, {1, 15.0f, 0.0f, false}, {1, 5.0f, 18.0f, false},
        {5, 8.0f, 0.0f, false},
    };
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.otherDegrees << " " << c.otherAcross);
        race.racers.clear();
        Driver& driver = Armed(id++, 0.0f, 0, c.position);
        Driver& other = Armed(id++, c.otherDegrees, 0, c.position == 0 ? 1 : 0, c.otherAcross);
        RacerOf(driver).m_uStatusEffectFlag = 1u << RacerBody::kStatusTickingBomb;
        driver.m_vSteerTarget = KoVector3(0.0f, 0.0f, 0.0f);
        driver.UpdateRamming();
        const KoVector3 target = driver.m_vSteerTarget;
        if (!c.rams) {
            EXPECT_EQ(target.GetLength().v, 0.0f);
            continue;
        }
        // 25 m down the other's line, on the road.
        const KoVector3 from = RacerOf(other).m_vPosition;
        EXPECT_NEAR((target - from).GetLength().v, 25.0f, 1.5f);
        EXPECT_NEAR(std::sqrt(target.x * target.x + target.z * target.z), 100.0f, 2.0f);
        EXPECT_GT(std::atan2(target.z, target.x), std::atan2(from.z, from.x));
    }
}

// At a junction a racer keeps the branch only when it can fire what the
// branch needs there; a boosting racer fast enough needs no dash.
TEST_F(AIGadgets, AJunctionIsTakenOnlyWithWhatItNeeds)
{
    const struct {
        float degrees; // 30: past the boost junction, 50: past the weapon one
        uint32_t gadget;
        bool boostingFast;
        bool forced, changedLine;
    } cases[] = {
        {30.0f, kDash, false, true, false},  {30.0f, kRocket, false, false, true}, {30.0f, 0, true, false, false},
        {30.0f, 0, false, false, true},      {50.0f, kRocket, false, true, false}, {50.0f, kDetonator, false, true, false},
        {50.0f, kDash, false, false, true},  {50.0f, kMine, true, false, true},
    };
    uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " " << std::hex << c.gadget);
        Driver& driver = Armed(id++, c.degrees, c.gadget);
        Racer& racer = RacerOf(driver);
        ASSERT_NE(racer.GetVehicleEngine(), nullptr);
        racer.GetVehicleEngine()->m_bDashActive = c.boostingFast;
        SetSpeed(racer, c.boostingFast ? 85.0f : 30.0f);
        driver.m_bForceGadgetToFire = false;
        driver.m_fChangeRacingLineTimeout = 0.0f;
        driver.UpdateConditionalJunctions();
        EXPECT_EQ(driver.m_bForceGadgetToFire, c.forced);
        EXPECT_EQ(driver.m_fChangeRacingLineTimeout != 0.0f, c.changedLine);
    }
}

} // namespace
