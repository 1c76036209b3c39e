// Feeds arbitrary bytes to the avatar library's readers of outside data. The
// first byte chooses the reader, the rest is its input:
//   0  the archive reader, as the avatar start-up loads the archive: a
//      refused archive leaves the handle empty; an accepted one hands out
//      only members inside it;
//   1  stored avatar data (76 bytes), as a ghost or a peer hands it over: a
//      refused record leaves the database as it was; an accepted one reads
//      back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/BigEndianBytes.h"
#include "platform/DebugChannels.h"
#include "platform/rfl/ARC.h"
#include "platform/rfl/RFL.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void Archive(const uint8_t* data, size_t size)
{
    // Exactly the input's size, so a read past it is caught.
    const std::vector<uint8_t> file(data, data + size);
    const auto bytes = static_cast<uint32_t>(size);
    ARCHandle handle;
    ARCFileInfo info;
    if (!ARCInitHandle(file.data(), bytes, &handle)) {
        Check(!ARCOpen(&handle, RFLGetArcFilePath(), &info));
        return;
    }
    for (uint32_t i = 0; i < handle.count; ++i) {
        const uint8_t* member = file.data() + handle.table + i * kARCMemberBytes;
        const char* name = reinterpret_cast<const char*>(file.data() + host_bytes::Load32(member));
        Check(ARCOpen(&handle, name, &info));
        const auto* start = static_cast<const uint8_t*>(ARCGetStartAddrInMem(&info));
        Check(start >= file.data() && ARCGetLength(&info) <= bytes - static_cast<uint32_t>(start - file.data()));
        Check(ARCClose(&info));
    }
}

void StoredAvatar(const uint8_t* data, size_t size)
{
    if (size != sizeof(RFLStoreData))
        return;
    static std::vector<uint8_t> work(RFLGetWorkSize(false));
    static const bool ready = [] {
        uint8_t resource[kRFLResHeaderBytes] = {};
        host_bytes::Store32(resource, kRFLResMagic);
        host_bytes::Store32(resource + 4, kRFLResVersion);
        return RFLInitRes(work.data(), resource, sizeof resource, false) == RFLErrcode_Success;
    }();
    Check(ready);

    RFLStoreData record;
    std::memcpy(record.bytes, data, size);
    std::vector<uint8_t> memory(RFLGetMiddleDBBufferSize(1));
    RFLMiddleDB db;
    RFLInitMiddleDB(&db, RFLMiddleDBType_Stored, memory.data(), 1);
    RFLAdditionalInfo info;
    if (RFLAddMiddleDBStoreData(&db, &record) != RFLErrcode_Success) {
        Check(RFLGetMiddleDBStoredSize(&db) == 0);
        Check(RFLGetAdditionalInfo(&info, RFLDataSource_Middle, &db, 0) != RFLErrcode_Success);
        return;
    }
    Check(RFLGetMiddleDBStoredSize(&db) == 1);
    Check(RFLGetAdditionalInfo(&info, RFLDataSource_Middle, &db, 0) == RFLErrcode_Success);
    RFLStoreData again;
    host_rfl::EncodeStoreData(info, &again);
    Check(std::memcmp(again.bytes, record.bytes, sizeof record.bytes) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size == 0 || size > kMaxInput)
        return 0;
    if (data[0] == 0)
        Archive(data + 1, size - 1);
    else if (data[0] == 1)
        StoredAvatar(data + 1, size - 1);
    return 0;
}
