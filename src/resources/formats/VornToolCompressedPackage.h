#pragma once

#include <zlib.h>

#include <cstdint>

struct ViffLoadSet;

// A compressed UI package (".stz", one per language): the six files of a UI
// file set as zlib streams, inflated a slice per Update over several frames.
//
//   0   6 x VornToolFileInfo, in eFile order (big-endian u32s)
//   ... the streams, each at its record's offset
//
// A record whose real_size is 0 is an absent file. Each present stream lies
// inside the package and inflates to exactly real_size bytes; a stream that
// fails to inflate, would write past real_size or ends short fails the
// package (IsFailed), freeing nothing the caller owns.
struct VornToolFileInfo {
    uint32_t offset;          // of the stream from the package's start
    uint32_t real_size;       // of the inflated file
    uint32_t compressed_size; // of the stream
};
static_assert(sizeof(VornToolFileInfo) == 12);

class VornToolCompressedPackage {
public:
    enum eFile : uint32_t {
        File_Dat = 0,
        File_Rel,
        File_GPU,
        File_Language_Dat,
        File_Language_Rel,
        File_Language_GPU,
        File_Max,
    };

    static constexpr uint32_t kSliceBytes = 0x8000; // compressed bytes fed per Update

    // Takes a package of `size` bytes that the caller keeps until Link.
    VornToolCompressedPackage(const void* data, uint32_t size, uint32_t id, bool loadHigh);
    ~VornToolCompressedPackage();
    VornToolCompressedPackage(const VornToolCompressedPackage&) = delete;
    VornToolCompressedPackage& operator=(const VornToolCompressedPackage&) = delete;

    // One slice of inflation; nothing once ready or failed.
    void Update();
    bool IsReady() const { return m_current_file == File_Max; }
    bool IsFailed() const { return m_bFailed; }
    // Why it failed; null while it has not.
    const char* FailReason() const { return m_bFailed ? m_failReason : nullptr; }

    // Once ready: lends the inflated files to a new UI file set (made
    // through the UI runtime's hooks, VornToolSetHooks.h) and links it; `name`
    // names the set in messages. Nothing before it is ready or once linked.
    // False when the UI runtime refuses the files: the package has failed
    // then, with the runtime's reason, and keeps no set.
    bool Link(const char* name = nullptr);
    bool IsLinked() const { return m_bLinked; }

    // An inflated file: null and 0 when absent.
    const void* GetFile(eFile file) const { return m_files[file].data; }
    uint32_t GetFileSize(eFile file) const { return m_files[file].size; }
    uint32_t GetId() const { return m_id; }

    // The global list, in registration order.
    static void RegisterPackage(VornToolCompressedPackage* package);
    static void RemovePackage(VornToolCompressedPackage* package);
    static VornToolCompressedPackage* GetPackage(uint32_t id);

private:
    struct File {
        uint8_t* data = nullptr;
        uint32_t size = 0;
    };

    void SetupState(uint32_t file);
    void Fail(const char* reason);
    void EndStream();
    static bool IsGraphics(uint32_t file) { return file == File_GPU || file == File_Language_GPU; }

    const uint8_t* m_package_data;
    uint32_t m_package_size;
    uint32_t m_current_file = File_Dat;
    File m_files[File_Max];
    uint32_t m_id;
    z_stream m_zstream{};
    bool m_bStreamOpen = false;
    uint32_t m_remaining_bytes = 0; // compressed bytes of the current stream not yet fed
    const uint8_t* m_source = nullptr;
    uint8_t* m_dest = nullptr; // next output byte of a graphics file
    uint32_t m_flushSize = 0;
    uint8_t* m_flushPtr = nullptr;
    bool m_bGPU = false;
    bool m_bLoadHigh;
    bool m_bFailed = false;
    char m_failReason[192] = {};
    bool m_bLinked = false;
    ViffLoadSet* m_pLoadSet = nullptr; // the linked set, null without a UI runtime
    VornToolCompressedPackage* pNext = nullptr;

    static VornToolCompressedPackage* ms_pFirst;
};
