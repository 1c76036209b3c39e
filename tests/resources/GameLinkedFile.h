#pragma once

#include <cstdint>
#include <vector>

#include "CompressedWriters.h"
#include "foundation/ByteOrder.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/KViffLoader.h"

// Whether the game's loader, with `Handler` for the chunks `chunkId`, links
// the file (unzipped first when it is zipped) and `registered` holds while
// it is linked: what a tool's check of the file must agree with.
template <typename Handler, typename Registered>
bool GameLinks(const std::vector<uint8_t>& stored, uint32_t chunkId, Registered registered)
{
    std::vector<uint8_t> file = stored;
    if ((file.size() < sizeof(ChunkHeader) || LoadBE32(file.data() + 12) != kChunkEndianIndicator) &&
        !ReadZippedFile(stored, &file))
        return false;
    KViffLoader loader;
    loader.RegisterChunkHandler<Handler>(chunkId);
    const KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(file.data()), static_cast<int32_t>(file.size()),
                                 nullptr, 0};
    if (!loader.LinkFile(handle, "checked.vif"))
        return false;
    const bool taken = registered();
    loader.UnlinkFile(handle);
    return taken;
}
