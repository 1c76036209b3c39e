#pragma once

#include <cstdint>

#include "platform/dvd/DVD.h"
#include "resources/loading/ResourceManager.h"

// The console back end of the resource manager: one asynchronous whole-file
// read at a time through the disc wrappers, into a fresh buffer of the file
// size rounded up to 32 bytes with 64-byte alignment, finished at completion
// by a zero byte (text) or by inflation (zipped files).
//
// Heaps: graphics data in MEM2 (its high end when loading high), the rest in
// the main heap (memalignhigh when loading high). A zipped file's staging
// buffer goes to the other end of the same heap.
//
// Zipped files are one zlib stream inflating to a 4-byte big-endian length N
// and N bytes of data. A stream that fails to inflate, an N of 0 or above
// kMaxZippedLength, or data that ends before N bytes fails the load.
class ResourceManagerWii final : public ResourceManager {
public:
    static constexpr uint32_t kMaxZippedLength = 32u << 20;
    // The largest file read back from the storage (a ghost clip is 24 KiB).
    static constexpr uint32_t kMaxSavedLength = 1u << 20;

    ResourceManagerWii() = default;
    ~ResourceManagerWii() override;

    void Initialise() override;
    // One load step, then the disc check.
    void Update() override;

    int32_t LoadNullTerminatedFile(const char* name, void** data, uint32_t* size, bool loadHigh) override;
    int32_t LoadBinaryFile(const char* name, void** data, uint32_t* size, bool graphics, bool loadHigh) override;
    // ".zif" and ".zig" names are read as the plain ".vif" and ".vig" files.
    int32_t LoadZippedFile(const char* name, void** data, uint32_t* size, bool graphics, bool loadHigh) override;
    void DiscFileName(const char* requested, char* out, uint32_t size) const override;
    // The disc is read-only: a binary file the game saves (a ghost file)
    // goes to the console's storage, in the game's home directory under the
    // name hash of its path (StoragePath). A load of that path reads the
    // stored file before the disc. The file is written whole or not at all;
    // the one it replaces goes first.
    void SaveBinaryFile(const char* name, const void* data, uint32_t size) override;
    bool LoadComplete(int32_t fd) override;
    void CloseFile(int32_t fd) override;
    void FreeMemory(void* data, bool graphics) override;

    bool IsBusy() const { return m_bBusy; }

    // "<root>/<name>" (or "/<name>" without a root), '\' turned to '/', upper
    // case; false when it does not fit in `size`.
    bool MakeDiscPath(const char* name, char* out, uint32_t size) const;
    // The storage file of the disc path `name` ("%08x.bin", the name hash of
    // the path upper-cased with '/' for '\\' and no separator doubled);
    // false when it does not fit in `size`.
    static bool StoragePath(const char* name, char* out, uint32_t size);

private:
    enum class Finish { None, AppendNull, Inflate };

    int32_t StartRead(const char* name, void** data, uint32_t* size, bool graphics, bool loadHigh, Finish finish);
    // A file the game saved, read at once: read, none on the storage (or
    // none that could be read), or one refused for its size (null data and
    // the file's size), which no disc file then stands in for.
    enum class Saved { Read, Absent, Refused };
    static Saved ReadSaved(const char* name, void** data, uint32_t* size, bool graphics, bool loadHigh);
    void Inflate();
    void DropRead();
    static void ReadCallback(int32_t result, DVDFileInfo* fileInfo);

    DVDFileInfo m_hFile{};
    void** m_ppData = nullptr; // the caller's data pointer and size
    uint32_t* m_pSize = nullptr;
    uint32_t m_uReadSize = 0; // the rounded byte count asked of the disc
    bool m_bBusy = false;
    bool m_bGPU = false;
    bool m_bLoadHigh = false;
    Finish m_eFinish = Finish::None;
    int32_t m_ReadResult = -1; // bytes read; -1 while in flight
    int32_t m_ReadError = 0;   // the disc's negative result, or 0
    char m_szReading[128] = {}; // the name of the read in flight, for its refusal
};
