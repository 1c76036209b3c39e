/*
 * Runs one storage operation at a time on a save file as a chain of asynchronous NAND calls, where
 * each completion callback starts the next call. Start picks the first link: reads and writes go
 * through open, transfer and close, a create comes before the same write chain, and a delete is
 * followed by a test open. All links share the single static instance, its command block and its
 * file info, so a second Start is refused while a call is queued. The outcome gathers in
 * m_uResult, and m_bFinished is set last, when no further callback will come.
 */
#include "app/save/cAsyncSaveOp.h"

#include <cstdio>

#include "app/save/SaveResults.h"

namespace {

constexpr uint8_t kCreatePermissions = 0x3f; // owner, group and others may read and write

cAsyncSaveOp& Op() { return cAsyncSaveOp::ms_Instance; }

} // namespace

cAsyncSaveOp cAsyncSaveOp::ms_Instance;

uint32_t SaveResultOfNAND(int32_t result)
{
    switch (result) {
    case kNANDResultCorrupt:
        return ERROR_FS_CORRUPT;
    case kNANDResultEcc:
    case kNANDResultAuthentication:
        return ERROR_CORRUPT;
    case kNANDResultAllocFailed:
    case kNANDResultBusy:
        return ERROR_BUSY;
    // A full storage is said as full, not as a storage that failed: the
    // person can make room.
    case kNANDResultMaxBlocks:
        return ERROR_NOT_ENOUGH_SPACE;
    case kNANDResultMaxFiles:
        return ERROR_NOT_ENOUGH_INODES;
    default:
        // Zero and positive results, such as a transfer's byte count, are success; a negative code
        // without a case above is a storage failure.
        return result >= 0 ? ERROR_OK : ERROR_STORAGE;
    }
}

// A chain is in flight while its command block is queued: the storage marks
// a block free just before calling its completion, which queues the next.
bool cAsyncSaveOp::IsBusy() { return ms_Instance.m_CommandBlock.command != 0; }

// Ends an operation with a given result without calling the storage, so it reads as finished at
// once.
void cAsyncSaveOp::EndWithout(uint32_t result)
{
    ms_Instance.m_pBuff = nullptr;
    ms_Instance.m_uResult = result;
    ms_Instance.m_bFinished = true;
}

// False only when another chain is in flight. A first call that the storage refuses still returns
// true, with the failure left in the result and the operation finished. The path is copied but the
// buffer is only pointed to, so it must stay valid until the chain ends.
bool cAsyncSaveOp::Start(eType type, const char* path, void* buffer, uint32_t size)
{
    if (IsBusy())
        return false;
    cAsyncSaveOp& op = ms_Instance;
    std::snprintf(op.m_szPath, sizeof op.m_szPath, "%s", path);
    op.m_pBuff = static_cast<char*>(buffer);
    op.m_uSize = size;
    op.m_yType = type;
    op.m_uResult = ERROR_OK;
    op.m_bFinished = false;
    int32_t started = kNANDResultOk;
    switch (type) {
    case kWrite:
        op.Open(kNANDAccessWrite, cb_open);
        return true;
    case kRead:
        op.Open(kNANDAccessRead, cb_open);
        return true;
    case kCreateWrite:
        started = NANDCreateAsync(op.m_pFilename, kCreatePermissions, 0, cb_create, &op.m_CommandBlock);
        break;
    case kDelete:
        started = NANDDeleteAsync(op.m_pFilename, cb_delete, &op.m_CommandBlock);
        break;
    }
    if (started < 0) {
        op.Fail(started);
        op.m_bFinished = true;
    }
    return true;
}

void cAsyncSaveOp::Record(uint32_t code)
{
    // The first failure is kept, since later ones often follow from it; only a corrupt file system
    // replaces it. After ERROR_STORAGE, ERROR_CORRUPT changes nothing but ERROR_FS_CORRUPT takes
    // over.
    if (m_uResult == ERROR_OK || code == ERROR_FS_CORRUPT)
        m_uResult = code;
}

void cAsyncSaveOp::Open(uint8_t access, NANDCallback next)
{
    const int32_t started = NANDOpenAsync(m_pFilename, &m_FileInfo, access, next, &m_CommandBlock);
    if (started < 0) {
        Fail(started);
        m_bFinished = true;
    }
}

void cAsyncSaveOp::CloseAndFinish()
{
    const int32_t started = NANDCloseAsync(&m_FileInfo, cb_close, &m_CommandBlock);
    if (started < 0) {
        Fail(started);
        NANDClose(&m_FileInfo); // the descriptor must not stay open
        m_bFinished = true;
    }
}

void cAsyncSaveOp::cb_create(int32_t result, NANDCommandBlock*)
{
    // A file that already exists is no failure here: it is opened and written like a new one.
    if (result >= 0 || result == kNANDResultExists) {
        Op().Open(kNANDAccessWrite, cb_open);
        return;
    }
    Op().Fail(result);
    Op().m_bFinished = true;
}

void cAsyncSaveOp::cb_open(int32_t result, NANDCommandBlock*)
{
    cAsyncSaveOp& op = Op();
    if (result < 0) {
        op.Fail(result);
        op.m_bFinished = true;
        return;
    }
    const int32_t started = op.m_yType == kRead
                                ? NANDReadAsync(&op.m_FileInfo, op.m_pBuff, op.m_uSize, cb_transfer, &op.m_CommandBlock)
                                : NANDWriteAsync(&op.m_FileInfo, op.m_pBuff, op.m_uSize, cb_transfer, &op.m_CommandBlock);
    // The file is open by now, so a refused transfer must still go through the close.
    if (started < 0) {
        op.Fail(started);
        op.CloseAndFinish();
    }
}

void cAsyncSaveOp::cb_transfer(int32_t result, NANDCommandBlock*)
{
    cAsyncSaveOp& op = Op();
    // A short transfer is a failure too: 600 bytes moved of 1000 asked for records ERROR_STORAGE.
    if (result < 0)
        op.Fail(result);
    else if (static_cast<uint32_t>(result) != op.m_uSize)
        op.Record(ERROR_STORAGE);
    op.CloseAndFinish();
}

void cAsyncSaveOp::cb_close(int32_t result, NANDCommandBlock*)
{
    if (result < 0)
        Op().Fail(result);
    Op().m_bFinished = true;
}

void cAsyncSaveOp::cb_delete(int32_t result, NANDCommandBlock*)
{
    // A file that was never there counts as deleted; either way a read open then checks that it is
    // gone.
    if (result >= 0 || result == kNANDResultNoExists) {
        Op().Open(kNANDAccessRead, cb_delete_check);
        return;
    }
    Op().Fail(result);
    Op().m_bFinished = true;
}

void cAsyncSaveOp::cb_delete_check(int32_t result, NANDCommandBlock*)
{
    cAsyncSaveOp& op = Op();
    // Here the failed open is the success case, and with nothing opened there is nothing to close.
    if (result == kNANDResultNoExists) {
        op.m_bFinished = true;
    } else if (result >= 0) {
        op.Record(ERROR_STORAGE); // still there
        op.CloseAndFinish();
    } else {
        op.Fail(result);
        op.m_bFinished = true;
    }
}
