// The Frontend natives that build text: character arrays, string
// generators and small string helpers.
#include <cstdint>
#include <cstring>

#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/frontend/ScriptStringGen.h"
#include "scripthost/frontend/VMFrontend.h"
#include "scripthost/core/NativeArgs.h"
#include "ui/scenes/SceneManager.h"

namespace VM {

namespace {

using VMValue = VrnScriptVM::VMValue;

// A new counted text of the first `length` bytes of `text`.
void SetResultText(Args* args, const char* text, uint32_t length)
{
    args->result = VrnScriptVM::CreateRefString(text, length);
}

ScriptStringGen* ArgGenerator(const Args* args, int i) { return ScriptStringGen::Find(ArgOpaque(args, i)); }

// [n, "a", "b", ..., null, ...]: maximum + 1 elements, n the number of
// characters taken, at most the maximum.
void StringUtil_CreateStringArrayOfChars(ScriptVM*, Args* args)
{
    const char* text = Arg<const char*>(args, 1);
    const int32_t maximum = Arg<int32_t>(args, 2);
    // maximum + 1 elements must be a count: the largest maximum is refused.
    if (text == nullptr || maximum < 0 || maximum == INT32_MAX)
        return;
    const size_t length = std::strlen(text);
    const int32_t n = length < static_cast<size_t>(maximum) ? static_cast<int32_t>(length) : maximum;
    VMValue chars;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&chars, maximum + 1))
        return;
    VMValue element;
    element = n;
    VrnScriptVMArrayTypeHandler::Set(chars, 0, element);
    for (int32_t i = 0; i < n; ++i) {
        element = VrnScriptVM::CreateRefString(text + i, 1);
        VrnScriptVMArrayTypeHandler::Set(chars, i + 1, element);
    }
    args->result = chars;
}

void StringGenerator_Create(ScriptVM*, Args* args)
{
    SetResultOpaque(args, new ScriptStringGen(Arg<int32_t>(args, 0)));
}

void StringGenerator_Kill(ScriptVM*, Args* args) { delete ArgGenerator(args, 0); }

void StringGenerator_AssignString(ScriptVM*, Args* args)
{
    ScriptStringGen* generator = ArgGenerator(args, 0);
    const char* text = Arg<const char*>(args, 1);
    if (generator != nullptr && text != nullptr)
        generator->Assign(text);
}

// "{d}" (d a digit) stands for the text of argument d + 2; every other
// character is copied. An argument that is not passed, or is no text,
// inserts nothing.
void StringGenerator_AssignFormattedString(ScriptVM*, Args* args)
{
    ScriptStringGen* generator = ArgGenerator(args, 0);
    const char* format = Arg<const char*>(args, 1);
    if (generator == nullptr || format == nullptr)
        return;
    generator->Clear();
    for (const char* c = format; *c != '\0';) {
        if (c[0] == '{' && c[1] >= '0' && c[1] <= '9' && c[2] == '}') {
            const int argument = c[1] - '0' + 2;
            const char* text = HasArg(args, argument) ? Arg<const char*>(args, argument) : nullptr;
            if (text != nullptr)
                generator->Append(text, std::strlen(text));
            c += 3;
        } else {
            generator->Append(c++, 1);
        }
    }
}

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// Whether the text fits the UI text object (argument 0) at the key frame
// (argument 2). No text, no answer.
void SetFits(Args* args, const char* text)
{
    if (text != nullptr)
        args->result =
            g_scene_manager.DoesTextObjectFit(Arg<uint32_t>(args, 0), Bytes(text), Arg<uint32_t>(args, 2)) ? 1 : 0;
}

void StringGenerator_DoesTextFit(ScriptVM*, Args* args) { SetFits(args, Arg<const char*>(args, 1)); }

void StringGenerator_DoesTextFit2(ScriptVM*, Args* args)
{
    const ScriptStringGen* generator = ArgGenerator(args, 1);
    SetFits(args, generator != nullptr ? generator->GetString() : nullptr);
}

// The lines by which the text overflows the object's scissor.
void StringGenerator_CalcLinesForStringAndScissor(ScriptVM*, Args* args)
{
    const char* text = Arg<const char*>(args, 1);
    if (text == nullptr)
        return;
    int lines = 0;
    g_scene_manager.CalcLinesForStringAndScissor(Arg<uint32_t>(args, 0), Bytes(text), Arg<uint32_t>(args, 2), lines);
    args->result = lines;
}

// A copy without the last character: the argument itself, which may be a
// constant of the script, is never changed.
void RemoveLastLetterFromString(ScriptVM*, Args* args)
{
    const char* text = Arg<const char*>(args, 0);
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    SetResultText(args, text, static_cast<uint32_t>(length > 0 ? length - 1 : 0));
}

void GetStringLength(ScriptVM*, Args* args)
{
    const char* text = Arg<const char*>(args, 0);
    args->result = static_cast<int>(text != nullptr ? std::strlen(text) : 0);
}

void ConvertIntToChar(ScriptVM*, Args* args)
{
    const char c = static_cast<char>(Arg<int32_t>(args, 0));
    SetResultText(args, &c, c != '\0' ? 1 : 0);
}

constexpr NativeBinding kFrontendTextNatives[] = {
    {"StringUtil_CreateStringArrayOfChars", StringUtil_CreateStringArrayOfChars},
    {"StringGenerator_Create", StringGenerator_Create},
    {"StringGenerator_Kill", StringGenerator_Kill},
    {"StringGenerator_AssignStringWithoutEffects", StringGenerator_AssignString},
    {"StringGenerator_AssignString", StringGenerator_AssignString},
    {"StringGenerator_AssignFormattedString", StringGenerator_AssignFormattedString},
    {"StringGenerator_DoesTextFit", StringGenerator_DoesTextFit},
    {"StringGenerator_DoesTextFit2", StringGenerator_DoesTextFit2},
    {"StringGenerator_CalcLinesForStringAndScissor", StringGenerator_CalcLinesForStringAndScissor},
    {"RemoveLastLetterFromString", RemoveLastLetterFromString},
    {"GetStringLength", GetStringLength},
    {"ConvertIntToChar", ConvertIntToChar},
};

} // namespace

std::span<const NativeBinding> FrontendTextNatives() { return kFrontendTextNatives; }

} // namespace VM
