#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// What the tool's text formats (sound recipes, speech scripts) share: their
// errors, their numbers, reading them and writing what they make.
namespace script_text {

inline constexpr double kPi = 3.14159265358979323846;

// False, with "line N: reason" (`line` 0: the text as a whole).
bool Fail(std::string* error, int line, const std::string& reason);
// Reads exactly `count` finite numbers from the rest of the line.
bool Numbers(std::istringstream& in, double* values, int count);
// False, with the reason on standard error, when the file cannot be read.
bool ReadFile(const std::string& path, std::string* text);
// False, with the reason on standard error, when the file cannot be written.
bool WriteFile(const std::string& path, const void* data, size_t size);
// 16-bit mono PCM as a WAV file: the exit status (0 done, 1 failed, said).
int WriteMonoWav(const std::string& path, uint32_t rate, std::vector<int16_t> samples);

} // namespace script_text
