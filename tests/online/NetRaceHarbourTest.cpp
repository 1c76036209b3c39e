#include <gtest/gtest.h>

#include <algorithm>

#include "RaceManagerHarbour.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "control/ControlGameServices.h"
#include "online/NetGameLogic.h"
#include "online/NetManagerRaceServices.h"
#include "online/NetRacerServices.h"
#include "online/racer/NetRacerRecord.h"
#include "race/handler/RaceNetServices.h"
#include "race/handler/RaceHandler.h"
#include "racer/RacerControlBase.h"
#include "resources/setup/GameSetup.h"
#include "vehicle/Vehicle.h"

namespace {

// The race manager's harbour race, with online play's answers to the
// racers installed as start-up installs them.
class NetRaceHarbour : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        InstallNetRacerServices();
        g_NetGameLogic.Reset(true);
    }
    void TearDown() override
    {
        RemoveNetRacerServices();
        RaceManagerHarbour::TearDown();
    }

    // The three-lap race of eight placed on the grid, racing.
    void PlaceRace()
    {
        Describe(kGameType_Race);
        Place();
        RaceHandler::SetInitialRaceState(static_cast<uint8_t>(kRacers));
        manager->ActivateRacers();
    }
};

// An offline race on the harbour: every racer is this console's and driven
// here; each step's network step leaves the racer's body alone while its
// travel direction follows its motion; and the lobby view built from the
// running race reads back equal.
TEST_F(NetRaceHarbour, AnOfflineRaceIsLocalAndItsLobbyViewReadsBack)
{
    PlaceRace();
    for (uint32_t id = 0; id < kRacers; ++id) {
        EXPECT_TRUE(g_NetGameLogic.IsLocal(static_cast<int32_t>(id))) << id;
        EXPECT_TRUE(g_NetGameLogic.IsLocalControl(static_cast<int32_t>(id))) << id;
        EXPECT_FALSE(manager->GetRacer(id)->GetIsNetworkRacer()) << id;
    }
    // Pushed off the grid, each racer turned its own way.
    for (uint32_t id = 0; id < kRacers; ++id) {
        Racer& racer = *manager->GetRacer(id);
        KoQuaternion turn;
        turn.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), 0.2f * static_cast<float>(id));
        racer.m_qRotation *= turn;
        racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.1f);
    }
    for (int step = 0; step < 100; ++step) {
        Step();
        if (step % 25 != 0)
            continue;
        for (uint32_t id = 0; id < kRacers; ++id) {
            Racer& racer = *manager->GetRacer(id);
            const KoVector3 position = racer.m_vPosition, velocity = racer.m_vLinearVelocity;
            const KoVector4 rotation = racer.m_qRotation.m_Quat;
            racer.m_vTravelDirection = KoVector3(0.0f, 0.0f, 0.0f);
            racer.UpdateNetwork();
            EXPECT_EQ(racer.m_vPosition, position) << id;
            EXPECT_EQ(racer.m_vLinearVelocity, velocity) << id;
            EXPECT_EQ(racer.m_qRotation.m_Quat, rotation) << id;
            EXPECT_EQ(racer.m_vTravelDirection, racer.m_pVehicle->CalculateWheelForceDirection()) << id;
            EXPECT_NEAR(racer.m_vTravelDirection.GetLength().v, 1.0f, 1e-3f) << id;
        }
    }

    NetworkLobbyRaceState& host = manager->m_netLobbyRaceState;
    host.BuildLobbyRaceState();
    ASSERT_EQ(host.m_uNumRacers, kRacers);
    EXPECT_EQ(host.m_uNumLaps, 3u);
    NetSizedOutPacket<32> sent;
    host.Write(&sent);
    EXPECT_EQ(sent.GetBitSize(), 127u);

    NetworkLobbyRaceState lobby;
    NetInPacket in(sent.GetData(), sent.GetBitSize(), false);
    ASSERT_TRUE(lobby.Read(&in));
    EXPECT_EQ(lobby.m_uNumRacers, host.m_uNumRacers);
    EXPECT_EQ(lobby.m_uNumLaps, host.m_uNumLaps);
    bool positions[kRacers] = {};
    for (uint32_t i = 0; i < kRacers; ++i) {
        EXPECT_EQ(lobby.m_playerRacePos[i], host.m_playerRacePos[i]) << i;
        EXPECT_EQ(lobby.m_playerRaceLap[i], host.m_playerRaceLap[i]) << i;
        EXPECT_EQ(lobby.m_playerRaceHuman[i], host.m_playerRaceHuman[i]) << i;
        EXPECT_EQ(lobby.m_playerRacePctCompressed[i], host.m_playerRacePctCompressed[i]) << i;
        // Progress travels clamped to 0..1: the grid lies behind the line.
        EXPECT_NEAR(lobby.m_playerRacePct[i], std::clamp(host.m_playerRacePct[i], 0.0f, 1.0f), 1.0f / 255.0f) << i;
        ASSERT_LT(lobby.m_playerRacePos[i], kRacers);
        positions[lobby.m_playerRacePos[i]] = true;
    }
    for (uint32_t p = 0; p < kRacers; ++p)
        EXPECT_TRUE(positions[p]) << "position " << p << " is held";

    // The game logic's reset empties the race manager's view and forgets
    // that a human left.
    manager->GetRacer(3)->m_bHumanLeftNetGame = true;
    g_NetGameLogic.Reset(true);
    EXPECT_FALSE(host.IsDataAvailable());
    EXPECT_FALSE(manager->GetRacer(3)->m_bHumanLeftNetGame);
    manager->CleanupRace(false);
}

// A racer's spin-out and flip-out travel as action events made by the
// race's factory and sent through its manager; the copy of a racer another
// console drives takes the action from the event, while a racer this
// console drives, which acted when it sent, is left alone. With a person
// here (racer 0) and one on another console (racer 5), computer player 2
// goes with the first person (2 mod 2 = 0) and is driven here.
TEST_F(NetRaceHarbour, ActionEventsActOnTheRacersOtherConsolesDrive)
{
    PlaceRace();
    manager->CreateObjectManager();
    manager->InitObjectManager();
    constexpr uint32_t kRemote = 5;
    manager->GetRacer(0)->m_pControl->m_eControlType = kControlType_Human;
    manager->GetRacer(kRemote)->m_pControl->m_eControlType = kControlType_Remote;
    const struct {
        uint32_t racer;
        Determinism::EventType action;
        RacerBody::CollisionType_t outcome;
    } cases[] = {{kRemote, Determinism::EVENT_RACER_ACTION_SPIN_OUT, RacerBody::kSpin},
                 {kRemote, Determinism::EVENT_RACER_ACTION_FLIP_OUT, RacerBody::kFlipOut},
                 {2, Determinism::EVENT_RACER_ACTION_SPIN_OUT, RacerBody::kNoCollision}};
    for (const auto& c : cases) {
        Racer& racer = *manager->GetRacer(c.racer);
        racer.m_eCollisionType = RacerBody::kNoCollision;
        racer.SendActionEvent(c.action);
        EXPECT_EQ(racer.m_eCollisionType, c.outcome) << "racer " << c.racer << ", event " << c.action;
    }
    manager->CleanupRace(false);
}

// The same with the network manager's answers to the race installed.
class NetRaceHarbourWithMatchServices : public NetRaceHarbour {
protected:
    void SetUp() override
    {
        NetRaceHarbour::SetUp();
        InstallNetManagerRaceServices();
    }
    void TearDown() override
    {
        RaceNetServices::Set(nullptr);
        GameSetup::SetNetworkRaceSeedHook(nullptr);
        NetRaceHarbour::TearDown();
    }
};

// The controls another console sent for its racer reach the racer's driver
// through the race: none before a record has come, then the steering,
// pedals, horn and stunt the sender's record carried, as packed.
TEST_F(NetRaceHarbourWithMatchServices, TheControlsARecordCarriedReachTheRemoteRacersDriver)
{
    PlaceRace();
    Racer& sender = *manager->GetRacer(0);
    Racer& remote = *manager->GetRacer(5);
    NetRacerRecord::Reset(remote);
    ControlGameServices::ReceivedControls got;
    EXPECT_FALSE(ControlGameServices::Get().GetReceivedControls(5, &got));

    ControlData& controls = sender.m_pControl->m_ControlData;
    controls.SetLeftRight(-0.5f);
    controls.SetUpDown(0.25f);
    controls.SetAccelerator(1.0f);
    controls.SetBrake(0.0f);
    controls.PressButton(ControlData::BUTTON_FIRE);
    controls.PressButton(ControlData::BUTTON_STUNT);
    constexpr int32_t kTimeWithControls = 9; // the controls travel in every third record
    NetSizedOutPacket<64> out;
    NetRacerRecord::CompressPacket(sender, kTimeWithControls, out);
    NetInPacket in(out.GetData(), out.GetBitSize(), false);
    NetRacerRecord::ReadPacket(remote, kTimeWithControls, in);
    ASSERT_TRUE(remote.m_PackedPacketHeader.mbHasControlData.m_Data);

    ASSERT_TRUE(ControlGameServices::Get().GetReceivedControls(5, &got));
    EXPECT_NEAR(got.leftRight, -0.5f, 0.07f);
    EXPECT_NEAR(got.upDown, 0.25f, 0.07f);
    EXPECT_NEAR(got.accelerator, 1.0f, 0.07f);
    EXPECT_NEAR(got.brake, 0.0f, 0.07f);
    EXPECT_TRUE(got.horn);
    EXPECT_TRUE(got.inStunt);
    EXPECT_FALSE(ControlGameServices::Get().GetReceivedControls(6, &got)) << "no record reached racer 6";
    manager->CleanupRace(false);
}

} // namespace
