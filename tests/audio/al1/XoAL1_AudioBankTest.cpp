/*
 * Loads a sound bank file from a test disc into sample memory, both in one call and in steps
 * polled once a frame. LoadAudioBankFromSource allocates the bank's buffer itself, so the heaps
 * must exist first. An asynchronous load is complete when IsAsyncLoadAudioBankFromSourceComplete
 * sets its flag, and the buffer must not be read as finished before that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../resources/TestDisc.h"
#include "AudioManagerFixture.h"
#include "audio/al0/XoAL0_Error.h"
#include "platform/vi/VI.h"

namespace {

class XoAL1_AudioBankTest : public AudioManagerFixture {
protected:
    XoAL1_AudioBankTest()
    {
        std::vector<uint8_t> bank(3000);
        // Byte i holds i * 7 modulo 256, so byte 37 is 259 - 256 = 3. Neighbouring bytes differ,
        // which makes shifted or missing data show up in Holds.
        for (size_t i = 0; i < bank.size(); ++i)
            bank[i] = static_cast<uint8_t>(i * 7);
        m_disc.Write("bank.bnk", bank);
        m_disc.Mount();
        InitHeaps();
    }

    bool Holds(const XoAL1_AudioBank& bank, uint32_t count) const
    {
        // The count must not go past the loaded size, as the buffer is read without a check.
        for (uint32_t i = 0; i < count; ++i)
            if (bank.m_DataBuffer[i] != static_cast<uint8_t>(i * 7))
                return false;
        return true;
    }

    TestDisc m_disc;
};

TEST_F(XoAL1_AudioBankTest, ABankLoadsWholeIntoSampleMemorySynchronously)
{
    XoAL1_AudioBank bank = {nullptr, 3000, nullptr};
    ASSERT_EQ(m_manager.LoadAudioBankFromSource(&bank, "bank.bnk", false), 0u);
    ASSERT_NE(bank.m_DataBuffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bank.m_DataBuffer) % 32, 0u);
    EXPECT_TRUE(XoAL0_HeapManager::GetPoolBHeap()->Contains(bank.m_DataBuffer));
    EXPECT_TRUE(Holds(bank, 3000));
}

TEST_F(XoAL1_AudioBankTest, ABankLoadsInStepsPolledOnLaterFrames)
{
    XoAL1_AudioBank bank = {nullptr, 3000, nullptr};
    ASSERT_EQ(m_manager.LoadAudioBankFromSource(&bank, "bank.bnk", true), 0u);
    ASSERT_NE(bank.m_DataBuffer, nullptr);
    // The buffer is there as soon as the load starts, but its contents are not.
    EXPECT_FALSE(Holds(bank, 3000)) << "only started";
    bool done = false;
    int frames = 0;
    // The limit of 20 frames turns a load that never finishes into a failed check instead of a
    // hang.
    while (!done && frames < 20) {
        VIWaitForRetrace();
        ASSERT_EQ(m_manager.IsAsyncLoadAudioBankFromSourceComplete(&bank, done, true), 0u);
        ++frames;
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(Holds(bank, 3000));
}

// A bank file shorter than the bank keeps what it holds, its size cut to
// it (the samples past the cut are refused as they are parsed); a missing
// one fails the load.
TEST_F(XoAL1_AudioBankTest, AShortFileKeepsWhatItHoldsAndAMissingOneFailsTheLoad)
{
    for (const bool async : {false, true}) {
        // The bank claims 4000 bytes and the file has 3000, so m_Size must come back as 3000 in
        // both modes.
        XoAL1_AudioBank bank = {nullptr, 4000, nullptr};
        uint32_t result = m_manager.LoadAudioBankFromSource(&bank, "bank.bnk", async);
        bool done = false;
        // Skipped for the synchronous load, which has its result already.
        for (int frame = 0; async && result == 0 && !done && frame < 20; ++frame) {
            VIWaitForRetrace();
            result = m_manager.IsAsyncLoadAudioBankFromSourceComplete(&bank, done, true);
        }
        EXPECT_EQ(result, 0u) << async;
        EXPECT_TRUE(!async || done);
        EXPECT_EQ(bank.m_Size, 3000u) << async;
        EXPECT_TRUE(Holds(bank, 3000)) << async;

        XoAL1_AudioBank missing = {nullptr, 64, nullptr};
        // A missing file is noticed by the first call even in asynchronous mode, so there is
        // nothing to poll.
        EXPECT_EQ(m_manager.LoadAudioBankFromSource(&missing, "none.bnk", async), 1u);
    }
    // One gigabyte cannot fit a 64 KB heap, and the caller gets the heap's own error code for it.
    XoAL1_AudioBank huge = {nullptr, 1u << 30, nullptr};
    EXPECT_EQ(m_manager.LoadAudioBankFromSource(&huge, "bank.bnk", false), XoAL0_Error_SRAMHeapFull);
    EXPECT_EQ(m_manager.LoadAudioBankFromSource(nullptr, "bank.bnk", false), 1u);
}

} // namespace
