#pragma once

#include <cstdint>

#include "engine/tree/KoRenderInstance.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "objects/AnimMixerBase.h"

namespace Viff::NavData {
struct NavWaypoint;
}

class AnimationController;
class BKTTrail;
class BaseProceduralAnimationComponent;
class KoAnimation;
class KoBaseAnimator;
struct KoRenderForest;
struct KoRenderTree;

// The game's wrapper round a chain of render instances for everything that
// moves, animates or is drawn under game control. Logic steps move it
// (UpdatePosition) and advance its animation (Update); each drawn frame
// prepares it at the fraction between the last two logic steps and draws
// it. It owns its instances, its animator and its procedural matrices;
// the procedural component belongs to whoever attached it.
class BKTDynamicObject {
public:
    // Bits of m_uFlags.
    static constexpr uint32_t kEnabled = 0x1;        // updated, prepared and drawn
    static constexpr uint32_t kSnapPending = 0x8;    // the next pose sets both snapshots
    static constexpr uint32_t kPoseDriven = 0x10;    // the world transform comes from the pose
    static constexpr uint32_t kAnimate = 0x40;       // the animator runs
    static constexpr uint32_t kWorkingMatrixSet = 0x100;
    static constexpr uint32_t kConstructed = 0x200;
    static constexpr uint32_t kProcedural = 0x400;   // procedural matrices are applied
    static constexpr uint32_t kAnimatorPrepare = 0x800; // the animator writes the pose (with kAnimate)
    static constexpr uint32_t kNoParentScale = 0x1000;
    static constexpr uint32_t kIgnoreFrameBounds = 0x2000; // drawn whatever the animation's frame
    static constexpr uint32_t kHidden = 0x8000;      // not drawn; updated and prepared
    static constexpr uint32_t kInitialFlags =
        kEnabled | kSnapPending | kAnimate | kConstructed | kProcedural | kAnimatorPrepare;

    // Bits of a procedural mode word.
    static constexpr uint32_t kProcPending = 0x1;
    static constexpr uint32_t kProcAdditive = 0x2;        // local × procedural
    static constexpr uint32_t kProcOverwrite = 0x4;       // procedural × base pose
    static constexpr uint32_t kProcAdditiveReverse = 0x10; // procedural × local

    // Control flag of the prepare operations: the caller placed the object
    // already this frame.
    static constexpr uint32_t kPrepareNoTransforms = 0x1;

    explicit BKTDynamicObject(const char* name);
    virtual ~BKTDynamicObject();
    BKTDynamicObject(const BKTDynamicObject&) = delete;
    BKTDynamicObject& operator=(const BKTDynamicObject&) = delete;

    // An object with an instance of the tree whose root is named `treeHash`
    // (named after `name`, not updated by the engine's list), placed by
    // `pOverride` when given. Null without forest, tree or instance.
    static BKTDynamicObject* CreateObject(const KoRenderForest* pForest, uint32_t treeHash, const char* name,
                                          KoMatrix44* pOverride = nullptr);
    static BKTDynamicObject* CreateObject(const KoRenderTree* pTree, const char* name,
                                          KoMatrix44* pOverride = nullptr);

    virtual void PrepareForRendering(const KoFloatInVec& t, uint32_t controlFlags);
    virtual void UpdateAndPrepareForRendering(const KoFloatInVec& t, uint32_t controlFlags, bool update);
    virtual void UpdateAnimation();

    // Pose and world transform.
    void UpdatePosition(const KoVector3& position, const KoQuaternion& orientation, bool snap);
    const KoMatrix44* GetWorldTransform() const;
    void Enable();
    void Disable();
    void Update(bool update);
    void UpdateProceduralAnimator();
    void ResetProceduralAnimator();
    // The transform step of preparing: pose, animation, procedural
    // matrices, the instances' world matrices, the sounds.
    void ApplyTransforms(const KoFloatInVec& t);
    void Render();
    void RenderShadow();

    // A camera instance's prepare callback: `object` is a BKTDynamicObject.
    static void CameraPrepareForRendering(const KoFloatInVec& t, void* object);
    // Render commands: (object, data).
    static void PrepareForRenderingCommand(void* object, void* data); // data: the KoFloatInVec factor
    static void RenderCommand(void* object, void* data);
    static void RenderGhostCommand(void* object, void* data); // draws as RenderCommand does

    // Animation. SetAnimator makes the animator of a kind (KoInstanceAnimator
    // or the racers' mixer), replacing and destroying the one there; other
    // kinds change nothing. The mixer's operations act on a mixer only.
    void SetAnimator(uint32_t typeHash);
    KoBaseAnimator* GetAnimator() const { return m_pAnimator; }
    bool PlayAnimation(uint32_t animHash, float speed, float blendTime, uint32_t loopCount, float startFrame);
    void CeaseAllAnimations();
    bool OverlayAnimationFrame(uint32_t animHash, float frame);
    bool IsAnimating() const;
    bool HasJustLooped() const;
    bool WillLoopNext() const;
    float GetAnimFrame() const;
    float GetNumFrames() const;
    float GetCurrentFrame(uint32_t) const;
    float GetLastFrame(uint32_t) const;
    float GetAnimSpeed(uint32_t) const;
    float SetAnimFrame(float frame);
    void SetAnimSpeed(float speed);
    void SetAnimLoopCount(uint32_t count);
    void RestartAnims();
    void SetAnimationCallback(AnimMixerBase::AnimationCallback callback, void* user, uint32_t a, uint32_t b);
    void UpdateActiveAnimations(AnimStatesController* controller, AnimatedObjectParams* params);
    uint32_t RenderAnimList(int x, int y);
    void SetupBoneMaskBasePose(uint32_t boneCount, const uint16_t* bones, KoAnimation* base);
    KoAnimation* GetAnimByHash(uint32_t animHash) const;
    bool AnimExists(uint32_t animHash) const;
    void SetAnimationController(uint32_t, AnimationController*) {}

    // Branches and instances.
    void SetBranchVisibility(uint32_t branchHash, KoRenderInstance::VisibilityOverideTypes visibility, bool recursive);
    void SetBranchVisibilityByIndex(int branch, KoRenderInstance::VisibilityOverideTypes visibility, bool recursive);
    KoRenderInstance* FindInstance(uint32_t nameHash) const;

    // Emitters: the first instance's spawn again or stop (live particles go
    // on); invalidating every instance's makes the next emission start at
    // the emitter instead of spreading particles along the way from where
    // it last emitted. Nothing without an instance.
    void EnableEmitters();
    void DisableEmitters();
    void InvalidateEmitters();
    // The first instance's emitters lit with the brightness the track's
    // lighting samples near `waypoint` give at `position`, for good (they
    // no longer follow the light manager). Nothing without an instance, a
    // waypoint or samples there.
    void ApplySHLightingToEmitters(const Viff::NavData::NavWaypoint* waypoint, const KoVector3& position);
    // The particle brightness the track's lighting samples give at a
    // position near a waypoint; negative when they give none. Start-up sets
    // it to the track's estimate.
    using SHBrightnessEstimate = float (*)(const Viff::NavData::NavWaypoint* waypoint, const KoVector3& position);
    static inline SHBrightnessEstimate ms_pfnSHBrightnessEstimate = nullptr;

    // Development views (BKTDynamicObject_Debug.cpp): each instance's
    // branches as debug lines, a cross at the root and a line from each
    // branch to its parent, coloured from a palette of twelve by branch.
    void DebugDrawHierarchy() const;
    // The same for one instance; with `drawNames` each branch's index and
    // name are listed on screen in its colour.
    static void DebugDrawInstanceHeirarchy(const KoRenderInstance* instance, bool drawNames);

    // Procedural matrices (BKTDynamicObject_ProcMatrices.cpp): a slot per
    // branch combined with the animated local matrix at the next prepare.
    void CreateProceduralMatrices();
    void SetLocalProcMatrix(uint32_t branchHash, const KoMatrix44& m);
    void SetLocalProcMatrixOverwrite(uint32_t branchHash, const KoMatrix44& m);
    void SetLocalProcMatrixAdditive(uint32_t branchHash, const KoMatrix44& m);
    void SetLocalProcMatrixAdditiveReverse(uint32_t branchHash, const KoMatrix44& m);
    // The same by the first instance's branch index, for callers that set
    // one branch every frame; `mode` is one of the mode bits, or 0 for
    // plain. An index without a slot is ignored.
    void SetLocalProcMatrixByIndex(uint32_t branch, const KoMatrix44& m, uint32_t mode);
    // Every branch back to its base pose at the next prepare.
    void ResetAllMatrices();
    void SetWorkingProcWorldMatrix(uint32_t branchHash, const KoMatrix44& m);
    KoMatrix44* GetWorkingProcWorldMatrixPtrByName(uint32_t branchHash) const;
    KoMatrix44* GetWorkingProcWorldMatrix(uint32_t index) const;
    KoMatrix44* GetParentWorkingProcWorldMatrixPtrByName(uint32_t branchHash) const;
    KoMatrix44* GetLocalProcMatrixPtrByName(uint32_t branchHash) const;
    KoMatrix44* GetLocalMatrixPtrByName(uint32_t branchHash) const;
    KoMatrix44* GetWorldMatrixPtrByName(uint32_t branchHash) const;
    KoMatrix44* GetParentWorldMatrixPtrByName(uint32_t branchHash) const;
    KoMatrix44* GetOriginalLocalMatrixPtrByName(uint32_t branchHash) const;

    // Trails (BKTDynamicObject_Trails.cpp): ribbons behind branches of the
    // model, newest first, drawn with the object.
    // Adds a trail (BKTTrail::CreateTrail) unless a name is null or it cannot
    // be made.
    void CreateTrail(const char* forestName, const char* trailDataName, const char* materialName,
                     const char* attachName, float red, float green, float blue, float alpha, uint32_t length);
    void ResetTrails();
    void SetTrailsActive(bool active, float fadeTime);
    // Alpha first.
    void SetTrailsColour(float alpha, float red, float green, float blue);
    void SetTrailsAlpha(float alpha);

    // Logic bones: branches whose world matrices logic keeps up to date
    // between draws, ascending, each with its ancestors.
    void AddLogicBone(uint32_t boneHash);
    void ClearLogicBones() { m_uNumLogicBones = 0; }
    void CalcLogicBonesWorldTransforms();

    uint32_t m_uFlags = 0;
    float m_fGhostAlpha = 0.0f;
    uint32_t m_uNumProcMatrices = 0;
    uint32_t m_uHashName = 0;
    uint32_t m_uLastUpdatedOnFrame = 0; // logic step of the last snapshot
    uint32_t m_uNumLogicBones = 0;
    uint32_t m_uiDisabledInView = 0; // bit v: left out of view v by the racers' drawing
    BKTDynamicObject* m_pNext = nullptr;
    KoRenderInstance* m_pInstance = nullptr; // further instances through their m_pNext
    KoBaseAnimator* m_pAnimator = nullptr;
    BaseProceduralAnimationComponent* m_pProceduralAnimator = nullptr; // not owned
    KoVector3 m_vOffset;  // of the model, in the rotated and scaled frame
    KoVector3 m_vScaling; // of the three rotation rows
    KoVector3 m_vOldPosition;
    KoVector3 m_vPosition;
    KoQuaternion m_qOldOrientation; // on the latest one's hemisphere
    KoQuaternion m_qOrientation;
    KoMatrix44 m_mWorldTransform;
    KoMatrix44* m_amWorkingProcWorldMatrices = nullptr;
    KoMatrix44* m_amOriginalLocalMatrices = nullptr; // the base pose
    KoMatrix44* m_pLocalProcMatricesTransform = nullptr;
    uint32_t* m_pLocalProcMatricesFlags = nullptr;
    uint32_t* m_auLogicBones = nullptr;
    BKTTrail* m_pTrail = nullptr;

private:
    // The world transform of a pose; the first instance is placed by it.
    void SetWorldTransform(const KoVector3& position, const KoQuaternion& orientation);
    // The pose at `t` between the snapshots, normalised.
    void WorldTransformAt(float t);
    void ApplyProceduralMatrices();
    // Offers each trail's draw to the current primitive collectors.
    void RenderTrails();
    void DestroyTrails();
    // Enabled, inside its animation's frames (unless told to ignore them)
    // and not hidden.
    bool Drawn() const;
    // Stores a slot's matrix with its mode (one of the mode bits, or 0 for
    // plain), pending.
    void SetProcMatrix(uint32_t branchHash, const KoMatrix44& m, uint32_t mode);
    // The prepare steps after the enabled check: transforms (unless the
    // control flags say the caller placed the object), then the emitters.
    void Prepare(const KoFloatInVec& t, uint32_t controlFlags);
    // The mixer, when the animator is one.
    AnimMixerBase* Mixer() const;
    // The first instance's branch named `branchHash` when below `limit`,
    // else kNoSlot (also without an instance).
    static constexpr uint32_t kNoSlot = 0xFFFFFFFF;
    uint32_t Slot(uint32_t branchHash, uint32_t limit) const;
};
