#pragma once

#include <cstdint>
#include <cstring>

#include "track/triggers/TriggerEvent.h"

// How an attribute's 32-bit value is written by the track tools and read
// into its event.
enum class TriggerAttributeValue : uint8_t {
    kUnused,   // the event takes nothing from it
    kFlag,     // 0 or not
    kInteger,  // signed
    kNameHash, // the name hash of a name
    kFloat,    // the float's bits
};

// The attributes of the logic data's trigger planes: the attribute's name
// hash selects the event made and the own field (by index) its value fills.
// The game reads the hashes; the track tools write attributes by name. Two
// keys are not the hashes of the names the tools give them.
struct TriggerAttributeKey {
    uint32_t m_hash;
    const char* m_name;
    bool m_bHashOfName; // m_hash is the name hash of m_name
    uint16_t m_eventType;
    uint8_t m_field;
    TriggerAttributeValue m_value;
};

inline constexpr TriggerAttributeKey kTriggerAttributeKeys[] = {
    {0x0C26EF6C, "Respawn", true, TriggerEventRespawn::kType, 0, TriggerAttributeValue::kFlag},
    {0x45A134CB, "MissionEnd", false, TriggerEventMissionEnd::kType, 0, TriggerAttributeValue::kUnused},
    {0x70464A8E, "MissionStart", false, TriggerEventMissionStart::kType, 0, TriggerAttributeValue::kUnused},
    {0xDEFCAB46, "TrackEventStart", true, TriggerEventTrackStart::kType, 0, TriggerAttributeValue::kUnused},
    {0x88FE82AF, "TrackEventStop", true, TriggerEventTrackStop::kType, 0, TriggerAttributeValue::kUnused},
    // The score; the time stays 0.
    {0x68982E18, "Checkpoint", true, TriggerEventCheckpoint::kType, 1, TriggerAttributeValue::kInteger},
    {0x3CADB8AC, "AtmosphereEffect", true, TriggerEventAtmosphereEffect::kType, 0, TriggerAttributeValue::kNameHash},
    {0x4106A54D, "AtmosphereEffectScale", true, TriggerEventAtmosphereEffectScale::kType, 0,
     TriggerAttributeValue::kFloat},
    {0x65A546C6, "DoubleGravity", true, TriggerEventDoubleGravity::kType, 0, TriggerAttributeValue::kFlag},
    {0x565C12EA, "DisableAirSteering", true, TriggerEventDisableAirSteering::kType, 0, TriggerAttributeValue::kFlag},
    {0xE41F17AD, "UpsidedownInsanity", true, TriggerEventUpsidedownInsanity::kType, 0, TriggerAttributeValue::kFlag},
    {0x0E1A1395, "SpaceWarp", true, TriggerEventSpaceWarp::kType, 0, TriggerAttributeValue::kFlag},
    {0x65BB7E98, "StickyTrack", true, TriggerEventStickyTrack::kType, 0, TriggerAttributeValue::kFlag},
    {0x34499898, "TriggerItem", true, TriggerEventTriggerItem::kType, 0, TriggerAttributeValue::kNameHash},
    {0xC13280B9, "FogZoneName", true, TriggerEventFogZoneName::kType, 0, TriggerAttributeValue::kNameHash},
    {0xC2D0D786, "BloomName", true, TriggerEventBloomName::kType, 0, TriggerAttributeValue::kNameHash},
    {0xF9391620, "ExposureName", true, TriggerEventExposureName::kType, 0, TriggerAttributeValue::kNameHash},
};

// The key of an attribute's name hash, or null: such an attribute makes no
// event.
inline const TriggerAttributeKey* FindTriggerAttributeKey(uint32_t hash)
{
    for (const TriggerAttributeKey& key : kTriggerAttributeKeys)
        if (key.m_hash == hash)
            return &key;
    return nullptr;
}

// The key the tools write for `name`, or null.
inline const TriggerAttributeKey* FindTriggerAttributeKeyByName(const char* name)
{
    for (const TriggerAttributeKey& key : kTriggerAttributeKeys)
        if (std::strcmp(key.m_name, name) == 0)
            return &key;
    return nullptr;
}
