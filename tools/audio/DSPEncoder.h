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
// A looping sample loops over the whole sound; its first frame predicts
// nothing, so it decodes the same at the start and after each loop whatever
// history the voice carries; the header carries the loop's predictor/scale.
std::vector<uint8_t> EncodeDSPADPCM(const std::vector<int16_t>& pcm, uint32_t sampleRate, bool loop);

// Decodes a file image's samples with the mixer's decoder (for checks).
std::vector<int16_t> DecodeDSPADPCM(const std::vector<uint8_t>& image);
