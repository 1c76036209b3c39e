#include "app/ScriptDebugger.h"

#include <cstdio>

#include "platform/host/HostOptions.h"
#include "platform/so/SO.h"
#include "script/VrnScriptHeap.h"
#include "script/debug/VrnScriptVMDebugManager.h"
#include "script/debug/VrnScriptVMDebugTransportSockets.h"
#include "scripthost/frontend/KoFEScriptManager.h"

namespace {

// Room for the debugger's global breakpoint table.
constexpr int32_t kGlobalBreakpointBytes = 16 * 1024;

// The socket library's own memory comes from the debugger heap, beside the
// rest of the debugger's.
void* SocketAlloc(uint32_t, int32_t size)
{
    return size > 0 ? VrnScriptDebugAlloc(static_cast<uint32_t>(size), nullptr) : nullptr;
}

void SocketFree(uint32_t, void* block, int32_t)
{
    VrnScriptDebugFree(block);
}

constexpr SOLibraryConfig kSocketConfig{SocketAlloc, SocketFree};

VrnScriptVMDebugTransportSockets* s_transport = nullptr;
VrnScriptVMDebugManager* s_manager = nullptr;
bool s_ownsSocketLibrary = false;
// The port the host picked for --script-debug 0, kept for the rest of the
// program: a console that starts again listens where the debugger was told.
uint16_t s_pickedPort = 0;

} // namespace

void StartScriptDebugger()
{
    const host_options::Options& options = host_options::Get();
    if (!options.scriptDebug || s_manager != nullptr)
        return;
    // The online layer's worker may have started the socket library first:
    // then it is shared, and left for its owner to finish.
    const int32_t init = SOInit(&kSocketConfig);
    s_ownsSocketLibrary = init == 0;
    if ((init < 0 && init != SO_EALREADY) || SOStartup() < 0) {
        std::fprintf(stderr, "kart: --script-debug: the socket library did not start\n");
        return;
    }
    const uint16_t port = options.scriptDebugPort != 0 ? options.scriptDebugPort : s_pickedPort;
    s_transport = new VrnScriptVMDebugTransportSockets(port, options.toolBindAddress);
    s_manager = new VrnScriptVMDebugManager(s_transport, kGlobalBreakpointBytes);
    if (!s_manager->StartTransport()) {
        StopScriptDebugger();
        return;
    }
    KoFEScriptManager::SetDebugManager(s_manager);
    s_manager->Update(); // listen at once
}

void UpdateScriptDebugger()
{
    if (s_manager != nullptr)
        s_manager->Update();
}

void StopScriptDebugger()
{
    if (s_transport == nullptr)
        return;
    KoFEScriptManager::SetDebugManager(nullptr);
    if (host_options::Get().scriptDebugPort == 0 && s_transport->GetListeningPort() != 0)
        s_pickedPort = s_transport->GetListeningPort();
    delete s_manager;
    delete s_transport;
    s_manager = nullptr;
    s_transport = nullptr;
    if (s_ownsSocketLibrary) {
        SOCleanup();
        SOFinish();
        s_ownsSocketLibrary = false;
    }
}
