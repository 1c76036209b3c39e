#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "TriggerRecordWriter.h"
#include "ViffFileWriter.h"

// Writes the track editor file (src/track/circuit/EditorFile.h draws its layout) in
// any of its versions: 100 and 101 (no triggers), 102 and 103 (planes and
// boxes of one checkpoint each), 201 (image records), 202 (64-byte
// locators, compact records) and the latest, 203.

struct EditorCameraSource {
    uint32_t nameHash = 0;
    std::array<float, 3> offset{};
    float fov = 60.0f;
    float nearPlane = 1.0f; // not stored in version 100
    float farPlane = 1000000.0f;
    float radius = 0.0f;
    uint32_t flags = 0;
};

struct EditorFileSource {
    uint16_t version = 203;
    uint16_t nextLocatorSuffix = 0;
    std::vector<EditorCameraSource> cameras;
    std::vector<LogicLocatorSource> locators; // version 202 stores no health, multipliers or speed
    // Versions 102 and 103 store a plane (its four vertices, then the
    // normal) or a box (corners A and B are its world minimum and maximum
    // vectors) and the score of its one checkpoint event.
    std::vector<TriggerSource> triggers;
    // Header counts that differ from the records written (0xFFFFFFFF: the
    // records' own count), for files that lie about their contents.
    uint32_t statedCameras = 0xFFFFFFFFu, statedLocators = 0xFFFFFFFFu, statedTriggers = 0xFFFFFFFFu;
};

// False, with the reason in `error`, for counts past 16 bits, triggers in a
// version that holds none, or triggers the version's records cannot hold.
bool WriteEditorFile(const EditorFileSource& source, std::vector<uint8_t>* out, std::string* error);

// An editor description (TRACK_FORMAT.md, "Track editor files") to the
// file; false, with "line N: ..." in `error`, on a description it refuses.
bool BuildEditorFile(const std::string& description, std::vector<uint8_t>* out, std::string* error);
