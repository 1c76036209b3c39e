#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../racer/RacerFixture.h"
#include "framework/GameTime.h"
#include "online/NetGameLogic.h"
#include "online/NetRacerServices.h"
#include "race/RaceTypes.h"
#include "racer/services/RacerNetServices.h"
#include "racer/services/RacerRaceServices.h"

namespace {

// The race the racers see: the test's racers, its game type and human count.
class ListedRace : public RacerRaceServices {
public:
    Racer* GetRacer(uint32_t index) const override
    {
        for (Racer* racer : racers)
            if (racer->m_uRacerID == index)
                return racer;
        return nullptr;
    }
    uint32_t GetNumActiveRacers() const override { return active; }
    uint32_t GetNumHumanRacers() const override { return humans; }
    int32_t GetGameType() const override { return gameType; }

    std::vector<Racer*> racers;
    uint32_t active = 0;
    uint32_t humans = 0;
    int32_t gameType = kGameType_Race;
};

class NetGameLogicTest : public RacerTest {
protected:
    NetGameLogicTest()
    {
        RacerRaceServices::Set(&race);
        InstallNetRacerServices();
        g_NetGameLogic.Reset(true);
    }
    ~NetGameLogicTest() override
    {
        g_NetGameLogic.Reset(true);
        RemoveNetRacerServices();
        RacerRaceServices::Set(nullptr);
    }

    // Racer `id` driven by a controller of `type`; traffic from id 8.
    Racer& Add(uint32_t id, ControlType_t type, bool traffic = false)
    {
        Racer& racer = Make(id);
        racer.m_pControl->m_eControlType = type;
        racer.m_bIsTraffic = traffic;
        race.racers.push_back(&racer);
        return racer;
    }

    ListedRace race;
};

// Who owns and who drives each racer. Outside the online race every racer
// is this console's; in it, with no match, none is. Driving: a local human
// or AI racer is driven here, a remote one is not, nor an AI racer hosted
// by a remote human; traffic racer 5 of a race with two humans follows the
// second human in index order.
TEST_F(NetGameLogicTest, OwnershipOfEachKindOfRacer)
{
    struct Case {
        const char* what;
        ControlType_t types[4]; // racers 0-3
        bool local[6];          // IsLocalControl of racers 0-3, traffic 5, and a missing racer
    };
    const Case cases[] = {
        {"all human", {kControlType_Human, kControlType_Human, kControlType_Human, kControlType_Human},
         {true, true, true, true, true, false}},
        {"second human remote", {kControlType_Human, kControlType_Ai, kControlType_Remote, kControlType_Ai},
         {true, false, false, false, false, false}},
        {"first human remote", {kControlType_Remote, kControlType_Ai, kControlType_Human, kControlType_Ai},
         {false, true, true, true, true, false}},
        {"humans second and last", {kControlType_Ai, kControlType_Remote, kControlType_Ai, kControlType_Human},
         {false, false, false, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        race.racers.clear();
        m_racers.clear();
        for (uint32_t id = 0; id < 4; ++id)
            Add(id, c.types[id]);
        Add(5, kControlType_Ai, true);
        race.active = 4;
        race.humans = 0;
        for (ControlType_t type : c.types)
            race.humans += type != kControlType_Ai;

        for (int32_t gameType : {kGameType_Race, kGameType_TimeTrial, kGameType_NetworkRace}) {
            race.gameType = gameType;
            for (int32_t id : {0, 1, 2, 3, 5})
                EXPECT_EQ(g_NetGameLogic.IsLocal(id), gameType != kGameType_NetworkRace) << gameType << " " << id;
            const int32_t ids[6] = {0, 1, 2, 3, 5, 4};
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(g_NetGameLogic.IsLocalControl(ids[i]), c.local[i]) << "racer " << ids[i];
        }
        EXPECT_FALSE(g_NetGameLogic.IsLocalControl(-1));
        EXPECT_FALSE(g_NetGameLogic.IsLocal(-1)) << "an online race";
        // The racers ask the same through their seam.
        EXPECT_EQ(race.racers[0]->IsLocalControl(), c.local[0]);
        EXPECT_EQ(race.racers[4]->IsLocalControl(), c.local[4]);
        EXPECT_EQ(race.racers[2]->GetIsNetworkRacer(), true);
    }
}

// A reset of a new game clears every flag and count and caps the logic
// steps per frame again; Init lets racer states go out.
TEST_F(NetGameLogicTest, ResetClearsTheFlagsAndCounts)
{
    NetGameLogic& logic = g_NetGameLogic;
    logic.Init();
    logic.m_bRacerInterpolationEnabled = true;
    logic.m_uTick = 2;
    logic.m_iNetworkTime = 600;
    logic.m_iSyncTime = 40;
    logic.m_fRaceStatePacketTimer = 0.5f;
    logic.m_uPingTimes[3] = 1234;
    logic.m_uPingTimeIndex = 4;
    logic.m_PeersAtStart[2] = NetId(8);
    GameTime::SetFrameRateUpdateLimited(false);
    EXPECT_TRUE(logic.m_bNetInitialised);
    EXPECT_TRUE(RacerNetServices::Get().IsRacerInterpolationEnabled());

    logic.Reset(false);
    EXPECT_TRUE(logic.m_bNetInitialised) << "kept by a reset of the same game";
    EXPECT_EQ(logic.m_PeersAtStart[2], NetId(8));
    EXPECT_FALSE(GameTime::ms_bFrameLimitEnabled);
    EXPECT_FALSE(logic.m_bRacerInterpolationEnabled);
    EXPECT_EQ(logic.m_uTick, 0);
    EXPECT_EQ(logic.m_iNetworkTime, 0);
    EXPECT_EQ(logic.m_iSyncTime, 0);
    EXPECT_EQ(logic.m_fRaceStatePacketTimer, 0.0f);
    EXPECT_EQ(logic.m_uPingTimes[3], 0u);
    EXPECT_EQ(logic.m_uPingTimeIndex, 0);

    logic.Reset(true);
    EXPECT_FALSE(logic.m_bNetInitialised);
    EXPECT_FALSE(logic.m_PeersAtStart[2].IsInitialised());
    EXPECT_TRUE(GameTime::ms_bFrameLimitEnabled);
    EXPECT_FALSE(logic.IsPlaying()) << "no match: the local answer, never set";
    GameTime::SetFrameRateUpdateLimited(true);
}

// The network step of a racer without records, or before the game logic
// starts, leaves its body and controller alone and takes the travel
// direction from its motion; with records it frees the ring's slots more
// than 30 records behind the newest.
TEST_F(NetGameLogicTest, TheNetworkStepWithoutRecordsLeavesTheRacerAlone)
{
    Racer& racer = Add(0, kControlType_Remote);
    racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.2f);
    racer.m_pControl->m_ControlData.m_pkfAccelerator.m_Data = 0.75f;
    for (uint32_t i = 0; i < Racer::kNumDataPackets; ++i)
        racer.m_DataPackets[i].time = static_cast<int32_t>(3 * (160 + i));

    for (bool initialised : {false, true}) {
        initialised ? g_NetGameLogic.Init() : g_NetGameLogic.Reset(true);
        for (int32_t newest : {-1, 0, 200}) {
            if (newest == 200 && initialised)
                continue; // below
            racer.m_iNewestPacket = newest;
            const KoVector3 position = racer.m_vPosition, velocity = racer.m_vLinearVelocity;
            const KoVector4 rotation = racer.m_qRotation.m_Quat;
            // The controller's record byte for byte (its packed values' tables included).
            const void* record = &racer.m_pControl->m_ControlData;
            uint8_t controls[sizeof(ControlData)];
            std::memcpy(controls, record, sizeof controls);
            racer.m_vTravelDirection = KoVector3(0.0f, 0.0f, 0.0f);
            racer.UpdateNetwork();
            EXPECT_EQ(racer.m_vPosition, position);
            EXPECT_EQ(racer.m_vLinearVelocity, velocity);
            EXPECT_EQ(racer.m_qRotation.m_Quat, rotation);
            EXPECT_EQ(std::memcmp(controls, record, sizeof controls), 0);
            EXPECT_EQ(racer.m_vTravelDirection, racer.m_pVehicle->CalculateWheelForceDirection());
            EXPECT_NEAR(racer.m_vTravelDirection.GetLength().v, 1.0f, 1e-4f);
            EXPECT_EQ(racer.m_DataPackets[0].time, 3 * 160) << "no slot freed";
        }
    }

    // A record numbered 200 (time 600) frees every slot up to time 510.
    racer.m_iNewestPacket = 200;
    racer.UpdateNetwork();
    for (const PacketBuffer& slot : racer.m_DataPackets) {
        const int32_t sent = 3 * (160 + static_cast<int32_t>(&slot - racer.m_DataPackets));
        EXPECT_EQ(slot.time, sent <= 510 ? -1 : sent) << sent;
    }
}

} // namespace
