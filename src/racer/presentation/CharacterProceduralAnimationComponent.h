/*
 * Combines look-at, vehicle roll and bone scaling on one character model. Setup comes first, since
 * it fills the pointers: before it, Reset, Update and PrepareForRendering find null pointers and
 * do nothing. The model and racer are borrowed, while the look-at controller is owned.
 */
#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "objects/BaseProceduralAnimationComponent.h"

class BKTDynamicObject;
class LookAtController;
class Racer;
struct LookAtParams;
struct RacerProceduralAnimationOverride;

// A character model's procedural animation: its neck turning to look at a
// target, its "Root" banking with the vehicle and an avatar bone enlarged.
class CharacterProceduralAnimationComponent : public BaseProceduralAnimationComponent {
public:
    static constexpr uint32_t kType = 0x34434839;
    static constexpr uint32_t kSpinalControlOn = 0x1;
    static constexpr uint32_t kSpinalControlMode1 = 0x2;
    static constexpr float kAvatarBoneScale = 2.1875f;

    enum SpinalControl_t : uint32_t { kSpinalControl0 = 0, kSpinalControl1 = 1, kSpinalControlOff = 2 };

    // Setup receives this as a void pointer and casts it back, so callers must pass exactly this
    // type.
    struct SetupData {
        Racer* m_pRacer;
        const LookAtParams* m_pLookAtParams;
    };

    CharacterProceduralAnimationComponent() = default;
    ~CharacterProceduralAnimationComponent() override;
    // Not copyable, because the destructor deletes the controller and the controller holds
    // pointers to this object's matrices.
    CharacterProceduralAnimationComponent(const CharacterProceduralAnimationComponent&) = delete;
    CharacterProceduralAnimationComponent& operator=(const CharacterProceduralAnimationComponent&) = delete;

    void Setup(BKTDynamicObject* object, void* setupData) override;
    void Reset() override;
    void Update() override;
    void PrepareForRendering(const KoFloatInVec& t) override;
    uint32_t GetType() const override { return kType; }
    void SetSpinalControl(SpinalControl_t control);
    LookAtController* GetLookAtController() const { return m_pLookAtController; }

    uint32_t m_uFlags = 0;
    uint32_t m_uLookAtBoneHash = 0xD3F77803;
    uint32_t m_uNumOverrides = 0;
    // Borrowed from the racer's set-up and set only when its override count is not 0, so the
    // set-up must outlive its use here.
    const RacerProceduralAnimationOverride* m_aOverrideParams = nullptr;
    BKTDynamicObject* m_pDynamicObject = nullptr;
    Racer* m_pRacer = nullptr;
    LookAtController* m_pLookAtController = nullptr;
    // A neck the model lacks leaves these the identity.
    KoMatrix44 m_mBaseNeckMatrix = KoMatrix44Constants::g_IDENTITY;
    KoMatrix44 m_mInverseBaseNeckMatrix = KoMatrix44Constants::g_IDENTITY;
};
