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
    // Reuse delays, seconds.
    static constexpr float kReuseAfterShot = 0.125f;  // between the shots of a three-shot gadget
    static constexpr float kReuseAfterAward = 0.25f;  // of a gadget the randomiser or the debug menu gives
    // Holding the gadget button this long fires every shot of a fresh
    // three-shot gadget at once.
    static constexpr float kSuperLaunchHold = 1.0f / 3.0f;
    // The largest count the ammo counter shows.
    static constexpr int32_t kMaxAmmo = 10;

    // --- the slot (RacerGadgets_Slot.cpp) ---------------------------------------------
    // Gives `racer` a gadget: `used` shots of it already gone (0xFFFFFFFF:
    // unlimited), `reuse` seconds between uses. The controlling console
    // applies the randomiser and the detonator itself and sends every other
    // kind as a pickup event; a kind the HUD does not know arrives as the
    // randomiser. True unless a local pickup was refused.
    static bool AddGadgets(Racer& racer, uint32_t kind, uint32_t used, float reuse, bool countTowardsRecords);
    // The kind, unlimited, coming back `reuse` seconds after each use.
    static bool AddGadgetsInfinite(Racer& racer, uint32_t kind, float reuse);
    // A pickup applied (on every console); false when it is refused or the
    // kind acts at once instead of being held.
    static bool OnReceiveEventItemPickup(Racer& racer, uint32_t kind, uint32_t used);
    // In a mission of fewer than two mission gadgets the randomiser has
    // nothing to spin through: it is used the moment it is given.
    static bool RandomiserUsedAtOnce();
    // Once per logic step: HUD and randomiser, lock-on, buttons, reuse delay.
    static void UpdateGadgets(Racer& racer);
    // The gadget may be used now (the fire button is the gadget's).
    static bool CanFireAtThisTime(const Racer& racer);
    // Uses the held gadget, or `override` when not 0, on the controlling
    // console: the launch record is made here and sent as an activate event.
    static void UseCurrentGadget(Racer& racer, uint32_t override, bool upPressed, bool downPressed);
    // Empties the slot (the unlimited kind stays); the second also forgets
    // the unlimited kind.
    static void ClearGadgets(Racer& racer);
    static void ClearInfiniteGadget(Racer& racer);
    // The manual rocket in flight (null once it is gone); the detonator
    // goes with its rocket.
    static void SetManualRocketItem(Racer& racer, Item* rocket);
    // Gives the unlimited kind again, if the racer has one.
    static void RestoreInfiniteGadget(Racer& racer);

    // --- activation (RacerGadgets_Activate.cpp) ---------------------------------------
    // One use of gadget `kind` applied on every console (the randomiser on
    // the controlling console only): its shots launched by the record,
    // boosts, seals and the special move, then the shot counted off.
    static void OnReceiveEventItemActivate(Racer& racer, uint32_t kind, bool steerDown, bool unused,
                                           AmmoLaunchData& data, bool badLaunch);

    // --- the HUD (RacerGadgets_Hud.cpp) ----------------------------------------------------
    // One row of the gadget picture table: the kind, the ammo count the
    // row is for (0xFFFFFFFF: any; in the special-move rows the racer
    // set-up's hash) and the picture's texture hash (0: none).
    struct HudGadgetSetup {
        uint32_t uGadgetNameHash;
        uint32_t uGadgetAmmoRemainingCount;
        uint32_t uGadgetTextureHash;
    };
    // The 27 gadget rows, a special-move row for each of the disc's 26
    // racers, and the last four kinds.
    static constexpr uint32_t kNumHudGadgetSetups = 57;
    // Whether a row of the picture table names the kind: the kinds a
    // racer may be given.
    static bool IsHudGadget(uint32_t kind);
    // The row for `kind` with `count` shots (`exactCount`: a row for any
    // count matches only an unlimited count); null for none.
    static const HudGadgetSetup* FindHudGadgetSetup(const Racer& racer, uint32_t kind, int32_t count,
                                                    bool exactCount);
    // The picture of the slot's content; 0 when no row has one.
    static uint32_t GetCurrentGadgetTextureHash(const Racer& racer);
    // Replaces the first row of `kind` for the rest of the run.
    static void OverrideHudGadgetSetup(uint32_t kind, const HudGadgetSetup& setup);
    // Once per logic step, first: the randomiser's spin and its end.
    static void UpdateGadgetHUD(Racer& racer);
    static void ShowGadgetHUD(Racer& racer, bool show, bool instant);
    // The counter text from `from` to `to` shots (each shown as 0 to 10).
    static void UpdateAmmoCounter(Racer& racer, int32_t from, int32_t to);
    // Shows the picture of the slot's content.
    static void SetGadgetPicture(Racer& racer);
    // Whether the racer is shown on a view with a HUD.
    static bool HasHud(Racer& racer);
    // Posts a gadget message to the HUD script: [racer id, view, flag].
    static void PostGadgetMessage(Racer& racer, uint32_t message, bool flag);
    // Starts the special move's button prompt in the gadget box.
    static void ShowRevengeButtonBashHUD(Racer& racer);
    // Ends the special-move button prompt (`hide`: its box too).
    static void ClearRevengeButtonBashHUD(Racer& racer, bool hide);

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

    // The racer's special move is told when an item the racer launched is
    // switched off.
    static void LaunchedWeaponHasBeenDeactivated(Racer& racer, Item* item);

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
