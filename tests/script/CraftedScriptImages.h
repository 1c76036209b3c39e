#pragma once

// Hostile compiled-script images, crafted by hand from one valid image: parts
// laid over each other, forged constants, a forged relocation mark. Each
// comes with a part of the reason for which the loader must refuse it. The
// image tests and the package tests share them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "VrnScriptAssembler.h"
#include "foundation/ByteOrder.h"
#include "platform/os/HostArena.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVM_TypeHandler.h"

// The valid image. Its code starts with three END bytes and PUSH_INT 1, so
// that the first code word reads as a list of one global; its only function
// starts at 0, so that its function table reads as one null data value.
inline std::vector<uint8_t> CraftedBaseImage()
{
    const VrnScriptAssembly a = VrnScriptAssemble(R"(
.stack 8
.vars 1
.global shared_score
.file "crafted.vsc"
.data title string "Kart"
.data first array [int 1, string "red"]
.data second array [int 2, int 3]
.data lookup map { int 1: string "one" }
.function main
    END
    END
    END
    PUSH_INT 1
    PUSH_DATAVAL title
    PUSH_STRING_AT "tail"
    PUSH_NULL
    CALL_SCRIPT_FUNCTION_DBG 0 helper 0:4
    END
helper:
    PUSH_NULL
    RETURN_SCRIPT_FUNCTION
)");
    EXPECT_TRUE(a.ok) << a.error;
    return a.image;
}

// An image in place, as crafted: stored (big-endian) fields by byte offset,
// and the parts of the base image by the data value that holds them.
struct ImageView {
    uint8_t* bytes;
    uint32_t address; // arena address of the first byte

    uint32_t Get(uint32_t at) const { return LoadBE32(bytes + at); }
    void Set(uint32_t at, uint32_t v) { StoreBE32(bytes + at, v); }
    uint32_t Value(uint32_t i) const { return Get(24) + 4 + 8 * i; }
    uint32_t Block(uint32_t i) const { return Value(i) + Get(Value(i)); }
    uint32_t Elements(uint32_t i) const { return Block(i) + 8 + (Get(Block(i) + 8) & ~1u); }
    // Self-relative offsets, as stored.
    void PointValue(uint32_t i, uint32_t target) { Set(Value(i), target - Value(i)); }
    void PointElements(uint32_t i, uint32_t target) { Set(Block(i) + 8, (target - (Block(i) + 8)) | 1); }
};

// The data values of the base image.
enum : uint32_t { kTitle, kFirst, kSecond, kLookup };

// A native type with no stored form: the program's first handle type, or
// one registered here when it has none.
inline uint32_t OpaqueType()
{
    if (VrnScriptVM::GetTypeHandler(SCVT_FIRST_HANDLER_TYPE_INDEX) != nullptr)
        return SCVT_FIRST_HANDLER_TYPE_INDEX;
    static VrnScriptVM_TypeHandler handler("opaque");
    static const bool registered = VrnScriptVM::RegisterTypeHandler(&handler);
    EXPECT_TRUE(registered);
    return handler.type;
}

struct CraftedImage {
    const char* what;
    void (*craft)(ImageView&);
    const char* reason;
};

inline const std::vector<CraftedImage>& CraftedImages()
{
    static const std::vector<CraftedImage> cases = {
        // Parts over each other: relocation would swap a word twice, or
        // change code or text after the check.
        {"data values on the function table", [](ImageView& v) { v.Set(24, v.Get(20)); },
         "the data values and the function table overlap"},
        {"global list on the data values", [](ImageView& v) { v.Set(28, v.Get(24)); },
         "the global variable list and the data values overlap"},
        {"global list in the header", [](ImageView& v) { v.Set(28, 40); }, "the header and the global variable list overlap"},
        {"file name table on the global list", [](ImageView& v) { v.Set(44, v.Get(28)); }, "overlap"},
        {"code over the global list", [](ImageView& v) { v.Set(28, v.Get(12)); },
         "the global variable list and the byte code overlap"},
        {"array elements over another array's block",
         [](ImageView& v) {
             v.Set(v.Block(kFirst), 1);
             v.PointElements(kFirst, v.Block(kSecond));
         },
         "constant collection elements and a constant collection overlap"},
        {"two arrays on the same elements", [](ImageView& v) { v.PointElements(kSecond, v.Elements(kFirst)); },
         "constant collection elements and constant collection elements overlap"},
        {"map entries on the data values", [](ImageView& v) { v.PointElements(kLookup, v.Value(kTitle)); },
         "the data values and constant collection elements overlap"},
        {"a string whose text relocation rewrites", [](ImageView& v) { v.PointValue(kTitle, v.Get(20)); },
         "a text and the function table overlap"},
        {"one block read as an array and as a map", [](ImageView& v) { v.PointValue(kLookup, v.Block(kFirst)); },
         "read as two types"},
        {"an array that holds itself",
         [](ImageView& v) {
             const uint32_t element = v.Elements(kFirst);
             v.Set(element, v.Block(kFirst) - element);
             v.Set(element + 4, SCVT_SARRAY | kDataValueRelocateFlag);
         },
         "nested too deeply"},
        // Forged constants: a payload the file chose, of a type whose payload
        // is a native object.
        {"unflagged array in the arena",
         [](ImageView& v) {
             v.Set(v.Value(kFirst), v.address);
             v.Set(v.Value(kFirst) + 4, SCVT_SARRAY);
         },
         "without its relocation flag"},
        {"unflagged map outside the arena",
         [](ImageView& v) {
             v.Set(v.Value(kLookup), 0xFFFFFFF0u);
             v.Set(v.Value(kLookup) + 4, SCVT_MAP);
         },
         "without its relocation flag"},
        {"unflagged native object in the arena",
         [](ImageView& v) {
             v.Set(v.Value(kTitle), v.address);
             v.Set(v.Value(kTitle) + 4, OpaqueType());
         },
         "without its relocation flag"},
        {"flagged native object outside the arena",
         [](ImageView& v) {
             v.Set(v.Value(kTitle), 0xFFFFFFF0u);
             v.Set(v.Value(kTitle) + 4, OpaqueType() | kDataValueRelocateFlag);
         },
         "no stored form"},
        // A mark that a file can predict.
        {"relocation mark equal to the load address",
         [](ImageView& v) {
             std::memcpy(v.bytes + offsetof(VrnScriptVM_ScriptBinaryHeader, relocated), &v.address, 4);
         },
         "relocation mark"},
    };
    return cases;
}
