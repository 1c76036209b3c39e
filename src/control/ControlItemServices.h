#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "racer/services/RacerServiceSlot.h"

class Item;
class NavRacingLineTracker;
class Racer;

// What the control states ask of the items on the track: an item's
// launcher, place and tracker, the items of a kind and one item by name.
// The items layer installs one implementation at start-up; until then, and
// for every question an implementation does not override, there are no
// items.
// What the HUD's marker list needs of one item on the track.
struct HudItemView {
    const Item* pItem = nullptr;
    Racer* pOwner = nullptr;
    Racer* pTarget = nullptr;           // the racer it homes on; null for none
    NavRacingLineTracker* pTracker = nullptr; // null when it does not follow the racing line
    KoVector3 vPosition;
    uint32_t uSetupNameHash = 0;
    uint32_t uStateHash = 0; // its current state's name hash; 0 for none
    bool bFiredBackDownTrack = false;
};

class ControlItemServices : public RacerServiceSlot<ControlItemServices> {
public:
    virtual ~ControlItemServices() = default;

    // The racer that launched `item`; null when no racer did.
    virtual Racer* GetLaunchRacer(const Item& item) const;
    // The racer holds gadgets of `kind` without end, usable again `reuse`
    // seconds after each use.
    virtual void AddGadgetsInfinite(Racer& racer, uint32_t kind, float reuse);
    // Where the item is: its tracker's place when it follows the racing
    // line, else its body's position.
    virtual KoVector3 GetPosFromNavTrackerMatrix(const Item& item) const;
    // The item's racing-line tracker; null when it has none.
    virtual NavRacingLineTracker* GetNavTracker(const Item& item) const;
    // The item's body is in play (its active flag).
    virtual bool IsActive(const Item& item) const;
    // Its body's position.
    virtual KoVector3 GetPosition(const Item& item) const;
    // The item of tree-name hash `hash`; null when none.
    virtual Item* FindItemByTreeNameHash(uint32_t hash) const;
    // Writes every active item of tree-name hash `hash` to `items`, at most
    // `capacity` of them; returns how many it wrote.
    virtual uint32_t PlaceAllActiveItemsInArray(uint32_t hash, Item** items, uint32_t capacity) const;
    // Writes a view of every active item of the dynamic item lists to
    // `items`, at most `capacity`; returns how many it wrote.
    virtual uint32_t GetActiveDynamicItems(HudItemView* items, uint32_t capacity) const;
    // A manual rocket launched backwards (its distance falls as it flies).
    virtual bool IsLaunchedBackwards(const Item& item) const;
    // The racer may fire its weapon now; without items nothing stops it.
    virtual bool CanFireAtThisTime(const Racer& racer) const;
};
