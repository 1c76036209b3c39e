/*
 * Builds the smallest material that still has a texture to draw with, for tests that need live
 * engine objects: the resource goes into the texture, the texture into a one-slot array, and the
 * array into the material.
 */
#pragma once

#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "platform/gx/GX.h"

// A material with one run-time texture, in game memory as the chip needs.
struct TexturedMaterial {
    TexturedMaterial()
    {
        resource = new KoRenderTextureResource(GX_TF_I8, 8, 8);
        texture = new KoRenderTexture{};
        texture->m_pTextureResource = resource;
        textures = new ArenaPtr<KoRenderTexture>[1];
        textures[0] = texture;
        material = new KoRenderMaterial{};
        material->m_uNumTextures = 1;
        material->m_ppTextures = textures;
    }
    ~TexturedMaterial()
    {
        // Users go before what they point at, the reverse of construction.
        delete material;
        delete[] textures;
        delete texture;
        KoRenderTextureResource::Destroy(resource);
    }
    TexturedMaterial(const TexturedMaterial&) = delete;
    TexturedMaterial& operator=(const TexturedMaterial&) = delete;

    KoRenderTextureResource* resource;
    KoRenderTexture* texture;
    ArenaPtr<KoRenderTexture>* textures;
    KoRenderMaterial* material;
};
