#pragma once

#include <cstdint>

// How an AI driver regards an object on the track. Every racing-line
// tracker carries one; item profiles fill theirs from their tables.

enum eNavObjectType : uint32_t {
    NAVOBJ_IGNORE = 0,
    NAVOBJ_DESTRUCTABLE_LIGHT = 1,
    NAVOBJ_PICKUP = 2,
    NAVOBJ_ZIPPER = 3,
    NAVOBJ_VEHICLE_TRAFFIC = 4,
    NAVOBJ_VEHICLE_RACER = 5,
    NAVOBJ_WEAPON = 6,
    NAVOBJ_DESTRUCTABLE_MEDIUM = 7,
    NAVOBJ_DESTRUCTABLE_HEAVY = 8,
    NAVOBJ_SOLID_OBJECT = 9,
};

// Bit groups of NavObjectInfo::m_uiFlags.
enum NavObjectInfoFlags : uint32_t {
    NAVOBJ_THREAT_NEGATIVE = 0x1, // drive round it
    NAVOBJ_THREAT_NEUTRAL = 0x2,  // not an obstacle
    NAVOBJ_THREAT_POSITIVE = 0x4, // drive through it
    NAVOBJ_THREAT_MASK = 0xF,
    NAVOBJ_PRIORITY_LOW = 0x10, // which objects survive a full instance pool
    NAVOBJ_PRIORITY_MEDIUM = 0x20,
    NAVOBJ_PRIORITY_HIGH = 0x40,
    NAVOBJ_PRIORITY_MASK = 0xF0,
    NAVOBJ_PROJECTION_NONE = 0x100, // how its future position is predicted
    NAVOBJ_PROJECTION_LINEAR = 0x200,
    NAVOBJ_PROJECTION_RACING_LINE = 0x400,
    NAVOBJ_PROJECTION_ANIMATION = 0x800,
    NAVOBJ_PROJECTION_MASK = 0xF00,
};

struct NavObjectInfo {
    // Type, radius, ignore distances, flags and search bias; the item-only
    // fields go back to their defaults.
    void Setup(eNavObjectType type, float radius, float ignoreBehindDist, float ignoreAheadDist, unsigned int flags,
               float searchBias)
    {
        m_eType = type;
        m_fRadius = radius;
        m_fIgnoreBehindDist = ignoreBehindDist;
        m_fIgnoreAheadDist = ignoreAheadDist;
        m_uiFlags = flags;
        m_fSearchBias = searchBias;
        m_bUseItemPosition = false;
        m_fActiveRange = 0.0f;
        m_fIgnoreChance = 0.0f;
    }

    eNavObjectType m_eType = NAVOBJ_IGNORE;
    float m_fRadius = 0.0f;           // metres
    float m_fIgnoreBehindDist = 0.0f; // lowest track distance from an AI racer at which it counts (negative: behind)
    float m_fIgnoreAheadDist = 0.0f;  // highest
    float m_fSearchBias = 0.0f;       // cost added to route-search steps that use it
    bool m_bUseItemPosition = false;  // counts only within m_fActiveRange of its tracker
    float m_fActiveRange = 0.0f;
    float m_fIgnoreChance = 0.0f; // weapons: probability that an AI racer ignores it
    unsigned int m_uiFlags = NAVOBJ_THREAT_NEUTRAL | NAVOBJ_PRIORITY_LOW | NAVOBJ_PROJECTION_NONE;
};
