/*
 * Writes chunked files in memory or on a test disc, links them and checks what the registries of
 * forests, collision, raw data, logic and trails then find by name. The first fixture links
 * through its own KViffLoader with LinkedFile, the second through the ResourceManager and the
 * global loader. Both reach the same global registries, whose entries point into the linked file's
 * bytes, so a file has to be unlinked before its bytes go and before another test looks up the
 * same name. Handlers must be registered before a file is linked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestDisc.h"
#include "ViffFileWriter.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/loading/ResourceManager.h"

namespace {

// A linked chunked file; unlinked when it goes.
class LinkedFile {
public:
    LinkedFile(KViffLoader& loader, const ViffFileWriter& writer, void* gpu = nullptr, uint32_t gpuSize = 0)
        : m_loader(loader), m_bytes(writer.Bytes())
    {
        // The file is linked in place: registry entries point into m_bytes, so the vector must not
        // be resized while the file is linked.
        m_file = {reinterpret_cast<ChunkHeader*>(m_bytes.data()), static_cast<int32_t>(m_bytes.size()), gpu, gpuSize};
        m_linked = m_loader.LinkFile(m_file, "test.vif");
    }
    ~LinkedFile() { Unlink(); }
    // A copy would unlink a second time, from a buffer that was never linked.
    LinkedFile(const LinkedFile&) = delete;
    LinkedFile& operator=(const LinkedFile&) = delete;

    void Unlink()
    {
        // The flag lets a test unlink by hand first; the destructor then does nothing.
        if (m_linked)
            m_loader.UnlinkFile(m_file);
        m_linked = false;
    }
    bool Linked() const { return m_linked; }
    const uint8_t* Begin() const { return m_bytes.data(); }
    const uint8_t* End() const { return m_bytes.data() + m_bytes.size(); }
    bool Holds(const void* p) const { return p >= static_cast<const void*>(Begin()) && p < static_cast<const void*>(End()); }

private:
    KViffLoader& m_loader;
    std::vector<uint8_t> m_bytes;
    KViffFileHandle m_file{};
    bool m_linked = false;
};

class ChunkRegistriesTest : public ::testing::Test {
protected:
    ChunkRegistriesTest() { RegisterGameChunkHandlers(m_loader); }

    static ViffFileWriter File(uint32_t id, const ViffPayload& payload)
    {
        ViffFileWriter w;
        w.AddChunk(id, payload);
        return w;
    }

    // Outlives the LinkedFile locals of a test body, which unlink through it in their destructors.
    KViffLoader m_loader;
};

TEST_F(ChunkRegistriesTest, TheGameRegistersItsHandlersOnce)
{
    for (uint32_t id : {ChunkId("FORE"), ChunkId("COLI"), ChunkId("BDAT"), ChunkId("LOGC"), ChunkId("TRAL")})
        EXPECT_NE(m_loader.FindHandler(id), nullptr) << std::hex << id;
    const KViffChunkHandler* fore = m_loader.FindHandler(ChunkId("FORE"));
    // Registering again must keep the handlers in place, since ViffResourceTest does so on the
    // global loader for each of its tests.
    RegisterGameChunkHandlers(m_loader);
    EXPECT_EQ(m_loader.FindHandler(ChunkId("FORE")), fore);
}

TEST_F(ChunkRegistriesTest, ForestsOfOneNameAreFoundInLinkOrder)
{
    const std::vector<uint8_t> image = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> gpu(256);
    LinkedFile a(m_loader, File(ChunkId("FORE"), ForestLibraryPayload({{"kart", image, 0}, {"wheel", image, 16}})),
                 gpu.data(), 256);
    // This file comes without a graphics buffer, and its offset 128 is accepted all the same.
    LinkedFile b(m_loader, File(ChunkId("FORE"), ForestLibraryPayload({{"kart", image, 128}})));
    ASSERT_TRUE(a.Linked());
    ASSERT_TRUE(b.Linked());

    // The index counts the forests of that name in link order, so 0 is the one in a and 1 the one
    // in b; a name and its hash find the same entries.
    ForestHeader* first = g_forestManager.FindForest("kart", 0u);
    ForestHeader* second = g_forestManager.FindForest(Hash("kart"), 1u);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(a.Holds(first));
    EXPECT_TRUE(b.Holds(second));
    EXPECT_EQ(g_forestManager.FindForest("kart", 2u), nullptr);
    // Fields are host order; pointers reach the name and image in the file.
    EXPECT_EQ(first->m_iName, Hash("kart"));
    EXPECT_STREQ(first->m_pName.get(), "kart");
    EXPECT_EQ(std::memcmp(first->m_pForest.get(), image.data(), image.size()), 0);
    EXPECT_EQ(second->m_iGpuData, 128u);
    EXPECT_EQ(g_forestManager.FindForest("wheel", 0u)->m_iGpuData, 16u);

    std::vector<ForestHeader*> visited;
    // A null header starts at the first forest of the name, and a found one continues after it.
    // The cast makes the null a header pointer, which picks this overload and not the index one.
    for (ForestHeader* f = g_forestManager.FindForest(Hash("kart"), static_cast<const ForestHeader*>(nullptr));
         f != nullptr; f = g_forestManager.FindForest(Hash("kart"), f))
        visited.push_back(f);
    EXPECT_EQ(visited, (std::vector<ForestHeader*>{first, second}));
    ForestHeader stranger{};
    // A header that is not registered ends the search instead of starting it over.
    EXPECT_EQ(g_forestManager.FindForest(Hash("kart"), &stranger), nullptr);

    a.Unlink();
    EXPECT_EQ(g_forestManager.FindForest("kart", 0u), second);
    EXPECT_EQ(g_forestManager.FindForest("wheel", 0u), nullptr);
}

TEST_F(ChunkRegistriesTest, AForestPastItsGraphicsDataIsRefused)
{
    std::vector<uint8_t> gpu(64);
    // Offset 65 lies beyond the 64 bytes of graphics data. The forest is left out, yet the link
    // succeeds.
    LinkedFile a(m_loader, File(ChunkId("FORE"), ForestLibraryPayload({{"kart", {1}, 65}})), gpu.data(), 64);
    EXPECT_TRUE(a.Linked());
    EXPECT_EQ(g_forestManager.FindForest("kart", 0u), nullptr);
}

TEST_F(ChunkRegistriesTest, TheFirstFileOfANameKeepsItsEntry)
{
    LinkedFile first(m_loader, File(ChunkId("COLI"), CollisionPayload("track", 3, {9, 9, 9, 9})));
    LinkedFile second(m_loader, File(ChunkId("COLI"), CollisionPayload("track", 4, {})));
    CollisionHeader* found = g_collisionDataManager.Find("track");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(first.Holds(found));
    EXPECT_EQ(found->m_collisionVersion, 3u);

    // Unlinking the second file leaves the first file's entry.
    second.Unlink();
    // Unlinking has to go by the entry and not just by its name, or the second file would take the
    // first one's entry with it.
    EXPECT_EQ(g_collisionDataManager.Find("track"), found);
    first.Unlink();
    EXPECT_EQ(g_collisionDataManager.Find("track"), nullptr);
}

TEST_F(ChunkRegistriesTest, RawDataLogicAndTrailsAreFoundByName)
{
    ViffFileWriter w;
    w.AddChunk(ChunkId("BDAT"), BinaryDataPayload({{"blob", {1, 2, 3}}, {"empty", {}}}));
    LogicDataSource logic{"start"};
    logic.triggers.push_back({"gate", 0x4, {1, 2, 3}, {0, 0, 1}, {}, {{Hash("Respawn"), 1}}});
    logic.locators.push_back({});
    logic.locators[0].setup = Hash("crate");
    w.AddChunk(ChunkId("LOGC"), LogicPayload(logic));
    w.AddChunk(ChunkId("TRAL"), TrailPayload("line", {{1.0f, 2.0f, 3.0f, 4.0f}, {-1.5f, 0.0f, 0.5f, 8.0f}}));
    LinkedFile file(m_loader, w);
    ASSERT_TRUE(file.Linked());

    DataObject* blob = g_binaryDataManager.Find(Hash("blob"));
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->m_iSize, 3u);
    EXPECT_STREQ(blob->m_pName.get(), "blob");
    EXPECT_EQ(blob->m_pData.get()[2], 3);
    ASSERT_NE(g_binaryDataManager.Find(Hash("empty")), nullptr);

    const Viff::LogicData::LogicHeader* found = g_LogicDataManager.Find("start");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_nameHash, Hash("start"));
    // Fatal checks come before the arrays are read, so a wrong count stops the test instead of
    // reading a missing element.
    ASSERT_EQ(found->m_numTriggers, 1u);
    EXPECT_EQ(found->m_pTriggers->m_uFlags, 0x4u);
    EXPECT_EQ(found->m_pTriggers->m_position.z, 3.0f);
    EXPECT_EQ(found->m_pAttributes->m_value, 1u);
    ASSERT_EQ(found->m_numLocators, 1u);
    EXPECT_EQ(found->m_pLocators->m_uSetupObjectNameHash, Hash("crate"));

    TrailDataHeader* trail = g_TrailDataManager.Find(Hash("line"));
    ASSERT_NE(trail, nullptr);
    ASSERT_EQ(trail->m_numPoints, 2);
    EXPECT_EQ(trail->m_pPoints.get()[0].v[3], 4.0f);
    EXPECT_EQ(trail->m_pPoints.get()[1].v[0], -1.5f);

    file.Unlink();
    EXPECT_EQ(g_binaryDataManager.Find(Hash("blob")), nullptr);
    EXPECT_EQ(g_LogicDataManager.Find("start"), nullptr);
    EXPECT_EQ(g_TrailDataManager.Find(Hash("line")), nullptr);
}

// Payloads whose fields do not fit their chunk are refused by their
// handler; the file still links and nothing is registered.
TEST_F(ChunkRegistriesTest, PayloadsThatDoNotFitAreRefused)
{
    // Writes the payload word by word with no regard to its format, so a count, an offset or a
    // relocation can be wrong at will. Relocations are the byte offsets of words that hold
    // pointers: 8 and 12 are the third and fourth word.
    auto raw = [](uint32_t id, std::vector<uint32_t> words, std::vector<uint32_t> relocations) {
        ViffPayload p;
        for (uint32_t w : words)
            p.U32(w);
        ViffFileWriter f;
        f.AddChunk(id, p.Data(), relocations);
        return f;
    };
    const uint32_t name = Hash("bad");
    // A forest entry takes 16 bytes after the count word, so a count of 2 needs 4 + 2 * 16 = 36
    // bytes where six words give 24. The unterminated name starts at byte 16 of 20 and reaches the
    // end without a zero. One data entry claims 100 bytes from offset 20 of 24. Four trail points
    // of 16 bytes from offset 12 need 76 bytes where there are 28, a point at offset 0 lies over
    // the 12-byte header, and 0xFFFFFFFF is -1 as a signed count.
    const std::vector<std::pair<const char*, ViffFileWriter>> cases = {
        {"forest count past the end", raw(ChunkId("FORE"), {2, name, 20, 20, 0, 0}, {8, 12})},
        {"forest name not relocated", raw(ChunkId("FORE"), {1, name, 20, 20, 0, 0}, {12})},
        {"forest name not terminated", raw(ChunkId("FORE"), {1, name, 16, 16, 0x41414141}, {8, 12})},
        {"data count past the end", raw(ChunkId("BDAT"), {5, name, 20, 0, 20, 0}, {8, 16})},
        {"data bytes past the end", raw(ChunkId("BDAT"), {1, name, 20, 100, 20, 0}, {8, 16})},
        {"trail points past the end", raw(ChunkId("TRAL"), {name, 4, 12, 0, 0, 0, 0}, {8})},
        {"trail points over its header", raw(ChunkId("TRAL"), {name, 1, 0, 0, 0, 0, 0}, {8})},
        {"negative trail count", raw(ChunkId("TRAL"), {name, 0xFFFFFFFF, 12}, {8})},
        {"collision header cut short", raw(ChunkId("COLI"), {name}, {})},
        {"logic header cut short", raw(ChunkId("LOGC"), {name, 1, 0, 0, 0, 0}, {})},
    };
    for (const auto& [what, writer] : cases) {
        // Unlinked at the end of each round, so one case cannot leave an entry for the next to
        // find.
        LinkedFile file(m_loader, writer);
        EXPECT_TRUE(file.Linked()) << what;
        EXPECT_EQ(g_forestManager.FindForest(name, 0u), nullptr) << what;
        EXPECT_EQ(g_binaryDataManager.Find(name), nullptr) << what;
        EXPECT_EQ(g_TrailDataManager.Find(name), nullptr) << what;
        EXPECT_EQ(g_collisionDataManager.Find(name), nullptr) << what;
        EXPECT_EQ(g_LogicDataManager.Find(name), nullptr) << what;
    }
}

} // namespace

namespace {

// Chunked files through the resource manager, linked with the game's loader.
class ViffResourceTest : public ::testing::Test {
protected:
    ViffResourceTest()
    {
        // The resource manager links through this global loader, so the handlers go there and not
        // on a loader of the fixture.
        RegisterGameChunkHandlers(g_kviff_loader);
        ResourceManager::Create();
    }
    ~ViffResourceTest() override { ResourceManager::Destroy(); }
    ResourceManager& rm() { return *ResourceManager::s_pResourceManager; }

    // As a member it exists before the constructor body creates the manager and is still there
    // when the destructor body destroys it.
    TestDisc m_disc;
};

TEST_F(ViffResourceTest, FilesLinkWithTheirGraphicsCompanionAndUnlinkOnRelease)
{
    ViffFileWriter track;
    track.AddChunk(ChunkId("FORE"), ForestLibraryPayload({{"scenery", {1, 2, 3, 4}, 8}}));
    track.AddChunk(ChunkId("COLI"), CollisionPayload("bay", 1, {}));
    ViffFileWriter kart;
    kart.AddChunk(ChunkId("LOGC"), LogicPayload({"kart_logic"}));
    m_disc.Write("Tracks/Bay.vif", track.Bytes());
    m_disc.Write("Tracks/Bay.vig", std::vector<uint8_t>(48, 0x77));
    m_disc.Write("Karts/Kart.vif", kart.Bytes()); // no companion
    m_disc.Mount();

    rm().LoadViffResource("Tracks/Bay.zif"); // read as the plain .vif and .vig
    rm().LoadViffResource("Karts/Kart.vif");
    // The record keeps the name that was asked for, .zif, although the .vif was read.
    auto* bay = static_cast<ResourceManager::ViffData*>(rm().GetResource("Tracks/Bay.zif", 0));
    auto* kartData = static_cast<ResourceManager::ViffData*>(rm().GetResource("Karts/Kart.vif", 0));
    ASSERT_NE(bay, nullptr);
    ASSERT_NE(kartData, nullptr);
    EXPECT_EQ(bay->m_iCpuSize, track.Bytes().size());
    EXPECT_EQ(bay->m_iGpuSize, 48u);
    // The record's size counts both files: the .vif plus the 48 bytes of the .vig.
    EXPECT_EQ(rm().FindRecord(Hash("Tracks/Bay.zif"), 0)->m_iSize, track.Bytes().size() + 48);
    EXPECT_EQ(kartData->m_pGpuData, nullptr);
    ASSERT_NE(g_forestManager.FindForest("scenery", 0u), nullptr);
    EXPECT_NE(g_collisionDataManager.Find("bay"), nullptr);
    EXPECT_NE(g_LogicDataManager.Find("kart_logic"), nullptr);

    rm().UnloadResource("Tracks/Bay.zif");
    rm().UnloadResource("Karts/Kart.vif");
    EXPECT_EQ(g_forestManager.FindForest("scenery", 0u), nullptr);
    EXPECT_EQ(g_collisionDataManager.Find("bay"), nullptr);
    EXPECT_EQ(g_LogicDataManager.Find("kart_logic"), nullptr);
}

TEST_F(ViffResourceTest, AMalformedFileFailsItsRecordAndRegistersNothing)
{
    ViffFileWriter track;
    track.AddChunk(ChunkId("COLI"), CollisionPayload("broken", 1, {}));
    std::vector<uint8_t> bytes = track.Bytes();
    bytes.resize(bytes.size() - 4);
    m_disc.Write("Tracks/Broken.vif", bytes);
    m_disc.Mount();
    // Output has to be on and the capture started before the load, or the message would be lost.
    EnableTTYOutput(tty::kSystem);
    testing::internal::CaptureStderr();
    rm().LoadViffResource("Tracks/Broken.vif");
    EXPECT_EQ(rm().GetResource("Tracks/Broken.vif", 0), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    g_activeTTYOutputTypes = 0;
    EXPECT_NE(log.find("Tracks/Broken.vif"), std::string::npos) << log;
    EXPECT_EQ(g_collisionDataManager.Find("broken"), nullptr);
}

} // namespace
