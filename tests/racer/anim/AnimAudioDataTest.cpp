#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/VornHash.h"
#include "racer/anim/AAE_Loader.h"
#include "racer/anim/RacerAnimation.h"

namespace {

struct Heard {
    std::vector<uint32_t> fired;
    std::vector<uint32_t> followed;
};
Heard s_heard;

class AnimAudioDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_heard = {};
        RacerAnimationHooks hooks;
        hooks.triggerAnimSound = [](uint32_t hash, bool, bool, bool, const KoVector3&, const KoVector3&) {
            s_heard.fired.push_back(hash);
        };
        hooks.updateAnimAudioPositions = [](uint32_t hash, const KoVector3&, const KoVector3&) {
            s_heard.followed.push_back(hash);
        };
        InstallRacerAnimation(hooks);
        m_data.m_AnimAudioEntryData = m_entries;
        m_data.m_NumAnimEntries = 4;
    }
    void TearDown() override
    {
        RemoveRacerAnimation();
        m_data.m_AnimAudioEntryData = nullptr; // not the loader's: nothing to give back
    }

    // Fires the clip's events over [p, c] of a 100-frame clip; how many.
    size_t Fired(float p, float c)
    {
        s_heard = {};
        m_data.Process(Hash("drive"), p, c, 100.0f);
        return s_heard.fired.size();
    }

    AnimAudioEntry m_entries[4] = {
        {0, Hash("rev"), Hash("drive"), 10.0f},                                     // clip frame 20
        {AnimAudioEntry::kFlag3D | AnimAudioEntry::kFlagLooping, Hash("hum"), Hash("drive"), 5.0f},
        {0, Hash("never"), Hash("drive"), -1.0f},
        {0, Hash("other"), Hash("jump"), 10.0f},
    };
    AnimAudioData m_data;
};

TEST_F(AnimAudioDataTest, FileFramesAreHalfTheClipsAndFireOncePerPass)
{
    // Two laps at 1.2 frames a step, each wrap landing past frame 0.
    size_t fired = 0;
    float frame = 0.0f;
    for (int step = 0; step < 166; ++step) {
        const float next = std::fmod(frame + 1.2f, 100.0f);
        fired += Fired(frame, next);
        frame = next;
    }
    EXPECT_EQ(fired, 2u);
    EXPECT_EQ(s_heard.fired.size(), 0u);

    struct Case {
        float p, c;
        size_t fired;
    };
    for (const Case& k : {Case{19.5f, 20.5f, 1}, Case{9.0f, 11.0f, 0}, Case{99.0f, 25.0f, 1}, Case{99.0f, 1.0f, 0},
                          Case{20.0f, 20.0f, 1}}) // standing on the frame fires every step
        EXPECT_EQ(Fired(k.p, k.c), k.fired) << k.p << " -> " << k.c;
    Fired(18.0f, 22.0f);
    EXPECT_EQ(s_heard.fired, std::vector<uint32_t>{Hash("rev")});
}

TEST_F(AnimAudioDataTest, LoopingEventsOnlyFollowTheModel)
{
    // Crossing frame 10 (file frame 5) fires nothing for the looping event;
    // it follows the model every step, crossed or not.
    EXPECT_EQ(Fired(9.0f, 11.0f), 0u);
    EXPECT_EQ(s_heard.followed, std::vector<uint32_t>{Hash("hum")});
    Fired(50.0f, 51.0f);
    EXPECT_EQ(s_heard.followed, std::vector<uint32_t>{Hash("hum")});
}

TEST_F(AnimAudioDataTest, AFrameOfMinusOneNeverFires)
{
    for (const auto& [p, c] : {std::pair{0.0f, 100.0f}, std::pair{90.0f, 80.0f}}) {
        Fired(p, c);
        for (uint32_t hash : s_heard.fired)
            EXPECT_NE(hash, Hash("never")) << p << " -> " << c;
    }
}

} // namespace
