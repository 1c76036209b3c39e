/*
 * Packs the object's three kinds into its flag word; the mask keeps a negative update type out of
 * neighbouring fields.
 */
#include "framework/determinism/DeterministicObject.h"

DeterministicObject::DeterministicObject(Type type, UpdateType updateType, ObjectType objectType, NetId creator)
    : m_uFlags(uint32_t{type} << kTypeShift | (static_cast<uint32_t>(updateType) & kFieldMask) << kUpdateTypeShift |
               uint32_t{objectType} << kObjectTypeShift),
      m_CreatorNetId(creator)
{
}
