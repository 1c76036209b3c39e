#pragma once

#include <cstdint>

#include "foundation/maths/KoVector2.h"

// One running statistic of the race host's debug statistics: a value that
// events add to and the logic step updates, with a colour and a short name
// for the debug display. The frame updates and the adds act only while it
// is enabled.
class HostStat {
public:
    static constexpr uint32_t kNameSize = 16;
    // The debug display's text cells, in pixels.
    static constexpr int kCellPixels = 16;

    HostStat(float value, uint32_t colour, const char* name);
    virtual ~HostStat() = default;
    HostStat(const HostStat&) = delete;
    HostStat& operator=(const HostStat&) = delete;

    virtual void AddValue(float v);
    virtual void SetValue(float v);
    virtual void Reset();
    // Once per logic step, `dt` seconds.
    virtual void UpdateFrame(float dt);
    // Every 20 seconds of racing.
    virtual void UpdateInterval(float dt);
    // Draws "<name>: <value>" ending at the pixel column of `position`; the
    // room the line took.
    virtual KoVector2 Render(const KoVector2& position);

    // The name, cut to fit its 16 bytes.
    void SetName(const char* name);

    float m_fValue;
    float m_fDefaultValue;
    bool m_bEnabled = true;
    uint32_t m_uiCol; // red in the low byte, then green, blue, alpha
    char m_name[kNameSize] = {};
};

// A heat: what is added stays within [0, m_fMax] and cools by
// m_fCooldownSpeed a second.
class HostStatHeat : public HostStat {
public:
    // No cap in practice: the per-racer heats get theirs at initialisation.
    static constexpr float kUncapped = 3.4028235e37f;

    HostStatHeat(float value, uint32_t colour, const char* name, float cooldownSpeed, float max = kUncapped);

    void AddValue(float v) override;
    void UpdateFrame(float dt) override;

    float m_fCooldownSpeed;
    float m_fMax;
};

// A frequency: the adds a second over the time kept. Past m_fMaxTime (with
// m_bFixedTimeReset) the total is scaled down to m_fResetTime's worth, so
// the rate follows the recent past rather than the whole race.
class HostStatFrequency : public HostStat {
public:
    HostStatFrequency(float value, uint32_t colour, const char* name, bool fixedTimeReset, float maxTime,
                      float resetTime);

    void AddValue(float v) override;
    void Reset() override;
    void UpdateFrame(float dt) override;

    float m_fValueTotal = 0.0f;
    float m_fTotalTime = 0.0f; // seconds
    bool m_bFixedTimeReset;
    float m_fMaxTime;   // seconds
    float m_fResetTime; // seconds
};
