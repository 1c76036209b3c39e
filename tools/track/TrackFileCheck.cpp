/*
 * Puts a stored file through the game's own loader and reports what it objects to. The file is
 * unzipped if need be, the handlers and forest hooks are registered, the bytes are checked, the
 * chunks are linked, and then refusals and, for a named track, faults in the track data are looked
 * for. The first objection found becomes the reason.
 */
#include "TrackFileCheck.h"

#include "CompressedWriters.h"
#include "GameBuffer.h"
#include "app/ChunkHandlers.h"
#include "engine/forest/KoForestLibrary.h"
#include "foundation/ByteOrder.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/KViffLoader.h"
#include "track/circuit/TrackData.h"

namespace {

// A chunked file as the game reads it: unzipped. False for one that is
// neither.
bool ReadChunkedFile(const std::vector<uint8_t>& stored, std::vector<uint8_t>* bytes)
{
    // The size test comes first, so the word at offset 12 is read only from a file long enough for
    // a chunk header.
    if (stored.size() >= sizeof(ChunkHeader) && LoadBE32(stored.data() + 12) == kChunkEndianIndicator) {
        *bytes = stored;
        return true;
    }
    return ReadZippedFile(stored, bytes);
}

// A graphics companion, which has no chunks to tell it by: unzipped when it
// unzips, else as it is.
std::vector<uint8_t> ReadCompanion(const std::vector<uint8_t>& stored)
{
    std::vector<uint8_t> bytes;
    return ReadZippedFile(stored, &bytes) ? bytes : stored;
}

std::string ChunkName(uint32_t id)
{
    // High byte first: 0x5452414B gives "TRAK".
    return {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
            static_cast<char>(id)};
}

} // namespace

namespace {

// Links the file as the game does; then, with a track name, asks what a
// circuit asks of its data.
bool CheckLinked(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& graphics, const char* trackName,
                 std::string* reason)
{
    reason->clear();
    std::vector<uint8_t> bytes;
    if (!ReadChunkedFile(stored, &bytes)) {
        *reason = "neither a chunked file nor a zipped one";
        return false;
    }
    const std::vector<uint8_t> texels = ReadCompanion(graphics);
    KViffLoader loader;
    RegisterChunkHandlers(loader);
    KoRegisterBlindDataTypes();
    SetForestHooks(KoForestHooks());
    const GameBuffer file(bytes), companion(texels);
    // The handle points into the two buffers, which must therefore outlive the unlink below; an
    // empty companion is passed as null.
    const KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(file.Data()), static_cast<int32_t>(file.Size()),
                                 companion.Size() != 0 ? companion.Data() : nullptr, companion.Size()};
    const char* error = nullptr;
    uint32_t offset = 0;
    bool taken = loader.CheckFile(file.Data(), file.Size(), &error, &offset);
    if (!taken)
        *reason = std::string(error) + " (offset " + std::to_string(offset) + ")";
    else if (!loader.LinkFile(handle, "checked file"))
        *reason = "the file could not be linked";
    else {
        // A link that succeeds can still leave a chunk refused by its handler, so refusals are
        // looked up by handle. The track data is searched before UnlinkFile, while the file is
        // still linked.
        if (const KViffLoader::Refusal* refusal = loader.FindRefusal(handle))
            *reason = "its " + ChunkName(refusal->chunkId) + " chunk: " + refusal->reason;
        else if (const char* fault = trackName != nullptr ? FindTrackDataFault(trackName) : nullptr)
            *reason = fault;
        taken = reason->empty();
        loader.UnlinkFile(handle);
    }
    SetForestHooks({});
    return taken;
}

} // namespace

bool CheckTrackFile(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& graphics, const char* trackName,
                    std::string* reason)
{
    return CheckLinked(stored, graphics, trackName, reason);
}

bool CheckChunkedFile(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& graphics, std::string* reason)
{
    // A null name skips just the track data search; the link and the chunk refusals are the same.
    return CheckLinked(stored, graphics, nullptr, reason);
}
