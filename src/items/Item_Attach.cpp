/*
 * Moves an item between riding a racer and being run by the manager, keeping the item's racer
 * fields, the manager's lists and the racer's own list in step. Attaching ends an earlier ride
 * before it files the new one, and detaching clears the fields before it refiles the item. The
 * racer's matrix is held by pointer and read at each pose update, so it must stay valid for the
 * whole ride.
 */
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoTrigLookup.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "racer/Racer.h"

bool Item::AttachToLaunchRacer(uint32_t model, uint32_t bone, uint32_t passenger)
{
    // Done before the checks, so a failed attach leaves the item on no racer.
    DetachFromRacer(false);
    if (m_pLaunchRacer == nullptr)
        return false;
    const KoMatrix44* matrix = nullptr;
    const uint32_t flag = m_pLaunchRacer->GetAttachmentMatrix(bone, model, passenger, &matrix);
    if (flag == 0)
        return false;
    m_pAttachedToRacer = m_pLaunchRacer;
    m_pAttachedToWorldMatrix = matrix;
    m_uAttachedToRacerTypeFlag = flag;
    // From now on the racer runs the item's steps, not the manager.
    ItemManager::RemoveFromList(this, GetFlag(kIsStatic));
    ItemManager::FileRidingItem(this);
    m_pAttachedToRacer->AddAttachedItem(this);
    return true;
}

bool Item::LeaveRacer(bool racerDroppedIt)
{
    if (m_pAttachedToRacer == nullptr)
        return false;
    if (!racerDroppedIt)
        m_pAttachedToRacer->RemoveAttachedItem(this);
    m_pAttachedToRacer = nullptr;
    m_pAttachedToWorldMatrix = nullptr;
    m_uAttachedToRacerTypeFlag = 0;
    return true;
}

void Item::DetachFromRacer(bool racerDroppedIt)
{
    // Only an item that rode a racer is refiled: one still in a list would
    // be linked twice.
    if (!LeaveRacer(racerDroppedIt))
        return;
    ItemManager::RemoveFromList(this, GetFlag(kIsStatic));
    ItemManager::AddToVolumeList(this, GetFlag(kIsStatic));
}

// The item must be attached, as the matrix is read without a test.
void Item::TakeAttachedPose()
{
    if (!Get(kAttachedItemRotateYInLogic)) {
        TakeOrthonormalPose(*m_pAttachedToWorldMatrix);
    } else {
        // At angle 0, c is 1 and s is 0, so the spin is the identity.
        const float angle = m_fAttachedItemRotateY_Total.v;
        const float c = KoCosLookup(angle);
        const float s = KoSinLookup(angle);
        const KoMatrix44 spin(KoVector4(c, 0.0f, -s, 0.0f), KoVector4(0.0f, 1.0f, 0.0f, 0.0f),
                              KoVector4(s, 0.0f, c, 0.0f), KoVector4(0.0f, 0.0f, 0.0f, 1.0f));
        TakeOrthonormalPose(spin * *m_pAttachedToWorldMatrix);
    }
    m_vScale = KoVector3(1.0f, 1.0f, 1.0f);
}
