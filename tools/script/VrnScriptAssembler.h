#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The script assembler and disassembler: the readable text form of compiled
// scripts (FORMAT.md), built on the VM's own instruction table.

struct VrnScriptAssembly {
    bool ok = false;
    std::string error;          // "line N: ..." when not ok
    std::vector<uint8_t> image; // the compiled-script image when ok
};

VrnScriptAssembly VrnScriptAssemble(const std::string& text);

// The text of an unrelocated image; assembling it gives the same bytes for
// any image the assembler made. Empty, with `error` set, for a damaged image.
std::string VrnScriptDisassembleImage(const std::vector<uint8_t>& image, std::string* error);
