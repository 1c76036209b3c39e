#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RacerFixture.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "racer/services/RacerRaceServices.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

using Effect = RacerBody::StatusEffects_t;

// The race camera's turns and who has finished.
class EffectRace : public RacerRaceServices {
public:
    bool IsFinished(const Racer&) const override { return finished; }
    void SetRacerCameraRotation(Racer&, float angle, float time) override { turns.emplace_back(angle, time); }
    bool finished = false;
    std::vector<std::pair<float, float>> turns;
};

class RacerStatusEffects : public RacerTest {
protected:
    RacerStatusEffects() : racer(Make(2))
    {
        RacerRaceServices::Set(&race);
        posts.clear();
        FEMessagePort::Connect([](uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value) {
            EXPECT_EQ(target, Hash("hud"));
            const VrnScriptVM::VMValue* second = VrnScriptVMArrayTypeHandler::Get(value, 1);
            posts.push_back({message, second != nullptr ? second->m_data.vali : -1});
            return true;
        });
    }
    ~RacerStatusEffects() override
    {
        FEMessagePort::Disconnect();
        RacerRaceServices::Set(nullptr);
    }
    // The logic steps of `seconds`, and one more: a timer counted down in
    // steps may stop a rounding error above 0 and end on the next.
    void Run(float seconds)
    {
        const auto steps = static_cast<int>(std::lround(seconds / GameTime::ms_fLogicTime.v));
        for (int i = 0; i <= steps; ++i)
            racer.UpdateAllStatusEffects();
    }
    struct Post {
        uint32_t message;
        int32_t second; // the array's second word, -1 for a plain value
    };
    static inline std::vector<Post> posts;
    EffectRace race;
    Racer& racer;
};

// A special move past idle, or a finished racer, takes no effect at all.
TEST_F(RacerStatusEffects, RefusedDuringASpecialMoveAndAfterTheFinish)
{
    for (const eRevengeMode_t mode : {kRevengePrepare, kRevengeCutscene, kRevengePlaying, kRevengeEnding}) {
        racer.m_pRevengeManager->m_eRevengeMode = mode;
        racer.SetNewStatusEffect(RacerBody::kStatusReversedControls, 3.0f, true, 0);
        EXPECT_EQ(racer.m_uStatusEffectFlag, 0u) << mode;
        EXPECT_EQ(racer.m_uDisabledFlags, 0u) << mode;
    }
    racer.m_pRevengeManager->m_eRevengeMode = kRevengeIdle;
    race.finished = true;
    racer.SetNewStatusEffect(RacerBody::kStatusScreenFlip, 3.0f, true, 0);
    EXPECT_EQ(racer.m_uStatusEffectFlag, 0u);
    EXPECT_TRUE(race.turns.empty());
    race.finished = false;
    racer.SetNewStatusEffect(RacerBody::kStatusScreenFlip, 3.0f, true, 0);
    EXPECT_TRUE(racer.HasStatusEffect(RacerBody::kStatusScreenFlip));
}

// A repeated hit only tops the time left up, to at most 5 s; the fade-out
// is a fifth of the time from 1 s up, else 0.2 s.
TEST_F(RacerStatusEffects, RepeatedHitsAndFadeOuts)
{
    const struct {
        float left, hit, expected;
    } repeats[] = {{1.0f, 3.0f, 3.0f}, {1.0f, 6.0f, 5.0f}, {4.0f, 3.0f, 4.0f}, {5.5f, 8.0f, 5.5f}};
    for (const auto& c : repeats) {
        SCOPED_TRACE(::testing::Message() << c.left << " left, hit " << c.hit);
        racer.ClearAllStatusEffects();
        racer.SetNewStatusEffect(RacerBody::kStatusScreenFlip, 10.0f, false, 0);
        racer.m_fStatusEffectTimers[RacerBody::kStatusScreenFlip] = c.left;
        racer.SetNewStatusEffect(RacerBody::kStatusScreenFlip, c.hit, false, 0);
        EXPECT_FLOAT_EQ(racer.m_fStatusEffectTimers[RacerBody::kStatusScreenFlip].v, c.expected);
        EXPECT_FLOAT_EQ(racer.m_fStatusEffectTimerFadeOutVals[RacerBody::kStatusScreenFlip].v, 2.0f)
            << "the first hit's";
    }
    const struct {
        float seconds, fade;
    } fades[] = {{0.5f, 0.2f}, {0.99f, 0.2f}, {1.0f, 0.2f}, {2.0f, 0.4f}, {10.0f, 2.0f}};
    for (const auto& c : fades) {
        racer.ClearAllStatusEffects();
        racer.SetNewStatusEffect(RacerBody::kStatusItemSeal, c.seconds, false, 0);
        EXPECT_FLOAT_EQ(racer.m_fStatusEffectTimerFadeOutVals[RacerBody::kStatusItemSeal].v, c.fade) << c.seconds;
    }
}

// Effects count down by the logic step and end when their time runs out,
// undoing what they did; the camera's flip turns back slowly when the time
// ran out and at once when cleared from outside.
TEST_F(RacerStatusEffects, EffectsRunOutAndUndoThemselves)
{
    racer.SetNewStatusEffect(RacerBody::kStatusReversedControls, 1.0f, false, 0);
    racer.SetNewStatusEffect(RacerBody::kStatusValtorZarella, 2.0f, true, 0);
    racer.SetNewStatusEffect(RacerBody::kStatusScreenFlip, 2.0f, true, 0);
    EXPECT_EQ(racer.m_uDisabledFlags, 0xCu);
    EXPECT_EQ(Queued(MSG_RACER_HIT_BY_SCREEN_FLIP, &racer), 2) << "the flip and the reversal";
    EXPECT_EQ(Queued(MSG_SWITCH_AUTOPILOT_ERRATIC_ON, racer.m_pControl), 1) << "the dance";
    ASSERT_EQ(race.turns.size(), 1u);
    EXPECT_FLOAT_EQ(race.turns[0].first, 9.424778f);

    Run(1.0f);
    EXPECT_FALSE(racer.HasStatusEffect(RacerBody::kStatusReversedControls));
    EXPECT_EQ(racer.m_uDisabledFlags, 0x4u);
    EXPECT_TRUE(racer.HasStatusEffect(RacerBody::kStatusScreenFlip));
    Run(1.0f);
    EXPECT_EQ(racer.m_uStatusEffectFlag, 0u);
    EXPECT_EQ(racer.m_uDisabledFlags, 0u);
    EXPECT_EQ(Queued(MSG_SWITCH_AUTOPILOT_ERRATIC_OFF, racer.m_pControl), 1);
    ASSERT_EQ(race.turns.size(), 2u);
    EXPECT_FLOAT_EQ(race.turns[1].first, 6.283185f);
    EXPECT_FLOAT_EQ(race.turns[1].second, 1.0f);

    racer.SetNewStatusEffect(RacerBody::kStatusTornadoFlip, 2.0f, true, 0);
    racer.ClearStatusEffect(RacerBody::kStatusTornadoFlip, true);
    ASSERT_EQ(race.turns.size(), 4u);
    EXPECT_FLOAT_EQ(race.turns[3].second, 0.01f);
}

// The ticking bomb is only a flag: no time, no count-down, and no clear,
// a respot's included; the respot ends every other effect.
TEST_F(RacerStatusEffects, TheTickingBombOutlastsClearsAndRespots)
{
    racer.SetNewStatusEffect(RacerBody::kStatusTickingBomb, 3.0f, true, 0);
    racer.SetNewStatusEffect(RacerBody::kStatusRainbow, 3.0f, true, 0);
    EXPECT_EQ(racer.m_fStatusEffectTimers[RacerBody::kStatusTickingBomb].v, 0.0f);
    Run(5.0f);
    EXPECT_TRUE(racer.HasStatusEffect(RacerBody::kStatusTickingBomb));
    racer.ClearStatusEffect(RacerBody::kStatusTickingBomb, true);
    racer.SetNewStatusEffect(RacerBody::kStatusSprayScreen, 3.0f, true, 0);
    racer.ClearAllStatusEffects();
    EXPECT_EQ(racer.m_uStatusEffectFlag, 1u << RacerBody::kStatusTickingBomb);
    racer.SetNewStatusEffect(RacerBody::kStatusItemSeal, 3.0f, true, 0);
    racer.DoRespot(KoVector3(0.0f, 1.0f, 0.0f), KoVector3(0.0f, 0.0f, 1.0f), KoVector3(0.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(racer.m_uStatusEffectFlag, 1u << RacerBody::kStatusTickingBomb);
}

// The HUD hears of a human racer's rainbow and spray: starts, progress as
// the rainbow fades, and a spray ended by time or from outside; a computer
// racer's controller is told of the spray instead.
TEST_F(RacerStatusEffects, TheHudHearsOfRainbowsAndSprays)
{
    racer.m_pControl->m_eControlType = kControlType_Human;
    racer.SetNewStatusEffect(RacerBody::kStatusSprayScreen, 0.5f, true, 7);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].message, 0xDD761549u);
    EXPECT_EQ(posts[0].second, 7);
    Run(0.5f);
    EXPECT_EQ(posts.back().message, 0xE2A0E0A1u) << "ran out";
    racer.SetNewStatusEffect(RacerBody::kStatusSprayScreen, 0.5f, true, 7);
    racer.ClearAllStatusEffects();
    EXPECT_EQ(posts.back().message, 0x668AD159u) << "cleared";

    posts.clear();
    racer.SetNewStatusEffect(RacerBody::kStatusRainbow, 1.0f, true, 0);
    EXPECT_EQ(Queued(MSG_RACER_HIT_BY_RAINBOW, &racer), 1);
    Run(1.0f);
    ASSERT_GE(posts.size(), 3u);
    EXPECT_EQ(posts.front().message, 0xB0F6EEDFu);
    EXPECT_EQ(posts.back().message, 0x3F0652CBu);
    EXPECT_EQ(posts[1].message, 0x23D64A12u);

    racer.m_pControl->m_eControlType = kControlType_Ai;
    posts.clear();
    racer.SetNewStatusEffect(RacerBody::kStatusSprayScreen, 0.5f, true, 7);
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(Queued(MSG_SWITCH_AUTOPILOT_ERRATIC_ON, racer.m_pControl), 1);
}

// The explosion's blur grows while the effect is young and fades with it;
// a finished racer loses every effect at once.
TEST_F(RacerStatusEffects, ExplosionBlurAndTheFinish)
{
    racer.SetNewStatusEffect(RacerBody::kStatusHitByExplosion, 1.0f, false, 0);
    racer.UpdateAllStatusEffects();
    EXPECT_GT(racer.m_fExplosionHitBlurAmount, 0.0f);
    Run(0.85f);
    EXPECT_LT(racer.m_fExplosionHitBlurAmount, 1.0f) << "fading over the last 0.2 s";
    racer.SetNewStatusEffect(RacerBody::kStatusItemSeal, 3.0f, false, 0);
    race.finished = true;
    racer.UpdateAllStatusEffects();
    EXPECT_EQ(racer.m_uStatusEffectFlag, 0u);
}

} // namespace
