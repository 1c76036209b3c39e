#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/os/HostArena.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVM_TypeHandler.h"

// One argument word of a script's call: its type tag and its 32 bits.
struct Word {
    VrnScriptVarType type;
    uint32_t bits;
};
inline Word F(float f) { return {SCVT_FLOAT, std::bit_cast<uint32_t>(f)}; }
inline Word I(int32_t i) { return {SCVT_INT, static_cast<uint32_t>(i)}; }
inline Word U(uint32_t u) { return {SCVT_UINT, u}; }
inline Word H(const void* p, const VrnScriptVM_TypeHandler& handler) { return {handler.type, ToArenaAddress(p)}; }
inline const Word kNull{SCVT_NULL, 0};

// The argument record of a script's query or action on a game object (its
// GetInfo or PerformAction): word 0 the object's handle, word 1 the hash,
// then `rest`.
class ObjectScriptCall {
public:
    ObjectScriptCall(const void* object, const VrnScriptVM_TypeHandler& handler, uint32_t hash,
                     std::initializer_list<Word> rest)
    {
        Push(H(object, handler));
        Push(U(hash));
        for (const Word& w : rest)
            Push(w);
        args.pArgTypes = types.data();
        args.pArgValues = words.data();
        args.noArgs = static_cast<int32_t>(words.size());
    }
    VrnScriptVM_IndexFunctionArgs args;

private:
    void Push(const Word& w)
    {
        VrnScriptVM::VMStackElement e;
        e.valu = w.bits;
        words.push_back(e);
        types.push_back(static_cast<uint8_t>(w.type));
    }
    std::vector<VrnScriptVM::VMStackElement> words;
    std::vector<uint8_t> types;
};
