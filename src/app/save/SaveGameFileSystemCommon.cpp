/*
 * Runs the save system as a state machine driven by tables. SetCmd looks a command up and usually
 * just sets a state; Update then runs that state's row once per call and publishes the status the
 * row reports. The storage operations are virtual and filled in by the derived class, which moves
 * on through ChangeState or SetErrorState. The other half keeps the save image: AllocateSaveData
 * makes the memory, RebuildImage fills it from the live data with its checksums, and
 * VerifySaveFile checks a header read into it. Without an allocated image, rebuilds end at once
 * and loads and saves fail.
 */
#include "app/save/SaveGameFileSystemCommon.h"

#include <algorithm>
#include <cstring>

#include "app/save/SaveFileHeader.h"
#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"
#include "scripthost/frontend/KoFEScriptManager.h"

namespace {

constexpr char kAutoLoadScript[] = "mc_autoload";
constexpr char kAutoSaveScript[] = "mc_autosave";

using Common = SaveGameFileSystemCommon;

} // namespace

// The copy step frees the stored form when it is done; this covers a rebuild dropped before that.
SaveImageRebuild::~SaveImageRebuild() { mem::free(source); }

// One row per state, indexed by the state number, so the rows must stay in the order of the SS_
// values. `reported` is the status for that update even when `run` has moved on to another state.
struct SaveGameFileSystemCommon::StateRow {
    void (*run)(Common& system);
    uint32_t reported;
};

// What Update runs in each state while the system is active.
const SaveGameFileSystemCommon::StateRow SaveGameFileSystemCommon::kStates[SS_COUNT] = {
    {[](Common& s) { s.SaveGame_PowerUnlock(); }, kStatusIdle},             // idle
    {[](Common& s) { s.Locked(&Common::SaveGame_OpenDevice); }, kStatusBusy}, // open device
    {[](Common& s) { s.Locked(&Common::SaveGame_LoadData); }, kStatusBusy},   // load
    {[](Common& s) { s.Locked(&Common::SaveGame_SaveData); }, kStatusBusy},   // save
    {[](Common& s) { s.Locked(&Common::SaveGame_DeleteData); }, kStatusBusy}, // delete
    {[](Common& s) { s.ChangeState(SS_IDLE); }, kStatusBusy},                // no device to wait for (load)
    {[](Common& s) { s.ChangeState(SS_IDLE); }, kStatusBusy},                // no device to wait for (save)
    {[](Common& s) { s.ChangeState(SS_IDLE); }, kStatusIdle},                // no sign-in to check
    {[](Common&) {}, kStatusBusy},                                           //
    {[](Common& s) {
         // Power-off need not wait while an error is shown. SetErrorState raises m_bHandleError
         // and SetCmd clears it; until it is cleared the system stays in this state.
         s.SaveGame_PowerUnlock();
         if (!s.m_bHandleError)
             s.ChangeState(SS_IDLE);
     },
     kStatusError},
    {[](Common&) {}, kStatusBusy},                                           // nothing to format
    {[](Common& s) { s.SaveGame_VerifySave(); }, kStatusBusy},               // banner check
    {[](Common&) {}, kStatusBusy},                                           // no file to wait for
    {[](Common&) {}, kStatusBusy},                                           // no space to free
    {[](Common& s) { s.Locked(&Common::SaveGame_Repair); }, kStatusBusy},    // repair
};

// The states that write or read the storage hold the power lock, so that
// power-off and reset wait for them.
void SaveGameFileSystemCommon::Locked(void (SaveGameFileSystemCommon::*operation)())
{
    // Taken again on every update and released only by the idle and error rows, so it stays held
    // from an open through the save or load that follows, and through the banner check, which does
    // not take it itself.
    SaveGame_PowerLock();
    (this->*operation)();
}

struct SaveGameFileSystemCommon::CommandRow {
    uint32_t command;
    void (*run)(Common& system);
};

// Searched by command, so the order of the rows is free; were a command listed twice, the first
// row would run.
const SaveGameFileSystemCommon::CommandRow SaveGameFileSystemCommon::kCommands[] = {
    {MC_CMD_CREATE_FILE, [](Common& s) { s.Command_CreateProfile(); }},
    {MC_CMD_SAVE_FILE, [](Common& s) { s.Command_SaveProfile(); }},
    {MC_CMD_LOAD_FILE, [](Common& s) { s.Command_LoadProfile(); }},
    {MC_CMD_DELETE_FILE, [](Common& s) { s.Command_DeleteProfile(); }},
    {MC_CMD_DELETE_FREE_UP_SPACE, [](Common& s) { s.Command_DeleteFreeUpSpace(); }},
    {MC_CMD_FILE_TIME_CHECK, [](Common& s) { s.Command_VerifyProfileTime(); }},
    {MC_CMD_REPAIR_FILE, [](Common& s) { s.Command_Repair(); }},
    {MC_CMD_FORMAT_CARD, [](Common& s) { s.ChangeState(SS_OPEN_DEVICE, SS_FORMAT, SS_IDLE); }},
    {MC_CMD_SIGNIN,
     [](Common& s) {
         g_SaveData.ReInit(-1);
         s.Command_CheckUserSignIn();
     }},
    {MC_CMD_RECHECK_SIGNIN, [](Common&) {}},
    // No media to choose on this console.
    {MC_CMD_MEDIA_CHECK_LOAD, [](Common& s) { s.ChangeState(SS_IDLE); }},
    {MC_CMD_MEDIA_CHECK_SAVE, [](Common& s) { s.ChangeState(SS_IDLE); }},
    {MC_CMD_FORCE_MEDIA_CHECK, [](Common& s) { s.Command_ForceSelectMedia(); }},
    {MC_CMD_CHECK_SAVE_FILES, [](Common& s) { s.Command_CheckSaveFileExists(); }},
    {MC_CMD_DROP_DEVICE,
     [](Common& s) {
         s.Command_ForceSelectMedia();
         // The device is already closed and disconnected by the call above, hence false.
         s.SetErrorState(ERROR_DEVICE_DROPPED, false);
     }},
};

// Sets the sizes but allocates nothing. The file size is needed even without an image, to probe
// the stored file and count its blocks. With 2048-byte steps, 2032 bytes of data make a file of
// 2048 bytes and 2033 make one of 4096.
SaveGameFileSystemCommon::SaveGameFileSystemCommon(uint32_t dataSize) : m_pSaveData(&m_Image)
{
    m_Image.data_size = dataSize;
    m_Image.data_plus_header_size = dataSize + kSaveHeaderSize;
    m_Image.file_size = SaveFileSize(dataSize);
}

SaveGameFileSystemCommon::~SaveGameFileSystemCommon() { FreeImage(); }

void SaveGameFileSystemCommon::Update()
{
    // Stays the answer while the system is inactive, and for the one update that finds a state
    // outside the table.
    uint32_t status = kStatusError;
    if (!m_bSaveGameSystemActive) {
        // Only the sign-in check runs, and it finds nothing to do.
        if (m_iSaveState == SS_CHECK_SIGNIN)
            ChangeState(SS_IDLE);
    } else if (m_iSaveState >= 0 && m_iSaveState < SS_COUNT) {
        // The row is picked before it runs, because `run` may change m_iSaveState. An operation's
        // last update therefore still reports busy, and the new state's status appears one update
        // later.
        const StateRow& row = kStates[m_iSaveState];
        row.run(*this);
        status = row.reported;
    } else {
        DebugTTYPrint(tty::kSystem, "SaveGame: no state %d, back to idle\n", static_cast<int>(m_iSaveState));
        ChangeState(SS_IDLE);
    }
    m_uSystemStatus = status;
    // Uses the state after the row has run, so a soft reset is allowed again in the same update
    // that ends an operation. During first startup the flag is left as it is.
    if (!m_bFirstStartup && m_bSaveGameSystemActive)
        m_bAllowSoftReset = m_iSaveState == SS_IDLE || m_iSaveState == SS_ERROR;
}

// Does the whole rebuild before returning. The largest slice lets each step finish in one call,
// and the loop ends because RebuildImage returns true on failure as well as at the end.
void SaveGameFileSystemCommon::RestoreProfile()
{
    SaveImageRebuild rebuild;
    rebuild.Start();
    while (!RebuildImage(rebuild, UINT32_MAX)) {
    }
}

void SaveGameFileSystemCommon::SetCmd(uint32_t command)
{
    // Set at once, so a caller that polls before the next Update does not read the last command's
    // result. A command that changes no state, such as MC_CMD_RECHECK_SIGNIN, reads busy until
    // that Update.
    m_uSystemStatus = kStatusBusy;
    m_bHandleError = false;
    for (const CommandRow& row : kCommands) {
        if (row.command == command) {
            row.run(*this);
            return;
        }
    }
}

// Every state's operation starts afresh, also when a command cuts the last
// one short.
void SaveGameFileSystemCommon::ChangeState(int32_t state)
{
    m_bLoadSaveInProgress = false;
    m_iLastSaveState = m_iSaveState;
    m_iSaveState = state;
}

void SaveGameFileSystemCommon::ChangeState(int32_t state, int32_t onSuccess, int32_t onError)
{
    ChangeState(state);
    // Besides being the next state, this tells an open whether it may create files. The
    // one-argument overload leaves both targets alone, so a state entered through it can still use
    // them.
    m_iOnSuccessState = onSuccess;
    m_iOnErrorState = onError;
}

// With `closeDevice` the device is also marked disconnected, so use false where the player should
// be able to go on with the same storage.
void SaveGameFileSystemCommon::SetErrorState(uint32_t code, bool closeDevice)
{
    if (closeDevice) {
        CloseDevice();
        SetDeviceDisconnected();
    }
    m_bIoComplete = false;
    // Must be set, or the error row would return to idle on its first update.
    m_bHandleError = true;
    m_uLastError = code;
    mErrorTimer = kErrorTime;
    mLastSaveChecksum = 0xffffffffu;
    ChangeState(SS_ERROR);
    if (code == ERROR_DEVICE_REMOVED_SAVE || code == ERROR_DEVICE_REMOVED_LOAD)
        m_bDeviceRemoved = false;
}

// Clears flags only; a chain already handed to the storage is not stopped by this.
void SaveGameFileSystemCommon::CloseDevice()
{
    m_bLoadSaveInProgress = false;
    m_bIoComplete = false;
}

void SaveGameFileSystemCommon::ResetSystemState()
{
    m_bLoadSaveInProgress = false;
    m_bDeviceRemoved = false;
    mBytesWritten = 0;
    mBytesRead = 0;
    m_bAutosaveEnabled = true;
    mLastSaveChecksum = 0xffffffffu;
    // Set directly rather than through ChangeState, so m_iLastSaveState keeps its value.
    m_iSaveState = SS_IDLE;
}

// On false the error state is already set with the given code, so the caller just returns.
bool SaveGameFileSystemCommon::HaveDevice(uint32_t noDevice)
{
    if (!m_bSaveDeviceSelected)
        SetErrorState(noDevice, true);
    return m_bSaveDeviceSelected;
}

void SaveGameFileSystemCommon::Command_CreateProfile()
{
    if (!HaveDevice(ERROR_NO_DEVICE))
        return;
    // Checked first, so a full storage ends the command before the image or the live data is
    // touched.
    const uint32_t space = CheckFreeSpace();
    if (space != ERROR_OK) {
        SetErrorState(space, true);
        return;
    }
    // Where this only starts a sliced rebuild, the open waits for its end, and the source data is
    // read after Init below has run.
    RestoreProfile();
    ChangeState(SS_OPEN_DEVICE, SS_SAVE, SS_IDLE);
    g_SaveData.Init();
}

// Does not rebuild the image: what gets written is what the image holds when the save state runs.
void SaveGameFileSystemCommon::Command_SaveProfile()
{
    if (HaveDevice(ERROR_NO_DEVICE))
        ChangeState(SS_OPEN_DEVICE, SS_SAVE, SS_IDLE);
}

void SaveGameFileSystemCommon::Command_LoadProfile()
{
    if (HaveDevice(ERROR_NO_DEVICE_LOAD))
        ChangeState(SS_OPEN_DEVICE, SS_LOAD, SS_IDLE);
}

void SaveGameFileSystemCommon::Command_DeleteProfile()
{
    // Goes to the delete without an open, since an open for a save could first create the very
    // files to be deleted.
    if (HaveDevice(ERROR_NO_DEVICE))
        ChangeState(SS_DELETE, SS_IDLE, SS_IDLE);
}

void SaveGameFileSystemCommon::Command_DeleteFreeUpSpace()
{
    if (HaveDevice(ERROR_NO_DEVICE))
        ChangeState(SS_DELETE_FREE_SPACE, SS_IDLE, SS_IDLE);
}

// The save on this console is always the current one.
void SaveGameFileSystemCommon::Command_VerifyProfileTime() { ChangeState(SS_IDLE); }

void SaveGameFileSystemCommon::Command_Repair()
{
    if (HaveDevice(ERROR_NO_DEVICE))
        ChangeState(SS_REPAIR, SS_IDLE, SS_IDLE);
}

void SaveGameFileSystemCommon::Command_ForceSelectMedia()
{
    CloseDevice();
    SetDeviceDisconnected();
}

bool SaveGameFileSystemCommon::StartScript(const char* name)
{
    KoFEScriptManager::StartScript(name, kScriptPriority, false);
    return true;
}

// Records the live data and its size, then leaves the rest to the script; true means it was asked
// to start, not that a load succeeded. file_size is not recomputed, and HasImage refuses a data
// size that no longer fits it.
bool SaveGameFileSystemCommon::StartAutoLoad(SaveData* data, uint32_t size)
{
    m_Image.pSourceData = data;
    m_Image.data_size = size;
    return StartScript(kAutoLoadScript);
}

bool SaveGameFileSystemCommon::StartAutoSave(SaveData* data, uint32_t size, bool force)
{
    // Without a request or force nothing changes, not even the recorded source data.
    if (!force && !m_bSaveRequested)
        return false;
    m_Image.pSourceData = data;
    m_Image.data_size = size;
    // A forced save uses up a pending request too, so it is not followed by a second save for the
    // same request.
    m_bSaveRequested = false;
    return StartScript(kAutoSaveScript);
}

// Judged by the two scripts, not by m_iSaveState: it can be true while the state machine is idle
// between a script's steps.
bool SaveGameFileSystemCommon::IsBusy() const
{
    return !KoFEScriptManager::IsScriptFinished(Hash(kAutoLoadScript)) ||
           !KoFEScriptManager::IsScriptFinished(Hash(kAutoSaveScript));
}

void SaveGameFileSystemCommon::FreeImage()
{
    // All three pointers lie in this one allocation, so it is freed once and they are cleared
    // together.
    mem::free(m_Image.pSaveData);
    m_Image.pSaveData = m_Image.pHeader = m_Image.pData = nullptr;
    m_uImageBytes = 0;
}

// Guards the calls that free the image: releasing memory a running chain still reads or writes
// would corrupt whatever is allocated there next.
bool SaveGameFileSystemCommon::ImageKept() const
{
    const bool kept = m_Image.pSaveData != nullptr && ImageInUse();
    if (kept)
        DebugTTYPrint(tty::kSystem, "SaveGame: the storage is using the save image; it is kept\n");
    return kept;
}

void SaveGameFileSystemCommon::AllocateSaveData(uint32_t size, uint32_t granularity)
{
    if (ImageKept())
        return;
    FreeImage();
    // A size of 0 keeps the data size already set. The sizes below are updated even if the
    // allocation then fails; the null pointer is what tells HasImage that there is no image.
    if (size != 0)
        m_Image.data_size = size;
    m_Image.data_plus_header_size = m_Image.data_size + kSaveHeaderSize;
    m_Image.file_size = SaveFileSize(m_Image.data_size, granularity);
    auto* image = static_cast<uint8_t*>(mem::memalign(32, m_Image.file_size));
    if (image == nullptr) {
        DebugTTYPrint(tty::kSystem, "SaveGame: no memory for a save image of %u bytes\n", m_Image.file_size);
        return;
    }
    // The rebuild writes the header and data but not the padding, so the zeros after the data come
    // from here.
    std::memset(image, 0, m_Image.file_size);
    m_Image.pSaveData = m_Image.pHeader = image;
    m_Image.pData = image + kSaveHeaderSize;
    m_uImageBytes = m_Image.file_size;
}

void SaveGameFileSystemCommon::DestroySaveData()
{
    if (ImageKept())
        return;
    FreeImage();
    m_Image.pSourceData = nullptr;
}

// Compares the sizes with the bytes really allocated, because StartAutoLoad and StartAutoSave can
// change data_size afterwards. The header size is tested before it is subtracted, so the last
// comparison cannot wrap.
bool SaveGameFileSystemCommon::HasImage() const
{
    return m_Image.pSaveData != nullptr && m_Image.file_size <= m_uImageBytes && m_Image.file_size >= kSaveHeaderSize &&
           m_Image.data_size <= m_Image.file_size - kSaveHeaderSize;
}

uint32_t SaveGameFileSystemCommon::VerifySaveFile(uint32_t size) const
{
    if (!HasImage())
        return ERROR_HEADER_SIZE;
    return VerifySaveHeader(m_Image.pSaveData, size, m_Image.data_size, m_Image.file_size);
}

// Does one slice of one step per call: header, copy, data checksum, whole checksum. True means
// there is nothing left to do, which includes giving up for want of an image, live data or memory,
// so it does not prove that the image was built.
bool SaveGameFileSystemCommon::RebuildImage(SaveImageRebuild& rebuild, uint32_t slice)
{
    // Checked on every call, since the image can be freed or resized between two slices.
    if (rebuild.step < 4 && !HasImage()) {
        rebuild.step = 4;
        return true;
    }
    const uint32_t size = m_Image.data_size;
    const uint32_t words = size / 4 * 4;
    switch (rebuild.step) {
    case 0:
        StoreBE32(m_Image.pHeader + kSaveHeaderChecksum, 0);
        StoreBE32(m_Image.pHeader + kSaveHeaderVersion, kSaveFileVersion);
        StoreBE32(m_Image.pHeader + kSaveHeaderDataChecksum, 0);
        StoreBE32(m_Image.pHeader + kSaveHeaderDataSize, size);
        rebuild.offset = 0;
        rebuild.sum = 0;
        rebuild.step = 1;
        return false;
    case 1: {
        if (rebuild.offset == 0) {
            // The live data's stored form, taken as the copy starts.
            if (m_Image.pSourceData == nullptr || size != kSaveImageSize) {
                DebugTTYPrint(tty::kSystem, "SaveGame: no live save data of %u bytes to build the image from\n",
                              size);
                rebuild.step = 4;
                return true;
            }
            if (rebuild.source == nullptr)
                rebuild.source = static_cast<uint8_t*>(mem::malloc(kSaveImageSize));
            // The stored form is written in one go, so changes to the live data between slices
            // cannot leave an image that is half old and half new.
            if (rebuild.source != nullptr)
                WriteSaveImage(*m_Image.pSourceData, rebuild.source);
        }
        // Checked at every slice, not only the first: a rebuild carried on
        // without its stored form has nothing to copy.
        if (rebuild.source == nullptr) {
            DebugTTYPrint(tty::kSystem, "SaveGame: no memory to store the live save data\n");
            rebuild.step = 4;
            return true;
        }
        // The test before the subtraction keeps it from wrapping. A size of 0x50000 with slices of
        // 0x20000 is copied as 0x20000, 0x20000 and 0x10000 bytes.
        const uint32_t n = rebuild.offset < size ? std::min(size - rebuild.offset, slice) : 0;
        std::memcpy(m_Image.pData + rebuild.offset, rebuild.source + rebuild.offset, n);
        rebuild.offset += n;
        if (rebuild.offset >= size) {
            mem::free(rebuild.source);
            rebuild.source = nullptr;
            rebuild.offset = 0;
            rebuild.step = 2;
        }
        return false;
    }
    case 2: {
        // A slice smaller than what remains must be a multiple of four, because AddSaveWords drops
        // a partial word at the end of each call.
        const uint32_t n = rebuild.offset < words ? std::min(words - rebuild.offset, slice) : 0;
        rebuild.sum = AddSaveWords(rebuild.sum, m_Image.pData + rebuild.offset, n);
        rebuild.offset += n;
        if (rebuild.offset >= words) {
            // Has to be stored before step 3, whose sum covers this header word.
            StoreBE32(m_Image.pHeader + kSaveHeaderDataChecksum, rebuild.sum);
            rebuild.sum = 0;
            // From here the offset counts from the header, not the data, and starts past the
            // checksum word, which is not part of its own sum.
            rebuild.offset = kSaveHeaderVersion;
            rebuild.step = 3;
        }
        return false;
    }
    case 3: {
        // With 8 bytes of whole data words the end is 24, so bytes 4 to 23 are summed: three
        // header words and two data words.
        const uint32_t end = words + kSaveHeaderSize;
        const uint32_t n = rebuild.offset < end ? std::min(end - rebuild.offset, slice) : 0;
        rebuild.sum = AddSaveWords(rebuild.sum, m_Image.pHeader + rebuild.offset, n);
        rebuild.offset += n;
        if (rebuild.offset >= end) {
            StoreBE32(m_Image.pHeader + kSaveHeaderChecksum, rebuild.sum);
            // The work is done here, but this call still returns false; the next one returns true
            // from the default case.
            rebuild.step = 4;
        }
        return false;
    }
    default:
        return true;
    }
}

// Succeeds only if the script package registers, as the autoload and autosave are started as
// scripts. No image is allocated here.
bool SaveGameFileSystemCommon::Initialise(const char* name, const char* packageFile)
{
    if (packageFile == nullptr || KoFEScriptManager::RegisterScriptFile(packageFile) == 0) {
        DebugTTYPrint(tty::kSystem, "SaveGame: %s: no loaded script package\n", name);
        return false;
    }
    return true;
}
