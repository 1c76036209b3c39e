/*
 * Carries out the storage states of the save system: open or create the files, save, load, delete,
 * check the banner and repair it. The base class's state table calls the current operation once
 * per update, and the operation keeps its place in m_ySubState. One sub-state starts a
 * cAsyncSaveOp chain, the next polls it until it is finished and takes its result. An operation
 * ends by changing state or raising an error, which lets Enter reset the shared fields for the
 * next one. A load overwrites the save image in place, so a failed one is followed by a sliced
 * rebuild, during which the states do not run.
 */
#include "app/save/SaveGameFileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/errors/WiiReset.h"
#include "app/save/SaveBanner.h"
#include "app/save/SaveFileHeader.h"
#include "foundation/ByteOrder.h"
#include "foundation/memory/GlobalAllocation.h"
#include "progress/SaveDataImage.h"

namespace {

constexpr char kSaveFile[] = "savedata.bin";
constexpr char kBannerFile[] = "banner.bin";
// Rounded up, so a partly filled last block counts as a whole one.
constexpr uint32_t kBannerBlocks = (g_dwSaveDataBannerSize + kNANDBlockSize - 1) / kNANDBlockSize;

// There is one chain for all operations, so m_uResult belongs to whichever chain was started last.
// Read it only after m_bFinished, in the sub-state that follows the start.
const cAsyncSaveOp& Chain() { return cAsyncSaveOp::ms_Instance; }

} // namespace

SaveGameFileSystem g_KoMemCard(kSaveImageSize);

// SaveGame_VerifySave frees the buffer when its read ends; this covers a banner check that was cut
// short before that.
SaveGameFileSystem::~SaveGameFileSystem() { mem::free(m_pVerifyBuffer); }

void SaveGameFileSystem::Update()
{
    // Returning early also leaves m_uSystemStatus as it was: after a failed load it goes on
    // reading busy until the rebuild is done and the error state gets its first update.
    if (m_bRestoreProfile) {
        if (RebuildImage(m_Rebuild, kRebuildSlice))
            m_bRestoreProfile = false;
        return;
    }
    SaveGameFileSystemCommon::Update();
}

// The image is not rebuilt on return. The source data is read when the copy step begins in a later
// Update, so changes made to it right after this call still go in.
void SaveGameFileSystem::RestoreProfile()
{
    m_Rebuild.Start();
    m_bRestoreProfile = true;
}

void SaveGameFileSystem::SaveGame_PowerLock() { Wii_SetPowerLock(ePowerLock_SaveGame, true); }

void SaveGameFileSystem::SaveGame_PowerUnlock() { Wii_SetPowerLock(ePowerLock_SaveGame, false); }

bool SaveGameFileSystem::ImageInUse() const
{
    // The flag alone is not enough: a command that changes state clears it at once, while a chain
    // started earlier may still be working on the image memory.
    return m_bLoadSaveInProgress || cAsyncSaveOp::IsUsing(m_pSaveData->pSaveData);
}

// Called on every update of an operation. ChangeState and CloseDevice clear the mark tested here,
// so an operation that calls CloseDevice has to change state in the same update, or it would start
// again at sub-state 0.
bool SaveGameFileSystem::Enter()
{
    if (m_bLoadSaveInProgress)
        return false;
    m_bLoadSaveInProgress = true;
    m_ySubState = 0;
    m_uFlags = 0;
    m_uTempError = ERROR_OK;
    m_bFileMissing = false;
    return true;
}

uint32_t SaveGameFileSystem::SetPath(const char* name)
{
    const int32_t home = NANDGetHomeDir(m_szPath);
    if (home < 0)
        return SaveResultOfNAND(home);
    // The name is appended in place to the home directory: "/home" becomes "/home/savedata.bin".
    // Each call overwrites the path of the last one.
    const size_t length = std::strlen(m_szPath);
    std::snprintf(m_szPath + length, sizeof m_szPath - length, "/%s", name);
    return ERROR_OK;
}

// Judges a file by its length alone; the content is not read. `error` is written only with Failed,
// so callers must not take a code from it for the other answers.
SaveGameFileSystem::FileState SaveGameFileSystem::Probe(const char* name, uint32_t expected, uint32_t* error)
{
    const uint32_t path = SetPath(name);
    if (path != ERROR_OK) {
        *error = path;
        return FileState::Failed;
    }
    NANDFileInfo info;
    int32_t result = NANDOpen(m_szPath, &info, kNANDAccessRead);
    // Tested before the general failure below, since an absent file is also a negative result but
    // an ordinary answer.
    if (result == kNANDResultNoExists)
        return FileState::Missing;
    uint32_t length = 0;
    if (result >= 0) {
        result = NANDGetLength(&info, &length);
        // Closed before the result is judged, so the file does not stay open when the length query
        // fails.
        NANDClose(&info);
    }
    if (result < 0) {
        *error = SaveResultOfNAND(result);
        return FileState::Failed;
    }
    return length == expected ? FileState::Expected : FileState::WrongSize;
}

bool SaveGameFileSystem::StartChain(cAsyncSaveOp::eType type, const char* name, void* buffer, uint32_t size)
{
    // Asked before SetPath, so a refused start leaves m_szPath as it was.
    if (cAsyncSaveOp::IsBusy())
        return false;
    const uint32_t path = SetPath(name);
    // A path failure is handed to the chain and still returns true, so callers meet it in the
    // sub-state that polls the chain, like a storage failure.
    if (path != ERROR_OK)
        cAsyncSaveOp::EndWithout(path);
    else
        cAsyncSaveOp::Start(type, m_szPath, buffer, size);
    return true;
}

uint32_t SaveGameFileSystem::RoomFor(uint32_t blocks, uint32_t files)
{
    uint32_t answer = 0;
    const int32_t checked = NANDCheck(blocks, files, &answer);
    if (checked < 0)
        return SaveResultOfNAND(checked);
    if (answer == 0)
        return ERROR_OK;
    // The answer is a set of bits and 0 means it all fits. When both blocks and files are short,
    // the blocks decide the code; the file code is given only if neither block bit is set.
    const bool filesOnly = (answer & (kNANDCheckSystemBlocks | kNANDCheckUserBlocks)) == 0;
    return filesOnly ? ERROR_NOT_ENOUGH_INODES : ERROR_NOT_ENOUGH_SPACE;
}

uint32_t SaveGameFileSystem::CheckFreeSpace()
{
    const uint32_t blocks = (m_pSaveData->file_size + kNANDBlockSize - 1) / kNANDBlockSize + kBannerBlocks;
    // Rounded up to whole units: 17 blocks give (17 + 7) / 8 = 3. It is set before the room is
    // checked, so it is also valid when the check fails.
    m_nSaveSizeToReport = static_cast<int32_t>((blocks + 7) / 8);
    return RoomFor(blocks, 2);
}

// Returns 1 and leaves the state alone when both files have their expected size; otherwise returns
// 0 with the error state set. The device is not dropped, so a following command can still use it.
uint32_t SaveGameFileSystem::Command_CheckSaveFileExists()
{
    m_bFileMissing = false;
    uint32_t error = ERROR_OK;
    const FileState save = Probe(kSaveFile, m_pSaveData->file_size, &error);
    // After a failed first probe the banner is not probed, which keeps the first failure's code in
    // `error`.
    const FileState banner =
        save == FileState::Failed ? FileState::Failed : Probe(kBannerFile, g_dwSaveDataBannerSize, &error);
    if (save == FileState::Expected && banner == FileState::Expected)
        return 1;
    if (save == FileState::Failed || banner == FileState::Failed) {
        SetErrorState(error, false);
    } else if (save == FileState::Missing) {
        // No save, whatever the banner: a banner holds nothing of the
        // player's, and the save's creation makes it again when it is not whole.
        const uint32_t space = CheckFreeSpace();
        SetErrorState(space == ERROR_OK ? ERROR_NO_SAVE_FILES : space, false);
    } else {
        // A save of the right size with a missing or wrong-sized banner is a banner fault, which a
        // repair can mend without touching the save.
        SetErrorState(save == FileState::Expected ? ERROR_BANNER : ERROR_CORRUPT, false);
    }
    return 0;
}

// Sub-states 0 and 2 check the save file and the banner. Before a save, a
// missing one is created (written whole) and a banner of the wrong size
// removed and made again (sub-state kReplaceBanner); a wrong size or a
// missing file before a load fails the open, deleting only what this open
// created.
void SaveGameFileSystem::CheckOrCreate(bool banner)
{
    const char* name = banner ? kBannerFile : kSaveFile;
    const uint32_t expected = banner ? g_dwSaveDataBannerSize : m_pSaveData->file_size;
    uint32_t error = ERROR_OK;
    switch (Probe(name, expected, &error)) {
    case FileState::Missing:
        // The state that follows the open tells what it is for: SS_SAVE may create files, anything
        // else may not.
        if (m_iOnSuccessState != SS_SAVE) {
            m_uTempError = ERROR_STORAGE;
            m_bFileMissing = true;
        } else if (!banner && !HasImage()) {
            m_uTempError = ERROR_BUSY; // no image to write
        } else {
            void* source = banner ? static_cast<void*>(FillSaveBannerComments()) : m_pSaveData->pSaveData;
            // While the chain is busy neither flags nor sub-state change, so the next update
            // probes the file again.
            if (!StartChain(cAsyncSaveOp::kCreateWrite, name, source, expected))
                return;
            if (banner)
                m_bValidateBanner = true;
            // Marked when the creation starts, not when it succeeds, so a file left behind by a
            // creation that failed halfway is deleted too.
            m_uFlags |= banner ? kCreatedBanner : kCreatedSave;
            ++m_ySubState;
            return;
        }
        break;
    case FileState::WrongSize:
        // A banner is the game's own: before a save one of the wrong size
        // is replaced, never the save file, which may hold the only save.
        if (banner && m_iOnSuccessState == SS_SAVE) {
            if (StartChain(cAsyncSaveOp::kDelete, name, nullptr, 0))
                m_ySubState = kReplaceBanner;
            return;
        }
        m_uTempError = ERROR_CORRUPT;
        break;
    case FileState::Expected:
        break;
    case FileState::Failed:
        m_uTempError = error;
        break;
    }
    // A file that is there skips the waiting sub-state: 0 goes to 2, and 2 to 4. On failure, 5
    // starts deleting what was created; with nothing created, 9 goes straight to the error.
    m_ySubState = m_uTempError == ERROR_OK ? m_ySubState + 2 : (m_uFlags != 0 ? 5 : 9);
}

// Sub-states 0 and 1 handle the save file, 2 and 3 the banner, and 4 hands over to the wanted
// state. Failures pass through 5 and 6 (delete a created save), then 7 and 8 (delete a created
// banner), to the error report in the default case.
void SaveGameFileSystem::SaveGame_OpenDevice()
{
    Enter();
    switch (m_ySubState) {
    case 0:
    case 2:
        CheckOrCreate(m_ySubState == 2);
        return;
    case 1:
    case 3:
        if (!Chain().m_bFinished)
            return;
        m_uTempError = Chain().m_uResult;
        m_ySubState = m_uTempError == ERROR_OK ? m_ySubState + 1 : (m_uFlags != 0 ? 5 : 9);
        return;
    case 4:
        ChangeState(m_iOnSuccessState);
        return;
    case 5:
    case 7: {
        // A file that was there before this open is left alone: it may hold
        // the player's only save.
        m_bValidateBanner = true;
        const bool banner = m_ySubState == 7;
        // Skips the wait as well as the delete: 5 goes to 7, and 7 to 9.
        if ((m_uFlags & (banner ? kCreatedBanner : kCreatedSave)) == 0) {
            m_ySubState += 2;
            return;
        }
        if (StartChain(cAsyncSaveOp::kDelete, banner ? kBannerFile : kSaveFile, nullptr, 0))
            ++m_ySubState;
        return;
    }
    case 6:
    case 8:
        if (!Chain().m_bFinished)
            return;
        // The error that made the open fail is the one reported; of the clean-up's own failures,
        // only a corrupt file system replaces it.
        if (Chain().m_uResult == ERROR_FS_CORRUPT)
            m_uTempError = ERROR_FS_CORRUPT;
        ++m_ySubState;
        return;
    case kReplaceBanner:
        if (!Chain().m_bFinished)
            return;
        m_uTempError = Chain().m_uResult;
        m_ySubState = m_uTempError == ERROR_OK ? 2 : (m_uFlags != 0 ? 5 : 9); // gone: checked and made again
        return;
    default:
        SetErrorState(m_uTempError, true);
        return;
    }
}

// Writes the whole image as it stands, header and padding included. The image is not built here,
// so its checksums must already match its data.
void SaveGameFileSystem::SaveGame_SaveData()
{
    if (Enter() && !HasImage()) {
        SetErrorState(ERROR_BUSY, true);
        return;
    }
    if (m_ySubState == 0) {
        if (StartChain(cAsyncSaveOp::kWrite, kSaveFile, m_pSaveData->pSaveData, m_pSaveData->file_size))
            m_ySubState = 1;
        return;
    }
    if (!Chain().m_bFinished)
        return;
    CloseDevice();
    if (Chain().m_uResult == ERROR_OK)
        ChangeState(SS_IDLE);
    else
        SetErrorState(Chain().m_uResult, false);
}

// For a load that fails after its read was started: the image may hold part of the file by then,
// so it is built from the live data again.
void SaveGameFileSystem::FailLoad(uint32_t code)
{
    CloseDevice();
    RestoreProfile();
    SetErrorState(code, false);
}

// Reads the file straight into the image, checks the header in one update and then sums the data
// in slices. The live data is not changed here.
void SaveGameFileSystem::SaveGame_LoadData()
{
    if (Enter()) {
        m_bIoComplete = false;
        if (!HasImage()) {
            SetErrorState(ERROR_BUSY, true);
            return;
        }
    }
    switch (m_ySubState) {
    case 0:
        if (StartChain(cAsyncSaveOp::kRead, kSaveFile, m_pSaveData->pSaveData, m_pSaveData->file_size))
            m_ySubState = 1;
        return;
    case 1: {
        if (!Chain().m_bFinished)
            return;
        uint32_t code = Chain().m_uResult;
        if (code == ERROR_OK)
            code = VerifySaveFile(m_pSaveData->file_size);
        // A newer version's save is kept for that version, and said so.
        const bool newer = code == ERROR_HEADER_VERSION && IsNewerSaveVersion(m_pSaveData->pHeader);
        // The header codes are folded into one corrupt code, except for a newer version; failures
        // of the read itself keep their own code.
        if (!newer && (code == ERROR_HEADER_SIZE || code == ERROR_HEADER_VERSION || code == ERROR_HEADER_CHECKSUM))
            code = ERROR_CORRUPT;
        if (code != ERROR_OK) {
            FailLoad(code);
            return;
        }
        m_uTempError = 0;
        m_uFlags = 0;
        m_ySubState = 2;
        return;
    }
    default: {
        // A tail of fewer than four bytes is outside the checksum: 10 bytes of data give an end of
        // 8.
        const uint32_t end = m_pSaveData->data_size / 4 * 4;
        // The inner min keeps the subtraction from wrapping below zero. An end of 0x90000 is
        // summed as 0x40000, 0x40000 and 0x10000 bytes over three updates.
        const uint32_t n = std::min(end - std::min(end, m_uTempError), kLoadSumSlice);
        m_uFlags = AddSaveWords(m_uFlags, m_pSaveData->pData + m_uTempError, n);
        m_uTempError += n;
        if (m_uTempError < end)
            return;
        CloseDevice();
        if (m_uFlags != LoadBE32(m_pSaveData->pHeader + kSaveHeaderDataChecksum)) {
            RestoreProfile();
            SetErrorState(ERROR_CORRUPT, false);
        } else if (m_bValidateBanner) {
            // Cleared so that later loads skip the banner, until an open that creates or undoes
            // files, a delete or a repair sets it again.
            m_bValidateBanner = false;
            ChangeState(SS_VERIFY);
        } else {
            ChangeState(SS_IDLE);
        }
        return;
    }
    }
}

// Reads the banner into a buffer of its own, so the loaded image stays intact, and compares it
// with the filled-in template. Without memory for the buffer the code stays ERROR_BUSY, which ends
// as a banner error.
void SaveGameFileSystem::SaveGame_VerifySave()
{
    if (Enter() && m_pVerifyBuffer == nullptr)
        m_pVerifyBuffer = static_cast<uint8_t*>(mem::memalign(32, g_dwSaveDataBannerSize));
    uint32_t code = ERROR_BUSY;
    if (m_pVerifyBuffer != nullptr) {
        if (m_ySubState == 0) {
            if (StartChain(cAsyncSaveOp::kRead, kBannerFile, m_pVerifyBuffer, g_dwSaveDataBannerSize))
                m_ySubState = 1;
            return;
        }
        if (!Chain().m_bFinished)
            return;
        code = Chain().m_uResult;
        if (code == ERROR_OK && std::memcmp(m_pVerifyBuffer, FillSaveBannerComments(), g_dwSaveDataBannerSize) != 0)
            code = ERROR_BANNER;
        mem::free(m_pVerifyBuffer);
        m_pVerifyBuffer = nullptr;
    }
    CloseDevice();
    if (code == ERROR_OK) {
        ChangeState(SS_IDLE);
        return;
    }
    // A banner fault also discards the load: the image goes back to the live data although the
    // save's checksums matched.
    RestoreProfile();
    const bool bannerFault = code == ERROR_CORRUPT || code == ERROR_BUSY || code == ERROR_STORAGE;
    SetErrorState(bannerFault ? ERROR_BANNER : code, false);
}

// Deletes the save file, then the banner, and tries the second even if the first failed.
void SaveGameFileSystem::SaveGame_DeleteData()
{
    Enter();
    switch (m_ySubState) {
    case 0:
    case 2:
        if (StartChain(cAsyncSaveOp::kDelete, m_ySubState == 0 ? kSaveFile : kBannerFile, nullptr, 0))
            ++m_ySubState;
        return;
    case 1:
    case 3:
        if (!Chain().m_bFinished)
            return;
        // Keeps the first failure: if the save's delete fails and the banner's succeeds, the first
        // code is reported. A corrupt file system replaces either.
        if (m_uTempError == ERROR_OK || Chain().m_uResult == ERROR_FS_CORRUPT)
            m_uTempError = Chain().m_uResult;
        if (++m_ySubState < 4)
            return;
        m_bValidateBanner = true;
        if (m_uTempError != ERROR_OK)
            SetErrorState(m_uTempError, true);
        else
            ChangeState(m_iOnSuccessState);
        return;
    default:
        return;
    }
}

void SaveGameFileSystem::EndRepair(uint32_t code)
{
    // Set after success and failure alike, so the next good load checks what is really stored.
    m_bValidateBanner = true;
    if (code == ERROR_OK)
        ChangeState(SS_IDLE);
    else
        SetErrorState(code, true);
}

// Rewrites the banner from the template; the save file is not touched.
void SaveGameFileSystem::SaveGame_Repair()
{
    Enter();
    switch (m_ySubState) {
    case 0:
        if (StartChain(cAsyncSaveOp::kDelete, kBannerFile, nullptr, 0))
            m_ySubState = 1;
        return;
    case 1: {
        if (!Chain().m_bFinished)
            return;
        // Room is asked for after the old banner is deleted, so the blocks it held can count as
        // free.
        const uint32_t code = Chain().m_uResult == ERROR_OK ? RoomFor(kBannerBlocks, 1) : Chain().m_uResult;
        if (code != ERROR_OK)
            EndRepair(code);
        else
            m_ySubState = 2;
        return;
    }
    case 2:
        if (StartChain(cAsyncSaveOp::kCreateWrite, kBannerFile, FillSaveBannerComments(), g_dwSaveDataBannerSize))
            m_ySubState = 3;
        return;
    default:
        if (Chain().m_bFinished)
            EndRepair(Chain().m_uResult);
        return;
    }
}
