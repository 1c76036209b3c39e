/*
 * Integrates a normalised speed from throttle and game speed, picks a gear from it and maps the
 * summed gear contributions to an rpm. The constructor walks the same gear table once to find the
 * lowest and highest engine value, which update needs to normalise its own sum. ConfigManager
 * looks configurations up by name hash and drops those that lie in a given heap.
 */
#include "audio/al2/vehicle/XoAL2_EngineSim.h"

#include <limits>

#include "audio/al0/XoAL0_Heap.h"
#include "audio/al0/XoAL0_Misc.h"

// Eight gears of 16 bytes make 128, and the count with four floats adds 20.
static_assert(sizeof(XoAL2_EngineSim::Config) == 148);

// Five gears, each slope 1 / its top speed.
const XoAL2_EngineSim::Config XoAL2_EngineSim::defaultEngineConfig = {
    {
        {0.0f, 0.25f, 0.0f, 4.0f},
        {0.25f, 0.40625f, -0.4f, 2.4615386f},
        {0.40625f, 0.59375f, -0.3f, 1.6842105f},
        {0.59375f, 0.78125f, -0.21333331f, 1.28f},
        {0.78125f, 1.0f, -0.2f, 1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    },
    5,
    1000.0f,
    10000.0f,
    4.0f,
    0.5f,
};

// The configuration is kept by pointer, so it must outlive the simulation. The range starts
// inverted so that the first widen call replaces both ends.
XoAL2_EngineSim::XoAL2_EngineSim(const Config* config)
    : m_config(config != nullptr && config->gearCount != 0 ? config : &defaultEngineConfig),
      m_rpmMin(std::numeric_limits<float>::max()), m_rpmMax(-std::numeric_limits<float>::max()),
      m_rpm(m_config->rpmMin)
{
    float value = 0.0f;
    const auto widen = [this](float v) {
        m_rpmMin = Xo_min(m_rpmMin, v);
        m_rpmMax = Xo_max(m_rpmMax, v);
    };
    // Both ends of each gear are tested, as an offset can lower the value. The default table runs
    // 0 to 1.0, drops to 0.6, and peaks near 1.046 in the fifth gear.
    for (int32_t i = 0; i < GearsInUse(); ++i) {
        const Gear& gear = m_config->gears[i];
        value += gear.offset;
        widen(value);
        value += gear.slope * (gear.speedMax - gear.speedMin);
        widen(value);
    }
}

int32_t XoAL2_EngineSim::GearsInUse() const
{
    return m_config->gearCount < kMaxGears ? (m_config->gearCount > 0 ? m_config->gearCount : 1) : kMaxGears;
}

int32_t XoAL2_EngineSim::computeGear(float speed) const
{
    const float clamped = Xo_clamp(speed, 0.0f, 1.0f);
    const int32_t count = GearsInUse();
    // The comparison is strict, so a speed exactly on a boundary belongs to the next gear: 0.25
    // gives index 1 in the default table.
    for (int32_t i = 0; i < count; ++i)
        if (m_config->gears[i].speedMax > clamped)
            return i;
    return count - 1;
}

void XoAL2_EngineSim::update(uint32_t elapsedMs, float gameSpeed, float throttle, float /*unused*/)
{
    const Config& c = *m_config;
    const auto dt = static_cast<float>(elapsedMs);
    const float push = 1024.0f * c.gameAccelRate;
    // This divides the speed, so a higher game speed weakens the slowdown. With the default scale
    // it is 1 at rest and 513 at game speed 1.
    const float drag = 1.0f + 1024.0f * c.gameSpeedScale * gameSpeed * gameSpeed;
    // One midpoint step of a first-order lag.
    const float estimate = throttle / push - Xo_fabsf(m_speed) / drag;
    const float midpoint = m_speed + 0.5f * estimate * dt;
    const float accel = throttle / push - Xo_fabsf(midpoint) / drag;
    m_speed = Xo_clamp(m_speed + accel * dt, 0.0f, 1.0f);

    const int32_t gear = computeGear(m_speed);
    float value = 0.0f;
    // Lower gears count in full, the current one up to m_speed. With the defaults the rpm falls
    // from about 9606 just below speed 0.25 to about 6163 at 0.25.
    for (int32_t i = 0; i < gear; ++i)
        value += c.gears[i].offset + c.gears[i].slope * (c.gears[i].speedMax - c.gears[i].speedMin);
    value += c.gears[gear].offset + c.gears[gear].slope * (m_speed - c.gears[gear].speedMin);
    const float t = Xo_clamp((value - m_rpmMin) / (m_rpmMax - m_rpmMin), 0.0f, 1.0f);
    m_rpm = Xo_clamp(c.rpmMin + t * (c.rpmMax - c.rpmMin), c.rpmMin, c.rpmMax);
    m_throttle = throttle;
}

const XoAL2_EngineSim::Config* ConfigManager::Find(uint32_t hash) const
{
    for (const Entry* entry : m_list)
        if (entry->hash == hash)
            return &entry->config;
    return nullptr;
}

void ConfigManager::ForgetHeap(const XoAL0_Heap& heap)
{
    // Each removal is followed by a fresh scan, so the list is not changed while it is being
    // iterated.
    for (;;) {
        const Entry* doomed = nullptr;
        for (const Entry* entry : m_list)
            if (heap.Contains(entry))
                doomed = entry;
        if (doomed == nullptr)
            return;
        m_list.Remove(doomed);
    }
}
