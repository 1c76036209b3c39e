#include <cstring>

#include "script/VrnScriptByteCode.h"

const VrnScriptCommand VrnScriptDisassemble::commands[BC_NUM_COMMANDS] = {
#define VRN_SCRIPT_OPCODE_ROW(name, d0, d1, d2, d3) {name, &#name[3], {d0, d1, d2, d3}}, // "BC_" left off
#define VRN_SCRIPT_OPERATOR_OPCODE_ROW(id, text, precedence, pops) {BC_##id, #id, {0, 0, 0, 0}},
    VRN_SCRIPT_OPCODES(VRN_SCRIPT_OPCODE_ROW, VRN_SCRIPT_OPERATOR_OPCODE_ROW)
#undef VRN_SCRIPT_OPCODE_ROW
#undef VRN_SCRIPT_OPERATOR_OPCODE_ROW
};

const VrnScriptCommand* VrnScriptDisassemble::Find(const char* name)
{
    for (const VrnScriptCommand& c : commands)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}
