/*
 * Gives an item definition its defaults and, once loading is done, ties it to its model. The two
 * name hashes start at zero, and DoPostLoadTasks uses whatever they hold by then to look up the
 * forest.
 */
#include "resources/setup/ItemSetup.h"

#include "resources/formats/ForestManager.h"

ItemSetup::ItemSetup(uint32_t nameHash) : CollidableBodySetup(nameHash)
{
    m_uClassNameFlag |= kClass_ItemSetup;
    // The class declares these fields without initialisers, so they hold no defined value until
    // this call.
    ItemSetup::Initialise();
}

void ItemSetup::Initialise()
{
    m_uPhysBehaveType = 1;
    m_pModelForest = nullptr;
    m_uModelForestNameHash = 0;
    m_uModelTreeNameHash = 0;
    m_bUseAnimMixer = false;
    m_bUseLocatorPos = false;
    m_uMovementTypeHash = 0;
    m_bFollowGround = false;
    m_fFollowGroundOffset = 0.0f;
    m_bAllowFallUnderGravity = true;
    m_bHasRespawnTime = false;
    m_fRespawnTime = 0.0f;
    m_bHasLifespanTime = false;
    m_fLifespanTime = 0.0f;
    m_bUpdateNearestWaypoint = false;
    m_bNoBehaviourScript = false;
    m_bWeaponKilledByCollision = true;
    m_bAllowDynamicPoolAutoDeletion = true;
    m_fAcceleration = 1.0f;
    m_fMaxSpeedKPH = 550.0f;
    m_bHasItemCamera = false;
    m_bAllowRebound = false;
}

// Null when no loaded forest of the name holds the tree.
void ItemSetup::DoPostLoadTasks()
{
    // The base class's tasks run before the look-up.
    BaseSetup::DoPostLoadTasks();
    m_pModelForest = g_forestManager.FindForestAndTree(m_uModelForestNameHash, m_uModelTreeNameHash, nullptr);
}
