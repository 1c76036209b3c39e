#include "scripthost/core/ScriptHandleTypes.h"

#include "foundation/Assert.h"

namespace VM {

HandleType::HandleType(const char* name, VrnScriptVarType number) : VrnScriptVM_TypeHandler(name)
{
    // A handler registered elsewhere first would shift every number the
    // compiled scripts carry.
    const bool registered = VrnScriptVM::RegisterTypeHandler(this);
    KART_ASSERT(registered && type == number);
}

bool IdentityHandleType::DoMathsBinOpLHS(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue& lhs,
                                         const VMValue& rhs, VMValue* result) const
{
    if (id != OPID_EQ && id != OPID_NEQ)
        return false;
    const bool comparable = rhs.m_type == SCVT_NULL || rhs.m_type == type;
    if (!comparable) {
        *result = 0;
        return false;
    }
    const uint32_t other = rhs.m_type == SCVT_NULL ? 0 : rhs.m_data.valu;
    const bool equal = lhs.m_data.valu == other;
    *result = (id == OPID_EQ) == equal ? 1 : 0;
    return true;
}

bool IdentityHandleType::DoMathsBinOpRHS(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue& lhs,
                                         const VMValue& rhs, VMValue* result) const
{
    if (id != OPID_EQ && id != OPID_NEQ)
        return false;
    if (lhs.m_type != SCVT_NULL) {
        *result = 0;
        return false;
    }
    const bool isNull = rhs.m_data.valu == 0;
    *result = (id == OPID_EQ) == isNull ? 1 : 0;
    return true;
}

// Defined in the order of their numbers: static initialisation within one
// file runs in order of definition.
#define VM_DEFINE_HANDLE_TYPE(number, name, global, base) name global;
VM_SCRIPT_HANDLE_TYPES(VM_DEFINE_HANDLE_TYPE)
#undef VM_DEFINE_HANDLE_TYPE

} // namespace VM
