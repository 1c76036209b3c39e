#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "RacerFixture.h"
#include "framework/FEMessagePort.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/circuit/Circuit.h"

namespace {

// What the race answers and is told about respots, laps and places.
class RespotRace : public RacerRaceServices {
public:
    Racer* GetRacer(uint32_t index) const override { return index < racers.size() ? racers[index] : nullptr; }
    uint32_t GetNumActiveRacers() const override { return static_cast<uint32_t>(racers.size()); }
    uint32_t GetNumHumanRacers() const override { return humans; }
    int32_t GetGameType() const override { return gameType; }
    int32_t GetViewNumber(const Racer&) const override { return 0; }
    int32_t GetFinalPositionForRacerId(uint32_t) const override { return finalPlace; }
    bool IsRetryFromPause() const override { return retry; }
    uint32_t GetNumLaps() const override { return laps; }
    bool GetLapRecord(uint32_t, LapRecord& record) const override
    {
        record = lap;
        return hasLapRecord;
    }
    void AddHeatGuageValue(uint32_t, float value) override { heat += value; }
    void ProgressBarRespotRacer(Racer&) override { ++progressBar; }

    std::vector<Racer*> racers;
    uint32_t humans = 1;
    int32_t gameType = kGameRace;
    int32_t finalPlace = -1;
    bool retry = false;
    uint32_t laps = 3;
    LapRecord lap;
    bool hasLapRecord = true;
    float heat = 0.0f;
    int progressBar = 0;
};

class RespotItems : public RacerItemServices {
public:
    void AddGadgets(Racer&, uint32_t gadget, uint32_t, float delay, bool) override
    {
        gadgets.push_back(gadget);
        delays.push_back(delay);
    }
    void StopTargetingRacer(Racer&, Racer& target) override { stopped += &target == respotted; }
    void ReleaseAttachedItems(Racer&) override { ++released; }
    std::vector<uint32_t> gadgets;
    std::vector<float> delays;
    Racer* respotted = nullptr;
    int stopped = 0;
    int released = 0;
};

class RespotProgress : public RacerProgressServices {
public:
    void RequestMissionInstruction(uint32_t, uint32_t hash, uint32_t, uint32_t, bool) override
    {
        instructions.push_back(hash);
    }
    std::vector<uint32_t> instructions;
};

class RacerRespot : public RacerTest {
protected:
    RacerRespot()
    {
        RacerRaceServices::Set(&race);
        RacerItemServices::Set(&items);
        RacerProgressServices::Set(&progress);
        RevengeManagerBase::SetCreator(CountingRevenge::Create);
        for (uint32_t id = 0; id < 3; ++id)
            race.racers.push_back(&Make(id));
    }
    ~RacerRespot() override
    {
        m_racers.clear();
        RevengeManagerBase::SetCreator(nullptr);
        RacerProgressServices::Set(nullptr);
        RacerItemServices::Set(nullptr);
        RacerRaceServices::Set(nullptr);
    }
    Racer& Respot(uint32_t id, float speed)
    {
        Racer& r = *race.racers[id];
        items.respotted = &r;
        r.DoRespot(KoVector3(5.0f, 1.0f, 5.0f), KoVector3(1.0f, 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f), speed);
        return r;
    }

    RespotRace race;
    RespotItems items;
    RespotProgress progress;
};

// A respot puts the racer down facing its direction at the given speed,
// cuts its items, everyone's targeting of it, its reaction and ghosting,
// adds the respot rage and tells the progress bar; a speed that is not a
// number leaves it at rest.
TEST_F(RacerRespot, RespotPlacesAndClearsTheRacer)
{
    Racer& r = *race.racers[1];
    r.SpinOut(false);
    r.SetRacerCollisionsTimeout(2.0f);
    Respot(1, 0.5f);
    EXPECT_EQ(r.m_vPosition, KoVector3(5.0f, 1.0f, 5.0f));
    EXPECT_NEAR(r.GetWorldTransform().GetRowZ().x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.m_vLinearVelocity.x, 0.5f / GameTime::ms_fLogicTime.v, 1e-3f);
    EXPECT_EQ(r.m_vOldPosition, r.m_vPosition) << "the respot is not seen as movement";
    EXPECT_FALSE(r.m_bLargeCollision);
    EXPECT_EQ(r.m_uInvulnerabilityFlags & Racer::kInvulnerableLargeColl, 0u);
    EXPECT_FLOAT_EQ(r.m_fRacerCollisionsTimeout, 0.0f);
    EXPECT_EQ(items.released, 1);
    EXPECT_EQ(items.stopped, 3) << "every racer stops targeting it";
    EXPECT_FLOAT_EQ(race.heat, Racer::kRageRespot);
    EXPECT_EQ(race.progressBar, 1);

    Respot(1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(r.m_vLinearVelocity, KoVector3(0.0f, 0.0f, 0.0f));
}

// A respot cuts a running special move short; a human (not an AI) whose
// move was on gets the special-move gadget back, a quarter second later.
TEST_F(RacerRespot, ARespotDuringASpecialMoveGivesHumansTheGadget)
{
    const struct {
        ControlType_t control;
        eRevengeMode_t mode;
        bool gadget;
    } cases[] = {
        {kControlType_Human, kRevengeCutscene, true},
        {kControlType_Human, kRevengePlaying, true},
        {kControlType_Human, kRevengeIdle, false},
        {kControlType_Ai, kRevengePlaying, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.control << " " << c.mode);
        items.gadgets.clear();
        Racer& r = *race.racers[0];
        r.m_pControl->m_eControlType = c.control;
        r.m_pRevengeManager->m_eRevengeMode = c.mode;
        const int resets = CountingRevenge::Of(r).resets;
        Respot(0, 0.0f);
        EXPECT_GT(CountingRevenge::Of(r).resets, resets);
        EXPECT_NE(r.m_revengeAnimationControl.m_uFlags & 0x4, 0u);
        ASSERT_EQ(items.gadgets.size(), c.gadget ? 1u : 0u);
        if (c.gadget) {
            EXPECT_EQ(items.gadgets[0], Racer::kRevengeGadgetHash);
            EXPECT_FLOAT_EQ(items.delays[0], 0.25f);
        }
    }
}

// At the end of a race only the first three stay in sight, unless the race
// is being retried from the pause menu.
TEST_F(RacerRespot, RaceEndHidesAllButTheFirstThree)
{
    const struct {
        int32_t place;
        bool retry, visible;
    } cases[] = {{0, false, true}, {2, false, true}, {3, false, false}, {3, true, true}, {-1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.place << " " << c.retry);
        Racer& r = *race.racers[2];
        r.SetFlag(CollidableBody::kVisible, true);
        race.finalPlace = c.place;
        race.retry = c.retry;
        r.ResetForRaceEnd();
        EXPECT_EQ(r.GetFlag(CollidableBody::kVisible), c.visible);
    }
}

// The lap notices: the final lap is announced once the laps completed reach
// the race's laps, later laps by number; a one-lap race has neither, and a
// racer without race information hears nothing.
TEST_F(RacerRespot, LapNoticesByLapsCompleted)
{
    const uint32_t final = Hash("FINAL_LAP"), number = Hash("LAP_NUMBER");
    const struct {
        uint32_t laps, done;
        std::vector<uint32_t> expected;
    } cases[] = {
        {2, 1, {}}, {2, 2, {final}}, {1, 1, {}}, {3, 2, {number}}, {3, 3, {final}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.done << " of " << c.laps);
        progress.instructions.clear();
        race.laps = c.laps;
        race.lap.numLapsCompleted = c.done;
        race.racers[0]->OnLapComplete();
        EXPECT_EQ(progress.instructions, c.expected);
    }
    race.hasLapRecord = false;
    progress.instructions.clear();
    race.laps = 2;
    race.racers[0]->OnLapComplete();
    EXPECT_TRUE(progress.instructions.empty());
}

// A racer with no final position yet: "FINISH" after a race, "GOAL" after
// a mission, in the view's results message.
TEST_F(RacerRespot, ResultsWithoutAFinalPosition)
{
    static std::vector<std::pair<uint32_t, uint32_t>> posts; // message, result
    FEMessagePort::Connect([](uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value) {
        const VrnScriptVM::VMValue* result = VrnScriptVMArrayTypeHandler::Get(value, 1);
        EXPECT_EQ(target, Hash("results"));
        posts.emplace_back(message, result != nullptr ? result->m_data.valu : 0u);
        return true;
    });
    for (const int32_t type : {RacerRaceServices::kGameRace, RacerRaceServices::kGameMission}) {
        posts.clear();
        race.gameType = type;
        SendResultsStartMessage(1, 0);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].first, Hash("RESULTS_START"));
        EXPECT_EQ(posts[0].second, Hash(type == RacerRaceServices::kGameMission ? "GOAL" : "FINISH"));
    }
    FEMessagePort::Disconnect();
}

// The respot button is taken once: on an arena the racer goes back to its
// starting pose at rest; elsewhere it needs a respot position from its
// tracker, and without one it stays where it is.
TEST_F(RacerRespot, TheRespotButtonRespotsOnce)
{
    Racer& r = *race.racers[0];
    ControlData& input = r.m_pControl->m_ControlData;
    r.m_vStartingPosition = KoVector3(3.0f, 2.0f, 1.0f);
    r.m_vPosition = KoVector3(50.0f, -20.0f, 0.0f);
    input.m_aButtonState[ControlData::BUTTON_RESPOT] = ControlData::BUTTON_STATE_PRESSED;
    r.UpdateLogicAlways();
    EXPECT_NEAR((r.m_vPosition - KoVector3(50.0f, -20.0f, 0.0f)).GetLength().v, 0.0f, 0.05f)
        << "no respot position off an arena";
    EXPECT_FALSE(input.IsButtonHeld(ControlData::BUTTON_RESPOT));
    EXPECT_EQ(race.progressBar, 0);

    Circuit::ms_bIsArena = true;
    input.m_aButtonState[ControlData::BUTTON_RESPOT] = ControlData::BUTTON_STATE_HELD;
    r.UpdateLogicAlways();
    Circuit::ms_bIsArena = false;
    EXPECT_EQ(race.progressBar, 1);
    EXPECT_FALSE(input.IsButtonHeld(ControlData::BUTTON_RESPOT));
    EXPECT_NEAR((r.m_vPosition - KoVector3(3.0f, 2.0f, 1.0f)).GetLength().v, 0.0f, 0.05f);
}

} // namespace
