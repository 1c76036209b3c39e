#pragma once

#include <cstdint>

#include "foundation/maths/KoMathsImage.h"
#include "platform/ArenaPtr.h"

class ChunkPayload;

// The track's logic data carried by a LOGC chunk: the fixed trigger planes
// with their attributes, and the item locators. Stored big-endian; the
// three pointer fields hold byte offsets from the payload's start until the
// chunk's relocation turns them into arena addresses. The LOGC link step
// checks a payload whole and then swaps every field to host order, once.
//
//   header      28 bytes, below
//   triggers    m_numTriggers Trigger (112 bytes)
//   attributes  TriggerAttribute (8 bytes); the table has no count: it
//               holds the runs the triggers name (m_attributeStartIndex,
//               m_numAttributes), and may be absent (null) when none does
//   locators    m_numLocators Locator (80 bytes)
// The tables lie after the header, 4-byte aligned, and apart.
namespace Viff::LogicData {

struct TriggerAttribute {
    uint32_t m_nameHash; // the attribute's name hash: which event it makes
    uint32_t m_value;    // a flag, an integer, a name hash or a float's bits
};
static_assert(sizeof(TriggerAttribute) == 8);

// A trigger plane: the quadrilateral m_vertices in winding order, facing
// along m_normal.
struct Trigger {
    uint32_t m_nameHash;
    int32_t m_numAttributes;       // zero or less: none
    int32_t m_attributeStartIndex; // index of the first in the attribute table
    uint32_t m_uFlags;
    KoVector3Image m_position;
    KoVector3Image m_normal;
    KoVector3Image m_vertices[4];
};
static_assert(sizeof(Trigger) == 112);

// Where an item stands on the track; the editor file stores the same
// record.
struct Locator {
    uint32_t m_uGroupNameHash;
    uint32_t m_uLocatorNameHash;
    uint32_t m_uMeshForestNameHash;
    uint32_t m_uMeshTreeNameHash;
    uint32_t m_uSetupObjectNameHash;
    uint32_t m_uAnimatedInstanceNameHash;
    uint32_t m_uSubDataHash;
    uint32_t m_uFlags;
    uint32_t m_uHealth;
    float m_fSequenceStartFrameMultiplier;
    float m_fSequenceInterSpawnMultiplier;
    float m_fAnimatedInstancePlaybackSpeed;
    float m_fPositionAsFloats[4];
    float m_fRotationAsFloats[4]; // a quaternion
};
static_assert(sizeof(Locator) == 80);

struct LogicHeader {
    uint32_t m_nameHash;
    uint32_t m_logicVersion;
    uint32_t m_numTriggers;
    uint32_t m_numLocators;
    ArenaPtr<Trigger> m_pTriggers;
    ArenaPtr<TriggerAttribute> m_pAttributes;
    ArenaPtr<Locator> m_pLocators;
};
static_assert(sizeof(LogicHeader) == 28);

// Checks a relocated, still big-endian payload: each pointer null or into
// the payload after the header, each table inside the
// payload for its count, after the header, aligned and apart from the
// others, and every trigger's attribute run inside the attribute table (a
// trigger with a positive count needs the table), the runs naming no more
// attributes in all than the table holds, and the triggers' places and the
// locators' floats finite numbers. Then swaps it to host order. False, with the reason in `error` and nothing written, for a
// payload that fails.
bool CheckAndSwapLogicData(const ChunkPayload& payload, const char** error);

} // namespace Viff::LogicData
