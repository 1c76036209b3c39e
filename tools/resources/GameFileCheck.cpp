/*
 * Runs a data file through the loader's own steps and reports the first reason for refusing it.
 * CheckAsTheGameLoads unzips the file if needed, has KViffLoader check its structure, then links
 * and unlinks it with CheckingHandler registered for one chunk kind. The handler passes its result
 * back through static members, so two checks must not run at the same time.
 */
#include "GameFileCheck.h"

#include "CompressedWriters.h"
#include "foundation/ByteOrder.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/KViffLoader.h"

namespace {

// Hands each chunk of the checked kind to the check; the first refusal of
// the file being linked is kept.
class CheckingHandler final : public KViffChunkHandler {
public:
    const char* Link(char* data, uint32_t dataSize, void*, uint32_t) const override
    {
        const char* refused = s_check(data, dataSize);
        // Later chunks may pass or fail for another reason; neither replaces the first refusal.
        if (s_refusal == nullptr)
            s_refusal = refused;
        return refused;
    }
    void Unlink(char*, uint32_t) const override {}

    static GameChunkCheck s_check;
    static const char* s_refusal;
};

GameChunkCheck CheckingHandler::s_check = nullptr;
const char* CheckingHandler::s_refusal = nullptr;

} // namespace

bool CheckAsTheGameLoads(const std::vector<uint8_t>& stored, uint32_t chunkId, GameChunkCheck check,
                         std::string* reason)
{
    // The game reads the file unzipped, from its own memory.
    std::vector<uint8_t> bytes;
    // The size is tested first, so a short file is not read at offset 12.
    const bool chunked = stored.size() >= sizeof(ChunkHeader) && LoadBE32(stored.data() + 12) == kChunkEndianIndicator;
    // A copy is needed because the check may rewrite the payload and `stored` is const.
    if (chunked)
        bytes = stored;
    else if (!ReadZippedFile(stored, &bytes)) {
        *reason = "neither a chunked file nor a zipped one";
        return false;
    }
    KViffLoader loader;
    loader.RegisterChunkHandler<CheckingHandler>(chunkId);
    const char* error = nullptr;
    uint32_t offset = 0;
    if (!loader.CheckFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &error, &offset)) {
        *reason = std::string(error) + " (offset " + std::to_string(offset) + ")";
        return false;
    }
    // Both must be set before LinkFile, which calls the handler; the refusal would otherwise
    // survive from an earlier call.
    CheckingHandler::s_check = check;
    CheckingHandler::s_refusal = nullptr;
    // The handle points into `bytes`, which must stay in place until the file is unlinked.
    const KViffFileHandle file{reinterpret_cast<ChunkHeader*>(bytes.data()), static_cast<int32_t>(bytes.size()), nullptr,
                               0};
    if (!loader.LinkFile(file, "checked file")) {
        *reason = "the file could not be linked";
        return false;
    }
    // Unlinked before the refusal is looked at, so both outcomes go through it. The refusal text
    // is read afterwards and so must not live in the payload.
    loader.UnlinkFile(file);
    if (CheckingHandler::s_refusal != nullptr) {
        *reason = CheckingHandler::s_refusal;
        return false;
    }
    return true;
}
