#pragma once

#include <cstdint>

#include "script/VrnScriptVM.h"

// The instruction set, written once. Each row: opcode name and its four
// operand descriptors (0 = none). A descriptor's low byte says how the operand
// is stored and shown; its high bits what it means:
//
//   low byte  1 S32   2 U32   3 hash (U32)   4 U16   5 S16   6 U8   7 F32
//             8 inline NUL-terminated text   9 debug location (S16 file, S16 line)
//   0x80000000 code distance   0x40000000 local slot   0x20000000 distance to text
//   0x10000000 operator id     0x08000000 count stored as count - 1
//
// Operands are big-endian and unaligned. Rows are in opcode order: 0x00 to
// 0x35, the 27 operator opcodes 0x36 + id, then 0x51 to 0x5D. The loader's
// check, the interpreter, the disassembler and the assembler all expand it.
#define VRN_SCRIPT_OPCODES(X, OPERATOR)                                         \
    X(BC_END, 0, 0, 0, 0)                                                       \
    X(BC_PUSH_INT, 1, 0, 0, 0)                                                  \
    X(BC_PUSH_UINT, 2, 0, 0, 0)                                                 \
    X(BC_PUSH_FLOAT, 7, 0, 0, 0)                                                \
    X(BC_PUSH_STRING, 8, 0, 0, 0)                                               \
    X(BC_PUSH_STRING_AT, 0xA0000005, 0, 0, 0)                                   \
    X(BC_PUSH_LOCAL, 1, 0, 0, 0)                                                \
    X(BC_PUSH_LOCAL_CO, 0x40000006, 0, 0, 0)                                    \
    X(BC_PUSH_LOCAL_SO, 0x40000004, 0, 0, 0)                                    \
    X(BC_PUSH_DATAVAL, 4, 0, 0, 0)                                              \
    X(BC_PUSH_PARAM, 1, 0, 0, 0)                                                \
    X(BC_PUSH_PARAM_CO, 6, 0, 0, 0)                                             \
    X(BC_PUSH_PARAM_SO, 5, 0, 0, 0)                                             \
    X(BC_DO_MATH_OP, 0x10000006, 0, 0, 0)                                       \
    X(BC_SET_LOCAL, 1, 0, 0, 0)                                                 \
    X(BC_SET_LOCAL_CO, 6, 0, 0, 0)                                              \
    X(BC_SET_LOCAL_SO, 4, 0, 0, 0)                                              \
    X(BC_CALL_FUNCTION, 0, 0, 0, 0)                                             \
    X(BC_CALL_INDEX_FUNCTION, 6, 4, 0, 0)                                       \
    X(BC_GOTO_IF_TRUE, 0x80000005, 0, 0, 0)                                     \
    X(BC_GOTO_IF_FALSE, 0x80000005, 0, 0, 0)                                    \
    X(BC_GOTO, 0x80000005, 0, 0, 0)                                             \
    X(BC_PRINT, 6, 0, 0, 0)                                                     \
    X(BC_RESERVE_LOCAL, 0, 0, 0, 0)                                             \
    X(BC_POP_ONE, 0, 0, 0, 0)                                                   \
    X(BC_POP_N, 0x08000006, 0, 0, 0)                                            \
    X(BC_CALL_SCRIPT_FUNCTION, 6, 0x80000001, 0, 0)                             \
    X(BC_RETURN_SCRIPT_FUNCTION_DBG, 0, 0, 0, 0)                                \
    X(BC_CALL_RUNTIME_FUNCTION, 6, 3, 0, 0)                                     \
    X(BC_YIELD, 0, 0, 0, 0)                                                     \
    X(BC_GETARG, 0, 0, 0, 0)                                                    \
    X(BC_GETSIZE, 0, 0, 0, 0)                                                   \
    X(BC_GETTYPE, 0, 0, 0, 0)                                                   \
    X(BC_UNUSED_1, 0, 0, 0, 0)                                                  \
    X(BC_PUSH_NEW_OBJECT, 6, 6, 2, 0)                                           \
    X(BC_INDEX_COMPLEX, 0, 0, 0, 0)                                             \
    X(BC_SET_LOCAL_INDEXED, 6, 5, 0, 0)                                         \
    X(BC_DBG_MARK, 0, 0, 0, 0)                                                  \
    X(BC_DBG_LINE, 1, 0, 0, 0)                                                  \
    X(BC_SET_GLOBAL, 4, 0, 0, 0)                                                \
    X(BC_SET_GLOBAL_INDEXED, 6, 5, 0, 0)                                        \
    X(BC_PUSH_GLOBAL, 4, 0, 0, 0)                                               \
    X(BC_REMOVEELEMENT, 0, 0, 0, 0)                                             \
    X(BC_CREATE_STRING, 8, 0, 0, 0)                                             \
    X(BC_CREATE_STRING_AT, 0xA0000005, 0, 0, 0)                                 \
    X(BC_SET_REALGLOBAL, 3, 0, 0, 0)                                            \
    X(BC_SET_REALGLOBAL_INDEXED, 6, 3, 0, 0)                                    \
    X(BC_PUSH_REALGLOBAL, 3, 0, 0, 0)                                           \
    X(BC_CALL_OBJECT_FUNCTION, 6, 3, 0, 0)                                      \
    X(BC_PUSH_NULL, 0, 0, 0, 0)                                                 \
    X(BC_CALL_INDEX_FUNCTION_DBG, 6, 4, 9, 0)                                   \
    X(BC_YIELD_DBG, 9, 0, 0, 0)                                                 \
    X(BC_CALL_SCRIPT_FUNCTION_DBG, 6, 0x80000001, 9, 0)                         \
    X(BC_CALL_RUNTIME_FUNCTION_DBG, 6, 3, 9, 0)                                 \
    VRN_SCRIPT_OPERATORS(OPERATOR)                                              \
    X(BC_PUSH_INT_C, 6, 0, 0, 0)                                                \
    X(BC_PUSH_INT_S, 5, 0, 0, 0)                                                \
    X(BC_PUSH_INT_UC, 6, 0, 0, 0)                                               \
    X(BC_PUSH_INT_US, 4, 0, 0, 0)                                               \
    X(BC_PUSH_UINT_C, 6, 0, 0, 0)                                               \
    X(BC_PUSH_UINT_S, 5, 0, 0, 0)                                               \
    X(BC_PUSH_GLOBAL_CO, 6, 0, 0, 0)                                            \
    X(BC_PUSH_DATAVAL_CO, 6, 0, 0, 0)                                           \
    X(BC_RETURN_SCRIPT_FUNCTION, 0, 0, 0, 0)                                    \
    X(BC_GETKEYS, 0, 0, 0, 0)                                                   \
    X(BC_CALL_FUNCTION_PTR, 6, 0, 0, 0)                                         \
    X(BC_CALL_FUNCTION_PTR_DBG, 6, 9, 0, 0)                                     \
    X(BC_PUSH_FUNCPTR, 3, 0, 0, 0)

enum VrnScriptByteCode : uint32_t {
#define VRN_SCRIPT_OPCODE_ENUM(name, d0, d1, d2, d3) name,
#define VRN_SCRIPT_OPERATOR_OPCODE_ENUM(id, text, precedence, pops) BC_##id,
    VRN_SCRIPT_OPCODES(VRN_SCRIPT_OPCODE_ENUM, VRN_SCRIPT_OPERATOR_OPCODE_ENUM)
#undef VRN_SCRIPT_OPCODE_ENUM
#undef VRN_SCRIPT_OPERATOR_OPCODE_ENUM
    BC_NUM_COMMANDS,
    BC_OPID_START = BC_OPID_UN_PLUS,
};
static_assert(BC_NUM_COMMANDS == 0x5E);
static_assert(BC_CALL_RUNTIME_FUNCTION_DBG == 0x35 && BC_OPID_START == 0x36 && BC_OPID_LOG_OR == 0x50);
static_assert(BC_PUSH_INT_C == 0x51 && BC_PUSH_FUNCPTR == 0x5D);

namespace script_operand {
inline constexpr uint32_t kFormatMask = 0xFF;
inline constexpr uint32_t kS32 = 1, kU32 = 2, kHash = 3, kU16 = 4, kS16 = 5, kU8 = 6, kF32 = 7, kText = 8, kLocation = 9;
inline constexpr uint32_t kCodeDistance = 0x80000000u;
inline constexpr uint32_t kLocalSlot = 0x40000000u;
inline constexpr uint32_t kTextDistance = 0x20000000u;
inline constexpr uint32_t kOperatorId = 0x10000000u;
inline constexpr uint32_t kCountLessOne = 0x08000000u;

// Bytes an operand of this descriptor takes; 0 for inline text, whose length
// is its own.
constexpr uint32_t Size(uint32_t descriptor)
{
    switch (descriptor & kFormatMask) {
    case kU16:
    case kS16: return 2;
    case kU8: return 1;
    case kText: return 0;
    default: return 4;
    }
}
} // namespace script_operand

// One row of the disassembly table.
struct VrnScriptCommand {
    VrnScriptByteCode cmd;
    const char* name; // without "BC_"
    uint32_t operands[4];
};

struct VrnScriptDisassemble {
    static const VrnScriptCommand commands[BC_NUM_COMMANDS];
    static constexpr int numCommands = BC_NUM_COMMANDS;

    // The row of an opcode byte, or null for a byte that is no opcode.
    static const VrnScriptCommand* Find(uint32_t opcode)
    {
        return opcode < BC_NUM_COMMANDS ? &commands[opcode] : nullptr;
    }
    // The row with this name (without "BC_"), or null.
    static const VrnScriptCommand* Find(const char* name);
};
