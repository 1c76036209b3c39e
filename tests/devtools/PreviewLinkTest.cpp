#include "devtools/viewers/PreviewLink.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../script/debug/MemoryTransport.h"
#include "MinePreview.h"
#include "ModelImage.h"
#include "ModelText.h"
#include "PreviewWriter.h"
#include "TestPaths.h"
#include "devtools/DevToolsAppHooks.h"
#include "engine/forest/KoRenderForest.h"
#include "foundation/memory/AppFunctions.h"
#include "foundation/VornHash.h"
#include "platform/DebugChannels.h"
#include "script/debug/VrnScriptVMDebugTransportSockets.h"

namespace {

using Packet = MemoryTransport::Packet;

Packet Header(int32_t cpuSize, int32_t gpuSize, const char* platform = "wii", const char* name = "mine.vif")
{
    BodyBuilder body;
    body.U32(static_cast<uint32_t>(cpuSize)).U32(static_cast<uint32_t>(gpuSize)).Str(platform).Str(name);
    return {"newstart", 0, body.bytes};
}

// `bytes` as "bigdata" packets of at most `chunk` bytes.
void AddBigData(MemoryTransport& transport, const std::vector<uint8_t>& bytes, size_t chunk = 1000)
{
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        const size_t end = std::min(bytes.size(), at + chunk);
        transport.incoming.push_back({"bigdata", 0, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + end)});
    }
}

std::vector<uint8_t> Bytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(seed + i * 7);
    return out;
}

int s_frames = 0;

class PreviewLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = GetDevToolsAppHooks();
        DevToolsAppHooks hooks = m_saved;
        hooks.drawToolFrame = [](void (*draw)(void*), void* context) {
            ++s_frames;
            if (draw != nullptr)
                draw(context);
        };
        SetDevToolsAppHooks(hooks);
        s_frames = 0;
    }
    void TearDown() override { SetDevToolsAppHooks(m_saved); }

    // Polls until a file comes or the queue is empty.
    bool Poll(PreviewFile* file)
    {
        for (int i = 0; i < 8; ++i) {
            if (m_link.TryReceiveNetData(file))
                return true;
        }
        return false;
    }

    MemoryTransport m_transport;
    PreviewLink m_link{&m_transport, tty::kCarViewer};
    DevToolsAppHooks m_saved;
};

// A file with both halves: a progress frame at each transfer's start and
// after each packet, then the three flush frames; the buffers hold the
// halves and the forest builds over them.
TEST_F(PreviewLinkTest, AFileArrivesWholeAndItsForestBuilds)
{
    const model::Images images = model::BuildForest({});
    m_transport.incoming.push_back(Header(static_cast<int32_t>(images.data.size()),
                                          static_cast<int32_t>(images.graphics.size())));
    AddBigData(m_transport, images.data, 16);
    AddBigData(m_transport, images.graphics, 16);
    const size_t packets = m_transport.incoming.size() - 1;
    PreviewFile file{};
    ASSERT_TRUE(Poll(&file));
    EXPECT_STREQ(file.name, "mine.vif");
    ASSERT_EQ(file.cpuSize, static_cast<int32_t>(images.data.size()));
    EXPECT_EQ(std::vector<uint8_t>(file.cpuData, file.cpuData + file.cpuSize), images.data);
    EXPECT_EQ(s_frames, static_cast<int>(packets + (images.graphics.empty() ? 1 : 2) + 3));

    PreviewForest record;
    record.pCpuData = file.cpuData;
    record.pGpuData = file.gpuData;
    record.pForest = KoRenderForest::CreateFromFileInMemory(file.cpuData, file.cpuData,
                                                            static_cast<uint32_t>(file.cpuSize), file.gpuData,
                                                            static_cast<uint32_t>(file.gpuSize));
    EXPECT_NE(record.pForest, nullptr);
    record.Release();
    EXPECT_EQ(record.pCpuData, nullptr);
    EXPECT_EQ(record.pForest, nullptr);
}

// No CPU half: nothing is allocated or received for it; the GPU half comes.
TEST_F(PreviewLinkTest, AFileWithoutACpuHalf)
{
    m_transport.incoming.push_back(Header(0, 300));
    AddBigData(m_transport, Bytes(300, 1));
    PreviewFile file{};
    ASSERT_TRUE(Poll(&file));
    EXPECT_EQ(file.cpuData, nullptr);
    ASSERT_NE(file.gpuData, nullptr);
    EXPECT_EQ(file.gpuData[299], Bytes(300, 1)[299]);
    PreviewForest record{nullptr, nullptr, file.cpuData, file.gpuData, nullptr};
    record.Release(); // the GPU buffer goes even without a CPU half
    EXPECT_EQ(record.pGpuData, nullptr);
}

// What is dropped, each leaving the link in step for the next file:
// another platform (even "wii" with more after it) has both halves read
// and thrown away; "bigdata" nobody announced; a header too short for its
// fields; a half cut short by another packet.
TEST_F(PreviewLinkTest, DroppedFilesLeaveTheLinkInStep)
{
    struct Case {
        const char* what;
        std::vector<Packet> packets;
    };
    BodyBuilder shortBody;
    shortBody.U32(10).U32(10).Str("wii");
    std::vector<Packet> cut = {Header(100, 0), {"bigdata", 0, Bytes(50, 0)}, {"other", 0, {}}};
    const Case cases[] = {
        {"wiix", {Header(100, 100, "wiix"), {"bigdata", 0, Bytes(100, 0)}, {"bigdata", 0, Bytes(100, 0)}}},
        {"ps3", {Header(10, 0, "ps3"), {"bigdata", 0, Bytes(10, 0)}}},
        {"unannounced", {{"bigdata", 0, Bytes(10, 0)}}},
        {"short header", {{"newstart", 0, shortBody.bytes}}},
        {"cut short", cut},
    };
    for (const Case& c : cases) {
        for (const Packet& p : c.packets)
            m_transport.incoming.push_back(p);
        m_transport.incoming.push_back(Header(4, 0, "wii", "next.vif"));
        m_transport.incoming.push_back({"bigdata", 0, Bytes(4, 9)});
        PreviewFile file{};
        ASSERT_TRUE(Poll(&file)) << c.what;
        EXPECT_STREQ(file.name, "next.vif") << c.what;
        EXPECT_EQ(file.cpuData[3], Bytes(4, 9)[3]) << c.what;
        EXPECT_TRUE(m_transport.incoming.empty()) << c.what;
        AppFunctions::Aligned_Free(file.cpuData);
    }
}

// A half over 16 MiB is refused before anything is allocated.
TEST_F(PreviewLinkTest, OversizedHalvesAreRefused)
{
    m_transport.incoming.push_back(Header(PreviewLink::kMaxHalfSize + 1, 0));
    PreviewFile file{};
    EXPECT_FALSE(m_link.TryReceiveNetData(&file));
    EXPECT_TRUE(m_transport.incoming.empty());
}

TEST(ViewerProgressCallbackTest, CaptionIsCyanThenBlueByFours)
{
    for (uint32_t frame = 0; frame < 12; ++frame) {
        const uint32_t expected = (frame / 4) % 2 == 0 ? 0xFFFFFF00u : 0xFFFF0000u;
        EXPECT_EQ(ViewerProgressCallback::CaptionColour(frame), expected) << frame;
    }
}

} // namespace

namespace {

// kartpreview's stream of the mine's model, sent over loopback to a link on
// the socket transport, arrives whole and builds its forest.
TEST(PreviewLinkSocketTest, TheMineModelArrivesOverLoopback)
{
    std::string error;
    const std::vector<uint8_t> stream = MinePreviewStream(error);
    ASSERT_FALSE(stream.empty()) << error;

    VrnScriptVMDebugTransportSockets transport(0, 0x7F000001);
    PreviewLink link(&transport, tty::kCarViewer);
    ASSERT_TRUE(link.Start());
    PreviewFile file{};
    EXPECT_FALSE(link.TryReceiveNetData(&file)); // starts listening
    const uint16_t port = transport.GetListeningPort();
    ASSERT_NE(port, 0);
    std::thread tool([&] {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0)
            send(fd, stream.data(), stream.size(), MSG_NOSIGNAL);
        // Held open until the game has read it all.
        char ignored;
        recv(fd, &ignored, 1, 0);
        close(fd);
    });
    bool received = false;
    for (int poll = 0; poll < 2000 && !received; ++poll) {
        received = link.TryReceiveNetData(&file);
        if (!received)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    link.Stop(); // closes the connection, so the tool ends
    tool.join();
    ASSERT_TRUE(received);
    EXPECT_STREQ(file.name, "mine.vif");
    PreviewForest record{nullptr, nullptr, file.cpuData, file.gpuData, nullptr};
    record.pForest = KoRenderForest::CreateFromFileInMemory(file.cpuData, file.cpuData,
                                                            static_cast<uint32_t>(file.cpuSize), file.gpuData,
                                                            static_cast<uint32_t>(file.gpuSize));
    ASSERT_NE(record.pForest, nullptr);
    EXPECT_NE(record.pForest->GetTree(Hash("mine")), nullptr);
    record.Release();
}

} // namespace
