// Feeds the viewers' model link: the input is the byte stream a model tool
// sends, cut into packets as the transport frames them and handed to the
// link through a transport double that drops the connection once they are
// all taken. Every file the link accepts must hold exactly the announced
// halves, and is built into a forest in place, as the viewers build it, and
// released.
#include <cstddef>
#include <cstdint>

#include "../../script/debug/MemoryTransport.h"
#include "VrnScriptDebugClient.h"
#include "devtools/viewers/PreviewLink.h"
#include "engine/forest/KoRenderForest.h"
#include "platform/DebugChannels.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    DebugStreamReader stream;
    stream.Feed(data, size);
    MemoryTransport transport;
    DebugClientPacket packet;
    while (stream.Next(&packet))
        transport.incoming.push_back({packet.ident, packet.requestId, packet.body});
    // A transfer waiting for packets that never come ends with the link.
    transport.onUpdate = [](MemoryTransport& t) {
        if (t.incoming.empty())
            t.connected = false;
    };
    PreviewLink link(&transport, tty::kCarViewer);
    while (transport.connected && !transport.incoming.empty()) {
        PreviewFile file{};
        if (!link.TryReceiveNetData(&file))
            continue;
        Check((file.cpuSize > 0) == (file.cpuData != nullptr) && (file.gpuSize > 0) == (file.gpuData != nullptr));
        PreviewForest record;
        record.pCpuData = file.cpuData;
        record.pGpuData = file.gpuData;
        record.pForest = KoRenderForest::CreateFromFileInMemory(file.cpuData, file.cpuData,
                                                                static_cast<uint32_t>(file.cpuSize), file.gpuData,
                                                                static_cast<uint32_t>(file.gpuSize));
        record.Release();
    }
    return 0;
}
