#pragma once

#include <cstdint>

#include "app/save/SaveResults.h"

class SaveData;

// The save image in memory: the stored save file (SaveFileHeader.h), built
// from the live save data before a save and checked after a load.
struct SaveDataStruct {
    uint32_t data_size = 0;             // D: bytes of save data
    uint32_t data_plus_header_size = 0; // D + 16
    uint32_t file_size = 0;             // D + 16 rounded up to the allocation granularity
    uint8_t* pHeader = nullptr;         // the image's first 16 bytes
    uint8_t* pData = nullptr;           // the image's byte 16
    SaveData* pSourceData = nullptr;    // the live save data the image is built from
    uint8_t* pSaveData = nullptr;       // the image buffer
};

// Where a build of the image from the live data stands: 0 header, 1 copy,
// 2 data checksum, 3 whole checksum, 4 done. The live data is stored through
// its big-endian writer into `source` as the copy starts, and copied and
// summed from there a slice at a time.
struct SaveImageRebuild {
    uint8_t step = 4;
    uint32_t offset = 0;
    uint32_t sum = 0;
    uint8_t* source = nullptr; // the live data's stored form while the copy runs

    SaveImageRebuild() = default;
    ~SaveImageRebuild();
    SaveImageRebuild(const SaveImageRebuild&) = delete;
    SaveImageRebuild& operator=(const SaveImageRebuild&) = delete;
    void Start() { step = 0; }
};

// The platform-independent half of the save system: the save image, the
// state machine the save scripts drive by command hashes (one step per
// Update), the error state they read, and the auto-load and auto-save
// scripts. The console half (SaveGameFileSystem) carries out the storage
// states. Main thread only.
class SaveGameFileSystemCommon {
public:
    enum eSaveState : int32_t {
        SS_IDLE = 0,
        SS_OPEN_DEVICE = 1,
        SS_LOAD = 2,
        SS_SAVE = 3,
        SS_DELETE = 4,
        SS_WAIT_DEVICE_LOAD = 5,
        SS_WAIT_DEVICE_SAVE = 6,
        SS_CHECK_SIGNIN = 7,
        SS_WAIT = 8,
        SS_ERROR = 9,
        SS_FORMAT = 10,
        SS_VERIFY = 11,
        SS_WAIT_FILE = 12,
        SS_DELETE_FREE_SPACE = 13,
        SS_REPAIR = 14,
        SS_COUNT
    };
    // What Update reports in m_uSystemStatus.
    enum : uint32_t { kStatusBusy = 1, kStatusIdle = 2, kStatusError = 240 };

    static constexpr int32_t kScriptPriority = 20;
    static constexpr uint32_t kErrorTime = 180;

    explicit SaveGameFileSystemCommon(uint32_t dataSize);
    virtual ~SaveGameFileSystemCommon();
    SaveGameFileSystemCommon(const SaveGameFileSystemCommon&) = delete;
    SaveGameFileSystemCommon& operator=(const SaveGameFileSystemCommon&) = delete;

    // Runs the current state's operation, then reports busy, idle or error.
    virtual void Update();
    // Builds the image from the live save data (here all at once).
    virtual void RestoreProfile();
    // Synchronous check of both save files: 1 when both exist with their
    // sizes, else 0 with the error state entered.
    virtual uint32_t Command_CheckSaveFileExists() = 0;
    // ERROR_OK when both files fit in the free storage, else why not.
    virtual uint32_t CheckFreeSpace() = 0;

    // Starts a command (a hash of SaveResults.h); status busy until the
    // next Update. A hash not in the table does nothing more.
    void SetCmd(uint32_t command);

    void ChangeState(int32_t state);
    void ChangeState(int32_t state, int32_t onSuccess, int32_t onError);
    // Enters the error state with `code`, closing the device first when asked.
    void SetErrorState(uint32_t code, bool closeDevice);
    void CloseDevice();
    void SetDeviceDisconnected() { m_bLoadSaveInProgress = false; }
    void ResetSystemState();

    // The live data becomes the image's source and the auto-load script
    // "mc_autoload" starts; true.
    bool StartAutoLoad(SaveData* data, uint32_t size);
    // As StartAutoLoad with "mc_autosave", only when forced or asked for by
    // the scripts (m_bSaveRequested, cleared); false otherwise.
    bool StartAutoSave(SaveData* data, uint32_t size, bool force);
    // True while the auto-load or auto-save script runs.
    bool IsBusy() const;

    // Frees the old image and allocates a zeroed one for `size` bytes of
    // data (0: keep data_size), rounded up to `granularity`. An image the
    // storage is reading or writing is kept (refused with a line).
    void AllocateSaveData(uint32_t size, uint32_t granularity);
    // Frees the image (unless the storage is using it) and forgets the source.
    void DestroySaveData();
    // True when the image is allocated and holds data_size bytes of data.
    bool HasImage() const;
    uint32_t CalculateSaveFileSize() const { return m_pSaveData->file_size; }

    // Checks the header of the image as loaded (`size` bytes read).
    uint32_t VerifySaveFile(uint32_t size) const;
    // One step of building the image from the live data, copying or summing
    // at most `slice` bytes; true once the image is complete (also when
    // there is no image or no live data to build from).
    bool RebuildImage(SaveImageRebuild& rebuild, uint32_t slice);

    // The save scripts' package: registered with the front-end script
    // manager as it loaded; this checks it is so. False, with a line, when
    // `packageFile` names no loaded script package.
    bool Initialise(const char* name, const char* packageFile);

    // Constant answers on this console.
    static constexpr int32_t GetFormatState() { return 0; }
    static constexpr bool HaveSeenCard() { return true; }
    static constexpr const char* GetCardSlotName() { return nullptr; }
    static constexpr uint32_t GetTotalSaveSize() { return 0; }

    bool m_bFirstStartup = true;
    bool m_bAllowSoftReset = false;
    bool m_bAutosaveEnabled = true;
    bool m_bSaveGameSystemActive = true;
    bool m_bLoadSaveInProgress = false; // a storage operation is under way (its sub-state is valid)
    bool m_bDeviceRemoved = false;
    bool m_bSaveDeviceSelected = true;
    bool m_bHandleError = false; // an error waits for the scripts; the error state holds
    bool m_bIoComplete = false;
    bool m_bSaveRequested = false;
    uint32_t mBytesWritten = 0;
    uint32_t mBytesRead = 0;
    uint32_t mLastSaveChecksum = 0xffffffffu;
    uint32_t m_uSystemStatus = 0;
    int32_t m_iSaveState = SS_IDLE;
    int32_t m_iLastSaveState = SS_IDLE;
    int32_t m_iOnSuccessState = SS_IDLE;
    int32_t m_iOnErrorState = SS_IDLE;
    uint32_t m_uLastError = ERROR_OK;
    uint32_t mErrorTimer = 0;
    SaveDataStruct* const m_pSaveData;

protected:
    // The storage states, one step per Update each.
    virtual void SaveGame_OpenDevice() = 0;
    virtual void SaveGame_SaveData() = 0;
    virtual void SaveGame_LoadData() = 0;
    virtual void SaveGame_DeleteData() = 0;
    virtual void SaveGame_VerifySave() = 0;
    virtual void SaveGame_Repair() = 0;
    // Hold and release the console's power lock while the storage works.
    virtual void SaveGame_PowerLock() = 0;
    virtual void SaveGame_PowerUnlock() = 0;
    // True while the storage is reading or writing the image buffer.
    virtual bool ImageInUse() const = 0;

private:
    struct StateRow;
    struct CommandRow;
    static const StateRow kStates[SS_COUNT];
    static const CommandRow kCommands[];
    void Locked(void (SaveGameFileSystemCommon::*operation)());

    // The profile commands need a save device; without one they close the
    // device and fail with `noDevice`.
    bool HaveDevice(uint32_t noDevice);
    void Command_CreateProfile();
    void Command_SaveProfile();
    void Command_LoadProfile();
    void Command_DeleteProfile();
    void Command_DeleteFreeUpSpace();
    void Command_VerifyProfileTime();
    void Command_Repair();
    void Command_ForceSelectMedia();
    void Command_CheckUserSignIn() { m_bAutosaveEnabled = m_bSaveGameSystemActive; }
    bool StartScript(const char* name);
    // True, with a line, while the storage uses the image: it must stay.
    bool ImageKept() const;
    void FreeImage();

    SaveDataStruct m_Image;
    uint32_t m_uImageBytes = 0; // bytes allocated at pSaveData
};
