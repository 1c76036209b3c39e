// The developer tweaks: variables read from the racer being tuned and
// written back one key at a time into its set-up and its vehicle's blocks.
#include <vector>

#include "RacerFixture.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/RacerTweaks.h"

namespace {

// The race and camera as the tweaks see them: the first local view's racer
// and the first racer camera's target.
class TweakTargets : public RacerRaceServices {
public:
    // Views other than 0 get null, so code that asked for the wrong view would find no racer.
    Racer* GetLocalRacer(uint32_t view) const override { return view == 0 ? local : nullptr; }
    Racer* GetFirstRacerCameraTarget() const override { return target; }
    Racer* local = nullptr;
    Racer* target = nullptr;
};

// The constructor installs m_targets as the race services and the destructor takes them away
// again. The racer and the tweak variables are therefore ready only inside a test body, after
// Tuned() has been called.
class RacerTweaksTest : public RacerTest {
protected:
    RacerTweaksTest()
    {
        // The variables are reached by name through static calls and outlive a test, so they are
        // reset on both sides of it.
        RacerTweaks::Reset();
        RacerRaceServices::Set(&m_targets);
    }
    ~RacerTweaksTest() override
    {
        // m_targets is a member of this fixture, so the services must let go of its address before
        // it is destroyed.
        RacerRaceServices::Set(nullptr);
        RacerTweaks::Reset();
    }

    // A name that is not found fails the test but returns a shared dummy, so the test runs on
    // without dereferencing null. Whatever is written to the dummy stays there for later misses.
    static RacerTweaks::Value& Var(const char* name)
    {
        RacerTweaks::Value* value = RacerTweaks::Find(name);
        EXPECT_NE(value, nullptr) << name;
        static RacerTweaks::Value none;
        return value != nullptr ? *value : none;
    }
    // The racer made and tuned (local view and camera target alike).
    Racer& Tuned()
    {
        Racer& racer = Make();
        // Both pointers are needed: GetTweaks reads from the local racer, while UpdateTweaks
        // writes to the camera target.
        m_targets.local = m_targets.target = &racer;
        return racer;
    }
    static std::vector<float> Radii(Racer& racer)
    {
        std::vector<float> radii;
        for (const KoFloatInVec& r : racer.m_pVehicle->m_pVehicleParams->fWheelRadius)
            radii.push_back(r.v);
        return radii;
    }

    TweakTargets m_targets;
};

TEST_F(RacerTweaksTest, EditedValuesReachTheRacer)
{
    Racer& racer = Tuned();
    RacerSetup& s = *racer.GetRacerSetup();
    VehicleParams& vp = *racer.m_pVehicle->m_pVehicleParams;
    VehicleOnWheelsParams& owp = *racer.m_pVehicle->m_pOnWheelsParams;
    // These values are set on the racer before GetTweaks, so the variables can match them only by
    // having been read from it.
    vp.fSidewaysFriction = 3.5f;
    owp.fPitchForceFromWheelsLimit = 7.0f;
    s.m_EngineParams.fPickupTarget = -2.7f;
    RacerTweaks::GetTweaks();
    EXPECT_FLOAT_EQ(Var("SidewaysFriction").f, 3.5f);
    EXPECT_FLOAT_EQ(Var("PitchForceLimit").f, 7.0f);
    // The integer variable drops the fraction toward zero: -2.7 reads as -2, where rounding down
    // would give -3.
    EXPECT_EQ(Var("PickupTarget").i, -2);
    EXPECT_EQ(Var("NumGears").i, static_cast<int32_t>(s.m_EngineParams.uNumGears));
    // The ratio array is indexed by the gear's own number, so the third gear is entry 3 and not
    // entry 2.
    EXPECT_FLOAT_EQ(Var("3rd Ratio").f, s.m_EngineParams.fGearRatio[3].v);

    // A speed read and written back with no edit comes back unchanged.
    const float speedLimit = vp.fSteeringSpeedLimit.v;
    RacerTweaks::UpdateTweaks(Hash("SteeringSpeedLimit"));
    // The tolerance is relative: a limit of 100 may drift by 0.001 on its way through the
    // variable.
    EXPECT_NEAR(vp.fSteeringSpeedLimit.v, speedLimit, std::abs(speedLimit) * 1e-5f);

    Var("SidewaysFriction").f = 9.0f;
    Var("PitchForceLimit").f = 1.5f;
    Var("AirBrakeImpulse").f = 321.0f;
    Var("3rd Ratio").f = 2.25f;
    Var("Torque Curve 5000").f = 480.0f;
    Var("PickupTarget").i = 5;
    Var("ModelOffsetY").f = 0.3f;
    // The key is not always the variable's name. The variable PitchForceLimit is written by the
    // key PitchForceFromWheelsLimit, and hashing the variable's name would not name that key.
    for (const char* key : {"SidewaysFriction", "PitchForceFromWheelsLimit", "AirBrakeImpulse", "3rd Ratio",
                            "Torque Curve 5000", "PickupTarget", "ModelOffsetY"})
        RacerTweaks::UpdateTweaks(Hash(key));
    EXPECT_FLOAT_EQ(vp.fSidewaysFriction.v, 9.0f);
    EXPECT_FLOAT_EQ(owp.fPitchForceFromWheelsLimit.v, 1.5f);
    EXPECT_FLOAT_EQ(s.m_FlightParams.fAirBrakeImpulse.v, 321.0f);
    EXPECT_FLOAT_EQ(s.m_EngineParams.fGearRatio[3].v, 2.25f);
    // The curve point named 5000 is the fifth torque entry, index 4.
    EXPECT_FLOAT_EQ(s.m_EngineParams.fTorqueCurveEntry_Torque[4].v, 480.0f);
    // The variable is an integer but the field is a float, so 5 arrives as 5.0.
    EXPECT_FLOAT_EQ(s.m_EngineParams.fPickupTarget.v, 5.0f);
    EXPECT_FLOAT_EQ(s.m_aRacerModelParams[0].m_vModelOffset.y, 0.3f);

    // A normal boost also sets the zipper and mini boosts, never the super dash.
    const float superDash = s.m_EngineParams.fBoost_BaseTimeLength_SuperDash.v;
    Var("Boost_BaseTimeLength_Normal").f = 4.0f;
    RacerTweaks::UpdateTweaks(Hash("Boost_BaseTimeLength_Normal"));
    EXPECT_FLOAT_EQ(s.m_EngineParams.fBoost_BaseTimeLength_Normal.v, 4.0f);
    EXPECT_FLOAT_EQ(s.m_EngineParams.fBoost_BaseTimeLength_Zipper.v, 4.0f);
    EXPECT_FLOAT_EQ(s.m_EngineParams.fBoost_BaseTimeLength_Mini.v, 4.0f);
    EXPECT_FLOAT_EQ(s.m_EngineParams.fBoost_BaseTimeLength_SuperDash.v, superDash);
}

TEST_F(RacerTweaksTest, GearCountIsClampedIntoTheVariableToo)
{
    Racer& racer = Tuned();
    // The count is held within 1 to 8: 12 comes down to 8, 0 and -3 come up to 1, and 4 passes
    // unchanged. The field is unsigned, so an unclamped -3 would turn into a huge count.
    const struct {
        int32_t set, stored;
    } cases[] = {{12, 8}, {0, 1}, {-3, 1}, {4, 4}};
    for (const auto& c : cases) {
        Var("NumGears").i = c.set;
        RacerTweaks::UpdateTweaks(Hash("NumGears"));
        EXPECT_EQ(racer.GetRacerSetup()->m_EngineParams.uNumGears, static_cast<uint32_t>(c.stored)) << c.set;
        // The clamped count is also put back into the variable, so it shows what the racer really
        // has.
        EXPECT_EQ(Var("NumGears").i, c.stored) << c.set;
    }
}

TEST_F(RacerTweaksTest, TheWheelSelectorPicksTheWheelsWrittenAndRead)
{
    Racer& racer = Tuned();
    VehicleParams& vp = *racer.m_pVehicle->m_pVehicleParams;
    // Selector 0 writes all four wheels, 1 writes wheels 0 and 2, and 2 writes wheels 1 and 3.
    // Selectors 3 to 6 write the single wheel numbered selector minus 3, so 5 writes wheel 2.
    // Reading takes the lowest wheel of the set, and a selector outside 0 to 6 neither writes nor
    // reads.
    const struct {
        int32_t selector;
        std::vector<bool> written;
        int32_t read; // -1: nothing read
    } cases[] = {
        {0, {true, true, true, true}, 0},     {1, {true, false, true, false}, 0},
        {2, {false, true, false, true}, 1},   {3, {true, false, false, false}, 0},
        {4, {false, true, false, false}, 1},  {5, {false, false, true, false}, 2},
        {6, {false, false, false, true}, 3},  {9, {false, false, false, false}, -1},
        {-1, {false, false, false, false}, -1},
    };
    for (const auto& c : cases) {
        // Each wheel gets its own radius, 0.20, 0.21, 0.22 and 0.23, so a value shows which wheel
        // it belongs to.
        for (uint32_t w = 0; w < kNumRacerWheels; ++w)
            vp.fWheelRadius[w] = 0.2f + 0.01f * static_cast<float>(w);
        Var("EditWheel").i = c.selector;
        Var("WheelRadius").f = 0.5f;
        RacerTweaks::UpdateTweaks(Hash("WheelRadius"));
        const std::vector<float> radii = Radii(racer);
        for (uint32_t w = 0; w < kNumRacerWheels; ++w)
            EXPECT_FLOAT_EQ(radii[w], c.written[w] ? 0.5f : 0.2f + 0.01f * static_cast<float>(w))
                << "selector " << c.selector << " wheel " << w;

        // The write above left 0.5 on the chosen wheels, so the distinct radii are restored before
        // the read is checked.
        for (uint32_t w = 0; w < kNumRacerWheels; ++w)
            vp.fWheelRadius[w] = 0.2f + 0.01f * static_cast<float>(w);
        // No wheel has a radius of -1, so finding it afterwards proves that nothing was read.
        Var("WheelRadius").f = -1.0f;
        RacerTweaks::GetWheelTweaks();
        EXPECT_FLOAT_EQ(Var("WheelRadius").f, c.read < 0 ? -1.0f : 0.2f + 0.01f * static_cast<float>(c.read))
            << "selector " << c.selector;
    }
}

TEST_F(RacerTweaksTest, AxleOffsetsMirrorAcrossTheWheelsWritten)
{
    Racer& racer = Tuned();
    KoVector3* axles = racer.m_pVehicle->m_pOnWheelsParams->vAxlePosition;
    // X keeps its sign on wheels 0 and 1 and is negated on 2 and 3; Z keeps it on 0 and 2 and is
    // negated on 1 and 3; Y is the same on all. The sign belongs to the wheel and not to the
    // selection, so Z through selector 4 writes -2 to wheel 1 alone.
    const struct {
        const char* key;
        int32_t selector;
        float expected[kNumRacerWheels]; // 0: wheel left as it was
    } cases[] = {
        {"WheelOffsetX", 0, {2, 2, -2, -2}}, {"WheelOffsetZ", 0, {2, -2, 2, -2}}, {"WheelOffsetX", 1, {2, 0, -2, 0}},
        {"WheelOffsetZ", 2, {0, -2, 0, -2}}, {"WheelOffsetZ", 4, {0, -2, 0, 0}},  {"WheelOffsetZ", 6, {0, 0, 0, 2}},
        {"WheelOffsetX", 5, {0, 0, 2, 0}},   {"WheelOffsetY", 0, {2, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        for (uint32_t w = 0; w < kNumRacerWheels; ++w)
            axles[w] = KoVector3(0.0f, 0.0f, 0.0f);
        Var("EditWheel").i = c.selector;
        Var(c.key).f = 2.0f;
        RacerTweaks::UpdateTweaks(Hash(c.key));
        for (uint32_t w = 0; w < kNumRacerWheels; ++w) {
            // Character 11 is the last letter of these keys, the axis.
            const float got = c.key[11] == 'X' ? axles[w].x : c.key[11] == 'Y' ? axles[w].y : axles[w].z;
            EXPECT_FLOAT_EQ(got, c.expected[w]) << c.key << " selector " << c.selector << " wheel " << w;
            // The axles start at zero, so the sum equals the written coordinate when the other two
            // were left alone.
            EXPECT_FLOAT_EQ(axles[w].x + axles[w].y + axles[w].z, got) << "other coordinates kept";
        }
    }
}

TEST_F(RacerTweaksTest, UnknownKeysAndMissingTargetsChangeNothing)
{
    Racer& racer = Tuned();
    VehicleParams& vp = *racer.m_pVehicle->m_pVehicleParams;
    vp.fSidewaysFriction = 3.5f;
    const float mini = racer.GetRacerSetup()->m_EngineParams.fBoost_BaseTimeLength_Mini.v;
    // The variables now differ from the racer, 9.0 against 3.5, so any write that slipped through
    // would show.
    Var("SidewaysFriction").f = 9.0f;
    Var("Boost_BaseTimeLength_Mini").f = mini + 1.0f;
    Var("EditWheel").i = 0;
    RacerTweaks::UpdateTweaks(Hash("NoSuchTweak"));
    // Display-only and read-only variables have no key to write them by.
    RacerTweaks::UpdateTweaks(Hash("Boost_BaseTimeLength_Mini"));
    RacerTweaks::UpdateTweaks(Hash("EditWheel"));
    // The local racer is still set here, which shows that writing depends on the camera target
    // alone.
    m_targets.target = nullptr;
    RacerTweaks::UpdateTweaks(Hash("SidewaysFriction"));
    EXPECT_FLOAT_EQ(vp.fSidewaysFriction.v, 3.5f);
    EXPECT_FLOAT_EQ(racer.GetRacerSetup()->m_EngineParams.fBoost_BaseTimeLength_Mini.v, mini);

    // No local racer: GetTweaks reads nothing.
    m_targets.local = nullptr;
    RacerTweaks::GetTweaks();
    // The racer still holds 3.5, so a read would have replaced the 9.0.
    EXPECT_FLOAT_EQ(Var("SidewaysFriction").f, 9.0f);
}

} // namespace
