#pragma once

#include <cstdint>

#include "platform/dvd/DVD.h"
#include "resources/loading/VornPackFileManager.h"

// Request states; waiting is 0x7f, not 0.
enum FState : int32_t {
    FILE_WAITING = 0x7f,
    FILE_READING = 1,
    FILE_MULTIPART_DONE = 2,
    FILE_READY = 3,
    FILE_READY_FOR_CACHING = 4,
    FILE_ERROR = 5,
    FILE_CANCELLED = 6,
    FILE_CLOSED = 7,
};

// One file request of the queued loader.
struct VornFileDesc {
    int32_t m_fileID = 0; // 0: slot free
    char m_pFilename[512] = {}; // platform file name
    FState m_state = FILE_WAITING;
    int32_t m_fileSize = 0;     // stored size for a pack entry
    int32_t m_fileReadSize = 0; // bytes to read
    uint32_t m_fileStart = 0;   // of the file in the opened file
    uint32_t m_filePos = 0;     // of the next read
    uint8_t* m_pBuffer = nullptr;
    bool m_bFileOpened = false;
    const VornPackFileNode* m_pPakItem = nullptr; // null for a plain disc file
    DVDFileInfo* m_fileHandle = nullptr;          // the pack's handle for a pack entry
    const char* m_pOpenFilename = nullptr;        // m_pFilename, or the pack's name
};

// The small queued loader used outside the resource manager (system files,
// the HOME menu, avatars, the audio library's file names, the movie reader):
// it says where a file is and how large, asking the pack directory first,
// and loads a whole file synchronously through its request queue.
class VornLoader {
public:
    static constexpr int32_t kSlots = 32;

    // Empty queue, free slots, ids from 1, an empty pack directory, the disc
    // layer reset.
    void Init();

    // The file's size: from a pack, else from the disc, else -1.
    int32_t GetFileSize(const char* name);

    // Fills `request` with where to read `name`; false when it exists
    // neither in a pack nor on the disc.
    bool GetFileData(const char* name, VornFileDesc* request);

    // Loads the whole file into `buffer`, which holds `capacity` bytes; the
    // read covers the size rounded up to 32, so a smaller buffer is refused.
    // True when the file was read completely. Waits, servicing the console,
    // until the file is read or fails, or the program is asked to stop.
    bool LoadFileNow(const char* name, uint8_t* buffer, uint32_t capacity);

    // Services the queue once: delivers a finished read, then starts the
    // first waiting request whose predecessors have all finished.
    void ExecVornLoads();

    static void FileIOCallback(int32_t bytesRead, void* request);

    int32_t GetQueueLength() const { return m_queueLength; }

private:
    // GetFileData; with `keepOpen`, a disc file is opened once, for its size
    // and the read that follows, its handle kept in `request`.
    bool FindFile(const char* name, VornFileDesc* request, bool keepOpen);
    void RemoveFromQueue(VornFileDesc* request);

    int32_t m_nextFileID = 1;
    VornFileDesc* m_pFileQueue[kSlots] = {};
    int32_t m_queueLength = 0;
    VornFileDesc m_fileDescPool[kSlots];
    VornPackFileManager m_packFileManager;
};

extern VornLoader g_vornLoader;
