#pragma once

#include <cstdint>

#include "foundation/VornHash.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "specialmoves/Revenge_Base.h"

class BKTDynamicObject;
class ItemCamera;
class KoCamera;

// The blimp bombing: the passenger leaves the kart for a blimp launched
// just ahead of the leading racer and throws bombs back from it, aimed by
// left and right and thrown by the button, while the kart rides rails with
// the move's boost and the owner's view follows the blimp.
class Revenge_BoostSteal : public Revenge_Base {
public:
    static constexpr uint32_t kBlimpAmmo = Hash("LootzoBlimp");
    static constexpr uint32_t kBombAmmo = Hash("LootzoBomb");
    static constexpr uint32_t kBombBranch = Hash("Hud_Status_Ticking_Bomb");
    static constexpr uint32_t kHandBranch = Hash("RightHand");
    static constexpr uint32_t kRootBranch = Hash("Root");
    static constexpr uint32_t kAnimArrive = Hash("RevengeOn2");
    static constexpr uint32_t kAnimReady = Hash("RevengeReady");
    static constexpr uint32_t kAnimThrow = Hash("Attack");
    static constexpr uint32_t kAnimOutro = Hash("RevengeOff");

    static constexpr float ms_KriboSteerSpeed = 10.0f;      // radians a second at full input
    static constexpr float ms_MaxLaunchAngle = 0.349066f;   // 20 degrees
    static constexpr float ms_ThrowAnimSpeed = 2.0f;
    static constexpr float ms_ThrowFrame = 14.0f;
    static constexpr float ms_BackToCarTime = 1.5f;         // seconds
    static constexpr float ms_KriboInBlimpOutroTime = 2.3f; // seconds
    static constexpr float ms_fvKriboInBlimpOffSetUp = 1.5f;
    static constexpr float ms_fvKriboInBlimpOffSetBack = -3.75f;

    // The passenger's states.
    enum KriboState : int32_t {
        kKriboReady = 0,
        kKriboArriving = 1,
        kKriboThrowing = 3,
        kKriboOutro = 5,
        kKriboNotInBlimp = 6,
    };

    ~Revenge_BoostSteal() override;
    void Create(Racer* owner) override;
    bool RestrictEnding() override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnEndCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void OnBeginEnding() override;
    void OnEndEnding() override;
    void ResetRevenge() override;
    void DebugRender() override;
    void RevengeItemPostPhysicsUpdate(Item* item) override;
    void LaunchedWeaponHasBeenDeactivated(Item* item) override;
    void AnimationStateChanged(uint32_t state, bool started) override;
    Item* GetRevengeItem() override { return m_pBlimp; }

    KoVector3 m_vFireDirection;
    KoQuaternion m_qKriboRot = KoQuaternionConstants::g_IDENTITY;
    float m_fKriboBombAngle = 0.0f; // radians, within +-ms_MaxLaunchAngle
    KoVector3 m_vKriboPosition;     // where bombs leave from
    float m_fKriboPosInBlimp = 0.0f;
    Item* m_pBlimp = nullptr;       // from the launch to the end of the active phase
    ItemCamera* m_pItemCamera = nullptr; // owned; follows the blimp
    KoCamera* m_pOldCamera = nullptr;
    bool m_bLaunchedBlimp = false;
    bool m_bKickedOffKribo = false;
    bool m_bBombThrown = false;   // the running throw has let its bomb go
    KoFloatInVec m_fvTimer;
    BKTDynamicObject* m_pKriboInBlimp = nullptr; // special-move model 0
    int32_t m_KriboInBlimpState = kKriboNotInBlimp;

private:
    void LaunchBlimp();
    void KickOffKriboInBlimp();
    void KriboInBlimpUpdateStates();
    void ThrowBomb();
    // Whether the passenger's outro is due: near the phase's end, or past
    // the racer's absolute cap outside missions.
    bool OutroDue();
    // The owner's view gets its racer camera back when the blimp's camera
    // still holds it.
    void GiveViewBack();
    // The rotation by the aim angle about the blimp's up, then the blimp's.
    KoQuaternion AimedRotation() const;
    void SetBombBranch(uint32_t visibility) const;
    bool PassengerAnimating() const;
};
