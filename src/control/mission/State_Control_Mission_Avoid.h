#pragma once

#include <cstdint>
#include <memory>

#include "control/mission/State_Control_Mission_Base.h"

// A mission driver among items to keep clear of: it keeps the mission's
// items in order along the track and counts those just ahead. It drives
// as the AI driver does.
class State_Control_Mission_Avoid : public State_Control_Mission_Base {
public:
    struct ItemInfo {
        Item* pItem = nullptr;
        float fTrackDist = 0.0f;
    };
    static constexpr uint32_t kMaxAvoid = 128;
    // Items strictly between these distances ahead count as close.
    static constexpr float kCloseMin = 10.0f;
    static constexpr float kCloseMax = 300.0f;

    State_Control_Mission_Avoid();

    void OnEnter() override;
    void OnUpdate() override;

    std::unique_ptr<ItemInfo[]> m_aAvoid; // kMaxAvoid, sorted by track distance
    uint32_t m_uNumToAvoid = 0;
    uint32_t m_uItemToAvoid = kMissionTargetHash;
    uint32_t m_uNumClose = 0; // close items at the last update

private:
    // Sorts the entries by track distance, counts the close ones and marks
    // them for the developer.
    void SortAndCountClose();
};
