/*
 * Tests finding and reading files by name, from whole loads through the loader down to platform
 * names, drive states, pack directories and directory listings. The tests that read disc files
 * write them first and then call Mount, because the file table is built there. Look-ups use other
 * letter case or separators than the stored names, so they also exercise name conversion. The pack
 * tests need no disc: they build a directory in memory and link it in by hand.
 */
#include "resources/loading/VornLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TestDisc.h"
#include "resources/loading/DirectoryRead.h"
#include "resources/loading/VornPackFileManager.h"
#include "resources/loading/VornPlatformIO.h"
#include "resources/loading/WiiDisc.h"

namespace {

class VornLoaderTest : public ::testing::Test {
protected:
    VornLoaderTest() { m_loader.Init(); }

    // Declared before the loader, so the disc is mounted when Init runs and is torn down only
    // after the loader.
    TestDisc m_disc;
    VornLoader m_loader;
};

TEST_F(VornLoaderTest, LoadsWholeFilesIntoTheCallersBuffer)
{
    // 70 bytes are two whole 32-byte units and 6 bytes more, so the read covers 3 * 32 = 96 bytes.
    const std::string content(70, 'k');
    m_disc.Write("System/Home.arc", content);
    m_disc.Mount();
    EXPECT_EQ(m_loader.GetFileSize("system\\home.arc"), 70);
    // The 0xEE fill shows that the zero found at index 70 was written by the load.
    std::vector<uint8_t> buffer(96, 0xEE);
    ASSERT_TRUE(m_loader.LoadFileNow("\\system\\home.arc", buffer.data(), 96));
    EXPECT_EQ(std::memcmp(buffer.data(), content.data(), 70), 0);
    EXPECT_EQ(buffer[70], 0); // the last disc unit's tail
    EXPECT_EQ(m_loader.GetQueueLength(), 0);

    // The read covers whole 32-byte units, so a buffer of the bare size is refused.
    EXPECT_FALSE(m_loader.LoadFileNow("system/home.arc", buffer.data(), 70));
    EXPECT_FALSE(m_loader.LoadFileNow("missing.arc", buffer.data(), 96));
    EXPECT_EQ(m_loader.GetFileSize("missing.arc"), -1);
    EXPECT_EQ(m_loader.GetQueueLength(), 0);
}

// Each pass of the wait gives the HOME menu or an error screen its chance
// to take the screen.
TEST_F(VornLoaderTest, RequestsWaitOutADriveProblemWithTheHomeScreenDrawn)
{
    m_disc.Write("a.bin", std::string(40, 'a'));
    m_disc.Mount();
    std::vector<uint8_t> buffer(64);
    // Static, so the hook lambdas can count without captures; the values would survive a repeated
    // run, hence the reset.
    static uint32_t s_passes, s_homeScreens;
    s_passes = s_homeScreens = 0;
    SetDiscWrapperHooks({nullptr, [] { ++s_passes; }, nullptr, nullptr, [] { ++s_homeScreens; }});
    // The drive reports no disc until the fourth retrace, so the load can succeed only by waiting
    // through the problem.
    DriveProblemScript script(kDVDStateNoDisc, 4);
    EXPECT_TRUE(m_loader.LoadFileNow("a.bin", buffer.data(), 64));
    // The hooks are global and would go on counting in later tests if left installed.
    SetDiscWrapperHooks({});
    EXPECT_GE(script.Retraces(), 4u);
    EXPECT_GT(s_passes, 1u);
    EXPECT_EQ(s_homeScreens, s_passes);
}

TEST_F(VornLoaderTest, RequestDataPointsAtTheDiscFile)
{
    m_disc.Write("Movie/intro.usm", std::string(5, 'm'));
    m_disc.Mount();
    VornFileDesc request;
    ASSERT_TRUE(m_loader.GetFileData("movie/intro.usm", &request));
    EXPECT_STREQ(request.m_pFilename, "/MOVIE/INTRO.USM");
    // Compares addresses, not text: for a file that lies directly on the disc, the name to open is
    // the request's own buffer.
    EXPECT_EQ(request.m_pOpenFilename, request.m_pFilename);
    EXPECT_EQ(request.m_fileStart, 0u);
    EXPECT_EQ(request.m_fileSize, 5);
    EXPECT_EQ(request.m_pPakItem, nullptr);
}

TEST(VornPlatformIOTest, PlatformFileNamesAreRootedUpperCaseWithSlashes)
{
    char out[64];
    ASSERT_TRUE(VornPlatformIO::GetPlatformFileName("\\Sound\\bank.bin", out, sizeof(out)));
    EXPECT_STREQ(out, "/SOUND/BANK.BIN");
    ASSERT_TRUE(VornPlatformIO::GetPlatformFileName("a/b", out, sizeof(out)));
    EXPECT_STREQ(out, "/A/B");
    // Room for "/" + the name + 1 is needed, even when the leading separator goes.
    const char* name = "\\abc";
    // The name has 4 characters with its backslash. The result "/ABC" and its terminator would fit
    // in 5 bytes, but the check counts 1 + 4 + 1 = 6, so 5 is refused.
    EXPECT_FALSE(VornPlatformIO::GetPlatformFileName(name, out, 1 + 4));
    EXPECT_TRUE(VornPlatformIO::GetPlatformFileName(name, out, 1 + 4 + 1));
    EXPECT_STREQ(out, "/ABC");
}

TEST(VornPlatformIOTest, TheDiscIsValidExceptInTheStatesThatStopIt)
{
    // No file is read here, but the disc's destructor puts the drive back to ready after the last
    // injected state.
    TestDisc disc;
    for (int32_t state : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        host_dvd::SetDriveStatus(state);
        // 99 is not among the tested states, so a match below proves that the call stored the
        // state, also when it returns false.
        int32_t seen = 99;
        const bool valid = VornPlatformIO::DiskValid(&seen);
        EXPECT_EQ(valid, !(state == -1 || state == 4 || state == 6 || state == 11)) << state;
        EXPECT_EQ(seen, state);
    }
}

TEST(VornPackFileManagerTest, PathHashIgnoresSeparatorAndCase)
{
    EXPECT_EQ(VornPackPathHash("Data/Sub/File.BIN"), VornPackPathHash("data\\sub\\file.bin"));
    EXPECT_NE(VornPackPathHash("data/a.bin"), VornPackPathHash("data/b.bin"));
    // Characters count from the last to the first: "ab" = 'b' * 131 + 'a'.
    EXPECT_EQ(VornPackPathHash("ab"), uint32_t{'b'} * 131u + 'a');
    // A byte above 127 counts as a negative value.
    EXPECT_EQ(VornPackPathHash("\xE9"), static_cast<uint32_t>(-23));
}

TEST(VornPackFileManagerTest, LookUpsSearchEachPacksSortedDirectory)
{
    VornPackFileManager packs;
    uint32_t size = 0;
    EXPECT_FALSE(packs.GetFileSize("a.bin", &size));

    const char* names[] = {"a.bin", "b.bin", "c/d.bin", "e.bin", "f.bin"};
    std::vector<VornPackFileNode> nodes;
    for (uint32_t i = 0; i < 5; ++i)
        nodes.push_back({VornPackPathHash(names[i]), 100 * i, 10 + i, 20 + i});
    // Look-ups search by hash, so the directory must be in ascending hash order, not in the order
    // of the names.
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
    DVDFileInfo packFile{};
    // An empty pack with no directory, linked behind the first, so a name the first pack lacks
    // also has to get past it.
    sPack second{nullptr, "/SECOND.PAK", &packFile, 0, nullptr};
    sPack first{&second, "/FIRST.PAK", &packFile, 5, nodes.data()};
    packs.m_pPackList = &first;

    for (const char* name : names) {
        ASSERT_TRUE(packs.GetFileSize(name, &size)) << name;
        const auto node = std::find_if(nodes.begin(), nodes.end(),
                                        [name](const auto& n) { return n.hash == VornPackPathHash(name); });
        EXPECT_EQ(size, node->length);
    }
    VornFileDesc request;
    // Same hash as "c/d.bin", which is entry i = 2: its start is 100 * 2 = 200 and its size 20 + 2
    // = 22.
    std::snprintf(request.m_pFilename, sizeof(request.m_pFilename), "C\\D.BIN");
    ASSERT_TRUE(packs.GetFileData(&request));
    EXPECT_STREQ(request.m_pOpenFilename, "/FIRST.PAK");
    EXPECT_EQ(request.m_fileHandle, &packFile);
    EXPECT_EQ(request.m_fileStart, 200u);
    EXPECT_EQ(request.m_fileSize, 22);

    // The request still names the first pack from the look-up above; a miss must point it back at
    // its own file name.
    std::snprintf(request.m_pFilename, sizeof(request.m_pFilename), "other.bin");
    EXPECT_FALSE(packs.GetFileData(&request));
    EXPECT_EQ(request.m_pOpenFilename, request.m_pFilename);
}

TEST(DirectoryReadTest, ListsEntriesThenCloses)
{
    TestDisc disc;
    disc.Write("Scripts/b.sbn", "b");
    disc.Write("Scripts/a.sbn", "a");
    disc.Write("Scripts/Sub/c.sbn", "c");
    std::filesystem::create_directories(disc.Path() + "/Empty");
    disc.Mount();

    DirectoryRead reader;
    ASSERT_TRUE(reader.Open("scripts"));
    std::vector<std::pair<std::string, bool>> entries;
    // Open already stands on the first entry, so it is read before advancing. The GetNextEntry
    // that finds no more entries also closes the reader.
    do
        entries.emplace_back(reader.GetEntry().szName, reader.GetEntry().bIsDirectory);
    while (reader.GetNextEntry());
    const std::vector<std::pair<std::string, bool>> expected = {{"a.sbn", false}, {"b.sbn", false}, {"Sub", true}};
    EXPECT_EQ(entries, expected);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.GetNextEntry());

    ASSERT_TRUE(reader.Open("\\scripts\\sub"));
    EXPECT_STREQ(reader.GetEntry().szName, "c.sbn");

    // A directory without entries has nothing to stand on, so Open fails just as it does for a
    // missing one.
    EXPECT_FALSE(reader.Open("Empty"));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.Open("missing"));
    EXPECT_FALSE(reader.Open("../.."));
}

} // namespace
