/*
 * Supplies the answers that stand when there are no items: null pointers, zero positions and
 * counts, and no flags set.
 */
#include "control/ControlItemServices.h"

Racer* ControlItemServices::GetLaunchRacer(const Item&) const { return nullptr; }

void ControlItemServices::AddGadgetsInfinite(Racer&, uint32_t, float) {}

KoVector3 ControlItemServices::GetPosFromNavTrackerMatrix(const Item&) const { return KoVector3(0.0f, 0.0f, 0.0f); }

NavRacingLineTracker* ControlItemServices::GetNavTracker(const Item&) const { return nullptr; }

bool ControlItemServices::IsActive(const Item&) const { return false; }

// The origin is also a valid place, so this result alone does not tell a caller that there was no
// item.
KoVector3 ControlItemServices::GetPosition(const Item&) const { return KoVector3(0.0f, 0.0f, 0.0f); }

Item* ControlItemServices::FindItemByTreeNameHash(uint32_t) const { return nullptr; }

// The array stays unwritten; the returned 0 tells the caller to read none of it.
uint32_t ControlItemServices::PlaceAllActiveItemsInArray(uint32_t, Item**, uint32_t) const { return 0; }

uint32_t ControlItemServices::GetActiveDynamicItems(HudItemView*, uint32_t) const { return 0; }

bool ControlItemServices::IsLaunchedBackwards(const Item&) const { return false; }

bool ControlItemServices::CanFireAtThisTime(const Racer&) const { return true; }
