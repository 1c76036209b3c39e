/*
 * Walks a disc directory through the DVD calls, holding one entry at a time. Open reads the first
 * entry itself, so a caller uses GetEntry before its first GetNextEntry.
 */
#include "resources/loading/DirectoryRead.h"

#include <cctype>
#include <cstdio>

void DirectoryRead::Close()
{
    if (m_data != nullptr) {
        // After a failed open m_data exists but holds no open directory, so it is only deleted.
        if (m_bIsOpen)
            DVDCloseDir(m_data);
        delete m_data;
        m_data = nullptr;
    }
    m_bIsOpen = false;
}

bool DirectoryRead::Open(const char* szPath)
{
    Close();
    char path[512];
    uint32_t i = 0;
    for (; szPath[i] != '\0'; ++i) {
        // Keeps one byte for the terminator: 511 characters fit, 512 are refused.
        if (i + 1 >= sizeof(path))
            return false;
        const char c = szPath[i] == '\\' ? '/' : szPath[i];
        path[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    path[i] = '\0';

    m_data = new DVDDir;
    if (!DVDOpenDir(path, m_data)) {
        Close();
        return false;
    }
    m_bIsOpen = true;
    return ReadEntry();
}

bool DirectoryRead::GetNextEntry() { return m_bIsOpen && ReadEntry(); }

bool DirectoryRead::ReadEntry()
{
    DVDDirEntry entry;
    if (!DVDReadDir(m_data, &entry)) {
        Close();
        return false;
    }
    std::snprintf(m_entry.szName, sizeof(m_entry.szName), "%s", entry.name);
    m_entry.bIsDirectory = entry.isDir;
    return true;
}
