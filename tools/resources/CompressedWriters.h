#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The zlib-based formats.

// A zipped file: one zlib stream of a 4-byte big-endian length and the data.
std::vector<uint8_t> WriteZippedFile(const std::vector<uint8_t>& data);

// A compressed UI package (".stz"): the six files in package order (common
// data, relocation, graphics, then the language ones); an empty file is
// absent. See src/resources/formats/VornToolCompressedPackage.h.
std::vector<uint8_t> WriteCompressedPackage(const std::array<std::vector<uint8_t>, 6>& files);

// The data of a zipped file; false when the stream or its stored length does
// not hold.
bool ReadZippedFile(const std::vector<uint8_t>& zipped, std::vector<uint8_t>* data);

// One zlib stream of `data`.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data);
