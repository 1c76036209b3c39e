/*
 * Layers computed motion over a character model's animation. Setup poses the model once to capture
 * its neck matrix, creates the look-at controller if asked to and borrows the racer set-up's
 * override table; PrepareForRendering then runs the look-at and walks the overrides. The look-at
 * needs the spinal-control bit in m_uFlags, whereas the overrides apply without it. The controller
 * gets pointers to this component's neck matrices, so it must not be used after the component is
 * gone.
 */
#include "racer/presentation/CharacterProceduralAnimationComponent.h"

#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/maths/KoQuaternion.h"
#include "objects/BKTDynamicObject.h"
#include "racer/presentation/LookAtController.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kCharacterRootHash = 0x29B7CF34; // "Root"
constexpr uint32_t kCharacterRevengeModels = 4;

} // namespace

CharacterProceduralAnimationComponent::~CharacterProceduralAnimationComponent() { delete m_pLookAtController; }

// The setup data itself must not be null, but the object, the racer and the look-at parameters may
// each be: the steps that need them are skipped, and without parameters the default bone hash
// stays.
void CharacterProceduralAnimationComponent::Setup(BKTDynamicObject* object, void* setupData)
{
    const auto& data = *static_cast<const SetupData*>(setupData);
    m_pDynamicObject = object;
    m_pRacer = data.m_pRacer;
    if (data.m_pLookAtParams != nullptr)
        m_uLookAtBoneHash = data.m_pLookAtParams->uBoneHash;
    if (object != nullptr && object->m_pInstance != nullptr &&
        object->m_pInstance->GetBranchIndex(m_uLookAtBoneHash) < object->m_pInstance->m_pTree->m_uNumBranches) {
        // Posed at the origin without rotation, so the neck's world matrix holds only the model's
        // own pose and not where the racer stands.
        object->UpdatePosition(KoVector3(0.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY, false);
        object->Update(true);
        object->PrepareForRendering(KoFloatInVec(1.0f), 0);
        if (const KoMatrix44* neck = object->GetWorldMatrixPtrByName(m_uLookAtBoneHash); neck != nullptr) {
            m_mBaseNeckMatrix = *neck;
            // Clears the translation before inverting, so the pair carries the neck's rotation and
            // scale but no offset.
            m_mBaseNeckMatrix.SetRowW(KoVector4(0.0f, 0.0f, 0.0f, 1.0f));
            m_mInverseBaseNeckMatrix = m_mBaseNeckMatrix.GetInverse();
        }
    }
    if (data.m_pLookAtParams != nullptr && data.m_pLookAtParams->bUseLookAtController) {
        m_pLookAtController = new LookAtController();
        m_pLookAtController->SetDynamicObj(object);
        m_pLookAtController->SetTarget(KoVector3(0.0f, 0.0f, 0.0f));
        m_pLookAtController->SetLocalForwardAxis(data.m_pLookAtParams->vLookAtForwardAxis);
        m_pLookAtController->SetLimitAngle(data.m_pLookAtParams->fLookAtLimitAngle);
        m_pLookAtController->SetBaseNeckMatrices(m_uLookAtBoneHash, &m_mBaseNeckMatrix, &m_mInverseBaseNeckMatrix);
        // Starts disabled, so the origin set as the target above is not looked at until the
        // controller is enabled.
        m_pLookAtController->m_bEnabled = false;
    }
    const RacerSetup* setup = m_pRacer != nullptr ? m_pRacer->GetRacerSetup() : nullptr;
    if (setup != nullptr) {
        m_uNumOverrides = setup->m_uNumVehicleProcduralAnimationOverrides;
        if (m_uNumOverrides != 0)
            m_aOverrideParams = setup->m_VehicleProceduralAnimationOverrides;
    }
}

void CharacterProceduralAnimationComponent::Reset()
{
    if (m_pLookAtController != nullptr)
        m_pLookAtController->Reset();
}

void CharacterProceduralAnimationComponent::Update()
{
    if ((m_uFlags & kSpinalControlOn) != 0 && m_pLookAtController != nullptr)
        m_pLookAtController->Update();
}

// Off clears only the on bit and leaves the mode bit: flags 0x3 become 0x2. Choosing mode 0 after
// that gives 0x1, since either mode rewrites both bits.
void CharacterProceduralAnimationComponent::SetSpinalControl(SpinalControl_t control)
{
    if (control == kSpinalControlOff) {
        m_uFlags &= ~kSpinalControlOn;
        return;
    }
    m_uFlags |= kSpinalControlOn;
    if (control == kSpinalControl1)
        m_uFlags |= kSpinalControlMode1;
    else
        m_uFlags &= ~kSpinalControlMode1;
}

void CharacterProceduralAnimationComponent::PrepareForRendering(const KoFloatInVec& t)
{
    if ((m_uFlags & kSpinalControlOn) != 0 && m_pLookAtController != nullptr)
        m_pLookAtController->PrepareForRendering(t);
    if (m_pDynamicObject == nullptr || m_pRacer == nullptr)
        return;
    const RacerRenderComponent* render = m_pRacer->m_pRenderComponent;
    KoMatrix44 scale = KoMatrix44Constants::g_IDENTITY;
    scale.SetToScale(KoVector3(kAvatarBoneScale, kAvatarBoneScale, kAvatarBoneScale));
    for (uint32_t i = 0; i < m_uNumOverrides; ++i) {
        const RacerProceduralAnimationOverride& o = m_aOverrideParams[i];
        switch (o.eType) {
        case kPlaneRollXAxis:
        case kPlaneRollZAxis:
        case kPlaneRollXAxis_Regular:
        case kPlaneRollZAxis_Regular: {
            const Vehicle* vehicle = m_pRacer->m_pVehicle;
            if (render == nullptr || render->IsInAirProceduralAnimationDisabled() ||
                render->GetVehicleModel() == nullptr || vehicle == nullptr)
                break;
            KoMatrix44 roll;
            // Blends the previous roll into the current one: 0.2 to 0.6 at t = 0.25 gives 0.3. The
            // four roll types share this Z rotation and differ only in which additive call takes
            // it.
            roll.SetToZRotation((vehicle->m_fOldPlaneRoll + t * (vehicle->m_fPlaneRoll - vehicle->m_fOldPlaneRoll)).v);
            if (o.eType == kPlaneRollXAxis || o.eType == kPlaneRollZAxis)
                m_pDynamicObject->SetLocalProcMatrixAdditiveReverse(kCharacterRootHash, roll);
            else
                m_pDynamicObject->SetLocalProcMatrixAdditive(kCharacterRootHash, roll);
            break;
        }
        case kAvatarRescaleBone:
            if (render == nullptr)
                break;
            // Index 0 is the driver model and 1 to 4 are revenge models 0 to 3; those that exist
            // and have the node are scaled, not just this component's own object.
            for (uint32_t m = 0; m <= kCharacterRevengeModels; ++m) {
                BKTDynamicObject* model = m == 0 ? render->GetDriverModel()
                                                 : render->FindObject(RacerRenderComponent::kRevengeModel, m - 1);
                if (model != nullptr && model->GetLocalMatrixPtrByName(o.uNodeHash) != nullptr)
                    model->SetLocalProcMatrixAdditiveReverse(o.uNodeHash, scale);
            }
            break;
        case kAvatarRescaleBonePodium:
            // Unlike the case above, this scales only the component's own model and needs no
            // render component.
            if (m_pDynamicObject->GetLocalMatrixPtrByName(o.uNodeHash) != nullptr)
                m_pDynamicObject->SetLocalProcMatrixAdditiveReverse(o.uNodeHash, scale);
            break;
        default:
            break;
        }
    }
}
