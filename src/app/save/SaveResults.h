#pragma once

#include <cstdint>

#include "foundation/VornHash.h"

// The save system's result codes and commands: 32-bit name hashes that the
// save scripts compare and send (the scripts hold the same values).
enum : uint32_t {
    ERROR_OK = 0x5421cac8u,
    ERROR_STORAGE = 0xb99acedfu,         // storage failure, or a file missing where one is required
    ERROR_CORRUPT = 0x8cfd7167u,         // storage authentication or ECC failure, wrong size, failed checksum
    ERROR_FS_CORRUPT = 0xb3e58161u,      // the storage reports its file system corrupt
    ERROR_BUSY = 0x808e94cbu,            // storage busy or out of memory
    ERROR_NOT_ENOUGH_SPACE = 0xc6d55aa0u,
    ERROR_NOT_ENOUGH_INODES = 0xaff6c512u,
    ERROR_BANNER = 0xb2a28c6bu,          // banner missing or not the game's
    ERROR_NO_SAVE_FILES = 0xf03c5c6cu,   // neither file exists, and there is room for both
    ERROR_HEADER_SIZE = 0xde2fc0b3u,     // the header checks' own codes, reported as ERROR_CORRUPT,
    ERROR_HEADER_VERSION = 0xa3a93174u,  // but for a version newer than the game's: said as such
    ERROR_HEADER_CHECKSUM = 0xcbb1ea4eu,
    ERROR_NO_DEVICE = 0xfbae730fu,       // no save device: save, create, delete, repair
    ERROR_NO_DEVICE_LOAD = 0x55fb17acu,
    ERROR_NOT_CURRENT = 0x9ae49228u,     // the save is not the current one
    ERROR_DEVICE_DROPPED = 0xff8d5d96u,  // the scripts dropped the device
    ERROR_DEVICE_REMOVED_SAVE = 0x09eaa31cu,
    ERROR_DEVICE_REMOVED_LOAD = 0x93d2a880u,
};

inline constexpr uint32_t MC_CMD_CREATE_FILE = Hash("MC_CMD_CREATE_FILE");
inline constexpr uint32_t MC_CMD_SAVE_FILE = Hash("MC_CMD_SAVE_FILE");
inline constexpr uint32_t MC_CMD_LOAD_FILE = Hash("MC_CMD_LOAD_FILE");
inline constexpr uint32_t MC_CMD_DELETE_FILE = Hash("MC_CMD_DELETE_FILE");
inline constexpr uint32_t MC_CMD_DELETE_FREE_UP_SPACE = Hash("MC_CMD_DELETE_FREE_UP_SPACE");
inline constexpr uint32_t MC_CMD_FILE_TIME_CHECK = Hash("MC_CMD_FILE_TIME_CHECK");
inline constexpr uint32_t MC_CMD_REPAIR_FILE = Hash("MC_CMD_REPAIR_FILE");
inline constexpr uint32_t MC_CMD_FORMAT_CARD = Hash("MC_CMD_FORMAT_CARD");
inline constexpr uint32_t MC_CMD_SIGNIN = Hash("MC_CMD_SIGNIN");
inline constexpr uint32_t MC_CMD_RECHECK_SIGNIN = Hash("MC_CMD_RECHECK_SIGNIN");
inline constexpr uint32_t MC_CMD_MEDIA_CHECK_LOAD = Hash("MC_CMD_MEDIA_CHECK_LOAD");
inline constexpr uint32_t MC_CMD_MEDIA_CHECK_SAVE = Hash("MC_CMD_MEDIA_CHECK_SAVE");
inline constexpr uint32_t MC_CMD_FORCE_MEDIA_CHECK = Hash("MC_CMD_FORCE_MEDIA_CHECK");
// The scripts know these two by value only.
inline constexpr uint32_t MC_CMD_CHECK_SAVE_FILES = 0x5e216227u;
inline constexpr uint32_t MC_CMD_DROP_DEVICE = 0x57a36cb2u;

// What a result code means, in words, for the lines that report it.
const char* SaveResultWords(uint32_t code);

// What a command that failed did not do, in words ending ": ", to go before
// its result's words ("not saved: "); "" for a command whose result says it
// all (the check of the stored files).
const char* SaveCommandOutcome(uint32_t command);
