#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>

#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptByteCode.h"

// The code of a script image as the fast loop runs it: a copy with the same
// offsets and operands, whose instruction starts hold the opcode itself or,
// where a sequence that the compiler emits begins, the code of a
// superinstruction that runs the whole sequence in one step. A start whose
// byte is no opcode holds kDispatchSkip, and one byte past the end,
// kDispatchEnd, stops the run, so that dispatch needs no bounds check (the
// image check made sure that every jump and call lands on an instruction
// start). A superinstruction whose operands are not plain numbers hands its
// first instruction, read from the image, to that instruction's own handler.
// The VMs that run one image share its copy, made at the image's first
// registration and dropped at its last.
namespace script_dispatch {

// The operators that families fuse: shifts and exclusive or are rare in the
// sequences the compiler emits, and run instruction by instruction, so that
// the codes go to the families below.
inline constexpr VrnScriptMathOperatorID kArithmetic[] = {
    OPID_MUL, OPID_DIV, OPID_MOD, OPID_PLUS, OPID_MINUS, OPID_BIN_AND, OPID_BIN_OR,
};
inline constexpr VrnScriptMathOperatorID kComparisons[] = {OPID_LT, OPID_LTEQ, OPID_GT, OPID_GTEQ, OPID_EQ, OPID_NEQ};
inline constexpr uint32_t kNumArithmetic = static_cast<uint32_t>(std::size(kArithmetic));
inline constexpr uint32_t kNumComparisons = static_cast<uint32_t>(std::size(kComparisons));

// The superinstructions: family name, then its instructions, one letter
// each. The first family that fits is taken, so a family comes before any
// whose sequence begins its own.
//   L PUSH_LOCAL_CO   P PUSH_PARAM_CO   K PUSH_INT_C   I INDEX_COMPLEX
//   A an operator of kArithmetic   C an operator of kComparisons
//   S SET_LOCAL_CO    J GOTO_IF_TRUE or GOTO_IF_FALSE
//   X SET_LOCAL_INDEXED with one key   T PUSH_STRING of a text not empty
//   U OPID_PLUS   M OPID_MUL   O an operator of kArithmetic, one code for all
// A family has a code per operator of its kind; a comparison family two per
// comparison, the one that jumps when false first. L and P alone are the
// plain pushes, taken where the next instruction is none that the push's own
// handler would join to it.
// The third column names the kind of the family's operator (ARITHMETIC,
// COMPARISON or NONE), for the interpreter's label table.
#define VRN_SCRIPT_SUPERINSTRUCTIONS(X) \
    X(LKUSLLCJ, "LKUSLLCJ", COMPARISON) \
    X(LKAS, "LKAS", ARITHMETIC)         \
    X(LLKAU, "LLKAU", ARITHMETIC)       \
    X(LLKOI, "LLKOI", NONE)             \
    X(LLILCJ, "LLILCJ", COMPARISON)     \
    X(LLMA, "LLMA", ARITHMETIC)         \
    X(LLCJ, "LLCJ", COMPARISON)         \
    X(LKCJ, "LKCJ", COMPARISON)         \
    X(PKCJ, "PKCJ", COMPARISON)         \
    X(KAS, "KAS", ARITHMETIC)           \
    X(LLA, "LLA", ARITHMETIC)           \
    X(LKA, "LKA", ARITHMETIC)           \
    X(PKA, "PKA", ARITHMETIC)           \
    X(LLLIUS, "LLLIUS", NONE)           \
    X(LTILLMOTX, "LTILLMOTX", NONE)     \
    X(LTI, "LTI", NONE)                 \
    X(LLX, "LLX", NONE)                 \
    X(LLI, "LLI", NONE)                 \
    X(LX, "LX", NONE)                   \
    X(TX, "TX", NONE)                   \
    X(LCJ, "LCJ", COMPARISON)           \
    X(AS, "AS", ARITHMETIC)             \
    X(LA, "LA", ARITHMETIC)             \
    X(CJ, "CJ", COMPARISON)             \
    X(L, "L", NONE)                     \
    X(P, "P", NONE)

// Codes of a family with this pattern.
constexpr uint32_t FamilySize(const char* pattern)
{
    for (const char* c = pattern; *c != '\0'; ++c) {
        if (*c == 'A')
            return kNumArithmetic;
        if (*c == 'C')
            return 2 * kNumComparisons;
    }
    return 1;
}

enum Family : uint32_t {
#define VRN_SCRIPT_FAMILY_ENUM(name, pattern, kind) k##name, k##name##Last = k##name + FamilySize(pattern) - 1,
    kFirstFamily = static_cast<uint32_t>(BC_NUM_COMMANDS) - 1,
    VRN_SCRIPT_SUPERINSTRUCTIONS(VRN_SCRIPT_FAMILY_ENUM)
#undef VRN_SCRIPT_FAMILY_ENUM
    kDispatchEnd,
    kDispatchSkip,
};
static_assert(kLKUSLLCJ == static_cast<uint32_t>(BC_NUM_COMMANDS) && kDispatchSkip <= 0xFF);

// A text of a superinstruction that looks up a map by it: its key hash
// and length, and what holds while g_scriptMapChanges stays `changes`
// (VrnScriptVMMapIndex.h): the entry it found last, the data of the entry
// (arena address) in the run-time map `map` (0: none), and the arena
// address of a stored key with the same text (0: none); and, in any map,
// the index slot where the text was found last (VrnScriptVMMapIndex::
// FindText, which checks it). The copy
// holds, in place of the text's first two bytes, the index of its row
// (in the host's order: the copy is this process's own, and the handlers
// read it at every field look-up); the rows follow the copy's end, from
// TextRows on. A store
// that follows a read of the same text from the same local map shares the
// read's row. The
// handlers that read texts read them from the image.
struct TextRow {
    uint32_t hash;
    uint32_t length;
    uint32_t map;
    uint32_t data;
    uint64_t changes;
    uint32_t sameText;
    uint32_t slot;
};

// The row index that the copy holds at `at`, and its writing.
inline uint16_t RowIndexAt(const uint8_t* at)
{
    uint16_t row;
    std::memcpy(&row, at, sizeof(row));
    return row;
}
inline void PutRowIndex(uint8_t* at, uint16_t row)
{
    std::memcpy(at, &row, sizeof(row));
}

// The rows beside a copy of `size` code bytes.
inline TextRow* TextRows(uint8_t* copy, uint32_t size)
{
    return reinterpret_cast<TextRow*>(copy + ((size + 1 + 7) & ~7u));
}

} // namespace script_dispatch

class VrnScriptDispatchMap {
public:
    // The copy of a relocated image's code, made when the first VM
    // registers it.
    static void Acquire(const VrnScriptVM_ScriptBinaryHeader* image);
    // Drops the copy when the last VM that registered the image lets it go.
    static void Release(const VrnScriptVM_ScriptBinaryHeader* image);
    // The copy of a registered image's code (its size, then kDispatchEnd),
    // then its text rows, which the interpreter updates.
    static uint8_t* Of(const VrnScriptVM_ScriptBinaryHeader* image);
};
