/*
 * Starts the platform render state empty and resets its per-frame part. The constructor nulls
 * every table and display list pointer, while FrameUpdate drops only the three current pointers,
 * so the tables and lists carry over from frame to frame.
 */
#include "engine/KoPlatformRenderState.h"

KoPlatformRenderState::KoPlatformRenderState()
    : m_pCurrentSkinMatrices(nullptr), m_pCurrentLightGroup(nullptr), m_pCurrentLightGroup4GPU(nullptr),
      m_specEnvMapPowers{2.0f, 8.0f, 16.0f, 30.0f}, m_mapNo(0), m_pSpecInfo(nullptr), m_pSpecWLims(nullptr),
      m_pSpecularMapDList(nullptr), m_SpecularMapDListSize(0), m_pSpecularMaterialMapDList(nullptr),
      m_SpecularMaterialMapDListSize(0), m_bUseReducesdMaps(false), m_pReducedSpecInfo(nullptr),
      m_pReducedSpecWLims(nullptr), m_pReducedDiffInfo(nullptr), m_pReducedDiffWLims(nullptr),
      m_pSpecularReducedMapDList(nullptr), m_SpecularReducedMapDListSize(0),
      m_pSpecularReducedMaterialMapDList(nullptr), m_SpecularReducedMaterialMapDListSize(0),
      m_pDiffuseReducedMapDList(nullptr), m_DiffuseReducedMapDListSize(0), m_pDiffInfo(nullptr),
      m_pDiffWLims(nullptr), m_pDiffuseMapDList(nullptr), m_DiffuseMapDListSize(0), m_bDoCPURendering(false)
{
}

void KoPlatformRenderState::Initialise() { FrameUpdate(); }

void KoPlatformRenderState::FrameUpdate()
{
    // Null stands for nothing current, so a pointer kept from the last frame can't pass for this
    // frame's matrices or light group.
    m_pCurrentSkinMatrices = nullptr;
    m_pCurrentLightGroup = nullptr;
    m_pCurrentLightGroup4GPU = nullptr;
}
