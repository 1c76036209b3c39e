#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_Object.h"
#include "audio/al0/XoAL0_SimpleList.h"

class XoAL0_Heap;

// A small engine model for engine sounds: throttle and game speed make a
// normalised vehicle speed (0 .. 1) that climbs through a table of gears,
// and from it an engine rpm. Inside a gear the rpm rises with speed;
// entering the next gear drops it by that gear's offset. Single precision,
// the same on every machine.
class XoAL2_EngineSim : public XoAL0_Object {
public:
    static constexpr int32_t kMaxGears = 8;

    struct Gear {
        float speedMin; // the gear's range of normalised speed
        float speedMax;
        float offset;   // jump of the engine value on entering the gear
        float slope;    // rise of the engine value per unit of speed
    };

    // A plain record (148 bytes).
    struct Config {
        Gear gears[kMaxGears];
        int32_t gearCount; // 0 .. 8 in use
        float rpmMin;      // rpm at the bottom and the top of the engine range
        float rpmMax;
        float gameAccelRate;  // divides the throttle's push
        float gameSpeedScale; // weight of the game speed in the drag
    };

    static const Config defaultEngineConfig;
    static const Config* getDefaultConfig() { return &defaultEngineConfig; }

    // Null, or a configuration without gears, stands for the default.
    explicit XoAL2_EngineSim(const Config* config);

    // One step of `elapsedMs`: speed, gear and rpm from the throttle (0 .. 1)
    // and the game's speed.
    void update(uint32_t elapsedMs, float gameSpeed, float throttle, float unused);
    // The first gear whose top lies above `speed` (clamped to 0 .. 1); the
    // last in use when none does.
    int32_t computeGear(float speed) const;
    // The gears of the table in use: a count from a file is held to 1 .. 8.
    int32_t GearsInUse() const;

    const Config* m_config;
    float m_speed = 0.0f; // normalised vehicle speed
    float m_rpmMin;      // the lowest and highest engine value the gears give
    float m_rpmMax;
    float m_rpm;
    float m_throttle = 0.0f;
};

// The engine configurations the event files describe, by name.
class ConfigManager : public XoAL0_Object {
public:
    static constexpr uint32_t kNameLength = 64; // characters kept, upper case

    struct Entry {
        XoAL2_EngineSim::Config config;
        char name[kNameLength + 1];
        uint32_t hash; // of the whole upper-cased name
    };

    // Appends `entry`; false without memory.
    bool Add(Entry* entry) { return m_list.Add(entry); }
    // The first configuration with that name hash, or null.
    const XoAL2_EngineSim::Config* Find(uint32_t hash) const;
    // Forgets every configuration (their memory goes with the audio heap).
    void Clear() { m_list.Clear(); }
    // Forgets the configurations living in `heap`, which is about to be cleared.
    void ForgetHeap(const XoAL0_Heap& heap);
    int32_t GetCount() const { return m_list.GetSize(); }

private:
    XoAL0_SimpleList<Entry> m_list;
};
