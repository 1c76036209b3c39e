#pragma once

#include <cstdint>

#include "resources/formats/KViffLoader.h"

// "PVD4": the track's visibility data, used in place as stored. Linking
// checks the chunk first (CheckVisData); a chunk that fails is refused
// with a message and the manager keeps no data.
class VisDataLoader final : public KViffChunkHandler {
public:
    const char* Link(char* data, uint32_t dataSize, void* gpuData, uint32_t gpuSize) const override;
    void Unlink(char* data, uint32_t dataSize) const override;
};
