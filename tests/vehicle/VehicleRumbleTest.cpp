/*
 * Checks which rumble effects a vehicle asks for, on which slot and with what envelope, when its
 * surface, a collision or its mini-boost level calls for one. The fixture installs a recorder in
 * place of the controllers and fills the shared rumble table with three effects. Each test then
 * sets vehicle and racer state by hand, calls one of the vehicle's update methods and reads back
 * what was recorded. Slots tell the causes apart: 1 for the surface, 3 for the charge, 4 for a
 * collision.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ExcelTableWriter.h"
#include "SoundRecorder.h"
#include "VehicleFixture.h"
#include "collision/body/SurfaceType.h"
#include "resources/setup/SetupManager.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// The controllers as the vehicle sees them: every rumble call recorded.
class RumbleRecorder : public VehicleInputHooks {
public:
    struct Start {
        int32_t slot;
        RumbleASDR small;
        RumbleASDR large;
    };
    void StartVibration(int32_t, int32_t slot, const RumbleASDR* small, const RumbleASDR* large, float) override
    {
        // The envelopes are copied, so a test can read them after the call has returned. Both
        // pointers must be non-null.
        starts.push_back({slot, *small, *large});
    }
    void StopVibration(int32_t, int32_t slot, bool) override { stops.push_back(slot); }
    void SetVibrationVolume(int32_t, int32_t slot, float volume) override
    {
        // Only the surface slot's volume is kept; a change on another slot leaves it alone.
        if (slot == 1)
            surfaceVolume = volume;
    }
    std::vector<Start> starts;
    std::vector<int32_t> stops;
    // Below the range of real volumes, so a test can tell that no volume was ever set.
    float surfaceVolume = -1.0f;
};

class VehicleRumbleTest : public VehicleFixture {
protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        VehicleInputHooks::Set(&input);
        // Three effects: "Rough" rumbles for ever, "Collision_Spin" and
        // "Boost_BuildUp" briefly.
        auto row = [](const char* column, float rough, float spin) {
            // Builds one table column. The first number goes to "Rough", the second to both brief
            // effects.
            return ExcelColumnSource{column,
                                     {Cell("Rough", rough), Cell("Collision_Spin", spin), Cell("Boost_BuildUp", spin)}};
        };
        std::string error;
        ASSERT_TRUE(WriteExcelTable({{"CoreEffects",
                                      {row("Volume1", 0.5f, 1.0f), row("Attack1", -1.0f, 0.0f),
                                       row("Sustain1", 0.5f, 0.2f), row("Decay1", 0.1f, 0.1f),
                                       row("Loop1", 0.0f, 0.0f), row("Volume2", 0.25f, 0.5f),
                                       row("Attack2", 0.02f, 0.0f), row("Sustain2", 1.0f, 0.1f),
                                       row("Decay2", 0.0f, 0.0f), row("Loop2", -2.0f, 0.0f)}}},
                                    &m_table, &error))
            << error;
        ExcelData& table = SetupManager::GetRumbleParams();
        // The shared table points into m_table rather than holding its own bytes, so m_table must
        // stay alive and unresized until TearDown replaces the table.
        table.m_pBuffer = reinterpret_cast<char*>(m_table.data());
        table.m_uBufferSize = static_cast<uint32_t>(m_table.size());
        ASSERT_TRUE(table.FixupData());
        rough.mRumbleType = Hash("Rough");
        // No row of the table has this name, so the smooth surface has no effect to play.
        smooth.mRumbleType = Hash("none");
    }
    void TearDown() override
    {
        // The base class goes first, while the hooks and the table are still in place for anything
        // the vehicle does as it is torn down.
        VehicleFixture::TearDown();
        VehicleInputHooks::Set(nullptr);
        VehicleSoundHooks::Set(nullptr);
        SetupManager::GetRumbleParams() = ExcelData{};
    }
    Vehicle& OnGround(SurfaceType* under)
    {
        // An existing vehicle is reused, so a second call changes the surface under it but keeps
        // what it remembers of the last one.
        Vehicle& v = vehicle != nullptr ? *vehicle : Make();
        v.m_eMode = kOnWheels;
        v.m_bOnGround = true;
        for (WheelData_t& wheel : v.m_wheel)
            wheel.m_pSurface = under;
        return v;
    }

    RumbleRecorder input;
    SoundRecorder sounds; // installed by the tests that listen
    SurfaceType rough;
    SurfaceType smooth;

private:
    std::vector<uint8_t> m_table;
};

TEST_F(VehicleRumbleTest, ARumblingSurfaceStartsOnceAndFollowsTheSpeed)
{
    Vehicle& v = OnGround(&rough);
    struct Case {
        float mph;
        // The volume is 0 up to 40 mph and 1 from 190 mph, with a straight ramp between: at 115
        // mph, (115 - 40) / 150 = 0.5.
        float volume;
    } cases[] = {{10.0f, 0.0f}, {40.0f, 0.0f}, {115.0f, 0.5f}, {190.0f, 1.0f}, {250.0f, 1.0f}};
    for (const Case& c : cases) {
        racer->m_fSpeedMPH = c.mph;
        v.Rumble_UpdateSurfaceVibration();
        EXPECT_FLOAT_EQ(input.surfaceVolume, c.volume) << c.mph;
    }
    // Five updates on the same surface give one start; after that only the volume changes.
    ASSERT_EQ(input.starts.size(), 1u);
    const RumbleRecorder::Start& s = input.starts[0];
    EXPECT_EQ(s.slot, 1);
    // Envelope 1 is passed second; seconds become logic steps at 50 a second.
    EXPECT_EQ(s.large.m_uAttack, kRumbleLoopForever);
    // Sustain1 is 0.5 s, and 0.5 * 50 = 25 steps. The negative Attack1 and Loop2 are not scaled
    // but become the loop-forever value.
    EXPECT_EQ(s.large.m_uSustain, 25u);
    EXPECT_EQ(s.large.m_uDecay, 5u);
    EXPECT_FLOAT_EQ(s.large.m_fVolume, 0.5f);
    EXPECT_EQ(s.small.m_uAttack, 1u);
    EXPECT_EQ(s.small.m_uSustain, 50u);
    EXPECT_EQ(s.small.m_uLoopCount, kRumbleLoopForever);
    EXPECT_FLOAT_EQ(s.small.m_fVolume, 0.25f);
}

TEST_F(VehicleRumbleTest, ANoneSurfaceStopsTheRumbleWithoutRestartingIt)
{
    Vehicle& v = OnGround(&rough);
    v.Rumble_UpdateSurfaceVibration();
    ASSERT_EQ(input.starts.size(), 1u);
    OnGround(&smooth);
    // Drops stops recorded while the first effect was started, so that only those caused by the
    // smooth surface are counted.
    input.stops.clear();
    v.Rumble_UpdateSurfaceVibration();
    v.Rumble_UpdateSurfaceVibration();
    EXPECT_EQ(input.starts.size(), 1u);
    // Two updates give a single stop, as the surface changed only once.
    EXPECT_EQ(input.stops, std::vector<int32_t>{1});
    // A surface without an effect is remembered too, not treated as no surface.
    EXPECT_EQ(v.m_pRumbleSurfaceType, &smooth);
    // Leaving the ground stops it and forgets the surface.
    v.m_bOnGround = false;
    v.Rumble_UpdateSurfaceVibration();
    EXPECT_EQ(v.m_pRumbleSurfaceType, nullptr);
    // A computer racer's controller never rumbles.
    racer->human = false;
    OnGround(&rough);
    input.stops.clear();
    v.Rumble_UpdateSurfaceVibration();
    // Neither a stop nor a start is sent, even though the surface has changed to a rumbling one.
    EXPECT_TRUE(input.stops.empty());
    EXPECT_EQ(input.starts.size(), 1u);
}

TEST_F(VehicleRumbleTest, CollisionsRumbleByKindAndOnlyInARunningRace)
{
    Vehicle& v = Make();
    racer->m_eCollisionType = RacerBody::kNoCollision;
    v.Rumble_StartCollisionVibration();
    EXPECT_TRUE(input.starts.empty());
    racer->m_eCollisionType = RacerBody::kShunt; // no row in the table
    v.Rumble_StartCollisionVibration();
    EXPECT_TRUE(input.starts.empty());
    racer->m_eCollisionType = RacerBody::kSpin;
    // The same spin is tried outside and then inside a running race, so the race state alone
    // decides the outcome.
    racer->racing = false;
    v.Rumble_StartCollisionVibration();
    EXPECT_TRUE(input.starts.empty());
    racer->racing = true;
    v.Rumble_StartCollisionVibration();
    ASSERT_EQ(input.starts.size(), 1u);
    EXPECT_EQ(input.starts[0].slot, 4);
    // The spin row's Sustain1 of 0.2 s gives 0.2 * 50 = 10 steps.
    EXPECT_EQ(input.starts[0].large.m_uSustain, 10u);
    // A one-shot effect replaces what its slot played.
    EXPECT_EQ(input.stops.back(), 4);
}

// A mini-boost charged to a higher level rumbles the charge slot once and
// starts the human driver's charge sound, which follows the kart in one
// view and takes the split-screen attenuation in several.
TEST_F(VehicleRumbleTest, AMiniBoostLevelRiseRumblesAndSoundsTheCharge)
{
    VehicleSoundHooks::Set(&sounds);
    RecordingNoise& charge = sounds.Add(0x3393596Du); // the second level's
    setup->m_EngineParams.fMiniBoost_DriftChargeTime = 1.0f;
    Vehicle& v = Make();
    BKTCarEngine& e = *v.m_pCarEngine;
    v.m_bOnGround = true;
    v.m_eDriftState = static_cast<DriftState_t>(2);
    v.m_fBrakeHeldTime = 0.5f;
    // With a charge time of 1, a score of 2.5 reaches level 2. Going straight there gives one
    // rumble and one sound, not one for each level passed.
    e.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Drift] = 2.5f;
    racer->SetPosition(KoVector3(1.0f, 2.0f, 3.0f));
    v.UpdateEngineBoost();
    ASSERT_EQ(e.m_iCurrentMiniBoostLevel, 2);
    ASSERT_EQ(input.starts.size(), 1u);
    EXPECT_EQ(input.starts[0].slot, 3);
    EXPECT_EQ(charge.starts, 1);
    EXPECT_EQ(charge.position.z, 3.0f);

    // Only z moves, from 3 to 7, so the old value still on the sound below shows that it was not
    // placed again.
    racer->SetPosition(KoVector3(1.0f, 2.0f, 7.0f));
    racer->views = 2;
    v.m_AudioDistanceAttn = 900;
    v.UpdateEngineBoost();
    EXPECT_EQ(input.starts.size(), 1u) << "no new level";
    EXPECT_EQ(charge.starts, 1);
    EXPECT_EQ(charge.volume, 900);
    EXPECT_EQ(charge.position.z, 3.0f) << "placed only in one view";
}

} // namespace
