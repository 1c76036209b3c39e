#include "platform/movie/CriMovie.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "platform/os/MEMExpHeap.h"
#include "platform/os/OSReport.h"

namespace {

CriErrCbFunc s_errorCallback = nullptr;

// The host's player: nothing to decode, so every movie ends at once.
class HostPlayer : public CriMvPlayerBackend {
public:
    void Start(const char* path, bool /*loop*/) override
    {
        OSReport("Movie: %s not played\n", path);
        m_status = MVEASY_STATUS_PLAYEND;
    }
    void Stop() override { m_status = MVEASY_STATUS_STOP; }
    int32_t GetStatus() const override { return m_status; }
    bool IsNextFrameOnTime() override { return false; }
    bool GetMovieInfo(CriMvMovieInfo&) override { return false; }
    bool GetFrame(uint8_t*, uint32_t, uint32_t, CriMvFrameInfo&) override { return false; }

private:
    // Read by the decoding thread.
    std::atomic<int32_t> m_status = MVEASY_STATUS_STOP;
};

HostPlayer s_hostPlayer;
CriMvPlayerBackend* s_backend = nullptr;

} // namespace

struct CriHeapObj {
    MEMHeapHandle heap;
};

void criErr_SetCallback(CriErrCbFunc callback) { s_errorCallback = callback; }

const char* criErr_ConvertIdToMessage(const char* errid, uint32_t, uint32_t) { return errid != nullptr ? errid : ""; }

void criHeap_Initialize() {}
void criHeap_Finalize() {}

// The heap's own record lies at the start of the memory it manages.
CriHeap criHeap_Create(void* memory, uint32_t size)
{
    constexpr uint32_t kRecord = 64;
    if (memory == nullptr || size <= kRecord)
        return nullptr;
    MEMHeapHandle heap = MEMCreateExpHeapEx(static_cast<uint8_t*>(memory) + kRecord, size - kRecord, 0);
    return heap != nullptr ? new (memory) CriHeapObj{heap} : nullptr;
}

void criHeap_Destroy(CriHeap heap)
{
    if (heap != nullptr)
        heap->~CriHeapObj();
}

void* criHeap_AllocFix(CriHeap heap, uint32_t size, const char* /*name*/, uint32_t alignment)
{
    if (heap == nullptr)
        return nullptr;
    MEMAllocator allocator;
    MEMInitAllocatorForExpHeap(&allocator, heap->heap, static_cast<int32_t>(alignment));
    return MEMAllocFromAllocator(&allocator, size);
}

void criHeap_Free(CriHeap heap, void* block)
{
    if (heap == nullptr || block == nullptr)
        return;
    MEMAllocator allocator;
    MEMInitAllocatorForExpHeap(&allocator, heap->heap, 8);
    MEMFreeToAllocator(&allocator, block);
}

void CriMvSetPlayerBackend(CriMvPlayerBackend* backend) { s_backend = backend; }

namespace CriMv {
void Initialize() {}
void Finalize() {}
} // namespace CriMv

CriMvEasyPlayer* CriMvEasyPlayer::Create(CriHeap heap, CriMvFileReaderInterface* reader,
                                         CriMvSystemTimerInterface* timer, CriMvSoundInterface* sound, int32_t* error)
{
    void* memory = criHeap_AllocFix(heap, sizeof(CriMvEasyPlayer), "CriMvEasyPlayer", 8);
    if (error != nullptr)
        *error = memory != nullptr ? 0 : -1;
    if (memory == nullptr)
        return nullptr;
    CriMvPlayerBackend* backend = s_backend != nullptr ? s_backend : &s_hostPlayer;
    backend->Attach(heap, reader, timer, sound);
    return new (memory) CriMvEasyPlayer(heap, backend);
}

void CriMvEasyPlayer::Destroy()
{
    m_backend->Stop();
    CriHeap heap = m_heap;
    this->~CriMvEasyPlayer();
    criHeap_Free(heap, this);
}

// A path too long for the player is refused: the next start reports an error.
void CriMvEasyPlayer::SetFile(const char* path)
{
    const int n = std::snprintf(m_path, sizeof m_path, "%s", path != nullptr ? path : "");
    if (n < 0 || static_cast<uint32_t>(n) >= sizeof m_path)
        m_path[0] = '\0';
}

void CriMvEasyPlayer::Start()
{
    if (m_path[0] == '\0') {
        if (s_errorCallback != nullptr)
            s_errorCallback("E0001: no movie file", 0, 0, nullptr);
        return;
    }
    m_backend->Start(m_path, m_loop);
}

void CriMvEasyPlayer::Stop() { m_backend->Stop(); }
