/*
 * Default answers for native script types, used where a derived handler does not override them.
 * Operators and checks report by their bool whether they answered, and a result is written only on
 * some of the answering paths. Equality between different types and logical not are settled here,
 * while stored constants are refused. The two static helpers at the end serve derived collection
 * handlers, which call them from their own overrides.
 */
#include "script/VrnScriptVM_TypeHandler.h"

namespace {

// A native value equals nothing of another type; two values of the same
// native type are left to the derived handler.
bool CompareDifferentTypes(VrnScriptMathOperatorID id, const VrnScriptVM::VMValue& lhs,
                           const VrnScriptVM::VMValue& rhs, VrnScriptVM::VMValue* result)
{
    // True means "answered", not "equal": for an array == 5 the result becomes 0 and the return is
    // true. Otherwise the result stays untouched.
    if (lhs.m_type == rhs.m_type || (id != OPID_EQ && id != OPID_NEQ))
        return false;
    *result = id == OPID_EQ ? 0 : 1;
    return true;
}

} // namespace

void VrnScriptVM_TypeHandler::DebugPrint(VrnScriptVM* vm, VMStackElement) const
{
    vm->DebugPrintHandler("*unprintable*");
}

bool VrnScriptVM_TypeHandler::DoMathsBinOpLHS(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue& lhs,
                                              const VMValue& rhs, VMValue* result) const
{
    return CompareDifferentTypes(id, lhs, rhs, result);
}

bool VrnScriptVM_TypeHandler::DoMathsBinOpRHS(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue& lhs,
                                              const VMValue& rhs, VMValue* result) const
{
    return CompareDifferentTypes(id, lhs, rhs, result);
}

bool VrnScriptVM_TypeHandler::DoMathsUnaryOp(VrnScriptVM*, VrnScriptMathOperatorID id, const VMValue&,
                                             VMValue* result) const
{
    if (id != OPID_LOG_NOT)
        return false;
    *result = 0; // a native value is never false
    return true;
}

bool VrnScriptVM_TypeHandler::CheckDataElement(VrnScriptImageCheck& check, const uint8_t*) const
{
    return check.Fail("constant of a native type that has no stored form");
}

// Other target types, unsigned int and string included, return false and leave `out` as it was.
bool VrnScriptVM_TypeHandler::ConvertCount(int32_t count, VrnScriptVarType type, VMValue* out)
{
    if (type == SCVT_INT)
        *out = count;
    else if (type == SCVT_FLOAT)
        *out = static_cast<float>(count);
    else
        return false;
    return true;
}

bool VrnScriptVM_TypeHandler::CompareCollectionWithNull(VrnScriptMathOperatorID id, const VMValue& other,
                                                        VMValue* result)
{
    if (other.m_type != SCVT_NULL)
        return false;
    if (id == OPID_EQ)
        *result = 0;
    else if (id == OPID_NEQ)
        *result = 1;
    // Operators other than the two above also count as answered, with the result left as the
    // caller passed it; that is why it must be null on entry.
    return true;
}
