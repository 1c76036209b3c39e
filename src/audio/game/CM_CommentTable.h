#pragma once

#include <cstdint>
#include <span>

// One comment of the race commentary: its name hash, and how the comment
// manager rations it.
struct CM_CommentInfo {
    uint32_t m_Hash;
    uint8_t m_Priority;
    uint8_t m_Probability; // 255: always
    uint32_t m_MinRepeatTime; // ms
    bool m_bPause; // a pause after the line
};

// The name hash of "None": the record that ends the table.
inline constexpr uint32_t kCM_CommentTableEnd = 0xD3F77803u;

// Every comment the game triggers: the racer-independent comment of each
// kind, the lap comments, the race-start, field and activity comments, the
// track's introduction and each driver's own comments of the kinds the
// race's events ask for; ended by the "None" record.
extern const CM_CommentInfo* const CM_CommentTable;

// The drivers the announcer names, by voice name (as the vehicles' sound
// names give it): each has a comment of every driver kind.
extern const std::span<const char* const> CM_DriverVoices;
