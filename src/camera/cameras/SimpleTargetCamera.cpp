/*
 * Saves the pose as the old one on each step and draws between old and current, so Update has to
 * run before the owner writes the new pose.
 */
#include "camera/cameras/SimpleTargetCamera.h"

#include "camera/cameras/FixedLensLookAt.h"
#include "camera/KoCameraManager.h"
#include "foundation/VornHash.h"

SimpleTargetCamera::SimpleTargetCamera() : KoCamera(Hash("SimpleTargetCamera")) {}

SimpleTargetCamera::~SimpleTargetCamera() { KoCameraManager::Remove(this); }

void SimpleTargetCamera::Update(unsigned int)
{
    m_vOldPosition = m_Position;
    m_vOldTarget = m_Target;
    m_vOldUp = m_vUp;
}

void SimpleTargetCamera::PrepareForRendering(const KoFloatInVec& fraction)
{
    PrepareFixedLensLookAt(*this, m_vOldPosition, m_vOldTarget, m_vOldUp, m_vUp, fraction);
}
