#pragma once

#include <cstdint>

#include "resources/setup/CollidableBodySetup.h"

struct KoRenderForest;

// The definition of one kind of item or pickup: its model, how it moves and
// lives, and the switches the item code reads.
class ItemSetup : public CollidableBodySetup {
public:
    // Fields below are set by Initialise, which the constructor runs.
    static constexpr uint32_t kClassBit = kClass_ItemSetup;

    explicit ItemSetup(uint32_t nameHash);

    void Initialise() override;
    // Finished, then finds the model's forest among the loaded ones (null
    // when it is not loaded).
    void DoPostLoadTasks() override;

    // The model's forest, found among the loaded ones after loading.
    KoRenderForest* m_pModelForest;
    uint32_t m_uModelForestNameHash;
    uint32_t m_uModelTreeNameHash;
    bool m_bUseAnimMixer;
    bool m_bUseLocatorPos;
    uint32_t m_uMovementTypeHash;
    bool m_bFollowGround;
    float m_fFollowGroundOffset;
    bool m_bAllowFallUnderGravity;
    bool m_bHasRespawnTime;
    float m_fRespawnTime; // seconds
    bool m_bHasLifespanTime;
    float m_fLifespanTime; // seconds
    bool m_bUpdateNearestWaypoint;
    bool m_bNoBehaviourScript;
    bool m_bWeaponKilledByCollision;
    bool m_bAllowDynamicPoolAutoDeletion;
    float m_fAcceleration;
    float m_fMaxSpeedKPH;
    bool m_bHasItemCamera;
    bool m_bAllowRebound;
};
