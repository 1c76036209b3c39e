/*
 * Checks the chunk loader by linking small images made in memory and looking the results up in the
 * set's object and key-frame managers. A test adds payloads to a UiFileWriter, LoadedPair puts the
 * data and relocation bytes into buffers the loader may rewrite, and the Link and Unlink helpers
 * make a set current through a global around the call. The loader, its handlers and the scene
 * manager are shared by the tests, so each accepted link is undone before its pair is freed. The
 * last test covers strcpycat alone, without the loader.
 */
#include "ui/viff/ViffLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TTYCapture.h"
#include "UiSetWriter.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffChunkHandlers.h"
#include "ui/viff/ViffLoadSet.h"

namespace {

// A data file and its relocation file in game-heap buffers, as loaded.
class LoadedPair {
public:
    explicit LoadedPair(const UiFileWriter& writer) : LoadedPair(writer.Dat(), writer.Rel()) {}
    LoadedPair(const std::vector<uint8_t>& dat, const std::vector<uint8_t>& rel)
        : m_datBytes(dat), m_relBytes(rel), m_dat(new char[dat.size() + 1]), m_rel(new char[rel.size() + 1])
    {
        std::memcpy(m_dat, dat.data(), dat.size());
        std::memcpy(m_rel, rel.data(), rel.size());
    }
    // The pair does not unlink itself. A test that linked it must unlink first, or the set's
    // tables would go on pointing into freed memory.
    ~LoadedPair()
    {
        delete[] m_dat;
        delete[] m_rel;
    }
    LoadedPair(const LoadedPair&) = delete;
    LoadedPair& operator=(const LoadedPair&) = delete;

    // Handles borrow the buffers, and their sizes leave out the extra byte each buffer was
    // allocated with.
    ViffFileHandle Dat() const { return {m_dat, static_cast<int32_t>(m_datBytes.size())}; }
    ViffFileHandle Rel() const { return {m_rel, static_cast<int32_t>(m_relBytes.size())}; }
    bool Unchanged() const
    {
        // Linking relocates the buffers in place while the vectors keep the bytes as handed in, so
        // any write by the loader shows up here as a difference.
        return std::memcmp(m_dat, m_datBytes.data(), m_datBytes.size()) == 0 &&
               std::memcmp(m_rel, m_relBytes.data(), m_relBytes.size()) == 0;
    }

private:
    std::vector<uint8_t> m_datBytes;
    std::vector<uint8_t> m_relBytes;
    char* m_dat;
    char* m_rel;
};

// Links into `set` as the loaders do: the set current meanwhile.
bool Link(ViffLoadSet& set, const LoadedPair& pair, const char* name = "pair")
{
    // The handlers find the set to register into through this global. It is cleared after a
    // refusal too, so a later direct LinkFile call meets no current set.
    g_viff_current_loadset = &set;
    const bool ok = g_viff_loader.LinkFile(pair.Dat(), pair.Rel(), name);
    g_viff_current_loadset = nullptr;
    return ok;
}

void Unlink(ViffLoadSet& set, const LoadedPair& pair)
{
    g_viff_current_loadset = &set;
    g_viff_loader.UnlinkFile(pair.Dat());
    g_viff_current_loadset = nullptr;
}

class ViffLoaderTest : public ::testing::Test {
protected:
    ViffLoaderTest()
    {
        static const bool registered = (RegisterViffChunkHandlers(g_viff_loader), true);
        (void)registered;
    }

    // One key set, "fade", with two keys at frames 0 and 10. The second key lies behind the
    // relocated array pointer, so reading it back proves the relocation.
    static ViffPayload Keys() { return KeyFramePayload({{Hash("fade"), {UiKey(Hash("on"), 0), UiKey(Hash("off"), 10)}, 0, 0.0f, 0.0f}}); }
    static ViffPayload Objects()
    {
        // One group, "box", driven by "fade" on layer 1. Its children "a" and "b" are defined
        // nowhere, as these tests look only at the array of hashes.
        return ObjectPayload({{Hash("box"), ChunkId("GROP"), UiObjectRecord(ChunkId("GROP"), Hash("fade"), 1, 0, 0),
                               {Hash("a"), Hash("b")}}});
    }
};

// The data file and the relocation file are walked together, one relocation block to a chunk. If
// the loader passed over XXXX in the data alone, OBJS would be relocated with the block meant for
// XXXX.
TEST_F(ViffLoaderTest, AnUnknownChunkKeepsBothCursorsInStep)
{
    UiFileWriter writer;
    writer.AddChunk(ChunkId("KFRM"), Keys());
    ViffPayload foreign;
    foreign.Pointer(foreign.U32(0)); // a relocation the loader must skip with its chunk
    writer.AddChunk(ChunkId("XXXX"), foreign);
    writer.AddChunk(ChunkId("OBJS"), Objects());
    LoadedPair pair(writer);
    auto owned = std::make_unique<ViffLoadSet>(); // a 32-bit word names it: in the arena
    ViffLoadSet& set = *owned;
    TTYCapture tty(tty::kVornTool);
    ASSERT_TRUE(Link(set, pair, "menu common"));
    // The line names only the chunks that had a handler, so XXXX is missing from it although the
    // link succeeds.
    EXPECT_EQ(tty.Take(), "ViffLoader: linked menu common: KFRM OBJS\n");

    const CKeyFrameEntry* fade = set.m_KeyframeManager.GetKeyFrameEntry(Hash("fade"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetKeyFrameData(1)->frame_number, 10u);
    // The object table got the third relocation block: its record pointer
    // and the group's child array point into its own payload.
    const Viff::Object::TableEntry* box = set.m_ObjectDefManager.GetObjectDef(Hash("box"));
    ASSERT_NE(box, nullptr);
    // Linking writes the owning set into each table entry as a 32-bit word, which is why the set
    // itself must sit in the arena.
    EXPECT_EQ(box->loadset.get(), &set);
    const auto* group = reinterpret_cast<const Viff::Object::GroupObject*>(box->index.get());
    EXPECT_EQ(group->keyframe_hash, Hash("fade"));
    EXPECT_EQ(group->child_objecthashes.get()[1], Hash("b"));

    Unlink(set, pair);
    EXPECT_EQ(set.m_ObjectDefManager.GetObjectDef(Hash("box")), nullptr);
    EXPECT_EQ(set.m_KeyframeManager.GetKeyFrameEntry(Hash("fade")), nullptr);
}

TEST_F(ViffLoaderTest, TheWalkEndsAtTheFirstHeaderWithoutTheMarker)
{
    UiFileWriter writer;
    writer.AddChunk(ChunkId("KFRM"), Keys());
    std::vector<uint8_t> dat = writer.Dat();
    // The marker is the header's fourth word, at offset 12. With it zeroed the very first header
    // ends the walk, which counts as a successful link of no chunks and not as an error.
    StoreBE32(dat.data() + 12, 0);
    LoadedPair pair(dat, writer.Rel());
    auto owned = std::make_unique<ViffLoadSet>(); // a 32-bit word names it: in the arena
    ViffLoadSet& set = *owned;
    EXPECT_TRUE(Link(set, pair));
    EXPECT_EQ(set.m_KeyframeManager.GetKeyFrameEntry(Hash("fade")), nullptr);
    EXPECT_TRUE(pair.Unchanged());
    // Link returned true, so it is paired with an Unlink even though no chunk was taken.
    Unlink(set, pair);
}

// Each corruption is refused, naming the file, with both images untouched
// and nothing registered.
TEST_F(ViffLoaderTest, MalformedPairsAreRefusedBeforeAnythingIsWritten)
{
    using Patch = std::function<void(std::vector<uint8_t>& dat, std::vector<uint8_t>& rel)>;
    auto keysThenObjects = [] {
        UiFileWriter w;
        w.AddChunk(ChunkId("KFRM"), Keys());
        w.AddChunk(ChunkId("OBJS"), Objects());
        return w;
    };
    auto single = [](uint32_t id, const ViffPayload& p) {
        UiFileWriter w;
        w.AddChunk(id, p);
        return w;
    };
    ViffPayload scene = ScenePayload({{Hash("s"), 0, 640, 480, {Hash("box")}}});
    // Two records after a two-entry table (payload offset 12); objects write
    // run-time words into their records.
    auto twoRecords = [single] {
        return single(ChunkId("OBJS"),
                      ObjectPayload({{Hash("q"), ChunkId("TXTR"), UiObjectRecord(ChunkId("TXTR"), 0, 0, 0, 0), {}},
                                     {Hash("r"), ChunkId("GORD"), UiObjectRecord(ChunkId("GORD"), 0, 0, 0, 0), {}}}));
    };
    const uint32_t kfrmEnd = LoadBE32(keysThenObjects().Dat().data() + 4); // the OBJS chunk's offset
    // Each case starts from well-formed images and spoils them after they are written out, so a
    // refusal can be put down to that patch.
    struct Case {
        const char* what;
        UiFileWriter writer;
        Patch patch;
    };
    // The offsets follow the layout of the images. A chunk header takes 16 bytes, with the chunk
    // size at 4 and the payload offset at 8. A key-frame payload has its count first and its first
    // entry at 4, with a 16-bit key count 8 bytes in: 16 + 4 + 8 = 28 in the file. An object
    // payload has its count at 8 and its table at 12, with 16 bytes to an entry and the record
    // pointer at 8 in each, so the second entry's pointer is at 16 + 12 + 16 + 8 = 52.
    const Case cases[] = {
        {"chunk size 0", keysThenObjects(), [](auto& d, auto&) { StoreBE32(d.data() + 4, 0); }},
        {"chunk past the file", keysThenObjects(), [](auto& d, auto&) { StoreBE32(d.data() + 4, 0x10000); }},
        {"payload past its chunk", keysThenObjects(),
         [](auto& d, auto&) { StoreBE32(d.data() + 8, LoadBE32(d.data() + 4)); }},
        {"second chunk's header cut", keysThenObjects(), [kfrmEnd](auto& d, auto&) { d.resize(kfrmEnd + 16); }},
        {"no relocation block", keysThenObjects(), [](auto&, auto& r) { r.resize(r.size() - LoadBE32(r.data() + 4) + 8); }},
        {"relocation block past the file", keysThenObjects(), [](auto&, auto& r) { StoreBE32(r.data() + 4, 0x10000); }},
        {"relocation list without its end", keysThenObjects(),
         [](auto&, auto& r) { StoreBE32(r.data() + 4, LoadBE32(r.data() + 4) - 8); }},
        {"relocated word past the payload", keysThenObjects(), [](auto&, auto& r) { StoreBE32(r.data() + 24, 0x1000); }},
        {"relocated word unaligned", keysThenObjects(), [](auto&, auto& r) { StoreBE32(r.data() + 24, 6); }},
        {"relocated offset past the payload", keysThenObjects(), [](auto& d, auto&) { StoreBE32(d.data() + 16 + 8, 0x1000); }},
        {"word relocated twice", keysThenObjects(),
         [](auto&, auto& r) {
             // The object block's second entry names its first entry's word.
             const uint32_t entries = LoadBE32(r.data() + 4) + 20;
             // Entries start 20 bytes into a block and take 8 bytes each, with the word's offset
             // in the second four. The copy therefore goes from entries + 4 to entries + 12.
             StoreBE32(r.data() + entries + 8 + 4, LoadBE32(r.data() + entries + 4));
         }},
        {"key-frame count past the chunk", keysThenObjects(), [](auto& d, auto&) { StoreBE32(d.data() + 16, 1000); }},
        {"keys past the chunk", keysThenObjects(), [](auto& d, auto&) { StoreBE16(d.data() + 16 + 4 + 8, 1000); }},
        {"key array not relocated", keysThenObjects(), [](auto&, auto& r) { StoreBE32(r.data() + 24, 0); }},
        {"object count past the chunk", keysThenObjects(),
         [kfrmEnd](auto& d, auto&) { StoreBE32(d.data() + kfrmEnd + 16 + 8, 1000); }},
        {"child array past the chunk", keysThenObjects(),
         [kfrmEnd](auto& d, auto&) {
             // The group record follows the one-entry table.
             StoreBE32(d.data() + kfrmEnd + 16 + 12 + 16 + 28, 1000);
         }},
        {"records overlapping", twoRecords(),
         [](auto& d, auto&) { StoreBE32(d.data() + 16 + 12 + 16 + 8, LoadBE32(d.data() + 16 + 12 + 8) + 4); }},
        {"a record over the table", twoRecords(), [](auto& d, auto&) { StoreBE32(d.data() + 16 + 12 + 8, 8); }},
        {"child array over its own group record", keysThenObjects(),
         [kfrmEnd](auto& d, auto&) {
             // The group record sits at 28 behind the one-entry table; its
             // array word at 32 in it: a created group writes into the record.
             StoreBE32(d.data() + kfrmEnd + 16 + 28 + 32, 28);
         }},
        {"scene size zero", single(ChunkId("SCNE"), scene), [](auto& d, auto&) { StoreBEFloat(d.data() + 16 + 4 + 16, 0.0f); }},
        {"scene size not finite", single(ChunkId("SCNE"), scene),
         [](auto& d, auto&) { StoreBEFloat(d.data() + 16 + 4 + 20, std::nanf("")); }},
        {"scene objects past the chunk", single(ChunkId("SCNE"), scene), [](auto& d, auto&) { StoreBE32(d.data() + 16 + 4 + 4, 1000); }},
    };
    // Every round makes its own pair and set, so nothing from one case can hide or cause a failure
    // in the next.
    for (const Case& c : cases) {
        std::vector<uint8_t> dat = c.writer.Dat();
        std::vector<uint8_t> rel = c.writer.Rel();
        c.patch(dat, rel);
        LoadedPair pair(dat, rel);
        auto owned = std::make_unique<ViffLoadSet>(); // a 32-bit word names it: in the arena
        ViffLoadSet& set = *owned;
        // Refusals are captured from tty::kSystem, while the message for a successful link comes
        // on tty::kVornTool.
        TTYCapture tty(tty::kSystem);
        EXPECT_FALSE(Link(set, pair, "bad.dat")) << c.what;
        EXPECT_NE(tty.Take().find("ViffLoader: bad.dat refused: "), std::string::npos) << c.what;
        // The comparison is with the patched bytes, since the pair was made after the patch. A
        // loader that relocated one chunk before finding the fault in a later one would fail here.
        EXPECT_TRUE(pair.Unchanged()) << c.what;
        EXPECT_EQ(set.m_KeyframeManager.m_noKeyframes, 0) << c.what;
        EXPECT_EQ(set.m_ObjectDefManager.m_objectDefBlockList.First(), nullptr) << c.what;
        // Scenes live in the global manager and not in the set, so a fresh set does not clear them
        // and they need a check of their own.
        EXPECT_EQ(g_scene_manager.GetScene(Hash("s")), nullptr) << c.what;
    }
}

TEST_F(ViffLoaderTest, RelinksAndLinksWithoutASetAreRefusedAndStrayUnlinksIgnored)
{
    UiFileWriter writer;
    writer.AddChunk(ChunkId("OBJS"), Objects());
    LoadedPair pair(writer);
    auto owned = std::make_unique<ViffLoadSet>(); // a 32-bit word names it: in the arena
    ViffLoadSet& set = *owned;
    g_activeTTYOutputTypes = 0;
    // This calls the loader directly, with no set current. The refusal must come before
    // relocation, because the same pair is linked properly further down.
    EXPECT_FALSE(g_viff_loader.LinkFile(pair.Dat(), pair.Rel(), "no set"));
    EXPECT_TRUE(pair.Unchanged());
    Unlink(set, pair); // never linked: nothing happens
    ASSERT_TRUE(Link(set, pair));
    const Viff::Object::TableEntry* box = set.m_ObjectDefManager.GetObjectDef(Hash("box"));
    // Linking turns the stored offset into an address. Keeping that address shows whether the
    // refused second link added the base to it again.
    const uint32_t record = box->index.Address();
    EXPECT_FALSE(Link(set, pair)); // a second relocation would move every pointer
    EXPECT_EQ(box->index.Address(), record);
    // Unlinking needs only the data image.
    g_viff_loader.UnlinkFile(pair.Dat());
    // The direct UnlinkFile call ran with no set current, and the object still has to leave the
    // set it was linked into.
    EXPECT_EQ(set.m_ObjectDefManager.GetObjectDef(Hash("box")), nullptr);
    // The loader is asked about a file by the address of its first chunk, so the buffer must still
    // be alive here.
    EXPECT_FALSE(g_viff_loader.IsLinked(pair.Dat().m_p_first_chunk));
}

TEST_F(ViffLoaderTest, BlocksLinkedLaterWinAndUnlinkInAnyOrder)
{
    // Both files define "box", differing only in its layer, and each adds one object of its own so
    // that the two tables can be told apart.
    auto objects = [](int32_t layer, uint32_t extra) {
        UiFileWriter w;
        w.AddChunk(ChunkId("OBJS"), ObjectPayload({{Hash("box"), ChunkId("GROP"), UiObjectRecord(ChunkId("GROP"), 0, layer, 0, 0), {}},
                                                   {extra, ChunkId("GROP"), UiObjectRecord(ChunkId("GROP"), 0, 0, 0, 0), {}}}));
        return w;
    };
    LoadedPair first(objects(1, Hash("first")));
    LoadedPair second(objects(2, Hash("second")));
    auto owned = std::make_unique<ViffLoadSet>(); // a 32-bit word names it: in the arena
    ViffLoadSet& set = *owned;
    ASSERT_TRUE(Link(set, first));
    ASSERT_TRUE(Link(set, second));
    // Gives the layer of whichever "box" the lookup finds, or -1 when no linked table defines it.
    auto layerOf = [&set] {
        const auto* def = set.m_ObjectDefManager.GetObjectDef(Hash("box"));
        return def != nullptr ? int32_t{reinterpret_cast<const Viff::Object::GroupObject*>(def->index.get())->layer} : -1;
    };
    EXPECT_EQ(layerOf(), 2);
    // The later table hides only the hashes it defines itself: "first" is not in it, so the lookup
    // must go on to the older table.
    EXPECT_NE(set.m_ObjectDefManager.GetObjectDef(Hash("first")), nullptr);
    Unlink(set, second);
    // With the newer table gone, "box" falls back from layer 2 to the older definition's 1, and
    // after the last unlink to -1.
    EXPECT_EQ(layerOf(), 1);
    EXPECT_EQ(set.m_ObjectDefManager.GetObjectDef(Hash("second")), nullptr);
    Unlink(set, first);
    EXPECT_EQ(layerOf(), -1);
}

TEST_F(ViffLoaderTest, UnsignedSearchesFindBothEndsOfATable)
{
    UiFileWriter writer;
    std::vector<UiObjectSource> objects;
    std::vector<UiKeySetSource> sets;
    // The hashes ascend as unsigned numbers and straddle the sign bit. Read as signed, 0x80000000
    // is the lowest value of all and 0xFFFFFFFF is -1, so a search that halves the table by signed
    // comparison would turn the wrong way and miss them.
    for (uint32_t hash : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        objects.push_back({hash, ChunkId("GROP"), UiObjectRecord(ChunkId("GROP"), 0, 0, 0, 0), {}});
        sets.push_back({hash, {UiKey(0, 0)}, 0, 0.0f, 0.0f});
    }
    writer.AddChunk(ChunkId("KFRM"), KeyFramePayload(sets));
    writer.AddChunk(ChunkId("OBJS"), ObjectPayload(objects));
    LoadedPair pair(writer);
    auto owned = std::make_unique<ViffLoadSet>(); // a 32-bit word names it: in the arena
    ViffLoadSet& set = *owned;
    ASSERT_TRUE(Link(set, pair));
    for (uint32_t hash : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_NE(set.m_ObjectDefManager.GetObjectDef(hash), nullptr) << hash;
        EXPECT_NE(set.m_KeyframeManager.GetKeyFrameEntry(hash), nullptr) << hash;
    }
    // Misses inside the table's range: 2 falls between two entries, and 0xFFFFFFFE lies just below
    // the last one. Both must give null and not a neighbour.
    for (uint32_t hash : {2u, 0xFFFFFFFEu}) {
        EXPECT_EQ(set.m_ObjectDefManager.GetObjectDef(hash), nullptr) << hash;
        EXPECT_EQ(set.m_KeyframeManager.GetKeyFrameEntry(hash), nullptr) << hash;
    }
    Unlink(set, pair);
}

TEST(StrCpyCatTest, ChainsAndRefusesWhatDoesNotFit)
{
    char buffer[16];
    char* end = strcpycat(buffer, sizeof(buffer), "Tracks/", "a");
    // The result points at the terminating zero, 7 + 1 = 8 characters in, so the next call can
    // append there with the 16 - 8 = 8 bytes left.
    ASSERT_EQ(end, buffer + 8);
    EXPECT_EQ(strcpycat(end, 8, ".tso", ""), buffer + 12);
    EXPECT_STREQ(buffer, "Tracks/a.tso");
    // An exact fit: 7 + 3 = 10 characters and the zero fill all 11 bytes.
    EXPECT_EQ(strcpycat(buffer, 11, "Tracks/", "abc"), buffer + 10);
    EXPECT_STREQ(buffer, "Tracks/abc");
    EXPECT_EQ(strcpycat(buffer, 10, "Tracks/", "abc"), nullptr); // 10 characters and the zero
    // A refused copy leaves an empty string, not a cut-off path that could be taken for a real
    // one.
    EXPECT_STREQ(buffer, "");
}

} // namespace
