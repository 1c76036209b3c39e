#pragma once

#include <cstdint>
#include <vector>

// The sample encoder: 16-bit mono PCM to a DSP-ADPCM file image (the 96-byte
// header of platform/audio/DSPADPCM.h and the data, padded to a multiple of 32
// bytes, as the disc stores it).
//
// Eight predictor pairs are fitted to the sound (least squares on groups of
// frames that predict alike), then each frame takes the pair and scale whose
// encoding, decoded by the mixer's own decoder, comes closest to the input.
// A looping sample loops over the whole sound. Its first frame is heard from
// no history at the start and from the end's history after each loop, so
// its code is the one whose errors under both histories add up least; the
// header carries the loop's predictor/scale and the end's history.
std::vector<uint8_t> EncodeDSPADPCM(const std::vector<int16_t>& pcm, uint32_t sampleRate, bool loop);

// Decodes a file image's samples with the mixer's decoder (for checks);
// `rounds` times round, keeping the history across the loop as the game's
// voices do.
std::vector<int16_t> DecodeDSPADPCM(const std::vector<uint8_t>& image, int rounds = 1);
