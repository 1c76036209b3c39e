#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

class CollidableBody;

// What the collision library asks of the game layers above it (track
// visibility, the race's event system, racers, vehicles and items). The race
// layer installs one implementation at start-up; until then, and for every
// question an implementation does not override, the answers here stand:
// nothing is known and nothing is sent.
class CollisionGameServices {
public:
    virtual ~CollisionGameServices() = default;

    // The services in force: the installed ones, else these defaults.
    static CollisionGameServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(CollisionGameServices* services);
    // Whether the game layers have installed their services.
    static bool IsInstalled();

    // The item visibility volume holding `point`, trying `firstToTry` first;
    // -1 for none.
    virtual int32_t FindItemVolume(const KoVector3& point, int32_t firstToTry) const;
    // The item visibility volume nearest `point`; -1 without visibility data.
    virtual int32_t FindNearestItemVolume(const KoVector3& point) const;
    // Sends the race's open-door (or close-door) event naming the body with
    // unique id `doorId`; false when no event went out.
    virtual bool SendDoorEvent(bool open, uint16_t doorId);
    // The vehicle of racer body `racer`: whether its wheels touch the
    // ground, and the ground's unit normal. False when not known.
    virtual bool GetVehicleGround(const CollidableBody* racer, bool& onGround, KoVector3& groundNormal) const;

    // A racer's up axis (the second row of its vehicle's base transform)
    // and whether its vehicle is on the ground, for the contact solver's
    // friction. False when not known.
    virtual bool GetRacerFrame(const CollidableBody* racer, KoVector3& up, bool& onGround) const;

    // Items and racers, as the world needs them to decide who handles a
    // contact. An item's set-up name hash (0 for none) and the racer that
    // launched it (null for none).
    virtual uint32_t GetItemSetupNameHash(const CollidableBody* item) const;
    virtual const CollidableBody* GetLaunchRacer(const CollidableBody* item) const;
    // A racer's number, whether this console controls it, and its
    // invulnerability (after a respot, and its flag word).
    virtual uint32_t GetRacerId(const CollidableBody* racer) const;
    virtual bool IsLocalControl(const CollidableBody* racer) const;
    virtual bool IsInvulnerableFromRespot(const CollidableBody* racer) const;
    virtual uint32_t GetInvulnerabilityFlags(const CollidableBody* racer) const;
    // Queues the deterministic collision event naming the two bodies and
    // the positions of their touching objects.
    virtual void SendCollisionEvent(CollidableBody* bodyA, uint8_t indexA, CollidableBody* bodyB, uint8_t indexB);

    // The race's game type (kGameTypeViewer in the model viewers, where a
    // body without collision records takes its shapes from its model); -1
    // when not known.
    static constexpr int32_t kGameTypeViewer = 6;
    virtual int32_t GetGameType() const;
};
