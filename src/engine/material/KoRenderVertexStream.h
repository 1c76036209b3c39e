#pragma once

#include <cstdint>

#include "platform/ArenaPtr.h"

// One attribute of a vertex stream (16 bytes), as the material set-up sends
// it to the chip. The list ends with usage kUsageEnd.
struct VtxAttributeInfo {
    // Usage codes: what the attribute is and where the chip reads it.
    enum Usage : uint8_t {
        kMatrixIndex = 0,    // position/normal matrix index, sent directly
        kTexMatrixIndex = 1, // texture matrix index, sent directly
        kPosition = 2,       // 2, 3, 5: positions read from the array
        kPositionAlt = 3,
        kBlendedPosition = 4, // rewritten per instance by the processor (array in the data image)
        kPositionAlt2 = 5,
        kNormal = 6, // 6, 7
        kNormalAlt = 7,
        kNormalBinormalTangent = 8, // 8, 9
        kNormalBinormalTangentAlt = 9,
        kColour = 10,   // the n-th colour entry is colour n
        kTexCoord = 11, // 11-14: the n-th such entry is set n
        kTexCoordLast = 14,
        kUsageEnd = 15,
    };

    uint8_t m_Usage;
    uint8_t m_IndexSizeBytes;    // bytes of this attribute in a display-list vertex
    uint8_t m_GXIndexSize;       // GXAttrType
    uint8_t m_DataUnitSizeBytes; // bytes of one element
    uint8_t m_DataSubUnitSizeBytes;
    uint8_t m_DataSubUnitsNum;
    uint8_t m_GXDataType;     // GXCompCnt
    uint8_t m_GXDataSizeType; // GXCompType
    uint8_t m_DataStride;
    uint8_t m_AttributeOffset; // of the attribute inside each array element
    uint8_t m_DataFractShift;
    uint8_t m_pad;
    ArenaPtr<uint8_t> m_pAttributeStream; // graphics image, except usage 4 (data image)
};
static_assert(sizeof(VtxAttributeInfo) == 16);

// A primitive's vertex layout (20 bytes in the data image).
struct KoRenderVertexStream {
    uint32_t m_uVertexFlags; // 0x400000: the bloom pass uses the vertex colour
    ArenaPtr<VtxAttributeInfo> m_pAttributeStreamsInfo;
    uint32_t m_uNumExtraVertexStreams;
    uint32_t m_pStreamNameHashes; // offsets, not relocated: no part reads them
    uint32_t m_ppStreamData;
};
static_assert(sizeof(KoRenderVertexStream) == 20);
