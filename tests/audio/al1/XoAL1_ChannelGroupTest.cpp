/*
 * Checks how a channel group shares out a few reserved channels by priority, alone and through the
 * manager. The fixture gives the manager four channels and one group, and a request reaches that
 * group when it carries the hash of the group's name. The group answers from its slots, stealing
 * one if it must and reporting the loss through the callback stored with the slot. Without slots
 * it declines, and the manager finds a channel elsewhere. Slots must be created before the group
 * can serve anything, and they return to the manager when the group is destroyed.
 */
#include "audio/al1/XoAL1_ChannelGroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AudioManagerFixture.h"
#include "audio/al0/XoAL0_Error.h"
#include "audio/al0/XoAL0_Hash.h"

namespace {

class XoAL1_ChannelGroupTest : public AudioManagerFixture {
protected:
    XoAL1_ChannelGroupTest()
    {
        for (int i = 0; i < 4; ++i) {
            m_channels.push_back(std::make_unique<TestChannel>(("channel" + std::to_string(i)).c_str(), &m_manager));
            m_manager.AddChannel(m_channels.back().get());
        }
        m_manager.AddChannelGroup(&m_group);
    }

    std::vector<std::unique_ptr<TestChannel>> m_channels;
    // Declared after m_channels, so it is destroyed first, while the channels its slots point to
    // still exist.
    XoAL1_ChannelGroup m_group{"weapons", &m_manager};
};

// Shared by the whole process, so a test that reads it has to clear it first.
std::vector<int> s_stolen;
void Stolen(void* context) { s_stolen.push_back(*static_cast<int*>(context)); }

TEST_F(XoAL1_ChannelGroupTest, AHigherPriorityStealsTheLowestSlotAndTellsItsOwner)
{
    ASSERT_EQ(m_group.CreateSlots(2), 0u);
    s_stolen.clear();
    int owners[4] = {0, 1, 2, 3};
    const uint32_t hash = XoAL0_Hash_String("weapons");
    XoAL1_Channel* first = nullptr;
    XoAL1_Channel* second = nullptr;
    ASSERT_EQ(m_manager.AllocateChannel(first, Stolen, &owners[0], hash, 10), 0u);
    ASSERT_EQ(m_manager.AllocateChannel(second, Stolen, &owners[1], hash, 20), 0u);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    // Playing on the first slot's channel: it is stopped and freed for the thief.
    ASSERT_EQ(first->GetStatus(), XoAL1_ChannelStatus_Allocated);
    // Gives the channel data and a start, so that the theft has something to stop and detach.
    XoAL1_ChannelData data("data");
    uint8_t* buffer = static_cast<uint8_t*>(mem::memalign(32, 32));
    data.m_DataBuffer = buffer;
    data.m_DataSize = 32;
    first->Assign(&data, XoAL1_ChannelType_2D);
    first->Start();

    // A non-null start value proves that a refusal writes null to the output, since the return
    // value is still 0.
    XoAL1_Channel* refused = reinterpret_cast<XoAL1_Channel*>(1);
    EXPECT_EQ(m_manager.AllocateChannel(refused, Stolen, &owners[2], hash, 10), 0u);
    EXPECT_EQ(refused, nullptr) << "an equal priority steals nothing";
    EXPECT_TRUE(s_stolen.empty());

    XoAL1_Channel* thief = nullptr;
    // 11 beats only the slot held at 10, not the one at 20, so the first slot changes hands and
    // its callback receives owners[0].
    EXPECT_EQ(m_manager.AllocateChannel(thief, Stolen, &owners[3], hash, 11), 0u);
    EXPECT_EQ(thief, first);
    EXPECT_EQ(s_stolen, std::vector<int>{0});
    EXPECT_EQ(thief->GetStatus(), XoAL1_ChannelStatus_Allocated);
    EXPECT_EQ(thief->GetDataPtr(), nullptr);
    EXPECT_EQ(m_group.GetSlot(0).priority, 11);

    // Released slots are taken first, whatever their neighbours' priorities.
    EXPECT_EQ(m_manager.ReleaseChannel(second, hash), 0u);
    XoAL1_Channel* again = nullptr;
    EXPECT_EQ(m_manager.AllocateChannel(again, nullptr, nullptr, hash, 0), 0u);
    EXPECT_EQ(again, second);
    EXPECT_EQ(s_stolen.size(), 1u);
    EXPECT_EQ(m_group.ReleaseChannel(m_channels[3].get()), 1u) << "not one of the group's";

    XoAL1_Channel* tooHigh = nullptr;
    // 32768 is one more than a signed 16-bit integer can hold; the group refuses it and leaves the
    // output null.
    EXPECT_EQ(m_group.AllocateChannel(nullptr, nullptr, tooHigh, 32768), 1u);
    EXPECT_EQ(tooHigh, nullptr);
    mem::free(buffer);
}

TEST_F(XoAL1_ChannelGroupTest, AGroupWithoutSlotsLeavesTheRequestToTheRoundRobin)
{
    XoAL1_Channel* out = nullptr;
    EXPECT_EQ(m_group.AllocateChannel(nullptr, nullptr, out, 5), 1u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_manager.AllocateChannel(out, nullptr, nullptr, XoAL0_Hash_String("weapons"), 5), 0u);
    EXPECT_NE(out, nullptr);
}

TEST_F(XoAL1_ChannelGroupTest, SlotsTakeChannelsFromTheManagerAndGiveThemBack)
{
    // The failed request must not keep the channels it could have taken, so all four are still
    // Free afterwards.
    EXPECT_EQ(m_group.CreateSlots(5), 1u) << "only four channels";
    for (const auto& channel : m_channels)
        EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Free);
    {
        // The inner scope ends the group's life before the last loop looks at the channels.
        XoAL1_ChannelGroup group("small", &m_manager);
        ASSERT_EQ(group.CreateSlots(3), 0u);
        EXPECT_EQ(group.CreateSlots(1), 1u) << "once";
        XoAL1_Channel* last = nullptr;
        // Three of the four channels sit in slots, so one request without a group succeeds and the
        // next finds none.
        EXPECT_EQ(m_manager.AllocateChannel(last, nullptr, nullptr, 0, -1), 0u);
        EXPECT_EQ(m_manager.AllocateChannel(last, nullptr, nullptr, 0, -1), XoAL0_Error_NoAvailableChannels);
        // This channel was handed out by the manager and not held in a slot, so the group's
        // destructor would not free it.
        m_manager.ReleaseChannel(m_channels[3].get(), 0);
    }
    for (const auto& channel : m_channels)
        EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Free);
}

} // namespace
