/*
 * Reads and writes 16-bit PCM WAV images in memory and averages stereo down to one channel.
 * ReadWav loads a whole file and hands its bytes to ParseWav, which walks the chunks until it
 * reaches the sample data; WriteWavImage goes the other way, behind a fixed 44-byte header. Values
 * are put together and split by shifts, so the results do not depend on the host's byte order.
 */
#include "WavFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t Load32LE(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t Load16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32LE(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16LE(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

bool Fail(std::string* error, const char* why)
{
    *error = why;
    return false;
}

} // namespace

bool ParseWav(const uint8_t* bytes, size_t size, WavData* out, std::string* error)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF/WAVE file");
    bool haveFormat = false;
    uint16_t bits = 0;
    // Filled locally and moved to the caller on success, so a failed parse leaves *out as it was.
    WavData wav;
    // A last chunk of odd length may lack its padding byte, leaving `at` one
    // past the end.
    for (size_t at = 12; at <= size && size - at >= 8;) {
        const uint8_t* chunk = bytes + at;
        const uint32_t length = Load32LE(chunk + 4);
        // Compared by subtraction, as at + 8 + length could wrap where size_t has 32 bits; the
        // loop condition has made sure that size - at is at least 8.
        if (length > size - at - 8)
            return Fail(error, "a chunk runs past the end of the file");
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16)
                return Fail(error, "the format chunk is too short");
            if (Load16LE(body) != 1)
                return Fail(error, "only uncompressed PCM is read");
            wav.channels = Load16LE(body + 2);
            wav.sampleRate = Load32LE(body + 4);
            bits = Load16LE(body + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return Fail(error, "the data comes before its format");
            if (bits != 16 || (wav.channels != 1 && wav.channels != 2) || wav.sampleRate == 0)
                return Fail(error, "only 16-bit mono or stereo with a sample rate is read");
            // Whole frames only: a stereo chunk of 7 bytes has 3 samples, which make 1 frame, so 2
            // samples are kept.
            const size_t count = length / 2 / wav.channels * wav.channels;
            wav.samples.resize(count);
            for (size_t i = 0; i < count; ++i)
                wav.samples[i] = static_cast<int16_t>(Load16LE(body + 2 * i));
            *out = std::move(wav);
            return true;
        }
        // The length field leaves out the byte that pads an odd chunk: a length of 5 moves on by
        // 14.
        at += 8 + length + (length & 1);
    }
    return Fail(error, "no data chunk");
}

bool ReadWav(const std::string& path, WavData* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(error, "cannot be opened");
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file arrives as size 0, which ParseWav turns down before it reads through the
    // pointer.
    return ParseWav(bytes.data(), bytes.size(), out, error);
}

std::vector<uint8_t> WriteWavImage(const WavData& wav)
{
    const auto dataBytes = static_cast<uint32_t>(wav.samples.size() * 2);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF length leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36.
    Put32LE(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32LE(out, 16);
    Put16LE(out, 1);
    Put16LE(out, wav.channels);
    Put32LE(out, wav.sampleRate);
    Put32LE(out, wav.sampleRate * wav.channels * 2);
    Put16LE(out, static_cast<uint16_t>(wav.channels * 2));
    Put16LE(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32LE(out, dataBytes);
    for (int16_t s : wav.samples)
        Put16LE(out, static_cast<uint16_t>(s));
    return out;
}

std::vector<int16_t> MonoSamples(const WavData& wav)
{
    if (wav.channels != 2)
        return wav.samples;
    std::vector<int16_t> mono(wav.samples.size() / 2);
    // Added in 32 bits because two samples can sum beyond 16; the division rounds toward zero, so
    // -3 and 0 give -1.
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<int16_t>((int32_t{wav.samples[2 * i]} + wav.samples[2 * i + 1]) / 2);
    return mono;
}
