/*
 * Gives a render instance its blend-shape buffer and ties it to the material lists of the tree's
 * primitives. The constructor allocates and fills the buffer, the post-init step has the
 * primitives prepare their lists for the instance, and the destructor tells them that the instance
 * is dying. The visitors at the end do the work per primitive and return true so that the walk
 * never stops early.
 */
#include "engine/tree/KoPlatformInstanceData.h"


#include "engine/material/KoRenderPrimitive.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/memory/GlobalAllocation.h"

KoPlatformInstanceData::KoPlatformInstanceData(const KoRenderTree* tree) : m_pTree(tree)
{
    const KoPlatformInstanceDataInfo* info = tree->m_pPlatformInstanceDataInfo.get();
    if (info == nullptr || info->m_blendShapeBufferSize == 0)
        return;
    // The chip reads the blended positions: game memory, like the chip's other arrays.
    const uint64_t bytes = 4 * uint64_t{info->m_blendShapeBufferSize};
    // The size is computed in 64 bits, so a huge count is refused here instead of wrapping to a
    // small allocation.
    if (bytes > 0xFFFFFFE0u)
        return;
    m_pBlendData = static_cast<float*>(mem::memalign(32, static_cast<uint32_t>(bytes)));
    if (m_pBlendData == nullptr)
        return;
    BlendDataInitialiser initialiser(m_pBlendData);
    tree->ForAllPrimitives(initialiser);
}

KoPlatformInstanceData::~KoPlatformInstanceData()
{
    mem::free(m_pBlendData);
    // The outer instance is set only by the post-init step, so an instance that failed before it
    // does not release lists it never took.
    if (m_pTree != nullptr && m_pOuterInstance != nullptr) {
        PrimHWMaterialDestructor destructor(m_pOuterInstance);
        m_pTree->ForAllPrimitives(destructor);
    }
}

void KoPlatformInstanceData::KoPlatformInstanceDataPostInit(KoRenderInstance* instance)
{
    if (instance == nullptr || instance->m_pTree == nullptr)
        return;
    m_pOuterInstance = instance;
    // The recording reads the instance (its texture matrices); the instance
    // being drawn, if any, is current again afterwards.
    KoRenderInstance* drawn = KoRenderInstance::ms_pCurrentInstance;
    KoRenderInstance::ms_pCurrentInstance = instance;
    PrimHWMaterialInitialiser initialiser;
    instance->m_pTree->ForAllPrimitives(initialiser);
    KoRenderInstance::ms_pCurrentInstance = drawn;
}

bool BlendDataInitialiser::Apply(KoRenderPrimitive* primitive)
{
    if (primitive->m_uNoBlendWeights != 0)
        primitive->InitBlendData(m_pBlendData);
    return true;
}

bool PrimHWMaterialInitialiser::Apply(KoRenderPrimitive* primitive)
{
    primitive->InitHWMaterialDList();
    return true;
}

bool PrimHWMaterialDestructor::Apply(KoRenderPrimitive* primitive)
{
    primitive->InstanceDying(m_pInstance);
    return true;
}
