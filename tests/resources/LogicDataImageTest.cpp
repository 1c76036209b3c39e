/*
 * Checks how the game's chunk handlers validate, convert and publish the logic data of a LOGC
 * chunk. A source description becomes a payload, is wrapped in a file with one chunk and linked,
 * after which g_LogicDataManager finds it by name. When the handler refuses the chunk the file
 * still links, but the reason is logged and the manager has no entry. The manager is global and
 * the tests reuse a name, so LinkedLogic unlinks its file when it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "ViffFileWriter.h"
#include "foundation/VornHash.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"

namespace {

using Viff::LogicData::LogicHeader;

// Two triggers with two and one attributes, and a locator:
//   header 0..28, triggers 28..252 (counts at 32 and 144, starts at 36 and
//   148), attributes 252..276, locator 276..356.
LogicDataSource TwoGates()
{
    // The patch offsets in the tests below follow from this content, so adding a trigger,
    // attribute or locator means working them out again.
    LogicDataSource logic("harbour.LogicData");
    // Attributes go into one shared table in trigger order: this trigger gets entries 0 and 1, the
    // next one entry 2.
    logic.triggers.push_back({"water", 0x5, {0, -1, 60}, {0, 1, 0}, {{{-40, -1, 40}, {-40, -1, 80}, {40, -1, 80}, {40, -1, 40}}},
                              {{Hash("Respawn"), 1}, {Hash("Checkpoint"), 9}}});
    logic.triggers.push_back({"start", 0, {}, {0, 0, 1}, {}, {{Hash("TrackEventStart"), 1}}});
    logic.locators.push_back({});
    // The reference stays valid because nothing is added to the vector after it is taken.
    LogicLocatorSource& crate = logic.locators.back();
    crate.group = Hash("crates");
    crate.name = Hash("crate_1");
    crate.setup = Hash("crate");
    crate.flags = 0x8;
    crate.health = 3;
    crate.playbackSpeed = 1.5f;
    crate.position = {1, 2, 3};
    return logic;
}

// The payload linked by the game's loader, in a file of its own.
class LinkedLogic {
public:
    // Takes the relocation list apart from the payload, so a test can leave a pointer field out of
    // it.
    explicit LinkedLogic(const ViffPayload& payload, std::vector<uint32_t> relocations)
    {
        RegisterGameChunkHandlers(m_loader);
        ViffFileWriter w;
        w.AddChunk(ChunkId("LOGC"), payload.Data(), relocations);
        m_bytes = w.Bytes();
        // The handle points into m_bytes, which therefore must not be resized or replaced while
        // the file is linked.
        m_file = {reinterpret_cast<ChunkHeader*>(m_bytes.data()), static_cast<int32_t>(m_bytes.size()), nullptr, 0};
        m_linked = m_loader.LinkFile(m_file, "logic.vif");
    }
    explicit LinkedLogic(const ViffPayload& payload) : LinkedLogic(payload, payload.Relocations()) {}
    ~LinkedLogic()
    {
        // A file that did not link has nothing to undo. Members are destroyed after this body, so
        // the loader and bytes still exist.
        if (m_linked)
            m_loader.UnlinkFile(m_file);
    }
    // A copy would carry a handle to the other object's bytes and unlink the same file again.
    LinkedLogic(const LinkedLogic&) = delete;
    LinkedLogic& operator=(const LinkedLogic&) = delete;

    bool Linked() const { return m_linked; }
    // Skips the 16-byte chunk header. After linking, these are the bytes as the handler left them.
    const uint8_t* Payload() const { return m_bytes.data() + 16; }

private:
    KViffLoader m_loader;
    std::vector<uint8_t> m_bytes;
    KViffFileHandle m_file{};
    bool m_linked = false;
};

TEST(LogicDataImageTest, ACheckedPayloadIsSwappedToHostOrderOnce)
{
    LinkedLogic file(LogicPayload(TwoGates()));
    ASSERT_TRUE(file.Linked());
    const LogicHeader* logic = g_LogicDataManager.Find(Hash("harbour.LogicData"));
    ASSERT_NE(logic, nullptr);
    // The manager hands out the payload itself, converted in place, so the pointer is good only
    // while the file object lives.
    EXPECT_EQ(static_cast<const void*>(logic), file.Payload());
    EXPECT_EQ(logic->m_logicVersion, LogicDataSource::kVersion);
    ASSERT_EQ(logic->m_numTriggers, 2u);
    const Viff::LogicData::Trigger& water = logic->m_pTriggers.get()[0];
    EXPECT_EQ(water.m_nameHash, Hash("water"));
    EXPECT_EQ(water.m_uFlags, 0x5u);
    EXPECT_EQ(water.m_numAttributes, 2);
    EXPECT_EQ(water.m_attributeStartIndex, 0);
    EXPECT_EQ(water.m_position.z, 60.0f);
    EXPECT_EQ(water.m_normal.y, 1.0f);
    EXPECT_EQ(water.m_vertices[2].x, 40.0f);
    EXPECT_EQ(logic->m_pTriggers.get()[1].m_attributeStartIndex, 2);
    EXPECT_EQ(logic->m_pAttributes.get()[1].m_nameHash, Hash("Checkpoint"));
    EXPECT_EQ(logic->m_pAttributes.get()[1].m_value, 9u);
    EXPECT_EQ(logic->m_pAttributes.get()[2].m_nameHash, Hash("TrackEventStart"));
    ASSERT_EQ(logic->m_numLocators, 1u);
    const Viff::LogicData::Locator& crate = *logic->m_pLocators;
    EXPECT_EQ(crate.m_uGroupNameHash, Hash("crates"));
    EXPECT_EQ(crate.m_uLocatorNameHash, Hash("crate_1"));
    EXPECT_EQ(crate.m_uSetupObjectNameHash, Hash("crate"));
    EXPECT_EQ(crate.m_uFlags, 0x8u);
    EXPECT_EQ(crate.m_uHealth, 3u);
    EXPECT_EQ(crate.m_fAnimatedInstancePlaybackSpeed, 1.5f);
    EXPECT_EQ(crate.m_fPositionAsFloats[1], 2.0f);
    // TwoGates sets no rotation, so this 1 comes from the source's default.
    EXPECT_EQ(crate.m_fRotationAsFloats[3], 1.0f);
}

// Logic data with nothing in it, and an empty table whose pointer still
// points into the chunk, link.
TEST(LogicDataImageTest, EmptyTablesNeedNoPointers)
{
    LinkedLogic empty(LogicPayload({"empty.LogicData"}));
    ASSERT_NE(g_LogicDataManager.Find("empty.LogicData"), nullptr);
    EXPECT_EQ(g_LogicDataManager.Find("empty.LogicData")->m_numTriggers, 0u);

    LogicDataSource noLocators = TwoGates();
    noLocators.name = "nolocators.LogicData";
    ViffPayload payload = LogicPayload(noLocators);
    // The word at 12 is the locator count. The pointer at 24 still leads to 276, which gives an
    // empty table with a pointer that is not null.
    payload.PatchU32(12, 0);
    LinkedLogic file(payload);
    EXPECT_NE(g_LogicDataManager.Find("nolocators.LogicData"), nullptr);
}

// A payload that does not hold is refused with its reason and left as
// stored, but for the pointer fields that the chunk's relocation rewrote.
struct Malformation {
    const char* what;
    // Changes the description before it is written; null when the case edits the payload instead.
    std::function<void(LogicDataSource&)> source;
    // Changes the written payload by byte offset.
    std::function<void(ViffPayload&)> payload;
    const char* reason;
};

// Header offsets used by the patches: trigger count at 8, locator count at 12, then the pointers
// to triggers at 16, attributes at 20 and locators at 24. Patched pointers stay inside the
// payload, so relocation accepts them and the refusal is left to the handler.
TEST(LogicDataImageTest, MalformedPayloadsAreRefusedUnchanged)
{
    constexpr const char* kBadPointer = "a pointer does not point past the header into the chunk";
    // A trigger takes 112 bytes, so four would end at 28 + 448 = 476 in a payload of 356, and
    // 0x40000000 of them wrap to 0 in 32 bits. A locator takes 80, so one at 140 would lie over
    // the second trigger. Attributes take 8, so start index 5 means 252 + 40 = 292, among the
    // locators.
    const Malformation cases[] = {
        {"trigger table past the end", nullptr, [](ViffPayload& p) { p.PatchU32(8, 4); }, "a table does not fit"},
        {"trigger count that overflows", nullptr, [](ViffPayload& p) { p.PatchU32(8, 0x40000000u); },
         "a table does not fit"},
        {"locator table past the end", nullptr, [](ViffPayload& p) { p.PatchU32(12, 2); }, "a table does not fit"},
        {"trigger table inside the header", nullptr, [](ViffPayload& p) { p.PatchU32(16, 4); }, kBadPointer},
        {"trigger table off its words", nullptr, [](ViffPayload& p) { p.PatchU32(16, 30); }, kBadPointer},
        {"locators over the triggers", nullptr, [](ViffPayload& p) { p.PatchU32(24, 140); }, "a table does not fit"},
        {"attribute run past the chunk", nullptr, [](ViffPayload& p) { p.PatchU32(148, 1000); },
         "the attribute table does not fit"},
        {"attribute run into the locators", nullptr, [](ViffPayload& p) { p.PatchU32(148, 5); },
         "the attribute table does not fit"},
        {"attribute table inside the header", nullptr, [](ViffPayload& p) { p.PatchU32(20, 8); }, kBadPointer},
        {"attributes before the table", nullptr, [](ViffPayload& p) { p.PatchU32(148, 0xFFFFFFFFu); },
         "start before the attribute table"},
        {"runs naming more attributes than the table holds",
         nullptr,
         [](ViffPayload& p) {
             // Each run fits the three entries by itself, but together they name 2 + 3 = 5.
             p.PatchU32(144, 3);
             p.PatchU32(148, 0);
         },
         "name more attributes than the attribute table holds"},
        {"attributes without a table", [](LogicDataSource& l) { l.attributeTable = false; }, nullptr,
         "no attribute table"},
        {"a trigger's place that is not a number", nullptr, [](ViffPayload& p) { p.PatchU32(28 + 16, 0x7FC00000u); },
         "a trigger's place is not a finite number"},
        {"a trigger's infinite corner", nullptr, [](ViffPayload& p) { p.PatchU32(28 + 64 + 4, 0xFF800000u); },
         "a trigger's place is not a finite number"},
        {"a locator's position that is not a number",
         [](LogicDataSource& l) { l.locators[0].position[1] = std::nanf(""); }, nullptr,
         "a locator's value is not a finite number"},
        {"a locator's infinite playback speed", [](LogicDataSource& l) { l.locators[0].playbackSpeed = HUGE_VALF; },
         nullptr, "a locator's value is not a finite number"},
    };
    for (const Malformation& m : cases) {
        SCOPED_TRACE(m.what);
        LogicDataSource source = TwoGates();
        // An empty std::function tests as false, and calling it would throw, so both edits are
        // guarded.
        if (m.source)
            m.source(source);
        ViffPayload payload = LogicPayload(source);
        if (m.payload)
            m.payload(payload);
        // Copied after both edits, so the comparison below is against the malformed bytes.
        const std::vector<uint8_t> stored = payload.Data();
        // Capturing has to begin before the link, because that is when the refusal is logged.
        TTYCapture capture(tty::kSystem);
        LinkedLogic file(payload);
        const std::string log = capture.Take();
        EXPECT_TRUE(file.Linked()) << "the file links; its chunk is refused";
        EXPECT_EQ(g_LogicDataManager.Find("harbour.LogicData"), nullptr);
        const std::string line = log.substr(0, log.find('\n'));
        EXPECT_EQ(line.rfind("Chunk LOGC of ", 0), 0u) << log;
        EXPECT_NE(line.find(m.reason), std::string::npos) << log;
        // Bytes 16 to 28 are the three pointer fields, which relocation rewrites before the
        // handler sees the chunk, so the two comparisons go around them.
        EXPECT_EQ(std::memcmp(file.Payload(), stored.data(), 16), 0);
        EXPECT_EQ(std::memcmp(file.Payload() + 28, stored.data() + 28, stored.size() - 28), 0);
    }
    // A pointer the file never relocated points nowhere in the chunk, even
    // that of an empty table (the game tests it for null and turns it into
    // an address).
    for (const bool emptyTable : {false, true}) {
        LogicDataSource source = TwoGates();
        if (emptyTable)
            source.triggers.clear();
        const ViffPayload payload = LogicPayload(source);
        std::vector<uint32_t> relocations = payload.Relocations();
        // Without its entry in the list, the first pointer field keeps its stored offset and never
        // becomes an arena address, which the handler has to notice.
        relocations.erase(relocations.begin());
        TTYCapture capture(tty::kSystem);
        LinkedLogic unrelocated(payload, relocations);
        EXPECT_EQ(g_LogicDataManager.Find("harbour.LogicData"), nullptr) << emptyTable;
        EXPECT_NE(capture.Take().find(kBadPointer), std::string::npos) << emptyTable;
    }
}

} // namespace
