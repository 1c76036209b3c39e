#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "control/ControlItemServices.h"
#include "track/nav/NavRacingLineTracker.h"

// Items on the track as the control states see them: each has a tree-name
// hash, a position, an active flag and, when it stands on the road, a
// racing-line tracker placed at that position. The states only hold item
// pointers and ask these services about them; the pointers name the
// entries here.
class MissionItems : public ControlItemServices {
public:
    struct Entry {
        uint32_t hash = 0;
        KoVector3 position{0.0f, 0.0f, 0.0f};
        bool active = true;
        std::unique_ptr<NavRacingLineTracker> tracker;
    };

    MissionItems() { ControlItemServices::Set(this); }
    ~MissionItems() override { ControlItemServices::Set(nullptr); }
    MissionItems(const MissionItems&) = delete;
    MissionItems& operator=(const MissionItems&) = delete;

    // An item of `hash` at `position`, with a tracker there when `onTrack`.
    Item* Add(uint32_t hash, const KoVector3& position, bool onTrack = true)
    {
        Entry& entry = m_entries.emplace_back();
        entry.hash = hash;
        entry.position = position;
        if (onTrack) {
            entry.tracker = std::make_unique<NavRacingLineTracker>();
            entry.tracker->UpdatePosition(position);
        }
        return reinterpret_cast<Item*>(&entry);
    }
    // Every item goes, its tracker leaving the navigation's groups (before
    // the navigation goes).
    void Clear() { m_entries.clear(); }
    static Entry& Of(const Item* item) { return *reinterpret_cast<Entry*>(const_cast<Item*>(item)); }
    // Moves the item, its tracker following.
    static void Move(Item* item, const KoVector3& position)
    {
        Entry& entry = Of(item);
        entry.position = position;
        if (entry.tracker)
            entry.tracker->UpdatePosition(position);
    }

    KoVector3 GetPosFromNavTrackerMatrix(const Item& item) const override { return Of(&item).position; }
    KoVector3 GetPosition(const Item& item) const override { return Of(&item).position; }
    NavRacingLineTracker* GetNavTracker(const Item& item) const override { return Of(&item).tracker.get(); }
    bool IsActive(const Item& item) const override { return Of(&item).active; }
    Item* FindItemByTreeNameHash(uint32_t hash) const override
    {
        for (const Entry& entry : m_entries)
            if (entry.hash == hash)
                return reinterpret_cast<Item*>(const_cast<Entry*>(&entry));
        return nullptr;
    }
    uint32_t PlaceAllActiveItemsInArray(uint32_t hash, Item** items, uint32_t capacity) const override
    {
        uint32_t count = 0;
        for (const Entry& entry : m_entries)
            if (entry.hash == hash && entry.active && count < capacity)
                items[count++] = reinterpret_cast<Item*>(const_cast<Entry*>(&entry));
        return count;
    }

private:
    std::deque<Entry> m_entries; // stable addresses
};
