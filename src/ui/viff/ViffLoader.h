#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BigEndian.h"

struct ViffLoadSet;

// UI file sets come as a data file (".dat", chunks) and a relocation file
// (".rel", one relocation block per data chunk, in the same order). Both are
// big-endian and stay so: payloads are used in place through big-endian field
// types, and relocation turns each listed word into the big-endian arena
// address of its target.
//
//   data chunk        id, chunk_size, data_size, 0x44332211 (u32 each), then
//                     data_size bytes of payload; chunk_size reaches the next
//   relocation block  the same 16-byte header, the u32 id of its chunk, then
//                     8-byte entries {u16 kind, 2 unused, u32 payload offset},
//                     ended by an entry of kind 0
//
// The walk ends at the file's end or at the first header without the marker
// (padding after the last chunk). Both cursors step for every data chunk,
// whether or not a handler takes it.

namespace Viff::Relocation {
struct Entry {
    BEU16 kind; // 0 ends the list
    uint8_t unused[2];
    BEU32 offset; // of a 32-bit word in the payload
};
static_assert(sizeof(Entry) == 8);
} // namespace Viff::Relocation

// A loaded data or relocation file.
struct ViffFileHandle {
    char* m_p_first_chunk;
    int32_t m_file_size;
};

// The payload offsets a relocation list names, sorted, for the handlers'
// checks before anything is written.
class ViffRelocations {
public:
    explicit ViffRelocations(std::vector<uint32_t> offsets) : m_offsets(std::move(offsets)) {}

    bool Contains(uint32_t offset) const;
    // True when a relocated word shares a byte with [begin, end).
    bool Overlaps(uint32_t begin, uint32_t end) const;

    // True when the word at `field` is relocated and its stored offset has
    // `bytes` bytes of the `size`-byte payload behind it.
    bool Target(const char* payload, uint32_t size, uint32_t field, uint64_t bytes) const;

private:
    std::vector<uint32_t> m_offsets;
};

// The base of the UI chunk handlers. They keep no state: what they link goes
// into the managers of the set being linked (g_viff_current_loadset) or the
// scene and font managers.
class ViffChunkHandler {
public:
    virtual ~ViffChunkHandler() = default;

    // Adds the payload's arena address to each listed big-endian word. The
    // linker checked the list: every offset names a payload word, once.
    void Relocate(char* data, const Viff::Relocation::Entry* entries) const;

    // Checks the stored payload (not yet relocated) before anything of the
    // file is written: counts, records and every pointer the handler will
    // follow. False with a short reason for a payload it cannot link.
    virtual bool Check(const char* data, uint32_t size, const ViffRelocations& relocated,
                       const char** error) const = 0;

    virtual void Link(char* data, uint32_t size) const = 0;
    virtual void Unlink(char* data, uint32_t size) const = 0;
};

class ViffLoader {
public:
    ViffLoader();
    ~ViffLoader();
    ViffLoader(const ViffLoader&) = delete;
    ViffLoader& operator=(const ViffLoader&) = delete;

    // Checks the whole pair, then relocates and links each handled chunk.
    // False, with a message naming `name` and both images untouched, for a
    // malformed pair, an image linked already or no current load set; the
    // reason goes to `refusal` too when one is given. On success prints
    // (vorntool) "ViffLoader: linked <name>: <chunk ids>".
    bool LinkFile(ViffFileHandle data, ViffFileHandle relocation, const char* name, std::string* refusal = nullptr);

    // Unlinks the chunks that LinkFile linked from this image, from the set
    // it was linked into; an image that is not linked is ignored. The
    // relocation file is not needed.
    void UnlinkFile(ViffFileHandle data);

    // Enters a new T for `id` unless the id has a handler already.
    template <typename T>
    bool RegisterChunkHandler(uint32_t id)
    {
        if (m_handlers.count(id) != 0)
            return false;
        m_handlers.emplace(id, std::make_unique<T>());
        return true;
    }

    const ViffChunkHandler* FindHandler(uint32_t id) const;
    bool IsLinked(const char* data) const { return m_linked.count(data) != 0; }

private:
    struct LinkedChunk {
        const ViffChunkHandler* handler;
        char* payload;
        uint32_t size;
    };

    std::map<uint32_t, std::unique_ptr<ViffChunkHandler>> m_handlers;
    struct LinkedFile {
        ViffLoadSet* set; // the set it was linked into
        std::vector<LinkedChunk> chunks; // in file order
    };

    std::map<const char*, LinkedFile> m_linked; // per data image
};

extern ViffLoader g_viff_loader;

// Copies `a` then `b` into `buffer` of `size` bytes with a terminating zero
// and returns the address of that zero, so calls chain; null, with the
// buffer an empty string, when both do not fit.
char* strcpycat(char* buffer, uint32_t size, const char* a, const char* b);
