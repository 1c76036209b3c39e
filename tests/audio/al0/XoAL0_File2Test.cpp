/*
 * Drives the audio library's file reader against a disc made for the test. Open puts the root
 * before the name and asks the game's translation hook where the file lies; seeks and reads then
 * move one position within the file's length. In asynchronous use a call starts the work,
 * IsAsyncBusy is polled over later frames, and GetLastAsyncResult tells which operation ended and
 * with what value. In synchronous use the byte count is ready on return.
 */
#include "audio/al0/XoAL0_File2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../resources/TestDisc.h"
#include "../AudioTestHooks.h"
#include "foundation/memory/GlobalAllocation.h"
#include "resources/loading/WiiDisc.h"

namespace {

// A 1,000-byte file whose byte i is i mod 251, so every position reads differently.
std::vector<uint8_t> Pattern(uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}

class XoAL0_File2Test : public ::testing::Test {
protected:
    static constexpr uint32_t kBuffer = 256;

    XoAL0_File2Test() : m_buffer(static_cast<uint8_t*>(mem::memalign(32, kBuffer)))
    {
        m_disc.Write("Audio/bank.bin", Pattern(1000));
        m_disc.Write("Audio/pack.bin", Pattern(600));
        m_disc.Mount();
        XoAL0_File2::SetFileRoot("Audio/");
        // 0xCC marks bytes that no read has touched; the tests look for it just behind the data.
        std::memset(m_buffer, 0xCC, kBuffer);
    }
    ~XoAL0_File2Test() override
    {
        // The root is set through the class and not one file object, so it is emptied for the
        // tests that follow.
        XoAL0_File2::SetFileRoot("");
        mem::free(m_buffer);
    }

    // Polls on later frames as the audio library does.
    XoAL0_File2_AsyncResultType Finish(XoAL0_File2& file, uint32_t& result)
    {
        // The bound of 100 frames makes a read that stays busy fail the test instead of hanging
        // it.
        for (int frame = 0; frame < 100 && file.IsAsyncBusy(); ++frame)
            VIWaitForRetrace();
        XoAL0_File2_AsyncResultType type = XoAL0_File2_AsyncResultType_None;
        file.GetLastAsyncResult(type, result);
        return type;
    }

    bool Holds(uint32_t from, uint32_t count, uint32_t filePosition) const
    {
        for (uint32_t i = 0; i < count; ++i)
            if (m_buffer[from + i] != (filePosition + i) % 251)
                return false;
        return true;
    }

    TestDisc m_disc;
    AudioTestHooks m_hooks;
    uint8_t* m_buffer;
};

TEST_F(XoAL0_File2Test, AnAsyncReadAtTheEndIsCutAndTransfersWholeUnitsWithinTheRequest)
{
    XoAL0_File2 file;
    ASSERT_EQ(file.Open("bank.bin", 1, 0, true), 0u);
    EXPECT_EQ(m_hooks.translated, std::vector<std::string>{"Audio/bank.bin"});
    int32_t length = 0;
    EXPECT_EQ(file.GetLength(length), 0u);
    EXPECT_EQ(length, 1000);
    // On a file opened for asynchronous use even a seek leaves a result to collect, here the new
    // position 950.
    ASSERT_EQ(file.Seek(950, XoAL0_File2::kSeekStart), 0u);
    uint32_t result = 0;
    ASSERT_EQ(Finish(file, result), XoAL0_File2_AsyncResultType_Seek);
    EXPECT_EQ(result, 950u);

    uint32_t bytes = 0;
    // Only 1000 - 950 = 50 of the 100 bytes exist. The position already stands at 1000 once the
    // read is started, before its result is collected.
    ASSERT_EQ(file.Read_Data(m_buffer, 100, bytes, true), 0u);
    int32_t position = 0;
    file.Pos(position);
    EXPECT_EQ(position, 1000);
    EXPECT_EQ(file.Read_Data(m_buffer, 100, bytes, true), 1u) << "one operation at a time";
    ASSERT_EQ(Finish(file, result), XoAL0_File2_AsyncResultType_ReadLength);
    EXPECT_EQ(result, 50u);
    EXPECT_TRUE(Holds(0, 50, 950));
    EXPECT_EQ(m_buffer[50], 0) << "the disc unit's tail past the file";
    EXPECT_EQ(m_buffer[63], 0);
    EXPECT_EQ(m_buffer[64], 0xCC) << "50 bytes rounded up to 64, no further";
}

TEST_F(XoAL0_File2Test, AReadNeverWritesPastTheSizeAsked)
{
    for (const bool async : {false, true}) {
        std::memset(m_buffer, 0xCC, kBuffer);
        XoAL0_File2 file;
        ASSERT_EQ(file.Open("bank.bin", 1, 0, async), 0u);
        uint32_t bytes = 0;
        // 40 bytes are one 32-byte unit and 8 more. Two whole units would reach byte 64, past the
        // request, so byte 40 must keep its mark.
        ASSERT_EQ(file.Read_Data(m_buffer, 40, bytes, async), 0u);
        uint32_t result = bytes;
        if (async) {
            EXPECT_EQ(Finish(file, result), XoAL0_File2_AsyncResultType_ReadLength);
        }
        EXPECT_EQ(result, 40u) << async;
        EXPECT_TRUE(Holds(0, 40, 0));
        EXPECT_EQ(m_buffer[40], 0xCC) << async;
    }
}

TEST_F(XoAL0_File2Test, SynchronousReadsAdvanceAndSeeksFollowTheirOrigin)
{
    XoAL0_File2 file;
    ASSERT_EQ(file.Open("bank.bin", 1, 0, false), 0u);
    uint32_t bytes = 0;
    ASSERT_EQ(file.Read_Data(m_buffer, 64, bytes, false), 0u);
    EXPECT_EQ(bytes, 64u);
    EXPECT_TRUE(Holds(0, 64, 0));

    struct Case {
        int32_t offset;
        int32_t origin;
        uint32_t result;
        int32_t position;
    };
    // The rows build on each other, starting at 64 after the read: 64 + 36 = 100, then 1000 - 100
    // = 900, as an end offset counts backwards. A refused seek (unknown origin, 10 - 11 = -1, or
    // 1001 past the end) leaves the position at 10. The end itself is allowed.
    const Case cases[] = {
        {36, XoAL0_File2::kSeekCurrent, 0, 100}, {100, XoAL0_File2::kSeekEnd, 0, 900},
        {10, XoAL0_File2::kSeekStart, 0, 10},    {10, 3, 1, 10},
        {-11, XoAL0_File2::kSeekCurrent, 1, 10}, {1001, XoAL0_File2::kSeekStart, 1, 10},
        {0, XoAL0_File2::kSeekEnd, 0, 1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
        int32_t position = 0;
        EXPECT_EQ(file.Pos(position), 1u);
        EXPECT_EQ(position, c.position) << c.offset << " from " << c.origin;
    }
    // Drops earlier messages, so the next Take holds just those of the failed read. At position
    // 1000 the 32 bytes asked for are cut to 0.
    m_hooks.Take();
    EXPECT_EQ(file.Read_Data(m_buffer, 32, bytes, false), 1u) << "nothing left";
    EXPECT_EQ(m_hooks.Take(), "Failed to read 0 bytes from file ID:" +
                                  std::to_string(DoDVDConvertPathToEntrynum("Audio/bank.bin")) + "\n");

    file.Close();
    int32_t position = 0;
    file.Pos(position);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(file.Seek(0, XoAL0_File2::kSeekStart), 1u);
    EXPECT_EQ(file.Read_Data(m_buffer, 32, bytes, false), 1u);
    uint32_t result = 7;
    EXPECT_EQ(file.WaitForCompletion(result), 1u);
    EXPECT_EQ(result, 0u);
}

TEST_F(XoAL0_File2Test, NamesTheGameDoesNotKnowOrThatDoNotFitAreRefused)
{
    XoAL0_File2 file;
    m_hooks.rejected.push_back("Audio/secret.bin");
    EXPECT_EQ(file.Open("secret.bin", 1, 0, false), 1u);
    EXPECT_STREQ(file.GetTranslatedName(), "");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Open(nullptr, 1, 0, false), 1u);
    EXPECT_EQ(file.Open("missing.bin", 1, 0, false), 1u) << "known to the game, not on the disc";

    // Root and name together must stay under 128 characters: refused, not cut.
    const std::string fits(128 - 1 - 6, 'n');
    // "Audio/" takes 6 characters and the closing zero 1, which leaves 121 for the name. One more
    // is refused before the game is asked; the name that fits is asked for once and then fails
    // because the disc has no such file.
    m_hooks.translated.clear();
    EXPECT_EQ(file.Open((fits + "x").c_str(), 1, 0, false), 1u);
    EXPECT_TRUE(m_hooks.translated.empty());
    EXPECT_EQ(file.Open(fits.c_str(), 1, 0, false), 1u);
    EXPECT_EQ(m_hooks.translated.size(), 1u);
    EXPECT_FALSE(XoAL0_File2::SetFileRoot(std::string(64, 'r').c_str()));
    EXPECT_STREQ(XoAL0_File2::GetFileRoot(), "Audio/");
}

TEST_F(XoAL0_File2Test, AFileInsideAContainerReadsLikeOneOnItsOwn)
{
    // The inner file is 300 bytes at offset 200 of pack.bin. Ten bytes before its end is 200 + 290
    // = 490, and the read stops after those 10 although pack.bin goes on to 600.
    m_hooks.containers.push_back({"Audio/voice.dsp", "Audio/pack.bin", 200, 300});
    XoAL0_File2 file;
    ASSERT_EQ(file.Open("voice.dsp", 1, 0, false), 0u);
    int32_t length = 0;
    file.GetLength(length);
    EXPECT_EQ(length, 300);
    ASSERT_EQ(file.Seek(10, XoAL0_File2::kSeekEnd), 0u);
    uint32_t bytes = 0;
    ASSERT_EQ(file.Read_Data(m_buffer, 64, bytes, false), 0u);
    EXPECT_EQ(bytes, 10u);
    EXPECT_TRUE(Holds(0, 10, 490));
}

TEST_F(XoAL0_File2Test, ADriveProblemKeepsAReadBusyUntilItClearsAndAFatalOneFailsIt)
{
    XoAL0_File2 file;
    ASSERT_EQ(file.Open("bank.bin", 1, 0, true), 0u);
    uint32_t bytes = 0;
    ASSERT_EQ(file.Read_Data(m_buffer, 64, bytes, true), 0u);
    {
        // While the drive reports no disc, the pending read counts as busy and not as failed, and
        // it still delivers its full 64 bytes afterwards.
        DriveProblemScript noDisc(kDVDStateNoDisc, 5);
        EXPECT_TRUE(file.IsAsyncBusy());
        EXPECT_TRUE(file.IsAsyncBusy());
        uint32_t result = 0;
        EXPECT_EQ(Finish(file, result), XoAL0_File2_AsyncResultType_ReadLength);
        EXPECT_EQ(result, 64u);
        EXPECT_GE(noDisc.Retraces(), 5u);
    }
    ASSERT_EQ(file.Read_Data(m_buffer, 64, bytes, true), 0u);
    // A fatal state ends the wait with 1, and the stored result becomes an error whose value is
    // the drive state.
    host_dvd::SetDriveStatus(kDVDStateFatal);
    uint32_t result = 0;
    EXPECT_EQ(file.WaitForCompletion(result), 1u);
    XoAL0_File2_AsyncResultType type = XoAL0_File2_AsyncResultType_None;
    file.GetLastAsyncResult(type, result);
    EXPECT_EQ(type, XoAL0_File2_AsyncResultType_Error);
    EXPECT_EQ(result, static_cast<uint32_t>(kDVDStateFatal));
    // The drive state lives outside the file object, so it is put back before the close and for
    // later tests.
    host_dvd::SetDriveStatus(kDVDStateReady);
    EXPECT_EQ(file.Close(), 0u);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(XoAL0_File2Test, AnAudioReadGoesBesideALoaderRead)
{
    DVDFileInfo loaderFile;
    ASSERT_TRUE(DoDVDOpen("Audio/pack.bin", &loaderFile));
    uint8_t* loaderBuffer = static_cast<uint8_t*>(mem::memalign(32, 64));
    ASSERT_EQ(DoDVDReadAsync(&loaderFile, loaderBuffer, 64, 0, nullptr), 1);
    ASSERT_TRUE(DoDVDReadOutstanding());

    XoAL0_File2 stream;
    ASSERT_EQ(stream.Open("bank.bin", 1, 0, true), 0u);
    uint32_t bytes = 0;
    ASSERT_EQ(stream.Read_Data(m_buffer, 128, bytes, true), 0u);
    EXPECT_TRUE(DoDVDReadOutstanding()) << "the loader's read is still its own";
    uint32_t result = 0;
    ASSERT_EQ(stream.WaitForCompletion(result), 0u);
    EXPECT_EQ(result, 128u);
    EXPECT_TRUE(Holds(0, 128, 0));
    EXPECT_FALSE(DoDVDReadOutstanding()) << "both completed";
    EXPECT_EQ(loaderBuffer[5], 5);
    DoDVDClose(&loaderFile);
    mem::free(loaderBuffer);
}

} // namespace
