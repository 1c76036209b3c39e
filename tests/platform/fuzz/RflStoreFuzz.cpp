// Feeds arbitrary 76-byte records to the avatar library as a ghost or a peer
// hands them over. A refused record leaves the database as it was; an
// accepted one reads back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/DebugChannels.h"
#include "platform/BigEndianBytes.h"
#include "platform/RFL.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size != sizeof(RFLStoreData))
        return 0;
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
        return 0;
    }
    Check(RFLGetMiddleDBStoredSize(&db) == 1);
    Check(RFLGetAdditionalInfo(&info, RFLDataSource_Middle, &db, 0) == RFLErrcode_Success);
    RFLStoreData again;
    host_rfl::EncodeStoreData(info, &again);
    Check(std::memcmp(again.bytes, record.bytes, sizeof record.bytes) == 0);
    return 0;
}
