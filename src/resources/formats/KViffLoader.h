#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "resources/formats/ChunkHeader.h"

// Chunked data files (".vif", graphics data in a companion ".vig"): blocks
// with no file header, a chunk and its relocation block in turn, the block
// sizes adding up to the file size exactly.
//
//   chunk             ChunkHeader, then the payload; pointer fields hold byte
//                     offsets from the payload's start
//   relocation block  ChunkHeader (only chunk_size is used), the u32 id of
//                     its chunk, then entries of 8 bytes: u32 kind (non-zero),
//                     u32 offset of a pointer field in the payload; kind 0
//                     ends the list
//
// All big-endian. Linking checks the whole file first and refuses it with a
// message when any block, entry or offset does not fit; only then are the
// headers swapped to host order, each listed pointer field turned into the
// arena address of its target (host order), and each chunk handed to its
// handler, which swaps the payload fields it knows. A chunk without a handler
// is left untouched.

// A loaded file; the buffer must live until the file is unlinked.
struct KViffFileHandle {
    ChunkHeader* m_p_first_chunk; // the file in memory
    int32_t m_file_size;
    void* m_p_gpu_data; // the graphics companion, or null
    uint32_t m_gpu_size;
};

// The base of every game chunk handler.
class KViffChunkHandler {
public:
    virtual ~KViffChunkHandler() = default;

    // Adds the payload's arena address to the big-endian offset at each
    // listed field, storing the address in host order. The list was checked
    // by the linker: every offset is a word of the payload, each at most once.
    virtual void Relocate(char* data, const uint8_t* entries) const;

    // Enters the relocated chunk into its registry. `data` is 4-byte aligned;
    // pointer fields that the file relocated hold arena addresses, the rest
    // is as stored (big-endian). A handler checks what it reads against
    // `dataSize` (and the graphics size) and refuses a chunk that does not
    // fit or holds values its users cannot take, entering nothing. Null when
    // the chunk was taken, else why it was refused (a text that stays valid
    // until the handler links another chunk).
    virtual const char* Link(char* data, uint32_t dataSize, void* gpuData, uint32_t gpuSize) const = 0;

    // Removes what Link entered for this payload (and nothing another file
    // entered).
    virtual void Unlink(char* data, uint32_t dataSize) const = 0;
};

class KViffLoader {
public:
    KViffLoader() = default;
    // Frees the map nodes; handlers live until the program ends.
    ~KViffLoader() = default;
    KViffLoader(const KViffLoader&) = delete;
    KViffLoader& operator=(const KViffLoader&) = delete;

    // Relocates and links every chunk. False, with a message naming
    // `fileName`, and the buffer untouched, when the file is malformed or is
    // linked already. A file of size 0 links as empty. A chunk its handler
    // refuses does not stop the rest: the file links, and FindRefusal tells
    // the first such chunk.
    bool LinkFile(const KViffFileHandle& file, const char* fileName);

    // The first chunk of a linked file that its handler refused: its id and
    // why. Null when every handled chunk was taken, or the file is not linked.
    struct Refusal {
        uint32_t chunkId;
        char reason[160];
    };
    const Refusal* FindRefusal(const KViffFileHandle& file) const;

    // Unlinks every chunk of a file that this loader linked.
    void UnlinkFile(const KViffFileHandle& file);

    // Enters a new T for `id` unless the id has a handler already (the first
    // registration holds). Returns whether T was entered.
    template <typename T>
    bool RegisterChunkHandler(uint32_t id)
    {
        if (m_handlers.count(id) != 0)
            return false;
        m_handlers.emplace(id, std::make_unique<T>());
        return true;
    }

    const KViffChunkHandler* FindHandler(uint32_t id) const;

    // The check LinkFile makes before it writes anything: false, with the
    // reason and the offset of the block at fault, for a file it refuses.
    bool CheckFile(const uint8_t* file, uint32_t size, const char** error, uint32_t* errorOffset);

private:

    std::map<uint32_t, std::unique_ptr<KViffChunkHandler>> m_handlers; // owned for the loader's life
    std::set<const ChunkHeader*> m_linked; // files linked and not yet unlinked
    std::map<const ChunkHeader*, Refusal> m_refusals; // of linked files, the first refused chunk
};

extern KViffLoader g_kviff_loader;
