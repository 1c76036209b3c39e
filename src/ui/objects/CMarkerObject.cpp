/*
 * Builds a marker over its payload, resolving the key-frame set and pointer area it names through
 * the base's binding helpers.
 */
#include "ui/objects/CMarkerObject.h"

CMarkerObject::CMarkerObject(const Viff::Object::TableEntry* entry)
    : CObjectEntry(entry), m_pMarkerObjectData(reinterpret_cast<Viff::Object::HelperObject*>(entry->index.get()))
{
    Viff::Object::HelperObject& data = *m_pMarkerObjectData;
    BindKeyFrames(data.keyframe_hash, data.keyframe_ptr, sizeof(Viff::KeyFrame::KeyFrameData));
    BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
}
