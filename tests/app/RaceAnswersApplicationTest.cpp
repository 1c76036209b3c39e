#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SampleDiscApplication.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "control/ai/AIProfiles.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/Control.h"
#include "control/ControlGameServices.h"
#include "framework/MessageManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"

// A person's racer (racer 0, on controller 0, driven by the automatic run)
// and seven computer racers on the harbour, run through the application's
// frames: what the racers and the computer drivers ask of the race reaches
// the race.
namespace {

constexpr uint32_t kRacers = 8;
constexpr int kRaceFrames = 4000; // more than the race takes

// The most catch-up the near-human rule leaves a computer racer `near`
// metres along the track from a person.
float NearHumanCap(const AIProfile_Behaviour& b, float near)
{
    const float from = b.m_fCatchupNearAnyHumanRangeMin;
    const float to = b.m_fCatchupNearAnyHumanRangeMax;
    if (to == from)
        return near > from ? b.m_fMaxCatchup : 0.0f;
    return std::clamp((near - from) / (to - from), 0.0f, 1.0f) * b.m_fMaxCatchup;
}

// Runs frames until `done` says so or `frames` have passed; whether it did.
template <typename Done>
bool RunUntil(SampleDiscApplication& game, int frames, Done done)
{
    for (int i = 0; i < frames; ++i) {
        if (done())
            return true;
        game.Frame();
    }
    return done();
}

// The race from the start to its results: every racer is reported finished
// to its driver from the frame it finishes on, no later finisher before an
// earlier one; and a computer racer close to the person gets no more
// catch-up than the rule near a person allows.
TEST(RaceAnswersApplication, TheDriversLearnWhoFinishedAndWhoIsNearAPerson)
{
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    Racer* person = game.RaceEightOnTheHarbour(1);
    ASSERT_NE(person, nullptr);
    ASSERT_TRUE(person->IsControlType_Human());
    const ControlGameServices& race = ControlGameServices::Get();
    ASSERT_EQ(race.GetNumHumanRacers(), 1u);

    int finishedOn[kRacers] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int frame = 0;
    int closeCalls = 0;
    const bool raced = RunUntil(game, kRaceFrames, [&]() -> bool {
        ++frame;
        for (uint32_t id = 0; id < kRacers; ++id) {
            const bool now = race.GetIsFinished(id);
            EXPECT_TRUE(now || finishedOn[id] < 0) << "racer " << id << " stays finished";
            if (now && finishedOn[id] < 0)
                finishedOn[id] = frame;
            Racer* racer = race.GetRacer(id);
            const auto* control = static_cast<const Control*>(racer->m_pControl);
            if (id == 0 || racer->GetControlStateID() != STATE_Control_AIRacing || control->GetProfileBehaviour() == nullptr)
                continue;
            EXPECT_EQ(race.GetNearestHumanRacer_AnyLap(racer), person);
            const float near = std::fabs(racer->GetTrackDistTo(person));
            if (near > 10.0f)
                continue;
            ++closeCalls;
            // The gap moves a little between the driver's step and this look.
            EXPECT_LE(control->m_ControlData.GetCatchup(), NearHumanCap(*control->GetProfileBehaviour(), near + 2.0f))
                << "racer " << id << " " << near << " m from the person";
        }
        return RaceHandler::GetCurrentState() == STATE_Race_Results;
    });
    ASSERT_TRUE(raced);

    int previous = 0;
    for (uint32_t place = 0; place < kRacers; ++place) {
        const int32_t id = race.GetFinisherId(place);
        ASSERT_GE(id, 0) << "place " << place;
        EXPECT_GE(finishedOn[id], previous) << "place " << place << ", racer " << id;
        previous = finishedOn[id];
    }
    EXPECT_GT(finishedOn[race.GetFinisherId(kRacers - 1)], finishedOn[race.GetFinisherId(0)])
        << "the winner finished before the last";
    EXPECT_GT(closeCalls, 0) << "some computer racer came within 10 m of the person";
}

// A respot puts the person's chase camera back behind the racer: the
// wobbles the racer set on it restart at nothing.
TEST(RaceAnswersApplication, ARespotResetsTheRacersCamera)
{
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    Racer* person = game.RaceEightOnTheHarbour(1);
    ASSERT_NE(person, nullptr);
    for (int i = 0; i < 120; ++i)
        game.Frame();
    RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(person);
    ASSERT_NE(camera, nullptr);
    RacerCameraEffect* tornado = camera->GetEffect(Hash("WBL_TORNADO"));
    ASSERT_NE(tornado, nullptr);

    person->SetCameraWobbleMul(Hash("WBL_TORNADO"), 0.7f);
    for (int i = 0; i < 30; ++i)
        game.Frame();
    EXPECT_FLOAT_EQ(tornado->m_fMagMul, 0.7f) << "the racer's wobble reached its camera and stays";

    MessageManager::Send(MSG_RESPOT, nullptr, person, 0, 0);
    EXPECT_TRUE(RunUntil(game, 600, [&] { return tornado->m_fMagMul == 0.0f; })) << "the respot reset the camera";
}

// The racing packs are emptied when the next race sets its track up: a
// photo finish drawn in the first race is not taken as drawn already in the
// second, whose smaller field races in packs of its own.
TEST(RaceAnswersApplication, ASecondRaceInOneRunStartsWithEmptyRacingPacks)
{
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    ASSERT_NE(game.RaceEightOnTheHarbour(1), nullptr);
    for (int i = 0; i < 120; ++i)
        game.Frame();
    ASSERT_EQ(AIRacing_PackManager::ms_iRacers, static_cast<int32_t>(kRacers));
    // As a race whose person and a computer racer neared the line together
    // leaves it (whether one does is the luck of the race).
    AIRacing_PackManager::ms_bCheckedForPhotoFinish = true;
    AIRacing_PackManager::ms_aPackMembers[1].m_bPhotoFinish = true;
    RaceManager::s_pInstance->CleanupRace(false);

    constexpr uint32_t kSecondField = 4;
    ASSERT_NE(game.RaceEightOnTheHarbour(1, kSecondField), nullptr);
    EXPECT_FALSE(AIRacing_PackManager::ms_bCheckedForPhotoFinish);
    EXPECT_FALSE(AIRacing_PackManager::ms_aPackMembers[1].m_bPhotoFinish);
    EXPECT_EQ(AIRacing_PackManager::ms_iRacers, static_cast<int32_t>(kSecondField));
    for (int32_t i = 0; i < AIRacing_PackManager::ms_iRacers; ++i)
        EXPECT_LT(AIRacing_PackManager::ms_aPackMembers[i].m_pRacer->m_uRacerID, kSecondField) << "a racer of this race";
}

} // namespace
