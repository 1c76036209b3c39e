/*
 * Looks up files in a linked list of packs by a hash of their path and points a loader request at
 * the entry found. Find hashes the path once, then runs a binary search over each pack's directory
 * in list order, so the first pack with a match wins. This depends on each directory being sorted
 * by unsigned hash.
 */
#include "resources/loading/VornPackFileManager.h"

#include <cctype>

#include "resources/loading/VornLoader.h"

uint32_t VornPackPathHash(const char* path)
{
    uint32_t length = 0;
    while (path[length] != '\0')
        ++length;
    uint32_t h = 0;
    while (length > 0) {
        // Bytes from 0x80 up become negative here and skip tolower, which is not defined for such
        // values.
        int32_t c = static_cast<int8_t>(path[--length]);
        if (c >= 0)
            c = std::tolower(c);
        if (c == '/')
            c = '\\';
        // The sum wraps at 32 bits. "a/B" gives 98, then 98 * 131 + 92 = 12930, then 12930 * 131 +
        // 97 = 1693927.
        h = h * 131u + static_cast<uint32_t>(c);
    }
    return h;
}

const VornPackFileNode* VornPackFileManager::Find(const char* path, const sPack** pack) const
{
    const uint32_t hash = VornPackPathHash(path);
    for (const sPack* p = m_pPackList; p != nullptr; p = p->pNext) {
        // With no entries, fileQty - 1 would wrap to 0xFFFFFFFF.
        if (p->fileQty == 0 || p->files == nullptr)
            continue;
        uint32_t low = 0;
        uint32_t high = p->fileQty - 1;
        while (low <= high) {
            const uint32_t middle = low + (high - low) / 2;
            const uint32_t h = p->files[middle].hash;
            if (h == hash) {
                *pack = p;
                return &p->files[middle];
            }
            if (h < hash) {
                low = middle + 1;
            } else {
                // high is unsigned, so going below index 0 would wrap; the break ends this pack's
                // search and the next pack is tried.
                if (middle == 0)
                    break;
                high = middle - 1;
            }
        }
    }
    return nullptr;
}

bool VornPackFileManager::GetFileSize(const char* path, uint32_t* size) const
{
    const sPack* pack = nullptr;
    const VornPackFileNode* node = Find(path, &pack);
    if (node == nullptr)
        return false;
    *size = node->length;
    return true;
}

bool VornPackFileManager::GetFileData(VornFileDesc* request) const
{
    const sPack* pack = nullptr;
    const VornPackFileNode* node = Find(request->m_pFilename, &pack);
    if (node == nullptr) {
        request->m_pOpenFilename = request->m_pFilename;
        return false;
    }
    request->m_pPakItem = node;
    request->m_fileSize = static_cast<int32_t>(node->compSize);
    request->m_fileStart = node->offset;
    request->m_fileHandle = pack->hFile;
    request->m_pOpenFilename = pack->pFilename;
    return true;
}
