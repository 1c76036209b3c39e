#pragma once

#include <cstdint>

#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "vehicle/Vehicle.h"

class CollidableBody;
class Item;
class NavRacingLineTracker;
class Racer;

// A racer's gadget slot as the item layer runs it, on the slot members the
// racer keeps: giving and using gadgets, launching their ammunition as
// items, locking on to racers for homing weapons, and where a held gadget
// sits. The racer reaches these through RacerItemServices; the item layer
// and the layers above it call them directly. Main thread only.
class RacerGadgets {
public:
    // --- ammunition (RacerGadgets_Launch.cpp) ---------------------------------------
    // The ammunition of gadget kind `gadget`, and where it leaves the kart
    // and which way; `backward` is the use's steer-down flag. No
    // ammunition: 0, front, forward along the ground.
    static void GetAmmoInfoFromGadgetType(const Racer& racer, uint32_t gadget, bool backward, bool unused,
                                          uint32_t& ammo, AmmoAttachPoint_t& attach,
                                          AmmoFireDirection_t& direction);
    // The launch record of ammunition `ammo` from the racer's own attach
    // point, at target racer `target` (-1 for none; the racer itself is none).
    static void GetAmmoLaunchData(Racer& racer, uint32_t ammo, uint32_t target, AmmoAttachPoint_t attach,
                                  AmmoFireDirection_t direction, AmmoLaunchData& data);
    // The launch record from explicit values: launch speed in metres per
    // logic step, the launcher's tracker (null for none) telling whether
    // the shot goes back down the track.
    static void GetAmmoLaunchDataGeneric(uint32_t ammo, uint32_t target, const KoVector3& position,
                                         const KoVector3& direction, const KoVector3& up,
                                         const KoQuaternion& rotation, float launchSpeed,
                                         const NavRacingLineTracker* tracker, bool fireBackwards,
                                         AmmoLaunchData& data);
    // Takes an item of the record's kind from the pool and launches it by
    // the record from `launcher` (a racer, an item or none), its velocity
    // turned by `yaw` about the vertical; null when no item can be had.
    static Item* LaunchWeaponGeneric(const AmmoLaunchData& data, CollidableBody* launcher, float yaw, bool main);
    // LaunchWeaponGeneric from the racer, with the shot's own steps: the
    // racer's half speed, the gadget rumble, and a bad launch going off
    // where it stands.
    static Item* LaunchWeapon(Racer& racer, const AmmoLaunchData& data, float yaw, bool badLaunch, bool main);

    // --- targeting ----------------------------------------------------------------------
    // One step of the lock-on of homing weapons: the nearest racer ahead,
    // or behind when the racer looks back.
    static void UpdateLockOn(Racer& racer);
    // `racer` stops locking on to `target` (either direction).
    static void StopTargetingRacer(Racer& racer, Racer* target);
    // Whether `targeter` locks on to `racer`; false for null or an id of 8
    // or more.
    static bool GetIsTargetedByRacer(const Racer& racer, const Racer* targeter);
    // The item homing on the racer (null for none); a new one warns a human
    // racer and the commentary.
    static void SetTargetedByItem(Racer& racer, Item* item);

    // --- the held gadget ------------------------------------------------------------------
    // The bone of the driver's model (else the kart's) the gadget follows.
    static void CalcGadgetAttachmentBoneTransform(Racer& racer);
    // The height above the wheels at which the held gadget sits, eased a
    // quarter of the way each call (`init`: set at once); fills `wheelPos`.
    static float CalculateGadgetAttachmentPoint(Racer& racer, bool init, KoVector3& wheelPos);
};
