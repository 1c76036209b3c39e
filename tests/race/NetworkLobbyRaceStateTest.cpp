#include <gtest/gtest.h>

#include <cmath>

#include "foundation/DebugTTY.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "race/states/NetworkLobbyRaceState.h"

namespace {

// A view of `racers` racers: racer i in position racers - 1 - i, on lap
// i % 4, humans at even indices, progress from `progress`.
NetworkLobbyRaceState ViewOf(uint32_t racers, float progress)
{
    NetworkLobbyRaceState view;
    view.m_uNumRacers = racers;
    view.m_uNumLaps = 3;
    for (uint32_t i = 0; i < racers; ++i) {
        view.m_playerRacePos[i] = racers - 1 - i;
        view.m_playerRaceLap[i] = i % 4;
        view.m_playerRaceHuman[i] = i % 2 == 0;
        view.m_playerRacePct[i] = progress + 0.05f * static_cast<float>(i);
    }
    return view;
}

// What the host sends, as the lobby reads it.
struct Sent {
    NetSizedOutPacket<32> packet;
    NetInPacket Reader() const { return NetInPacket(packet.GetData(), packet.GetBitSize(), false); }
};

void Send(NetworkLobbyRaceState& host, Sent& sent) { host.Write(&sent.packet); }

class Silent : public ::testing::Test {
protected:
    Silent() : m_saved(g_activeTTYOutputTypes) { g_activeTTYOutputTypes = 0; }
    ~Silent() override { g_activeTTYOutputTypes = m_saved; }
    uint32_t m_saved;
};
using LobbyRaceView = Silent;

// A view is 7 bits and 15 a racer; every field reads back, the progress
// through its 8-bit code (0.5 travels as 128 and reads as 128 / 255).
TEST_F(LobbyRaceView, ReadsBackWhatTheHostWrote)
{
    for (uint32_t racers : {0u, 2u, 8u}) {
        SCOPED_TRACE(racers);
        NetworkLobbyRaceState host = ViewOf(racers, 0.5f);
        Sent sent;
        Send(host, sent);
        EXPECT_EQ(sent.packet.GetBitSize(), 7 + 15 * racers);

        NetworkLobbyRaceState lobby;
        NetInPacket in = sent.Reader();
        ASSERT_TRUE(lobby.Read(&in));
        EXPECT_EQ(in.GetBitsLeft(), 0);
        EXPECT_EQ(lobby.IsDataAvailable(), racers != 0);
        EXPECT_EQ(lobby.m_uNumRacers, racers);
        EXPECT_EQ(lobby.m_uNumLaps, 3u);
        for (uint32_t i = 0; i < racers; ++i) {
            EXPECT_EQ(lobby.m_playerRacePos[i], racers - 1 - i);
            EXPECT_EQ(lobby.m_playerRaceLap[i], i % 4);
            EXPECT_EQ(lobby.m_playerRaceHuman[i], i % 2 == 0);
            EXPECT_EQ(lobby.m_playerRacePctCompressed[i], host.m_playerRacePctCompressed[i]);
            EXPECT_NEAR(lobby.m_playerRacePct[i], host.m_playerRacePct[i], 1.0f / 255.0f);
        }
    }
    NetworkLobbyRaceState host = ViewOf(1, 0.5f);
    Sent sent;
    Send(host, sent);
    EXPECT_EQ(host.m_playerRacePctCompressed[0], 128);
    NetworkLobbyRaceState lobby;
    NetInPacket in = sent.Reader();
    ASSERT_TRUE(lobby.Read(&in));
    EXPECT_EQ(lobby.m_playerRacePct[0], 128.0f / 255.0f);
}

// Positions answer the racer that holds them, or none.
TEST_F(LobbyRaceView, FindsTheRacerInAPosition)
{
    NetworkLobbyRaceState view = ViewOf(3, 0.0f);
    EXPECT_EQ(view.GetPlayerInPos(2), 0u);
    EXPECT_EQ(view.GetPlayerInPos(0), 2u);
    EXPECT_EQ(view.GetPlayerInPos(5), NetworkLobbyRaceState::kNoPlayer);
    EXPECT_EQ(view.GetPlayerPosFromIdx(1), 1u);
    EXPECT_EQ(view.GetPlayerPosFromIdx(8), NetworkLobbyRaceState::kNoPlayer);
}

// Nothing is counted or smoothed before a view; the first view's samples go
// in at time 0 and the smoothed progress waits for the second; from then
// on it follows the line through the last two views, with each view's
// correction fed in at 10 % a tick.
TEST_F(LobbyRaceView, SmoothsProgressFromTheSecondView)
{
    NetworkLobbyRaceState lobby;
    lobby.Update();
    EXPECT_FALSE(lobby.IsDataAvailable());
    EXPECT_EQ(lobby.m_uInterpTime, 0u);

    NetworkLobbyRaceState host = ViewOf(1, 0.2f);
    Sent first;
    Send(host, first);
    NetInPacket in = first.Reader();
    ASSERT_TRUE(lobby.Read(&in));
    const float p0 = lobby.m_playerRacePct[0];
    for (int tick = 0; tick < 10; ++tick)
        lobby.Update();
    EXPECT_EQ(lobby.m_uInterpTime, 10u);
    EXPECT_EQ(lobby.m_playerRacePctPred[0], 0.0f) << "one view is not enough";

    host.m_playerRacePct[0] = 0.4f;
    Sent second;
    Send(host, second);
    in = second.Reader();
    ASSERT_TRUE(lobby.Read(&in));
    const float p1 = lobby.m_playerRacePct[0];
    lobby.Update();
    // The line at tick 11, plus a tenth of the jump from the 0 shown before
    // the first view to its value.
    const float line = p1 + (p1 - p0) * 1.0f / 10.0f;
    EXPECT_NEAR(lobby.m_playerRacePctPred[0], line + 0.1f * p0, 1e-5f);

    // A full reset forgets the views and the samples.
    lobby.Reset(true);
    EXPECT_FALSE(lobby.IsDataAvailable());
    EXPECT_EQ(lobby.m_uNumInterps, 0u);
    EXPECT_EQ(lobby.m_playerRacePctPred[0], 0.0f);
}

// Two views between two ticks carry one sample time: the smoothed progress
// stays a number.
TEST_F(LobbyRaceView, TwoViewsInOneTickKeepTheProgressANumber)
{
    NetworkLobbyRaceState lobby;
    NetworkLobbyRaceState host = ViewOf(2, 0.3f);
    for (int view = 0; view < 2; ++view) {
        Sent sent;
        Send(host, sent);
        NetInPacket in = sent.Reader();
        ASSERT_TRUE(lobby.Read(&in));
    }
    for (int tick = 0; tick < 5; ++tick)
        lobby.Update();
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(std::isfinite(lobby.m_playerRacePctPred[i])) << i;
}

// A view announcing more than 8 racers, or cut short, is refused whole and
// counted; the view held stays.
TEST_F(LobbyRaceView, RefusesAViewOfMoreThanEightRacersOrCutShort)
{
    NetworkLobbyRaceState lobby;
    NetworkLobbyRaceState held = ViewOf(2, 0.25f);
    Sent good;
    Send(held, good);
    NetInPacket in = good.Reader();
    ASSERT_TRUE(lobby.Read(&in));

    NetSizedOutPacket<32> nine;
    nine.Write(9, 4);
    nine.Write(3, 3);
    for (int i = 0; i < 9; ++i)
        nine.Write(0x7FFF, 15);
    NetInPacket refused[] = {NetInPacket(nine.GetData(), nine.GetBitSize(), false),
                             NetInPacket(good.packet.GetData(), good.packet.GetBitSize() - 1, false)};
    for (NetInPacket& packet : refused)
        EXPECT_FALSE(lobby.Read(&packet));
    EXPECT_EQ(lobby.GetNumRefusedViews(), 2u);
    EXPECT_EQ(lobby.m_uNumRacers, 2u);
    EXPECT_EQ(lobby.m_uNumInterps, 1u);
    EXPECT_EQ(lobby.m_playerRacePos[0], 1u);
    EXPECT_EQ(lobby.m_playerRacePctCompressed[1], held.m_playerRacePctCompressed[1]);
}

} // namespace
