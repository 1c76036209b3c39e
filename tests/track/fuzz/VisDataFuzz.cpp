// Feeds arbitrary bytes to the visibility data's reader: a PVD4 payload
// through its handler's check and link, then, when it linked, the camera
// and item volume searches, the run lists of every block, and the track's
// instances made against the sample disc's harbour forest (which walks the
// primitive lists against its trees) with a frame prepared by them. The
// input is placed in a game-heap buffer as the loader places it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LookCamera.h"
#include "TestPaths.h"
#include "TrackFile.h"
#include "engine/forest/KoForestLibrary.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "track/circuit/TrackChunkHandlers.h"
#include "track/vis/VisDataLoader.h"
#include "track/vis/VisManager.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr uint32_t kMostVolumesWalked = 64;
constexpr uint32_t kMostIndicesAsked = 256;

char* Keep(const std::vector<uint8_t>& bytes)
{
    auto* p = static_cast<char*>(mem::memalign(64, static_cast<uint32_t>(bytes.size())));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// The harbour's track file linked for the run, with the engine building
// its forest.
const KoRenderForest* HarbourForest()
{
    std::ifstream in(std::string(KART_CONTENT_DIR) + "/tracks/harbour/harbour.track");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> file, graphics;
    std::string error;
    if (!BuildTrackFile(text.str(), &file, &error, &graphics))
        return nullptr;
    RegisterGameChunkHandlers(g_kviff_loader);
    RegisterTrackChunkHandlers(g_kviff_loader);
    SetForestHooks(KoForestHooks());
    static KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(Keep(file)), static_cast<int32_t>(file.size()),
                                  Keep(graphics), static_cast<uint32_t>(graphics.size())};
    if (!g_kviff_loader.LinkFile(handle, "harbour.vif"))
        return nullptr;
    const ForestHeader* forest = g_forestManager.FindForest("track.Forest", 0u);
    return forest != nullptr ? forest->m_pForest.get() : nullptr;
}

void Use(const uint8_t* input, size_t size, const KoRenderForest& forest)
{
    VisManager& vis = g_VisManager;
    const VisData_t& data = *vis.GetData();
    // Points from the input's first bytes, and a few fixed ones.
    float probe[3] = {};
    std::memcpy(probe, input, std::min(size, sizeof probe));
    LookCamera camera;
    for (const KoVector3& p : {KoVector3(probe[0], probe[1], probe[2]), KoVector3(0.0f, 0.0f, 0.0f),
                               KoVector3(-60.0f, 3.0f, -60.0f)}) {
        for (const int32_t start : {0, -1, 7, INT32_MIN})
            vis.FindItemVolume(p, start);
        vis.FindNearestItemVolume(p);
        camera.m_Position = p;
        vis.FindCameraVolume(&camera);
    }
    const uint32_t cameras = std::min<uint32_t>(data.m_cameraVolumes.m_volumeQty, kMostVolumesWalked);
    const uint32_t items = std::min<uint32_t>(data.m_itemVolumes.m_volumeQty, kMostIndicesAsked);
    for (int32_t v = -1; v < static_cast<int32_t>(cameras); ++v)
        for (uint32_t i = 0; i <= items; ++i)
            VisManager::IsVisible(i, vis.GetItemVolumeRuns(v));
    // The race's check of the chunk against its forest, then the instances
    // (made whatever it found, as a developer's tools may).
    FindVisTreeFault(reinterpret_cast<const char*>(&data), vis.GetDataSize(), forest);
    vis.CreateInstances(forest);
    vis.PrepareForRendering(KoFloatInVec(0.5f), 0.02f);
    vis.UpdateInstances();
    vis.DestroyInstances();
}

} // namespace

// Refusals print on the debug channels: off, or they would flood the output.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_activeTTYOutputTypes = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const KoRenderForest* forest = HarbourForest();
    // The loader never hands an empty chunk on.
    if (size == 0 || size > kMaxInput || forest == nullptr)
        return 0;
    const auto bytes = static_cast<uint32_t>(size);
    // Exactly the input's size, so that a read past it meets the heap's
    // poisoned block tail.
    auto* buffer = static_cast<char*>(mem::memalign(64, bytes));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data, bytes);
    static const VisDataLoader loader;
    loader.Link(buffer, bytes, nullptr, 0);
    if (g_VisManager.GetData() == reinterpret_cast<const VisData_t*>(buffer))
        Use(data, size, *forest);
    loader.Unlink(buffer, bytes);
    mem::free(buffer);
    return 0;
}
