#include "audio/game/CommentaryManager.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../interface/FacadeFixture.h"
#include "TestRaceState.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/commentary/XoAL2_Comment.h"
#include "audio/al2/commentary/XoAL2_CommentManager.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/AudioScriptInterface.h"
#include "audio/game/CM_CommentTable.h"
#include "foundation/random/MTRandom.h"

namespace {

constexpr uint32_t kRacers = 9;
constexpr uint32_t kLapSounds[] = {0x4AB51112u, 0x28AD1D27u, 0xD92A3B4Eu}; // new lap, final lap, finished
constexpr uint32_t kLap2 = 0xD95D80CDu;
constexpr uint32_t kFinalLap = 0xEF87189Cu;

// The facade with the comments of the table and every racer's own, each
// line a sound info of one short sample, and a race of the test's making.
// What was said is read off the comments.
class CommentaryManagerTest : public FacadeFixture {
protected:
    CommentaryManagerTest()
    {
        SetAudioGameState(&m_race);
        m_race.Field(5);
        for (const CM_CommentInfo* info = CM_CommentTable; info->m_Hash != kCM_CommentTableEnd; ++info)
            m_hashes.push_back(info->m_Hash);
        for (uint32_t racer = 0; racer < kRacers; ++racer)
            for (int32_t kind = 0; kind < eComType_MAX; ++kind)
                m_hashes.push_back(0x1000u * (racer + 1) + static_cast<uint32_t>(kind));

        std::string lines = "<?xml version=\"1.0\"?>\n<xo_audioscene><xo_level1>"
                            "<channel_data name=\"line\" type=\"file\" fileformat=\"dsp\" location=\"beep.dsp\"/>"
                            "</xo_level1><xo_level2>";
        char id[16];
        for (const uint32_t hash : m_hashes) {
            std::snprintf(id, sizeof(id), "#%08X", hash);
            lines += std::string("<soundinfo><id name=\"") + id + "\"/><source_data name=\"line\"/></soundinfo>";
        }
        for (const uint32_t sound : kLapSounds) {
            std::snprintf(id, sizeof(id), "#%08X", sound);
            lines += std::string("<sounder><id name=\"") + id + "\"/><source_data name=\"line\"/></sounder>";
        }
        lines += "</xo_level2></xo_audioscene>\n";
        m_disc.Write("Audio/lines.xml", lines);
        m_disc.Mount();

        m_soundInfos = static_cast<uint16_t>(m_hashes.size());
        EXPECT_EQ(Start(8, 1), 0u);
        EXPECT_EQ(XoAudioInterface::LoadAudioXML("lines.xml", 1, nullptr, nullptr), 0u);
        // A load ends with the current heap locked.
        XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
        CreateComments();
        for (uint32_t i = 0; i < kRacers * eComType_MAX; ++i) {
            const uint32_t hash = 0x1000u * (i / eComType_MAX + 1) + i % eComType_MAX;
            auto* comment = new (1, XoAllocationPool_A, alignof(XoAL2_Comment)) XoAL2_Comment(hash, 1);
            auto* entry = XoAL0_NewArray<XoAL2_Comment_Entry>(1, XoAllocationPool_A, 4);
            *entry = {hash, 0.0f};
            comment->AddEntry(entry);
            XoAudioInterface::AddComment(comment);
        }
        // Every comment is said whenever it is asked for.
        for (const uint32_t hash : m_hashes)
            XoAudioInterface::m_CommentManager->GetComment(hash)->SetProbability(255);
        XoAudioInterface::SetCommentManState(XoAudioInterface_Command_Start, false);
        RandDraw.initRandMT(1);
        CommentaryManager::Init();
        CommentaryManager::fImpactLockout = 0.0f;
        m_hooks.Take();
    }
    ~CommentaryManagerTest() override { SetAudioGameState(nullptr); }

    // What was said since the last ask, in the table's order of hashes; the
    // comments and the speech cue start afresh.
    std::vector<uint32_t> Said()
    {
        std::vector<uint32_t> said;
        for (const uint32_t hash : m_hashes) {
            XoAL2_Comment* comment = XoAudioInterface::m_CommentManager->GetComment(hash);
            if (comment->IsTriggered())
                said.push_back(hash);
            comment->ResetTriggers();
        }
        XoAudioInterface::m_SpeechCue->ClearList(true);
        return said;
    }
    static uint32_t Own(uint32_t racer, eComType kind) { return 0x1000u * (racer + 1) + static_cast<uint32_t>(kind); }
    // Seconds of race, in steps of a tenth.
    static void Race(float seconds)
    {
        for (float t = 0.0f; t < seconds - 0.05f; t += 0.1f)
            CommentaryManager::UpdateCommentaryTime(0.1f);
    }
    static bool Playing(uint32_t sound)
    {
        XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(sound);
        return noise != nullptr && noise->IsPlaying();
    }

    TestRaceState m_race;
    std::vector<uint32_t> m_hashes;
};

using Hashes = std::vector<uint32_t>;

TEST_F(CommentaryManagerTest, TheLeaderIsNamedSevenSecondsInAndPositionsWaitForTheirLockout)
{
    Race(6.8f);
    EXPECT_EQ(Said(), Hashes{});
    CommentaryManager::RacerPositionUpdate(1, true, 0);
    EXPECT_EQ(CommentaryManager::fRaceActivity, 0.0f) << "before 7 s nothing counts";
    Race(0.3f);
    EXPECT_EQ(Said(), Hashes{Own(0, eComType_InTheLead)});

    // Five racers: a position comment once 45 s have passed since the last
    // (or since the start).
    Race(40.0f);
    CommentaryManager::RacerPositionUpdate(2, false, 4);
    EXPECT_EQ(Said(), Hashes{Own(2, eComType_LastPosition)}) << "no common comment for the last place";
    EXPECT_EQ(CommentaryManager::fOvertakeLockout, 0.0f);
    EXPECT_FLOAT_EQ(CommentaryManager::fRaceActivity, 1.0f);
    Race(30.0f);
    const float activity = CommentaryManager::fRaceActivity;
    CommentaryManager::RacerPositionUpdate(3, true, 2);
    EXPECT_EQ(Said(), Hashes{}) << "30 s after a position comment";
    EXPECT_FLOAT_EQ(CommentaryManager::fRaceActivity, activity + 1.0f);
    Race(15.5f);
    CommentaryManager::RacerPositionUpdate(3, true, 2);
    const Hashes again = Said();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0] == Own(3, eComType_GainPosition) || again[0] == 0x704DA8E2u) << "common or own";
    EXPECT_EQ(CommentaryManager::fOvertakeLockout, 0.0f);

    // Four racers: no position comments and no activity.
    m_race.Field(4);
    Race(46.0f);
    const float before = CommentaryManager::fRaceActivity;
    CommentaryManager::RacerPositionUpdate(1, true, 0);
    EXPECT_EQ(Said(), Hashes{});
    EXPECT_EQ(CommentaryManager::fRaceActivity, before);
    EXPECT_GT(CommentaryManager::fOvertakeLockout, 45.0f);
}

TEST_F(CommentaryManagerTest, FourRacersGetTheLastPlaceStartCommentFiveGetTheFieldComments)
{
    m_race.Field(4);
    m_race.racers[3].distance = 300.0f; // middling
    Race(11.0f);
    Said();
    CommentaryManager::UpdateRaceEvents(3);
    EXPECT_EQ(Said(), Hashes{0x9CFC8C90u});
    CommentaryManager::UpdateRaceEvents(3);
    EXPECT_EQ(Said(), Hashes{}) << "once a race";

    CommentaryManager::Init();
    m_race.Field(5);
    m_race.racers[4].distance = 100.0f;
    m_race.racers[0].distance = 1500.0f;
    Race(121.5f);
    Said();
    CommentaryManager::UpdateRaceEvents(4);
    EXPECT_EQ(Said(), Hashes{}) << "five racers: no last-place comment, and only racer 0 reports the field";
    CommentaryManager::UpdateRaceEvents(0);
    EXPECT_EQ(Said(), (Hashes{0x310BD2E9u, 0x61BA8529u})) << "spread out, and a calm race";
    EXPECT_EQ(CommentaryManager::fSpreadLockout, 0.0f);
}

TEST_F(CommentaryManagerTest, LapsGiveTheirCommentsAndSoundsToTheHumanInOneView)
{
    Race(8.0f);
    Said();
    m_race.racers[0].lap = 2;
    CommentaryManager::UpdateRaceEvents(0);
    EXPECT_EQ(Said(), Hashes{kLap2});
    EXPECT_TRUE(Playing(kLapSounds[0]));
    CommentaryManager::UpdateRaceEvents(0);
    EXPECT_EQ(Said(), Hashes{}) << "the same lap again";
    m_race.racers[0].lap = 3;
    CommentaryManager::UpdateRaceEvents(0);
    EXPECT_EQ(Said(), Hashes{kFinalLap});
    EXPECT_TRUE(Playing(kLapSounds[1]));
    m_race.racers[0].lap = 4;
    CommentaryManager::UpdateRaceEvents(0);
    EXPECT_EQ(Said(), Hashes{}) << "over the line: no comment";
    EXPECT_TRUE(Playing(kLapSounds[2]));

    // Split screen: nothing; a time trial: no sounds (and no comments: no race).
    for (const bool split : {true, false}) {
        AudioScriptInterface::Stop(kLapSounds[0]);
        XoAudioInterface::Update(16);
        CommentaryManager::Init();
        m_race.racers[0].lap = 2;
        m_race.views = split ? 2 : 1;
        m_race.gameType = split ? AudioGameState::kGameTypeRace : AudioGameState::kGameTypeTimeTrial;
        Race(8.0f);
        Said();
        CommentaryManager::UpdateLapChangeComment(0);
        EXPECT_EQ(Said(), Hashes{}) << split;
        EXPECT_FALSE(Playing(kLapSounds[0])) << split;
    }

    // Only the first human racer's laps: a computer racer's and a second
    // human's say nothing, and leave the first human's to be announced.
    XoAudioInterface::Update(16);
    CommentaryManager::Init();
    m_race.views = 1;
    m_race.gameType = AudioGameState::kGameTypeRace;
    m_race.racers[1].lap = m_race.racers[2].lap = 3;
    m_race.racers[2].human = true;
    Race(8.0f);
    Said();
    CommentaryManager::UpdateLapChangeComment(1);
    CommentaryManager::UpdateLapChangeComment(2);
    EXPECT_EQ(Said(), Hashes{});
    EXPECT_FALSE(Playing(kLapSounds[0]));
    CommentaryManager::UpdateLapChangeComment(0);
    EXPECT_EQ(Said(), Hashes{kLap2});
}

TEST_F(CommentaryManagerTest, AWeaponTooCloseSaysSoAndKeepsTheLockout)
{
    Race(47.0f);
    Said();
    m_race.racers[1].where = KoVector3(10.0f, 0.0f, 0.0f);
    CommentaryManager::TriggerRacerTargeted(1, KoVector3(10.0f, 0.0f, 49.0f));
    EXPECT_NE(m_hooks.Take().find("Don't trigger comment - as the weapon is too close\n"), std::string::npos);
    EXPECT_GT(CommentaryManager::fAttackLockout, 46.0f);
    EXPECT_EQ(Said(), Hashes{});
    // Racer 1 is ahead of the followed racer 0 and near it: a second draw decides.
    m_race.racers[1].distance = 100.0f;
    m_race.racers[1].position = 0;
    m_race.racers[0].position = 1;
    int said = 0;
    for (int tries = 0; tries < 20; ++tries) {
        CommentaryManager::fAttackLockout = 47.0f;
        CommentaryManager::TriggerRacerTargeted(1, KoVector3(10.0f, 0.0f, 60.0f));
        said += Said().empty() ? 0 : 1;
    }
    EXPECT_GT(said, 0);
    EXPECT_LT(said, 20);
    // Behind the followed racer: nothing.
    m_race.racers[1].position = 4;
    m_race.racers[1].distance = -50.0f;
    CommentaryManager::fAttackLockout = 47.0f;
    CommentaryManager::TriggerRacerTargeted(1, KoVector3(10.0f, 0.0f, 60.0f));
    EXPECT_EQ(Said(), Hashes{});
}

TEST_F(CommentaryManagerTest, TheResultsSpeakForThePodiumUpToTheHuman)
{
    m_race.finishers = {{3, true}, {0, true}, {2, true}};
    CommentaryManager::TriggerRaceFinalPositions();
    using Voice = AudioGameState::Voice;
    EXPECT_EQ(m_race.voices,
              (std::vector<std::pair<uint32_t, Voice>>{{3, Voice::Positive}, {0, Voice::Negative}}));
    EXPECT_EQ(Said(), (Hashes{Own(0, eComType_ResultSecond), Own(3, eComType_ResultFirst)}));

    // No human on the podium: the first human from fourth on; ninth place
    // counts as not finished even when complete.
    m_race.Field(9);
    m_race.racers[0].human = false;
    m_race.racers[8].human = true;
    m_race.voices.clear();
    m_race.finishers.clear();
    for (uint32_t place = 0; place < 9; ++place)
        m_race.finishers.push_back({place, true});
    CommentaryManager::TriggerRaceFinalPositions();
    EXPECT_EQ(m_race.voices.back(), (std::pair<uint32_t, Voice>{8, Voice::Negative}));
    const Hashes said = Said();
    EXPECT_NE(std::find(said.begin(), said.end(), Own(8, eComType_ResultFailedToFinish)), said.end());
}

// The race ends as the human crosses the line: the results are queued first,
// then the human's kart sees its finish, which has no remark of its own and
// leaves them in the speech cue.
TEST_F(CommentaryManagerTest, TheHumansFinishKeepsTheResultsQueuedAsTheRaceEnded)
{
    Race(8.0f);
    m_race.racers[0].lap = 3;
    CommentaryManager::UpdateRaceEvents(0);
    Said();
    m_race.finishers = {{3, true}, {0, true}, {2, true}};
    CommentaryManager::TriggerRaceFinalPositions();
    const XoAL2_AudioCue& speech = *XoAudioInterface::m_SpeechCue;
    ASSERT_EQ(speech.GetNumItems(), 2u);
    m_race.racers[0].lap = 4;
    CommentaryManager::UpdateRaceEvents(0);
    EXPECT_EQ(speech.GetNumItems(), 2u);
    EXPECT_TRUE(Playing(kLapSounds[2])) << "the finish still sounds";
    EXPECT_EQ(Said(), (Hashes{Own(0, eComType_ResultSecond), Own(3, eComType_ResultFirst)}));
}

// The human off the podium hears its own result after the podium's: the
// speech cue holds the four voices and four lines of the race's end.
TEST_F(CommentaryManagerTest, TheSpeechCueHoldsTheRaceEndForAHumanOffThePodium)
{
    m_race.finishers = {{1, true}, {2, true}, {3, true}, {0, true}};
    // The test's race records the voices; each takes its slot in the cue.
    XoAL2_Noise* voice = XoAudioInterface::GetNoiseFromEventID(kLapSounds[0]);
    ASSERT_NE(voice, nullptr);
    for (int finisher = 0; finisher < 4; ++finisher)
        XoAudioInterface::AddSpeechCue(voice, 3000, 0, true);
    CommentaryManager::TriggerRaceFinalPositions();
    EXPECT_EQ(m_race.voices.size(), 4u);
    EXPECT_EQ(Said(), (Hashes{Own(0, eComType_ResultOther), Own(1, eComType_ResultFirst),
                              Own(2, eComType_ResultSecond), Own(3, eComType_ResultThird)}));
}

TEST_F(CommentaryManagerTest, TheGateRefusesOutsideARaceButTheDrawsAreMade)
{
    m_race.gameType = 0;
    Race(8.0f);
    Said();
    RandDraw.initRandMT(7);
    const float first = RandDraw.getRandMT_float();
    const float second = RandDraw.getRandMT_float();
    RandDraw.initRandMT(7);
    CommentaryManager::TriggerRevengePickup(1);
    EXPECT_EQ(Said(), Hashes{});
    EXPECT_EQ(RandDraw.getRandMT_float(), second) << "the presentation draw was made: " << first;

    // A race mission opens it, a tutorial closes it again.
    m_race.rules = {AudioGameState::kScoreTypeRace};
    CommentaryManager::TriggerHUDComment(kLap2, 1000, false);
    EXPECT_EQ(Said(), Hashes{kLap2});
    m_race.rules.push_back(AudioGameState::kScoreTypeTutorial);
    CommentaryManager::TriggerHUDComment(kLap2, 1000, false);
    EXPECT_EQ(Said(), Hashes{});

    // Finished racers and a race that does not run only leave a line.
    m_race.rules.clear();
    m_race.gameType = AudioGameState::kGameTypeRace;
    m_race.racers[2].complete = true;
    CommentaryManager::TriggerWrongWay(2);
    EXPECT_EQ(m_hooks.Take(), "TriggerWrongWay id:2\n");
    m_race.racing = false;
    CommentaryManager::TriggerHitByRevenge(1);
    EXPECT_EQ(m_hooks.Take(), "TriggerHitByRevenge id:1\n");
    EXPECT_EQ(Said(), Hashes{});
}

} // namespace
