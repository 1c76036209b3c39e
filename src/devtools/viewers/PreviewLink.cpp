/*
 * Receives model files from a PC tool and shows the transfer's progress on screen. Start brings up
 * the socket library and the transport, after which each TryReceiveNetData call polls for one
 * header packet and, if it is acceptable, blocks through the CPU half and then the GPU half.
 * ReceiveHalf hands the transport a progress callback, which draws through the application's
 * tool-frame hook. Buffers change owner only when the poll returns true; the release functions
 * here later free them together with the forest built over them.
 */
#include "devtools/viewers/PreviewLink.h"

#include <cstring>

#include "devtools/DevToolsAppHooks.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/forest/KoRenderForest.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/AppFunctions.h"
#include "foundation/memory/GlobalAllocation.h"
#include "objects/BKTObjectFactory.h"
#include "platform/host/HostOptions.h"
#include "platform/so/SO.h"
#include "script/debug/VrnScriptVMDebugPacketReader.h"
#include "script/debug/VrnScriptVMDebugTransportSockets.h"

namespace {

constexpr SOLibraryConfig viewerSOConfig{viewerAlloc, viewerFree};
// From the top byte down these are alpha, blue, green, red: 0xFFFFFF00 has blue and green full and
// red zero, hence cyan.
constexpr uint32_t kCaptionCyan = 0xFFFFFF00u;
constexpr uint32_t kCaptionBlue = 0xFFFF0000u;

// Carries one progress report through the hook's void pointer. It lives on OnProgress's stack, so
// the pointer must not be kept past that call.
struct ProgressText {
    const char* caption;
    const char* stage;
    int32_t done;
    int32_t total;
    uint32_t colour;
};

void PrintProgress(void* context)
{
    const auto& text = *static_cast<const ProgressText*>(context);
    // Packed 0xAABBGGRR.
    const KoDebugPrintColour colour{static_cast<uint8_t>(text.colour), static_cast<uint8_t>(text.colour >> 8),
                                    static_cast<uint8_t>(text.colour >> 16), static_cast<uint8_t>(text.colour >> 24)};
    KoDebugPrint(10, 10, colour, "%s", text.caption);
    // A negative count marks a stage without a measure, printed without a percentage; 512 of 2048
    // prints 25.0%.
    if (text.done >= 0)
        KoDebugPrint(10, 30, colour, "%s (%.1f%%)", text.stage,
                     static_cast<double>(100.0f * static_cast<float>(text.done) / static_cast<float>(text.total)));
    else
        KoDebugPrint(10, 30, colour, "%s", text.stage);
}

// Without an installed hook no frame is drawn, and the transfer goes on regardless.
void ToolFrame(void (*draw)(void*), void* context)
{
    if (const DevToolsAppHooks& hooks = GetDevToolsAppHooks(); hooks.drawToolFrame != nullptr)
        hooks.drawToolFrame(draw, context);
}

} // namespace

// The sign is tested before the cast, since a negative size would turn into a huge unsigned one.
void* viewerAlloc(uint32_t, int32_t size) { return size > 0 ? mem::Mem2MemAlignHigh(32, static_cast<uint32_t>(size)) : nullptr; }

void viewerFree(uint32_t, void* block, int32_t) { mem::Mem2Free(block); }

void ReleaseReceivedForest(KoRenderForest*& forest, uint8_t*& cpuData, uint8_t*& gpuData)
{
    if (cpuData != nullptr) {
        // Cleanup comes before the free because the forest was built over this buffer.
        if (forest != nullptr)
            forest->Cleanup();
        forest = nullptr;
        AppFunctions::Aligned_Free(cpuData);
        cpuData = nullptr;
    }
    // Freed even without a CPU half, which would otherwise leave it behind.
    if (gpuData != nullptr)
        AppFunctions::Aligned_Free_GPU(gpuData);
    gpuData = nullptr;
}

void PreviewForest::Release()
{
    // The factory goes first: its objects were made from the forest, which must still exist while
    // they are destroyed.
    delete pFactory;
    pFactory = nullptr;
    ReleaseReceivedForest(pForest, pCpuData, pGpuData);
    delete[] pName;
    pName = nullptr;
}

// Bit 2 of the count picks the colour: frames 0 to 3 are cyan, 4 to 7 blue, 8 cyan again.
uint32_t ViewerProgressCallback::CaptionColour(uint32_t updateCount) { return (updateCount & 4) != 0 ? kCaptionBlue : kCaptionCyan; }

void ViewerProgressCallback::OnProgress(const char* stage, int32_t done, int32_t total)
{
    ProgressText text{m_pMessage, stage, done, total, CaptionColour(m_updateCount)};
    ToolFrame(PrintProgress, &text);
    ++m_updateCount;
}

void ViewerFrameFlush()
{
    for (int i = 0; i < 3; ++i)
        ToolFrame(nullptr, nullptr);
}

PreviewLink::PreviewLink(VrnScriptVMDebugTransport* transport, uint32_t channel)
    : m_transport(transport), m_channel(channel)
{
}

bool PreviewLink::Start()
{
    if (m_transport == nullptr)
        return false;
    // The online layer or the script debugger may have started the socket
    // library first: then it is shared, and left for its owner to finish.
    const int32_t init = SOInit(&viewerSOConfig);
    // Only a result of 0 means this call initialised the library. The flag stays set if a later
    // step fails, so Stop still shuts the library down after a failed Start.
    m_ownsSocketLibrary = init == 0;
    if ((init < 0 && init != SO_EALREADY) || SOStartup() < 0)
        return false;
    if (!m_transport->Start())
        return false;
    m_transport->GetThisTargetName(targetNameBuf, sizeof targetNameBuf);
    return true;
}

void PreviewLink::Stop()
{
    if (m_transport == nullptr)
        return;
    if (m_ownsSocketLibrary) {
        SOCleanup();
        SOFinish();
        // Cleared so that a second Stop doesn't finish the library again.
        m_ownsSocketLibrary = false;
    }
    m_transport->Stop();
}

bool PreviewLink::ReceiveHalf(int32_t size, uint8_t* buffer, const char* caption)
{
    // An absent half counts as received, so a file with only one half can still succeed.
    if (size <= 0)
        return true;
    ViewerProgressCallback progress(caption);
    return m_transport->ReceiveBigData(buffer, size, &progress);
}

// Reads a refused file's halves in sending order without keeping them, so that the next poll
// doesn't meet their packets. If the first half fails, the second isn't tried.
void PreviewLink::Drain(int32_t cpuSize, int32_t gpuSize)
{
    if (ReceiveHalf(cpuSize, nullptr, "COG data for wrong platform"))
        ReceiveHalf(gpuSize, nullptr, "GOG data for wrong platform");
}

bool PreviewLink::TryReceiveNetData(PreviewFile* file)
{
    if (m_transport == nullptr)
        return false;
    // Updated before the connection test, so that the test sees the current state.
    m_transport->Update();
    if (!m_transport->IsConnected())
        return false;
    VrnScriptVMDebugProtocolPacketIdent ident;
    uint64_t requestId = 0;
    const uint8_t* data = nullptr;
    int32_t size = 0;
    if (!m_transport->BeginGetReceivedPacket(&ident, &requestId, &data, &size))
        return false;
    DebugTTYPrint(m_channel, "%s: Received packet: \"%.8s\"...\n", "TryReceiveNetData", ident.chars);
    if (!ident.Is("newstart")) {
        m_transport->EndGetReceivedPacket();
        DebugTTYPrint(m_channel, "    not newstart, bye.\n");
        return false;
    }
    VrnScriptVMDebugPacketReader reader(data, size);
    int32_t cpuSize = 0;
    int32_t gpuSize = 0;
    char platform[50] = "";
    // Overwritten even by a header that is refused below, which is why a returned name lasts only
    // until the next poll.
    const bool whole = reader.Read32(&cpuSize) && reader.Read32(&gpuSize) &&
                       reader.ReadString(platform, sizeof platform) &&
                       reader.ReadString(m_fileName, sizeof m_fileName);
    // The reader has copied every field out by now, so the packet can be given back, as it must be
    // before the halves are received.
    m_transport->EndGetReceivedPacket();
    if (!whole) {
        // Halves may follow, but their sizes are unknown: they are dropped
        // as packets that are not a header.
        DebugTTYPrint(m_channel, "    header too short, bye.\n");
        return false;
    }
    // Exactly 16777216 bytes still passes. Above that the connection is restarted instead of
    // draining the halves.
    if (cpuSize > kMaxHalfSize || gpuSize > kMaxHalfSize) {
        DebugTTYPrint(m_channel, "    file too large, bye.\n");
        m_transport->Stop();
        m_transport->Start();
        return false;
    }
    if (std::strcmp(platform, platformName) != 0) {
        DebugTTYPrint(m_channel, "    platform name is wrong, bye.\n");
        Drain(cpuSize, gpuSize);
        return false;
    }
    DebugTTYPrint(m_channel, "    got file: \"%s\".\n", m_fileName);
    uint8_t* cpu = cpuSize > 0 ? static_cast<uint8_t*>(AppFunctions::Aligned_Allocate(1, static_cast<uint32_t>(cpuSize)))
                               : nullptr;
    // Runs even if the allocation gave null: the half is then read as in Drain, and the check
    // below drops the file.
    bool received = ReceiveHalf(cpuSize, cpu, "COG file");
    uint8_t* gpu = nullptr;
    if (received) {
        gpu = gpuSize > 0 ? static_cast<uint8_t*>(AppFunctions::Aligned_Allocate_GPU(4096, static_cast<uint32_t>(gpuSize)))
                          : nullptr;
        received = ReceiveHalf(gpuSize, gpu, "GOG file");
    }
    // A half cut short, or one with no buffer, drops the whole file.
    if (!received || (cpuSize > 0 && cpu == nullptr) || (gpuSize > 0 && gpu == nullptr)) {
        if (cpu != nullptr)
            AppFunctions::Aligned_Free(cpu);
        if (gpu != nullptr)
            AppFunctions::Aligned_Free_GPU(gpu);
        return false;
    }
    DebugTTYPrint(m_channel, "    %d bytes CPU data.\n", cpuSize);
    DebugTTYPrint(m_channel, "    %d bytes GPU data.\n", gpuSize);
    // Done before the hand-over, so that the frames have passed by the time the caller replaces an
    // earlier forest.
    ViewerFrameFlush();
    *file = {m_fileName, cpu, cpuSize, gpu, gpuSize};
    return true;
}

VrnScriptVMDebugTransport* NewPreviewTransport()
{
    const host_options::Options& options = host_options::Get();
    // Port 0 stands for the absent option. PreviewLink accepts the null result: Start and
    // TryReceiveNetData return false and Stop does nothing.
    if (options.previewLinkPort == 0)
        return nullptr;
    return new VrnScriptVMDebugTransportSockets(options.previewLinkPort, options.toolBindAddress);
}
