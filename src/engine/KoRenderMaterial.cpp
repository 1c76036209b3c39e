/*
 * Looks up a material's textures by checked index and offers them in order to a callback.
 */
#include "engine/KoRenderMaterial.h"

#include "engine/KoCallBacks.h"

KoRenderTexture* KoRenderMaterial::GetTexture(int index) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_uNumTextures)
        return nullptr;
    return m_ppTextures.get()[index];
}

// The first refusal ends the walk; a material without textures gives true.
bool KoRenderMaterial::ForAllTextures(ITextureCallBack& callback) const
{
    for (uint32_t i = 0; i < m_uNumTextures; ++i)
        if (!callback.Apply(m_ppTextures.get()[i]))
            return false;
    return true;
}
