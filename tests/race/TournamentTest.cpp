/*
 * These tests drive the tournament handler through a whole cup: its definition from script values,
 * the questions a game set-up puts to it, the leaderboard, the scoring of races, the unlocks at
 * the end and the walk through its states. The handler and its services are reached through static
 * calls, so the fixture installs them before a test and takes them down after it. A test defines a
 * cup, starts it and then enters the racers, in that order, because entries are refused while no
 * cup is running. From there it either writes points straight into the leaderboard slots or
 * finishes a race and lets the final sort do the scoring. What comes out is read from the slots,
 * the finishing data, the posted HUD messages and the recording progress object.
 */
#include <string>
#include <utility>
#include <vector>

#include "RaceFixture.h"
#include "SetupTestArgs.h"
#include "TTYCapture.h"
#include "framework/StateBase.h"
#include "race/states/RaceStateLists.h"
#include "race/handler/TournamentData.h"
#include "race/handler/TournamentHandler.h"
#include "resources/setup/GameSetup.h"

namespace {

// What the tournaments tell the player's progress.
class FakeTournamentProgress : public RaceProgressServices {
public:
    // Picks which element of a cup's m_bUnlocked a script's bUnlocked and the unlock at the end of
    // a cup refer to; tests that leave it at 0 look at element 0.
    int32_t difficulty = 0;
    int32_t racePoints = 0;
    std::vector<uint32_t> unlocked;
    std::vector<std::pair<uint32_t, uint8_t>> results;
    std::vector<std::pair<Racer*, uint32_t>> cups; // racer, flags

    int32_t GetTournamentDifficulty() const override { return difficulty; }
    void AddRacePoints(uint32_t points) override { racePoints += static_cast<int32_t>(points); }
    void SetTournamentUnlocked(uint32_t hash) override { unlocked.push_back(hash); }
    void SetTournamentResult(uint32_t hash, uint8_t place) override { results.emplace_back(hash, place); }
    void NotifyCupComplete(Racer* racer, uint32_t flags, uint32_t) override { cups.emplace_back(racer, flags); }
};

// The text of a script value, "" for none.
std::string TextOf(const VrnScriptVM::VMValue& value) { return value.m_type == SCVT_NULL ? "" : value.AsString(); }

// Holds the recording progress object and the helpers that build, start and score a cup. The cups
// belong to the handler, so tests keep plain references to them and those end with
// DestroyTournaments.
class TournamentTest : public RaceTest {
protected:
    static constexpr uint32_t kCup = 0xC0FFEEu;
    static constexpr uint32_t kNextCup = 0xBEEFu;

    TournamentTest()
    {
        RaceProgressServices::Set(&progress);
        TournamentHandler::Install();
    }
    ~TournamentTest() override
    {
        // The cups, hooks and state creators are static and would outlive the test, so what
        // Install and the test put in place is taken out here. The progress member is destroyed
        // after this body has run, so it still exists while the cups go.
        TournamentHandler::DestroyTournaments();
        GameSetup::SetTournamentHooks({});
        // The enumeration has no increment of its own, hence the cast. The loop includes both ends
        // and relies on the tournament states having consecutive values from idle to the end
        // sequence.
        for (StateID id = STATE_Tournament_Idle; id <= STATE_Tournament_EndSequence; id = static_cast<StateID>(id + 1))
            StateBase::SetCreator(id, nullptr);
    }

    // Keys go to the cup as name hashes, as a script would send them. The overload chosen by the
    // third argument decides the type of the value, which matters because a list key ignores a
    // number.
    static void Set(TournamentData& cup, const char* key, const char* text)
    {
        cup.SetParam(0, SetupTestArgs().Uint(Hash(key)).Text(text).Get());
    }
    static void Set(TournamentData& cup, const char* key, uint32_t value)
    {
        cup.SetParam(0, SetupTestArgs().Uint(Hash(key)).Uint(value).Get());
    }
    // A game set-up's query in count form, or in index form with `index`.
    static VrnScriptVM::VMValue Ask(const TournamentData& cup, const char* key, bool& overridden)
    {
        // `overridden` is an in-out flag: some keys leave it as it was. A caller therefore has to
        // set it to a known value first, or a result left over from an earlier question passes for
        // the answer.
        return cup.GetOverrideParam(SetupTestArgs().Uint(0).Uint(Hash(key)).Get(), overridden);
    }
    static VrnScriptVM::VMValue Ask(const TournamentData& cup, const char* key, int32_t index, bool& overridden)
    {
        return cup.GetOverrideParam(SetupTestArgs().Uint(0).Uint(Hash(key)).Int(index).Get(), overridden);
    }

    // A cup of `races` races for `racers` racers, unlocking kNextCup.
    TournamentData& DefineCup(uint32_t races, int32_t racers = 8)
    {
        // Three races give the list "race0 race1 race2 ". The trailing space adds no fourth
        // mission, since the list is split at runs of spaces.
        TournamentData& cup = *TournamentHandler::CreateTournament(kCup);
        std::string missions;
        for (uint32_t i = 0; i < races; ++i)
            missions += "race" + std::to_string(i) + " ";
        Set(cup, "MissionNameArray", missions.c_str());
        // A negative count is passed in its unsigned form, so -1 arrives as 0xFFFFFFFF; the
        // clamping test uses this to reach the lower limit.
        Set(cup, "OverrideNumRacers", static_cast<uint32_t>(racers));
        Set(cup, "UnlockHash", kNextCup);
        return cup;
    }
    // Starts the cup and enters its racers as the race manager adds them:
    // the ones in `humans` are people.
    void StartWithRacers(uint32_t racers, std::vector<uint32_t> humans = {})
    {
        // The cup has to be running before the first entry is added. Racer id n gets the hash 100
        // + n, so a hash in the standings tells at once which racer it is.
        TournamentHandler::StartTournament(1, kCup);
        for (uint32_t id = 0; id < racers; ++id) {
            bool human = false;
            for (uint32_t h : humans)
                human = human || h == id;
            // Being human is recorded twice, on the racer and in the control type of the entry.
            // The tie-break follows the racer's own flag, so a test can change it after the racers
            // have been entered.
            manager.racers[id].human = human;
            TournamentHandler::AddLeaderBoardEntry(100 + id, manager.Handle(id),
                                                   human ? kControlType_Human : kControlType_Ai);
        }
    }
    // Gives the slots these points and wins, in slot order.
    static void Score(std::vector<std::pair<int32_t, int32_t>> pointsAndWins)
    {
        // The values go to slots, not to racers: after a sort, slot 0 may hold a different racer
        // than it did at the start. There must be no more pairs than slots, because the lookup
        // gives null past the last one.
        for (uint8_t i = 0; i < pointsAndWins.size(); ++i) {
            LeaderBoardSlot* slot = TournamentHandler::lpGetLeadboardEntry(i);
            slot->iCurrentPoints = pointsAndWins[i].first;
            slot->iRaceWins = pointsAndWins[i].second;
        }
    }
    // The racer hashes in leaderboard order.
    static std::vector<uint32_t> Standings()
    {
        std::vector<uint32_t> hashes;
        // The lookup's null past the last slot is what ends the loop, so the length of the result
        // is also the size of the board.
        for (uint8_t i = 0; TournamentHandler::lpGetLeadboardEntry(i) != nullptr; ++i)
            hashes.push_back(TournamentHandler::lpGetLeadboardEntry(i)->uRacerHash);
        return hashes;
    }
    // A race of `racers` finished in id order `order`: the final sort
    // scores the tournament.
    void FinishRace(uint8_t racers, const std::vector<uint8_t>& order)
    {
        // The race is set up anew but the leaderboard is not, so points add up over repeated
        // calls. The human, remote and master pad flags have to be set on the racers before the
        // call, as the scoring reads them.
        SetUpRace(kGameType_Race, racers, 1);
        for (uint8_t id : order)
            RaceHandler::AddFinisher(id, eFinish_Complete);
        // Finishing order by total time: the earlier finisher the faster.
        for (size_t place = 0; place < order.size(); ++place)
            Info(order[place]).m_uTotalTimeForCompletedLaps = At(1000 + 10 * static_cast<uint32_t>(place));
        // The times must be in place before this sort. For the order {3, 5, 2} racer 3 gets
        // At(1000), racer 5 At(1010) and racer 2 At(1020), so sorting by time agrees with the
        // order in which they finished.
        RaceHandler::SortFinalPositions();
    }
    std::vector<uint32_t> UnlockPosts() const
    {
        // Success and failure use the same message and differ in the target, so the targets are
        // what is returned. The posts pile up in s_posts, and a test that looks at a second round
        // clears them in between.
        std::vector<uint32_t> posts;
        for (const HudPost& post : s_posts)
            if (post.message == Hash("SETUP_UNLOCK_TEXT"))
                posts.push_back(post.target);
        return posts;
    }

    FakeTournamentProgress progress;
};

// ---- the definition ----------------------------------------------------------------

TEST_F(TournamentTest, MissionListsSplitAtRunsOfSpacesAndANewListReplacesTheOld)
{
    TournamentData& cup = *TournamentHandler::CreateTournament(kCup);
    Set(cup, "MissionNameArray", "  harbour_gp   dunes_gp forest_gp ");
    ASSERT_EQ(cup.m_uMissionNameArrayCount, 3);
    EXPECT_STREQ(cup.m_pMissionNameArray[0], "harbour_gp");
    EXPECT_STREQ(cup.m_pMissionNameArray[1], "dunes_gp");
    EXPECT_STREQ(cup.m_pMissionNameArray[2], "forest_gp");
    Set(cup, "MissionNameArray", "ice_gp");
    ASSERT_EQ(cup.m_uMissionNameArrayCount, 1);
    EXPECT_STREQ(cup.m_pMissionNameArray[0], "ice_gp");

    // Hash lists keep each word's name hash.
    Set(cup, "OverrideGrid", "blaze marla");
    ASSERT_EQ(cup.m_uOverrideGridCount, 2);
    EXPECT_EQ(cup.m_pOverrideGrid[1], Hash("marla"));
    // A value that is not text changes no list.
    Set(cup, "OverrideGrid", 7u);
    // The two words from before are still there: the number is neither taken as a hash nor as a
    // request to empty the list.
    EXPECT_EQ(cup.m_uOverrideGridCount, 2);
}

TEST_F(TournamentTest, AListPastTheWorkBufferIsCutThereWithAMessage)
{
    TournamentData& cup = *TournamentHandler::CreateTournament(kCup);
    // 1020 characters of one word, a space, then a word that crosses the
    // 1023-character limit.
    const std::string list = std::string(1020, 'a') + " bbbbbb";
    TTYCapture tty(TournamentHandler::kTTY);
    Set(cup, "MissionNameArray", list.c_str());
    EXPECT_NE(tty.Take().find("cut"), std::string::npos);
    // The first word and the space take 1021 characters, which leaves room for two of the six b's
    // before the limit of 1023. The cut word is kept as a shortened entry rather than dropped.
    ASSERT_EQ(cup.m_uMissionNameArrayCount, 2);
    EXPECT_EQ(std::string(cup.m_pMissionNameArray[0]).size(), 1020u);
    EXPECT_STREQ(cup.m_pMissionNameArray[1], "bb");
}

TEST_F(TournamentTest, ScalarOverridesAnswerOnlyWhenSet)
{
    TournamentData& cup = *TournamentHandler::CreateTournament(kCup);
    // Starting from true shows that the cup itself clears the flag when the lap count is not set;
    // the answer of -1 comes with it.
    bool overridden = true;
    EXPECT_EQ(Ask(cup, "LapLimit", overridden).get<int32_t>(), -1);
    EXPECT_FALSE(overridden);
    Set(cup, "OverrideLapCount", 5u);
    EXPECT_EQ(Ask(cup, "LapLimit", overridden).get<int32_t>(), 5);
    EXPECT_TRUE(overridden);
    // The racer-count key of the game set-ups reads the racer count.
    Set(cup, "OverrideNumRacers", 6u);
    EXPECT_EQ(Ask(cup, "MaxSpecialRacers", overridden).get<int32_t>(), 6);
    // Keys that do not say whether they override leave the flag alone.
    overridden = false;
    Set(cup, "GameStyle", "GS_Hard");
    EXPECT_EQ(TextOf(Ask(cup, "GameStyle", overridden)), "GS_Hard");
    EXPECT_FALSE(overridden);
    // A null answer means the cup has nothing to say about this key. A game set-up then uses its
    // own value, as the test of a running cup shows with this same key.
    EXPECT_EQ(Ask(cup, "MaxUserRacers", overridden).m_type, SCVT_NULL);
}

TEST_F(TournamentTest, ListOverridesAnswerCountsEntriesAndNothingPastTheEnd)
{
    TournamentData& cup = DefineCup(2);
    Set(cup, "OverrideRacerLimit", "blaze marla");
    // This replaces the two missions DefineCup gave the cup, so the count is still 2 but the
    // second entry is the word with the special meaning.
    Set(cup, "MissionNameArray", "first NONE");
    struct Case {
        const char* key;
        // The sentinel is -2 because -1 is itself one of the cases, an index before the start of
        // the list.
        int32_t index; // -2: the count form
        uint32_t type;
        uint32_t payload;
        bool overridden;
    };
    // No grid is set, yet asking for the count of extra racers still overrides, with 0. An entry
    // outside a list answers 0 as well but leaves the override off, so the flag is what separates
    // "none" from "no answer".
    const Case cases[] = {
        {"LimitUserRacerTypes", -2, SCVT_INT, 2, true},
        {"LimitUserRacerTypes", 1, SCVT_UINT, Hash("marla"), true},
        {"LimitUserRacerTypes", 2, SCVT_INT, 0, false},
        {"LimitUserRacerTypes", -1, SCVT_INT, 0, false},
        {"SpecialExtraRacers", -2, SCVT_INT, 0, true},
        {"SpecialExtraRacers", 0, SCVT_INT, 0, false},
        {"MissionNameArray", -2, SCVT_INT, 2, true},
        {"MissionNameArray", 5, SCVT_INT, 0, false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of what is expected, so a key that fails to write it is
        // caught in both directions.
        bool overridden = !c.overridden;
        const VrnScriptVM::VMValue v = c.index == -2 ? Ask(cup, c.key, overridden) : Ask(cup, c.key, c.index, overridden);
        EXPECT_EQ(v.m_type, c.type) << c.key << " " << c.index;
        EXPECT_EQ(v.m_data.valu, c.payload) << c.key << " " << c.index;
        EXPECT_EQ(overridden, c.overridden) << c.key << " " << c.index;
    }
    // A mission named "NONE" is answered but does not override.
    bool overridden = true;
    EXPECT_EQ(TextOf(Ask(cup, "MissionNameArray", 1, overridden)), "NONE");
    EXPECT_FALSE(overridden);
    EXPECT_EQ(TextOf(Ask(cup, "MissionNameArray", 0, overridden)), "first");
    EXPECT_TRUE(overridden);
}

TEST_F(TournamentTest, TheTrackListAnswersTheCurrentStagesTrackWhateverTheIndex)
{
    TournamentData& cup = DefineCup(3);
    Set(cup, "OverrideTracks", "harbour_easy NONE");
    StartWithRacers(2);
    bool overridden = false;
    // The list has two tracks, but the cup answers with a count of 1, since it offers just the
    // track of the stage in progress.
    EXPECT_EQ(Ask(cup, "TrackSelectList", overridden).get<int32_t>(), 1);
    EXPECT_EQ(TextOf(Ask(cup, "TrackSelectList", 7, overridden)), "harbour_easy");
    EXPECT_TRUE(overridden);
    ASSERT_FALSE(TournamentHandler::CompleteRace()); // stage 1: "NONE"
    EXPECT_EQ(TextOf(Ask(cup, "TrackSelectList", 0, overridden)), "NONE");
    EXPECT_FALSE(overridden);
    ASSERT_FALSE(TournamentHandler::CompleteRace()); // stage 2: past the list
    // The previous question left the flag false, so it is raised again to prove that running past
    // the list clears it.
    overridden = true;
    EXPECT_EQ(Ask(cup, "TrackSelectList", 0, overridden).get<int32_t>(), 0);
    EXPECT_FALSE(overridden);
}

TEST_F(TournamentTest, UnlockFlagsFollowTheProfilesDifficulty)
{
    TournamentData& cup = DefineCup(1);
    // The difficulty has to be set before bUnlocked, because the script value unlocks the cup for
    // the difficulty in force at that moment and leaves the others locked.
    progress.difficulty = 2;
    Set(cup, "bUnlocked", 1u);
    EXPECT_FALSE(cup.m_bUnlocked[0]);
    EXPECT_TRUE(cup.m_bUnlocked[2]);
    TournamentHandler::UnlockTournamentByHash(kCup, 1);
    TournamentHandler::UnlockTournamentByHash(kCup, 3); // no such difficulty
    TournamentHandler::UnlockTournamentByHash(0x1234, 0); // no such cup
    EXPECT_TRUE(cup.m_bUnlocked[1]);
    TournamentHandler::ClearTournamentUnlocks(2);
    EXPECT_TRUE(cup.m_bUnlocked[1]);
    EXPECT_FALSE(cup.m_bUnlocked[2]);
    // -1 names no single difficulty: the flag at 1, which clearing difficulty 2 had left alone,
    // goes too.
    TournamentHandler::ClearTournamentUnlocks(-1);
    EXPECT_FALSE(cup.m_bUnlocked[1]);
}

// A running cup answers the game set-ups' questions in their place.
TEST_F(TournamentTest, ARunningCupOverridesTheGameSetupsParameters)
{
    GameSetup game(Hash("race_setup"));
    game.SetParam(0, SetupTestArgs().Uint(Hash("LapLimit")).Uint(3).Get());
    game.SetParam(0, SetupTestArgs().Uint(Hash("GameStyle")).Text("GS_Easy").Get());
    game.SetParam(0, SetupTestArgs().Uint(Hash("SpecialExtraRacers")).Text("a b c").Get());
    // A function rather than a stored value, because the same question must be put before, during
    // and after the cup.
    const auto lapLimit = [&] { return game.GetParam(SetupTestArgs().Uint(0).Uint(Hash("LapLimit")).Get()); };

    TournamentData& cup = DefineCup(2);
    Set(cup, "OverrideLapCount", 5u);
    Set(cup, "GameStyle", "GS_Hard");
    Set(cup, "OverrideGrid", "x y z w");
    EXPECT_EQ(lapLimit().m_data.valu, 3u); // not running yet
    StartWithRacers(2);
    EXPECT_EQ(lapLimit().get<int32_t>(), 5);
    EXPECT_STREQ(game.GetGameStyleName(), "GS_Hard");
    // The cup gives no answer for this key, so the 8 is the set-up's own value even while the cup
    // runs.
    EXPECT_EQ(game.GetParam(SetupTestArgs().Uint(0).Uint(Hash("MaxUserRacers")).Get()).m_data.valu, 8u);

    // The cup's extra racers (eight of them by its racer count, four named)
    // fill only the room the set-up's arrays have.
    game.SynchSpecialRacerDataToTournament();
    // The set-up's three names "a b c" gave it three places. They now hold x, y and z, while w is
    // dropped here and can still be had from the handler at index 3.
    ASSERT_EQ(game.m_uSpecialExtraRacerTypeCount, 3u);
    EXPECT_EQ(game.m_pSpecialExtraRacerTypeHashArray[0], Hash("x"));
    EXPECT_EQ(game.m_pSpecialExtraRacerTypeHashArray[2], Hash("z"));
    EXPECT_EQ(TournamentHandler::GetSpecialExtraTournamentRacer(3), Hash("w"));
    EXPECT_EQ(TournamentHandler::GetSpecialExtraTournamentRacer(4), 0u);
    EXPECT_EQ(TournamentHandler::GetSpecialExtraTournamentRacer(-1), 0u);

    // The cup's answers lie over the set-up's parameters without changing them, so the values of 3
    // laps and GS_Easy are back as soon as it ends.
    TournamentHandler::EndTournament();
    EXPECT_EQ(lapLimit().m_data.valu, 3u);
    EXPECT_STREQ(game.GetGameStyleName(), "GS_Easy");
}

// ---- the leaderboard ------------------------------------------------------------------

TEST_F(TournamentTest, TheLeaderboardHoldsTheCupsRacersAndUpToFourHumans)
{
    DefineCup(2, 3);
    StartWithRacers(6, {0, 1, 2, 3, 4});
    EXPECT_EQ(Standings(), (std::vector<uint32_t>{100, 101, 102}));
    // Humans are counted apart from the slots. Racer 3 finds the three-slot board full but is
    // still the fourth competitor, and racer 4, the fifth human, is left out of both.
    EXPECT_EQ(TournamentHandler::iGetNumHumanCompetitors(), 4);
    EXPECT_EQ(TournamentHandler::hGetHumanCompetitor(3), 103u);
    EXPECT_EQ(TournamentHandler::hGetHumanCompetitor(4), 0u);
    // Despite its name this call gives the racer hash in a slot, here slot 2, and -1 past the end
    // of the board.
    EXPECT_EQ(TournamentHandler::iGetLeaderboardPosition(0, 2), 102);
    EXPECT_EQ(TournamentHandler::iGetLeaderboardPosition(0, 3), -1);
    EXPECT_EQ(TournamentHandler::lpGetLeadboardEntry(manager.Handle(1))->uRacerHash, 101u);

    // After the first race the entries are kept, not added again.
    TournamentHandler::CompleteRace();
    TournamentHandler::AddLeaderBoardEntry(999, manager.Handle(7), kControlType_Human);
    EXPECT_EQ(Standings().size(), 3u);
}

TEST_F(TournamentTest, TheLeaderboardSizeIsClampedToARace)
{
    // Eight racers enter in all three cases, so the cup's count alone sets the size: -1 gives an
    // empty board and 12 is brought down to 8. The cup is destroyed first because each round
    // defines the same hash again.
    for (const auto& [racers, slots] : {std::pair{-1, 0u}, std::pair{12, 8u}, std::pair{5, 5u}}) {
        TournamentHandler::DestroyTournaments();
        DefineCup(2, racers);
        StartWithRacers(8);
        EXPECT_EQ(Standings().size(), slots) << racers;
    }
}

TEST_F(TournamentTest, TiesAreBrokenOnceByWinsThenByAHuman)
{
    DefineCup(2, 3);
    StartWithRacers(3, {2});
    // 20 points each: slot 1 has more wins and moves above slot 0; the
    // human in slot 2 ties slot 0 on wins and moves above it too.
    Score({{20, 1}, {20, 2}, {20, 1}});
    TournamentHandler::UpdateLeaderboard();
    EXPECT_EQ(Standings(), (std::vector<uint32_t>{101, 102, 100}));
    // The explicit uint8_t selects the lookup by slot. A plain 0 could also be read as a null
    // racer pointer and the call would be ambiguous.
    EXPECT_EQ(TournamentHandler::lpGetLeadboardEntry(uint8_t{0})->iMoveDirection, 1);
    EXPECT_EQ(TournamentHandler::lpGetLeadboardEntry(uint8_t{2})->iMoveDirection, -1);
    // Places count from 0, so 1 is second.
    EXPECT_EQ(TournamentHandler::GetHumanPosition(), 1u);

    // A single pass: the third of three tied computer racers, with the
    // most wins, moves up one place only and stays below a racer it beats
    // on wins.
    Score({{20, 0}, {20, 0}, {20, 3}});
    // Without this, racer 102 would win its tie with 101 as a human and the order would be a
    // different one.
    manager.racers[2].human = false;
    TournamentHandler::UpdateLeaderboard();
    EXPECT_EQ(Standings(), (std::vector<uint32_t>{101, 100, 102}));
    EXPECT_GT(TournamentHandler::lpGetLeadboardEntry(uint8_t{1})->iRaceWins,
              TournamentHandler::lpGetLeadboardEntry(uint8_t{0})->iRaceWins);

    // More points always rank higher.
    Score({{3, 0}, {9, 0}, {5, 2}});
    TournamentHandler::UpdateLeaderboard();
    EXPECT_EQ(Standings(), (std::vector<uint32_t>{100, 102, 101}));
}

TEST_F(TournamentTest, ARaceScoresPointsWinsAndTheMasterPlayersRacePoints)
{
    DefineCup(2);
    StartWithRacers(8, {2, 5});
    manager.racers[5].onMasterPad = true;
    FinishRace(8, {3, 5, 2, 0, 1, 4, 6, 7});
    const LeaderBoardSlot* winner = TournamentHandler::lpGetLeadboardEntry(manager.Handle(3));
    // The winner gets 10 points, second place 8 and the last of eight 1. A win is counted for
    // first place alone.
    EXPECT_EQ(winner->iCurrentPoints, 10);
    EXPECT_EQ(winner->iRaceWins, 1);
    EXPECT_EQ(TournamentHandler::lpGetLeadboardEntry(manager.Handle(5))->iCurrentPoints, 8);
    EXPECT_EQ(TournamentHandler::lpGetLeadboardEntry(manager.Handle(5))->iRaceWins, 0);
    EXPECT_EQ(TournamentHandler::lpGetLeadboardEntry(manager.Handle(7))->iCurrentPoints, 1);
    // Only the human on the master controller earns profile points; a
    // remote racer never does.
    EXPECT_EQ(progress.racePoints, 8);
    manager.racers[5].remote = true;
    // Racer 5 wins this time, so its 10 points join the 8 from the first race to make 18. The
    // profile total stays at 8 because the racer is now remote, though still on the master pad.
    FinishRace(8, {5, 3, 2, 0, 1, 4, 6, 7});
    EXPECT_EQ(progress.racePoints, 8);
    EXPECT_EQ(TournamentHandler::lpGetLeadboardEntry(manager.Handle(5))->iCurrentPoints, 18);
}

// ---- the end of a cup -----------------------------------------------------------------

TEST_F(TournamentTest, APodiumPlaceUnlocksTheNextCupOnce)
{
    // The cup to be unlocked must exist beforehand, since the unlock looks it up by its hash.
    TournamentData& next = *TournamentHandler::CreateTournament(kNextCup);
    DefineCup(1, 4);
    StartWithRacers(4, {3});
    // The human is racer 103 in the last slot with 15 points, and passes the 10 points of racer
    // 102 when the board is sorted.
    Score({{30, 1}, {20, 0}, {10, 0}, {15, 0}});
    ASSERT_TRUE(TournamentHandler::CompleteRace()); // sorts: the human is third
    // No update has run since the cup started, so two are needed here; the flow test further down
    // has already made its first one and needs a single update after the race.
    TournamentHandler::Update();
    TournamentHandler::Update(); // enters the complete state: the unlocks
    ASSERT_EQ(TournamentHandler::GetCurrentState(), STATE_Tournament_Complete);
    EXPECT_TRUE(next.m_bUnlocked[0]);
    EXPECT_EQ(TournamentHandler::lpGetFinishingData()->lpTournamentUnlocked, &next);
    EXPECT_EQ(progress.unlocked, std::vector<uint32_t>{kNextCup});
    EXPECT_EQ(UnlockPosts(), std::vector<uint32_t>{Hash("ingame_unlocks")});
    // The place is counted from 0, so 2 is third, the last place on the podium.
    EXPECT_EQ(progress.results, (std::vector<std::pair<uint32_t, uint8_t>>{{kCup, 2}}));
    ASSERT_EQ(progress.cups.size(), 1u);
    EXPECT_EQ(progress.cups[0].second, 2u);

    // Won again: already unlocked, so nothing is unlocked or posted.
    s_posts.clear();
    TournamentHandler::DoEndOfTournamentUnlocks();
    EXPECT_EQ(progress.unlocked.size(), 1u);
    EXPECT_TRUE(UnlockPosts().empty());
}

TEST_F(TournamentTest, MissingThePodiumPostsAFailureUnlessNothingWasToUnlock)
{
    TournamentHandler::CreateTournament(kNextCup);
    TournamentData& cup = DefineCup(1, 4);
    StartWithRacers(4, {3});
    Score({{30, 1}, {20, 0}, {10, 0}, {5, 0}});
    // The unlocks are called directly here, without going through the states, so the board is
    // sorted by hand first. Five points leave the human at place 3, one short of the podium.
    TournamentHandler::UpdateLeaderboard(); // the human stays fourth
    TournamentHandler::DoEndOfTournamentUnlocks();
    EXPECT_TRUE(progress.unlocked.empty());
    EXPECT_EQ(UnlockPosts().size(), 1u);
    EXPECT_EQ(progress.results.back().second, 3);

    s_posts.clear();
    // The hash of the word "none" marks a cup with no reward. The next cup is still locked at this
    // point, so the silence cannot come from its being unlocked already.
    Set(cup, "UnlockHash", Hash("none"));
    TournamentHandler::DoEndOfTournamentUnlocks();
    EXPECT_TRUE(UnlockPosts().empty());
}

TEST_F(TournamentTest, WinningEveryRaceMarksTheCupAchievement)
{
    DefineCup(2, 2);
    StartWithRacers(2, {0});
    // Two wins in a cup of two races is what counts as winning them all; a lead in points would
    // not be enough.
    Score({{20, 2}, {16, 0}});
    EXPECT_TRUE(TournamentHandler::AllRacesWon());
    TournamentHandler::DoEndOfTournamentUnlocks();
    ASSERT_EQ(progress.cups.size(), 1u);
    EXPECT_EQ(progress.cups[0].first, manager.Handle(0));
    // The flags are compared as a whole, so nothing else may be set beside this one.
    EXPECT_EQ(progress.cups[0].second, 0x10u);
}

// ---- the flow ----------------------------------------------------------------------------

TEST_F(TournamentTest, ACupOfThreeRacesEndsAfterTheThird)
{
    DefineCup(3);
    StartWithRacers(8);
    TournamentHandler::Update();
    EXPECT_EQ(TournamentHandler::GetCurrentState(), STATE_Tournament_Loading);
    EXPECT_TRUE(TournamentHandler::bTournamentNeedsToLoadNewStage());
    std::vector<bool> over;
    std::vector<int> stages;
    for (int race = 0; race < 3; ++race) {
        // CompleteRace moves the stage on by itself and returns true when the cup is over, so no
        // updates are needed between the races.
        over.push_back(TournamentHandler::CompleteRace());
        stages.push_back(TournamentHandler::iGetCurrentRoundNumber());
    }
    EXPECT_EQ(over, (std::vector<bool>{false, false, true}));
    // The last race does not advance the stage. It stays at 2, the last index of three, and so the
    // current mission is still "race2" rather than an entry past the list.
    EXPECT_EQ(stages, (std::vector<int>{1, 2, 2}));
    EXPECT_TRUE(TournamentHandler::bIsTournamentComplete());
    EXPECT_FALSE(TournamentHandler::bTournamentNeedsToLoadNewStage());
    EXPECT_EQ(TextOf(TournamentHandler::GetCurrentMissionToLoad()), "race2");
}

TEST_F(TournamentTest, TheRaceFlowWalksTheCupToItsEnd)
{
    DefineCup(2, 2);
    StartWithRacers(2);
    // A step asks for the next state and the update after it brings it about, so the state is read
    // after both. CompleteRace returns a value and does not fit the pointer type, which is why it
    // is wrapped in a lambda below.
    const auto walk = [](void (*step)()) {
        step();
        TournamentHandler::Update();
        return TournamentHandler::GetCurrentState();
    };
    TournamentHandler::Update(); // starting passes on to loading
    EXPECT_EQ(walk(&TournamentHandler::GotoNext), STATE_Tournament_StartingMission); // loaded
    EXPECT_EQ(walk(&TournamentHandler::GotoNext), STATE_Tournament_PlayingMission);  // racing
    EXPECT_EQ(walk([] { TournamentHandler::CompleteRace(); }), STATE_Tournament_MissionComplete);
    EXPECT_TRUE(TournamentHandler::bTournamentNeedsToLoadNewStage());
    EXPECT_EQ(walk(&TournamentHandler::GotoNext), STATE_Tournament_Loading); // podium left
    EXPECT_EQ(walk(&TournamentHandler::GotoNext), STATE_Tournament_StartingMission);
    EXPECT_EQ(walk(&TournamentHandler::GotoNext), STATE_Tournament_PlayingMission);
    EXPECT_EQ(walk([] { TournamentHandler::CompleteRace(); }), STATE_Tournament_Complete);
    // The complete state is still part of the cup; the end comes one step later, when the end
    // sequence is left.
    EXPECT_TRUE(TournamentHandler::bTournamentInProgress());
    // The end sequence passes on to idle in its first update, and leaving
    // it ends the cup.
    EXPECT_EQ(walk(&TournamentHandler::GotoNext), STATE_Tournament_Idle);
    EXPECT_FALSE(TournamentHandler::bTournamentInProgress());
    // Ending a cup clears the board but keeps its definition, so the cup can still be looked up
    // and the finishing data can point to it. No next cup was created in this test, which leaves
    // the unlocked one null.
    EXPECT_EQ(TournamentHandler::lpGetFinishingData()->lpTournamentCompleted,
              TournamentHandler::lpGetTournament(kCup));
    EXPECT_EQ(TournamentHandler::lpGetFinishingData()->lpTournamentUnlocked, nullptr);
    EXPECT_EQ(TournamentHandler::lpGetLeadboardEntry(uint8_t{0}), nullptr);
}

TEST_F(TournamentTest, TheMissionGrandPrixGradesRacerZeroByTheFirstHumansPlace)
{
    for (const auto& [humanPoints, rank] : {std::pair{100, RANK_AAA}, std::pair{0, RANK_E}}) {
        TournamentHandler::DestroyTournaments();
        SetUpRace(kGameType_Mission, 8, 1);
        DefineCup(1);
        // The cup number given here turns on the grading of the mission, so StartWithRacers, which
        // starts cup 1, cannot be used.
        TournamentHandler::StartTournament(TournamentHandler::kMissionGPCup, kCup);
        for (uint32_t id = 0; id < 8; ++id) {
            manager.racers[id].human = id == 4;
            TournamentHandler::AddLeaderBoardEntry(100 + id, manager.Handle(id),
                                                   id == 4 ? kControlType_Human : kControlType_Ai);
        }
        // A score other than 0 is put in so that its being reset by the grading can be seen.
        Info(0).m_fMissionScore = 55.0f;
        // Nothing has been sorted yet, so slot i is still racer i. The others get 50 down to 43
        // points, which puts the human first with 100 and last with 0.
        for (uint8_t i = 0; i < 8; ++i)
            TournamentHandler::lpGetLeadboardEntry(i)->iCurrentPoints = i == 4 ? humanPoints : 50 - i;
        EXPECT_TRUE(TournamentHandler::CompleteRace());
        // The human is racer 4, but the rank is written to racer 0.
        EXPECT_EQ(Info(0).m_uMissionRank, static_cast<uint32_t>(rank));
        EXPECT_EQ(Info(0).m_fMissionScore, 0.0f);
    }
}

TEST_F(TournamentTest, WithoutACupTheFlowCallsAreHarmless)
{
    // The state is compared with whatever it was beforehand, so the test does not depend on a
    // particular one.
    const StateID before = TournamentHandler::GetCurrentState();
    TTYCapture tty(TournamentHandler::kTTY);
    TournamentHandler::GotoNext();
    // With no cup the answer is that the cup is over, so a caller does not go on to wait for
    // another stage.
    EXPECT_TRUE(TournamentHandler::CompleteRace());
    EXPECT_EQ(TournamentHandler::GetCurrentMissionToLoad().m_type, SCVT_NULL);
    TournamentHandler::AddLeaderBoardEntry(1, manager.Handle(0), kControlType_Human);
    const std::string log = tty.Take();
    EXPECT_NE(log.find("Set To Called with NULL Current Tournament Pointer - Ignoring Request"), std::string::npos);
    EXPECT_NE(log.find("Tournament mode is not active"), std::string::npos);
    EXPECT_FALSE(TournamentHandler::bTournamentInProgress());
    EXPECT_FALSE(TournamentHandler::bTournamentNeedsToLoadNewStage());
    EXPECT_EQ(TournamentHandler::iGetNumHumanCompetitors(), 0);
    EXPECT_EQ(TournamentHandler::GetCurrentState(), before);
}

TEST_F(TournamentTest, StartingAnUnknownCupStartsNothingAndEndsTheOldOne)
{
    DefineCup(2);
    StartWithRacers(2);
    TTYCapture tty(TournamentHandler::kTTY);
    // The running cup is ended even though the new hash leads nowhere, and it is the old cup that
    // the finishing data then names as completed.
    TournamentHandler::StartTournament(1, 0x5150u);
    EXPECT_NE(tty.Take().find("no tournament has the hash"), std::string::npos);
    EXPECT_FALSE(TournamentHandler::bTournamentInProgress());
    EXPECT_EQ(TournamentHandler::GetCupNumber(), 0u);
    EXPECT_EQ(TournamentHandler::lpGetFinishingData()->lpTournamentCompleted, TournamentHandler::lpGetTournament(kCup));
    // Unlike a cup that runs to its end and stops in idle, a failed start leaves no state in
    // force.
    EXPECT_EQ(TournamentHandler::GetCurrentState(), STATE_Undefined);
    EXPECT_EQ(TournamentHandler::lpGetLeadboardEntry(uint8_t{0}), nullptr);
}

} // namespace
