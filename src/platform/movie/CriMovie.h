#pragma once

#include <atomic>
#include <cstdint>

#include "platform/movie/MovieFramePool.h"
#include "platform/movie/MoviePcmQueue.h"
#include "platform/os/OSMutex.h"

// The movie player kit's calls that the game makes: error reporting, its
// heap, the library's start and end, and the easy player. The host's kit
// plays its own file format (MovieStream.h: Theora pictures and Vorbis sound
// in Ogg), reading, timing and sounding the movie through the platform
// objects the game hands it.

// --- errors --------------------------------------------------------------

using CriErrCbFunc = void (*)(const char* errid, uint32_t p1, uint32_t p2, uint32_t* parray);
void criErr_SetCallback(CriErrCbFunc callback);
// The message text of an error identifier; the kit's identifiers are their
// own messages (null gives "").
const char* criErr_ConvertIdToMessage(const char* errid, uint32_t p1, uint32_t p2);

namespace host_movie {
// The kit's own errors go to the callback set, if any.
void ReportError(const char* message);
} // namespace host_movie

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
    MVEASY_STATUS_DECHDR = 1, // the file is being opened and its headers read
    MVEASY_STATUS_PLAYING = 5,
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

class MovieStream;

namespace CriMv {
void Initialize();
void Finalize();
} // namespace CriMv

// Plays one movie at a time. The game's thread starts, stops and updates it
// and takes its frames; the decoding thread calls ExecuteDecode; the sound
// output's refill asks it for samples. A failure (a file the reader cannot
// open or read, one the stream refuses, no room in the kit's heap) ends the
// movie with MVEASY_STATUS_ERROR and is reported once through the error
// callback as "<path>: <reason>".
//
// Time: the master timer's (SetMasterTimer: 1 the system timer, 2 the
// samples the sound output has played; the system timer while the sound
// output cannot be had). On the virtual clock Update also reads and decodes
// what the movie needs, waiting for the file reader, and ExecuteDecode does
// nothing: the frame shown at each video frame and the sound mixed then do
// not depend on how the threads were scheduled, so a run repeats exactly.
class CriMvEasyPlayer {
public:
    // Null when the heap has no room for it.
    static CriMvEasyPlayer* Create(CriHeap heap, CriMvFileReaderInterface* reader, CriMvSystemTimerInterface* timer,
                                   CriMvSoundInterface* sound, int32_t* error);
    void Destroy();
    // Decoded frames kept ahead of the one shown: 1 to 4.
    void SetNumberOfFramePools(int32_t pools) { m_framePools = pools; }
    // 1 the system timer, 2 the sound output.
    void SetMasterTimer(int32_t timer) { m_masterTimer = timer; }
    void SetFile(const char* path);
    void SetLoopFlag(bool loop) { m_loop = loop; }
    // Stops what plays and starts the file set.
    void Start();
    void Stop();
    int32_t GetStatus() const { return m_status.load(); }
    // Reads the master timer: the time the frames are due against.
    void SyncMasterTimer();
    // Once per video frame on the game's thread: reads, starts the sound,
    // ends the movie.
    void Update();
    bool IsNextFrameOnTime();
    // False until the movie's headers have been read.
    bool GetMovieInfo(CriMvMovieInfo& info);
    // The newest frame due (older ones due are dropped) as 32-bit texture
    // tiles (MovieTiles.h); `pitch` must be the width x 4 and `size` hold
    // the picture. False when none is due or the buffer does not fit.
    bool GetFrameOnTimeAs32bitARGB(uint8_t* buffer, uint32_t pitch, uint32_t size, CriMvFrameInfo& info);
    // The decoding thread's work.
    bool ExecuteDecode();

private:
    static constexpr uint32_t kPathRoom = 256;

    CriMvEasyPlayer(CriHeap heap, CriMvFileReaderInterface* reader, CriMvSystemTimerInterface* timer,
                    CriMvSoundInterface* sound, MovieStream* stream, uint8_t* readBuffer);
    static uint32_t GiveSound(void* player, uint32_t channels, int16_t* const* buffers, uint32_t samples);
    void Fail(const char* reason);
    // Ends playback: sound, file and buffers given back.
    void Release();
    bool OpenSettled();
    void Pump();
    // Reads a finished read's bytes into the stream; false on a failure.
    bool TakeRead();
    void Decode();
    void Prepare();
    void StartSound();
    void CheckEnd();
    int64_t MasterTime();

    CriHeap m_heap;
    CriMvFileReaderInterface* m_reader;
    CriMvSystemTimerInterface* m_timer;
    CriMvSoundInterface* m_sound;
    MovieStream* m_stream;
    uint8_t* m_readBuffer;
    int32_t m_framePools = 1;
    int32_t m_masterTimer = 1;
    bool m_loop = false;
    char m_path[kPathRoom] = {};
    char m_message[kPathRoom + 96] = {}; // the failure reported
    std::atomic<int32_t> m_status = MVEASY_STATUS_STOP;

    // The file (game's thread only).
    bool m_fileOpen = false;
    bool m_readPending = false;
    bool m_endOfFile = false;
    uint32_t m_passFirstFrame = 0; // frames decoded when this pass through the file began
    // The sound output and the buffers (game's thread only).
    bool m_outputMade = false;
    bool m_soundStarted = false;
    uint8_t* m_frameMemory = nullptr;
    int16_t* m_soundMemory = nullptr;
    int64_t m_now = 0; // microseconds

    // What the decoding thread shares, under m_lock.
    OSMutex m_lock{};
    MovieFramePool m_frames;
    MoviePcmQueue m_pcm;
    int32_t m_lastStep = 0; // MovieStream::Step of the last decode
};
