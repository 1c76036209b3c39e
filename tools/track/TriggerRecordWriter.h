#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Writes triggers and their events as the track editor file stores them
// (src/track/triggers/TriggerBase.h): the compact records of format versions 202 and
// later, or the older tools' object images. All big-endian.

struct TriggerEventSource {
    uint16_t type = 0;
    // The own fields in stored order: a flag is 0 or not, a word its bits.
    std::vector<uint32_t> fields;
    // An image record's stated length; 0 gives its own (12 bytes and the
    // fields, to a multiple of 4). An event of a code no class has is
    // written as a header of this length.
    uint16_t imageLength = 0;
};

struct TriggerSource {
    uint32_t flags = 0; // the shape in bits 0 to 2: 1 plane, 2 box, 3 cylinder, 4 sphere
    uint32_t nameHash = 0;
    std::array<float, 3> position{};
    // Plane: four vertices, then the normal. Box: minimum, maximum, world
    // minimum, world maximum. Cylinder: the end point. Sphere: none.
    std::vector<std::array<float, 3>> vectors;
    float radius = 0.0f; // cylinder and sphere
    std::vector<TriggerEventSource> events;
    bool forwards = false; // image only: the stored flags the reader replaces
    bool dontDeleteEvents = true;
};

// Appends the trigger's record and its events' records. False, with the
// reason in `error`, for a shape of another kind, the wrong number of
// vectors or fields, or (compact) an event of a code no class has.
bool WriteTriggerRecords(const TriggerSource& trigger, bool compact, std::vector<uint8_t>* out, std::string* error);

// The event a trigger attribute (name hash and value, as the logic data
// stores it) makes; false for an attribute that makes none.
bool EventOfAttribute(uint32_t nameHash, uint32_t value, TriggerEventSource* event);
