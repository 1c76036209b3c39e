/*
 * Inflates the files of a package one after another, then lends them to a UI set. The constructor
 * prepares the first file; until the package is ready or failed, an Update either feeds one
 * compressed slice to zlib or steps to the next file through SetupState. Reaching File_Max makes
 * the package ready, and only then does Link do its work. Errors go through Fail, which stops
 * further progress. The file buffers belong to the package throughout and are freed by its
 * destructor.
 */
#include "resources/formats/VornToolCompressedPackage.h"

#include <cstdio>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/AppFunctions.h"
#include "platform/os/OSCache.h"
#include "resources/formats/VornToolSetHooks.h"

// Head of the registered packages, chained through pNext. The list owns none of them.
VornToolCompressedPackage* VornToolCompressedPackage::ms_pFirst = nullptr;

namespace {

constexpr uint32_t kPackageHeaderSize = VornToolCompressedPackage::File_Max * sizeof(VornToolFileInfo);
constexpr uint32_t kGraphicsAlignment = 4096;
constexpr uint32_t kDataAlignment = 64;
// Deflate's best case: a 258-byte match from two bits, under 1032 to 1
// (a zlib stream's header and check only add to the compressed side).
constexpr uint64_t kMostInflation = 1032;

} // namespace

VornToolCompressedPackage::VornToolCompressedPackage(const void* data, uint32_t size, uint32_t id, bool loadHigh)
    : m_package_data(static_cast<const uint8_t*>(data)), m_package_size(size), m_id(id), m_bLoadHigh(loadHigh)
{
    if (m_package_data == nullptr || m_package_size < kPackageHeaderSize) {
        Fail("shorter than its header");
        return;
    }
    SetupState(File_Dat);
}

VornToolCompressedPackage::~VornToolCompressedPackage()
{
    EndStream();
    // The set points at the file buffers, so it is unlinked and destroyed before they are freed.
    if (m_pLoadSet != nullptr) {
        const VornToolSetHooks& hooks = GetVornToolSetHooks();
        hooks.unlinkSet(m_pLoadSet);
        hooks.destroySet(m_pLoadSet);
    }
    for (uint32_t f = 0; f < File_Max; ++f) {
        if (m_files[f].data == nullptr)
            continue;
        // Graphics and ordinary buffers come from different allocators, and each must go back to
        // its own.
        if (IsGraphics(f))
            AppFunctions::Aligned_Free_GPU(m_files[f].data);
        else
            AppFunctions::Aligned_Free(m_files[f].data);
    }
}

// The flag makes a second call do nothing, since Fail and the destructor can both come here for
// the same stream.
void VornToolCompressedPackage::EndStream()
{
    if (m_bStreamOpen)
        inflateEnd(&m_zstream);
    m_bStreamOpen = false;
}

// Copies the reason, so callers may pass a local buffer. When Link fails, m_current_file is
// already File_Max, so the log line shows file 6.
void VornToolCompressedPackage::Fail(const char* reason)
{
    DebugTTYPrint(tty::kSystem, "VornToolCompressedPackage %u: file %u: %s\n", m_id, m_current_file, reason);
    EndStream();
    m_bFailed = true;
    std::snprintf(m_failReason, sizeof m_failReason, "%s", reason);
}

// Finishes the previous file's cache work, then checks the new file's record, allocates its buffer
// and opens its inflater. An absent file leaves m_remaining_bytes at 0, so the next Update steps
// past it.
void VornToolCompressedPackage::SetupState(uint32_t file)
{
    m_current_file = file;
    // Writes the finished file out of the data cache. This comes before the File_Max return
    // because the last file is flushed by that final call.
    if (m_flushPtr != nullptr) {
        DCFlushRange(m_flushPtr, m_flushSize);
        m_flushPtr = nullptr;
    }
    if (file == File_Max)
        return;
    m_bGPU = IsGraphics(file);
    m_remaining_bytes = 0;
    const uint8_t* record = m_package_data + file * sizeof(VornToolFileInfo);
    const uint32_t offset = LoadBE32(record);
    const uint32_t realSize = LoadBE32(record + 4);
    const uint32_t compressedSize = LoadBE32(record + 8);
    if (realSize == 0)
        return;
    // The offset is compared first so that the subtraction cannot wrap. In a package of 1000
    // bytes, a stream at 900 may take at most 100.
    if (offset > m_package_size || compressedSize > m_package_size - offset || compressedSize == 0) {
        Fail("stream outside the package");
        return;
    }
    // The stated size is checked before it is asked for: a deflate stream
    // grows at most kMostInflation times, and the heaps hold what they hold.
    const uint32_t alignment = m_bGPU ? kGraphicsAlignment : kDataAlignment;
    const uint32_t largest = m_bGPU ? AppFunctions::Aligned_Largest_GPU(alignment) : AppFunctions::Aligned_Largest(alignment);
    char why[160];
    // The product is taken in 64 bits, where it cannot overflow. A stream of 100 bytes may state
    // up to 103200.
    if (uint64_t{realSize} > uint64_t{compressedSize} * kMostInflation) {
        std::snprintf(why, sizeof why, "file %u states %u bytes, more than its stream of %u bytes can hold", file,
                      realSize, compressedSize);
        Fail(why);
        return;
    }
    // The limit is rounded down because the buffer size is rounded up: with 1000 bytes available
    // 960 passes, while 961 would need 1024. It also keeps the addition below from wrapping.
    if (realSize > (largest & ~63u)) {
        std::snprintf(why, sizeof why, "file %u states %u bytes, more than the heaps can hold (%u)", file, realSize,
                      largest);
        Fail(why);
        return;
    }
    const uint32_t bufferSize = (realSize + 63u) & ~63u;
    uint8_t* buffer;
    if (m_bGPU)
        buffer = static_cast<uint8_t*>(m_bLoadHigh ? AppFunctions::Aligned_AllocateHigh_GPU(kGraphicsAlignment, bufferSize)
                                                   : AppFunctions::Aligned_Allocate_GPU(kGraphicsAlignment, bufferSize));
    else
        buffer = static_cast<uint8_t*>(m_bLoadHigh ? AppFunctions::Aligned_AllocateHigh(kDataAlignment, bufferSize)
                                                   : AppFunctions::Aligned_Allocate(kDataAlignment, bufferSize));
    if (buffer == nullptr) {
        Fail("no memory");
        return;
    }
    // Recorded before the inflater is opened, so the destructor frees the buffer even if that step
    // fails.
    m_files[file] = File{buffer, realSize};
    m_remaining_bytes = compressedSize;
    m_source = m_package_data + offset;
    m_dest = buffer;
    m_flushPtr = buffer;
    m_flushSize = bufferSize;
    // Drops stale cache lines before the first write. The range is whole 64-byte blocks, so no
    // neighbouring data shares them.
    DCInvalidateRange(buffer, bufferSize);
    m_zstream = z_stream{};
    if (inflateInit(&m_zstream) != Z_OK) {
        Fail("no inflater");
        return;
    }
    m_bStreamOpen = true;
    // Output is bounded by the file's real size, not the rounded buffer.
    m_zstream.next_out = buffer;
    m_zstream.avail_out = realSize;
}

void VornToolCompressedPackage::Update()
{
    if (IsReady() || m_bFailed)
        return;
    // Nothing left to feed means the file was absent: a present one moves on, or fails, in the
    // Update that feeds its last slice.
    if (m_remaining_bytes == 0) {
        SetupState(m_current_file + 1);
        return;
    }
    // A stream of 70000 bytes takes three Updates, with slices of 32768, 32768 and 4464.
    const uint32_t slice = m_remaining_bytes < kSliceBytes ? m_remaining_bytes : kSliceBytes;
    m_zstream.next_in = const_cast<Bytef*>(m_source);
    m_zstream.avail_in = slice;
    m_source += slice;
    m_remaining_bytes -= slice;
    const File& file = m_files[m_current_file];
    int result = Z_OK;
    if (!m_bGPU) {
        // Straight into the buffer; zlib stops at avail_out, the real size.
        // A call that cannot move on returns Z_BUF_ERROR, which ends the loop.
        while (result == Z_OK && m_zstream.avail_in > 0)
            result = inflate(&m_zstream, Z_NO_FLUSH);
    } else {
        // Graphics memory is written only by copies, through a stack buffer.
        uint8_t staging[kSliceBytes];
        // One slice can inflate to far more than the staging buffer holds, so this repeats as long
        // as zlib fills it completely.
        do {
            m_zstream.next_out = staging;
            m_zstream.avail_out = sizeof(staging);
            result = inflate(&m_zstream, Z_NO_FLUSH);
            const uint32_t produced = sizeof(staging) - m_zstream.avail_out;
            // Checked against the room left before the copy. For a file of 40000 bytes, once 32768
            // are written only 7232 more may come.
            if (produced > file.size - static_cast<uint32_t>(m_dest - file.data)) {
                Fail("stream inflates past the file's size");
                return;
            }
            std::memcpy(m_dest, staging, produced);
            m_dest += produced;
        } while (result == Z_OK && m_zstream.avail_out == 0);
    }
    // Z_BUF_ERROR only says that zlib could make no progress; the checks below decide whether the
    // stream is good.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        Fail("corrupt stream");
        return;
    }
    const bool ended = result == Z_STREAM_END;
    // The slice is used up and more remains, so the next Update carries on from the inflater's
    // saved state.
    if (m_remaining_bytes > 0 && !ended && m_zstream.avail_in == 0)
        return;
    // The stream must end with its last compressed byte and fill the file exactly.
    if (!ended || m_remaining_bytes > 0 || m_zstream.avail_in > 0 || m_zstream.total_out != file.size) {
        Fail(ended ? "stream ends before its compressed size" : "stream size does not match the file");
        return;
    }
    EndStream();
    SetupState(m_current_file + 1);
}

bool VornToolCompressedPackage::Link(const char* name)
{
    if (!IsReady() || m_bLinked || m_bFailed)
        return !m_bFailed;
    // Stays set when there is no UI runtime or no set can be made. The package then counts as
    // linked without a set.
    m_bLinked = true;
    const VornToolSetHooks& hooks = GetVornToolSetHooks();
    if (!VornToolSetHooksSet())
        return true;
    m_pLoadSet = hooks.makeSet();
    if (m_pLoadSet == nullptr)
        return true;
    for (uint32_t f = 0; f < File_Max; ++f) {
        const VornToolFileSlot slot = hooks.fileSlot(m_pLoadSet, f);
        *slot.data = m_files[f].data;
        *slot.size = m_files[f].size;
    }
    // The graphics images are known by the package id.
    char id[16];
    char common[16];
    char language[24];
    std::snprintf(id, sizeof(id), "%u", m_id);
    // The image names print the id as signed, the fallback set name as unsigned: 4294967295 gives
    // "-1" and "-1_lang" here.
    std::snprintf(common, sizeof(common), "%d", static_cast<int32_t>(m_id));
    std::snprintf(language, sizeof(language), "%d_lang", static_cast<int32_t>(m_id));
    char why[sizeof m_failReason];
    if (hooks.linkSet(m_pLoadSet, name != nullptr ? name : id, common, language, why, sizeof why))
        return true;
    // The set lent the files only: they stay the package's, freed with it.
    hooks.destroySet(m_pLoadSet);
    // Cleared so that the destructor does not unlink and destroy the same set again.
    m_pLoadSet = nullptr;
    m_bLinked = false;
    Fail(why);
    return false;
}

void VornToolCompressedPackage::RegisterPackage(VornToolCompressedPackage* package)
{
    package->pNext = nullptr;
    // Walks the pointers rather than the packages, so an empty list needs no case of its own. The
    // package must not be in the list already, because its pNext has just been cleared.
    VornToolCompressedPackage** link = &ms_pFirst;
    while (*link != nullptr)
        link = &(*link)->pNext;
    *link = package;
}

void VornToolCompressedPackage::RemovePackage(VornToolCompressedPackage* package)
{
    // A package that is not listed is left alone. The list holds plain pointers, so a registered
    // package has to be removed before it is destroyed.
    for (VornToolCompressedPackage** link = &ms_pFirst; *link != nullptr; link = &(*link)->pNext) {
        if (*link == package) {
            *link = package->pNext;
            package->pNext = nullptr;
            return;
        }
    }
}

VornToolCompressedPackage* VornToolCompressedPackage::GetPackage(uint32_t id)
{
    // When several packages have the same id, the earliest registered is returned.
    for (VornToolCompressedPackage* p = ms_pFirst; p != nullptr; p = p->pNext) {
        if (p->m_id == id)
            return p;
    }
    return nullptr;
}
