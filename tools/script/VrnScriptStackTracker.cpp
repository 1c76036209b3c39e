/*
 * Works out how many values lie on the stack before each instruction by walking the code from its
 * entries. EffectOf says what an instruction takes, what it leaves and where control goes next;
 * Solve applies that to a known depth and hands the result to the successors. Steps and entries
 * must be added before Solve, which fills the depths that DepthBefore reads.
 */
#include "VrnScriptStackTracker.h"

#include "script/VrnScriptByteCode.h"

namespace {

// kBranch continues both at the next instruction and at the label, kJump at the label alone, and
// kStop at neither.
enum class Flow { kNext, kJump, kBranch, kStop };

struct Effect {
    int64_t takes;  // values the instruction needs on the stack
    int64_t leaves; // values it puts back in their place
    Flow flow;
};

Effect EffectOf(const VrnScriptStackTracker::Step& s)
{
    // The first numeric operand, which is a value count for pops and calls but an operator number
    // for BC_DO_MATH_OP.
    const int64_t n = s.operands[0];
    switch (s.op) {
    case BC_END: return {0, 0, Flow::kStop};
    case BC_RETURN_SCRIPT_FUNCTION:
    case BC_RETURN_SCRIPT_FUNCTION_DBG: return {1, 0, Flow::kStop};
    case BC_GOTO: return {0, 0, Flow::kJump};
    case BC_GOTO_IF_TRUE:
    case BC_GOTO_IF_FALSE: return {1, 0, Flow::kBranch};
    case BC_PUSH_INT:
    case BC_PUSH_UINT:
    case BC_PUSH_FLOAT:
    case BC_PUSH_STRING:
    case BC_PUSH_STRING_AT:
    case BC_PUSH_LOCAL:
    case BC_PUSH_LOCAL_CO:
    case BC_PUSH_LOCAL_SO:
    case BC_PUSH_DATAVAL:
    case BC_PUSH_DATAVAL_CO:
    case BC_PUSH_PARAM:
    case BC_PUSH_PARAM_CO:
    case BC_PUSH_PARAM_SO:
    case BC_RESERVE_LOCAL:
    case BC_PUSH_GLOBAL:
    case BC_PUSH_GLOBAL_CO:
    case BC_CREATE_STRING:
    case BC_CREATE_STRING_AT:
    case BC_PUSH_REALGLOBAL:
    case BC_PUSH_NULL:
    case BC_PUSH_INT_C:
    case BC_PUSH_INT_S:
    case BC_PUSH_INT_UC:
    case BC_PUSH_INT_US:
    case BC_PUSH_UINT_C:
    case BC_PUSH_UINT_S:
    case BC_PUSH_FUNCPTR: return {0, 1, Flow::kNext};
    case BC_SET_LOCAL:
    case BC_SET_LOCAL_CO:
    case BC_SET_LOCAL_SO:
    case BC_SET_GLOBAL:
    case BC_SET_REALGLOBAL:
    case BC_POP_ONE:
    case BC_YIELD:
    case BC_YIELD_DBG: return {1, 0, Flow::kNext};
    case BC_POP_N:
    case BC_PRINT: return {n, 0, Flow::kNext};
    // Operator numbers below OPID_SINGLEOP_END work on one value, the others on two.
    case BC_DO_MATH_OP: return {n < OPID_SINGLEOP_END ? 1 : 2, 1, Flow::kNext};
    case BC_CALL_INDEX_FUNCTION:
    case BC_CALL_INDEX_FUNCTION_DBG:
    case BC_CALL_RUNTIME_FUNCTION:
    case BC_CALL_RUNTIME_FUNCTION_DBG: return {n, 1, Flow::kNext};
    // The result slot below the arguments receives the result (and, for a
    // function value, the value stays below it).
    case BC_CALL_SCRIPT_FUNCTION:
    // With two arguments a direct call takes three values and leaves one, while a call through a
    // function value takes four and leaves two.
    case BC_CALL_SCRIPT_FUNCTION_DBG: return {n + 1, 1, Flow::kNext};
    case BC_CALL_FUNCTION_PTR:
    case BC_CALL_FUNCTION_PTR_DBG: return {n + 2, 2, Flow::kNext};
    case BC_GETARG:
    case BC_GETSIZE:
    case BC_GETTYPE:
    case BC_GETKEYS: return {1, 1, Flow::kNext};
    // Here the number of values taken is the third operand.
    case BC_PUSH_NEW_OBJECT: return {s.operands[2], 1, Flow::kNext};
    case BC_INDEX_COMPLEX: return {2, 1, Flow::kNext};
    case BC_REMOVEELEMENT: return {2, 0, Flow::kNext};
    case BC_SET_LOCAL_INDEXED:
    case BC_SET_GLOBAL_INDEXED:
    case BC_SET_REALGLOBAL_INDEXED: return {n + 1, 0, Flow::kNext};
    default:
        // These opcodes carry the operator in themselves. Subtracting BC_OPID_START gives the
        // number that BC_DO_MATH_OP has as its operand.
        if (s.op >= BC_OPID_START && s.op <= BC_OPID_LOG_OR)
            return {s.op - BC_OPID_START < OPID_SINGLEOP_END ? 1 : 2, 1, Flow::kNext};
        return {0, 0, Flow::kNext}; // instructions that touch no value
    }
}

} // namespace

bool VrnScriptStackTracker::Solve(const std::map<std::string, int64_t>& labels, size_t* line, std::string* error)
{
    // -1 marks an instruction not reached yet, and stays on code that no path reaches.
    m_depth.assign(m_steps.size(), -1);
    std::map<int64_t, uint32_t> at; // code offset -> instruction
    for (uint32_t i = 0; i < m_steps.size(); ++i)
        at.emplace(m_steps[i].offset, i);
    // Gives -1 for an unknown label or one that is not at the start of an instruction. The callers
    // then add no entry or path for it.
    auto instructionAt = [&](const std::string& label) -> int64_t {
        auto l = labels.find(label);
        if (l == labels.end())
            return -1;
        auto it = at.find(l->second);
        return it == at.end() ? -1 : it->second;
    };

    std::vector<uint32_t> work;
    // Reaching an instruction with a depth: the first path sets it, every
    // other path must agree.
    auto reach = [&](uint32_t i, int depth) {
        // A matching depth is not queued again. Each instruction thus enters the work list at most
        // once, which is what ends the walk on loops.
        if (m_depth[i] == depth)
            return true;
        if (m_depth[i] >= 0) {
            *line = m_steps[i].line;
            *error = "stack depth " + std::to_string(depth) + " here on one path, " + std::to_string(m_depth[i]) +
                     " on another";
            return false;
        }
        m_depth[i] = depth;
        work.push_back(i);
        return true;
    };

    std::vector<uint32_t> entries = m_entries;
    // The script's body starts at instruction 0. The list is a copy, so entries found here do not
    // pile up in m_entries.
    entries.push_back(0);
    for (const Step& s : m_steps)
        if (s.op == BC_CALL_SCRIPT_FUNCTION || s.op == BC_CALL_SCRIPT_FUNCTION_DBG)
            if (const int64_t target = instructionAt(s.target); target >= 0)
                entries.push_back(static_cast<uint32_t>(target));
    // Depth counts from the function's own frame, so each entry starts at 0. The size test also
    // covers empty code.
    for (uint32_t e : entries)
        if (e < m_steps.size() && !reach(e, 0))
            return false;

    while (!work.empty()) {
        const uint32_t i = work.back();
        work.pop_back();
        const Step& s = m_steps[i];
        const Effect effect = EffectOf(s);
        const int depth = m_depth[i];
        // Checked before the subtraction, so a depth never goes below zero.
        if (effect.takes > depth) {
            *line = s.line;
            *error = "stack underflow: " + std::string(VrnScriptDisassemble::commands[s.op].name) + " takes " +
                     std::to_string(effect.takes) + ", the function has " + std::to_string(depth) + " here";
            return false;
        }
        // A two-value operator at depth 3 gives 3 - 2 + 1 = 2.
        const int after = depth - static_cast<int>(effect.takes) + static_cast<int>(effect.leaves);
        if ((effect.flow == Flow::kNext || effect.flow == Flow::kBranch) && i + 1 < m_steps.size() &&
            !reach(i + 1, after))
            return false;
        // Both ways out of a branch get the same depth, since the condition is already taken off.
        if (effect.flow == Flow::kJump || effect.flow == Flow::kBranch)
            if (const int64_t target = instructionAt(s.target); target >= 0 &&
                                                                !reach(static_cast<uint32_t>(target), after))
                return false;
    }
    return true;
}
