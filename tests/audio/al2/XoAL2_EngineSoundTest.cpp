// Engine sound: a mechanics component and its parts driven over the sample
// disc's engine configuration and engine sounders, through the facade.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../AudioTestHooks.h"
#include "SampleDiscAudio.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Channel.h"
#include "audio/al2/vehicle/XoAL2_Component_Mechanics.h"
#include "audio/al2/vehicle/XoAL2_EngineSim.h"
#include "audio/al2/vehicle/XoAL2_Part_Engine.h"
#include "audio/al2/vehicle/XoAL2_Part_Exhaust.h"
#include "audio/al2/vehicle/XoAL2_Part_Gearbox.h"
#include "audio/al2/vehicle/XoAL2_Part_Supercharger.h"
#include "audio/al2/vehicle/XoAL2_Part_Turbo.h"
#include "audio/al2/XoAL2_Sounder.h"
#include "audio/interface/XoAudioInterface.h"
#include "audio/interface/XoAudioInterfaceWii.h"

namespace {

constexpr XoVector3 kUp{0.0f, 1.0f, 0.0f};
constexpr XoVector3 kAhead{0.0f, 0.0f, 1.0f};
constexpr XoVector3 kStill{};

// Events, parts and configurations are all looked up by this hash of their name.
uint32_t H(const char* name) { return XoAL0_Hash_String(name); }

// The facade over the sample disc's mix and car sounds, loaded as the game
// loads them. Components and parts made in a test go before the facade.
class EngineSoundTest : public ::testing::Test {
protected:
    // The cars' samples and the drivers' voices' bank fit.
    static constexpr uint32_t kHeap = 2 * 1024 * 1024;

    // The order matters: the disc is written and mounted before the facade starts, and the mix is
    // loaded before the cars' sounds. The listener sits at the origin facing ahead.
    EngineSoundTest()
    {
        // The mix and the cars' sounds, rendered once for the whole suite.
        static const SampleDiscFiles files = MakeSampleDiscAudio({"global", "cars"});
        WriteSampleDiscAudio(m_disc, files);
        m_disc.Mount();
        m_capacities = {384, 2, 16, 8, 1, 8, 8, 16, 2, 8, 2};
        XoAudioInterfaceInit init = {&m_capacities, kHeap, m_data, kHeap, m_sram, 0, "Resource/Audio/"};
        EXPECT_EQ(XoAudioInterfaceWii::Init(init), 0u);
        EXPECT_EQ(XoAudioInterface::LoadAudioXML("global/global.xml", 0, nullptr, nullptr), 0u);
        EXPECT_EQ(XoAudioInterface::LoadAudioXML("cars/common.xml", 1, nullptr, nullptr), 0u);
        XoAudioInterface::SetListener({}, {}, kUp, kAhead);
        // Components and parts take their list nodes from the current heap,
        // which the game unlocks while it builds a race's sounds.
        XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
        // A fixed seed makes the random draws, such as those for the exhaust's clusters, the same
        // in each run.
        Xo_srand(1);
        // Drops the messages of loading, so a test's checks see only what it caused itself.
        m_hooks.Take();
    }
    // Runs before the members are destroyed, so the facade is shut down while its memory, the
    // hooks and the disc still exist.
    ~EngineSoundTest() override { XoAudioInterface::Shutdown(); }

    static XoAL2_Sounder* Sounder(uint32_t hash)
    {
        // The cast isn't checked: the hash has to belong to an event that is a sounder.
        return static_cast<XoAL2_Sounder*>(XoAudioInterface::GetNoiseFromEventID(hash));
    }
    // A sounder of its own for each role: the first instance of an event is
    // the event itself, later ones are copies.
    static uint32_t Instance(const char* event)
    {
        const uint32_t hash = XoAudioInterface::InstanceEvent(H(event));
        // The component and its parts still need list nodes after this call, so the heap has to be
        // open again.
        XoAudioInterface::m_AudioManager->UnlockCurrentHeap(); // which instancing locked again
        return hash;
    }

    // One frame of the component at rest on the origin, facing ahead.
    static void Step(XoAL2_Component_Base& component, uint32_t ms = 16, XoVector3 position = {})
    {
        component.Update(ms, position, kStill, kUp, kAhead);
    }
    // Updates one part alone. The component's easing doesn't run, so parameters a test sets on the
    // component stay put unless the part itself changes them.
    static void StepPart(XoAL2_Part_Base& part, uint32_t ms = 16, XoVector3 velocity = {})
    {
        part.Update(ms, {}, velocity, kUp, kAhead);
    }

    TestDisc m_disc;
    AudioTestHooks m_hooks;
    XoAL1_AudioManager_Init m_capacities{};
    alignas(64) uint8_t m_data[kHeap];
    alignas(64) uint8_t m_sram[kHeap];
};

TEST_F(EngineSoundTest, ParametersNeedATableAndEaseTowardTheTargetsWithinTheirRanges)
{
    XoAL2_Component_Base plain("plain", XoAudioInterface::m_AudioManager);
    // The base component has no parameter table: setting reports success but stores nothing, and
    // reading gives -6.66, the answer for a parameter that isn't there.
    EXPECT_EQ(plain.SetFParam(0, 5.0f), 0u);
    EXPECT_FLOAT_EQ(plain.GetFParam(0), -6.66f);

    XoAL2_Component_Mechanics engine("KART_ENGINE", XoAudioInterface::m_AudioManager);
    ASSERT_EQ(engine.Init(1200.0f, 9000.0f), 0u);
    EXPECT_FLOAT_EQ(engine.GetFParam(XoAL2_MechanicsParam_Count), -6.66f);
    // The count is one past the last index, the nearest value that must be turned away.
    engine.SetFParam(XoAL2_MechanicsParam_Count, 1.0f); // past the table: nothing

    struct Case {
        float rpmRatio, throttleRatio, targetRpm, targetThrottle, rpm, throttle;
    };
    // The rows build on each other. The last starts from the 1200 rpm and zero throttle of the one
    // before: 1200 + 0.5 * (3200 - 1200) = 2200, and a quarter of the way to 1.0 is 0.25.
    const Case cases[] = {
        {1.0f, 1.0f, 5000.0f, 0.7f, 5000.0f, 0.7f},   // reached in one update
        {1.0f, 1.0f, 20000.0f, 3.0f, 9000.0f, 1.0f},  // held to the top
        {1.0f, 1.0f, 0.0f, -1.0f, 1200.0f, 0.0f},     // raised to the idle
        {0.5f, 0.25f, 3200.0f, 1.0f, 2200.0f, 0.25f}, // part of the way
    };
    for (const Case& c : cases) {
        // A ratio is the share of the remaining way covered in one update, so 1.0 arrives at once.
        engine.SetLerpRatio_Rpm(c.rpmRatio);
        engine.SetLerpRatio_Throttle(c.throttleRatio);
        engine.SetFParam(XoAL2_MechanicsParam_TargetRpm, c.targetRpm);
        engine.SetFParam(XoAL2_MechanicsParam_TargetThrottle, c.targetThrottle);
        Step(engine);
        EXPECT_FLOAT_EQ(engine.GetFParam(XoAL2_MechanicsParam_Rpm), c.rpm) << c.targetRpm;
        EXPECT_FLOAT_EQ(engine.GetFParam(XoAL2_MechanicsParam_Throttle), c.throttle) << c.targetThrottle;
    }
    // A soft reset starts the lerps afresh, at once.
    engine.Reset_Soft();
    EXPECT_FLOAT_EQ(engine.GetFParam(XoAL2_MechanicsParam_RpmLerp), 1.0f);
    // The soft reset clears the limits given to Init too; the minimum was 1200.
    EXPECT_FLOAT_EQ(engine.GetFParam(XoAL2_MechanicsParam_MinRpm), 0.0f);
}

TEST(EngineSoundCrossFadeTest, KeepsThePeakSteady)
{
    struct Case {
        float x, initial, next;
    };
    // Volumes here are attenuations in hundredths of a decibel, so 0 is full level and a larger
    // number is quieter. A gain of 0.7071 for both layers is about 3 dB down each, which keeps
    // their summed power at that of one full layer.
    const float half = -2000.0f * std::log10(0.70710677f); // about 301
    const Case cases[] = {
        {0.0f, 0.0f, 4800.0f},  {0.0001f, 0.0f, 4800.0f}, {0.001f, 0.0f, 4800.0f}, // the quiet layer is floored
        {0.5f, half, half},     {0.9999f, 4800.0f, 0.0f}, {1.0f, 4800.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Starts at -1, which no case expects, so an output left unwritten fails the check.
        float initial = -1.0f;
        float next = -1.0f;
        XoAL2_Part_Base::XFadePeakVolumeStabaliser(c.x, initial, next);
        EXPECT_NEAR(initial, c.initial, 0.5f) << c.x;
        EXPECT_NEAR(next, c.next, 0.5f) << c.x;
    }
}

TEST_F(EngineSoundTest, PartsAreFoundByNameAndRemovedOnlyWhenKnown)
{
    XoAL2_Component_Mechanics car("car", XoAudioInterface::m_AudioManager);
    XoAL2_Part_Engine engine("engine");
    XoAL2_Part_Gearbox gearbox("gearbox");
    ASSERT_EQ(car.AddPart(&engine, 0.0f, 0.5f, 1.0f), 0u);
    ASSERT_EQ(car.AddPart(&gearbox, 0.0f, 0.0f, 0.0f), 0u);
    EXPECT_EQ(engine.m_Parent, &car);
    EXPECT_EQ(car.GetPartByName("gearbox"), &gearbox);
    EXPECT_EQ(car.GetPartByHash(H("engine")), &engine);

    // An unknown hash is reported by the return value and a message, and both parts stay.
    EXPECT_EQ(car.RemovePartByHash(H("turbo")), 1u);
    EXPECT_NE(m_hooks.Take().find("-XoInfo: No matching part could be found for removal \n"), std::string::npos);
    EXPECT_EQ(car.GetPartCount(), 2);

    EXPECT_EQ(car.RemovePartByName("engine"), 0u);
    EXPECT_EQ(car.GetPartCount(), 1);
    EXPECT_EQ(car.GetPartByName("engine"), nullptr);
    EXPECT_NE(m_hooks.Take().find("retrieval by name"), std::string::npos);
    // The gearbox was added second and must still be found once the part before it is gone.
    EXPECT_EQ(car.GetPartByHash(H("gearbox")), &gearbox);
    EXPECT_EQ(car.RemovePartByName("engine"), 1u) << "gone already";
}

TEST_F(EngineSoundTest, PartsSoundAtTheirPlaceAndASwitchTo2DRestartsThePlayingNoisesOnce)
{
    XoAL2_Component_Mechanics car("car", XoAudioInterface::m_AudioManager);
    car.Init(1200.0f, 9000.0f);
    XoAL2_Part_Engine engine("engine");
    ASSERT_EQ(engine.AddNoiseByHash(H("KART_EN_MIN")), 0u);
    ASSERT_EQ(engine.AddNoiseByHash(H("KART_EN_MAX")), 0u);
    // An event that doesn't exist is refused and the two layers already added are kept.
    EXPECT_EQ(engine.AddNoiseByHash(H("NO_SUCH_EVENT")), 1u);
    // The three numbers are the part's offset from the component: right, up and ahead.
    ASSERT_EQ(car.AddPart(&engine, 0.0f, 0.0f, 2.0f), 0u);
    XoAL2_Sounder* low = Sounder(H("KART_EN_MIN"));
    XoAL2_Sounder* high = Sounder(H("KART_EN_MAX"));

    car.Start();
    EXPECT_TRUE(car.IsStarted());
    EXPECT_EQ(engine.m_PartPlayState, ePartPlayState_Started);
    ASSERT_TRUE(low->IsPlaying());
    ASSERT_TRUE(high->IsPlaying());
    Step(car, 16, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(low->GetPosition(), (XoVector3{10.0f, 0.0f, 2.0f})) << "two ahead of the car";

    car.SetChannelType(XoAL1_ChannelType_2D);
    // The type belongs to the update: changing it here would leave a playing 3D channel behind a
    // noise that calls itself 2D.
    EXPECT_EQ(low->GetType(), XoAL1_ChannelType_3D) << "applied at the next update";
    Step(car, 16, {20.0f, 0.0f, 0.0f});
    for (XoAL2_Sounder* layer : {low, high}) {
        EXPECT_EQ(layer->GetType(), XoAL1_ChannelType_2D);
        ASSERT_TRUE(layer->IsPlaying());
        ASSERT_NE(layer->GetChannel(), nullptr);
        EXPECT_EQ(layer->GetChannel()->GetType(), XoAL1_ChannelType_2D) << "restarted as 2D";
    }
    // Remembered so that a second restart would show up as a different channel.
    XoAL1_Channel* held = low->GetChannel();
    Step(car, 16, {30.0f, 0.0f, 0.0f});
    EXPECT_EQ(low->GetChannel(), held) << "restarted only once";
    EXPECT_EQ(low->GetPosition(), (XoVector3{10.0f, 0.0f, 2.0f})) << "a 2D noise stays where it was";

    // A disabled part is muted and left alone.
    car.DisablePartByHash(true, H("engine"));
    EXPECT_TRUE(low->GetMute());
    // Read after the part is disabled; the new throttle below must not reach it.
    const uint16_t level = high->GetVolume();
    car.SetFParam(XoAL2_MechanicsParam_TargetThrottle, 0.5f);
    // Two steps, because a target set now is eased in the first and reaches the parts in the
    // second.
    Step(car);
    Step(car);
    EXPECT_EQ(high->GetVolume(), level);
    car.DisablePartByHash(false, H("engine"));
    EXPECT_FALSE(low->GetMute());
    car.Stop();
    EXPECT_FALSE(low->IsPlaying());
    EXPECT_EQ(engine.m_PartPlayState, ePartPlayState_Stopped);
}

TEST_F(EngineSoundTest, TheEngineCrossFadesItsLayersWithTheThrottleAndPassesTheRpmOn)
{
    XoAL2_Component_Mechanics car("car", XoAudioInterface::m_AudioManager);
    car.Init(1200.0f, 9000.0f);
    XoAL2_Part_Engine engine("engine");
    // The layers are added by hash and then named again as the low and the high one, which tells
    // the part which way to fade each.
    engine.Init();
    engine.AddNoiseByHash(H("KART_EN_MIN"));
    engine.AddNoiseByHash(H("KART_EN_MAX"));
    engine.m_EngMinHash = H("KART_EN_MIN");
    engine.m_EngMaxHash = H("KART_EN_MAX");
    car.AddPart(&engine, 0.0f, 0.0f, 0.0f);
    XoAL2_Sounder* low = Sounder(H("KART_EN_MIN"));
    XoAL2_Sounder* high = Sounder(H("KART_EN_MAX"));

    struct Case {
        float throttle;
        uint16_t low, high;
    };
    // No throttle leaves the low layer at full level and the high one 48 dB down, full throttle
    // swaps them, and half throttle puts both 3 dB down. The rpm moves along too, so a value kept
    // from the case before would be noticed.
    for (const Case& c : {Case{0.0f, 0, 4800}, Case{1.0f, 4800, 0}, Case{0.5f, 301, 301}}) {
        car.SetFParam(XoAL2_MechanicsParam_TargetRpm, 4000.0f + 1000.0f * c.throttle);
        car.SetFParam(XoAL2_MechanicsParam_TargetThrottle, c.throttle);
        Step(car); // the lerp
        Step(car); // the parts hear it
        EXPECT_EQ(low->GetVolume(), c.low) << c.throttle;
        EXPECT_EQ(high->GetVolume(), c.high) << c.throttle;
        float rpm = 0.0f;
        // Parameter 0 of a layer carries the engine's rpm, here 4000, 5000 and 4500 in turn.
        high->GetParameter(0, rpm);
        EXPECT_FLOAT_EQ(rpm, 4000.0f + 1000.0f * c.throttle);
    }
}

TEST_F(EngineSoundTest, ExhaustPopsComeOnePerClusterOffThrottleAboveAQuarterOfTheRpm)
{
    XoAL2_Component_Mechanics car("car", XoAudioInterface::m_AudioManager);
    car.Init(0.0f, 9000.0f);
    XoAL2_Part_Exhaust exhaust("exhaust");
    // The throttle stays at 0 throughout this test, since no target is set for it, so only the rpm
    // decides whether pops may come.
    exhaust.Init(0.5f, 9000.0f, 0.0f, 40.0f, 250.0f);
    EXPECT_EQ(exhaust.m_BlatDelayMax, 250u);
    const uint32_t pop = Instance("KART_ENG_STRT");
    ASSERT_NE(pop, 0u);
    exhaust.AddNoiseByHash(pop);
    exhaust.m_ExBlatsHash = pop;
    exhaust.m_RangeLow = exhaust.m_RangeMed = exhaust.m_RangeHigh = 255; // frequent clusters
    car.AddPart(&exhaust, 0.0f, 0.0f, -1.0f);
    car.Start();
    XoAL2_Sounder* popNoise = Sounder(pop);
    EXPECT_FALSE(popNoise->IsPlaying()) << "pops wait for a cluster";

    // Off throttle at a quarter of the maximum: never a pop.
    car.SetFParam(XoAL2_MechanicsParam_TargetRpm, 2250.0f);
    for (int frame = 0; frame < 200; ++frame)
        Step(car);
    EXPECT_FALSE(exhaust.m_PlayBlatCluster);
    EXPECT_FALSE(popNoise->IsPlaying());

    // At half the maximum: clusters of one pop each; the part's first pop
    // sounds at once, every later one when 100 ms have run down.
    car.SetFParam(XoAL2_MechanicsParam_TargetRpm, 4500.0f);
    Step(car); // the lerped rpm reaches the parts next frame
    std::vector<int> clusterFrames;
    std::vector<int> popFrames;
    // Stops at the third pop; 400 frames are just the limit for a run in which they don't come.
    for (int frame = 0; frame < 400 && popFrames.size() < 3; ++frame) {
        // State from before the step, so that the step's own changes can be told apart afterwards.
        const bool playing = exhaust.m_PlayBlatCluster;
        const uint32_t left = exhaust.m_BlatNumber;
        Step(car);
        if (!playing && exhaust.m_PlayBlatCluster)
            clusterFrames.push_back(frame);
        // A pop shows as a falling count. The very first one is used up in the same update that
        // starts its cluster, so there the count reads 0 right away and never falls between two
        // frames.
        if (exhaust.m_BlatNumber < left || (!playing && exhaust.m_PlayBlatCluster && exhaust.m_BlatNumber == 0))
            popFrames.push_back(frame);
        EXPECT_LE(exhaust.m_BlatNumber, 1u);
    }
    ASSERT_EQ(popFrames.size(), 3u);
    ASSERT_GE(clusterFrames.size(), 3u);
    EXPECT_EQ(popFrames[0], clusterFrames[0]);
    // Six frames make 96 ms, which isn't enough; the seventh passes 100.
    EXPECT_EQ(popFrames[1], clusterFrames[1] + 7) << "100 ms in 16-ms frames";
    EXPECT_EQ(popFrames[2], clusterFrames[2] + 7);
    EXPECT_TRUE(popNoise->IsPlaying());
    // 4500 is half of 9000, so half of the 2400 is left: 2400 * (1 - 0.5) = 1200.
    EXPECT_EQ(popNoise->GetVolume(), 1200) << "2400 at idle, fading toward the top";
}

TEST_F(EngineSoundTest, AGearboxShiftDropsAndRestoresAndEachPhaseEndsOnTime)
{
    XoAL2_Component_Mechanics car("car", XoAudioInterface::m_AudioManager);
    car.Init(0.0f, 9000.0f);
    XoAL2_Part_Gearbox gearbox("gearbox");
    // A shift takes 1000 rpm off and brings the throttle down to 0.2 within 32 ms, then restores
    // both over 48 ms.
    gearbox.Init(1000.0f, 0.2f, 32.0f, 48.0f);
    const uint32_t clunk = Instance("KART_ENG_STRT");
    gearbox.m_pGearClunk = Sounder(clunk);
    car.AddPart(&gearbox, 0.0f, 0.0f, 0.0f);
    // Targets and current values are set alike, because no easing runs here to bring them
    // together; the restore heads for the targets.
    car.SetFParam(XoAL2_MechanicsParam_TargetRpm, 6000.0f);
    car.SetFParam(XoAL2_MechanicsParam_TargetThrottle, 1.0f);
    car.SetFParam(XoAL2_MechanicsParam_Rpm, 6000.0f);
    car.SetFParam(XoAL2_MechanicsParam_Throttle, 1.0f);
    gearbox.Start();
    EXPECT_FALSE(gearbox.m_pGearClunk->IsPlaying());

    // A shift is noticed as a change of the gear parameter in the part's next update.
    car.SetFParam(XoAL2_MechanicsParam_Gear, 1.0f);
    StepPart(gearbox); // half-way down
    EXPECT_EQ(gearbox.m_TransitionPhase, eTransitionPhase_Drop);
    // After 16 of 32 ms half the drop is done: 6000 - 500 = 5500 rpm, and 1.0 - 0.5 * 0.8 = 0.6
    // throttle.
    EXPECT_FLOAT_EQ(car.GetFParam(XoAL2_MechanicsParam_Rpm), 5500.0f);
    EXPECT_FLOAT_EQ(car.GetFParam(XoAL2_MechanicsParam_Throttle), 0.6f);
    // Reaching the time ends the drop without writing its final values, so the rpm stays at 5500
    // and never gets to 5000. The clunk sounds at this turn.
    StepPart(gearbox); // lands exactly on the drop's time
    EXPECT_EQ(gearbox.m_TransitionPhase, eTransitionPhase_Restore);
    EXPECT_TRUE(gearbox.m_pGearClunk->IsPlaying());
    EXPECT_FLOAT_EQ(car.GetFParam(XoAL2_MechanicsParam_Rpm), 5500.0f) << "the restore starts where the drop left it";
    StepPart(gearbox);
    StepPart(gearbox);
    EXPECT_EQ(gearbox.m_TransitionPhase, eTransitionPhase_Restore);
    // A shift late in the restore: the drop's time has passed already.
    car.SetFParam(XoAL2_MechanicsParam_Gear, 2.0f);
    StepPart(gearbox);
    EXPECT_EQ(gearbox.m_TransitionPhase, eTransitionPhase_Restore) << "the drop ended at once";
    // Three steps of 16 ms are exactly the restore's 48 ms, which ends it with the targets
    // reached.
    for (int frame = 0; frame < 3; ++frame)
        StepPart(gearbox);
    EXPECT_EQ(gearbox.m_TransitionPhase, eTransitionPhase_None);
    EXPECT_FLOAT_EQ(car.GetFParam(XoAL2_MechanicsParam_Rpm), 6000.0f);
    EXPECT_FLOAT_EQ(car.GetFParam(XoAL2_MechanicsParam_Throttle), 1.0f);

    // Without an rpm drop a shift leaves the rpm to the component.
    gearbox.Init(0.0f, 0.2f, 32.0f, 48.0f);
    // Unlike the target of 6000, so a restore that still wrote the rpm would be seen.
    car.SetFParam(XoAL2_MechanicsParam_Rpm, 4321.0f);
    car.SetFParam(XoAL2_MechanicsParam_Gear, 3.0f);
    // Two steps of drop and three of restore fit into the eight, so the whole shift is covered.
    for (int frame = 0; frame < 8; ++frame) {
        StepPart(gearbox);
        EXPECT_FLOAT_EQ(car.GetFParam(XoAL2_MechanicsParam_Rpm), 4321.0f) << frame;
    }
    EXPECT_EQ(gearbox.m_TransitionPhase, eTransitionPhase_None);
}

TEST_F(EngineSoundTest, TheSuperchargerWhinesWithRoadSpeed)
{
    XoAL2_Component_Mechanics car("car", XoAudioInterface::m_AudioManager);
    XoAL2_Part_Supercharger charger("supercharger");
    charger.Init(300.0f, 0.1f);
    charger.AddNoiseByHash(H("KART_EN_MAX"));
    charger.m_SuperchargerHash = H("KART_EN_MAX");
    car.AddPart(&charger, 0.0f, 0.0f, 0.0f);
    XoAL2_Sounder* whine = Sounder(H("KART_EN_MAX"));

    // The charger is never started here; its first update sets the whine playing.
    StepPart(charger);
    EXPECT_TRUE(whine->IsPlaying());
    EXPECT_EQ(whine->GetBaseVolume(), 300);
    // At a standstill the whine is as good as silent, 100 dB down, at its lowest pitch of 0.1. The
    // 300 given to Init is kept apart as the base volume.
    EXPECT_EQ(whine->GetVolume(), 10000);
    EXPECT_FLOAT_EQ(whine->GetFrequencyOffset(), 0.1f);
    // The velocity given to the update raises the whine, not the engine's rpm, which no one has
    // set.
    StepPart(charger, 16, {0.0f, 0.0f, 1000.0f});
    EXPECT_LT(whine->GetVolume(), 300);
    EXPECT_GT(whine->GetFrequencyOffset(), 0.9f);
}

TEST_F(EngineSoundTest, TheTurboSpoolsAndDumpsByItsThirdsAndRestartsBelowItsMinimum)
{
    XoAL2_Component_Mechanics car("car", XoAudioInterface::m_AudioManager);
    XoAL2_Part_Turbo turbo("turbo");
    turbo.Init(0.5f, 0.5f, 5000, 3000, 0, 3000, 1.5f, 0.8f);
    // The range from 3000 to 5000 is split in whole numbers: 2000 / 3 = 666, so the bounds are
    // 3000 + 666 and 3000 + 1332.
    EXPECT_EQ(turbo.m_DumpValveBoundry1, 3666u);
    EXPECT_EQ(turbo.m_DumpValveBoundry2, 4332u);
    // Two of those thirds below the minimum: 3000 - 1332 = 1668.
    EXPECT_FLOAT_EQ(turbo.RestartRPM(), 1668.0f);
    const uint32_t spool = H("KART_EN_MAX");
    turbo.AddNoiseByHash(spool);
    turbo.m_TurboHash = spool;
    // Three instances of one event, so each valve can be seen playing by itself.
    turbo.m_DumpValveSmall = Sounder(Instance("KART_ENG_STRT"));
    turbo.m_DumpValveMedium = Sounder(Instance("KART_ENG_STRT"));
    turbo.m_DumpValveLarge = Sounder(Instance("KART_ENG_STRT"));
    ASSERT_NE(turbo.m_DumpValveLarge, nullptr);
    car.AddPart(&turbo, 0.0f, 0.0f, 0.0f);
    turbo.Start();
    XoAL2_Sounder* whistle = Sounder(spool);
    EXPECT_TRUE(whistle->IsPlaying());

    // Rising under throttle: half-way up the range.
    car.SetFParam(XoAL2_MechanicsParam_TargetThrottle, 1.0f);
    car.SetFParam(XoAL2_MechanicsParam_Rpm, 5000.0f);
    StepPart(turbo);
    // The spool starts at the minimum and goes half of the way in an update: 3000 + 0.5 * 2000 =
    // 4000. Volume and pitch follow at the middle of their ranges, 3000 to 0 and 0.8 to 1.5.
    EXPECT_FLOAT_EQ(turbo.m_TurboLerpedRPM, 4000.0f);
    EXPECT_EQ(whistle->GetVolume(), 1500);
    EXPECT_FLOAT_EQ(whistle->GetFrequencyOffset(), 1.15f);

    // Lifting off as the rpm turns: the medium valve, and the spool restarts.
    car.SetFParam(XoAL2_MechanicsParam_TargetThrottle, 0.05f);
    car.SetFParam(XoAL2_MechanicsParam_Rpm, 4500.0f);
    StepPart(turbo);
    // The spool had reached 4000, between the bounds 3666 and 4332, so the middle valve opens.
    EXPECT_TRUE(turbo.m_DumpValveMedium->IsPlaying());
    EXPECT_EQ(turbo.m_DumpValveMedium->GetVolume(), 600);
    EXPECT_FALSE(turbo.m_DumpValveSmall->IsPlaying());
    // The dump leaves the spool at the restart value for this update. That is below the minimum,
    // so volume and pitch are held at their quiet ends, 3000 and 0.8.
    EXPECT_FLOAT_EQ(turbo.m_TurboLerpedRPM, 1668.0f);
    EXPECT_EQ(whistle->GetVolume(), 3000);
    EXPECT_FLOAT_EQ(whistle->GetFrequencyOffset(), 0.8f);
    StepPart(turbo);
    // 1668 + 0.5 * (4500 - 1668) = 3084.
    EXPECT_FLOAT_EQ(turbo.m_TurboLerpedRPM, 3084.0f) << "climbing back toward the engine";

    // A downshift restarts the spool too.
    car.SetFParam(XoAL2_MechanicsParam_Gear, -1.0f);
    StepPart(turbo);
    // Here the restart and the first step of the climb fall in one update. Without the restart the
    // spool would have gone on from 3084 to 3792.
    EXPECT_FLOAT_EQ(turbo.m_TurboLerpedRPM, 1668.0f + 0.5f * (4500.0f - 1668.0f));

    // A range wider than the minimum holds the restart at 0, not at the top.
    turbo.Init(0.5f, 0.5f, 9000, 1000, 0, 3000, 1.5f, 0.8f);
    // A third of 8000 is 2666, and 1000 - 5332 would lie below zero.
    EXPECT_FLOAT_EQ(turbo.RestartRPM(), 0.0f);
}

TEST_F(EngineSoundTest, TheSampleDiscEngineDrivesTheLayersThroughItsGears)
{
    const XoAL2_EngineSim::Config* config = XoAudioInterface::m_EngineSimConfig->Find(H("KART_EN_SIM"));
    ASSERT_NE(config, nullptr);
    XoAL2_EngineSim sim(config);
    XoAL2_Component_Mechanics car("car", XoAudioInterface::m_AudioManager);
    // Taking the limits from the same configuration keeps the simulator and the component on one
    // rpm range, which the checks in the loop rely on.
    car.Init(config->rpmMin, config->rpmMax);
    // Half the way per update, so the rpm trails the simulator's jumps at gear changes instead of
    // copying them.
    car.SetLerpRatio_Rpm(0.5f);
    XoAL2_Part_Engine engine("engine");
    engine.Init();
    for (const char* layer : {"KART_EN_MIN", "KART_EN_MAX"})
        engine.AddNoiseByHash(H(layer));
    engine.m_EngMinHash = H("KART_EN_MIN");
    engine.m_EngMaxHash = H("KART_EN_MAX");
    XoAL2_Part_Gearbox gearbox("gearbox");
    // Drop and restore take 160 ms together, ten frames, so a shift is long over unless another
    // follows it closely.
    gearbox.Init(800.0f, 0.3f, 64.0f, 96.0f);
    car.AddPart(&gearbox, 0.0f, 0.0f, 0.0f);
    car.AddPart(&engine, 0.0f, 0.3f, 1.2f);
    car.Start();

    int shifts = 0;
    float lastGear = 0.0f;
    // 600 frames of 16 ms are 9.6 seconds of full throttle.
    for (int frame = 0; frame < 600; ++frame) {
        sim.update(16, 3.0f, 1.0f, 0.0f); // a game speed that reaches the top gear
        const float gear = static_cast<float>(sim.computeGear(sim.m_speed));
        shifts += gear != lastGear ? 1 : 0;
        lastGear = gear;
        // The simulator's results go in as targets and gear before the component's step, and the
        // facade is updated after it, so the sounds get this frame's values.
        car.SetFParam(XoAL2_MechanicsParam_TargetRpm, sim.m_rpm);
        car.SetFParam(XoAL2_MechanicsParam_TargetThrottle, sim.m_throttle);
        car.SetFParam(XoAL2_MechanicsParam_Gear, gear);
        Step(car);
        XoAudioInterface::Update(16);
        const float rpm = car.GetFParam(XoAL2_MechanicsParam_Rpm);
        // Checked in each frame, because the gearbox's drops must not push the rpm out of the
        // range either.
        ASSERT_GE(rpm, config->rpmMin) << frame;
        ASSERT_LE(rpm, config->rpmMax) << frame;
    }
    EXPECT_GE(shifts, 2) << "full throttle climbs through the gears";
    EXPECT_EQ(gearbox.m_TransitionPhase, eTransitionPhase_None);
    EXPECT_EQ(Sounder(H("KART_EN_MAX"))->GetVolume(), 0) << "on throttle: the on-throttle layer in full";
    EXPECT_EQ(Sounder(H("KART_EN_MIN"))->GetVolume(), 4800);
    EXPECT_TRUE(Sounder(H("KART_EN_MIN"))->IsPlaying());
    EXPECT_TRUE(Sounder(H("KART_EN_MAX"))->IsPlaying());
    // Covers the whole run, as the messages were last taken in the fixture's constructor.
    EXPECT_EQ(m_hooks.Take().find("ERROR"), std::string::npos);
}

} // namespace
