/*
 * Poses a camera from an item's world transform once per Update, keeping the previous pose so that
 * PrepareForRendering can blend the two. The item and the offsets are only stored by the setters
 * and take effect at the next Update.
 */
#include "camera/cameras/ItemCamera.h"

#include "camera/cameras/FixedLensLookAt.h"
#include "camera/KoCameraManager.h"
#include "collision/body/CollidableBody.h"
#include "foundation/VornHash.h"

ItemCamera::ItemCamera() : KoCamera(Hash("ItemCamera")) {}

ItemCamera::~ItemCamera() { KoCameraManager::Remove(this); }

void ItemCamera::SetUpCamera(const KoRenderTree*, CollidableBody* item) { m_pTargetItem = item; }

void ItemCamera::SetCameraPositions(float height, float distance, float targetHeight, CamDirection direction)
{
    m_HeightOffset = height;
    m_DistanceOffset = distance;
    m_TargetHeightOffSet = targetHeight;
    m_eDirection = direction;
}

void ItemCamera::Update(unsigned int)
{
    if (m_pTargetItem == nullptr)
        return;
    // Saved before the new pose is written, as the start of the blend.
    m_vOldPosition = m_Position;
    m_vOldTarget = m_Target;
    const KoMatrix44& frame = m_pTargetItem->GetWorldTransform();
    // The up axis is taken whole each step, never interpolated.
    m_vUp = frame.GetRowY().AsKoVector3();
    m_vOldUp = m_vUp;
    const KoVector3& item = m_pTargetItem->m_vPosition;
    const KoVector3 forward = frame.GetRowZ().AsKoVector3();
    switch (m_eDirection) {
    case eFaceFowards:
        // A positive distance puts the camera ahead of the item, looking away from it; the other
        // case mirrors this behind it.
        m_Position = item + forward * m_DistanceOffset;
        m_Target = m_Position + forward;
        break;
    case eFaceBackwards:
        m_Position = item - forward * m_DistanceOffset;
        m_Target = m_Position - forward;
        break;
    default:
        // No direction to look along: the camera sits on the item and keeps
        // looking where it did.
        m_Position = item + m_vUp * m_HeightOffset;
        return;
    }
    m_Position += m_vUp * m_HeightOffset;
    // The target rises with the camera, so only the extra height tilts the view: offsets of 2 and
    // 0.5 raise them by 2 and 2.5.
    m_Target += m_vUp * (m_HeightOffset + m_TargetHeightOffSet);
}

void ItemCamera::PrepareForRendering(const KoFloatInVec& fraction)
{
    PrepareFixedLensLookAt(*this, m_vOldPosition, m_vOldTarget, m_vOldUp, m_vUp, fraction);
}
