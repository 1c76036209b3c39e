/*
 * Checks the audio manager's bookkeeping: handing out channels and streamers, looking items and
 * groups up, storing the listener, and what one Update runs and in which order. The test objects
 * are mostly locals that the manager gets by raw pointer, and many of them record the calls they
 * receive. Order is checked against a log those objects write, and text against what m_hooks
 * captured. m_hooks.Take() returns the text so far and drops it, so it is also called just before
 * a step whose output matters.
 */
#include "audio/al1/XoAL1_AudioManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AudioManagerFixture.h"
#include "audio/al0/XoAL0_Error.h"
#include "audio/al0/XoAL0_Hash.h"

namespace {

using XoAL1_AudioManagerTest = AudioManagerFixture;

TEST_F(XoAL1_AudioManagerTest, WithoutChannelsThereIsNoChannel)
{
    // A made-up non-null pointer that is compared but not dereferenced, so the null seen
    // afterwards must have been written by AllocateChannel.
    XoAL1_Channel* out = reinterpret_cast<XoAL1_Channel*>(1);
    EXPECT_EQ(m_manager.AllocateChannel(out, nullptr, nullptr, 0, -1), XoAL0_Error_NoAvailableChannels);
    EXPECT_EQ(out, nullptr);
}

TEST_F(XoAL1_AudioManagerTest, TheRoundRobinGoesOnAfterTheLastChannelHandedOut)
{
    std::vector<std::unique_ptr<TestChannel>> channels;
    for (int i = 0; i < 3; ++i) {
        channels.push_back(std::make_unique<TestChannel>(("c" + std::to_string(i)).c_str(), &m_manager));
        ASSERT_EQ(m_manager.AddChannel(channels.back().get()), 0u);
    }
    EXPECT_EQ(m_manager.AddChannel(channels[1].get()), 1u) << "one name, one channel";

    // All three channels are free at every request, so a search for the first free one would
    // return c0 six times. Moving on from the last one handed out gives c0, c1, c2, c0, c1, c2.
    std::vector<XoAL1_Channel*> handed;
    for (int i = 0; i < 6; ++i) {
        XoAL1_Channel* out = nullptr;
        ASSERT_EQ(m_manager.AllocateChannel(out, nullptr, nullptr, 0, -1), 0u);
        handed.push_back(out);
        // Given back at once: the next request must still move on.
        ASSERT_EQ(m_manager.ReleaseChannel(out, 0), 0u);
    }
    for (size_t i = 0; i < handed.size(); ++i)
        EXPECT_EQ(handed[i], channels[i % 3].get()) << i;

    TestChannel stranger("stranger", &m_manager);
    EXPECT_EQ(m_manager.ReleaseChannel(&stranger, 0), XoAL0_Error_ChannelNotFound);
    EXPECT_EQ(m_manager.ReleaseChannel(&stranger, XoAL0_Hash_String("no group")), XoAL0_Error_ChannelNotFound);
}

TEST_F(XoAL1_AudioManagerTest, UpdateItemsStaySortedWhateverTheOrderAdded)
{
    std::vector<std::unique_ptr<TestItem>> items;
    const char* names[] = {"music", "engine", "horn", "crowd", "skid", "wind"};
    for (const char* name : names)
        items.push_back(std::make_unique<TestItem>(name, &m_manager));
    // A repeated add also returns 0, so the result does not tell a new item from one already held;
    // the count in the dump below does.
    for (int pass = 0; pass < 2; ++pass) // the second pass adds duplicates
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            EXPECT_EQ(m_manager.AddUpdateItem(it->get()), 0u);
    // Another object under the name "horn" has the same hash. It must neither replace nor join the
    // first: the dump still counts 6 items and the lookup still returns the original.
    TestItem twin("horn", &m_manager);
    m_manager.AddUpdateItem(&twin);

    m_hooks.Take();
    m_manager.DumpLists();
    EXPECT_NE(m_hooks.Take().find("XoA: UpdateItems         16    6\n"), std::string::npos);
    for (const auto& item : items)
        EXPECT_EQ(m_manager.GetUpdateItem(item->GetHash()), item.get()) << item->GetHash();
    EXPECT_EQ(m_manager.GetUpdateItem(XoAL0_Hash_String("absent")), nullptr);
    // The lowest and highest 32-bit keys try both ends of the sorted list, where the search must
    // give null and not step outside.
    EXPECT_EQ(m_manager.GetUpdateItem(0), nullptr);
    EXPECT_EQ(m_manager.GetUpdateItem(0xFFFFFFFFu), nullptr);
}

TEST_F(XoAL1_AudioManagerTest, AFullRegistrySaysSoAndKeepsWhatItHas)
{
    XoAL1_AudioManager_Init tiny = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    TestManager manager;
    manager.Init(&tiny);
    TestItem a("a", &manager);
    TestItem b("b", &manager);
    manager.AddUpdateItem(&a);
    m_hooks.Take();
    manager.AddUpdateItem(&b);
    // The refused item is counted in the message: one held plus one offered makes num_items 2
    // against max_items 1.
    EXPECT_EQ(m_hooks.Take(),
              "XoAL0_List::insert_at - Failed to add item - list is full (num_items:2 max_items:1)\n");
    XoAL1_Group g1(1, &manager, XoAL1_GroupType_Sub);
    XoAL1_Group g2(2, &manager, XoAL1_GroupType_Sub);
    manager.AddSubGroup(&g1);
    manager.AddSubGroup(&g2);
    EXPECT_EQ(m_hooks.Take(),
              "XoAL0_List::add_bottom - Failed to add item - list is full (num_items:2 max_items:1)\n");
    EXPECT_EQ(manager.GetGroup(2), nullptr);
    EXPECT_EQ(manager.GetGroup(1), &g1);
    XoAL1_Channel* out = nullptr;
    EXPECT_EQ(manager.AllocateChannel(out, nullptr, nullptr, 0, -1), XoAL0_Error_NoAvailableChannels)
        << "a registry of no capacity holds nothing";
}

TEST_F(XoAL1_AudioManagerTest, TheListenerIsStoredSnappedAndMarksEveryChannel)
{
    TestChannel channel("channel", &m_manager);
    m_manager.AddChannel(&channel);
    // 0.00005 and -0.00002 are small enough to be stored as 0, which the exact comparison of
    // position relies on.
    EXPECT_EQ(m_manager.SetListener({0.00005f, 1.0f, -0.00002f}, {}, {0, 1, 0}, {0, 0, 1}), 0u);
    XoVector3 position, velocity, top, front;
    m_manager.GetListener(position, velocity, top, front);
    EXPECT_EQ(position, (XoVector3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(front, (XoVector3{0.0f, 0.0f, 1.0f}));

    // The mark shows as a platform call at the channel's next group update.
    XoAL1_ChannelData data("data");
    uint8_t* buffer = static_cast<uint8_t*>(mem::memalign(32, 32));
    data.m_DataBuffer = buffer;
    data.m_DataSize = 32;
    channel.Allocate();
    channel.Assign(&data, XoAL1_ChannelType_3D);
    channel.Start();
    // Taken after Start, so platform calls made while starting are left out. The listener was also
    // set before the channel was allocated, and that earlier mark must not cause a call at the
    // first update below.
    const int calls = channel.platformVolumeCalls;
    channel.UpdateGroupVolumes();
    EXPECT_EQ(channel.platformVolumeCalls, calls);
    m_manager.SetListener({0.0f, 2.0f, 0.0f}, {}, {0, 1, 0}, {0, 0, 1});
    channel.UpdateGroupVolumes();
    EXPECT_EQ(channel.platformVolumeCalls, calls + 1);
    m_manager.SetListener({0.0f, 2.0f, 0.0f}, {}, {0, 1, 0}, {0, 0, 1});
    channel.UpdateGroupVolumes();
    EXPECT_EQ(channel.platformVolumeCalls, calls + 1) << "no change, no mark";
    mem::free(buffer);
}

TEST_F(XoAL1_AudioManagerTest, SourcesArePlacedAroundTheListener)
{
    // Just m[15] has a value beforehand. The check at the end shows that the transform does not
    // write it, so a caller must not count on that element being set.
    float m[16];
    m[15] = 1.0f;
    // At (10, 0, 5) facing +x: right is -z.
    m_manager.CalculateViewTransform(m, {10, 0, 5}, {}, {0, 1, 0}, {1, 0, 0});
    struct Case {
        XoVector3 source;
        float leftRight, frontRear, distance, angle;
    };
    // Angles are in degrees, clockwise from straight ahead. Behind left: (7, 0, 8) less (10, 0, 5)
    // is (-3, 0, 3). Facing +x makes the front part -3, and right being -z makes the right part -3
    // as well. The distance is sqrt(18) = 4.2426, each share is -3 / 4.2426 = -0.7071, and the
    // angle is 180 + 45 = 225. A source straight above has no horizontal direction: both shares
    // are 0 and the angle is 90.
    const Case cases[] = {
        {{20, 0, 5}, 0.0f, 1.0f, 10.0f, 0.0f},          // ahead
        {{10, 0, -5}, 1.0f, 0.0f, 10.0f, 90.0f},        // right
        {{0, 0, 5}, 0.0f, -1.0f, 10.0f, 180.0f},        // behind
        {{7, 0, 8}, -0.70710678f, -0.70710678f, 4.2426407f, 225.0f}, // behind left
        {{10, 7, 5}, 0.0f, 0.0f, 7.0f, 90.0f},          // straight above
    };
    for (const Case& c : cases) {
        float lr = 9, fr = 9, distance = 9, angle = 9;
        EXPECT_EQ(m_manager.CalculateLRFRAndDistance(m, c.source, lr, fr, distance, angle), 0u);
        EXPECT_NEAR(lr, c.leftRight, 1e-5f) << c.source.x << "," << c.source.z;
        EXPECT_NEAR(fr, c.frontRear, 1e-5f) << c.source.x << "," << c.source.z;
        EXPECT_NEAR(distance, c.distance, 1e-4f);
        EXPECT_NEAR(angle, c.angle, 1e-2f) << c.source.x << "," << c.source.z;
    }
    EXPECT_FLOAT_EQ(m[15], 1.0f) << "left as it was";
    float unused = 0;
    // This form takes no matrix; the braces are an empty source position. The fixture's manager
    // answers with 1, while the Wii manager gives 0 once an Update has built its listener matrix.
    EXPECT_EQ(m_manager.CalculateLRFRAndDistance({}, unused, unused, unused, unused), 1u);
}

TEST_F(XoAL1_AudioManagerTest, AnUpdateRunsGroupsChannelsStreamersThenItems)
{
    std::vector<std::string> log;
    // Notes its turn and then runs the real group update. The log it refers to is declared before
    // the group and so outlives it.
    struct LoggedGroup : XoAL1_Group {
        LoggedGroup(uint32_t hash, XoAL1_AudioManager* manager, std::vector<std::string>& log)
            : XoAL1_Group(hash, manager, XoAL1_GroupType_Master), m_log(log)
        {
        }
        uint32_t Update(uint32_t ms) override
        {
            m_log.push_back("group");
            return XoAL1_Group::Update(ms);
        }
        std::vector<std::string>& m_log;
    };
    LoggedGroup group(1, &m_manager, log);
    TestChannel channel("channel", &m_manager, &log);
    TestStreamer streamer("streamer", &m_manager, &log);
    TestItem item("item", &m_manager, Hash_XoAL2_Sounder, &log);
    // Registered in the reverse of the expected order, so a matching log shows that Update sets
    // the sequence itself.
    m_manager.AddUpdateItem(&item);
    m_manager.AddStreamer(&streamer);
    m_manager.AddChannel(&channel);
    m_manager.AddMasterGroup(&group);

    EXPECT_EQ(m_manager.Update(16), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"group", "channel", "streamer", "item"}));
    EXPECT_EQ(m_manager.listenerUpdates, 1);

    // A platform listener that fails skips the mix and is the result.
    log.clear();
    m_manager.listenerResult = 5;
    EXPECT_EQ(m_manager.Update(16), 5u);
    EXPECT_EQ(log, std::vector<std::string>{"item"});
}

// An item that may fall dormant after its update and may wake another
// during it.
class SleepyItem : public TestItem {
public:
    SleepyItem(const char* name, XoAL1_AudioManager* manager, std::vector<std::string>& log)
        : TestItem(name, manager), name(name), m_log(log)
    {
    }
    // Dormancy is written last, so sleeps decides how the item leaves its own update. The other
    // item is woken before that, inside the walk, and again at every update while wakes is set.
    uint32_t Update(uint32_t /*elapsedMs*/) override
    {
        m_log.push_back(name);
        if (wakes != nullptr)
            wakes->WakeForUpdates();
        m_UpdateDormant = sleeps;
        return 0;
    }
    // Given work from outside, between frames.
    void Wake() { WakeForUpdates(); }
    const std::string name;
    bool sleeps = false;
    SleepyItem* wakes = nullptr;

private:
    std::vector<std::string>& m_log;
};

TEST_F(XoAL1_AudioManagerTest, DormantItemsArePassedByAndOneWokenLaterInTheWalkIsUpdatedTheSameFrame)
{
    std::vector<std::string> log;
    // Held through unique_ptr so that an item keeps its address when the vector grows or is
    // sorted; the manager and the references below point at the items themselves.
    std::vector<std::unique_ptr<SleepyItem>> items;
    for (const char* name : {"x", "y", "z"}) {
        items.push_back(std::make_unique<SleepyItem>(name, &m_manager, log));
        m_manager.AddUpdateItem(items.back().get());
    }
    // In the walk's order, which is by hash.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->GetHash() < b->GetHash(); });
    SleepyItem& first = *items[0];
    SleepyItem& middle = *items[1];
    SleepyItem& last = *items[2];
    const auto frame = [&] {
        log.clear();
        m_manager.Update(16);
        return log;
    };
    using Names = std::vector<std::string>;

    middle.sleeps = last.sleeps = true;
    EXPECT_EQ(frame(), (Names{first.name, middle.name, last.name}));
    EXPECT_EQ(frame(), (Names{first.name}));
    // Woken by an item before it, the last comes in its turn; woken by the
    // last, the middle one waits for the next frame, as it would in order.
    first.wakes = &last;
    last.wakes = &middle;
    EXPECT_EQ(frame(), (Names{first.name, last.name}));
    // Last woke middle at the end of the frame before, so middle now runs in its turn. First wakes
    // last again, and last wakes middle once more after middle has gone back to sleep. That
    // leftover wake is why middle still runs in the next frame with both links cleared.
    EXPECT_EQ(frame(), (Names{first.name, middle.name, last.name}));
    first.wakes = last.wakes = nullptr;
    EXPECT_EQ(frame(), (Names{first.name, middle.name})) << "woken by the last in the frame before";
    EXPECT_EQ(frame(), (Names{first.name}));
    EXPECT_TRUE(middle.IsUpdateDormant() && last.IsUpdateDormant());
}

// The walk remembers where it found items awake; a later frame still
// updates, in order, every item woken since (between frames or by an earlier
// item's update) and every item added, and no item that sleeps.
TEST_F(XoAL1_AudioManagerTest, TheWalkFindsEveryItemWokenOrAddedSinceTheFramesBefore)
{
    std::vector<std::string> log;
    std::vector<std::unique_ptr<SleepyItem>> items;
    const auto add = [&](const char* name) {
        items.push_back(std::make_unique<SleepyItem>(name, &m_manager, log));
        m_manager.AddUpdateItem(items.back().get());
        return items.back().get();
    };
    for (const char* name : {"x", "y", "z"})
        add(name)->sleeps = true;
    // Kept apart from items, which grows again further down and would then no longer be in the
    // walk's order.
    std::vector<SleepyItem*> order; // the walk's, by hash
    for (const auto& item : items)
        order.push_back(item.get());
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->GetHash() < b->GetHash(); });
    SleepyItem& first = *order[0];
    SleepyItem& middle = *order[1];
    SleepyItem& last = *order[2];
    first.sleeps = false;
    const auto frame = [&] {
        log.clear();
        m_manager.Update(16);
        return log;
    };
    using Names = std::vector<std::string>;

    ASSERT_EQ(frame(), (Names{first.name, middle.name, last.name}));
    ASSERT_EQ(frame(), (Names{first.name}));
    last.Wake();
    EXPECT_EQ(frame(), (Names{first.name, last.name})) << "woken between frames";
    EXPECT_EQ(frame(), (Names{first.name}));
    // Middle is asleep when this frame starts, so a list of awake items fixed at the start of the
    // frame would leave it out.
    first.wakes = &middle;
    EXPECT_EQ(frame(), (Names{first.name, middle.name})) << "woken by an earlier item's update";
    first.wakes = nullptr;
    EXPECT_EQ(frame(), (Names{first.name}));

    // An item placed before the others moves their places on.
    std::string early;
    // Tries "a", "b" and so on until a name hashes below first. Neither x, y nor z can be picked,
    // since first has the lowest hash of the three, so the name is a new one.
    for (char c = 'a'; early.empty(); ++c) {
        const std::string name(1, c);
        if (XoAL0_Hash_String(name.c_str()) < first.GetHash())
            early = name;
    }
    // The new item takes place 0 and moves first, middle and last from places 0, 1, 2 to 1, 2, 3.
    // The frames below check that first is still found there, and that middle is found at its new
    // place when woken.
    SleepyItem* added = add(early.c_str());
    added->sleeps = true;
    EXPECT_EQ(frame(), (Names{added->name, first.name})) << "added";
    EXPECT_EQ(frame(), (Names{first.name}));
    // Woken between frames after the walk last found it asleep.
    middle.Wake();
    EXPECT_EQ(frame(), (Names{first.name, middle.name})) << "woken again";
    EXPECT_EQ(frame(), (Names{first.name}));
}

TEST_F(XoAL1_AudioManagerTest, StreamersAreHandedOutAndFreedLaterWhenTheyCanBe)
{
    TestStreamer a("a", &m_manager);
    TestStreamer b("b", &m_manager);
    EXPECT_EQ(m_manager.AddStreamer(nullptr), 1u);
    m_manager.AddStreamer(&a);
    m_manager.AddStreamer(&b);
    EXPECT_EQ(m_manager.AddStreamer(&a), 1u);
    XoAL1_Streamer* out = nullptr;
    EXPECT_EQ(m_manager.AllocateStreamer(out), 0u);
    EXPECT_EQ(out, &a);
    EXPECT_EQ(m_manager.AllocateStreamer(out), 0u);
    EXPECT_EQ(out, &b);
    // With both streamers out the request fails and out keeps its old value, unlike
    // AllocateChannel, which sets it to null. A caller must go by the result.
    EXPECT_EQ(m_manager.AllocateStreamer(out), XoAL0_Error_NoAvailableStreamers);
    EXPECT_EQ(out, &b) << "untouched";
    EXPECT_FALSE(m_manager.AreAllStreamersFree());

    // The delayed list is tried again at each Update: b is freed in the first, while a stays
    // Allocated until it is releasable and is freed in the second without being added again.
    a.releasable = false;
    m_manager.AddDelayedFreeStreamer(&a);
    m_manager.AddDelayedFreeStreamer(&b);
    m_manager.Update(16);
    EXPECT_EQ(a.GetStatus(), XoAL1_StreamerStatus_Allocated);
    EXPECT_EQ(b.GetStatus(), XoAL1_StreamerStatus_Free);
    a.releasable = true;
    m_manager.Update(16);
    EXPECT_TRUE(m_manager.AreAllStreamersFree());

    TestStreamer stranger("stranger", &m_manager);
    EXPECT_EQ(m_manager.ReleaseStreamer(&stranger), XoAL0_Error_StreamerNotFound);
    EXPECT_EQ(m_manager.ReleaseStreamer(&a), XoAL0_Error_StreamerIsAlreadyDeallocated);
}

TEST_F(XoAL1_AudioManagerTest, GroupsConnectAndDuckByName)
{
    XoAL1_Group master(XoAL0_Hash_String("Master"), &m_manager, XoAL1_GroupType_Master);
    XoAL1_Group music(XoAL0_Hash_String("Music"), &m_manager, XoAL1_GroupType_Master);
    XoAL1_Group speech(XoAL0_Hash_String("Speech"), &m_manager, XoAL1_GroupType_Sub);
    XoAL1_Group voices(XoAL0_Hash_String("Voices"), &m_manager, XoAL1_GroupType_Sub);
    m_manager.AddMasterGroup(&master);
    m_manager.AddMasterGroup(&music);
    m_manager.AddSubGroup(&speech);
    m_manager.AddSubGroup(&voices);

    // The child comes first and the parent second. Each form looks a name up among groups of the
    // kind it expects, so the two refusals below fail on lookup: neither master nor music is a sub
    // group.
    EXPECT_EQ(m_manager.ConnectMasterToMaster(music.GetHash(), master.GetHash()), 0u);
    EXPECT_EQ(m_manager.ConnectSubToSub(voices.GetHash(), speech.GetHash()), 0u);
    EXPECT_EQ(m_manager.ConnectSubToMaster(speech.GetHash(), master.GetHash()), 0u);
    EXPECT_EQ(m_manager.ConnectSubToMaster(master.GetHash(), speech.GetHash()), XoAL0_Error_ItemNotFound);
    EXPECT_EQ(m_manager.ConnectSubToSub(voices.GetHash(), music.GetHash()), XoAL0_Error_ItemNotFound);
    EXPECT_EQ(music.GetParentGroup(), &master);
    EXPECT_EQ(voices.GetParentGroup(), &speech);
    EXPECT_EQ(speech.GetParentGroup(), &master);
    EXPECT_EQ(m_manager.GetGroup(XoAL0_Hash_String("#40CE3F41")), nullptr);

    const XoAL1_GroupDuckInfo ducks[] = {
        {music.GetHash(), 3000},
        {XoAL0_Hash_String("Missing"), 100},
        {voices.GetHash(), 600},
    };
    // The missing middle name makes the result ItemNotFound, but the entries on both sides of it
    // still take effect. The error does not mean that nothing was ducked.
    EXPECT_EQ(m_manager.DuckGroups(ducks, 3, 0, false), XoAL0_Error_ItemNotFound);
    EXPECT_EQ(music.GetDuckVolume(), 3000);
    EXPECT_EQ(voices.GetDuckVolume(), 600) << "the loop goes on past a missing name";
    EXPECT_EQ(m_manager.DuckGroups(ducks, 1, 0, true), 0u);
    EXPECT_EQ(music.GetDuckVolume(), 0);
    m_manager.ResetAllDucking();
    EXPECT_EQ(voices.GetDuckVolume(), 0);
    EXPECT_EQ(m_manager.DuckGroups(nullptr, 3, 0, false), 0u);
}

TEST_F(XoAL1_AudioManagerTest, InstancingMakesTheItemItsOwnParentThenCopies)
{
    TestItem item("event", &m_manager);
    TestItem copy("event_1", &m_manager);
    item.copy = &copy;
    m_manager.AddUpdateItem(&item);
    EXPECT_EQ(m_manager.InstanceEvent(XoAL0_Hash_String("absent")), 0u);
    EXPECT_EQ(m_manager.InstanceEvent(item.GetHash()), item.GetHash());
    EXPECT_EQ(item.GetInstancingParent(), &item);
    EXPECT_EQ(m_manager.InstanceEvent(item.GetHash()), copy.GetHash());
    EXPECT_EQ(copy.GetInstancingParent(), &item);
    EXPECT_EQ(item.duplicates, std::vector<uint16_t>{1});
    // With no copy to give, the request returns 0, as for an unknown name. The duplicate was still
    // asked for with number 2, so the numbers go up with the attempts and not with the copies
    // made.
    item.copy = nullptr;
    EXPECT_EQ(m_manager.InstanceEvent(item.GetHash()), 0u);
    EXPECT_EQ(item.duplicates, (std::vector<uint16_t>{1, 2}));

    TestItem single("single", &m_manager);
    single.instanceChildren = 0;
    m_manager.AddUpdateItem(&single);
    EXPECT_EQ(m_manager.InstanceEvent(single.GetHash()), 0u);

    // The first word of a record is what is matched: 0xABCD is found there, and the 7 in the
    // second word is not taken for an event.
    uint32_t record[2] = {0xABCD, 7};
    m_manager.GetInstanceList().add_bottom(record);
    EXPECT_EQ(m_manager.DoesEventExist(0xABCD), 1u);
    EXPECT_EQ(m_manager.DoesEventExist(7), 0u);
}

TEST_F(XoAL1_AudioManagerTest, PauseAndResumeAllReachOnlySoundersAndLeavePreBufferedStreams)
{
    TestItem sounder("sounder", &m_manager, Hash_XoAL2_Sounder);
    TestItem group("group", &m_manager, Hash_XoAL2_SounderGroup);
    TestItem waiting("waiting", &m_manager, Hash_XoAL2_Sounder);
    TestItem other("other", &m_manager, Hash_XoAL1_PlaybackItem);
    // PauseAll reaches this item but ResumeAll passes it by. The item of the other type gets
    // neither, though StopAllItems does stop it.
    waiting.preBuffered = true;
    for (TestItem* item : {&sounder, &group, &waiting, &other})
        m_manager.AddUpdateItem(item);
    m_manager.PauseAll();
    m_manager.ResumeAll();
    EXPECT_EQ(sounder.pauses + sounder.resumes, 2);
    EXPECT_EQ(group.pauses + group.resumes, 2);
    EXPECT_EQ(waiting.pauses, 1);
    EXPECT_EQ(waiting.resumes, 0);
    EXPECT_EQ(other.pauses + other.resumes, 0);
    m_manager.StopAllItems();
    EXPECT_EQ(other.stops, 1);
}

} // namespace

namespace {

TEST_F(XoAL1_AudioManagerTest, TheDebugDisplaysShowStatesAndLevels)
{
    TestChannel free("free", &m_manager);
    TestChannel held("held", &m_manager);
    TestStreamer streamer("streamer", &m_manager);
    m_manager.AddChannel(&free);
    m_manager.AddChannel(&held);
    m_manager.AddStreamer(&streamer);
    held.Allocate();
    streamer.Allocate();
    m_manager.OutputChannelStreamerStats();
    // The dash is the free channel and a the allocated one, in the order they were added. The six
    // N fill the places that have no channel.
    EXPECT_EQ(m_hooks.screen, (std::vector<std::string>{"14,0:STRM:a", "14,1:CHAN:-aNNNNNN"}));

    XoAL1_Group quiet(1, &m_manager, XoAL1_GroupType_Master);
    XoAL1_Group silent(2, &m_manager, XoAL1_GroupType_Sub);
    quiet.SetVolume(1250);
    silent.SetMute(true);
    silent.SetVolume(30000);
    m_manager.AddMasterGroup(&quiet);
    m_manager.AddSubGroup(&silent);
    m_hooks.screen.clear();
    m_manager.SetDebugDisplays(false, true, false);
    m_manager.Update(16);
    ASSERT_EQ(m_hooks.screen.size(), 3u);
    EXPECT_EQ(m_hooks.screen[0], "29,5:0     6     12    18    24    30    36    42    48");
    // The mark for 1250 falls 12 places along the bar, under the ruler's 12. The second group
    // reads 10000 although 30000 was set, and its mark stops at the last place, 48.
    EXPECT_EQ(m_hooks.screen[1], "0,6:00: V:1250|     |     O     |     |     |     |     |     |");
    EXPECT_EQ(m_hooks.screen[2], "0,7:00: V:10000|     |     |     |     |     |     |     |     O") << "the mark stays on the bar";
}

} // namespace
