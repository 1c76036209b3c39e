#include "engine/material/KoRenderPrimitive.h"

#include <cstring>
#include <initializer_list>

#include "engine/material/KoRenderMaterial.h"
#include "engine/state/KoHWRenderState.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/os/OSCache.h"

namespace {

// Recording happens outside drawing: scratch from MEM2's top, exact copies
// from its bottom, so the heap does not fragment.
constexpr uint32_t kScratchBytes = 8192;

// The engine's caches as recording finds them. The set-ups record what they
// send, but a recorded list changes nothing on the chip until it is called.
struct CachedState {
    int blend = RVL_PixelBlendMode;
    uint8_t alphaCompare = RVL_gAlphaCompareMode;
    uint8_t zCompLoc = RVL_gZCompLocMode;
    int zMode = RVL_ZMode;

    void Restore() const
    {
        RVL_PixelBlendMode = blend;
        RVL_gAlphaCompareMode = alphaCompare;
        RVL_gZCompLocMode = zCompLoc;
        RVL_ZMode = zMode;
    }
};

// Records one set-up into `scratch` and keeps an exact copy. A list that
// overflows the scratch buffer or finds no memory is not kept: the pass then
// sends its set-up directly.
template <typename SetUp>
void Record(uint8_t* scratch, SetUp setUp, const char* annotation, const char* material, ArenaPtr<uint8_t>& list,
            uint32_t& size)
{
    const CachedState cached;
    GXBeginDisplayList(scratch, kScratchBytes);
    GXResetWriteGatherPipe();
    setUp();
    const uint32_t bytes = GXEndDisplayList();
    cached.Restore();
    if (bytes == 0) {
        DebugTTYPrint(tty::kGraphics, "Material %s: %s longer than %u bytes; drawn without a list\n", material,
                      annotation, kScratchBytes);
        return;
    }
    uint8_t* copy = nullptr;
    {
        const MemoryLibDebug::ScopedAnnotation scope(annotation);
        copy = static_cast<uint8_t*>(mem::Mem2MemAlignLow(32, bytes));
    }
    if (copy == nullptr) {
        DebugTTYPrint(tty::kGraphics, "Material %s: no memory for its %s; drawn without a list\n", material,
                      annotation);
        return;
    }
    std::memcpy(copy, scratch, bytes);
    DCFlushRange(copy, bytes);
    list = copy;
    size = bytes;
}

} // namespace

void KoRenderPrimitive::InitHWMaterialDList()
{
    // Recorded once for all users (a list that could not be kept is not
    // tried again until the users are gone).
    if (++m_nInstanceUseCount > 1 || m_pMaterialDList)
        return;
    const char* name = m_pMaterial->m_pName.get();
    auto* scratch = static_cast<uint8_t*>(mem::Mem2MemAlignHigh(32, kScratchBytes));
    if (scratch == nullptr) {
        DebugTTYPrint(tty::kGraphics, "Material %s: no memory to record its lists; drawn without them\n", name);
        return;
    }
    DCFlushRange(scratch, kScratchBytes);
    DCInvalidateRange(scratch, kScratchBytes);
    const bool isStatic = (m_uPrimFlags & (kFlagStaticRigid | kFlagStaticSkinned)) != 0;
    Record(
        scratch, [&] { isStatic ? InitStaticHWMaterial(true) : InitHWMaterial(true); }, "PrimDL", name,
        m_pMaterialDList, m_MaterialDListSize);
    if (m_pBloomStrippedIndexedDisplayList)
        Record(
            scratch, [&] { InitBloomHWMaterial(true); }, "BloomDL", name, m_pBloomMaterialDList,
            m_BloomMaterialDListSize);
    if (m_pShadowStrippedIndexedDisplayList)
        Record(
            scratch, [&] { InitShadowHWMaterial(true); }, "ShadowDL", name, m_pShadowMaterialDList,
            m_ShadowMaterialDListSize);
    mem::Mem2Free(scratch);
}

void KoRenderPrimitive::InstanceDying(KoRenderInstance* instance)
{
    if (instance == nullptr || m_nInstanceUseCount == 0)
        return;
    if (--m_nInstanceUseCount == 0)
        Cleanup();
}

void KoRenderPrimitive::Cleanup()
{
    for (ArenaPtr<uint8_t>* list : {&m_pMaterialDList, &m_pBloomMaterialDList, &m_pShadowMaterialDList}) {
        if (*list) {
            mem::Mem2Free(list->get());
            *list = nullptr;
        }
    }
}
