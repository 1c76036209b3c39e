/*
 * Loads a texture's resource into a slot, with wrap modes unpacked from its flag word.
 */
#include "engine/material/KoRenderTexture.h"

#include "engine/material/KoRenderTextureResource.h"

void KoRenderTexture::Set(uint32_t slot) const
{
    if (m_pTextureResource)
        m_pTextureResource->Set(slot, static_cast<GXTexWrapMode>(AddressModeU()),
                                static_cast<GXTexWrapMode>(AddressModeV()));
}
