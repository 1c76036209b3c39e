/*
 * Helpers shared by the mission drivers: they gather items by hash, ask whether one is active and
 * measure how far ahead it lies.
 */
#include "control/mission/State_Control_Mission_Base.h"

#include <memory>

#include "control/ControlItemServices.h"
#include "foundation/DebugTTY.h"
#include "racer/Racer.h"
#include "track/nav/NavRacingLineTracker.h"

uint32_t State_Control_Mission_Base::GatherItems(uint32_t hash, Item** items, uint32_t capacity, const char* who)
{
    // One place more than the table holds tells a surplus apart.
    const std::unique_ptr<Item*[]> found(new Item*[capacity + 1]);
    const uint32_t count = ControlItemServices::Get().PlaceAllActiveItemsInArray(hash, found.get(), capacity + 1);
    // With room for 128, a find of 129 keeps 128 and prints the line; exactly 128 prints nothing.
    const uint32_t kept = count < capacity ? count : capacity;
    if (count > capacity)
        DebugTTYPrint(kDebugChannel, "%s - more than %u mission items, the rest ignored\n", who, capacity);
    for (uint32_t i = 0; i < kept; ++i)
        items[i] = found[i];
    return kept;
}

float State_Control_Mission_Base::ItemTrackDist(const Item& item)
{
    const NavRacingLineTracker* tracker = ControlItemServices::Get().GetNavTracker(item);
    return tracker != nullptr ? tracker->GetTrackDist() : 0.0f;
}

bool State_Control_Mission_Base::IsItemActive(const Item& item) { return ControlItemServices::Get().IsActive(item); }

// Needs a racer, so callers check m_pRacer first. An item behind gives a negative value: 100
// against a racer at 400 is -300.
float State_Control_Mission_Base::DistanceAhead(float trackDist) const { return trackDist - m_pRacer->GetTrackDist(); }
