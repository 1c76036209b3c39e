#include <gtest/gtest.h>

#include <vector>

#include "../resources/TestDisc.h"
#include "RecordingPlatform.h"
#include "app/KoApplication.h"
#include "foundation/DebugTTY.h"
#include "framework/MessageManager.h"
#include "framework/MessageReceiver.h"

namespace {

class Inbox : public MessageReceiver {
public:
    void OnMsg(Message* msg) override { m_received.push_back(msg->m_eType); }
    std::vector<MsgID> m_received;
};

// The application starts the bus, delivers once per logic step of the race
// (none while paused), and shuts it down after its loop.
TEST(ApplicationMessageBus, StartedSteppedAndShutDownByTheApplication)
{
    const uint32_t savedTTY = g_activeTTYOutputTypes;
    TestDisc disc; // a disc in the drive, so the start-up loads find no file rather than no disc
    GameTimeScope clock;
    RecordingPlatform platform;
    KoApplication app(platform);
    app.Initialise();
    platform.Update(); // the first measurement: no time step yet

    Inbox inbox;
    ASSERT_NE(MessageManager::Send(MSG_RESPOT, nullptr, &inbox, 0, 1), nullptr);
    platform.Advance(20); // one logic step
    app.Update();
    EXPECT_TRUE(inbox.m_received.empty());
    platform.Advance(40); // two steps: the message is due at the first
    app.Update();
    EXPECT_EQ(inbox.m_received, std::vector<MsgID>{MSG_RESPOT});
    EXPECT_EQ(MessageManager::s_uiCurrentFrame, 3u);

    GameTime::ms_bPausedGame = true;
    MessageManager::Send(MSG_RESTART, nullptr, &inbox, 0, 0);
    platform.Advance(20);
    app.Update();
    EXPECT_EQ(inbox.m_received.size(), 1u); // the race step, bus included, waits
    GameTime::ms_bPausedGame = false;
    platform.Advance(20);
    app.Update();
    EXPECT_EQ(inbox.m_received.back(), MSG_RESTART);

    platform.finishAfterUpdates = 1;
    app.Run();
    EXPECT_EQ(MessageManager::s_pMessageHeap, nullptr);
    EXPECT_EQ(MessageManager::Send(MSG_RESPOT, nullptr, &inbox, 0, 0), nullptr);
    g_activeTTYOutputTypes = savedTTY;
}

} // namespace
