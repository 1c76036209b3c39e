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
};
