#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The game's own check of one kind of chunk: null when the game takes the
// relocated payload, else why it refuses it. It may rewrite the payload.
using GameChunkCheck = const char* (*)(char* payload, uint32_t size);

// Links a chunked data file, zipped or not, as the game's loader links it:
// its blocks and relocation lists checked, then every chunk of kind
// `chunkId` relocated into game memory and put through `check`. False,
// with the reason in `reason`, when the game refuses the file or one of
// those chunks. A program that calls it routes global new to the game's
// heaps, as the game does.
bool CheckAsTheGameLoads(const std::vector<uint8_t>& stored, uint32_t chunkId, GameChunkCheck check,
                         std::string* reason);
