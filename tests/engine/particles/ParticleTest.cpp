/*
 * Steps emitters through small, exactly counted updates and compares the particle records they
 * leave in the ring they share. The usual pattern is to set the tree's emitter record, make an
 * instance, step it, and then set the instance's own rate to 0 so that later steps show survivors
 * and no births. Rate times step gives the births, so the numbers are picked to come out whole.
 * The ring, its write position and the particle frame are static, so what one instance leaves is
 * met by the next. The field, ramp and plane tests pass hand-made particles straight to the code
 * under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "ParticleFixture.h"
#include "TTYCapture.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/particles/KoParticleSorter.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"

namespace {

// The upper end of a new particle's angle in radians, itself excluded.
constexpr float kTwoPi = 6.28318548f;

// The rate is a float kept as raw bits in word 1. It sits in the record that instances read, so a
// change also reaches an emitter that already exists, at its next update. To stop one emitter and
// leave the record alone, tests set the instance's m_RunTimeControls.m_fRate instead.
void SetEmitRate(KoEmitterData& data, float rate) { data.m_animatedData.m_words[1] = std::bit_cast<uint32_t>(rate); }

TEST_F(ParticleTest, TheRingGivesWhatItHasAndWarnsOnce)
{
    // Replaces the fixture's ring of 3000, so that one step asks for five records where there are
    // three.
    ASSERT_TRUE(KoEmitterInstance::Init(3));
    SetEmitRate(Data(), 50.0f); // five in a step of 0.1
    InstancePtr fx = MakeFx();
    // Capturing starts before the step, since the warning is printed during the update.
    TTYCapture capture(tty::kGraphics);
    Step(*fx, 0.1f);
    // Two births go without a record, yet the message comes once for the step.
    EXPECT_EQ(CountOf(capture.Take(), "Ran out of particles"), 1);
    EXPECT_EQ(EmitterOf(*fx).m_uNumParticles, 3u);
    EXPECT_EQ(KoEmitterInstance::ms_spaceLeft, 0);
    EXPECT_FALSE(KoEmitterInstance::Init(65537)); // more than 16-bit slots name
    // The failed call leaves no ring at all, not the old one of 3.
    EXPECT_EQ(KoEmitterInstance::ms_ringBufferSize, 0);
    // Without a ring every spawn is cut to nothing and the position stays.
    InstancePtr late = MakeFx();
    Step(*late, 0.1f);
    EXPECT_EQ(EmitterOf(*late).m_uNumParticles, 0u);
    EXPECT_EQ(KoEmitterInstance::ms_ringBufferPos, 0);
}

TEST_F(ParticleTest, AnEmitterHoldsThreeTimesItsCount)
{
    struct Case {
        int32_t maxCount;
        uint32_t limit;
    };
    // The limit is three times a positive m_maxCount, so 10 gives 30, while 0 and negative counts
    // fall back to 100. A step wants 1000 * 0.5 = 500 births, so the limit decides the number.
    for (const Case c : {Case{10, 30}, Case{0, 100}, Case{-4, 100}}) {
        Data().m_maxCount = c.maxCount;
        SetEmitRate(Data(), 1000.0f);
        InstancePtr fx = MakeFx();
        KoEmitterInstance& e = EmitterOf(*fx);
        for (int step = 0; step < 3; ++step) {
            Step(*fx, 0.5f);
            EXPECT_EQ(e.m_uNumParticles, c.limit) << c.maxCount;
            EXPECT_EQ(e.m_fSpawnAccumulator, 0.0f); // the surplus is dropped
        }
        fx.reset();
        Step(*MakeFx(), 0.5f); // the next instance's update returns the records
    }
}

TEST_F(ParticleTest, WithNothingToDoAnUpdateOnlyTracksTheEmitter)
{
    // Shows that scrolling waits too: with no births and no live particles m_UVOffset stays 0.
    Data().m_scrollSpeedU = 0.5f;
    InstancePtr fx = MakeFx();
    KoMatrix44 placement = KoMatrix44Constants::IDENTITY();
    // The instance keeps the address of placement, so a later change to the matrix counts once
    // UpdateWorldTransforms has run.
    fx->m_pWorldTransform = &placement;
    KoEmitterInstance& e = EmitterOf(*fx);
    Step(*fx, 0.1f);
    placement.m_vTran.x = 2.0f;
    fx->UpdateWorldTransforms();
    Step(*fx, 0.1f);
    // From 0 to 2 in 0.1 seconds is 2 / 0.1 = 20 units a second.
    EXPECT_FLOAT_EQ(e.m_vCurrentVelocity.x, 20.0f);
    EXPECT_EQ(e.m_vLastPosition.x, 2.0f);
    EXPECT_EQ(e.m_UVOffset[0], 0.0f);
    EXPECT_EQ(e.m_ObbTransform.m_vTran.x, 0.0f); // still the identity
    // The two steps ran in particle frames 0 and 1. The stamp holds the frame of the update, not
    // the one Step moves on to afterwards.
    EXPECT_EQ(e.m_uLastUpdateFrame, 1);
    fx->StaticUpdate(0.0f); // a step of 0 changes nothing, the frame stamp included
    EXPECT_EQ(e.m_uLastUpdateFrame, 1);
}

TEST_F(ParticleTest, ParticlesAgeByTheirLifeAndDieAtTheEnd)
{
    Data().m_flags = KoEmitterInstance::kFlagEvenBirths; // the first is born at the update's start
    // Four a second for 0.25 seconds is exactly one birth.
    SetEmitRate(Data(), 4.0f);
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    Step(*fx, 0.25f);
    ASSERT_EQ(e.m_uNumParticles, 1u);
    e.m_RunTimeControls.m_fRate = 0.0f;
    // With a life of 1 second, a step of 0.25 adds a quarter of 32768 to the age, which is 8192.
    for (int16_t age : {8192, 16384, 24576}) {
        Step(*fx, 0.25f);
        ASSERT_EQ(e.m_uNumParticles, 1u);
        EXPECT_EQ(Particles(e)[0]->Age, age);
    }
    // The fourth quarter would bring the age to 32768, one more than a 16-bit Age can hold. The
    // particle ends there and its record goes back to the ring.
    Step(*fx, 0.25f);
    EXPECT_EQ(e.m_uNumParticles, 0u);
    EXPECT_EQ(KoEmitterInstance::ms_spaceLeft, 3000);
}

TEST_F(ParticleTest, ScrollAndLighting)
{
    Data().m_scrollSpeedU = 0.5f;
    // One live particle is needed, as an emitter with none does not scroll.
    SetEmitRate(Data(), 1.0f);
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    e.m_UVOffset[0] = 0.75f;
    Step(*fx, 1.0f);
    // 0.75 + 0.5 = 1.25, which wraps to 0.25.
    EXPECT_EQ(e.m_UVOffset[0], 0.25f);
    e.m_UVOffset[0] = 0.5f;
    Step(*fx, 1.0f);
    EXPECT_EQ(e.m_UVOffset[0], 1.0f); // exactly 1 stays

    e.OverrideSHLighting(0.5f);
    // Half of 255 is 127.5, cut to 0x7F in red, green and blue. The alpha byte stays 0xFF.
    EXPECT_EQ(e.m_uSHLightColour, 0x7F7F7FFFu);
    EXPECT_EQ(e.m_iLastLightingUpdateFrame, -1);
    e.OverrideSHLighting(1.0f);
    EXPECT_EQ(e.m_uSHLightColour, 0xFFFFFFFFu);
}

TEST_F(ParticleTest, AMissedFrameDropsTheParticles)
{
    SetEmitRate(Data(), 50.0f);
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    Step(*fx, 0.1f);
    ASSERT_GT(e.m_uNumParticles, 0u);
    // New births would hide whether the old particles went.
    e.m_RunTimeControls.m_fRate = 0.0f;
    // Step has already moved on by one, so the last update was in frame 0 and the next is in frame
    // 2. An emitter whose stamp is not the frame just before drops what it held.
    ++KoGlobalRenderState::ms_iParticleUpdateFrame; // a frame without an update
    Step(*fx, 0.1f);
    EXPECT_EQ(e.m_uNumParticles, 0u);
    EXPECT_EQ(KoEmitterInstance::ms_spaceLeft, 3000);
}

// Survivors are copied to the ring's write position in order, round the
// ring's end when they meet it, and the one that dies leaves no gap.
TEST_F(ParticleTest, SurvivorsWrapRoundTheRingInOrder)
{
    // The first step fills slots 0, 1 and 2 and leaves the write position at 3, the last slot, so
    // the next copy has to wrap.
    ASSERT_TRUE(KoEmitterInstance::Init(4));
    Data().m_lifeMin = Data().m_lifeMax = 1.0f;
    SetEmitRate(Data(), 30.0f); // three in a step of 0.1
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    Step(*fx, 0.1f);
    ASSERT_EQ(e.m_uNumParticles, 3u);
    ASSERT_EQ(KoEmitterInstance::ms_ringBufferPos, 3);
    e.m_RunTimeControls.m_fRate = 0.0f;
    const std::vector<KoParticle*> before = Particles(e);
    for (uint32_t i = 0; i < 3; ++i) {
        // Positions 10, 20 and 30 tell the particles apart after they change slots, and a speed of
        // 1 adds 0.1 in a step.
        before[i]->Position = KoVector4(10.0f * static_cast<float>(i + 1), 0.0f, 0.0f, 1.0f);
        before[i]->Velocity = KoVector4(1.0f, 0.0f, 0.0f, 0.0f);
    }
    // Killing the middle one by hand leaves a survivor on both sides of the hole: the first goes
    // to slot 3 and the third to slot 0.
    before[1]->Age = KoParticle::kDead;
    Step(*fx, 0.1f);
    EXPECT_EQ(e.m_myBufferOffset, 3);
    ASSERT_EQ(e.m_uNumParticles, 2u);
    EXPECT_FLOAT_EQ(KoEmitterInstance::Slot(3).Position.x, 10.1f);
    EXPECT_FLOAT_EQ(KoEmitterInstance::Slot(0).Position.x, 30.1f);
    // Two of four slots are in use, as the three old records have been given back.
    EXPECT_EQ(KoEmitterInstance::ms_spaceLeft, 2);
    // Read from round the end (slots 3 and 0) onto slots 1 and 2.
    ASSERT_EQ(KoEmitterInstance::ms_ringBufferPos, 1);
    Step(*fx, 0.1f);
    ASSERT_EQ(e.m_uNumParticles, 2u);
    EXPECT_FLOAT_EQ(KoEmitterInstance::Slot(1).Position.x, 10.2f);
    EXPECT_FLOAT_EQ(KoEmitterInstance::Slot(2).Position.x, 30.2f);
}

// A full ring copies each survivor onto its own slot: it moves by the
// velocity it had, which then decays, and keeps what the step leaves alone.
TEST_F(ParticleTest, ASurvivorOnItsOwnSlotMovesOnce)
{
    ASSERT_TRUE(KoEmitterInstance::Init(2));
    Data().m_lifeMin = Data().m_lifeMax = 1.0f;
    // Half the velocity is kept in a step, so moving by the decayed velocity would end at x = 1.5
    // instead of 2.
    Data().m_conserveFactor = 0.5f;
    SetEmitRate(Data(), 20.0f); // two in a step of 0.1
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    Step(*fx, 0.1f);
    ASSERT_EQ(e.m_uNumParticles, 2u);
    // With both slots taken, the write position has come round to the emitter's first record, so a
    // copy reads and writes the same memory.
    ASSERT_EQ(KoEmitterInstance::ms_ringBufferPos, e.m_myBufferOffset);
    e.m_RunTimeControls.m_fRate = 0.0f;
    for (uint32_t i = 0; i < 2; ++i) {
        KoParticle& p = KoEmitterInstance::Slot(i);
        p.Position = KoVector4(1.0f, 2.0f, 3.0f, 1.0f);
        p.Velocity = KoVector4(10.0f, 0.0f, -20.0f, 0.0f);
        // Different colours show that the two records keep their places.
        p.Colour = 0x11223344u + i;
        p.Age = 100;
    }
    Step(*fx, 0.1f);
    for (uint32_t i = 0; i < 2; ++i) {
        const KoParticle& p = KoEmitterInstance::Slot(i);
        // Compared exactly, with the position and the old velocity worked out as floats: x goes
        // from 1 to 2 and z from 3 to 1. A second move, by the decayed velocity, would take x to
        // 2.5.
        EXPECT_EQ(p.Position.x, 1.0f + 10.0f * 0.1f) << i;
        EXPECT_EQ(p.Position.z, 3.0f + -20.0f * 0.1f) << i;
        EXPECT_EQ(p.Velocity.x, 5.0f) << i;
        EXPECT_EQ(p.Velocity.z, -10.0f) << i;
        EXPECT_EQ(p.Colour, 0x11223344u + i) << i;
        EXPECT_EQ(p.Age, 100 + 3276) << i; // a tenth of a life of 32768, cut
    }
}

TEST_F(ParticleTest, EvenBirthsSpreadOverTheStep)
{
    Data().m_flags = KoEmitterInstance::kFlagEvenBirths;
    Data().m_lifeMin = Data().m_lifeMax = 0.5f; // Life 2
    SetEmitRate(Data(), 40.0f);                      // four in a step of 0.1
    InstancePtr fx = MakeFx();
    Step(*fx, 0.1f);
    const std::vector<KoParticle*> p = Particles(EmitterOf(*fx));
    ASSERT_EQ(p.size(), 4u);
    // A step of 0.1 at Life 2 is worth 0.1 * 2 * 32768 = 6553.6 of age. The births get 0, 1/4, 2/4
    // and 3/4 of that, cut to whole numbers: 1638.4 gives 1638 and 4915.2 gives 4915. Within one
    // step the later records in the ring are therefore the older ones.
    const int16_t ages[4] = {0, 1638, 3276, 4915};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i]->Age, ages[i]) << i;
        // Moved by its share of the step along +y at speed 1.
        EXPECT_NEAR(p[i]->Position.y, 0.1f * 0.25f * static_cast<float>(i), 1e-6f) << i;
        // Particles start at the nozzle, which sits at z = -10, and motion along y leaves that
        // untouched.
        EXPECT_EQ(p[i]->Position.z, -10.0f);
    }
}

TEST_F(ParticleTest, AParticleWithoutLifeIsGoneAtTheNextUpdate)
{
    Data().m_lifeMin = Data().m_lifeMax = 0.0f;
    SetEmitRate(Data(), 10.0f);
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    Step(*fx, 0.1f);
    ASSERT_EQ(e.m_uNumParticles, 1u);
    // Life holds the reciprocal of the life in seconds, and for 0 it is this large finite number,
    // not infinity. A step of 0.1 is then worth far more than the whole age range, so the particle
    // dies when it is first aged, though the step that makes it still counts it.
    EXPECT_EQ(Particles(e)[0]->Life, 8388608.0f);
    e.m_RunTimeControls.m_fRate = 0.0f;
    Step(*fx, 0.1f);
    EXPECT_EQ(e.m_uNumParticles, 0u);
}

TEST_F(ParticleTest, WorldSpaceParticlesInheritTheEmittersVelocity)
{
    for (const bool local : {false, true}) {
        // Even births give the one particle a share of 0 of the step, so its position is the
        // emitter's own, not yet moved by its velocity.
        Data().m_flags = KoEmitterInstance::kFlagEvenBirths | (local ? KoEmitterInstance::kFlagLocalSpace : 0);
        Data().m_inheritFactor = 0.5f;
        // The first step makes no particles. It gives the emitter a last position at the origin,
        // from which the move is measured.
        SetEmitRate(Data(), 0.0f);
        InstancePtr fx = MakeFx();
        KoMatrix44 placement = KoMatrix44Constants::IDENTITY();
        fx->m_pWorldTransform = &placement;
        Step(*fx, 0.1f);
        SetEmitRate(Data(), 10.0f);
        placement.m_vTran.x = 1.0f; // 10 units a second
        fx->UpdateWorldTransforms();
        Step(*fx, 0.1f);
        const std::vector<KoParticle*> p = Particles(EmitterOf(*fx));
        ASSERT_EQ(p.size(), 1u);
        // In world space the particle gets 0.5 of the emitter's 10 units a second; in local space
        // it gets none.
        EXPECT_FLOAT_EQ(p[0]->Velocity.x, local ? 0.0f : 5.0f) << local;
        // A local-space emitter without a particle branch keeps world coordinates.
        EXPECT_FLOAT_EQ(p[0]->Position.x, 1.0f) << local;
    }
}

TEST_F(ParticleTest, ADirectionalEmitterWithoutSpreadKeepsItsSpeedUnderScale)
{
    Data().m_speedMin = 2.0f;
    Data().m_speedMax = 3.0f;
    Data().m_direction = {0.0f, 0.0f, 1.0f, 0.0f};
    SetEmitRate(Data(), 100.0f);
    InstancePtr fx = MakeFx();
    KoMatrix44 placement;
    // The scales differ by axis so that any of them would show in the speed: z times 4 would give
    // 8 to 12 instead of 2 to 3.
    placement.SetToScale(KoVector3(2.0f, 3.0f, 4.0f));
    fx->m_pWorldTransform = &placement;
    fx->UpdateWorldTransforms();
    Step(*fx, 0.1f);
    const std::vector<KoParticle*> p = Particles(EmitterOf(*fx));
    // Keeps the loop below from passing with nothing to check.
    ASSERT_GE(p.size(), 9u);
    for (const KoParticle* particle : p) {
        EXPECT_EQ(particle->Velocity.x, 0.0f);
        EXPECT_EQ(particle->Velocity.y, 0.0f);
        EXPECT_GE(particle->Velocity.z, 2.0f - 1e-5f);
        EXPECT_LE(particle->Velocity.z, 3.0f + 1e-5f);
    }
}

// A spread tilts each particle off the direction by its own random amount,
// round both axes across it, at the emitter's speed whatever the tilt.
TEST_F(ParticleTest, ADirectionalEmitterSpreadsRoundItsDirection)
{
    Data().m_speedMin = 2.0f;
    Data().m_speedMax = 3.0f;
    Data().m_direction = {0.0f, 0.0f, 1.0f, 0.0f};
    Data().m_spread = 0.5f;
    // Asks for about 40 births, enough to reach the four sides checked below. The draw is
    // repeatable because the fixture restarts the generator.
    SetEmitRate(Data(), 400.0f);
    InstancePtr fx = MakeFx();
    Step(*fx, 0.1f);
    const std::vector<KoParticle*> p = Particles(EmitterOf(*fx));
    ASSERT_GE(p.size(), 20u);
    // The furthest tilt seen towards -x, +x, -y and +y, as a share of the speed.
    float tilt[2][2] = {};
    for (const KoParticle* particle : p) {
        const KoVector3 v = particle->Velocity.AsKoVector3();
        const float speed = v.GetLength().v;
        EXPECT_GE(speed, 2.0f - 1e-5f);
        EXPECT_LE(speed, 3.0f + 1e-5f);
        // A z share above one half means less than 60 degrees off the direction.
        EXPECT_GT(v.z, 0.5f * speed) << "within the cone round +z";
        for (int axis = 0; axis < 2; ++axis) {
            const float share = (axis == 0 ? v.x : v.y) / speed;
            // The comparison picks the column, 0 for a negative share and 1 for a positive one.
            float& most = tilt[axis][share > 0.0f];
            most = std::max(most, std::fabs(share));
        }
    }
    // A random amount of one sign, or a tilt about one axis, would leave a side at 0 and fail
    // here.
    for (int axis = 0; axis < 2; ++axis)
        for (int side = 0; side < 2; ++side)
            EXPECT_GT(tilt[axis][side], 0.1f) << "axis " << axis << " side " << side;
}

TEST_F(ParticleTest, ColoursComeFromTheListsOrTheAlphaFactor)
{
    SetEmitRate(Data(), 50.0f);
    InstancePtr plain = MakeFx();
    // Has to be set before the step that writes the colours. 0.5 * 255 = 127.5 is cut to 0x7F.
    EmitterOf(*plain).m_RunTimeControls.m_fAlpha = 0.5f;
    Step(*plain, 0.1f);
    for (const KoParticle* p : Particles(EmitterOf(*plain)))
        EXPECT_EQ(p->Colour, 0xFFFFFF7Fu);

    Data().m_randomColour = 1;
    // A new instance reads the changed record but has its own run-time controls, so the alpha is
    // set again.
    InstancePtr listed = MakeFx();
    EmitterOf(*listed).m_RunTimeControls.m_fAlpha = 0.5f;
    Step(*listed, 0.1f);
    std::set<uint32_t> seen;
    for (const KoParticle* p : Particles(EmitterOf(*listed)))
        seen.insert(p->Colour);
    // The picks are random, so the test asks that no colour outside the list appears, not that the
    // three of them do.
    for (uint32_t c : seen)
        EXPECT_TRUE(c == 0xFF00007Fu || c == 0x00FF007Fu || c == 0x0000FF7Fu) << std::hex << c;

    Data().m_randomColour = 9; // no such list: the plain colour
    InstancePtr unlisted = MakeFx();
    EmitterOf(*unlisted).m_RunTimeControls.m_fAlpha = 0.5f;
    Step(*unlisted, 0.1f);
    // An unknown list must not stop the births, and without any the loop below would check
    // nothing.
    ASSERT_GT(EmitterOf(*unlisted).m_uNumParticles, 0u);
    for (const KoParticle* p : Particles(EmitterOf(*unlisted)))
        EXPECT_EQ(p->Colour, 0xFFFFFF7Fu);
}

TEST_F(ParticleTest, OnlySpinningParticlesGetAnAngle)
{
    // 7 lies above two pi, so a slot that still holds it has not been given an angle. The whole
    // ring is marked because the second emitter writes to other slots than the first.
    for (int i = 0; i < KoEmitterInstance::ms_ringBufferSize; ++i)
        KoEmitterInstance::Slot(static_cast<uint32_t>(i)).Rotation = 7.0f;
    SetEmitRate(Data(), 50.0f);
    InstancePtr still = MakeFx();
    Step(*still, 0.1f);
    // A particle that does not spin keeps whatever its slot held before, so Rotation means nothing
    // for it.
    for (const KoParticle* p : Particles(EmitterOf(*still)))
        EXPECT_EQ(p->Rotation, 7.0f);
    Data().m_rotateSpeed = 90.0f;
    InstancePtr spinning = MakeFx();
    Step(*spinning, 0.1f);
    for (const KoParticle* p : Particles(EmitterOf(*spinning))) {
        EXPECT_GE(p->Rotation, 0.0f);
        EXPECT_LT(p->Rotation, kTwoPi);
    }
}

TEST_F(ParticleTest, OneSeedGivesTheSameRing)
{
    // The generator, the frame count and the ring outlive an instance, so a repeatable run
    // restarts the three of them before it makes one.
    const auto run = [&] {
        KoParticleRandom::Seed(KoParticleRandom::kInitialState);
        KoGlobalRenderState::ms_iParticleUpdateFrame = 0;
        // A failed ASSERT in here returns from the lambda, not from the test.
        ASSERT_TRUE(KoEmitterInstance::Init(3000));
        Data().m_type = 1; // omni
        Data().m_randomColour = 5;
        Data().m_rotateSpeed = 30.0f;
        Data().m_randomScale = 0.5f;
        Data().m_lifeMin = 0.2f;
        SetEmitRate(Data(), 100.0f);
        InstancePtr fx = MakeFx();
        for (int step = 0; step < 5; ++step)
            Step(*fx, 0.05f);
    };
    // Copies the whole ring, unused slots included, and reads its address anew because Init runs
    // between the two calls.
    const auto bytes = [] {
        const auto* ring = reinterpret_cast<const uint8_t*>(KoEmitterInstance::ms_pParticleRingBuffer);
        return std::vector<uint8_t>(ring, ring + 3000 * sizeof(KoParticle));
    };
    run();
    const std::vector<uint8_t> first = bytes();
    run();
    EXPECT_EQ(bytes(), first);
}

// Fields, ramps and planes on particles made here.
KoParticle At(float x, float y, float z, float vx, float vy, float vz)
{
    // Zeroed fields give Age 0, a living particle. The two scales are then set to 1, as 0 would
    // wipe out the alpha and sizes they multiply.
    KoParticle p{};
    p.Position = KoVector4(x, y, z, 1.0f);
    p.Velocity = KoVector4(vx, vy, vz, 0.0f);
    p.Scale = 1.0f;
    p.AlphaScale = 1.0f;
    return p;
}

TEST_F(ParticleTest, FieldsChangeVelocities)
{
    // Apply takes an instance because a field may be centred on one of its nodes, as the radial
    // field below is.
    InstancePtr fx = MakeFx();
    // -9.8 over 0.5 seconds adds -4.9 to the y velocity.
    KoField uniform{0, KoField::kUniform, 1.0f, 0.0f, {0.0f, -9.8f, 0.0f, 0.0f}};
    KoParticle p = At(0, 0, 0, 1, 0, 0);
    uniform.Apply(&p, 1, 0.5f, fx.get());
    EXPECT_FLOAT_EQ(p.Velocity.y, -4.9f);
    EXPECT_EQ(p.Position.y, 0.0f); // velocities only

    // Drag takes away velocity times strength times step and does not stop at 0: from 3, a step of
    // 1 leaves 0 and a step of 2 leaves 3 - 6 = -3.
    KoField drag{0, KoField::kDrag, 1.0f, 0.0f, {}};
    for (const float dt : {1.0f, 2.0f}) {
        KoParticle d = At(0, 0, 0, 3, 0, 0);
        drag.Apply(&d, 1, dt, fx.get());
        EXPECT_EQ(d.Velocity.x, dt == 1.0f ? 0.0f : -3.0f);
    }

    // Radial from the nozzle: away from it, or a small push at its centre.
    KoField radial{kNozzle, KoField::kRadial, 2.0f, 1.0f, {}};
    // This one is 3 above the nozzle at (0, 0, -10), where a strength of 2 for 0.5 seconds pushes
    // by 1 along +y.
    KoParticle out = At(0, 3, -10, 0, 0, 0);
    KoParticle centre = At(0.01f, 0, -10, 0, 0, 0);
    radial.Apply(&out, 1, 0.5f, fx.get());
    EXPECT_FLOAT_EQ(out.Velocity.y, 1.0f);
    // At 0.01 from the centre, the full strength over 100 seconds would give 200. The push has to
    // stay tiny instead, as the direction is hardly defined there.
    radial.Apply(&centre, 1, 100.0f, fx.get());
    for (const float v : {centre.Velocity.x, centre.Velocity.y, centre.Velocity.z})
        EXPECT_LE(std::fabs(v), 0.005f);
}

// A ramp in memory: the shift, then the table.
struct RampImage {
    explicit RampImage(uint32_t shift, uint32_t entry)
    {
        // One value fills the table, so a lookup gives the same entry whatever its index. Word 0
        // is then overwritten with the shift.
        words.assign(1 + KoRamp::Entries(shift), entry);
        words[0] = shift;
    }
    // Points into words, so the image has to outlive the use of the ramp.
    const KoRamp* Ramp() const { return reinterpret_cast<const KoRamp*>(words.data()); }
    std::vector<uint32_t> words;
};

TEST_F(ParticleTest, RampsSetColourAndSize)
{
    EXPECT_EQ(KoRamp::LoadedShift(20), 4u);
    EXPECT_EQ(KoRamp::LoadedShift(16), 16u);
    // An age has 32768 values, which shifted right by 4 name 2048 entries.
    EXPECT_EQ(KoRamp::Entries(4), 2048u);

    const RampImage colour(4, 0x12345680);
    KoParticle p = At(0, 0, 0, 0, 0, 0);
    p.AlphaScale = 0.5f;
    // The greatest age a living particle can have, which at shift 4 reads entry 2047, the last
    // one.
    p.Age = 32767;
    // A last argument below 1 lets the particle's AlphaScale in: 0x80 * 0.5 = 0x40. At 1, in the
    // next call, the ramp's alpha goes through unscaled.
    KoRamp::ApplyRamps(&p, 1, colour.Ramp(), nullptr, nullptr, 1, 1, 0, 1, 0.9f);
    EXPECT_EQ(p.Colour, 0x12345640u);
    KoRamp::ApplyRamps(&p, 1, colour.Ramp(), nullptr, nullptr, 1, 1, 0, 1, 1.0f);
    EXPECT_EQ(p.Colour, 0x12345680u);

    // Shift 15 leaves a table of one entry, so the width is 3 at any age.
    const RampImage width(15, std::bit_cast<uint32_t>(3.0f));
    // 9 is neither the ramp's width nor the constant height, so both fields are seen to be
    // written.
    p.Width = p.Height = 9.0f;
    KoRamp::ApplyRamps(&p, 1, nullptr, width.Ramp(), nullptr, 1, 5, 0, 1, 1);
    EXPECT_EQ(p.Width, 3.0f);
    EXPECT_EQ(p.Height, 5.0f); // the constant height, with only a width ramp
    p.Scale = 2.0f;
    // The sizes double once, though the particle's Scale and the call's argument are both 2: 3
    // becomes 6, not 12.
    KoRamp::ApplyRamps(&p, 1, nullptr, width.Ramp(), nullptr, 1, 5, 0, 2, 1);
    EXPECT_EQ(p.Width, 6.0f);
    EXPECT_EQ(p.Height, 10.0f);

    // Dead particles are left alone.
    KoParticle dead = At(0, 0, 0, 0, 0, 0);
    dead.Age = KoParticle::kDead;
    KoRamp::ApplyRamps(&dead, 1, colour.Ramp(), width.Ramp(), nullptr, 1, 5, 0, 1, 1);
    EXPECT_EQ(dead.Colour, 0u);
    EXPECT_EQ(dead.Width, 0.0f);
}

TEST_F(ParticleTest, PlanesKillOrReflect)
{
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    // The plane is y = 0. It is set on the record after the instance was made, and CheckPlanes
    // reads it there when called.
    Data().m_vPlaneNormal = {0, 1, 0, 0};
    Data().m_fPlaneConst = 0.0f;
    Data().m_ePlaneMode = 1;
    // Mode 1 kills up to a distance of 0.01, itself included, so 0.01 dies and 0.0101 lives.
    KoParticle near = At(0, 0.01f, 0, 0, 0, 0);
    KoParticle clear = At(0, 0.0101f, 0, 0, 0, 0);
    e.CheckPlanes(&near, 1, 1.0f);
    e.CheckPlanes(&clear, 1, 1.0f);
    EXPECT_EQ(near.Age, KoParticle::kDead);
    EXPECT_EQ(clear.Age, 0);

    Data().m_ePlaneMode = 2;
    // Mode 2 reflects. From y = 1 at -3 a second the step would end at -2, so the position becomes
    // the mirrored end point 2 and the velocity turns to +3.
    KoParticle falling = At(0, 1, 0, 0, -3, 0);
    e.CheckPlanes(&falling, 1, 1.0f);
    EXPECT_FLOAT_EQ(falling.Position.y, 2.0f);
    EXPECT_FLOAT_EQ(falling.Velocity.y, 3.0f);
    // From 5 the step would end at 2, still above the plane. Neither field changes, so the
    // ordinary move is not made here.
    KoParticle above = At(0, 5, 0, 0, -3, 0); // does not reach the plane
    e.CheckPlanes(&above, 1, 1.0f);
    EXPECT_EQ(above.Position.y, 5.0f);
    EXPECT_EQ(above.Velocity.y, -3.0f);
}

TEST_F(ParticleTest, TheSortListsParticlesAheadNearestFirst)
{
    SetEmitRate(Data(), 50.0f);
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    Step(*fx, 0.1f);
    std::vector<KoParticle*> p = Particles(e);
    ASSERT_EQ(p.size(), 5u);
    // The camera looks down -z from the origin: keys count from z = -2.
    const float zs[5] = {-7.0f, -2.0f, -1.99f, -5.0f, -5.0f};
    // The keys come to 5, 0, -0.01, 3 and 3. The negative one is left out, which is why four of
    // five are listed.
    for (int i = 0; i < 5; ++i)
        p[i]->Position = KoVector4(0.0f, 0.0f, zs[i], 1.0f);
    unsigned short indices[5] = {};
    ASSERT_EQ(e.GetSortedIndices(indices), 4);
    // An index names a slot of the shared ring, not a place within this emitter.
    const auto slot = [&](int i) { return static_cast<unsigned short>(p[i] - KoEmitterInstance::ms_pParticleRingBuffer); };
    EXPECT_EQ(indices[0], slot(1)); // exactly 2 ahead: key 0
    EXPECT_EQ(indices[1], slot(3)); // equal keys in ring order
    EXPECT_EQ(indices[2], slot(4));
    EXPECT_EQ(indices[3], slot(0));

    // With no current camera there is nothing to measure from, and the list is empty.
    SetCameraHooks({.getCurrentCamera = [] { return static_cast<KoCamera*>(nullptr); }});
    EXPECT_EQ(e.GetSortedIndices(indices), 0);
}

// Many particles, many with equal keys and some behind the nearest plane,
// come out nearest first and in ring order among equals, as a stable sort
// of their distances gives: for a few and for many.
TEST_F(ParticleTest, TheSortOfManyParticlesIsAStableSortOfTheirDistances)
{
    Data().m_maxCount = 0; // as many as a step makes, up to 100
    SetEmitRate(Data(), 1000.0f);
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    Step(*fx, 0.2f);
    std::vector<KoParticle*> p = Particles(e);
    ASSERT_EQ(p.size(), 100u);
    const auto slot = [&](size_t i) { return static_cast<unsigned short>(p[i] - KoEmitterInstance::ms_pParticleRingBuffer); };
    // Particles from count on are put at z = 0, behind the plane, so the list is drawn from the
    // first count. Of 30 candidates 21 are listed, since four of the thirteen distances are too
    // near.
    for (const size_t count : {size_t{30}, p.size()}) {
        std::vector<std::pair<float, unsigned short>> expected;
        // 37 and 13 share no factor, so i * 37 % 13 runs through 13 values in mixed order and then
        // repeats: unsorted input with many equal keys. Quarter steps are exact in a float, so
        // equal distances compare equal.
        for (size_t i = 0; i < p.size(); ++i) {
            // z from -1 (behind the plane at -2) to -4 in quarter steps.
            const float z = i < count ? -1.0f - 0.25f * static_cast<float>(i * 37 % 13) : 0.0f;
            p[i]->Position = KoVector4(0.0f, 0.0f, z, 1.0f);
            if (-z - 2.0f >= 0.0f)
                expected.push_back({-z - 2.0f, slot(i)});
        }
        // Compares distances and leaves the slot out, so equal ones keep the order they were
        // pushed in, which is ring order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& l, const auto& r) { return l.first < r.first; });
        std::vector<unsigned short> indices(p.size());
        ASSERT_EQ(e.GetSortedIndices(indices.data()), static_cast<int>(expected.size())) << count;
        for (size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(indices[k], expected[k].second) << count << " at " << k;
    }
}

} // namespace
