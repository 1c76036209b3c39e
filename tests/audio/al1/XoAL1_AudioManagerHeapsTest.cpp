/*
 * Follows the manager's heaps through their stages. Allocations come from the global heaps until
 * LockGlobalHeap, which gives the remaining space to the game heaps; SplitGameHeap can then divide
 * those into sub heaps. Calls made at the wrong stage return 1. Clearing a heap also has to take
 * the objects in it out of the manager's registries, after waiting a limited time for streamers to
 * stop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioManagerFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Heap.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

namespace {

using XoAL1_AudioManagerHeapsTest = AudioManagerFixture;

XoAL0_Heap* Heap(const char* name) { return XoAL0_HeapManager::GetHeap(XoAL0_Hash_String(name)); }

TEST_F(XoAL1_AudioManagerHeapsTest, TheGlobalHeapsServeFirstAndHandTheirRestToTheGameHeaps)
{
    ASSERT_EQ(InitHeaps(), 0u);
    EXPECT_EQ(InitHeaps(), 1u) << "once";
    ASSERT_NE(Heap("DataSubHeap_01"), nullptr);
    ASSERT_NE(Heap("SRAMSubHeap_00"), nullptr);
    EXPECT_EQ(XoAL0_HeapManager::GetPoolAHeap(), Heap("DataGlobalHeap"));
    EXPECT_EQ(XoAL0_HeapManager::GetPoolBHeap(), Heap("SRAMGlobalHeap"));
    EXPECT_TRUE(XoAL0_HeapManager::IsActive());

    // The arguments after new choose pool A, so the object lands in whichever heap serves that
    // pool at the moment, here the global one.
    TestItem* permanent = new (1, XoAllocationPool_A, 4) TestItem("permanent", &m_manager);
    ASSERT_NE(permanent, nullptr);
    XoAL0_Allocate(1000, 1, XoAllocationPool_B, 4);
    EXPECT_EQ(m_manager.LockGameHeap(), 1u) << "the wrong stage";
    EXPECT_EQ(m_manager.SplitGameHeap(1), 1u) << "the global heap is not locked yet";
    ASSERT_EQ(m_manager.LockGlobalHeap(), 0u);
    EXPECT_EQ(m_manager.LockGlobalHeap(), 1u);
    EXPECT_EQ(XoAL0_HeapManager::GetPoolAHeap(), Heap("DataGameHeap__"));
    EXPECT_EQ(Heap("SRAMGameHeap__")->GetTotalSize(), Heap("SRAMGlobalHeap")->GetFreeSize());
    // The 1000 bytes taken above stay with the global heap, so the game heap gets 65536 - 1000 =
    // 64536.
    EXPECT_EQ(Heap("SRAMGameHeap__")->GetTotalSize(), kSRAMSize - 1000u);
    // The game heap starts exactly where the global heap stopped, with no gap between them.
    EXPECT_EQ(XoAL0_Allocate(4, 1, XoAllocationPool_A, 4), Heap("DataGlobalHeap")->GetNextAddress());

    EXPECT_EQ(m_manager.LockGameHeap(), 0u);
    EXPECT_EQ(m_manager.LockGameHeap(), 1u);
    EXPECT_EQ(m_manager.UnlockGameHeap(), 0u);
    EXPECT_EQ(m_manager.UnlockGameHeap(), 1u);
}

TEST_F(XoAL1_AudioManagerHeapsTest, ClearingTheGameHeapDestroysOnlyWhatLivesThere)
{
    ASSERT_EQ(InitHeaps(), 0u);
    std::vector<std::string> updated;
    TestItem* permanent =
        new (1, XoAllocationPool_A, 4) TestItem("permanent", &m_manager, Hash_XoAL2_Sounder, &updated);
    m_manager.AddUpdateItem(permanent);
    // This call is the dividing line: the item allocated before it survives ClearGameHeap, and
    // what is allocated after it does not.
    m_manager.LockGlobalHeap();
    TestItem* level = new (1, XoAllocationPool_A, 4) TestItem("level", &m_manager, Hash_XoAL2_Sounder, &updated);
    XoAL1_ChannelData* data = new (1, XoAllocationPool_A, 4) XoAL1_ChannelData("data");
    m_manager.AddUpdateItem(level);
    m_manager.AddChannelDataItem(data);
    XoAL1_AudioBank* bank = new (XoAL0_Allocate(sizeof(XoAL1_AudioBank), 1, XoAllocationPool_A, 4)) XoAL1_AudioBank{};
    m_manager.AddAudioBank(bank);

    // Frames whose walk remembers where the two items are.
    m_manager.Update(16);
    m_manager.Update(16);
    // Two frames with two items each make four entries, which proves both were being updated
    // before the clear.
    ASSERT_EQ(updated.size(), 4u);

    TestItem::s_destroyed = 0;
    const uint32_t used = Heap("DataGameHeap__")->GetUsedSize();
    ASSERT_GT(used, 0u);
    // The cleared memory is not to be read again (the sanitizer build says so).
    const uint32_t levelHash = level->GetHash();
    EXPECT_EQ(m_manager.ClearGameHeap(), 0u);
    updated.clear();
    m_manager.Update(16);
    EXPECT_EQ(updated.size(), 1u) << "only the item that stays";
    // The count covers TestItem alone, so 1 means that level was destroyed and permanent was not.
    EXPECT_EQ(TestItem::s_destroyed, 1);
    EXPECT_EQ(m_manager.GetUpdateItem(levelHash), nullptr);
    EXPECT_EQ(m_manager.GetUpdateItem(permanent->GetHash()), permanent);
    EXPECT_EQ(m_manager.GetChannelDataItem(XoAL0_Hash_String("data")), nullptr);
    EXPECT_EQ(Heap("DataGameHeap__")->GetUsedSize(), 0u);
    // The test never locked this heap, so clearing it leaves it locked, and it has to be unlocked
    // before it is used again.
    EXPECT_TRUE(Heap("DataGameHeap__")->IsLocked());
    m_hooks.Take();
    m_manager.DumpLists();
    // The bank registry is checked through its line in the dump, where the last figure must have
    // gone back to 0.
    EXPECT_NE(m_hooks.Take().find("XoA: AudioBanks           4    0\n"), std::string::npos);
}

TEST_F(XoAL1_AudioManagerHeapsTest, AStreamerThatNeverStopsIsForcedAfterFourSeconds)
{
    // The virtual clock lets the four seconds pass without a real wait.
    host_clock::SetMode(host_clock::Mode::Virtual);
    VIInit();
    ASSERT_EQ(InitHeaps(), 0u);
    m_manager.LockGlobalHeap();
    TestStreamer streamer("stuck", &m_manager);
    m_manager.AddStreamer(&streamer);
    XoAL1_Streamer* out = nullptr;
    // Once allocated, the streamer counts as in use, which is what ClearGameHeap waits on.
    m_manager.AllocateStreamer(out);
    // These items live on the stack and not in the game heap, so clearing leaves them alone and
    // their stop counts can be read afterwards.
    TestItem a("a", &m_manager);
    TestItem b("b", &m_manager);
    m_manager.AddUpdateItem(&a);
    m_manager.AddUpdateItem(&b);

    const OSTime start = OSGetTime();
    m_hooks.Take();
    EXPECT_EQ(m_manager.ClearGameHeap(), 0u);
    const OSTime waited = OSGetTime() - start;
    EXPECT_GE(waited, OSMillisecondsToTicks(4000));
    // The upper bound is 4000 + 3400 = 7400 ms, which leaves room for waits that round up to whole
    // frames.
    EXPECT_LT(waited, OSMillisecondsToTicks(4000 + 200 * 17));
    // The two lines must be adjacent: giving up on the streamer leads straight to stopping all
    // items, which the stop counts below confirm.
    EXPECT_NE(m_hooks.Take().find("Aborted wait for streamers to be stopped - forced stop\n"
                                  "XoA: XoAL1_AudioManager::StopAllItems()\n"),
              std::string::npos);
    EXPECT_EQ(a.stops, 1);
    EXPECT_EQ(b.stops, 1);
}

TEST_F(XoAL1_AudioManagerHeapsTest, SplittingCarvesWholeSharesOrNothing)
{
    ASSERT_EQ(InitHeaps(3), 0u);
    XoAL0_Allocate(3, 1, XoAllocationPool_A, 1); // the data heap's next byte off any boundary
    // Together with the 3 bytes above, this leaves both heaps at uneven addresses, so the split
    // has to align its shares itself.
    XoAL0_Allocate(5, 1, XoAllocationPool_B, 32);
    m_manager.LockGlobalHeap();
    XoAL0_Heap* dataGame = Heap("DataGameHeap__");
    XoAL0_Heap* sramGame = Heap("SRAMGameHeap__");
    const uint32_t dataFree = dataGame->GetFreeSize();
    const uint32_t sramFree = sramGame->GetFreeSize();

    // Zero shares and one more than the three sub heaps are both refused. Neither game heap may
    // lose space or become locked by the attempt.
    for (uint8_t refused : {uint8_t{0}, uint8_t{4}}) {
        EXPECT_EQ(m_manager.SplitGameHeap(refused), 1u) << int{refused};
        EXPECT_EQ(dataGame->GetFreeSize(), dataFree);
        EXPECT_EQ(sramGame->GetFreeSize(), sramFree);
        EXPECT_FALSE(dataGame->IsLocked());
    }

    ASSERT_EQ(m_manager.SplitGameHeap(3), 0u);
    EXPECT_TRUE(dataGame->IsLocked() && sramGame->IsLocked());
    for (const char* name : {"DataSubHeap_00", "DataSubHeap_01", "DataSubHeap_02", "SRAMSubHeap_00",
                             "SRAMSubHeap_01", "SRAMSubHeap_02"}) {
        const XoAL0_Heap* sub = Heap(name);
        ASSERT_NE(sub->GetBaseAddress(), nullptr) << name;
        EXPECT_TRUE(sub->IsLocked()) << name;
        EXPECT_GT(sub->GetTotalSize(), 0u) << name;
        // Sample memory shares need 32 bytes and data shares 4. Sizes are held to the same
        // multiple as the addresses.
        const uint32_t alignment = name[0] == 'S' ? 32 : 4;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(sub->GetBaseAddress()) % alignment, 0u) << name;
        EXPECT_EQ(sub->GetTotalSize() % alignment, 0u) << name;
    }
    // Splitting makes sub heap 0 the current one but leaves it locked, hence the null from the
    // next allocation.
    EXPECT_EQ(XoAL0_HeapManager::GetPoolAHeap(), Heap("DataSubHeap_00"));
    EXPECT_EQ(XoAL0_Allocate(4, 1, XoAllocationPool_A, 4), nullptr) << "a sub heap starts locked";
    // Unlocking and activating are separate steps: one permits allocation in the sub heap, the
    // other directs the pools to it.
    EXPECT_EQ(m_manager.UnlockSubHeap(1), 0u);
    EXPECT_EQ(m_manager.ActivateSubHeap(1), 0u);
    void* block = XoAL0_Allocate(64, 1, XoAllocationPool_B, 4);
    EXPECT_TRUE(Heap("SRAMSubHeap_01")->Contains(block));
    EXPECT_EQ(m_manager.ClearSubHeap(1), 0u);
    EXPECT_EQ(Heap("SRAMSubHeap_01")->GetUsedSize(), 0u);
    // 3 is the first index past the sub heaps 0 to 2, and 255 is the largest the parameter can
    // hold.
    for (uint8_t bad : {uint8_t{3}, uint8_t{255}}) {
        EXPECT_EQ(m_manager.ActivateSubHeap(bad), 1u);
        EXPECT_EQ(m_manager.UnlockSubHeap(bad), 1u);
        EXPECT_EQ(m_manager.LockSubHeap(bad), 1u);
        EXPECT_EQ(m_manager.ClearSubHeap(bad), 1u);
    }
}

} // namespace
