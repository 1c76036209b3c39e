#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes script packages (".sbn"): compiled-script images under their script
// names, in the stored form the game's script registry reads
// (scripthost/VrnScriptPackage.h): header, records, names, then the images.
class VrnScriptPackageWriter {
public:
    struct Script {
        std::string name; // registered under its name hash
        std::vector<uint8_t> image;
    };

    std::string packageName;
    std::vector<Script> scripts; // in record order

    std::vector<uint8_t> Write() const;
};
