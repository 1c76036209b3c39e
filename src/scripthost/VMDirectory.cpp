/*
 * Gives scripts the names of a directory's files as an array. The native first settles the
 * extension, then FileList fills its static table, and the native copies the names out of that
 * table, cutting the extension off each. The table is shared and a new listing overwrites the
 * last, so its entries hold only until the next call.
 */
#include "scripthost/VMDirectory.h"

#include <cctype>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

sDirectoryEntry FileList::m_DirectoryEntry[kMaxEntries];
uint32_t FileList::m_uNumEntries = 0;
uint32_t FileList::m_uCurrentEntry = 0;

void FileList::GetFileList(const char* directory, const char* extension)
{
    m_uCurrentEntry = 0;
    m_uNumEntries = ListDirectory(directory, extension, false, false, m_DirectoryEntry, kMaxEntries);
}

namespace VM {

namespace {

// Counts the closing NUL, so the longest extension accepted has 63 characters.
constexpr size_t kMaxExtension = 64;

// The extension whose files are listed: a compressed data file's lists its
// plain twin (".zif" gives ".vif", else ".zig" gives ".vig"). False for one
// too long to be an extension.
bool PlainExtension(const char* extension, char (&out)[kMaxExtension])
{
    const size_t length = std::strlen(extension);
    if (length >= kMaxExtension)
        return false;
    std::memcpy(out, extension, length + 1);
    char* compressed = std::strstr(out, ".zif");
    if (compressed == nullptr)
        compressed = std::strstr(out, ".zig");
    // Only the letter after the dot changes, so ".zif" becomes ".vif" in place and the length
    // stays the same.
    if (compressed != nullptr)
        compressed[1] = 'v';
    return true;
}

// [name, ...] in directory order: each file's name without the extension
// (lower-cased when the flag is set); a directory's element stays null.
void Directory_GetFileList(ScriptVM*, Args* args)
{
    const char* directory = Arg<const char*>(args, 0);
    const char* given = Arg<const char*>(args, 1);
    const bool lowerCase = Arg<int32_t>(args, 2) != 0;
    char extension[kMaxExtension] = "";
    if (directory == nullptr || given == nullptr || !PlainExtension(given, extension)) {
        // Emptying the table makes a refused request give an empty array instead of the names of
        // the previous listing.
        FileList::m_uNumEntries = 0;
        DebugTTYPrint(tty::kScript, "Directory_GetFileList: no directory or extension to list\n");
    } else {
        FileList::GetFileList(directory, extension);
    }
    VrnScriptVM::VMValue list;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&list, static_cast<int>(FileList::m_uNumEntries)))
        return;
    const size_t extensionLength = std::strlen(extension);
    for (uint32_t i = 0; i < FileList::m_uNumEntries; ++i) {
        const sDirectoryEntry& entry = FileList::m_DirectoryEntry[i];
        if (entry.IsDirectory())
            continue;
        char name[sizeof(entry.file)];
        // Relies on GetFileList listing only names longer than the extension: "track.vif" is 9
        // characters, less 4 for ".vif", which leaves the 5 of "track".
        const size_t length = std::strlen(entry.Name()) - extensionLength;
        for (size_t c = 0; c < length; ++c)
            name[c] = lowerCase ? static_cast<char>(std::tolower(static_cast<unsigned char>(entry.Name()[c])))
                                : entry.Name()[c];
        VrnScriptVM::VMValue text;
        // The copied name has no closing NUL, so its length has to be passed.
        text = VrnScriptVM::CreateRefString(name, static_cast<uint32_t>(length));
        VrnScriptVMArrayTypeHandler::Set(list, static_cast<int>(i), text);
    }
    args->result = list;
}

constexpr NativeBinding kDirectoryNatives[] = {
    {"Directory_GetFileList", Directory_GetFileList},
};

} // namespace

} // namespace VM

void InstallDirectoryNatives() { InstallNativeFunctions(VM::kDirectoryNatives); }
