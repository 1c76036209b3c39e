/*
 * Converts the header between its stored bytes and a host struct field by field at fixed offsets,
 * so struct padding and host byte order don't matter. The two functions mirror each other: an
 * offset changed in one must change in the other.
 */
#include "platform/audio/DSPADPCM.h"

#include <cstring>

#include "platform/BigEndianBytes.h"

using host_bytes::Load16;
using host_bytes::Load32;
using host_bytes::Store16;
using host_bytes::Store32;

DSPADPCMHeader DSPLoadHeader(const uint8_t* p)
{
    // Values come back as stored, with no check of format or addresses; bytes from 74 on are not
    // read.
    DSPADPCMHeader h{};
    h.num_samples = Load32(p + 0);
    h.num_adpcm_nibbles = Load32(p + 4);
    h.sample_rate = Load32(p + 8);
    h.loop_flag = Load16(p + 12);
    h.format = Load16(p + 14);
    h.sa = Load32(p + 16);
    h.ea = Load32(p + 20);
    h.ca = Load32(p + 24);
    // The cast restores the sign: a stored 0xF800 becomes -2048, or -1.0 in 4.11 fixed point.
    for (int i = 0; i < 16; ++i)
        h.coef[i] = static_cast<int16_t>(Load16(p + 28 + 2 * i));
    h.gain = Load16(p + 60);
    h.ps = Load16(p + 62);
    h.yn1 = static_cast<int16_t>(Load16(p + 64));
    h.yn2 = static_cast<int16_t>(Load16(p + 66));
    h.lps = Load16(p + 68);
    h.lyn1 = static_cast<int16_t>(Load16(p + 70));
    h.lyn2 = static_cast<int16_t>(Load16(p + 72));
    return h;
}

void DSPStoreHeader(const DSPADPCMHeader& h, uint8_t* p)
{
    // Zeroes the pad, bytes 74 to 95, which no store below reaches.
    std::memset(p, 0, kDSPHeaderSize);
    Store32(p + 0, h.num_samples);
    Store32(p + 4, h.num_adpcm_nibbles);
    Store32(p + 8, h.sample_rate);
    Store16(p + 12, h.loop_flag);
    Store16(p + 14, h.format);
    Store32(p + 16, h.sa);
    Store32(p + 20, h.ea);
    Store32(p + 24, h.ca);
    for (int i = 0; i < 16; ++i)
        Store16(p + 28 + 2 * i, static_cast<uint16_t>(h.coef[i]));
    Store16(p + 60, h.gain);
    Store16(p + 62, h.ps);
    Store16(p + 64, static_cast<uint16_t>(h.yn1));
    Store16(p + 66, static_cast<uint16_t>(h.yn2));
    Store16(p + 68, h.lps);
    Store16(p + 70, static_cast<uint16_t>(h.lyn1));
    Store16(p + 72, static_cast<uint16_t>(h.lyn2));
}
