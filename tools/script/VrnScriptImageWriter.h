#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes compiled-script images in their stored form (big-endian, offsets
// from the header). Tests and the sample disc build their scripts with it,
// through the assembler.

// A constant of the data-value table, possibly a nested array or map.
struct VrnScriptData {
    enum Kind { kNull, kInt, kUInt, kFloat, kFuncPtr, kString, kArray, kMap };
    Kind kind = kNull;
    uint32_t bits = 0;              // number or hash
    std::string text;               // kString
    std::vector<VrnScriptData> items; // kArray elements; kMap key, value, key, value...
};

class VrnScriptImageWriter {
public:
    std::vector<uint8_t> code;        // the byte code
    std::vector<uint8_t> codeStrings; // texts that follow the code (reached by *_STRING_AT)
    struct Function {
        uint32_t hash;
        int32_t offset;
    };
    std::vector<Function> functions;
    std::vector<VrnScriptData> data;
    std::vector<uint32_t> globals;
    std::vector<std::string> files;
    std::string scriptName;
    int32_t stackGranularity = 32;
    int32_t stackResetOffset = 0;
    uint32_t scriptHash = 0;

    // The whole image. Functions are sorted by hash and map entries by key,
    // as the VM looks them up.
    std::vector<uint8_t> Write() const;

    // Where the code starts: right after the header. codeStrings follow the
    // code.
    static constexpr uint32_t kCodeOffset = 80;
};
