#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/memory/VornSortList.h"
#include "platform/gx/GX.h"
#include "platform/rfl/RFL.h"

// One avatar's icon texture (MiiManager::CreateIcon), RGB5A3, filled by the
// avatar library at the next Miis::RenderTextures; show it only while
// m_bDataValid is set.
class MiiIconInfo {
public:
    VornSortListHook<MiiIconInfo> m_ListHook;
    RFLDataSource m_Source = RFLDataSource_Default;
    RFLMiddleDB* m_pMiddleDB = nullptr;
    uint16_t m_Index = 0;
    void* m_pTextureBuffer = nullptr;
    bool m_bTextureBufferDeletable = true;
    bool m_bDataValid = false;
    RFLExpression m_Expression = RFLExp_Normal;
    RFLIconBGType m_BGType = RFLIconBG_Favorite;
    GXColor m_BGColor{};
    bool m_bDrawXluOnly = false;
    uint16_t m_uWidth = 0;
    uint16_t m_uHeight = 0;
    RFLAdditionalInfo m_AdditionalInfo{};
    // Holders of the shared object, as for models.
    uint32_t m_uRefCount = 1;

    // The avatar's 8-byte creation identifier.
    void GetCreateID(uint8_t* out) const { std::memcpy(out, m_AdditionalInfo.createID.data, 8); }
};
