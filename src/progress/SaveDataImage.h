#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SaveData;

// The stored form of the save data: the image the save-game storage keeps
// behind its own header, big-endian, with the layout fixed for good (no
// version, no checksum of its own):
//
//   0          4 profiles of 130,216 bytes     1,185,072  current profile (u32)
//   520,864    4 option sets of 60 bytes       1,185,076  4 bytes padding
//   521,104    4 progress sets of 50 bytes
//   521,304    27 ghost slots of 24,584 bytes
//
// Each record's fields are listed once, with their stored offsets, in
// SaveDataImage.cpp; the writer and the reader both walk those lists, so
// the in-memory structures never need the stored layout.
inline constexpr uint32_t kSaveImageSize = 1185080;

// Writes the image of `data` into `image` (kSaveImageSize bytes); padding
// is written zero.
void WriteSaveImage(const SaveData& data, uint8_t* image);

// Reads an image into `data`, checking each field as it goes: a current
// profile above 3 becomes 0; names are cut and terminated at 19
// characters; bools become 0 or 1, and so do achievement bytes (any other
// value is an award); ranks above 7 become 7; option enumerations, racers,
// laps, volumes and brightness out of range take their defaults; a ghost
// size above its clip means no ghost. Each field so normalised is
// described by a line in `normalised` when given, naming the value by the
// records that hold it ("m_Licence[2].m_MissionData[5].eBestRank"). False,
// with a log line and `data` unchanged, when `size` is not kSaveImageSize.
bool ReadSaveImage(const uint8_t* image, uint32_t size, SaveData& data,
                   std::vector<std::string>* normalised = nullptr);
