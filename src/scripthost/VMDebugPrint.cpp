#include "scripthost/VMDebugPrint.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/ScriptVM.h"

namespace VM {

namespace {

constexpr size_t kBufferSize = 512;
constexpr int kMaxDigits = 3; // of a width or a precision

// One conversion of a format: '%', flags, width, precision, the letter.
struct Conversion {
    char text[16];
    char letter;
};

// Reads the conversion at `f` (its '%'), up to its first lower-case
// letter. Null when the format ends inside it. Otherwise the letter's end;
// `conversion.letter` is 0 when it is not one the formatter takes:
// flags (each at most once), a width and a precision of at most three
// digits each, then 'd', 'x', 'f' or 's'. A '*' would read a value the call
// does not hold.
const char* ReadConversion(const char* f, Conversion& conversion)
{
    const char* letter = f + 1;
    while (*letter != '\0' && !(*letter >= 'a' && *letter <= 'z'))
        ++letter;
    if (*letter == '\0')
        return nullptr;
    conversion.letter = 0;
    const char* c = f + 1;
    while (c < letter && std::strchr("-+ #0", *c) != nullptr && std::memchr(f + 1, *c, c - (f + 1)) == nullptr)
        ++c;
    const char* width = c;
    while (c < letter && *c >= '0' && *c <= '9')
        ++c;
    bool plain = c - width <= kMaxDigits;
    if (c < letter && *c == '.') {
        const char* precision = ++c;
        while (c < letter && *c >= '0' && *c <= '9')
            ++c;
        plain = plain && c - precision <= kMaxDigits;
    }
    if (plain && c == letter && std::strchr("dxfs", *letter) != nullptr) {
        const size_t length = static_cast<size_t>(letter - f) + 1;
        std::memcpy(conversion.text, f, length);
        conversion.text[length] = '\0';
        conversion.letter = *letter;
    }
    return letter + 1;
}

// The text's integer, held to 32 bits.
int32_t IntegerOf(const char* text)
{
    const long long v = std::strtoll(text, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// The format from argument `first`: on the script channel (the host may run
// headless) and at its cell of the on-screen debug text. The finished text
// is printed as it stands, never taken for a format of its own.
void Print(ScriptVM* vm, Args* args, int first, KoDebugPrintColour colour)
{
    char text[kBufferSize];
    FormatString(args, first, text, sizeof(text));
    vm->DebugPrint(text);
    const int column = first > 0 ? OptionalArg<int32_t>(args, 0, 0) : 0;
    const int row = first > 0 ? OptionalArg<int32_t>(args, 1, 0) : 0;
    KoDebugPrint(column, row, colour, "%s", text);
    args->result = 0;
}

constexpr KoDebugPrintColour kDefaultColour{255, 255, 255, 255};

void DebugPrint_Print(ScriptVM* vm, Args* args) { Print(vm, args, 0, kDefaultColour); }
void DebugPrint_PrintAt(ScriptVM* vm, Args* args) { Print(vm, args, 2, kDefaultColour); }
// The colour is 0xRRGGBB, opaque.
void DebugPrint_PrintAtRGB(ScriptVM* vm, Args* args)
{
    const uint32_t rgb = static_cast<uint32_t>(OptionalArg<int32_t>(args, 2, 0));
    Print(vm, args, 3,
          KoDebugPrintColour{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
                             255});
}

constexpr NativeBinding kDebugPrintNatives[] = {
    {"DebugPrint_Print", DebugPrint_Print},
    {"DebugPrint_PrintAt", DebugPrint_PrintAt},
    {"DebugPrint_PrintAtXY", DebugPrint_PrintAt},
    {"DebugPrint_PrintAtRGB", DebugPrint_PrintAtRGB},
};

} // namespace

void FormatString(const Args* args, int first, char* out, size_t size)
{
    // Argument i as text, or null (a missing or non-text value, reported).
    auto textArg = [args](int i) { return HasArg(args, i) ? Arg<const char*>(args, i) : nullptr; };
    const char* f = textArg(first);
    size_t used = 0;
    int next = first + 1;
    // Appends what was written at out + used, `length` long; false, after
    // the report, when it did not fit.
    auto fits = [&](size_t length) {
        if (length <= size - 1 - used) {
            used += length;
            return true;
        }
        const char* firstValue = textArg(first + 1);
        DebugTTYPrint(tty::kScript, "String too long %s\n", firstValue != nullptr ? firstValue : "");
        used = size - 1;
        return false;
    };
    for (bool room = true; f != nullptr && *f != '\0' && room;) {
        if (f[0] != '%' || f[1] == '%') {
            out[used] = f[0];
            f += f[0] == '%' ? 2 : 1;
            room = fits(1);
            continue;
        }
        Conversion conversion;
        const char* const f0 = f;
        const char* after = ReadConversion(f, conversion);
        if (after == nullptr)
            break; // the format ends inside a conversion
        const char* value = HasArg(args, next) ? textArg(next) : nullptr;
        ++next;
        f = after;
        if (conversion.letter == 0) {
            if (std::strchr("dxfs", after[-1]) == nullptr)
                DebugTTYPrint(tty::kScript, "Bad format character - %c\n", after[-1]);
            else
                DebugTTYPrint(tty::kScript, "Bad format conversion - %.*s\n", static_cast<int>(after - f0), f0);
            continue;
        }
        if (value == nullptr)
            continue;
        char* at = out + used;
        const size_t space = size - used;
        int length = 0;
        if (conversion.letter == 'f')
            length = std::snprintf(at, space, conversion.text, std::strtod(value, nullptr));
        else if (conversion.letter == 's')
            length = std::snprintf(at, space, conversion.text, value);
        else if (conversion.letter == 'x')
            length = std::snprintf(at, space, conversion.text, static_cast<unsigned>(IntegerOf(value)));
        else
            length = std::snprintf(at, space, conversion.text, IntegerOf(value));
        room = length < 0 || fits(static_cast<size_t>(length));
    }
    out[used] = '\0';
}

} // namespace VM

void InstallDebugPrintNatives()
{
    InstallNativeFunctions(VM::kDebugPrintNatives);
}
