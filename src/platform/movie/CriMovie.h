#pragma once

#include <cstdint>

// The movie player kit's calls that the game makes: error reporting, its
// heap, the library's start and end, and the easy player. The kit itself is
// not on this host. Its stand-in player decodes nothing: started, it reports
// "Movie: <path> not played" (OSReport) and its status is at once 6
// (finished), so every caller's path runs and waits move on. A seam lets
// tests give the player a backend that reports a size and yields frames.

// --- errors --------------------------------------------------------------

using CriErrCbFunc = void (*)(const char* errid, uint32_t p1, uint32_t p2, uint32_t* parray);
void criErr_SetCallback(CriErrCbFunc callback);
// The message text of an error identifier; the stand-in's identifiers are
// their own messages (null gives "").
const char* criErr_ConvertIdToMessage(const char* errid, uint32_t p1, uint32_t p2);

// --- the kit's heap: a first-fit heap over memory the game gives ------------

struct CriHeapObj;
using CriHeap = CriHeapObj*;
void criHeap_Initialize();
void criHeap_Finalize();
// Null when the memory cannot hold the heap.
CriHeap criHeap_Create(void* memory, uint32_t size);
void criHeap_Destroy(CriHeap heap);
// `name` labels the block; null when nothing fits.
void* criHeap_AllocFix(CriHeap heap, uint32_t size, const char* name, uint32_t alignment);
void criHeap_Free(CriHeap heap, void* block);

// --- the player -----------------------------------------------------------

// The platform objects the game hands the player.

class CriMvFileReaderInterface {
public:
    enum AsyncStatus : int32_t {
        ASYNC_STATUS_STOP = 0,
        ASYNC_STATUS_BUSY = 1,
        ASYNC_STATUS_COMPLETE = 2,
        ASYNC_STATUS_ERROR = 3,
    };

    // Asynchronous: the caller polls the request's status.
    virtual void Open(const char* path) = 0;
    virtual void Close() = 0;
    virtual void Read(uint8_t* buffer, int64_t size) = 0;
    virtual AsyncStatus GetOpenStatus() const = 0;
    virtual AsyncStatus GetCloseStatus() const = 0;
    virtual AsyncStatus GetReadStatus() const = 0;
    virtual int64_t GetReadSize() const = 0;
    // Origin 0 the start, 1 the read position, 2 the end; the new position.
    virtual int64_t Seek(int64_t offset, int32_t origin) = 0;
    virtual int64_t GetFileSize() const = 0;

protected:
    ~CriMvFileReaderInterface() = default;
};

class CriMvSystemTimerInterface {
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Pause(bool on) = 0;
    // The time is count / unit seconds.
    virtual void GetTime(uint64_t& count, uint64_t& unit) = 0;

protected:
    ~CriMvSystemTimerInterface() = default;
};

// Fills up to `samples` 16-bit samples into each of `channels` buffers;
// returns how many it gave.
using CriMvSint16PcmCallback = uint32_t (*)(void* object, uint32_t channels, int16_t* const* buffers,
                                            uint32_t samples);
using CriMvFloat32PcmCallback = uint32_t (*)(void* object, uint32_t channels, float* const* buffers,
                                             uint32_t samples);

class CriMvSoundInterface {
public:
    enum PcmFormat : int32_t { PCM_FORMAT_SINT16 = 1, PCM_FORMAT_FLOAT32 = 2 };
    enum Status : int32_t { STATUS_FREE = 0, STATUS_BUSY = 1, STATUS_ERROR = 2 };

    // False when the output cannot be made.
    virtual bool CreateOutput(CriHeap heap, uint32_t channels, uint32_t sampleRate) = 0;
    virtual void DestroyOutput() = 0;
    virtual PcmFormat GetPcmFormat() const = 0;
    virtual void SetCallbackGetFloat32PcmData(CriMvFloat32PcmCallback function, void* object) = 0;
    virtual void SetCallbackGetSint16PcmData(CriMvSint16PcmCallback function, void* object) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual Status GetStatus() = 0;
    virtual void Pause(bool on) = 0;
    // The samples played: count / unit seconds.
    virtual void GetTime(uint64_t& count, uint64_t& unit) = 0;

protected:
    ~CriMvSoundInterface() = default;
};

enum CriMvEasyPlayerStatus : int32_t {
    MVEASY_STATUS_STOP = 0,
    MVEASY_STATUS_PLAYEND = 6,
    MVEASY_STATUS_ERROR = 7,
};

struct CriMvMovieInfo {
    uint32_t width = 0; // pixels
    uint32_t height = 0;
};

struct CriMvFrameInfo {
    int32_t frame_id = 0; // -1: no frame yet
    uint32_t width = 0;
    uint32_t height = 0;
};

// What decodes and times the movie behind the player.
class CriMvPlayerBackend {
public:
    virtual ~CriMvPlayerBackend() = default;
    // The platform objects of the player it serves (any may be null); a
    // backend that decodes reads, times and sounds the movie through them.
    virtual void Attach(CriHeap /*heap*/, CriMvFileReaderInterface* /*reader*/, CriMvSystemTimerInterface* /*timer*/,
                        CriMvSoundInterface* /*sound*/)
    {
    }
    virtual void Start(const char* path, bool loop) = 0;
    virtual void Stop() = 0;
    virtual int32_t GetStatus() const = 0;
    virtual bool IsNextFrameOnTime() = 0;
    virtual bool GetMovieInfo(CriMvMovieInfo& info) = 0;
    // Fills at most `size` bytes, `pitch` bytes a row, of 32-bit pixels.
    virtual bool GetFrame(uint8_t* buffer, uint32_t pitch, uint32_t size, CriMvFrameInfo& info) = 0;
};

// Installs the backend of players created from now on (null: the host's).
void CriMvSetPlayerBackend(CriMvPlayerBackend* backend);

namespace CriMv {
void Initialize();
void Finalize();
} // namespace CriMv

class CriMvEasyPlayer {
public:
    // Null when the heap has no room for it.
    static CriMvEasyPlayer* Create(CriHeap heap, CriMvFileReaderInterface* reader, CriMvSystemTimerInterface* timer,
                                   CriMvSoundInterface* sound, int32_t* error);
    void Destroy();
    void SetNumberOfFramePools(int32_t pools) { m_framePools = pools; }
    // 1 the system timer, 2 the sound output.
    void SetMasterTimer(int32_t timer) { m_masterTimer = timer; }
    void SetFile(const char* path);
    void SetLoopFlag(bool loop) { m_loop = loop; }
    void Start();
    void Stop();
    int32_t GetStatus() const { return m_backend->GetStatus(); }
    void SyncMasterTimer() {}
    void Update() {}
    bool IsNextFrameOnTime() { return m_backend->IsNextFrameOnTime(); }
    bool GetMovieInfo(CriMvMovieInfo& info) { return m_backend->GetMovieInfo(info); }
    bool GetFrameOnTimeAs32bitARGB(uint8_t* buffer, uint32_t pitch, uint32_t size, CriMvFrameInfo& info)
    {
        return m_backend->GetFrame(buffer, pitch, size, info);
    }
    // The decoding thread's work; the backends decode as they are asked.
    bool ExecuteDecode() { return true; }

private:
    static constexpr uint32_t kPathRoom = 256;

    CriMvEasyPlayer(CriHeap heap, CriMvPlayerBackend* backend) : m_heap(heap), m_backend(backend) {}

    CriHeap m_heap;
    CriMvPlayerBackend* m_backend;
    int32_t m_framePools = 1;
    int32_t m_masterTimer = 1;
    bool m_loop = false;
    char m_path[kPathRoom] = {};
};
