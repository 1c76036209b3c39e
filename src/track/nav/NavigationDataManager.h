#pragma once

#include <cstdint>

#include "resources/formats/ChunkRegistry.h"
#include "resources/formats/KViffLoader.h"
#include "track/nav/NavData.h"

// The navigation blobs of the linked track files, by name hash. The blobs
// belong to their files; the first blob registered under a name is kept.
class NavigationDataManager {
public:
    // False when a blob of that name is registered already.
    bool RegisterLibrary(Viff::NavData::Navigation* nav);
    // Drops the blob's own entry, never another blob's of the same name.
    void UnregisterLibrary(const Viff::NavData::Navigation* nav);
    Viff::NavData::Navigation* Find(const char* name) const;
    Viff::NavData::Navigation* Find(uint32_t nameHash) const { return m_navigationData.Find(nameHash); }

private:
    ChunkRegistry<Viff::NavData::Navigation> m_navigationData;
};

extern NavigationDataManager g_navigationDataManager;

// "TRAK": checks and swaps the blob (NavigationImage.h) and registers it; a
// blob that fails the check is refused with a message and left as it was.
// The fix-up waits for the circuit's set-up.
class NavigationDataLoader final : public KViffChunkHandler {
public:
    const char* Link(char* data, uint32_t dataSize, void* gpuData, uint32_t gpuSize) const override;
    void Unlink(char* data, uint32_t dataSize) const override;
};
