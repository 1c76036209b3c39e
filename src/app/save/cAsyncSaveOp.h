#pragma once

#include <cstdint>

#include "platform/nand/NAND.h"

// Storage results as the save system's result codes: 0 or more OK; -4 file
// system corrupt; -5 and -15 corrupt data; -2 and -3 busy; -9 and -11 (no
// room for the blocks or the files) not enough space or files; others a
// storage failure.
uint32_t SaveResultOfNAND(int32_t result);

// The save system's one asynchronous storage operation: a chain of storage
// commands, each started by the completion of the one before, which runs in
// the storage's poll (every retrace wait):
//   write          open for writing, write, close
//   read           open for reading, read, close
//   create, write  create (an existing file will do), then as write
//   delete         delete (a missing file will do), then prove it gone by
//                  failing to open it
// A failing step records its result and ends the chain, closing the file if
// it is open; a later result replaces the recorded one only when that one
// is OK or the later one says the file system is corrupt.
class cAsyncSaveOp {
public:
    enum eType : uint8_t { kWrite = 0, kRead = 1, kCreateWrite = 2, kDelete = 3 };

    // Starts a chain on `path` with `size` bytes at `buffer`, which must
    // stay until the chain has finished. False, nothing started, while the
    // last chain still has a command queued.
    static bool Start(eType type, const char* path, void* buffer, uint32_t size);
    // A chain that cannot start (no path): it has ended with `result`.
    static void EndWithout(uint32_t result);
    static bool IsBusy();
    // True while a chain is queued whose buffer is `buffer`.
    static bool IsUsing(const void* buffer) { return IsBusy() && ms_Instance.m_pBuff == buffer; }

    static cAsyncSaveOp ms_Instance;

    NANDFileInfo m_FileInfo{};
    NANDCommandBlock m_CommandBlock{};
    char* m_pFilename = m_szPath; // the chain's own copy of the path
    char* m_pBuff = nullptr;
    uint32_t m_uSize = 0;
    uint32_t m_uResult = 0;
    bool m_bFinished = true;
    uint8_t m_yType = kWrite;

private:
    static void cb_create(int32_t result, NANDCommandBlock* block);
    static void cb_open(int32_t result, NANDCommandBlock* block);
    static void cb_transfer(int32_t result, NANDCommandBlock* block);
    static void cb_close(int32_t result, NANDCommandBlock* block);
    static void cb_delete(int32_t result, NANDCommandBlock* block);
    static void cb_delete_check(int32_t result, NANDCommandBlock* block);

    void Record(uint32_t code);
    void Fail(int32_t result) { Record(SaveResultOfNAND(result)); }
    void Open(uint8_t access, NANDCallback next);
    void CloseAndFinish();

    char m_szPath[kNANDMaxPath] = {};
};
