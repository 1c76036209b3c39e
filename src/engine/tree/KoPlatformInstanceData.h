#pragma once

#include "engine/tree/KoCallBacks.h"
#include "platform/gx/GX.h"

class KoRenderInstance;
struct KoRenderTree;

// What a render instance keeps for its primitives: the blend-shape buffer
// (the blended positions the chip reads) and the colour gain of the
// instance; it makes the tree's primitives record their material lists
// while the first instance of the tree is made, and releases them with the
// last.
class KoPlatformInstanceData {
public:
    explicit KoPlatformInstanceData(const KoRenderTree* tree);
    ~KoPlatformInstanceData();
    KoPlatformInstanceData(const KoPlatformInstanceData&) = delete;
    KoPlatformInstanceData& operator=(const KoPlatformInstanceData&) = delete;

    // Run by the instance's constructor once it is complete.
    void KoPlatformInstanceDataPostInit(KoRenderInstance* instance);

    float* m_pWeightedMatrices = nullptr;
    float* m_pBlendData = nullptr;
    const KoRenderTree* m_pTree;
    KoRenderInstance* m_pOuterInstance = nullptr;
    GXColor m_InstanceColorGain = {255, 0, 0, 255};
};

// Fills each primitive's block of a new blend buffer.
class BlendDataInitialiser : public IPrimitiveCallBack {
public:
    explicit BlendDataInitialiser(float* blendData) : m_pBlendData(blendData) {}
    bool Apply(KoRenderPrimitive* primitive) override;

private:
    float* m_pBlendData;
};

// One more user of each primitive's recorded lists.
class PrimHWMaterialInitialiser : public IPrimitiveCallBack {
public:
    bool Apply(KoRenderPrimitive* primitive) override;
};

// One user less.
class PrimHWMaterialDestructor : public IPrimitiveCallBack {
public:
    explicit PrimHWMaterialDestructor(KoRenderInstance* instance) : m_pInstance(instance) {}
    bool Apply(KoRenderPrimitive* primitive) override;

private:
    KoRenderInstance* m_pInstance;
};
