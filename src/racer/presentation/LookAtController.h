#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "objects/AnimationController.h"

class BKTDynamicObject;

// Turns a model's neck toward a world point each drawn frame, blending the
// turned head in over the animated one by a fifth a frame, and out again
// once disabled and the head has come back.
class LookAtController : public AnimationController {
public:
    static constexpr float kSettled = 0.001f; // angles this small count as back

    void SetDynamicObj(BKTDynamicObject* model);
    void SetTarget(const KoVector3& target) { m_TargetWS = target; }
    void SetLocalForwardAxis(const KoVector3& axis) { m_vLocalForwardAxis = axis; }
    void SetLimitAngle(const KoFloatInVec& angle) { m_LimitAngle = angle; }
    void SetBaseNeckMatrices(uint32_t boneHash, KoMatrix44* base, KoMatrix44* inverse);
    // The weight and yaw start again; the pitch decays on its own.
    void Reset();
    void Update() {}
    void PrepareForRendering(const KoFloatInVec& t) override;
    // The bone's working world matrix, rebuilt from its ancestors' locals.
    void SetupWorkingProcMatrices(uint32_t boneHash);

    uint32_t m_uControlFlags = 0;
    uint32_t m_uBoneNameHash = 0;
    BKTDynamicObject* m_pDynamicObj = nullptr;
    KoMatrix44* m_pmBaseNeckMatrix = nullptr;
    KoMatrix44* m_pmInverseBaseNeckMatrix = nullptr;
    KoVector3 m_TargetWS{0.0f, 0.0f, 0.0f};
    KoVector3 m_vLocalForwardAxis{0.0f, 0.0f, 1.0f};
    KoFloatInVec m_LimitAngle{0.0f};
    KoFloatInVec m_BlendFactor{0.0f};
    KoFloatInVec m_BlendDelta{0.2f};
    KoFloatInVec m_fCurrentYaw{0.0f};
    KoFloatInVec m_fCurrentPitch{0.0f};
};
