#include "scripthost/VMDebugPrint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/ScriptVM.h"

namespace VM {

namespace {

constexpr size_t kBufferSize = 512;

const char* TextArg(const Args* args, int i)
{
    const char* text = HasArg(args, i) ? Arg<const char*>(args, i) : nullptr;
    return text != nullptr ? text : "";
}

// Flags, width and precision only: a '*' would read a value the call does
// not hold.
bool PlainSpecification(const char* begin, const char* end)
{
    for (const char* c = begin + 1; c < end; ++c)
        if (std::strchr("-+ #0123456789.", *c) == nullptr)
            return false;
    return true;
}

// The format from argument `first`, printed with the native's own position.
void Print(ScriptVM* vm, Args* args, int first)
{
    char text[kBufferSize];
    FormatString(args, first, text, sizeof(text));
    vm->DebugPrint(text);
    args->result = 0;
}

void DebugPrint_Print(ScriptVM* vm, Args* args) { Print(vm, args, 0); }
void DebugPrint_PrintAt(ScriptVM* vm, Args* args) { Print(vm, args, 2); }
void DebugPrint_PrintAtRGB(ScriptVM* vm, Args* args) { Print(vm, args, 3); }

constexpr NativeBinding kNatives[] = {
    {"DebugPrint_Print", DebugPrint_Print},
    {"DebugPrint_PrintAt", DebugPrint_PrintAt},
    {"DebugPrint_PrintAtXY", DebugPrint_PrintAt},
    {"DebugPrint_PrintAtRGB", DebugPrint_PrintAtRGB},
};

} // namespace

void FormatString(const Args* args, int first, char* out, size_t size)
{
    size_t used = 0;
    bool full = false;
    int next = first + 1;
    const char* f = TextArg(args, first);
    auto append = [&](const char* text, size_t length) {
        const size_t room = size - 1 - used;
        if (length > room) {
            DebugTTYPrint(tty::kScript, "String too long %s\n", TextArg(args, first + 1));
            length = room;
            full = true;
        }
        std::memcpy(out + used, text, length);
        used += length;
    };
    while (*f != '\0' && !full) {
        if (f[0] != '%') {
            append(f++, 1);
            continue;
        }
        if (f[1] == '%') {
            append("%", 1);
            f += 2;
            continue;
        }
        const char* letter = f + 1;
        while (*letter != '\0' && !(*letter >= 'a' && *letter <= 'z'))
            ++letter;
        if (*letter == '\0') {
            append(f, std::strlen(f));
            break;
        }
        const char* value = TextArg(args, next++);
        char spec[32];
        char converted[kBufferSize];
        int length = -1;
        const size_t specLength = static_cast<size_t>(letter - f) + 1;
        if (specLength < sizeof(spec) && PlainSpecification(f, letter) && std::strchr("dxfs", *letter) != nullptr) {
            std::memcpy(spec, f, specLength);
            spec[specLength] = '\0';
            if (*letter == 'f')
                length = std::snprintf(converted, sizeof(converted), spec, std::atof(value));
            else if (*letter == 's')
                length = std::snprintf(converted, sizeof(converted), spec, value);
            else
                length = std::snprintf(converted, sizeof(converted), spec, std::atoi(value));
        } else {
            DebugTTYPrint(tty::kScript, "Bad format character - %c\n", *letter);
        }
        if (length > 0)
            append(converted, std::min(static_cast<size_t>(length), sizeof(converted) - 1));
        f = letter + 1;
    }
    out[used] = '\0';
}

} // namespace VM

void InstallDebugPrintNatives()
{
    InstallNativeFunctions(VM::kNatives);
}
