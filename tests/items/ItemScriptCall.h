#pragma once

#include <cstdint>
#include <initializer_list>

#include "../scripthost/ObjectScriptCall.h"
#include "items/Item.h"
#include "scripthost/core/ScriptHandleTypes.h"

// A script's call on an item: word 0 the item, word 1 the hash, then `rest`.
class Call : public ObjectScriptCall {
public:
    Call(Item& item, uint32_t hash, std::initializer_list<Word> rest)
        : ObjectScriptCall(&item, VM::gItemPointerType, hash, rest)
    {
    }
};

inline VrnScriptVM::VMValue Info(Item& item, uint32_t hash, std::initializer_list<Word> rest = {})
{
    Call call(item, hash, rest);
    return item.GetInfo(&call.args);
}
inline int32_t Act(Item& item, uint32_t hash, std::initializer_list<Word> rest = {})
{
    Call call(item, hash, rest);
    return item.PerformAction(&call.args);
}
