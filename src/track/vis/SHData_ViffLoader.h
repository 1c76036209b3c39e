#pragma once

#include <cstdint>

#include "resources/formats/KViffLoader.h"

// "SH01": the track's lighting samples. Linking checks the whole chunk
// before it writes a byte (every count and offset inside the chunk, the
// set table after the header, the sample runs after the set table in set
// order without overlapping, 4-byte alignment, finite positions), then
// swaps it to host order and turns the offsets into arena addresses, and
// hands it to the lighting-sample manager. A chunk that fails is refused
// with a message and left as it was.
class SHData_ViffLoader final : public KViffChunkHandler {
public:
    const char* Link(char* data, uint32_t dataSize, void* gpuData, uint32_t gpuSize) const override;
    void Unlink(char* data, uint32_t dataSize) const override;

    // The check and swap alone; false, with *reason, leaves the chunk as it
    // was.
    static bool PrepareSHData(char* data, uint32_t size, const char** reason);
};
