#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "objects/BaseProceduralAnimationComponent.h"
#include "resources/setup/RacerPresentationParams.h"

class BKTDynamicObject;
class Racer;
struct RacerProceduralAnimationOverride;
class RacerSetup;
struct WheelData_t;

// Moves single nodes of a vehicle model from the vehicle's state: wheels
// spin, steer and ride their suspension, suspension clips follow the
// travel, wheels follow animated arms, a propeller turns, a plane banks and
// the brake-light branches switch. Which node does what is the racer
// set-up's list of overrides.
class VehicleProceduralAnimationComponent : public BaseProceduralAnimationComponent {
public:
    static constexpr uint32_t kType = 0x70E30D4E;
    static constexpr uint32_t kMaxBrakeLights = 6;
    static constexpr uint32_t kBrakesShowing = 0x1;

    // Wheel-control bits of a wheel node.
    static constexpr uint32_t kWheelNegateSuspensionAngle = 0x0001;
    static constexpr uint32_t kWheelSpin = 0x0400;
    static constexpr uint32_t kWheelTurn = 0x0800;
    static constexpr uint32_t kWheelAdditive = 0x1000;
    static constexpr uint32_t kWheelAdditiveReverse = 0x2000;
    static constexpr uint32_t kWheelNoSuspension = 0x4000;
    static constexpr uint32_t kWheelNegativeTurn = 0x8000;

    struct SetupData {
        Racer* m_pRacer;
        bool m_bRevengeVehicle; // the special move's vehicle model
    };

    VehicleProceduralAnimationComponent();

    void Setup(BKTDynamicObject* object, void* setupData) override;
    void Reset() override {}
    void Update() override;
    void PrepareForRendering(const KoFloatInVec& t) override;
    uint32_t GetType() const override { return kType; }

    // Sixteen bits hold any branch a model's hierarchy reaches (parents,
    // children and siblings are 16-bit indices, 0xFFFF for none). The narrow
    // fields leave room for the overrides' branches without growing the
    // component.
    uint16_t m_uNumBrakesLightsOn = 0;
    uint16_t m_uNumBrakesLightsOff = 0;
    uint16_t m_uNumOverrides = 0;
    uint16_t m_uNumAnimationOverrides = 0;
    uint32_t m_uFlags = 0;
    int32_t m_iBrakesOnCounter = 0;
    int32_t m_iBrakesOffCounter = 0;
    uint16_t m_uBrakesOn[kMaxBrakeLights] = {};
    uint16_t m_uBrakesOff[kMaxBrakeLights] = {};
    // Each override's node branch, found once at set-up (kNoBranch when the
    // model lacks it): the wheels set theirs every drawn frame.
    uint16_t m_auOverrideBranch[kMaxProceduralAnimationOverrides] = {};
    KoFloatInVec m_fOldPropellorRoll{0.0f};
    KoFloatInVec m_fPropellorRoll{0.0f};
    const RacerProceduralAnimationOverride* m_aOverrideParams = nullptr;
    BKTDynamicObject* m_pDynamicObject = nullptr;
    Racer* m_pRacer = nullptr;

private:
    void AdvanceWheel(WheelData_t& wheel) const;
    void PrepareWheelProceduralAnimationForRendering(const KoFloatInVec& t, uint32_t branch, const WheelData_t& wheel,
                                                    uint32_t flags);
    void SetupAnimatedSuspension(RacerSetup& setup, uint32_t topNode, uint32_t wheelNode, uint32_t wheel,
                                 const KoVector3& topOffset);
    void PrepareAnimatedSuspensionForRendering(const KoFloatInVec& t, uint32_t topNode, uint32_t wheelNode,
                                               uint32_t clip, uint32_t wheel, const KoVector3& topOffset);
    void PrepareLinkedWheelForRendering(const KoFloatInVec& t, const RacerProceduralAnimationOverride& o,
                                        uint32_t wheel);
    void PrepareBrakeLightsForRendering();
};
