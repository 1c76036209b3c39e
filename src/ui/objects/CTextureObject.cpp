/*
 * Draws a textured quad from its key state and lets callers swap the texture. The constructor
 * binds key frames, scissor and pointer area, while FixupPointers resolves the texture pointers
 * from the stored hashes through the object's load set. The SetNewTexture overloads write to the
 * same record and mark the object dirty, and Render clears that mark once it has drawn.
 */
#include "ui/objects/CTextureObject.h"

#include "ui/scenes/CKeyFrameEntry.h"
#include "ui/objects/ObjectManager.h"
#include "ui/viff/ViffLoadSet.h"
#include "ui/viff/ViffRenderer.h"
#include "ui/system/WiiTextureManager.h"

CTextureObject::CTextureObject(const Viff::Object::TableEntry* entry)
    : CObjectEntry(entry), ptextureobjectdata(reinterpret_cast<Viff::Object::TextureObject*>(entry->index.get()))
{
    Viff::Object::TextureObject& data = *ptextureobjectdata;
    BindKeyFrames(data.keyframe_hash, data.keyframe_ptr, sizeof(Viff::KeyFrame::KeyFrameData));
    m_pLoadSet = DefinitionSet();
    // Bound here as every other kind binds it: the stored pointer is the
    // file's, never followed.
    BindScissor(data.scissor_hash, data.scissor_ptr);
    BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
    ResetObject(false);
}

void CTextureObject::FixupPointers()
{
    Viff::Object::TextureObject& data = *ptextureobjectdata;
    if (data.scissor_hash != 0)
        m_pScissorObject = BindScissor(data.scissor_hash, data.scissor_ptr);
    const WiiTextureManager* textures = m_pLoadSet != nullptr ? &m_pLoadSet->m_TextureManager : nullptr;
    // Replaces whatever pointer was there; without a load set both texture pointers become null.
    data.texture_ptr = textures != nullptr ? textures->GetTexture(data.texture_hash) : nullptr;
    data.textureeffect_ptr = textures != nullptr ? textures->GetTexture(data.textureeffect_hash) : nullptr;
    if (data.pointerarea_hash != 0)
        BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
}

bool CTextureObject::Render()
{
    // An object that is not drawable returns here with m_bDirty untouched.
    if (!IsDrawable())
        return false;
    ViffRenderer::RenderKeyframeQuad(m_KeyFrameState.KeyframeData, m_pParentPtr, this);
    m_bDirty = false;
    return true;
}

// The size comes from the key-frame entry, not the texture, and is 0 when no entry is bound.
float CTextureObject::GetObjectWidth() { return m_pKeyFrameEntry != nullptr ? float{m_pKeyFrameEntry->width} : 0.0f; }

float CTextureObject::GetObjectHeight()
{
    return m_pKeyFrameEntry != nullptr ? float{m_pKeyFrameEntry->height} : 0.0f;
}

bool CTextureObject::SetNewTexture(uint32_t hash) { return SetNewTexture(hash, m_pLoadSet); }

bool CTextureObject::SetNewTexture(uint32_t hash, const ViffLoadSet* set)
{
    // This check is the only way to a false result; past it the call returns true even if the
    // lookup below finds nothing and the old texture stays.
    if (!ViffRenderer::IsTextureValid(set, hash))
        return false;
    if (WiiTextureEntry* texture = set != nullptr ? set->m_TextureManager.GetTexture(hash) : nullptr;
        texture != nullptr) {
        // FixupPointers later looks this hash up in the object's own set, even when the texture
        // came from another one.
        ptextureobjectdata->texture_hash = hash;
        ptextureobjectdata->texture_ptr = texture;
    }
    m_bDirty = true;
    return true;
}

bool CTextureObject::SetNewTexture(void* entry)
{
    if (entry == nullptr)
        return false;
    // The cast is unchecked, so the caller must pass a WiiTextureEntry. As texture_hash stays the
    // same, the next FixupPointers puts the hash's texture back in place of this one.
    ptextureobjectdata->texture_ptr = static_cast<WiiTextureEntry*>(entry);
    m_bDirty = true;
    return true;
}
