#pragma once

#include <cstdint>

#include "script/debug/VrnScriptVMDebugTransport.h"

class BKTObjectFactory;
struct KoRenderForest;

// The viewers' link to the model tool on the developer's PC: the tool sends
// a "newstart" header (the two halves' sizes, the platform, the file name),
// then the CPU and the GPU half of a model file as "bigdata" runs, and the
// viewer builds a render forest over the received buffers. The link listens
// only when --preview-link PORT asks for it, on the --tool-bind address.

// The socket library's memory: the high end of the second bank.
void* viewerAlloc(uint32_t name, int32_t size);
void viewerFree(uint32_t name, void* block, int32_t size);

// A received forest's build cleaned up and both its buffers freed (the GPU
// half even without a CPU half); the three fields cleared.
void ReleaseReceivedForest(KoRenderForest*& forest, uint8_t*& cpuData, uint8_t*& gpuData);

// A received forest and the buffers it was built over, all owned.
struct PreviewForest {
    char* pName = nullptr; // a heap copy of the file name, or null
    KoRenderForest* pForest = nullptr;
    uint8_t* pCpuData = nullptr;
    uint8_t* pGpuData = nullptr;
    BKTObjectFactory* pFactory = nullptr; // the objects made from the forest

    // Releases everything above and clears the fields; run the frame flush
    // first when the forest has been drawn.
    void Release();
};

// A file received whole: both buffers are the receiver's from now on.
struct PreviewFile {
    const char* name; // valid until the next poll
    uint8_t* cpuData; // null when the file has no CPU half
    int32_t cpuSize;
    uint8_t* gpuData; // null when the file has no GPU half
    int32_t gpuSize;
};

// One progress frame per transferred packet: the caption alternates between
// cyan and blue every four frames.
class ViewerProgressCallback final : public VrnScriptVMDebugTransport::BigDataProgressCallback {
public:
    explicit ViewerProgressCallback(const char* message) : m_pMessage(message) {}
    void OnProgress(const char* stage, int32_t done, int32_t total) override;

    // The caption's colour (0xAABBGGRR) for progress frame `updateCount`.
    static uint32_t CaptionColour(uint32_t updateCount);

    uint32_t m_updateCount = 0;
    const char* m_pMessage;
};

// Three bare frames, so that the graphics processor is done with every frame
// that may still use render data about to be freed.
void ViewerFrameFlush();

class PreviewLink {
public:
    // A half larger than this is refused and the connection restarted.
    static constexpr int32_t kMaxHalfSize = 16 * 1024 * 1024;

    // Over `transport` (not owned), logging on the debug channel `channel`.
    PreviewLink(VrnScriptVMDebugTransport* transport, uint32_t channel);

    // Starts the socket library and the transport; the target name is read.
    bool Start();
    void Stop();
    // Polls once; true with a file received whole (its buffers are then the
    // caller's), false when nothing complete arrived.
    bool TryReceiveNetData(PreviewFile* file);

    const char* TargetName() const { return targetNameBuf; }

    char targetNameBuf[256] = "";
    const char* platformName = "wii";

private:
    bool ReceiveHalf(int32_t size, uint8_t* buffer, const char* caption);
    void Drain(int32_t cpuSize, int32_t gpuSize);

    VrnScriptVMDebugTransport* m_transport;
    uint32_t m_channel;
    bool m_ownsSocketLibrary = false;
    char m_fileName[1024] = "";
};

// The socket transport of --preview-link, or null when the option is absent.
VrnScriptVMDebugTransport* NewPreviewTransport();
