#include <gtest/gtest.h>

#include <cstring>

#include "SignedIn.h"
#include "foundation/VornHash.h"
#include "online/boards/BKTBoards.h"
#include "online/wfc/Rnk.h"
#include "online/wfc/Usr.h"
#include "platform/BigEndianBytes.h"
#include "platform/os/OSClock.h"

namespace {

constexpr int32_t kLoginDelaySeconds = 10;

// Signed in to the service with both keys in the key file.
struct Rankings : SignedIn {
    Rankings()
    {
        m_keys.Write("keys", "game_key=" + m_kartd.settings.gameKey + "\nranking_key=" + m_kartd.settings.rankingKey +
                                 "\n");
    }

    uint8_t* Local(int32_t table) { return block + kUsrPrfSize + kRnkLocTableAt + table * kRnkEntBytes; }
    int32_t LocalScore(int32_t table) { return static_cast<int32_t>(host_bytes::Load32(Local(table) + kRnkEntScoreAt)); }

    // Game time passes, then frames run until an update has run at the new
    // time (a frame takes one reply, so every other one posts an update)
    // and what it posted is done.
    void After(int32_t seconds)
    {
        host_clock::Advance(static_cast<OSTime>(seconds) * OS_TIMER_CLOCK);
        for (int frame = 0; frame < 4; ++frame)
            wfcUpdate();
        EXPECT_TRUE(PumpUntilIdle());
    }

    void SignIn() { ASSERT_EQ(SignInNow(m_signIn), 0); }

    NetSignIn m_signIn;
};

TEST_F(Rankings, OnlyABetterScoreOrAnyOverAnEmptyOneBecomesTheLocalBest)
{
    const struct {
        int32_t stored, offered, kept;
    } cases[] = {
        {0, -5, -5},     // anything over an empty one
        {100, 50, 100},  // worse
        {100, 100, 100}, // equal
        {100, 150, 150}, // better
    };
    for (const auto& c : cases) {
        host_bytes::Store32(Local(3) + kRnkEntScoreAt, static_cast<uint32_t>(c.stored));
        block[kUsrPrfSize + kRnkLocUploadedAt + 3] = 1;
        wfcSetScore(3, c.offered, static_cast<int32_t>(Hash("dexro")));
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_EQ(LocalScore(3), c.kept) << c.stored << " then " << c.offered;
        EXPECT_EQ(rnkIsUploaded(3), c.kept == c.stored) << "a new best is uploaded again";
    }
    EXPECT_EQ(Local(3)[kRnkEntCharacterAt], rnkCharacterCode(Hash("dexro")));
}

TEST_F(Rankings, TwoNewBestsUploadTheLowerTableFirstAndTheOtherOneRequestLater)
{
    SignIn();
    wfcSetScore(7, ~61000, static_cast<int32_t>(Hash("pobo")));
    wfcSetScore(2, ~60000, static_cast<int32_t>(Hash("tomlin")));
    ASSERT_TRUE(PumpUntilIdle());
    After(kLoginDelaySeconds + kRnkRequestSeconds - 1);
    EXPECT_FALSE(rnkIsUploaded(2)) << "the login delays the first request";
    After(1);
    EXPECT_TRUE(rnkIsUploaded(2));
    EXPECT_FALSE(rnkIsUploaded(7));
    After(kRnkRequestSeconds - 1);
    EXPECT_FALSE(rnkIsUploaded(7));
    After(1);
    EXPECT_TRUE(rnkIsUploaded(7));
}

// A board read through the boards' readers right after a new best, with no
// request of the background rotation yet: the best goes up first and the
// table comes down after it, so the read shows it, with its name, time and
// character; a later read of another kind shows the same row.
TEST_F(Rankings, ABoardReadAfterANewBestShowsIt)
{
    wfcSetLocalPlayerName("Ada");
    SignIn();
    wfcSetScore(4, ~58000, static_cast<int32_t>(Hash("skatto")));
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_FALSE(rnkIsUploaded(4)) << "the login delays the rotation's first request";

    BKTBoards boards;
    boards.Init();
    constexpr int32_t kCode = 11; // board 4: the second kind of track 1
    for (const int32_t kind : {0, 1}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(boards.Read(0, kCode, kind), 0);
        for (int i = 0; i < 100 && boards.Update(0, kCode, kind) == 1; ++i)
            wfcUpdate();
        ASSERT_EQ(boards.Update(0, kCode, kind), 0);
        EXPECT_TRUE(rnkIsUploaded(4));
        EXPECT_TRUE(rnkHasUpdated(kind, 4));
        EXPECT_EQ(boards.GetNumRecords(kind), 1);
        EXPECT_EQ(boards.GetMyRecordNumber(kind), 0);
        const BKTBoards::tBoardInfo& info = boards.GetInfo(kind, 0);
        EXPECT_EQ(info.rank, 1);
        EXPECT_EQ(info.score, 58000);
        ASSERT_NE(info.pName, nullptr);
        EXPECT_STREQ(info.pName, "Ada");
        EXPECT_EQ(static_cast<uint32_t>(info.character), Hash("skatto"));

        const BKTBoards::tBoardInfo& empty = boards.GetInfo(kind, 1);
        EXPECT_EQ(empty.rank, 0);
        EXPECT_EQ(empty.score, 0);
        EXPECT_EQ(empty.pName, nullptr);
        EXPECT_EQ(empty.character, 0);
    }
    EXPECT_EQ(boards.Read(0, 9, 0), -1) << "no such board";
    boards.Release();
}

TEST_F(Rankings, WithoutSaveDataTheGettersGiveNothing)
{
    wfcSetOnlineSaveDataLoc(nullptr);
    rnkEnt entry{};
    EXPECT_FALSE(rnkGetEnt(0, 0, &entry));
    EXPECT_EQ(rnkGetCount(0), 0);
    EXPECT_EQ(rnkGetMyEntry(0), -1);
    EXPECT_EQ(rnkGetMax(0), 30);
    wfcSetOnlineSaveDataLoc(block);
    EXPECT_FALSE(rnkGetEnt(3, 0, &entry));
    EXPECT_FALSE(rnkGetEnt(0, 30, &entry));
    EXPECT_TRUE(rnkGetEnt(0, 29, &entry));
}

TEST(BoardNumbers, CodesNameTrackAndModeOfTheTimeTrials)
{
    const struct {
        int32_t type, code, board;
    } cases[] = {{0, 12, 7}, {0, 99, 27}, {0, 9, -1}, {1, 0, -1}, {0, 0, 0}, {0, 28, 26}, {0, 30, -1}, {0, -1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(BKTBoardsBase::GetBoardNumber(c.type, c.code), c.board) << c.type << ", " << c.code;
    EXPECT_EQ(BKTBoardsBase::GetNumBoards(0), 28);
    EXPECT_EQ(BKTBoardsBase::GetNumBoards(1), 1);
}

} // namespace
