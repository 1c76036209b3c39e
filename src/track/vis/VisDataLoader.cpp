/*
 * Passes a visibility chunk to g_VisManager in place once CheckVisData finds nothing against it,
 * otherwise returns the check's reason to the caller; unlinking identifies the chunk by its
 * address alone.
 */
#include "track/vis/VisDataLoader.h"

#include "foundation/DebugTTY.h"
#include "track/vis/VisData.h"
#include "track/vis/VisManager.h"

const char* VisDataLoader::Link(char* data, uint32_t dataSize, void*, uint32_t) const
{
    if (const char* why = CheckVisData(data, dataSize)) {
        DebugTTYPrint(tty::kSystem, "Visibility data of %u bytes refused: %s\n", dataSize, why);
        return why;
    }
    g_VisManager.Link(reinterpret_cast<const VisData_t*>(data), dataSize);
    return nullptr;
}

void VisDataLoader::Unlink(char* data, uint32_t) const
{
    g_VisManager.Unlink(reinterpret_cast<const VisData_t*>(data));
}
