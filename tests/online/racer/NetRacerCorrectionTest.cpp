// A remote racer's step in an online race: following the prediction, handing
// a silent racer to the AI and back, freeing old records.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "online/NetGameLogic.h"
#include "online/NetRacerServices.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"

namespace {

// A controller in the network control state (or not), keeping what it is sent.
class NetworkControl : public RacerControlBase {
public:
    // OnMsg only records a switch message and leaves the state alone, so a test flips network by
    // hand to play the switch.
    StateID GetCurrentStateID() const override { return network ? STATE_Control_Network : STATE_Undefined; }
    void OnMsg(Message* message) override { received.push_back(message->m_eType); }
    bool network = true;
    std::vector<MsgID> received;
};

class RacerCorrection : public ::testing::Test {
protected:
    RacerCorrection()
    {
        InstallNetRacerServices();
        MessageManager::Init();
        g_NetGameLogic.Reset(true);
        g_NetGameLogic.Init();
        g_NetGameLogic.m_bRacerInterpolationEnabled = true;
        racer->m_pControl = control;
        racer->m_vPosition = KoVector3(0.0f, 0.0f, 0.0f);
        racer->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        racer->m_qRotation = KoQuaternionConstants::g_IDENTITY;
    }
    ~RacerCorrection() override
    {
        // Members are destroyed after this body has run, so the racer is released by hand while
        // the message manager and the installed services still exist.
        racer.reset();
        MessageManager::Shutdown();
        g_NetGameLogic.Reset(true);
        RemoveNetRacerServices();
    }

    // Samples saying the racer stands at `at`, the newest at `time`; the
    // interpolator's own smoothing of the jump to them has settled.
    void Heard(const KoVector3& at, int32_t time)
    {
        racer->m_InterpolatePosition.Reset();
        racer->m_InterpolateOrientation.Reset();
        racer->m_iNumPhysicsUpdates = 0;
        // Four samples, three time units apart: for time 300 they are 291, 294, 297 and 300. One
        // would not do, since a racer with a single sample is not moved.
        for (int32_t t = time - 9; t <= time; t += 3) {
            racer->m_InterpolatePosition.PushBackPosition(static_cast<uint32_t>(t), at);
            racer->m_InterpolateOrientation.PushBack(static_cast<uint32_t>(t), KoQuaternionConstants::g_IDENTITY);
            ++racer->m_iNumPhysicsUpdates;
        }
        // Evaluating again and again at one fixed time uses up the smoothing, so that the movement
        // a test measures is the correction made by UpdateNetwork alone.
        for (int settle = 0; settle < 200; ++settle)
            racer->m_InterpolatePosition.EvaluatePosition(static_cast<uint32_t>(time), true);
        // Records are numbered by time divided by three, so time 300 is record 100.
        racer->m_iNewestPacket = time / 3;
        racer->m_iLastPacketTime = time;
        g_NetGameLogic.m_iNetworkTime = time;
    }

    void Step()
    {
        racer->UpdateNetwork();
        MessageManager::Update();
        MessageManager::Update();
    }

    NetworkControl* control = new NetworkControl;
    std::unique_ptr<Racer> racer = std::make_unique<Racer>();
};

TEST_F(RacerCorrection, ALargeGapSnapsAndASmallOneBlendsByATenth)
{
    // The limit between the two behaviours lies between these gaps: 30.5 is closed in one step,
    // while 20 moves the body by 20 * 0.1 = 2.
    const struct {
        float gap, moved;
    } cases[] = {{30.5f, 30.5f}, {20.0f, 2.0f}};
    for (const auto& c : cases) {
        racer->m_vPosition = KoVector3(0.0f, 0.0f, 0.0f);
        Heard(KoVector3(c.gap, 0.0f, 0.0f), 300);
        Step();
        EXPECT_NEAR(racer->m_vPosition.x, c.moved, 0.01f) << c.gap;
    }
}

TEST_F(RacerCorrection, WithoutInterpolationOrWithOneSampleTheBodyStays)
{
    g_NetGameLogic.m_bRacerInterpolationEnabled = false;
    Heard(KoVector3(20.0f, 0.0f, 0.0f), 300);
    Step();
    EXPECT_EQ(racer->m_vPosition.x, 0.0f);
    EXPECT_NE(racer->m_pCurrentPrediction, nullptr) << "the prediction is still made";

    g_NetGameLogic.m_bRacerInterpolationEnabled = true;
    // Heard pushes four samples, so a racer with just one is filled by hand.
    auto single = std::make_unique<Racer>();
    single->m_pControl = new NetworkControl;
    single->m_vPosition = KoVector3(0.0f, 0.0f, 0.0f);
    single->m_InterpolatePosition.PushBackPosition(300, KoVector3(20.0f, 0.0f, 0.0f));
    single->m_InterpolateOrientation.PushBack(300, KoQuaternionConstants::g_IDENTITY);
    single->m_iNumPhysicsUpdates = 1;
    single->m_iNewestPacket = 100;
    single->m_iLastPacketTime = 300;
    single->UpdateNetwork();
    EXPECT_EQ(single->m_vPosition.x, 0.0f);
}

TEST_F(RacerCorrection, ASilentRacerGoesToTheAIAndComesBackWhenHeard)
{
    Heard(KoVector3(0.0f, 0.0f, 0.0f), 883);
    // The racer has been silent for 1000 - 883 = 117, and m_iOutOfSyncTime is three times that:
    // 351, enough to hand it over.
    g_NetGameLogic.m_iNetworkTime = 1000;
    Step();
    EXPECT_EQ(racer->m_iOutOfSyncTime, 351);
    ASSERT_EQ(control->received.size(), 1u);
    EXPECT_EQ(control->received[0], MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL);

    control->network = false;
    // One unit less of silence, 116 * 3 = 348, already brings the racer back, so the limit lies
    // between 348 and 351. The list is not cleared between the steps, hence two messages.
    racer->m_iLastPacketTime = 884;
    Step();
    EXPECT_EQ(racer->m_iOutOfSyncTime, 348);
    ASSERT_EQ(control->received.size(), 2u);
    EXPECT_EQ(control->received[1], MSG_SWITCH_AI_CONTROL_TO_NETWORK);
}

TEST_F(RacerCorrection, SlotsThirtyRecordsBehindTheNewestAreFreed)
{
    for (uint32_t i = 0; i < Racer::kNumDataPackets; ++i)
        racer->m_DataPackets[i].time = static_cast<int32_t>(480 + 3 * i);
    // Heard leaves m_DataPackets as filled above and makes 600 / 3 = 200 the newest record. Thirty
    // behind it is record 170, time 510, so a slot at exactly 510 must be freed too.
    Heard(KoVector3(0.0f, 0.0f, 0.0f), 600);
    Step();
    for (const PacketBuffer& slot : racer->m_DataPackets)
        EXPECT_TRUE(slot.time == -1 || slot.time > 510) << slot.time;
}

} // namespace
