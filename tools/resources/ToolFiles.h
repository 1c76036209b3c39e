#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// File access shared by the command-line tools.

// The whole file; false when it cannot be read.
bool ReadToolFile(const std::string& path, std::vector<uint8_t>* out);

// Writes `data`, zipped first when the name ends in ".zif" or ".zig" (as
// the disc keeps track files and their graphics); false when it cannot be
// written.
bool WriteDataFile(const std::string& path, const std::vector<uint8_t>& data);

// Calls `visit` with each chunk of a chunked data file as stored, zipped or
// not (a file that does not start with a chunk header is taken for a zipped
// one), in file order: the chunk's id and its payload, big-endian as stored.
// False, with the reason in `error`, when the file is neither, a block does
// not fit it, or `visit` returns false (having set `error`).
bool ForEachChunk(const std::vector<uint8_t>& stored,
                  const std::function<bool(uint32_t id, const uint8_t* payload, uint32_t size, std::string* error)>& visit,
                  std::string* error);
