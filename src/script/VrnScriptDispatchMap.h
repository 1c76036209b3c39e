#pragma once

#include <cstdint>
#include <iterator>

#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptByteCode.h"

// The fast loop's dispatch map of a script image: one byte per code byte,
// read in place of the opcode at the program counter. It holds the opcode
// itself, or, where a sequence that the compiler emits begins, the code of a
// superinstruction that runs the whole sequence in one step; a byte that is no
// opcode reads as kDispatchSkip. Operands are always read from the code, so
// the map only chooses which handler runs first, and a superinstruction whose
// operands are not plain numbers hands its first instruction to that
// instruction's own handler. The VMs that run one image share its map, made
// at the image's first registration and dropped at its last.
namespace script_dispatch {

inline constexpr VrnScriptMathOperatorID kArithmetic[] = {
    OPID_MUL,        OPID_DIV,         OPID_MOD,     OPID_PLUS,    OPID_MINUS,
    OPID_SHIFT_LEFT, OPID_SHIFT_RIGHT, OPID_BIN_AND, OPID_BIN_XOR, OPID_BIN_OR,
};
inline constexpr VrnScriptMathOperatorID kComparisons[] = {OPID_LT, OPID_LTEQ, OPID_GT, OPID_GTEQ, OPID_EQ, OPID_NEQ};
inline constexpr uint32_t kNumArithmetic = static_cast<uint32_t>(std::size(kArithmetic));
inline constexpr uint32_t kNumComparisons = static_cast<uint32_t>(std::size(kComparisons));

// The superinstructions, longest first (the map takes the first that fits):
// family name, then its instructions, one letter each:
//   L PUSH_LOCAL_CO   P PUSH_PARAM_CO   K PUSH_INT_C   I INDEX_COMPLEX
//   A an operator of kArithmetic   C an operator of kComparisons
//   S SET_LOCAL_CO    J GOTO_IF_TRUE or GOTO_IF_FALSE
// A family has a code per operator of its kind; a comparison family two per
// comparison, the one that jumps when false first.
// The third column names the kind of the family's operator (ARITHMETIC,
// COMPARISON or NONE), for the interpreter's label table.
#define VRN_SCRIPT_SUPERINSTRUCTIONS(X) \
    X(LKAS, "LKAS", ARITHMETIC)         \
    X(LLCJ, "LLCJ", COMPARISON)         \
    X(LKCJ, "LKCJ", COMPARISON)         \
    X(PKCJ, "PKCJ", COMPARISON)         \
    X(KAS, "KAS", ARITHMETIC)           \
    X(LLA, "LLA", ARITHMETIC)           \
    X(LKA, "LKA", ARITHMETIC)           \
    X(PKA, "PKA", ARITHMETIC)           \
    X(LLI, "LLI", NONE)                 \
    X(LCJ, "LCJ", COMPARISON)           \
    X(AS, "AS", ARITHMETIC)             \
    X(LA, "LA", ARITHMETIC)             \
    X(CJ, "CJ", COMPARISON)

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
    kDispatchSkip,
};
static_assert(kLKAS == static_cast<uint32_t>(BC_NUM_COMMANDS) && kDispatchSkip <= 0xFF);

} // namespace script_dispatch

class VrnScriptDispatchMap {
public:
    // The map of a relocated image, made when the first VM registers it.
    static void Acquire(const VrnScriptVM_ScriptBinaryHeader* image);
    // Drops the map when the last VM that registered the image lets it go.
    static void Release(const VrnScriptVM_ScriptBinaryHeader* image);
    // The map of a registered image (one byte per code byte).
    static const uint8_t* Of(const VrnScriptVM_ScriptBinaryHeader* image);
};
