/*
 * Answers the questions that the track and collision layers ask about racers, through two
 * stateless adapter objects that implement their service interfaces. A query about a racer reads
 * the Racer or its Vehicle directly, while those about items, the race or online play go on to the
 * matching service slot. The slot is looked up on every call, so an implementation installed later
 * is used from then on. Installing publishes pointers to both adapters and registers creators for
 * the racer's deterministic events; removing clears the same entries.
 */
#include "racer/services/RacerGameServices.h"

#include "collision/CollisionGameServices.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/NetworkChangeNavLineEvent.h"
#include "framework/determinism/NetworkRacerPerformActionEvent.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerNetServices.h"
#include "racer/services/RacerRaceServices.h"
#include "track/nav/NavGameServices.h"
#include "track/vis/VisManager.h"
#include "vehicle/Vehicle.h"

namespace {

// Every body of kind kTypeRacer in a race is a Racer.
const Racer* AsRacer(const CollidableBody* body)
{
    // The type tag is the only guard, as static_cast checks nothing at run time. Null and bodies
    // of other kinds both give null, so callers need just one test.
    return body != nullptr && body->m_eCollidableBodyType == kTypeRacer
               ? static_cast<const Racer*>(static_cast<const RacerBody*>(body))
               : nullptr;
}

class RacerNavServices final : public NavGameServices {
public:
    bool IsAIDriven(const Racer* racer) const override
    {
        // A racer that has no control object counts as not AI driven.
        return racer != nullptr && racer->m_pControl != nullptr && racer->m_pControl->IsAIDriven();
    }
    float GetSpeed(const Racer* racer) const override { return racer != nullptr ? racer->m_fSpeed.v : 0.0f; }
    float GetTopSpeedMps(const Racer* racer) const override
    {
        return racer != nullptr && racer->m_pVehicle != nullptr ? racer->m_pVehicle->GetMaxSpeedMps() : 0.0f;
    }
    bool IsTraffic(const Racer* racer) const override { return racer != nullptr && racer->m_bIsTraffic; }
    bool IsLocallyControlled(const Racer* racer) const override
    {
        return racer != nullptr && RacerNetServices::Get().IsLocalControl(racer->m_uRacerID);
    }
    bool IsRacerInterpolationEnabled() const override { return RacerNetServices::Get().IsRacerInterpolationEnabled(); }
    void SendChangeNavLineEvent(Racer* racer, int line) override
    {
        if (racer != nullptr && line >= 0)
            racer->SendChangeNavLineEvent(static_cast<uint32_t>(line));
    }
};

class RacerCollisionServices final : public CollisionGameServices {
public:
    int32_t FindItemVolume(const KoVector3& point, int32_t firstToTry) const override
    {
        return g_VisManager.FindItemVolume(point, firstToTry);
    }
    int32_t FindNearestItemVolume(const KoVector3& point) const override
    {
        return g_VisManager.FindNearestItemVolume(point);
    }
    bool SendDoorEvent(bool open, uint16_t doorId) override
    {
        return RacerRaceServices::Get().SendDoorEvent(open, doorId);
    }
    bool GetVehicleGround(const CollidableBody* body, bool& onGround, KoVector3& groundNormal) const override
    {
        const Racer* racer = AsRacer(body);
        // On false the outputs are left unwritten, so the caller may read them only after true.
        // The same holds for GetRacerFrame.
        if (racer == nullptr || racer->m_pVehicle == nullptr)
            return false;
        onGround = racer->m_pVehicle->m_bOnGround;
        groundNormal = racer->m_pVehicle->m_vGroundNormal;
        return true;
    }
    bool GetRacerFrame(const CollidableBody* body, KoVector3& up, bool& onGround) const override
    {
        const Racer* racer = AsRacer(body);
        if (racer == nullptr || racer->m_pVehicle == nullptr)
            return false;
        // This is the vehicle's own up axis, row Y of its base transform, not the normal of the
        // ground that GetVehicleGround reports. On a banked or airborne vehicle the two can
        // differ.
        up = racer->m_pVehicle->m_mBaseTransform.GetRowY().AsKoVector3();
        onGround = racer->m_pVehicle->m_bOnGround;
        return true;
    }
    uint32_t GetItemSetupNameHash(const CollidableBody* item) const override
    {
        return item != nullptr ? RacerItemServices::Get().GetItemSetupNameHash(*item) : 0;
    }
    const CollidableBody* GetLaunchRacer(const CollidableBody* item) const override
    {
        return item != nullptr ? RacerItemServices::Get().GetLaunchRacer(*item) : nullptr;
    }
    uint32_t GetRacerId(const CollidableBody* body) const override
    {
        const Racer* racer = AsRacer(body);
        return racer != nullptr ? racer->m_uRacerID : 0;
    }
    bool IsLocalControl(const CollidableBody* body) const override
    {
        const Racer* racer = AsRacer(body);
        // The null test has to come first: the default net services answer true for any id, so a
        // body that is no racer would otherwise pass as locally driven.
        return racer != nullptr && RacerNetServices::Get().IsLocalControl(racer->m_uRacerID);
    }
    bool IsInvulnerableFromRespot(const CollidableBody* body) const override
    {
        const Racer* racer = AsRacer(body);
        return racer != nullptr && racer->IsInvulnerableFromRespot();
    }
    uint32_t GetInvulnerabilityFlags(const CollidableBody* body) const override
    {
        const Racer* racer = AsRacer(body);
        // With 0 for a body that is no racer, no flag is set and a bit test on the result simply
        // fails.
        return racer != nullptr ? racer->m_uInvulnerabilityFlags : 0;
    }
    void SendCollisionEvent(CollidableBody* bodyA, uint8_t indexA, CollidableBody* bodyB, uint8_t indexB) override
    {
        RacerItemServices::Get().SendCollisionEvent(bodyA, indexA, bodyB, indexB);
    }
    int32_t GetGameType() const override { return RacerRaceServices::Get().GetGameType(); }
};

// Both adapters have static storage, so the pointers handed out stay valid between installation
// and removal, and nothing has to be freed.
RacerNavServices g_navServices;
RacerCollisionServices g_collisionServices;

// The racer's own events: racing-line changes and the three actions.
constexpr Determinism::EventType kActionEvents[] = {Determinism::EVENT_RACER_ACTION_FLIP_OUT,
                                                    Determinism::EVENT_RACER_ACTION_SPIN_OUT,
                                                    Determinism::EVENT_RACER_ACTION_RESPOT};

} // namespace

void InstallRacerGameServices()
{
    NavGameServices::ms_pServices = &g_navServices;
    CollisionGameServices::Set(&g_collisionServices);
    // Line changes have an event class of their own, while the three actions share one class and
    // are registered under separate types.
    RegisterDeterministicEvent<NetworkChangeNavLineEvent>(Determinism::EVENT_CHANGE_NAV_LINE);
    for (const Determinism::EventType type : kActionEvents)
        RegisterDeterministicEvent<NetworkRacerPerformActionEvent>(type);
}

void RemoveRacerGameServices()
{
    NavGameServices::ms_pServices = nullptr;
    CollisionGameServices::Set(nullptr);
    DeterministicEventFactory::SetCreator(Determinism::EVENT_CHANGE_NAV_LINE, nullptr);
    // Walks the same list as the installation, so a type added to kActionEvents is both registered
    // and withdrawn.
    for (const Determinism::EventType type : kActionEvents)
        DeterministicEventFactory::SetCreator(type, nullptr);
}
