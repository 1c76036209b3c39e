/*
 * Puts save results and commands into words for the lines that report a failure.
 * SaveCommandOutcome gives what was not done and SaveResultWords gives why, so a caller can print
 * the two one after the other. Both return string literals, which nobody frees, and a value they
 * don't know gets a fallback text, not null.
 */
#include "app/save/SaveResults.h"

namespace {

struct ResultWords {
    uint32_t code;
    const char* words;
};

// Searched by code from the top, so the order of rows doesn't matter while the codes differ. A new
// result code needs a row here, or it is reported as unknown.
constexpr ResultWords kWords[] = {
    {ERROR_OK, "done"},
    {ERROR_STORAGE, "the storage failed, or a save file is missing"},
    {ERROR_CORRUPT, "a save file is damaged: its size or a checksum is wrong"},
    {ERROR_FS_CORRUPT, "the storage reports its file system damaged"},
    {ERROR_BUSY, "the storage is busy, or there is no memory for the save"},
    {ERROR_NOT_ENOUGH_SPACE, "not enough free space on the storage"},
    {ERROR_NOT_ENOUGH_INODES, "not enough free files on the storage"},
    {ERROR_BANNER, "the save's banner is missing or not the game's"},
    {ERROR_NO_SAVE_FILES, "no save yet, and room for one"},
    {ERROR_HEADER_SIZE, "the save file's header gives the wrong size"},
    {ERROR_HEADER_VERSION, "the save was made by a newer version of the game"},
    {ERROR_HEADER_CHECKSUM, "the save file's checksum does not match"},
    {ERROR_NO_DEVICE, "no save device to save to"},
    {ERROR_NO_DEVICE_LOAD, "no save device to load from"},
    {ERROR_NOT_CURRENT, "the save is not the current one"},
    {ERROR_DEVICE_DROPPED, "the save device was let go"},
    {ERROR_DEVICE_REMOVED_SAVE, "the save device was removed while saving"},
    {ERROR_DEVICE_REMOVED_LOAD, "the save device was removed while loading"},
};

} // namespace

const char* SaveResultWords(uint32_t code)
{
    for (const ResultWords& row : kWords)
        if (row.code == code)
            return row.words;
    return "an unknown result";
}

const char* SaveCommandOutcome(uint32_t command)
{
    // A failed MC_CMD_SAVE_FILE with ERROR_NOT_ENOUGH_SPACE reads "not saved: not enough free
    // space on the storage".
    switch (command) {
    case MC_CMD_LOAD_FILE:
        return "not loaded: ";
    case MC_CMD_SAVE_FILE:
        return "not saved: ";
    case MC_CMD_CREATE_FILE:
        return "not made: ";
    case MC_CMD_DELETE_FILE:
    case MC_CMD_DELETE_FREE_UP_SPACE:
        return "not deleted: ";
    case MC_CMD_REPAIR_FILE:
        return "its banner not written again: ";
    default:
        return "";
    }
}
