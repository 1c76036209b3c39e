// Feeds arbitrary bytes to the UI set readers: the chunk linker with the UI
// handlers, then every scene it registered created (its particle systems
// given emitters), updated, drawn, hit
// tested, its texts measured and changed, its textures changed, and killed,
// then the set unlinked. The first two bytes give the data file's
// length; the data file and the relocation file follow, each placed in a
// game-heap buffer as the loaders place them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "ui/objects/UiParticleEmitter.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffChunkHandlers.h"
#include "ui/viff/ViffLoadSet.h"
#include "ui/viff/ViffRenderer.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

// The images and the set sit in the game heap: 32-bit words name them. Each
// image in a block of exactly its size, so that a read past it meets the
// heap's poisoned block tail.
char* Place(const uint8_t* bytes, size_t size)
{
    auto* buffer = static_cast<char*>(mem::memalign(64, static_cast<uint32_t>(size)));
    if (buffer != nullptr)
        std::memcpy(buffer, bytes, size);
    return buffer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterViffChunkHandlers(g_viff_loader), RegisterViffTextureHandler(g_viff_loader),
                                   g_activeTTYOutputTypes = 0, g_scene_manager.m_RenderList.m_fWindowWidth = 640.0f,
                                   g_scene_manager.m_RenderList.m_fWindowHeight = 448.0f,
                                   g_scene_manager.m_RenderList.m_fVirtualWidth = 597.0f,
                                   g_scene_manager.m_RenderList.m_fVirtualHeight = 448.0f, true);
    (void)registered;
    if (size < 2 || size > kMaxInput)
        return 0;
    size_t datSize = size_t{data[0]} << 8 | data[1];
    if (datSize > size - 2)
        datSize = size - 2;
    const size_t relSize = size - 2 - datSize;
    void* room = mem::memalign(16, sizeof(ViffLoadSet));
    if (room == nullptr)
        return 0;
    auto* set = new (room) ViffLoadSet;
    set->p_common_dat_file = Place(data + 2, datSize);
    set->common_dat_file_size = static_cast<uint32_t>(datSize);
    set->p_common_rel_file = Place(data + 2 + datSize, relSize);
    set->common_rel_file_size = static_cast<uint32_t>(relSize);
    set->Link("fuzz", "fuzz.gpu", "");

    std::vector<uint32_t> scenes;
    for (CSceneEntry* s = g_scene_manager.m_sceneTree.First(); s != nullptr;
         s = decltype(g_scene_manager.m_sceneTree)::Next(s))
        scenes.push_back(s->m_SceneHash);
    for (const uint32_t scene : scenes) {
        g_scene_manager.CreateScene(scene, true, 0);
        // The particle systems with emitters, as the game gives them.
        if (CSceneEntry* created = g_scene_manager.GetScene(scene); created != nullptr && created->m_bIsSceneActive)
            UiParticleEmitter::AttachToEach(*created);
        for (int step = 0; step < 3; ++step)
            g_scene_manager.UpdateScenes();
        g_scene_manager.UpdateScenesSort();
        ViffRenderer::BeginFrame(0, false);
        g_scene_manager.RenderScenes();
        ViffRenderer::EndFrame();
        for (uint32_t i = 0; i < *g_scene_manager.GetScene(scene)->m_pNumObjects; ++i) {
            const uint32_t object = *g_scene_manager.GetScene(scene)->m_prgObjects[i].pObjectHash;
            g_scene_manager.IsPointWithinObjectPointerArea(320, 224, object);
            g_scene_manager.IsPointWithinPointerArea(320, 224, object);
            g_scene_manager.SetNewTexture(object, 0u, scene);
            int overlap = 0;
            g_scene_manager.CalcLinesForStringAndScissor(object, reinterpret_cast<const unsigned char*>("a b\n\xC3"),
                                                         0, overlap);
            g_scene_manager.ChangeTextObjectString(object, 0u, scene);
        }
        g_scene_manager.HideScene(scene);
        g_scene_manager.ShowScene(scene);
        g_scene_manager.KillScene(scene);
    }

    set->Unlink();
    mem::free(set->p_common_dat_file);
    mem::free(set->p_common_rel_file);
    set->~ViffLoadSet();
    mem::free(room);
    return 0;
}
