/*
 * Drives the resource manager through whole load cycles on a test disc: requests are queued,
 * Update moves the front one along, and GetResource waits until the wanted record is loaded or has
 * failed. The tests pin down how records are shared or duplicated, the load order, the limits of
 * queue and database, aborted loads and drive problems. A record lives until its last reference is
 * unloaded, even when its load failed. The zipped-file tests at the end work without records, so
 * they pump and free by themselves.
 */
#include "resources/loading/ResourceManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CompressedWriters.h"
#include "TestDisc.h"
#include "foundation/VornHash.h"
#include "resources/RegionLanguageIds.h"
#include "resources/loading/ResourceManagerWii.h"

namespace {

using RM = ResourceManager;

class ResourceManagerTest : public ::testing::Test {
protected:
    ResourceManagerTest() { ResourceManager::Create(); }
    ~ResourceManagerTest() override { ResourceManager::Destroy(); }

    ResourceManager& rm() { return *ResourceManager::s_pResourceManager; }
    const RM::ResDataBase* Record(const char* name, uint32_t index = 0) { return rm().FindRecord(Hash(name), index); }
    void Pump(int updates)
    {
        for (int i = 0; i < updates; ++i)
            rm().Update();
    }

    // As a member, the disc is built before the fixture's constructor body runs and goes after its
    // destructor body, so it outlasts the manager.
    TestDisc m_disc;
};

// The bytes run through 23 values and start again, so Bytes(40, 'a') is a to w, then a to q. Files
// with another first letter therefore differ from the first byte on.
std::string Bytes(size_t n, char first)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(first + i % 23);
    return s;
}

TEST_F(ResourceManagerTest, SameNameSharesOneRecordUntilTheLastReference)
{
    m_disc.Write("a.bin", Bytes(40, 'a'));
    m_disc.Mount();
    rm().LoadBinaryResource("a.bin");
    rm().LoadBinaryResource("a.bin");
    // The second request only added a reference, so both share one queue place and one load. The
    // data pointer then survives the first unload, and the record goes with the second.
    EXPECT_EQ(rm().GetQueueLength(), 1u);
    EXPECT_EQ(Record("a.bin")->m_iRefCount, 2u);
    void* data = rm().GetResource("a.bin", 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, Bytes(40, 'a').data(), 40), 0);

    rm().UnloadResource("a.bin");
    EXPECT_EQ(rm().GetResource("a.bin", 0), data);
    rm().UnloadResource("a.bin");
    EXPECT_EQ(Record("a.bin"), nullptr);
    EXPECT_EQ(rm().GetResource("a.bin", 0), nullptr);
}

TEST_F(ResourceManagerTest, DuplicatesLoadAgainAndAreFoundByIndex)
{
    m_disc.Write("a.bin", Bytes(40, 'a'));
    m_disc.Mount();
    rm().LoadBinaryResource("a.bin");
    rm().LoadBinaryResource("a.bin", false, true);
    ASSERT_NE(Record("a.bin", 1), nullptr);
    EXPECT_EQ(Record("a.bin", 0)->m_iIndex, 0u);
    EXPECT_EQ(Record("a.bin", 1)->m_iIndex, 1u);

    // Index 2 does not exist: null at once, nothing loaded.
    EXPECT_EQ(rm().GetResource("a.bin", 2), nullptr);
    EXPECT_EQ(rm().GetQueueLength(), 2u);

    void* second = rm().GetResource("a.bin", 1);
    ASSERT_NE(second, nullptr);
    void* first = rm().GetResource("a.bin", 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(std::memcmp(first, second, 40), 0);

    // Unloading the first moves the copy to index 0.
    rm().UnloadResource("a.bin");
    EXPECT_EQ(rm().GetResource("a.bin", 0), second);
}

TEST_F(ResourceManagerTest, RecordsLoadInQueueOrderOneStepPerUpdate)
{
    for (const char* name : {"q1.bin", "q2.bin", "q3.bin"})
        m_disc.Write(name, Bytes(8, name[1]));
    m_disc.Mount();
    for (const char* name : {"q1.bin", "q2.bin", "q3.bin"})
        rm().LoadBinaryResource(name);

    rm().Update(); // q1 starts its read
    EXPECT_EQ(Record("q1.bin")->m_eLoadState, RM::LoadState_Loading);
    EXPECT_EQ(Record("q2.bin")->m_eLoadState, RM::LoadState_Queued);
    EXPECT_TRUE(rm().IsLoading("q3.bin"));

    // Waiting for the last loads everything ahead of it first.
    ASSERT_NE(rm().GetResource("q3.bin", 0), nullptr);
    for (const char* name : {"q1.bin", "q2.bin", "q3.bin"})
        EXPECT_EQ(Record(name)->m_eLoadState, RM::LoadState_Loaded) << name;
    EXPECT_FALSE(rm().IsLoading("q3.bin"));
    EXPECT_EQ(rm().GetBlockingDepth(), 0);
}

TEST_F(ResourceManagerTest, BuffersAreAlignedAndCoverWholeDiscUnits)
{
    // 33 bytes is one more than a 32-byte unit, so the buffer has a tail to check. None of the
    // pattern's bytes is zero, so strlen gives 33 only if a terminator follows the text directly.
    m_disc.Write("odd.bin", Bytes(33, 'x'));
    m_disc.Mount();
    rm().LoadBinaryResource("odd.bin");
    rm().LoadTextResource("odd.bin", false, true);
    auto* binary = static_cast<uint8_t*>(rm().GetResource("odd.bin", 0));
    auto* text = static_cast<char*>(rm().GetResource("odd.bin", 1));
    ASSERT_NE(binary, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(binary) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(text) % 64, 0u);
    EXPECT_EQ(Record("odd.bin", 0)->m_iSize, 33u);
    EXPECT_EQ(Record("odd.bin", 1)->m_iSize, 33u);
    // The read covered 64 bytes: the disc's tail of the last unit reads as zeros.
    for (int i = 33; i < 64; ++i)
        EXPECT_EQ(binary[i], 0) << i;
    EXPECT_EQ(std::strlen(text), 33u);
}

TEST_F(ResourceManagerTest, RequestsThatCannotLoadFailTheirRecord)
{
    m_disc.Write("empty.bin", "");
    m_disc.Write("dir/inside.bin", "x");
    // The file does exist outside the disc root, so a path that climbs out fails because of the
    // path and not for want of a file.
    m_disc.WriteOutside("outside.bin", "secret");
    m_disc.Mount();
    struct Case {
        const char* name;
        eResType type;
    };
    const Case cases[] = {
        {"missing.bin", Res_BinaryFile},   {"empty.bin", Res_BinaryFile},
        {"../outside.bin", Res_BinaryFile}, {"dir/../../outside.bin", Res_TextFile},
        {"/../outside.bin", Res_ScriptFile}, {"dir", Res_BinaryFile},
        {"dir/inside.bin", Res_Unknown},      {"dir/inside.bin", static_cast<eResType>(200)},
    };
    for (const Case& c : cases) {
        rm().LoadResource(c.name, c.type, false, true);
        EXPECT_EQ(rm().GetResource(c.name, 0), nullptr) << c.name;
        EXPECT_EQ(Record(c.name)->m_eLoadState, RM::LoadState_LoadFailed) << c.name;
        // dir/inside.bin is listed twice and loaded as a duplicate; without this unload, index 0
        // would still be the record of the earlier case.
        rm().UnloadResource(c.name);
    }
    // A failed record stays until its last reference goes.
    rm().LoadBinaryResource("missing.bin");
    rm().WaitLoad("missing.bin");
    // Asking again does not retry: it adds a reference to the failed record, so a new attempt
    // needs the old references unloaded first.
    rm().LoadBinaryResource("missing.bin");
    EXPECT_EQ(Record("missing.bin")->m_iRefCount, 2u);
    EXPECT_EQ(Record("missing.bin")->m_eLoadState, RM::LoadState_LoadFailed);
}

TEST_F(ResourceManagerTest, AbortingWithoutWaitingFailsTheLoadInProgress)
{
    m_disc.Write("a.bin", Bytes(100, 'a'));
    m_disc.Write("b.bin", Bytes(100, 'b'));
    // Size and contents differ from those of a.bin, so bytes of the dropped read would show up in
    // the comparison at the end.
    m_disc.Write("c.bin", Bytes(300, 'c'));
    m_disc.Mount();
    rm().LoadBinaryResource("a.bin");
    rm().LoadBinaryResource("b.bin");
    rm().Update(); // a.bin's read is in flight
    ASSERT_EQ(Record("a.bin")->m_eLoadState, RM::LoadState_Loading);

    // One record is being read and one is only queued. Without waiting, both fail, neither keeps a
    // buffer, and the queue is emptied.
    rm().RequestShutdown();
    EXPECT_TRUE(rm().IsShutdownRequested());
    EXPECT_EQ(rm().GetQueueLength(), 0u);
    for (const char* name : {"a.bin", "b.bin"}) {
        EXPECT_EQ(Record(name)->m_eLoadState, RM::LoadState_LoadFailed) << name;
        EXPECT_EQ(Record(name)->m_resource.p_binary, nullptr) << name;
        // Returns at once: nothing is left to wait for.
        EXPECT_EQ(rm().GetResource(name, 0), nullptr);
    }
    EXPECT_FALSE(static_cast<ResourceManagerWii&>(rm()).IsBusy());
    EXPECT_EQ(rm().GetBlockingDepth(), 0);

    // The dropped read never lands later: the aborted records stay as they
    // were, and the next load gets its own bytes, not a.bin's.
    for (int i = 0; i < 3; ++i)
        VIWaitForRetrace();
    rm().LoadBinaryResource("c.bin");
    const void* c = rm().GetResource("c.bin", 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Record("c.bin")->m_iSize, 300u);
    EXPECT_EQ(std::memcmp(c, Bytes(300, 'c').data(), 300), 0);
    for (const char* name : {"a.bin", "b.bin"}) {
        EXPECT_EQ(Record(name)->m_eLoadState, RM::LoadState_LoadFailed) << name;
        EXPECT_EQ(Record(name)->m_resource.p_binary, nullptr) << name;
    }
}

TEST_F(ResourceManagerTest, AbortingWithWaitingFinishesTheLoadInProgress)
{
    m_disc.Write("a.bin", Bytes(100, 'a'));
    m_disc.Write("b.bin", Bytes(100, 'b'));
    m_disc.Mount();
    rm().LoadBinaryResource("a.bin");
    rm().LoadBinaryResource("b.bin");
    rm().Update();
    // With waiting, the read already started is finished and kept, while b.bin, which had not
    // begun, still fails.
    rm().AbortPendingLoads(true);
    EXPECT_EQ(rm().GetQueueLength(), 0u);
    EXPECT_EQ(Record("a.bin")->m_eLoadState, RM::LoadState_Loaded);
    EXPECT_EQ(Record("b.bin")->m_eLoadState, RM::LoadState_LoadFailed);
    EXPECT_EQ(rm().GetBlockingDepth(), 0);
}

TEST_F(ResourceManagerTest, UnloadingARecordStillLoadingWaitsForIt)
{
    m_disc.Write("a.bin", Bytes(100, 'a'));
    m_disc.Mount();
    rm().LoadBinaryResource("a.bin");
    rm().Update();
    // The read is in flight, so the unload has to see it through; afterwards the record is gone,
    // the queue is empty and the back end is idle.
    rm().UnloadResource("a.bin");
    EXPECT_EQ(Record("a.bin"), nullptr);
    EXPECT_EQ(rm().GetQueueLength(), 0u);
    EXPECT_FALSE(static_cast<ResourceManagerWii&>(rm()).IsBusy());
}

TEST_F(ResourceManagerTest, AFullQueueRefusesTheRequestInsteadOfFailingLater)
{
    m_disc.Mount();
    // No Update runs here, so the requests pile up. The names up to f(kMaxQueued - 1) get a place;
    // the one after gets no record at all, rather than a failed one.
    for (uint32_t i = 0; i < RM::kMaxQueued + 1; ++i)
        rm().LoadBinaryResource(("f" + std::to_string(i)).c_str());
    EXPECT_EQ(rm().GetQueueLength(), RM::kMaxQueued);
    EXPECT_NE(Record(("f" + std::to_string(RM::kMaxQueued - 1)).c_str()), nullptr);
    EXPECT_EQ(Record(("f" + std::to_string(RM::kMaxQueued)).c_str()), nullptr);
    // A reference to an existing record needs no room.
    rm().LoadBinaryResource("f0");
    EXPECT_EQ(Record("f0")->m_iRefCount, 2u);
}

TEST_F(ResourceManagerTest, AFullDatabaseRefusesTheRequest)
{
    m_disc.Mount();
    // Failed records leave the queue at once and stay in the database.
    for (uint32_t i = 0; i < RM::kMaxRecords + 1; ++i) {
        // An unknown type fails in the Update that follows, which frees the queue place, so the
        // loop reaches the limit of the database and not that of the queue.
        rm().LoadResource(("r" + std::to_string(i)).c_str(), Res_Unknown, false, false);
        rm().Update();
    }
    EXPECT_NE(Record(("r" + std::to_string(RM::kMaxRecords - 1)).c_str()), nullptr);
    EXPECT_EQ(Record(("r" + std::to_string(RM::kMaxRecords)).c_str()), nullptr);
    EXPECT_EQ(rm().GetQueueLength(), 0u);
}

TEST_F(ResourceManagerTest, NamesWithOneHashShareARecordAndTheCollisionIsReported)
{
    // The collision is checked at compile time: if Hash changed, the build would stop here instead
    // of the test running on two names that no longer collide.
    static_assert(Hash("file64590.bin") == Hash("file67286.bin"));
    m_disc.Write("file64590.bin", Bytes(8, 'a'));
    m_disc.Mount();
    rm().LoadBinaryResource("file64590.bin");
    EnableTTYOutput(tty::kSystem);
    testing::internal::CaptureStderr();
    // Records are found by hash, so this request joins the first file's record instead of getting
    // one of its own. The message on the system channel is the sign of it, and must name both
    // files.
    rm().LoadBinaryResource("file67286.bin");
    const std::string log = testing::internal::GetCapturedStderr();
    g_activeTTYOutputTypes = 0;
    EXPECT_NE(log.find("file67286.bin"), std::string::npos) << log;
    EXPECT_NE(log.find("file64590.bin"), std::string::npos) << log;
    EXPECT_EQ(Record("file64590.bin")->m_iRefCount, 2u);
    EXPECT_EQ(rm().GetQueueLength(), 1u);
}

TEST_F(ResourceManagerTest, LanguageFollowsTheConsoleAndNamesTheLanguageFiles)
{
    constexpr uint32_t kOtherRegion = 0x5F582AADu;
    struct Case {
        uint32_t region;
        uint32_t language;
        eLanguage expected;
    };
    // French and Spanish hold in the other region too, while German and Italian turn into English
    // there. A language id that is not known gives English.
    const Case cases[] = {
        {REGION_EUROPE, LANGUAGE_FRENCH, French},   {kOtherRegion, LANGUAGE_FRENCH, French},
        {REGION_EUROPE, LANGUAGE_GERMAN, German},   {kOtherRegion, LANGUAGE_GERMAN, English},
        {REGION_EUROPE, LANGUAGE_ITALIAN, Italian}, {kOtherRegion, LANGUAGE_ITALIAN, English},
        {kOtherRegion, LANGUAGE_SPANISH, Spanish},  {REGION_EUROPE, LANGUAGE_ENGLISH, English},
        {REGION_EUROPE, 0x12345678u, English},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RM::ChooseLanguage(c.region, c.language), c.expected) << c.language;

    rm().SetLanguage(REGION_EUROPE, LANGUAGE_ITALIAN);
    EXPECT_TRUE(rm().IsLanguageSet());
    char name[32];
    ASSERT_TRUE(rm().LanguageFileName("UI/Pause", "stz", name, sizeof(name)));
    EXPECT_STREQ(name, "UI/Pause_IT.stz");
    // UI/Pause_IT.stz is 15 letters and needs a 16th byte for the terminator, so a buffer of 15 is
    // refused.
    EXPECT_FALSE(rm().LanguageFileName("UI/Pause", "stz", name, 15));
    EXPECT_STREQ(GetLanguageCode(Dutch), "DU");
    EXPECT_STREQ(GetLanguageCode(Japanese), "JP");
}

TEST_F(ResourceManagerTest, DiscPathsFollowTheRootWithSlashesInUpperCase)
{
    auto& wii = static_cast<ResourceManagerWii&>(rm());
    char path[64];
    ASSERT_TRUE(wii.MakeDiscPath("Data\\Tables\\racers.dat", path, sizeof(path)));
    EXPECT_STREQ(path, "./DATA/TABLES/RACERS.DAT");
    rm().SetRootPath(nullptr);
    ASSERT_TRUE(wii.MakeDiscPath("a\\b", path, sizeof(path)));
    EXPECT_STREQ(path, "/A/B");
    // /ABCDEF is 7 letters plus the terminator, one more than the 7 bytes offered.
    EXPECT_FALSE(wii.MakeDiscPath("abcdef", path, 7));
}

TEST_F(ResourceManagerTest, ReadsWaitOutADriveProblem)
{
    // Each state gets a file of its own, since a record that was already loaded would be returned
    // without a read.
    const int32_t states[] = {kDVDStateNoDisc, kDVDStateWrongDisc, kDVDStateRetry, kDVDStateFatal};
    for (int32_t state : states)
        m_disc.Write("s" + std::to_string(state) + ".bin", Bytes(64, 'a'));
    m_disc.Mount();
    for (int32_t state : states) {
        const std::string name = "s" + std::to_string(state) + ".bin";
        rm().LoadBinaryResource(name.c_str());
        // The problem is set up after queueing but before GetResource starts the read. The load
        // must sit through at least 5 retraces and then succeed, even for the fatal state.
        DriveProblemScript script(state, 5);
        EXPECT_NE(rm().GetResource(name.c_str(), 0), nullptr) << state;
        EXPECT_GE(script.Retraces(), 5u) << state;
    }
}

// Zipped files through the back end directly: a zlib stream of a big-endian
// length and the data.
class ZippedFileTest : public ResourceManagerTest {
protected:
    // Loads `name` zipped; returns the data (null on failure) and its size.
    void* LoadZipped(const char* name, uint32_t* size)
    {
        void* data = nullptr;
        // data and size are handed over by address, so both must outlive the loop. A failed load
        // has to count as complete too, or the loop would not end.
        const int32_t fd = rm().LoadZippedFile(name, &data, size, false, false);
        while (!rm().LoadComplete(fd))
            rm().Update();
        return data;
    }
};

TEST_F(ZippedFileTest, AStreamInflatesToItsStoredLength)
{
    const std::vector<uint8_t> content(16, 0x5A);
    m_disc.Write("z.bin", WriteZippedFile(content));
    m_disc.Mount();
    uint32_t size = 0;
    void* data = LoadZipped("z.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::memcmp(data, content.data(), 16), 0);
    rm().FreeMemory(data, false);
}

TEST_F(ZippedFileTest, ChunkedFileNamesAreReadPlain)
{
    m_disc.Write("t.vig", Bytes(20, 'v'));
    m_disc.Mount();
    uint32_t size = 0;
    // A .zig name is read from the .vig file as it stands: 20 bytes come back, with no inflating
    // and no length taken off the front.
    void* data = LoadZipped("t.zig", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 20u);
    rm().FreeMemory(data, false);
}

TEST_F(ZippedFileTest, BadStreamsFailTheLoad)
{
    std::vector<uint8_t> corrupt = WriteZippedFile(std::vector<uint8_t>(100, 1));
    corrupt[corrupt.size() / 2] ^= 0xFF;
    std::vector<uint8_t> huge = {0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    std::vector<uint8_t> shortData = {0, 0, 0, 50, 1, 2, 3};
    std::vector<uint8_t> longData = {0, 0, 0, 2, 1, 2, 3};
    // huge promises 0x7FFFFFFF bytes and short promises 50 where 3 follow, long promises 2 where 3
    // follow, nolength has only two of the four length bytes and zero stores 0. corrupt and
    // notzlib are already bad as zlib streams.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"corrupt.z", corrupt},
        {"huge.z", Deflate(huge)},
        {"short.z", Deflate(shortData)},
        {"long.z", Deflate(longData)},
        {"nolength.z", Deflate({0, 0})},
        {"zero.z", Deflate({0, 0, 0, 0})},
        {"notzlib.z", std::vector<uint8_t>(40, 0xAB)},
    };
    for (const auto& [name, bytes] : cases)
        m_disc.Write(name, bytes);
    m_disc.Mount();
    for (const auto& [name, bytes] : cases) {
        // The size starts at 99, so finding 0 afterwards shows that the failed load wrote it.
        uint32_t size = 99;
        EXPECT_EQ(LoadZipped(name, &size), nullptr) << name;
        EXPECT_EQ(size, 0u) << name;
    }
}

} // namespace
