/*
 * Helpers for line-based text scripts: parse errors go back to the caller as text through Fail,
 * while file errors are printed on the spot and reported as false or as exit status 1.
 */
#include "ScriptText.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "WavFile.h"

namespace script_text {

bool Fail(std::string* error, int line, const std::string& reason)
{
    *error = line != 0 ? "line " + std::to_string(line) + ": " + reason : reason;
    return false;
}

bool Numbers(std::istringstream& in, double* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!(in >> values[i]) || !std::isfinite(values[i]))
            return false;
    // A word left over means the line held too much, so "1 2 3" fails for a count of 2 just as "1"
    // does.
    std::string rest;
    return !(in >> rest);
}

bool ReadFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kartaudio: cannot read %s\n", path.c_str());
        return false;
    }
    std::stringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream file(path, std::ios::binary);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed open leaves the stream in its failed state and the write then does nothing, so a
    // path that cannot be opened is caught here too.
    if (!file) {
        std::fprintf(stderr, "kartaudio: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int WriteMonoWav(const std::string& path, uint32_t rate, std::vector<int16_t> samples)
{
    WavData wav;
    wav.sampleRate = rate;
    wav.channels = 1;
    wav.samples = std::move(samples);
    const std::vector<uint8_t> image = WriteWavImage(wav);
    return WriteFile(path, image.data(), image.size()) ? 0 : 1;
}

} // namespace script_text
