#pragma once

#include <cstdint>

#include "resources/setup/TrackSetup.h"

// One named preset of a post-effect controller: what the circuit copies in
// from the track set-up and the controller blends by the waypoints' levels.
template <typename Parameters>
struct PostEffectAttributeDefinition {
    static constexpr uint32_t kNameSize = 32;
    char m_name[kNameSize] = {};
    uint32_t m_nameHash = 0; // hash of the preset's full name
    float m_fInterpolationTime = 0.0f;
    Parameters m_data;
};

// A controller's preset table, shared by every view: the definitions, how
// many it holds and how many are in use. The circuit empties and refills it
// at each race set-up. A list without definitions stands for no controller.
template <typename Parameters>
struct PostEffectDefinitionList {
    PostEffectAttributeDefinition<Parameters>* m_pDefinitions = nullptr;
    uint32_t m_uCapacity = 0;
    uint32_t* m_pNumDefinitions = nullptr;

    bool IsPresent() const { return m_pDefinitions != nullptr && m_pNumDefinitions != nullptr; }
};
