/*
 * Adapts the game's navigation preparation to a callback that returns a reason on refusal and null
 * otherwise, and hands it to the shared load check for TRAK chunks.
 */
#include "NavigationCheck.h"

#include "GameFileCheck.h"
#include "resources/formats/ChunkHeader.h"
#include "track/nav/NavigationImage.h"

namespace {

const char* CheckNavigationChunk(char* data, uint32_t size)
{
    const char* reason = nullptr;
    return Viff::NavData::PrepareNavigationImage(data, size, &reason) == Viff::NavData::NavImageResult::Refused
               ? reason
               : nullptr;
}

} // namespace

bool CheckNavigationFile(const std::vector<uint8_t>& file, std::string* error)
{
    return CheckAsTheGameLoads(file, ChunkId("TRAK"), CheckNavigationChunk, error);
}
