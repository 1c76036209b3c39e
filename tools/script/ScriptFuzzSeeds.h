#pragma once

#include <cstdint>
#include <vector>

// Every image and package that the writers make can seed the script fuzzers:
// when the environment names a folder in KART_SCRIPT_SEEDS, each one written
// is also saved there as image-<hash> or package-<hash>, so that running the
// tests and the sample-disc build collects them all.
void SaveScriptFuzzSeed(const char* kind, const std::vector<uint8_t>& bytes);
