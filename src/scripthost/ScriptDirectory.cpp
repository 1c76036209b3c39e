/*
 * Filters a directory's entries by extension and stores each match with its is-directory flag and
 * a hash of its key. Reading stops at the end of the directory or when the output is full.
 */
#include "scripthost/ScriptDirectory.h"

#include <cctype>
#include <cstring>

#include "foundation/VornHash.h"
#include "resources/loading/DirectoryRead.h"

namespace {

bool EndsWithLowerCased(const char* name, size_t length, const char* extension, size_t extensionLength)
{
    // A name equal to the extension is refused too, so at least one character always remains
    // before it.
    if (length <= extensionLength)
        return false;
    for (size_t i = 0; i < extensionLength; ++i)
        if (std::tolower(static_cast<unsigned char>(name[length - extensionLength + i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

} // namespace

uint32_t ListDirectory(const char* path, const char* extension, bool lowerCase, bool keyToFirstDot,
                       sDirectoryEntry* out, uint32_t capacity)
{
    DirectoryRead directory;
    uint32_t count = 0;
    const size_t extensionLength = std::strlen(extension);
    for (bool more = directory.Open(path); more && count < capacity; more = directory.GetNextEntry()) {
        const DirectoryRead::Entry& entry = directory.GetEntry();
        if (std::strcmp(entry.szName, ".") == 0 || std::strcmp(entry.szName, "..") == 0)
            continue;
        const size_t length = std::strlen(entry.szName);
        if (!EndsWithLowerCased(entry.szName, length, extension, extensionLength))
            continue;
        sDirectoryEntry& kept = out[count++];
        // The flag takes byte 0, so the name with its NUL needs one byte more than its source.
        static_assert(sizeof(kept.file) > sizeof(entry.szName));
        kept.file[0] = entry.bIsDirectory ? 1 : 0;
        char* name = kept.file + 1;
        // Running to length inclusive copies the NUL as well.
        for (size_t i = 0; i <= length; ++i)
            name[i] = lowerCase ? static_cast<char>(std::tolower(static_cast<unsigned char>(entry.szName[i])))
                                : entry.szName[i];
        // For "menu.en.txt" and ".txt" the key is "menu.en", 7 characters; up to the first dot it
        // is "menu", 4.
        size_t key = length - extensionLength;
        if (keyToFirstDot)
            key = static_cast<size_t>(std::strchr(name, '.') - name);
        // Hashes the stored copy, so any lower-casing has already been applied.
        kept.hash_name = vornhash(reinterpret_cast<const unsigned char*>(name), static_cast<unsigned>(key),
                                  kVornHashInitial);
    }
    return count;
}
