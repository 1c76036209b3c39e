/*
 * Runs KViffLoader over files built in memory and checks both the bytes it leaves and the handler
 * calls it makes. A chunk has a 16-byte header and a payload, and a relocation block follows it.
 * Linking checks the structure before changing anything, turns the listed offsets into arena
 * addresses and passes each payload to the handler for its id. The recording handler writes to two
 * shared lists, which the fixture empties before each test. A file's bytes must stay in place from
 * LinkFile to UnlinkFile.
 */
#include "resources/formats/KViffLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ViffFileWriter.h"
#include "foundation/ByteOrder.h"
#include "platform/os/HostArena.h"

namespace {

// Records what it is handed.
struct Call {
    char* data;
    uint32_t size;
    void* gpu;
    uint32_t gpuSize;
};
// The lists live outside the handler because it is registered by type, not as an object, and its
// methods are const.
std::vector<Call> s_links;
std::vector<Call> s_unlinks;

class RecordingHandler final : public KViffChunkHandler {
public:
    // Null means the chunk was taken; a string would be the reason for refusing it.
    const char* Link(char* data, uint32_t size, void* gpu, uint32_t gpuSize) const override
    {
        s_links.push_back({data, size, gpu, gpuSize});
        return nullptr;
    }
    void Unlink(char* data, uint32_t size) const override { s_unlinks.push_back({data, size, nullptr, 0}); }
};

// Records nothing, so the registration test can tell from the lists which of the two handlers ran.
class OtherHandler final : public KViffChunkHandler {
public:
    const char* Link(char*, uint32_t, void*, uint32_t) const override { return nullptr; }
    void Unlink(char*, uint32_t) const override {}
};

// Refuses a chunk whose first word is 0, saying so.
class RefusingHandler final : public KViffChunkHandler {
public:
    const char* Link(char* data, uint32_t, void*, uint32_t) const override
    {
        // Payload words reach a handler in stored big-endian order, relocated fields aside, so
        // reading one takes a conversion.
        return LoadBE32(data) == 0 ? "its first word is 0" : nullptr;
    }
    void Unlink(char*, uint32_t) const override {}
};

constexpr uint32_t kTest = ChunkId("TEST");
constexpr uint32_t kSkip = ChunkId("SKIP");

class KViffLoaderTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so clearing here keeps earlier calls out of
    // the counts.
    KViffLoaderTest()
    {
        s_links.clear();
        s_unlinks.clear();
        m_loader.RegisterChunkHandler<RecordingHandler>(kTest);
    }

    // The file in an arena buffer, as the resource manager loads it.
    KViffFileHandle Load(const std::vector<uint8_t>& bytes, void* gpu = nullptr, uint32_t gpuSize = 0)
    {
        // Each file gets a buffer of its own; earlier ones stay linked.
        m_files.push_back(std::move(m_buffer));
        // The vector moved away keeps its allocation, so handles to the earlier file still point
        // at its bytes. m_buffer is then empty, and this assignment gives the new file storage of
        // its own.
        m_buffer = bytes;
        return KViffFileHandle{reinterpret_cast<ChunkHeader*>(m_buffer.data()), static_cast<int32_t>(m_buffer.size()),
                               gpu, gpuSize};
    }

    KViffLoader m_loader;
    std::vector<uint8_t> m_buffer;
    std::vector<std::vector<uint8_t>> m_files;
};

TEST_F(KViffLoaderTest, OffsetsBecomeArenaAddressesOfTheirTargets)
{
    ViffPayload p;
    p.U32(0x11111111);
    p.U32(0x22222222);
    p.U32(0x20); // offset 8: a pointer field listed for relocation below
    p.U32(0x33333333);
    for (int i = 0; i < 6; ++i)
        p.U32(0x40 + i);
    ViffFileWriter w;
    // The list holds the payload offset of the field, not its value. The word at 8 contains 0x20,
    // so it becomes the address of payload byte 32, which is inside the 40 bytes written.
    w.AddChunk(kTest, p.Data(), {8});
    const KViffFileHandle file = Load(w.Bytes());
    ASSERT_TRUE(m_loader.LinkFile(file, "test.vif"));

    ASSERT_EQ(s_links.size(), 1u);
    char* payload = s_links[0].data;
    EXPECT_EQ(payload, reinterpret_cast<char*>(m_buffer.data()) + 16);
    EXPECT_EQ(s_links[0].size, 40u);
    // The relocated field is a 32-bit arena address in host order, not a host pointer, so it is
    // copied out raw and then converted.
    uint32_t field;
    std::memcpy(&field, payload + 8, 4);
    EXPECT_EQ(FromArenaAddress(field), payload + 0x20);
    // Other words stay as stored.
    EXPECT_EQ(LoadBE32(payload), 0x11111111u);
    EXPECT_EQ(LoadBE32(payload + 12), 0x33333333u);
    // The headers are host order now.
    EXPECT_EQ(file.m_p_first_chunk->id, kTest);
    // The chunk size includes the header: 16 + 40 = 56. The size given to the handler does not.
    EXPECT_EQ(file.m_p_first_chunk->chunk_size, 56u);

    m_loader.UnlinkFile(file);
    ASSERT_EQ(s_unlinks.size(), 1u);
    EXPECT_EQ(s_unlinks[0].data, payload);
    EXPECT_EQ(s_unlinks[0].size, 40u);
}

// A chunk its handler refuses does not stop the file: the rest link, and
// the loader tells the first refused chunk and why until the file is
// unlinked.
TEST_F(KViffLoaderTest, TheFirstRefusedChunkOfAFileIsKept)
{
    constexpr uint32_t kRefusing = ChunkId("REFU");
    m_loader.RegisterChunkHandler<RefusingHandler>(kRefusing);
    ViffPayload taken, refused, alsoRefused;
    taken.U32(1);
    refused.U32(0);
    alsoRefused.U32(0);
    alsoRefused.U32(0);
    ViffFileWriter w;
    w.AddChunk(kRefusing, taken);
    w.AddChunk(kRefusing, refused);
    // This chunk follows a refused one, so its single recorded call shows that linking went on.
    w.AddChunk(kTest, taken);
    w.AddChunk(kRefusing, alsoRefused);
    const KViffFileHandle file = Load(w.Bytes());
    // The result speaks for the file's structure. A handler's refusal does not make it false and
    // has to be asked for with FindRefusal.
    ASSERT_TRUE(m_loader.LinkFile(file, "test.vif"));
    EXPECT_EQ(s_links.size(), 1u);
    const KViffLoader::Refusal* refusal = m_loader.FindRefusal(file);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->chunkId, kRefusing);
    EXPECT_STREQ(refusal->reason, "its first word is 0");

    ViffFileWriter clean;
    clean.AddChunk(kRefusing, taken);
    const KViffFileHandle other = Load(clean.Bytes());
    ASSERT_TRUE(m_loader.LinkFile(other, "other.vif"));
    EXPECT_EQ(m_loader.FindRefusal(other), nullptr);

    m_loader.UnlinkFile(file);
    EXPECT_EQ(m_loader.FindRefusal(file), nullptr);
    m_loader.UnlinkFile(other);
}

TEST_F(KViffLoaderTest, ChunksWithoutAHandlerAndEmptyListsAreLeftAlone)
{
    ViffPayload p;
    p.U32(4);
    p.U32(0xABCD);
    ViffFileWriter w;
    // Without a handler the relocation list is passed over. As an offset, 0xABCD would lie far
    // beyond the 8-byte payload, so applying the list would make the link fail.
    w.AddChunk(kSkip, p.Data(), {0, 4});
    w.AddChunk(kTest, p.Data(), {});
    const KViffFileHandle file = Load(w.Bytes());
    const std::vector<uint8_t> before = m_buffer;
    ASSERT_TRUE(m_loader.LinkFile(file, "test.vif"));
    ASSERT_EQ(s_links.size(), 1u);
    // Both payloads keep their stored words.
    EXPECT_EQ(std::memcmp(m_buffer.data() + 16, before.data() + 16, 8), 0);
    EXPECT_EQ(std::memcmp(s_links[0].data, p.Data().data(), 8), 0);
}

TEST_F(KViffLoaderTest, EveryHandlerGetsTheGraphicsCompanion)
{
    ViffPayload p;
    p.U32(1);
    ViffFileWriter w;
    w.AddChunk(kTest, p);
    w.AddChunk(kSkip, p);
    w.AddChunk(kTest, p);
    std::vector<uint8_t> gpu(64);
    ASSERT_TRUE(m_loader.LinkFile(Load(w.Bytes(), gpu.data(), 64), "a.vif"));
    ASSERT_TRUE(m_loader.LinkFile(Load(w.Bytes()), "b.vif"));
    // Two of the three chunks have a handler, so calls 0 and 1 come from the file with graphics
    // memory and calls 2 and 3 from the one without.
    ASSERT_EQ(s_links.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s_links[i].gpu, gpu.data());
        EXPECT_EQ(s_links[i].gpuSize, 64u);
        EXPECT_EQ(s_links[2 + i].gpu, nullptr);
        EXPECT_EQ(s_links[2 + i].gpuSize, 0u);
    }
}

TEST_F(KViffLoaderTest, TheFirstRegistrationOfAnIdHolds)
{
    const KViffChunkHandler* first = m_loader.FindHandler(kTest);
    EXPECT_FALSE(m_loader.RegisterChunkHandler<OtherHandler>(kTest));
    EXPECT_EQ(m_loader.FindHandler(kTest), first);
    ViffPayload p;
    p.U32(1);
    ViffFileWriter w;
    w.AddChunk(kTest, p);
    ASSERT_TRUE(m_loader.LinkFile(Load(w.Bytes()), "a.vif"));
    EXPECT_EQ(s_links.size(), 1u); // the recording handler still runs
    EXPECT_TRUE(m_loader.RegisterChunkHandler<OtherHandler>(kSkip));
}

TEST_F(KViffLoaderTest, AnEmptyFileLinksAsEmptyAndAFileLinksOnce)
{
    EXPECT_TRUE(m_loader.LinkFile(KViffFileHandle{nullptr, 0, nullptr, 0}, "empty.vif"));
    ViffPayload p;
    p.U32(7);
    ViffFileWriter w;
    w.AddChunk(kTest, p);
    const KViffFileHandle file = Load(w.Bytes());
    ASSERT_TRUE(m_loader.LinkFile(file, "a.vif"));
    // Taken after the first link: a second pass would swap the headers back and treat the
    // addresses as offsets.
    const std::vector<uint8_t> linked = m_buffer;
    EXPECT_FALSE(m_loader.LinkFile(file, "a.vif"));
    EXPECT_EQ(m_buffer, linked);
    EXPECT_EQ(s_links.size(), 1u);
    m_loader.UnlinkFile(file);
    m_loader.UnlinkFile(file); // not linked any more: nothing happens
    EXPECT_EQ(s_unlinks.size(), 1u);
}

// Each malformed file is refused whole: no handler runs and no byte changes.
TEST_F(KViffLoaderTest, MalformedFilesAreRefusedUntouched)
{
    ViffPayload p;
    p.U32(0);
    p.U32(4);
    p.U32(0);
    ViffFileWriter good;
    // The relocated field is the middle word, which holds 4 and so points at itself. Header and
    // payload take 16 + 12 = 28 bytes, so the relocation block starts at 28.
    good.AddChunk(kTest, p.Data(), {4});
    const std::vector<uint8_t> valid = good.Bytes(); // chunk 28 bytes, relocation block 28

    auto with = [&valid](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = valid;
        StoreBE32(bytes.data() + at, value);
        return bytes;
    };
    auto cut = [&valid](size_t size) { return std::vector<uint8_t>(valid.begin(), valid.begin() + size); };
    ViffFileWriter twice;
    // Relocating a field again would take the address just written for an offset, so a repeated
    // entry is refused.
    twice.AddChunk(kTest, p.Data(), {4, 4});
    ViffFileWriter target;
    ViffPayload far;
    // The field's own offset is valid here; the value in it, 1000, points past the 4-byte payload.
    far.U32(1000);
    target.AddChunk(kTest, far.Data(), {0});
    std::vector<uint8_t> unended = valid;
    StoreBE32(unended.data() + 28 + 20 + 8, 5); // the ending entry becomes an entry

    // The near misses in numbers: a payload of 13 needs 16 + 13 = 29 bytes of a 28-byte chunk,
    // relocation offset 12 is the first byte past the payload, and a chunk size of 12 cannot hold
    // the 16-byte header. A size of 0 would keep a walk over the chunks from advancing.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"truncated header", cut(10)},
        {"truncated payload", cut(20)},
        {"no relocation block", cut(28)},
        {"truncated relocation block", cut(50)},
        {"blocks short of the end", [&] { auto b = valid; b.resize(b.size() + 8); return b; }()},
        {"zero chunk size", with(4, 0)},
        {"chunk size below its header", with(4, 12)},
        {"chunk size past the end", with(4, 0x1000)},
        {"unaligned chunk size", with(4, 30)},
        {"payload larger than the chunk", with(8, 13)},
        {"zero relocation block size", with(28 + 4, 0)},
        {"relocation block past the end", with(28 + 4, 64)},
        {"relocation offset past the payload", with(28 + 24, 12)},
        {"unaligned relocation offset", with(28 + 24, 2)},
        {"relocated target past the payload", target.Bytes()},
        {"field relocated twice", twice.Bytes()},
        {"relocation list without its end", unended},
    };
    for (const auto& [name, bytes] : cases) {
        const KViffFileHandle file = Load(bytes);
        const std::vector<uint8_t> before = m_buffer;
        EXPECT_FALSE(m_loader.LinkFile(file, name)) << name;
        EXPECT_EQ(m_buffer, before) << name;
    }
    // Has to come before the last link, which adds a call of its own.
    EXPECT_TRUE(s_links.empty());
    // The writer's file itself links.
    EXPECT_TRUE(m_loader.LinkFile(Load(valid), "valid"));
}

} // namespace
