#pragma once

#include <string>

// The compiler of the script language (LANGUAGE.md): source text in,
// assembly text (FORMAT.md) out, so that every image still comes through the
// assembler and the loader's checks. Calls and waits carry their source
// line in the image's debug locations.

struct VrnScriptCompilation {
    bool ok = false;
    std::string error;    // "FILE:LINE:COLUMN: ..." when not ok
    std::string assembly; // the assembly text when ok
};

// `fileName` names the source in messages and in the image's file table.
VrnScriptCompilation VrnScriptCompile(const std::string& source, const std::string& fileName);
