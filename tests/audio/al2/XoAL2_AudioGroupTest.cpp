/*
 * Checks how an audio group carries its noises along with one moving object. A test names
 * positions by id, attaches noises to them and then changes the group's place, facing or level,
 * which the noises get in Update and not at the call. Start, Pause, Resume and Stop need no update
 * and act on the attached noises directly.
 */
#include "audio/al2/XoAL2_AudioGroup.h"

#include <gtest/gtest.h>

#include "PlayableFixture.h"
#include "audio/XoItemTypes.h"
#include "audio/al2/XoAL2_Sounder.h"

namespace {

// A noise that counts what the group hands it.
class RecordingNoise : public TestNoise {
public:
    using TestNoise::TestNoise;
    uint32_t SetVolume(uint16_t level) override
    {
        // Counts the call and still forwards it, so GetVolume goes on reporting the level that was
        // handed over.
        ++volumeCalls;
        return TestNoise::SetVolume(level);
    }
    int volumeCalls = 0;
};

class XoAL2_AudioGroupTest : public PlayableFixture {
protected:
    static constexpr uint32_t kNose = 1;
    static constexpr uint32_t kTail = 2;

    std::vector<int> log;
    XoAL2_AudioGroup group{"kart", &m_manager};
};

TEST_F(XoAL2_AudioGroupTest, TheFirstUpdatePlacesTheNoisesAndGivesThemLevelAndPitch)
{
    EXPECT_EQ(group.GetItemTypeHash(), Hash_XoAL2_AudioGroup);
    XoAL2_Sounder engine("engine", &m_manager);
    engine.SetVolume(500);
    engine.SetFrequencyOffset(2.0f);
    group.AddPosition(kNose, {1.0f, 0.0f, 0.0f});
    ASSERT_EQ(group.AddNoise(&engine, kNose), 0u);
    EXPECT_EQ(group.Update(16), 0u);
    EXPECT_EQ(engine.GetPosition(), (XoVector3{1.0f, 0.0f, 0.0f}));
    // The sounder's own 500 and 2.0 are overwritten: the group's untouched level 0 and pitch 1.0
    // go out with the first update.
    EXPECT_EQ(engine.GetVolume(), 0);
    EXPECT_EQ(engine.GetFrequencyOffset(), 1.0f);
}

TEST_F(XoAL2_AudioGroupTest, OffsetsTurnWithTheObject)
{
    RecordingNoise noise(0, &m_manager, &log);
    // The tail is added first, so a noise placed by order instead of by id would get the wrong
    // offset.
    group.AddPosition(kTail, {0.0f, 0.0f, -1.0f});
    group.AddPosition(kNose, {0.0f, 0.0f, 2.0f});
    ASSERT_EQ(group.AddNoise(&noise, kNose), 0u);
    group.SetOrientation({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    const XoVector3 velocity{3.0f, 0.0f, 1.0f};
    group.SetPosition({10.0f, 0.0f, 0.0f}, velocity);
    group.Update(16);
    // The nose lies 2 ahead and ahead is now +x, so x is 10 + 2 = 12.
    EXPECT_EQ(noise.GetPosition(), (XoVector3{12.0f, 0.0f, 0.0f}));
    EXPECT_EQ(noise.GetVelocity(), velocity);

    // A new offset waits for the next move or turn.
    EXPECT_EQ(group.SetPosition(kNose, {1.0f, 0.0f, 0.0f}), 0u);
    group.Update(16);
    EXPECT_EQ(noise.GetPosition(), (XoVector3{12.0f, 0.0f, 0.0f}));
    group.SetOrientation({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    group.Update(16);
    EXPECT_EQ(noise.GetPosition(), (XoVector3{10.0f, 0.0f, -1.0f})) << "right of +x facing is -z";
    EXPECT_EQ(group.SetPosition(99, {}), 1u);
}

TEST_F(XoAL2_AudioGroupTest, ALevelReachesTheNoisesOnceAtTheNextUpdate)
{
    RecordingNoise noise(0, &m_manager, &log);
    group.AddPosition(kNose, {});
    group.AddNoise(&noise, kNose);
    group.Update(16);
    // Taken after one update, because the first update hands out the starting level and would add
    // a call of its own.
    const int before = noise.volumeCalls;
    group.SetVolume(2000);
    EXPECT_EQ(noise.GetVolume(), 0) << "nothing before the update";
    group.Update(16);
    group.Update(16);
    EXPECT_EQ(noise.volumeCalls, before + 1);
    EXPECT_EQ(noise.GetVolume(), 2000);
    EXPECT_EQ(group.SetPan(0.5f), 0u);
}

TEST_F(XoAL2_AudioGroupTest, NoisesJoinOnlyNamedPositionsAndAllFollowTheGroup)
{
    TestNoise first(0, &m_manager, &log);
    TestNoise second(1, &m_manager, &log);
    group.AddPosition(kNose, {});
    group.AddPosition(kTail, {});
    EXPECT_EQ(group.AddNoise(&first, 7), 1u);
    // The second noise joins before the first, yet the log below reads 0, 1: Start goes by the
    // positions, nose before tail, and not by the order of joining.
    EXPECT_EQ(group.AddNoise(&second, kTail), 0u);
    EXPECT_EQ(group.AddNoise(&first, kNose), 0u);
    EXPECT_EQ(group.Start(), 0u);
    EXPECT_EQ(log, (std::vector<int>{0, 1})) << "positions in the order added";
    EXPECT_EQ(group.Pause(), 0u);
    EXPECT_EQ(first.GetStatus(), XoAL2_Noise_Status_Paused);
    EXPECT_EQ(group.Resume(), 0u);
    EXPECT_EQ(group.Stop(), 0u);
    EXPECT_FALSE(second.playing);
    EXPECT_EQ(group.Stop(), 0u) << "whatever the noises answer";
    EXPECT_EQ(group.Duplicate(1), nullptr);
}

} // namespace
