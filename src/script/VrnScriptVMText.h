#pragma once

#include <cstdint>

#include "script/VrnScriptVM.h"

// Text helpers shared by the value code and the operators.

// Room for the text of any number: MakeString writes at most 21 characters.
inline constexpr int kScriptNumberTextSize = 64;

constexpr bool IsStringType(VrnScriptVarType type)
{
    return type == SCVT_STRING || type == SCVT_CONSTSTRING;
}

// The C library's atoi and atof as the console had them: a 32-bit result
// that saturates, a float rounded from the double.
int32_t ScriptAtoi(const char* text);
float ScriptAtof(const char* text);

// The text of a string value; "" for anything else (a string that could not
// be made is null).
const char* ScriptText(const VrnScriptVM::VMValue& v);

// A new counted string owned by the returned value (count 1); null, after a
// diagnostic, when the script heap is full.
VrnScriptVM::VMValue NewScriptString(const char* text, uint32_t length);
// The same for `a` followed by `b`.
VrnScriptVM::VMValue NewScriptConcat(const char* a, uint32_t aLength, const char* b, uint32_t bLength);

// Number text as concatenation writes it: MakeString, "%d" or "%u".
int FormatScriptNumber(char* buffer, float v);
int FormatScriptNumber(char* buffer, int v);
int FormatScriptNumber(char* buffer, unsigned int v);
