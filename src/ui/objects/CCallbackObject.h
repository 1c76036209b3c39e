#pragma once

#include <cstdint>

#include "ui/objects/CGouraudObject.h"
#include "ui/objects/CKeyedObject.h"
#include "ui/system/CVornToolCallbackClass.h"

namespace Viff::Object {

// A callback object's record begins as a gouraud object's.
struct CustomObject : GouraudObject {
    BEU32 objectID; // the game callback that draws it
    BEFloat u0, v0, u1, v1, u2, v2, u3, v3; // not read
    BEI32 extraDataSize;                    // not read
};
static_assert(sizeof(CustomObject) == 80);

} // namespace Viff::Object

// A rectangle the game draws ("GNRC"): each time it is drawn it hands its
// screen corners, with the corner colours of its key frames, to the
// callback registered under its id when it was made. Without one it only
// sets its scissor.
class CCallbackObject : public CKeyedObject<Viff::KeyFrame::GouraudKeyFrameData> {
public:
    explicit CCallbackObject(const Viff::Object::TableEntry* entry);

    bool Render() override;
    const void* GetData() const override { return m_pCustomObjectData; }
    int GetLayer() const override { return m_pCustomObjectData->layer; }
    void StoreLayer(int layer) override { m_pCustomObjectData->layer = layer; }
    uint32_t GetObjectSize() override { return ObjectBufferSize<CCallbackObject>(); }
    void FixupPointers() override;

    Viff::KeyFrame::GouraudKeyFrameData m_GouraudKeyFrameState{};
    Viff::Object::CustomObject* m_pCustomObjectData;
    CVornToolCallbackClass::PosData m_positionData{};
    CVornToolCallbackClass* m_pCallback = nullptr;

protected:
    Viff::KeyFrame::GouraudKeyFrameData& KeyState() override { return m_GouraudKeyFrameState; }
};
