#pragma once

#include "platform/dvd/DVD.h"

// Lists the entries of a directory on the disc one at a time.
class DirectoryRead {
public:
    struct Entry {
        bool bIsDirectory = false;
        char szName[256] = {}; // cut to fit, always terminated
    };

    DirectoryRead() = default;
    ~DirectoryRead() { Close(); }
    DirectoryRead(const DirectoryRead&) = delete;
    DirectoryRead& operator=(const DirectoryRead&) = delete;

    // Opens `szPath` ('\' or '/', any case) and reads its first entry. False,
    // and closed, when the directory cannot be opened or is empty.
    bool Open(const char* szPath);

    // The next entry; false, and closed, after the last (and from then on).
    bool GetNextEntry();

    const Entry& GetEntry() const { return m_entry; }
    bool IsOpen() const { return m_bIsOpen; }

private:
    bool ReadEntry();
    void Close();

    Entry m_entry;
    bool m_bIsOpen = false;
    DVDDir* m_data = nullptr;
};
