/*
 * Implements the resource manager's file operations on the Wii: asynchronous reads from the disc
 * and synchronous reads and writes of saved copies in NAND storage. StartRead holds one read at a
 * time in the members, ReadCallback notes its result, and LoadComplete, polled later, finishes the
 * data and frees the slot. Failures leave null data and no read in flight, so LoadComplete reports
 * them as done at once. A binary request looks for a saved copy before it goes to the disc.
 */
#include "resources/loading/ResourceManagerWii.h"
#include "resources/formats/VornToolSetHooks.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/nand/NAND.h"
#include "platform/os/OSCache.h"
#include "resources/formats/LoadRefusal.h"
#include "resources/loading/VornPlatformIO.h"
#include "resources/loading/WiiDisc.h"

namespace {

// Disc reads need a buffer aligned to 32 bytes, which 64 satisfies.
constexpr uint32_t kBufferAlignment = 64;

// Graphics data comes from the MEM2 heap, the rest from the ordinary one. Release must get the
// same graphics flag, which is why StartRead keeps it in m_bGPU; the end of the heap does not
// matter for freeing.
void* Allocate(uint32_t size, bool graphics, bool high)
{
    if (graphics)
        return high ? mem::Mem2MemAlignHigh(kBufferAlignment, size) : mem::Mem2MemAlign(kBufferAlignment, size);
    return high ? mem::memalignhigh(kBufferAlignment, size) : mem::memalign(kBufferAlignment, size);
}

void Release(void* data, bool graphics)
{
    if (graphics)
        mem::Mem2Free(data);
    else
        mem::free(data);
}

} // namespace

// The read has to be dropped here, because this class's members and overrides are gone by the time
// the base destructor runs.
ResourceManagerWii::~ResourceManagerWii() { DropRead(); }

// The slot is cleared without releasing a buffer, so this must not run while a read is in flight.
void ResourceManagerWii::Initialise()
{
    m_bBusy = false;
    m_ppData = nullptr;
    m_pSize = nullptr;
    ResourceManager::Initialise();
    if (const VornToolSetHooks& hooks = GetVornToolSetHooks(); hooks.registerTextureHandler != nullptr)
        hooks.registerTextureHandler();
}

void ResourceManagerWii::Update()
{
    ResourceManager::Update();
    // Blocking waits pump Update too, so disc errors are still handled while a caller waits for a
    // load.
    WiiDiskAndErrorCheck();
}

// Builds the upper-case, forward-slash path that is opened on the disc: with the root ".",
// "Cars\a.bin" becomes "./CARS/A.BIN". Returns false when the path and its terminator do not fit
// in size.
bool ResourceManagerWii::MakeDiscPath(const char* name, char* out, uint32_t size) const
{
    const char* root = GetRootPath();
    const int n = root != nullptr ? std::snprintf(out, size, "%s/%s", root, name) : std::snprintf(out, size, "/%s", name);
    if (n < 0 || static_cast<uint32_t>(n) >= size)
        return false;
    for (char* c = out; *c != '\0'; ++c)
        *c = *c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return true;
}

// Checks and opens the file, allocates its buffer, records the request in the members and starts
// the read. The handle is 0 on every path, since a single slot needs no telling apart; success
// shows in the outputs and in m_bBusy.
int32_t ResourceManagerWii::StartRead(const char* name, void** data, uint32_t* size, bool graphics, bool loadHigh,
                                      Finish finish)
{
    *data = nullptr;
    *size = 0;
    // A second request is refused rather than queued, as it would overwrite the members that
    // describe the first.
    if (m_bBusy) {
        DebugTTYPrint(tty::kSystem, "ResourceManagerWii: %s asked while a read is in flight\n", name);
        return 0;
    }
    char path[512];
    if (!MakeDiscPath(name, path, sizeof(path)) || !DoDVDOpen(path, &m_hFile)) {
        NoteLoadRefusal(name, "not on the disc");
        return 0;
    }
    const uint32_t length = m_hFile.length;
    uint32_t rounded = 0;
    // The drive reads whole units, so the rounded length is what is read. The upper limit keeps
    // that length within the signed count passed to the drive, even with the extra byte added.
    if (length == 0 || !RoundUpToDiscUnit(length, &rounded) || rounded > 0x7FFFFFFEu) {
        NoteLoadRefusal(name, length == 0 ? "empty" : "too large to read");
        DoDVDClose(&m_hFile);
        return 0;
    }
    // When the length is already a whole number of units there is no padding left for the
    // terminator, so one more byte is allocated.
    const uint32_t extra = finish == Finish::AppendNull ? 1 : 0;
    // The staging buffer of a zipped file lives briefly: put it at the other
    // end of the heap from the data it becomes.
    const bool high = finish == Finish::Inflate ? !loadHigh : loadHigh;
    MemoryLibDebug::PushDebugAnnotation(name);
    void* buffer = Allocate(rounded + extra, graphics, high);
    MemoryLibDebug::PopDebugAnnotation();
    if (buffer == nullptr) {
        NoteLoadRefusal(name, "no memory for its %u bytes", rounded + extra);
        DoDVDClose(&m_hFile);
        return 0;
    }
    *data = buffer;
    // Later messages come from LoadComplete and Inflate, which do not receive the name, so a copy
    // is kept.
    std::snprintf(m_szReading, sizeof m_szReading, "%s", name);
    *size = length;
    // The addresses of the caller's outputs are kept until the read ends, so both variables must
    // stay in place until LoadComplete returns true or the read is dropped.
    m_ppData = data;
    m_pSize = size;
    m_uReadSize = rounded;
    m_bGPU = graphics;
    m_bLoadHigh = loadHigh;
    m_eFinish = finish;
    // These and m_bBusy are set before the read starts, because the callback ignores results while
    // the slot is not busy. A result of -1 means that no byte count has arrived yet.
    m_ReadError = 0;
    m_ReadResult = -1;
    m_bBusy = true;
    if (DoDVDReadAsync(&m_hFile, buffer, static_cast<int32_t>(rounded), 0, ReadCallback) == 0)
        DropRead();
    return 0;
}

// Turns a name into a short storage file name, eight hexadecimal digits of its hash and ".bin".
// Case, slash direction and repeated slashes are evened out first, so "save\\a.dat" and
// "Save/A.dat" both hash "SAVE/A.DAT". Reading and saving share this function and therefore meet
// at the same file.
bool ResourceManagerWii::StoragePath(const char* name, char* out, uint32_t size)
{
    char normal[512];
    uint32_t length = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        const char upper = *c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        if (upper == '/' && length != 0 && normal[length - 1] == '/')
            continue;
        if (length + 1 >= sizeof normal)
            return false;
        normal[length++] = upper;
    }
    normal[length] = '\0';
    const uint32_t hash = Hash(normal);
    const int n = std::snprintf(out, size, "%08x.bin", hash);
    return n >= 0 && static_cast<uint32_t>(n) < size;
}

// Reads a saved copy in full before returning, without using the disc slot. Absent also covers an
// empty or unreadable copy and lets the caller fall back to the disc; Refused does not, and
// reports the real length beside null data.
ResourceManagerWii::Saved ResourceManagerWii::ReadSaved(const char* name, void** data, uint32_t* size, bool graphics,
                                                        bool loadHigh)
{
    char path[kNANDMaxPath];
    NANDFileInfo file;
    if (!StoragePath(name, path, sizeof path) || NANDOpen(path, &file, kNANDAccessRead) != kNANDResultOk)
        return Saved::Absent;
    uint32_t length = 0;
    void* buffer = nullptr;
    bool read = NANDGetLength(&file, &length) == kNANDResultOk && length != 0;
    if (read && length > kMaxSavedLength) {
        NANDClose(&file);
        DebugTTYPrint(tty::kSystem, "ResourceManagerWii: the saved %s is %u bytes, more than the %u one may have: refused\n",
                      name, length, kMaxSavedLength);
        *data = nullptr;
        *size = length;
        return Saved::Refused;
    }
    if (read) {
        MemoryLibDebug::PushDebugAnnotation(name);
        buffer = Allocate(length, graphics, loadHigh);
        MemoryLibDebug::PopDebugAnnotation();
        // A short read counts as a failure, so partly filled data is never handed out.
        read = buffer != nullptr && NANDRead(&file, buffer, length) == static_cast<int32_t>(length);
    }
    NANDClose(&file);
    if (!read) {
        DebugTTYPrint(tty::kSystem, "ResourceManagerWii: the saved %s could not be read\n", name);
        Release(buffer, graphics);
        return Saved::Absent;
    }
    *data = buffer;
    *size = length;
    return Saved::Read;
}

void ResourceManagerWii::SaveBinaryFile(const char* name, const void* data, uint32_t size)
{
    char path[kNANDMaxPath];
    NANDFileInfo file;
    int32_t result = StoragePath(name, path, sizeof path) ? kNANDResultOk : kNANDResultInvalid;
    // An older copy is deleted so that the new file starts empty; having none to delete is no
    // error.
    if (result == kNANDResultOk && (result = NANDDelete(path)) == kNANDResultNoExists)
        result = kNANDResultOk;
    if (result == kNANDResultOk)
        result = NANDCreate(path, 0x3f, 0);
    if (result == kNANDResultOk && (result = NANDOpen(path, &file, kNANDAccessWrite)) == kNANDResultOk) {
        const int32_t written = NANDWrite(&file, data, size);
        const int32_t closed = NANDClose(&file);
        // A write error takes precedence, then a short write, and the result of closing counts
        // only when every byte was written. The file is closed in each case.
        result = written < 0 ? written : written != static_cast<int32_t>(size) ? kNANDResultFatal : closed;
    }
    if (result != kNANDResultOk)
        DebugTTYPrint(tty::kSystem, "ResourceManagerWii: %s not saved: storage result %d\n", name, result);
}

int32_t ResourceManagerWii::LoadBinaryFile(const char* name, void** data, uint32_t* size, bool graphics, bool loadHigh)
{
    // While a read is in flight the saved copy is not tried, and StartRead refuses the request.
    if (!m_bBusy && ReadSaved(name, data, size, graphics, loadHigh) != Saved::Absent)
        return 0;
    return StartRead(name, data, size, graphics, loadHigh, Finish::None);
}

int32_t ResourceManagerWii::LoadNullTerminatedFile(const char* name, void** data, uint32_t* size, bool loadHigh)
{
    return StartRead(name, data, size, false, loadHigh, Finish::AppendNull);
}

// Changes the first ".zif" in the name to ".vif", or failing that the first ".zig" to ".vig";
// other names pass through as they are.
void ResourceManagerWii::DiscFileName(const char* requested, char* out, uint32_t size) const
{
    std::snprintf(out, size, "%s", requested);
    for (const char* ext : {".zif", ".zig"}) {
        if (char* at = std::strstr(out, ext); at != nullptr) {
            at[1] = 'v';
            return;
        }
    }
}

int32_t ResourceManagerWii::LoadZippedFile(const char* name, void** data, uint32_t* size, bool graphics, bool loadHigh)
{
    char plain[512];
    // A name too long for the buffer would be cut and so look different from the original, hence
    // the length test. Where the name does change, the file read is the plain form and needs no
    // inflating.
    if (std::strlen(name) < sizeof(plain)) {
        DiscFileName(name, plain, sizeof plain);
        if (std::strcmp(plain, name) != 0)
            return StartRead(plain, data, size, graphics, loadHigh, Finish::None);
    }
    return StartRead(name, data, size, graphics, loadHigh, Finish::Inflate);
}

// Only records the outcome; closing, inflating and freeing are left to LoadComplete. The callback
// is static, so it finds the object through the one manager instance.
void ResourceManagerWii::ReadCallback(int32_t result, DVDFileInfo* /*fileInfo*/)
{
    auto* self = static_cast<ResourceManagerWii*>(s_pResourceManager);
    if (self == nullptr || !self->m_bBusy)
        return;
    if (result < 0)
        self->m_ReadError = result;
    else
        self->m_ReadResult = result;
}

// Frees the buffer of the read in flight and clears the caller's outputs.
void ResourceManagerWii::DropRead()
{
    if (!m_bBusy)
        return;
    // Closing comes before the release, since the read may still be filling the buffer.
    DoDVDClose(&m_hFile);
    Release(*m_ppData, m_bGPU);
    *m_ppData = nullptr;
    *m_pSize = 0;
    m_ppData = nullptr;
    m_pSize = nullptr;
    m_bBusy = false;
}

bool ResourceManagerWii::LoadComplete(int32_t /*fd*/)
{
    if (!m_bBusy)
        return true;
    if (m_ReadResult >= 0) {
        // The count is compared with the rounded length that was asked for, not with the file's
        // own length.
        if (static_cast<uint32_t>(m_ReadResult) != m_uReadSize) {
            DebugTTYPrint(tty::kSystem, "ResourceManagerWii: short read, %d of %u bytes\n", m_ReadResult,
                          m_uReadSize);
            NoteLoadRefusal(m_szReading, "read %d of its %u bytes", m_ReadResult, m_uReadSize);
            DropRead();
            return true;
        }
        if (m_eFinish == Finish::AppendNull)
            static_cast<uint8_t*>(*m_ppData)[*m_pSize] = 0;
        else if (m_eFinish == Finish::Inflate)
            Inflate();
        // Inflate writes through the saved output pointers, so they are cleared after it has run.
        DoDVDClose(&m_hFile);
        m_ppData = nullptr;
        m_pSize = nullptr;
        m_bBusy = false;
        return true;
    }
    // A failed read waits behind the disc-error handling; once the drive
    // reports no problem it will not complete, so it fails.
    if (m_ReadError != 0 && VornPlatformIO::DiskValid()) {
        NoteLoadRefusal(m_szReading, "the disc read failed (%d)", m_ReadError);
        DropRead();
        return true;
    }
    return false;
}

// The handle is ignored: whatever read is in flight is the one dropped.
void ResourceManagerWii::CloseFile(int32_t /*fd*/) { DropRead(); }

void ResourceManagerWii::FreeMemory(void* data, bool graphics) { Release(data, graphics); }

// Replaces the staging buffer in the caller's outputs by the inflated data,
// or by null and 0 when the stream is bad.
void ResourceManagerWii::Inflate()
{
    // The outputs are cleared at the start, so every early exit leaves null and 0. The staging
    // size is the file's own length, which keeps the padding of the disc unit away from zlib.
    auto* staging = static_cast<uint8_t*>(*m_ppData);
    const uint32_t stagingSize = *m_pSize;
    *m_ppData = nullptr;
    *m_pSize = 0;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        Release(staging, m_bGPU);
        return;
    }
    stream.next_in = staging;
    stream.avail_in = stagingSize;
    // The first four inflated bytes hold the length of the data after them, high byte first: 00 00
    // 10 00 announces 4096 bytes. They are inflated on their own so that the final buffer can be
    // allocated at its exact size.
    uint8_t lengthWord[4];
    stream.next_out = lengthWord;
    stream.avail_out = sizeof(lengthWord);
    int result = inflate(&stream, Z_NO_FLUSH);
    const char* error = nullptr;
    void* data = nullptr;
    uint32_t length = 0;
    if ((result != Z_OK && result != Z_STREAM_END) || stream.avail_out != 0) {
        error = "no length word";
    } else if (length = LoadBE32(lengthWord); length == 0 || length > kMaxZippedLength) {
        // The limit is checked before the allocation, so a damaged length word cannot ask for an
        // arbitrary amount of memory.
        error = "stored length out of range";
    } else if (result == Z_STREAM_END) {
        error = "data ends early";
    } else if (data = Allocate(length, m_bGPU, m_bLoadHigh); data == nullptr) {
        error = "no memory";
    } else {
        stream.next_out = static_cast<Bytef*>(data);
        stream.avail_out = length;
        result = inflate(&stream, Z_FINISH);
        // The stream must end exactly when the buffer is full. Ending with room left means too
        // little data; not ending is an error whether or not room is left.
        if (result == Z_STREAM_END && stream.avail_out != 0)
            error = "data ends early";
        else if (result != Z_STREAM_END)
            error = stream.avail_out != 0 ? "corrupt stream" : "data longer than its stored length";
    }
    inflateEnd(&stream);
    Release(staging, m_bGPU);
    if (error != nullptr) {
        DebugTTYPrint(tty::kSystem, "ResourceManagerWii: zipped file refused: %s\n", error);
        NoteLoadRefusal(m_szReading, "zipped data refused: %s", error);
        Release(data, m_bGPU);
        return;
    }
    // The processor wrote the data through its cache, so it is stored to main memory for hardware
    // that reads memory directly.
    DCStoreRange(data, length);
    *m_ppData = data;
    *m_pSize = length;
}
