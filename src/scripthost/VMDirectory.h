#pragma once

#include <cstdint>

#include "scripthost/ScriptDirectory.h"

// The files of a disc directory that the Directory native last listed.
class FileList {
public:
    static constexpr uint32_t kMaxEntries = 128;

    // Lists the entries of `directory` whose lower-cased names end with
    // `extension` (and are longer), names as they stand, keyed by the name
    // without the extension.
    static void GetFileList(const char* directory, const char* extension);

    static sDirectoryEntry m_DirectoryEntry[kMaxEntries];
    static uint32_t m_uNumEntries;
    static uint32_t m_uCurrentEntry;
};

// The Directory native (group 24): the files of a disc directory with an
// extension, as an array of names without it; a compressed data file's
// extension lists the plain files (".zif" lists ".vif").
void InstallDirectoryNatives();
