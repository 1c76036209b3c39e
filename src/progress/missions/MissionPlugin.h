#pragma once

#include <cstddef>
#include <cstdint>

#include "progress/missions/MissionPluginType.h"

// A mission kind's state: added by its rule's start-up function, it runs its
// own state machine each step, reads the mission messages, scores and
// drives its part of the HUD. The base keeps, per racer slot (0-7), the HUD
// elements the plugin wants started when the racer's view shows.
class MissionPlugin {
public:
    static constexpr uint32_t kNumRacers = 8;
    static constexpr uint32_t kMaxHudElements = 16;

    struct sHudElements {
        uint32_t hash_hud_object = 0; // a HUD element of the "hud" script
        bool start_enabled = false;
    };

    MissionPlugin() = default;
    virtual ~MissionPlugin() = default;
    MissionPlugin(const MissionPlugin&) = delete;
    MissionPlugin& operator=(const MissionPlugin&) = delete;

    // Once per logic step, after the rules' run-time functions.
    virtual void UpdateState() = 0;
    // With the mission's reset.
    virtual void ResetState() = 0;
    // Right after construction.
    virtual void InitState() = 0;
    // Before deletion.
    virtual void DestructState() = 0;
    virtual void DebugRender(int column, int row) = 0;
    // Asks for the HUD elements of racer slot `racer`.
    virtual void RequestHUD(int) {}
    virtual void UpdateHUD(int) {}
    virtual void OnStartHud() {}
    virtual void DeactivateBoss() {}
    virtual void SetupHudControllerObjects(int) {}

    // Appends an element to the racer's list; ignored for a slot of 8 or
    // more or a full list.
    void RequestHudElement(uint32_t hash, uint32_t racer, bool startEnabled);
    // The four elements every mission HUD shows.
    void RequestCommonHud(int racer);
    // Appends each of `hashes` in order, all starting enabled.
    template <size_t N>
    void RequestHudElements(int racer, const uint32_t (&hashes)[N])
    {
        for (uint32_t hash : hashes)
            RequestHudElement(hash, static_cast<uint32_t>(racer), true);
    }
    // RequestHUD for every active racer.
    void RequestAllHudElements();
    // Starts the racer's elements in order.
    void SetupHud(int racer);
    // Whether racer slot 0 asked for the element.
    bool IsHudElementRequired(uint32_t hash) const;

    MissionPlugin_Type GetType() const { return eType; }
    uint32_t GetNumHudElements(uint32_t racer) const { return racer < kNumRacers ? m_uNumHudElements[racer] : 0; }
    const sHudElements& GetHudElement(uint32_t racer, uint32_t index) const { return m_sHudElements[racer][index]; }

protected:
    MissionPlugin_Type eType = eNumMissionPluginTypes; // set by the kind

private:
    uint32_t m_uNumHudElements[kNumRacers] = {};
    sHudElements m_sHudElements[kNumRacers][kMaxHudElements] = {};
};
