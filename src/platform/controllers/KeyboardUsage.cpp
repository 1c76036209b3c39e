/*
 * Maps key names to keyboard usage ids, and usage ids to characters. Letters and digits are
 * computed from their consecutive ids, while the other keys come from one constant table searched
 * in both directions. A name that matches neither is tried as a numeric code. Nothing is kept
 * between calls.
 */
#include "platform/controllers/KeyboardUsage.h"

#include <cstring>
#include <strings.h>

namespace {

struct UsageRow {
    const char* name;
    uint8_t usage;
    char plain; // 0: the key types nothing
    char shifted;
};

// Letters and digits are found by rule; these are the rest.
constexpr UsageRow kUsages[] = {
    {"enter", 0x28, '\r', '\r'},    {"esc", 0x29, 0x1B, 0x1B},       {"backspace", 0x2A, 0x08, 0x08},
    {"tab", 0x2B, '\t', '\t'},      {"space", 0x2C, ' ', ' '},       {"minus", 0x2D, '-', '_'},
    {"equal", 0x2E, '=', '+'},      {"lbracket", 0x2F, '[', '{'},    {"rbracket", 0x30, ']', '}'},
    {"backslash", 0x31, '\\', '|'}, {"semicolon", 0x33, ';', ':'},   {"quote", 0x34, '\'', '"'},
    {"grave", 0x35, '`', '~'},      {"comma", 0x36, ',', '<'},       {"period", 0x37, '.', '>'},
    {"slash", 0x38, '/', '?'},      {"capslock", 0x39, 0, 0},        {"f1", 0x3A, 0, 0},
    {"f2", 0x3B, 0, 0},             {"f3", 0x3C, 0, 0},              {"f4", 0x3D, 0, 0},
    {"f5", 0x3E, 0, 0},             {"f6", 0x3F, 0, 0},              {"f7", 0x40, 0, 0},
    {"f8", 0x41, 0, 0},             {"f9", 0x42, 0, 0},              {"f10", 0x43, 0, 0},
    {"f11", 0x44, 0, 0},            {"f12", 0x45, 0, 0},             {"scrolllock", 0x47, 0, 0},
    {"insert", 0x49, 0, 0},         {"home", 0x4A, 0, 0},            {"pageup", 0x4B, 0, 0},
    {"delete", 0x4C, 0x7F, 0x7F},   {"end", 0x4D, 0, 0},             {"pagedown", 0x4E, 0, 0},
    {"right", 0x4F, 0, 0},          {"left", 0x50, 0, 0},            {"down", 0x51, 0, 0},
    {"up", 0x52, 0, 0},             {"numlock", 0x53, 0, 0},         {"lctrl", 0xE0, 0, 0},
    {"lshift", 0xE1, 0, 0},         {"lalt", 0xE2, 0, 0},            {"lgui", 0xE3, 0, 0},
    {"rctrl", 0xE4, 0, 0},          {"rshift", 0xE5, 0, 0},          {"ralt", 0xE6, 0, 0},
    {"rgui", 0xE7, 0, 0},
};

// Indexed by usage - 0x1E, so the order is 1 to 9 and then 0: Shift with the 2 key is index 1,
// '@'.
constexpr char kShiftedDigits[] = "!@#$%^&*()";

bool Number(const char* text, size_t length, uint8_t* out)
{
    unsigned base = 10;
    size_t i = 0;
    // A bare "0x" is too short for this branch; it is read as decimal and fails at the 'x'.
    if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    unsigned value = 0;
    for (; i < length; ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'))
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        else
            return false;
        value = value * base + digit;
        // Checking after each digit keeps `value` small (at most 255 * 16 + 15 before the test),
        // so a long text cannot wrap round to a valid code.
        if (value > 255)
            return false;
    }
    if (length == 0 || value == 0)
        return false;
    *out = static_cast<uint8_t>(value);
    return true;
}

} // namespace

bool KeyboardUsageByName(const char* name, size_t length, uint8_t* usage)
{
    // Single characters are settled before Number can see them: "5" is the 5 key, 0x1E + 4 = 0x22,
    // while "05" falls through and gives code 5.
    if (length == 1) {
        const char c = static_cast<char>(name[0] | 0x20);
        if (c >= 'a' && c <= 'z') {
            *usage = static_cast<uint8_t>(0x04 + (c - 'a'));
            return true;
        }
        if (name[0] >= '1' && name[0] <= '9') {
            *usage = static_cast<uint8_t>(0x1E + (name[0] - '1'));
            return true;
        }
        if (name[0] == '0') {
            *usage = 0x27;
            return true;
        }
    }
    for (const UsageRow& row : kUsages) {
        // `name` is counted and need not end in a null, so the lengths must match first; otherwise
        // "f1" would also match the start of "f10".
        if (strlen(row.name) == length && strncasecmp(row.name, name, length) == 0) {
            *usage = row.usage;
            return true;
        }
    }
    return Number(name, length, usage);
}

uint16_t KeyboardUsageCharacter(uint8_t usage, bool shift, bool caps)
{
    if (usage >= 0x04 && usage <= 0x1D) {
        const char letter = static_cast<char>('a' + (usage - 0x04));
        // Shift and Caps Lock cancel out: with both on, the letter stays lower case. Upper case
        // lies 0x20 below it in ASCII.
        return static_cast<uint16_t>(shift != caps ? letter - 0x20 : letter);
    }
    if (usage >= 0x1E && usage <= 0x27) {
        const int index = usage - 0x1E; // 1 .. 9, then 0
        return static_cast<uint16_t>(shift ? kShiftedDigits[index] : (index == 9 ? '0' : '1' + index));
    }
    for (const UsageRow& row : kUsages) {
        // Keys listed with 0 return it here, the same result as a usage that is not in the table.
        if (row.usage == usage)
            return static_cast<uint16_t>(static_cast<uint8_t>(shift ? row.shifted : row.plain));
    }
    return 0;
}
