/*
 * Keeps the surface records in a fixed array with a count of those filled, and a tree that finds
 * them by name hash. The particle questions scan the filled records and count only those marked
 * used. The tree's links lie in the records, so the array and the tree have to be emptied
 * together.
 */
#include "collision/body/SurfaceType.h"

SurfaceType g_surfaceTypes[kMaxSurfaceTypes];
uint32_t g_numSurfaceTypes = 0;
VornAVLTree<uint32_t, SurfaceType, SurfaceType::TreeHook> g_surfaceTypesLookup;

SurfaceType* LookupSurface(uint32_t nameHash) { return g_surfaceTypesLookup.Find(nameHash); }

bool STP_GetSurfaceFXUsed(uint32_t particleGroupHash)
{
    for (uint32_t i = 0; i < g_numSurfaceTypes; ++i) {
        const SurfaceType& s = g_surfaceTypes[i];
        const SurfaceParticleParams& p = s.m_ParticleParams;
        if (s.mbUsed && (p.m_iParticleGroupHash_Light == particleGroupHash ||
                         p.m_iParticleGroupHash_Medium == particleGroupHash ||
                         p.m_iParticleGroupHash_Heavy == particleGroupHash))
            return true;
    }
    return false;
}

bool STP_GetWorldFXUsed(uint32_t particleGroupHash)
{
    for (uint32_t i = 0; i < g_numSurfaceTypes; ++i) {
        const SurfaceType& s = g_surfaceTypes[i];
        if (s.mbUsed && s.m_ParticleParams.m_iParticleGroupHash_Collision == particleGroupHash)
            return true;
    }
    return false;
}

void STP_ClearUsedSurfaceTypes()
{
    for (uint32_t i = 0; i < g_numSurfaceTypes; ++i)
        g_surfaceTypes[i].mbUsed = false;
}

void ResetSurfaceTypes()
{
    for (SurfaceType& s : g_surfaceTypes)
        s = SurfaceType();
    g_numSurfaceTypes = 0;
    // Dropping the head empties the tree: its nodes are the records themselves, so nothing is left
    // to free.
    g_surfaceTypesLookup.m_pHead = nullptr;
}
