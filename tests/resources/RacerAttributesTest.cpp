/*
 * Checks the setters that turn script-style argument lists into fields of a RacerSetup, together
 * with the key tables behind them. The first test walks the tables alone; the others share a
 * fixture that gives a fresh racer at 50 logic steps per second. A typical test builds an argument
 * list with a filler at position 0, the hashed attribute name next and the value after it, passes
 * it to one setter and then reads the field. Two pieces of state outlive a single setter call: the
 * logic frame rate, and the pending refusal that TakeRefusal hands over and clears.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "SetupTestArgs.h"
#include "framework/GameTime.h"
#include "foundation/VornHash.h"
#include "resources/setup/RacerAttributes.h"
#include "resources/setup/RacerSetup.h"

namespace {

using namespace racer_attributes;

// One attribute table with a label for failure messages. The span only borrows its rows, so the
// table behind it must outlive this entry.
struct Family {
    const char* name;
    std::span<const Row> rows;
};
// A new attribute table has to be added here by hand, otherwise its names and keys go unchecked by
// the test below.
const Family kFamilies[] = {
    {"vehicle", VehicleRows()},   {"engine", EngineRows()}, {"revenge", RevengeRows()},
    {"vehicle trail", VehicleTrailRows()}, {"trail", TrailRows()}, {"taunt", TauntRows()},
    {"look-at", LookAtRows()},    {"camera lean", CameraLeanRows()},
};

// The tables carry each name beside the hash the data use: a misspelt name
// or a mistyped hash would silently make an attribute unreachable.
TEST(RacerAttributeTablesTest, EveryNameHashesToItsKeyAndKeysAreUniquePerSetter)
{
    for (const Family& family : kFamilies) {
        // Restarted for each family, because the same key may appear in two tables as long as
        // different setters read them. The trail families are the exception, dealt with after this
        // loop.
        std::set<uint32_t> seen;
        for (const Row& row : family.rows) {
            // A row may have no name, when only its hash is known. Such a row skips the spelling
            // check but still takes part in the uniqueness check.
            if (row.name != nullptr) {
                EXPECT_EQ(Hash(row.name), row.hash) << family.name << ": " << row.name;
            }
            // insert() reports false in .second when the key is already there, so a duplicate
            // fails on its second appearance and the message prints the key in hex.
            EXPECT_TRUE(seen.insert(row.hash).second) << family.name << ": key 0x" << std::hex << row.hash;
        }
    }
    // The trail keys share a setter with the special-move and vehicle-trail
    // keys: no key may be both.
    for (const Row& row : TrailRows()) {
        // Find gives a null pointer for a key the table lacks, which makes null the passing result
        // here.
        EXPECT_EQ(Find(RevengeRows(), row.hash), nullptr);
        EXPECT_EQ(Find(VehicleTrailRows(), row.hash), nullptr);
    }
}

// Works on setters called directly on the racer, without going through the native function table.
class RacerAttributesTest : public ::testing::Test {
protected:
    // The rate is global and UnitConversions leaves it at 60, so it has to be set again before
    // each test. The per-step values expected below hold only at 50.
    void SetUp() override { GameTime::SetLogicFrameRate(50); }
    // A new fixture object is built for each test, so untouched fields still hold their
    // constructor defaults. Several checks below depend on those defaults. The racer is
    // constructed before SetUp runs.
    RacerSetup racer{Hash("kivocar")};
};

// Covers attributes whose stored form differs from the given one: speeds become distances per
// step, times become rates, a radius is squared, and a count is kept along with its reciprocal.
TEST_F(RacerAttributesTest, UnitConversions)
{
    // Position 0 is where a script call carries the setup handle. The setters called directly here
    // do not need it, so a plain 0 fills the place and keeps the later positions right.
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("MinTurningCircle")).Float(12.5f).Get());
    EXPECT_EQ(racer.m_VehicleParams.fMinTurningCircle.v, 12.5f);
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("ApproxMaxSpeed")).Float(100.0f).Get());
    // 100 miles per hour is 44.704 metres per second; over 50 steps that is about 0.894 metres per
    // step.
    EXPECT_NEAR(racer.m_VehicleParams.fApproxMaxSpeed.v, 0.894f, 0.0005f);
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("AsTrafficTimeToMax")).Float(4.0f).Get());
    // A time of 4 seconds is 200 steps at 50 per second, and the stored acceleration is the
    // fraction gained per step: 1 / 200 = 0.005.
    EXPECT_FLOAT_EQ(racer.m_VehicleAsTrafficParams.fAcceleration.v, 0.005f);
    racer.SetTauntAttribute(SetupTestArgs().Uint(0).Uint(Hash("TauntRadius")).Float(4.0f).Get());
    // Stored squared, 4 * 4 = 16, so a distance can be compared without a square root.
    EXPECT_EQ(racer.m_TauntParams.fRadius.v, 16.0f);
    racer.SetRevengeAttribute(SetupTestArgs().Uint(0).Uint(Hash("RevengeFirstTime")).Float(20.0f).Get());
    // This time becomes a plain reciprocal, 1 / 20 = 0.05, with no frame rate in it, unlike the
    // traffic time above.
    EXPECT_FLOAT_EQ(racer.m_RevengeParams.fFirstPlace.v, 0.05f);
    racer.SetRevengeAttribute(SetupTestArgs().Uint(0).Uint(Hash("RevengeNumVariations")).Float(64.0f).Get());
    EXPECT_EQ(racer.m_RevengeParams.fNumVariations.v, 64.0f);
    // One attribute fills two fields, and both must stay in step: 1 / 64 is exactly 0.015625, so
    // an exact comparison is fine.
    EXPECT_EQ(racer.m_RevengeParams.fNumVariationsRecip.v, 0.015625f);

    // At another logic rate the same speed is another distance per step.
    GameTime::SetLogicFrameRate(60);
    // The conversion happens when the setter is called. A value stored at 50 is not rescaled by a
    // rate change, so the attribute has to be given again: 44.704 / 60 is about 0.745.
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("ApproxMaxSpeed")).Float(100.0f).Get());
    EXPECT_NEAR(racer.m_VehicleParams.fApproxMaxSpeed.v, 0.894f * 50.0f / 60.0f, 0.0005f);
}

// A time of 0 where no range forbids it keeps the float result, an
// infinity, and nothing traps.
TEST_F(RacerAttributesTest, ZeroDivisorGivesTheIeeeResult)
{
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(0xB3F69001u).Float(0.0f).Get()); // traffic slow-down
    EXPECT_EQ(racer.m_VehicleAsTrafficParams.fNeutralSlowDown.v, std::numeric_limits<float>::infinity());
    // Negative zero tells a real division from a special case for zero: dividing by -0.0 gives
    // minus infinity, whereas a test for zero would probably lose the sign.
    racer.SetRevengeAttribute(SetupTestArgs().Uint(0).Uint(Hash("RevengeLastTime")).Float(-0.0f).Get());
    EXPECT_EQ(racer.m_RevengeParams.fLastPlace.v, -std::numeric_limits<float>::infinity());
    racer.SetRevengeAttribute(SetupTestArgs().Uint(0).Uint(Hash("RevengeNumVariations")).Float(0.0f).Get());
    // isinf accepts either sign, so this asks only that the reciprocal of 0 is infinite.
    EXPECT_TRUE(std::isinf(racer.m_RevengeParams.fNumVariationsRecip.v));
}

// First writes through valid indices, including the last attach point and the last gear ratio,
// then repeats with indices just past the arrays and far past them.
TEST_F(RacerAttributesTest, WheelsAndIndicesAreChecked)
{
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("WheelRadius")).Uint(2).Float(0.4f).Get());
    EXPECT_EQ(racer.m_VehicleParams.fWheelRadius[2].v, 0.4f);
    // The neighbouring wheel still has its default of 1, so the index picked a single wheel.
    EXPECT_EQ(racer.m_VehicleParams.fWheelRadius[1].v, 1.0f);
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("RollingFrictionDefault")).Float(9.0f).Get());
    // The Default form of the key takes no wheel index and fills the whole array; the loop makes
    // sure no wheel was missed.
    for (const KoFloatInVec& f : racer.m_VehicleParams.fRollingFriction)
        EXPECT_EQ(f.v, 9.0f);
    // The value 7 rather than 1 shows that a nonzero word counts as true.
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("IsFrontWheel")).Uint(1).Uint(7).Get());
    EXPECT_TRUE(racer.m_VehicleParams.bIsFrontWheel[1]);
    racer.SetVehicleAttribute(
        SetupTestArgs().Uint(0).Uint(Hash("GadgetAttachPoint")).Uint(4).Float(1).Float(2).Float(3).Get());
    EXPECT_EQ(racer.m_VehicleParams.avAttachPoints[4].y, 2.0f);
    // Index 8 is the last ratio slot: the same call with 9 further down must change nothing.
    racer.SetEngineAttribute(SetupTestArgs().Uint(0).Uint(Hash("GearRatio")).Uint(8).Float(0.9f).Get());
    EXPECT_EQ(racer.m_EngineParams.fGearRatio[8].v, 0.9f);
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("ModeAvailable")).Uint(kInAir).Get());
    EXPECT_TRUE(racer.m_bVehicleModesAvailable[kInAir]);

    // Past the arrays: nothing changes anywhere in the record.
    unsigned char vehicleBefore[sizeof(VehicleParams)];
    // Whole-record byte copies catch a stray write into a neighbouring field, which a check of the
    // addressed field alone would miss.
    unsigned char engineBefore[sizeof(EngineParams)];
    std::memcpy(vehicleBefore, &racer.m_VehicleParams, sizeof(VehicleParams));
    std::memcpy(engineBefore, &racer.m_EngineParams, sizeof(EngineParams));
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("WheelRadius")).Uint(4).Float(5.0f).Get());
    // An index of 0xFFFFFFFF would be -1 if it were treated as signed, and would then pass a check
    // that looks only at the upper bound.
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("IsFrontWheel")).Uint(0xFFFFFFFF).Uint(1).Get());
    racer.SetVehicleAttribute(
        SetupTestArgs().Uint(0).Uint(Hash("GadgetAttachPoint")).Uint(5).Float(1).Float(2).Float(3).Get());
    racer.SetVehicleAttribute(
        SetupTestArgs().Uint(0).Uint(Hash("AxlePosition")).Uint(4).Float(1).Float(2).Float(3).Get());
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("OverrideTrackMarkWidth")).Uint(9).Float(1).Get());
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("ModeAvailable")).Uint(kNumVehicleModes).Get());
    // An unknown key is ignored in the same way as a bad index: the call returns and the record
    // keeps its bytes.
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("NoSuchAttribute")).Float(1).Get());
    racer.SetEngineAttribute(SetupTestArgs().Uint(0).Uint(Hash("GearRatio")).Uint(9).Float(0.5f).Get());
    EXPECT_EQ(std::memcmp(vehicleBefore, &racer.m_VehicleParams, sizeof(VehicleParams)), 0);
    EXPECT_EQ(std::memcmp(engineBefore, &racer.m_EngineParams, sizeof(EngineParams)), 0);
    // The mode flags lie outside both copied records, so the refused mode index needs a check of
    // its own.
    EXPECT_FALSE(racer.m_bVehicleModesAvailable[kAsTraffic]);
}

// What the engine and the vehicle divide by, integrate or compare has the
// range its use allows: a value outside is refused, the field keeps what it
// had, and the first refusal is told once with the attribute and the range.
TEST_F(RacerAttributesTest, ValuesOutsideTheirRangeAreRefused)
{
    // Empties any refusal left by an earlier test. Only the first one is kept until it is taken,
    // so a stale one would hide those provoked here.
    TakeRefusal();
    racer.SetEngineAttribute(SetupTestArgs().Uint(0).Uint(Hash("TorqueCurve3000")).Float(175.0f).Get());
    racer.SetEngineAttribute(SetupTestArgs().Uint(0).Uint(Hash("NumGears")).Uint(6).Get());
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("Mass")).Float(320.0f).Get());
    // The three values above lie inside their ranges, so a null row here means that nothing was
    // refused. They also give the fields non-default contents which the refusals below must
    // preserve.
    EXPECT_EQ(TakeRefusal().row, nullptr);
    unsigned char vehicleBefore[sizeof(VehicleParams)];
    unsigned char engineBefore[sizeof(EngineParams)];
    std::memcpy(vehicleBefore, &racer.m_VehicleParams, sizeof(VehicleParams));
    std::memcpy(engineBefore, &racer.m_EngineParams, sizeof(EngineParams));

    // One refused call and the exact message expected for it. The setter is a member pointer, so
    // that a single loop can drive the engine, vehicle and taunt setters.
    struct Case {
        const char* what;
        void (RacerSetup::*setter)(const setup_args::Args*);
        const char* attribute;
        int index; // a wheel or gear before the value; -1 none
        // Kept as a float even for integer attributes and converted when the arguments are built;
        // the small whole numbers used here survive that exactly.
        float value;
        bool word; // given as an integer
        const char* said;
    };
    const auto engine = &RacerSetup::SetEngineAttribute;
    const auto vehicle = &RacerSetup::SetVehicleAttribute;
    // NaN makes every ordered comparison false, so a check written as "below the minimum or above
    // the maximum" would let it through. It has to be refused both by attributes with a range and
    // by those that need only a finite number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Ranges can differ between keys for the same array. GearRatio0 must be negative and
    // GearRatio2 positive, while the indexed GearRatio accepts -20 to 20 because its index may
    // name either kind.
    const Case cases[] = {
        {"a torque that never stops", engine, "TorqueCurve3000", -1, 1e38f, false,
         "TorqueCurve3000 of 1e+38 is outside 0 to 10000"},
        {"more gears than ratios", engine, "NumGears", -1, 9, true, "NumGears of 9 is outside 1 to 8"},
        {"a curve of one point", engine, "NumTorqueCurveEntries", -1, 1, true,
         "NumTorqueCurveEntries of 1 is outside 2 to 16"},
        {"a forward ratio of 0", engine, "GearRatio2", -1, 0.0f, false, "GearRatio2 of 0 is outside 0.05 to 20"},
        {"a reverse that goes forward", engine, "GearRatio0", -1, 3.4f, false, "GearRatio0 of 3.4 is outside -20 to -0.05"},
        {"an indexed ratio past its range", engine, "GearRatio", 3, 50.0f, false, "GearRatio of 50 is outside -20 to 20"},
        {"no mass", vehicle, "Mass", -1, 0.0f, false, "Mass of 0 is outside 1 to 100000"},
        {"grip past whole", vehicle, "SidewaysFriction", -1, 1.5f, false, "SidewaysFriction of 1.5 is outside 0 to 1"},
        {"a wheel of no radius", vehicle, "WheelRadius", 1, 0.0f, false, "WheelRadius of 0 is outside 0.01 to 10"},
        {"a boost of a hundred years", engine, "Boost_BaseTimeLength_Normal", -1, 3e9f, false,
         "Boost_BaseTimeLength_Normal of 3e+09 is outside 0 to 60"},
        {"a charge of no time", engine, "MiniBoost_DriftChargeTime", -1, 0.0f, false,
         "MiniBoost_DriftChargeTime of 0 is outside 0.01 to 60"},
        {"a pick-up target of none", engine, "PickupTarget", -1, 0, true, "PickupTarget of 0 is outside 1 to 1000"},
        {"a speed that is not a number", vehicle, "ApproxMaxSpeed", -1, nan, false,
         "ApproxMaxSpeed of nan is outside 1 to 1000"},
        {"a taunt speed that is not a number", &RacerSetup::SetTauntAttribute, "TauntMinSpeed", -1, nan, false,
         "TauntMinSpeed of nan is not a finite number"},
    };
    for (const Case& c : cases) {
        SetupTestArgs args;
        args.Uint(0).Uint(Hash(c.attribute));
        // The index goes between the key and the value, so it must be added before the value. A
        // case with -1 leaves the position out altogether.
        if (c.index >= 0)
            args.Uint(static_cast<uint32_t>(c.index));
        if (c.word)
            args.Uint(static_cast<uint32_t>(c.value));
        else
            args.Float(c.value);
        (racer.*c.setter)(args.Get());
        // Taking the refusal also clears it, so the next case starts with none pending and cannot
        // pass on this one's message.
        const Refusal refusal = TakeRefusal();
        // Stops the test rather than going on, because the description below needs a row to name
        // the attribute and its range.
        ASSERT_NE(refusal.row, nullptr) << c.what;
        char said[160];
        DescribeRefusal(refusal, said, sizeof said);
        EXPECT_STREQ(said, c.said) << c.what;
    }
    // One comparison after the loop covers all the refused engine values together, and proves that
    // the torque of 175 and the 6 gears set at the start are still there.
    EXPECT_EQ(std::memcmp(engineBefore, &racer.m_EngineParams, sizeof(EngineParams)), 0);
    EXPECT_FALSE(racer.m_bVehicleModesAvailable[kAsTraffic]);
}

// The keys ending in Normal are shared: one call writes the normal, zipper, mini and super-dash
// fields, the last with a value worked out from the given one.
TEST_F(RacerAttributesTest, SharedBoostSetsEveryKindAndDerivesTheSuperDash)
{
    racer.SetEngineAttribute(SetupTestArgs().Uint(0).Uint(Hash("Boost_BaseTimeLength_Normal")).Float(2.0f).Get());
    // A reference, not a copy, so the checks further down see what later setter calls write.
    const EngineParams& e = racer.m_EngineParams;
    EXPECT_EQ(e.fBoost_BaseTimeLength_Normal.v, 2.0f);
    EXPECT_EQ(e.fBoost_BaseTimeLength_Zipper.v, 2.0f);
    EXPECT_EQ(e.fBoost_BaseTimeLength_Mini.v, 2.0f);
    // The super dash does not take the shared value as it is: a base time of 2 gives 5 here, and
    // the other multipliers below have their own relation.
    EXPECT_EQ(e.fBoost_BaseTimeLength_SuperDash.v, 5.0f);
    racer.SetEngineAttribute(SetupTestArgs().Uint(0).Uint(Hash("Boost_TorqueMul_Base_Normal")).Float(2.0f).Get());
    EXPECT_EQ(e.fBoost_TorqueMul_Base_SuperDash.v, 2.25f);
    EXPECT_EQ(e.fBoost_ExtraTorqueMul_Base_Mini.v, 2.0f);
    racer.SetEngineAttribute(SetupTestArgs().Uint(0).Uint(Hash("Boost_TorqueMul_ExtraJolt_Normal")).Float(3.0f).Get());
    EXPECT_EQ(e.fBoost_TorqueMul_ExtraJolt_SuperDash.v, 3.5f);
    racer.SetEngineAttribute(
        SetupTestArgs().Uint(0).Uint(Hash("Boost_MaxAngVelocityMultiplier_Normal")).Float(1.0f).Get());
    EXPECT_EQ(e.fBoost_MaxAngVelocityMultiplier_SuperDash.v, 1.2f);
    EXPECT_EQ(e.fBoost_MaxAngVelocityMultiplier_Zipper.v, 1.0f);
    racer.SetEngineAttribute(
        SetupTestArgs().Uint(0).Uint(Hash("Boost_InitialJoltTimeLength_Normal")).Float(0.8f).Get());
    // Written as a product so that the expected value has the same float rounding as the setter's
    // own scaling; 0.8 gives about 1.
    EXPECT_EQ(e.fBoost_InitialJoltTimeLength_SuperDash.v, 1.25f * 0.8f);
    EXPECT_EQ(e.fBoost_InitialJoltTimeLength_Mini.v, 0.8f);

    racer.SetEngineAttribute(SetupTestArgs().Uint(0).Uint(Hash("PickupTarget")).Uint(3).Get());
    // Given as an integer but stored as a float, so the setter must convert the number and not
    // reinterpret its bits.
    EXPECT_EQ(e.fPickupTarget.v, 3.0f);
    racer.SetEngineAttribute(SetupTestArgs().Uint(0).Uint(Hash("TorqueCurve11000")).Float(99.0f).Get());
    // The number in the key is the engine speed of the curve point, in steps of 1000 from entry 0,
    // so 11000 lands in entry 10.
    EXPECT_EQ(e.fTorqueCurveEntry_Torque[10].v, 99.0f);
}

// The special-move setter works on separate copies of the vehicle blocks, while attributes that
// have no such copy go to the racer itself.
TEST_F(RacerAttributesTest, SpecialMoveOverrideWritesACopyOfTheRacersOwnBlocks)
{
    // Set before the first special-move call so that the copy made there has something other than
    // a default to carry over.
    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("WheelRadius")).Uint(0).Float(0.7f).Get());
    racer.SetRevengeVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("SuspensionStrength")).Float(3.0f).Get());
    ASSERT_NE(racer.m_pRevengeVehicleParams, nullptr);
    ASSERT_NE(racer.m_pRevengeVehicleOnWheelsParams, nullptr);
    EXPECT_EQ(racer.m_pRevengeVehicleOnWheelsParams->fSuspensionStrength.v, 3.0f);
    // The racer's own block keeps its default of 2 while the copy holds 3.
    EXPECT_EQ(racer.m_VehicleOnWheelsParams.fSuspensionStrength.v, 2.0f);
    EXPECT_EQ(racer.m_pRevengeVehicleParams->fWheelRadius[0].v, 0.7f); // copied as it was
    // The override switch is static and so shared by all racers. Left on, it would send the
    // ordinary setter call below into the copy.
    EXPECT_FALSE(RacerSetup::s_bRevengeOverride);

    racer.SetVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("SuspensionStrength")).Float(4.0f).Get());
    EXPECT_EQ(racer.m_VehicleOnWheelsParams.fSuspensionStrength.v, 4.0f);
    // Once made, the copy is independent: the racer's own 4 does not replace the 3 set for the
    // special move.
    EXPECT_EQ(racer.m_pRevengeVehicleOnWheelsParams->fSuspensionStrength.v, 3.0f);

    // Flight, mass, modes and attach points are always the racer's own.
    racer.SetRevengeVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("JinkImpulse")).Float(5.0f).Get());
    racer.SetRevengeVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("Mass")).Float(250.0f).Get());
    racer.SetRevengeVehicleAttribute(SetupTestArgs().Uint(0).Uint(Hash("IdleMode")).Uint(kAsTraffic).Get());
    racer.SetRevengeVehicleAttribute(
        SetupTestArgs().Uint(0).Uint(Hash("GadgetAttachPoint")).Uint(0).Float(1).Float(2).Float(3).Get());
    EXPECT_EQ(racer.m_FlightParams.fJinkImpulse.v, 5.0f);
    EXPECT_EQ(racer.m_fMass.v, 250.0f);
    EXPECT_EQ(racer.m_eVehicleIdleMode, kAsTraffic);
    EXPECT_EQ(racer.m_VehicleParams.avAttachPoints[0].z, 3.0f);
    // The copy already exists by now, so an attach point written to the racer's own block does not
    // show up in it.
    EXPECT_EQ(racer.m_pRevengeVehicleParams->avAttachPoints[0].z, 0.0f);
}

// Covers text attributes, which are kept as a hash or as a string depending on the field, and the
// trail keys that several setters recognise.
TEST_F(RacerAttributesTest, PresentationFamilies)
{
    racer.SetRevengeAttribute(SetupTestArgs().Uint(0).Uint(Hash("Revenge2ModelForest")).Text("rocket_lib").Get());
    EXPECT_EQ(racer.m_RevengeParams.auRevengeModelForest[2], Hash("rocket_lib"));
    // The digit in the key selects the slot; its neighbour still holds the default, the hash of
    // "none".
    EXPECT_EQ(racer.m_RevengeParams.auRevengeModelForest[1], Hash("none"));
    // No value follows the key: its presence alone turns the flag on.
    racer.SetRevengeAttribute(SetupTestArgs().Uint(0).Uint(Hash("RevengeModel_1_AllowProceduralAnimation")).Get());
    EXPECT_TRUE(racer.m_RevengeParams.abRevengeModelAllowProceduralAnimation[1]);

    // The first trail name wins; each family writes its own trail.
    racer.SetRevengeAttribute(SetupTestArgs().Uint(0).Uint(Hash("TrailMaterial")).Text("first").Get());
    racer.SetRevengeAttribute(SetupTestArgs().Uint(0).Uint(Hash("TrailMaterial")).Text("second").Get());
    EXPECT_STREQ(racer.m_revengeEffectParams.m_RevengeTrailParams.m_trailParams.m_materialName.Get(), "first");
    EXPECT_EQ(racer.m_VehicleTrailParams.m_trailParams.m_materialName.Get(), nullptr);
    racer.SetVehicleTrailAttribute(SetupTestArgs().Uint(0).Uint(Hash("TrailNode1")).Text("exhaust").Get());
    racer.SetVehicleTrailAttribute(SetupTestArgs().Uint(0).Uint(Hash("TrailLength")).Uint(12).Get());
    // TrailNode belongs to the special-move trail, so the vehicle-trail setter must ignore it. The
    // null check below shows that it did not reach the other trail either.
    racer.SetVehicleTrailAttribute(SetupTestArgs().Uint(0).Uint(Hash("TrailNode")).Text("not mine").Get());
    EXPECT_STREQ(racer.m_VehicleTrailParams.m_trailNode1Name.Get(), "exhaust");
    EXPECT_EQ(racer.m_VehicleTrailParams.m_trailParams.m_uLength, 12u);
    EXPECT_EQ(racer.m_revengeEffectParams.m_RevengeTrailParams.m_trailNodeName.Get(), nullptr);

    racer.SetRevengeAttribute(SetupTestArgs().Uint(0).Uint(Hash("TrailObject")).Text("RevengeModel3").Get());
    // The text is translated to an object number instead of being hashed: RevengeModel3 gives 5
    // and Passenger gives 7.
    EXPECT_EQ(racer.m_revengeEffectParams.m_uTrailObject, 5u);
    racer.SetRevengeAttribute(SetupTestArgs().Uint(0).Uint(Hash("TrailObject")).Text("Passenger").Get());
    EXPECT_EQ(racer.m_revengeEffectParams.m_uTrailObject, 7u);

    racer.SetCameraLeanAttribute(SetupTestArgs().Uint(0).Uint(Hash("MinLeanSteering")).Float(0.3f).Get());
    EXPECT_EQ(racer.m_CameraLeanParams.fMinLeanSteer.v, 0.3f);
}

// Here the class hash comes before the attribute hash, which moves a single value on to position
// 3.
TEST_F(RacerAttributesTest, LookAtSelectsTheBlockByClassAndReadsFromPositionThree)
{
    racer.SetLookAtAttribute(
        SetupTestArgs().Uint(0).Uint(Hash("Passenger1")).Uint(Hash("LookAtRadius")).Float(3.0f).Get());
    // Passenger1 selects block 2 and the radius is stored squared, 3 * 3 = 9. Block 1 keeps its
    // default of 20, already in squared form.
    EXPECT_EQ(racer.m_LookAtParams[2].fLookAtRadiusSquared.v, 9.0f);
    EXPECT_EQ(racer.m_LookAtParams[1].fLookAtRadiusSquared.v, 20.0f);
    EXPECT_EQ(racer.GetLookAt_RadiusSquared(kPassenger1Anim).v, 9.0f);

    // A vector starts one position later than a single value: the 9 at position 3 is passed over
    // and x, y and z come from positions 4 to 6. Were it read, x would be 9.
    racer.SetLookAtAttribute(SetupTestArgs()
                                 .Uint(0)
                                 .Uint(Hash("Driver"))
                                 .Uint(Hash("LookAtForwardAxis"))
                                 .Float(9)
                                 .Float(1)
                                 .Float(2)
                                 .Float(3)
                                 .Get());
    EXPECT_EQ(racer.m_LookAtParams[0].vLookAtForwardAxis.x, 1.0f);
    EXPECT_EQ(racer.m_LookAtParams[0].vLookAtForwardAxis.z, 3.0f);
    racer.SetLookAtAttribute(
        SetupTestArgs().Uint(0).Uint(Hash("Driver")).Uint(Hash("UseLookAtController")).Uint(2).Get());
    EXPECT_TRUE(racer.GetLookAt_UseLookAtController(kDriverAnim));

    // "Vehicle" and unknown classes name no block.
    const LookAtParams defaults;
    racer.SetLookAtAttribute(
        SetupTestArgs().Uint(0).Uint(Hash("Vehicle")).Uint(Hash("LookAtSpeedDelta")).Float(7.0f).Get());
    for (const LookAtParams& block : racer.m_LookAtParams)
        EXPECT_EQ(block.fLookAtSpeedDelta.v, defaults.fLookAtSpeedDelta.v);
}

// The first index of m_CameraParams is the camera set. Values for set 1 are dropped, and the
// target offset given for set 0 is written to both sets.
TEST_F(RacerAttributesTest, CameraAttributesReachOnlySetZeroButTheTargetOffsetReachesBoth)
{
    racer.SetCameraAttribute(1, Hash("Fov"), 2.0f);
    // Both sets still have the default of 1, so the value was neither stored in set 1 nor
    // redirected to set 0.
    EXPECT_EQ(racer.m_CameraParams[1][0].fFov.v, 1.0f);
    EXPECT_EQ(racer.m_CameraParams[0][0].fFov.v, 1.0f);
    racer.SetCameraAttribute(0, Hash("TargetOffsetY"), 2.5f);
    EXPECT_EQ(racer.m_CameraParams[0][0].vTargetOffset.y, 2.5f);
    EXPECT_EQ(racer.m_CameraParams[1][0].vTargetOffset.y, 2.5f);
    racer.SetCameraAttribute(0, Hash("Default_Elevation"), 12.0f);
    EXPECT_EQ(racer.m_CameraParams[0][0].fAngle.v, 12.0f);
    racer.SetCameraAttribute(0, Hash("Pitch"), 9.0f);
    // The field reads 3 afterwards, not the 9 that was passed in.
    EXPECT_EQ(racer.m_CameraParams[0][0].fPitch.v, 3.0f);
}

} // namespace
