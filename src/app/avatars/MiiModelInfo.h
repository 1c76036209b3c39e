#pragma once

#include <cstdint>

#include "foundation/memory/VornSortList.h"
#include "platform/gx/GX.h"
#include "platform/rfl/RFL.h"

class KoMatrix44;

// One avatar's head model (MiiManager::CreateModel). The avatar library
// builds it at the next Miis::RenderTextures; draw it only while
// m_bDataValid is set.
//
// Drawing, within one pass: PreRenderOpaque, RenderOpaque for each head,
// PostRenderOpaque; then the same for the translucent pass. RenderShadow
// stands alone. The matrix is the head's world matrix.
class MiiModelInfo {
public:
    VornSortListHook<MiiModelInfo> m_ListHook;
    RFLDataSource m_Source = RFLDataSource_Default;
    RFLMiddleDB* m_pMiddleDB = nullptr;
    uint16_t m_Index = 0;
    RFLCharModel m_Model{};
    void* m_pModelBuffer = nullptr;
    bool m_bModelBufferDeletable = true;
    bool m_bDataValid = false;
    RFLResolution m_Resolution = RFLResolution_64;
    uint32_t m_ExpressionFlag = 0;
    RFLAdditionalInfo m_AdditionalInfo{};
    // Holders of the shared object: each creation that returns it adds one,
    // each Destroy takes one; the last frees it.
    uint32_t m_uRefCount = 1;

    GXColor GetFavoriteColor() const { return RFLGetFavoriteColor(m_AdditionalInfo.favoriteColor); }

    // With `envMap` the head also takes the lighting's diffuse and specular
    // environment maps in two more stages.
    static void PreRenderOpaque(bool envMap);
    void RenderOpaque(const KoMatrix44& matrix, bool envMap) const;
    static void PostRenderOpaque(bool envMap);
    static void PreRenderAlpha(bool envMap);
    void RenderAlpha(const KoMatrix44& matrix, bool envMap) const;
    static void PostRenderAlpha(bool envMap);
    // The head as a silhouette of its material colour, drawn in two passes
    // (opaque, then the translucent parts where alpha is not full).
    void RenderShadow(const KoMatrix44& matrix) const;
};
