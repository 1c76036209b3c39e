#pragma once

#include "engine/camera/KoCamera.h"
#include "foundation/memory/AppFunctions.h"

struct KoCameraData;
class KoRenderInstance;

// An animated camera of a render tree, following one branch of a render
// instance: its pose is the branch's world matrix (rotation made
// orthonormal), its field of view an animatable float. Only
// PrepareForRendering refreshes it; Clean leaves it dirty.
class KoCameraInstance : public KoCamera {
public:
    using PrepareCallback = void (*)(const KoFloatInVec& rfInterpolation, void* pUserData);

    KoCameraInstance(KoCameraData* pCamData, KoRenderInstance* renderInstance);
    ~KoCameraInstance() override;
    // Made in the engine's aligned memory by the tree; `delete` returns it.
    static void operator delete(void* p) { AppFunctions::Aligned_Free(p); }

    void SetPrepareForRenderingCallBackFunction(PrepareCallback callback, void* userData);

    void Reset() override {}
    uint32_t GetInstanceName() const override;
    void Update(unsigned int) override {}
    void Clean() override { Update(0xFFFFFFFF); }
    void PrepareForRendering(const KoFloatInVec& interpolation) override;

    KoVector3 m_OldPosition;
    KoVector3 m_OldTarget;
    KoCameraData* m_pCamData;
    KoRenderInstance* m_pRenderInstance;
    PrepareCallback m_pPrepareForRenderingCallbackFunc = nullptr;
    void* m_pPrepareForRenderingCallbackUserData = nullptr;
    bool m_bUseInterpolation = false;
};
