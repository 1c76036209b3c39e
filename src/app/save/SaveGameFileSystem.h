#pragma once

#include <cstdint>

#include "app/save/SaveGameFileSystemCommon.h"
#include "app/save/cAsyncSaveOp.h"
#include "platform/nand/NAND.h"

// The save system on the console's internal storage: "savedata.bin" (the
// save image) and "banner.bin" in the game's home directory. Each storage
// state runs as sub-states, at most one storage command each per Update;
// long sums run in slices. A failed load leaves the game on its live data by
// building the image from it again.
class SaveGameFileSystem final : public SaveGameFileSystemCommon {
public:
    static constexpr uint32_t kRebuildSlice = 0x20000;   // bytes copied or summed per update
    static constexpr uint32_t kLoadSumSlice = 0x40000;   // bytes of a loaded image summed per update

    explicit SaveGameFileSystem(uint32_t dataSize) : SaveGameFileSystemCommon(dataSize) {}
    ~SaveGameFileSystem() override;

    // While an image rebuild runs, only advances it.
    void Update() override;
    // Starts a rebuild that Update advances a slice at a time.
    void RestoreProfile() override;
    uint32_t Command_CheckSaveFileExists() override;
    uint32_t CheckFreeSpace() override;
    // Whether the last operation failed (with a storage failure's code)
    // only because a file it needs is not there: a load on a storage that
    // holds no save yet, which is no failure of the storage.
    bool FailedForAMissingFile() const { return m_bFileMissing; }

    uint32_t m_uTempError = ERROR_OK; // result kept across sub-states; while summing a load, the offset reached
    uint32_t m_uFlags = 0;            // files this open created (kCreated*); while summing a load, the sum
    bool m_bValidateBanner = true;    // the next successful load goes on to check the banner
    bool m_bRestoreProfile = false;   // an image rebuild is under way
    uint8_t m_ySubState = 0;
    uint8_t* m_pVerifyBuffer = nullptr;
    int32_t m_nSaveSizeToReport = 0; // storage the save needs, in units of 8 storage blocks
    char m_szPath[kNANDMaxPath] = {};
    bool m_bFileMissing = false; // see FailedForAMissingFile

protected:
    void SaveGame_OpenDevice() override;
    void SaveGame_SaveData() override;
    void SaveGame_LoadData() override;
    void SaveGame_DeleteData() override;
    void SaveGame_VerifySave() override;
    void SaveGame_Repair() override;
    void SaveGame_PowerLock() override;
    void SaveGame_PowerUnlock() override;
    bool ImageInUse() const override;

private:
    enum : uint32_t { kCreatedSave = 1, kCreatedBanner = 2 };
    // The open's sub-state that waits for a banner of the wrong size to go.
    static constexpr uint8_t kReplaceBanner = 10;
    enum class FileState { Missing, WrongSize, Expected, Failed };

    // True on the first update of an operation: sub-state 0, nothing
    // created, no error kept.
    bool Enter();
    // The path of `name` in the home directory, into m_szPath.
    uint32_t SetPath(const char* name);
    FileState Probe(const char* name, uint32_t expected, uint32_t* error);
    // Starts a chain on `name`; false while the last chain is still queued
    // (the sub-state tries again on the next update).
    bool StartChain(cAsyncSaveOp::eType type, const char* name, void* buffer, uint32_t size);
    // Whether `blocks` storage blocks and `files` files fit.
    static uint32_t RoomFor(uint32_t blocks, uint32_t files);
    void CheckOrCreate(bool banner);
    void FailLoad(uint32_t code);
    void EndRepair(uint32_t code);

    SaveImageRebuild m_Rebuild;
};

extern SaveGameFileSystem g_KoMemCard;
