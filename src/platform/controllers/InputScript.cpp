/*
 * Turns a text script of controller, console and drive lines into one state track per controller
 * and one event list, both in frame order, and plays them back against the video's retrace count.
 * Parse and Append both go through AddLines, which makes a LineParser for each line that has
 * tokens; Load adds reading from a file or a pipe. In host_input, the registered poll takes in
 * what a streamed script has sent and then acts on the console events that are due. CurrentState
 * answers for one controller from the script if the script names it, and otherwise from the live
 * state set by SetLiveState. Arrays may move when lines are added, so pointers into a script last
 * only until it next grows or is replaced.
 */
#include "platform/controllers/InputScript.h"
#include "platform/controllers/InputScriptPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/controllers/KBD.h"
#include "platform/controllers/KeyboardUsage.h"
#include "platform/controllers/PAD.h"
#include "platform/controllers/WPAD.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostPoll.h"
#include "platform/host/HostStop.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"

namespace {


// A slice of the script text. It is not null-terminated and points into the caller's buffer, so it
// lasts no longer than that text.
struct Token {
    const char* text;
    size_t length;

    // Compares the whole token, ignoring case. The length test comes first, so "on" does not match
    // "one" and the comparison stays inside the token.
    bool Is(const char* word) const
    {
        return strlen(word) == length && strncasecmp(text, word, length) == 0;
    }
};

struct ButtonName {
    const char* name;
    uint16_t bit;
};

constexpr ButtonName kRemoteButtons[] = {
    {"left", kWPADButtonLeft}, {"right", kWPADButtonRight}, {"down", kWPADButtonDown},
    {"up", kWPADButtonUp},     {"+", kWPADButtonPlus},      {"2", kWPADButton2},
    {"1", kWPADButton1},       {"B", kWPADButtonB},         {"A", kWPADButtonA},
    {"-", kWPADButtonMinus},   {"HOME", kWPADButtonHome},
};
// Searched after the remote's own table, and only on a nunchuk line.
constexpr ButtonName kNunchukButtons[] = {{"Z", kWPADButtonZ}, {"C", kWPADButtonC}};
// These bits go to extButtons, while the other tables feed buttons, so "A" on a classic line sets
// a different member than "A" on a nunchuk line.
constexpr ButtonName kClassicButtons[] = {
    {"up", kWPADClassicUp},     {"left", kWPADClassicLeft}, {"ZR", kWPADClassicZR},
    {"X", kWPADClassicX},       {"A", kWPADClassicA},       {"Y", kWPADClassicY},
    {"B", kWPADClassicB},       {"ZL", kWPADClassicZL},     {"R", kWPADClassicR},
    {"+", kWPADClassicPlus},    {"HOME", kWPADClassicHome}, {"-", kWPADClassicMinus},
    {"L", kWPADClassicL},       {"down", kWPADClassicDown}, {"right", kWPADClassicRight},
};
constexpr ButtonName kPadButtons[] = {
    {"left", kPADButtonLeft}, {"right", kPADButtonRight}, {"down", kPADButtonDown},
    {"up", kPADButtonUp},     {"Z", kPADTriggerZ},        {"R", kPADTriggerR},
    {"L", kPADTriggerL},      {"A", kPADButtonA},         {"B", kPADButtonB},
    {"X", kPADButtonX},       {"Y", kPADButtonY},         {"START", kPADButtonStart},
};

// The row count comes from the array's type, so a table can gain rows without other changes. On a
// miss `bit` is left as it was.
template <size_t N>
bool FindButton(const ButtonName (&table)[N], const Token& name, uint16_t* bit)
{
    for (const ButtonName& row : table) {
        if (name.Is(row.name)) {
            *bit = row.bit;
            return true;
        }
    }
    return false;
}

// Which fields a device takes, one bit per field kind.
enum Field : uint32_t {
    // Each kind has a bit of its own, so one mask can say what a device accepts and another what a
    // line has already given.
    kFieldButtons = 1u << 0,
    kFieldStick = 1u << 1,
    kFieldStick2 = 1u << 2,
    kFieldAcc = 1u << 3,
    kFieldPointer = 1u << 4,
    kFieldBattery = 1u << 5,
    kFieldId = 1u << 6,
    kFieldTriggers = 1u << 7,
    kFieldKeys = 1u << 8,
    kFieldLocks = 1u << 9,
};

struct FieldName {
    const char* name;
    Field field;
};
constexpr FieldName kFields[] = {
    {"buttons", kFieldButtons}, {"stick", kFieldStick},     {"rstick", kFieldStick2},
    {"acc", kFieldAcc},         {"pointer", kFieldPointer}, {"battery", kFieldBattery},
    {"id", kFieldId},           {"triggers", kFieldTriggers}, {"keys", kFieldKeys},
    {"locks", kFieldLocks},
};

// Shared by the remote rows that are present; the extension rows add their sticks to it.
constexpr uint32_t kRemoteFields = kFieldButtons | kFieldAcc | kFieldPointer | kFieldBattery | kFieldId;

enum class Kind { Remote, Pad, Keyboard };

// `device` matters for remote rows; pad and keyboard rows hold 0. The "off" rows have no field
// bits, so a field on an "off" line is refused.
struct DeviceName {
    const char* name;
    Kind kind;
    bool present;
    uint8_t device;
    uint32_t fields;
};
constexpr DeviceName kDevices[] = {
    {"off", Kind::Remote, false, kWPADDevNone, 0},
    {"alone", Kind::Remote, true, kWPADDevRemote, kRemoteFields},
    {"nunchuk", Kind::Remote, true, kWPADDevNunchuk, kRemoteFields | kFieldStick},
    {"classic", Kind::Remote, true, kWPADDevClassic, kRemoteFields | kFieldStick | kFieldStick2},
    {"off", Kind::Pad, false, 0, 0},
    {"on", Kind::Pad, true, 0, kFieldButtons | kFieldStick | kFieldStick2 | kFieldTriggers},
    {"off", Kind::Keyboard, false, 0, 0},
    {"on", Kind::Keyboard, true, 0, kFieldKeys | kFieldLocks},
};

// "none" adds no bit, yet Locks still records that the field was given, so "locks=none" differs
// from leaving the field out.
constexpr struct {
    const char* name;
    uint32_t bit;
} kLockNames[] = {{"num", KBD_MS_NUM_LOCK}, {"caps", KBD_MS_CAPS_LOCK}, {"scroll", KBD_MS_SCROLL_LOCK}, {"none", 0}};

// Worked out at compile time to size the token array in AddLines. The classic row is the richest:
// five remote fields and two sticks make 7.
constexpr int MostFields()
{
    int most = 0;
    for (const DeviceName& device : kDevices)
        most = std::max(most, std::popcount(device.fields));
    return most;
}

// Reads one line's tokens and fields into a state; every failure leaves a
// message in the error and returns false.
class LineParser {
public:
    // Made anew for each line, which is what clears the record of fields already seen.
    LineParser(uint32_t line, InputScriptError* error) : m_line(line), m_error(error) {}

    // Returns false so that callers can write `return Fail(...)`. With a null error the message is
    // dropped but the failure still counts. The format is argument 2 in the attribute because
    // `this` is argument 1.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_error != nullptr) {
            m_error->line = m_line;
            va_list args;
            va_start(args, format);
            vsnprintf(m_error->message, sizeof m_error->message, format, args);
            va_end(args);
        }
        return false;
    }

    bool Frame(const Token& token, uint32_t* frame)
    {
        if (!Whole(token, UINT32_MAX, frame))
            return Fail("frame \"%.*s\" is not a whole number up to %u", Clip(token), token.text, UINT32_MAX);
        return true;
    }

    // Turns a prefix and one digit into the index shared by the three kinds: "pad2" gives
    // InputScriptPad(0) + 2.
    bool Controller(const Token& token, int* controller)
    {
        const struct {
            const char* prefix;
            int first;
        } kinds[] = {{"remote", InputScriptRemote(0)}, {"pad", InputScriptPad(0)}, {"kbd", InputScriptKeyboard(0)}};
        for (const auto& kind : kinds) {
            const size_t n = strlen(kind.prefix);
            // The exact length is tested first, so text[n] lies inside the token and "remote10" is
            // refused instead of being read as remote1.
            if (token.length == n + 1 && strncasecmp(token.text, kind.prefix, n) == 0 && token.text[n] >= '0' &&
                token.text[n] <= '3') {
                *controller = kind.first + (token.text[n] - '0');
                return true;
            }
        }
        return Fail("unknown controller \"%.*s\" (remote0..remote3, pad0..pad3, kbd0..kbd3)", Clip(token),
                    token.text);
    }

    // The kind must match as well as the name, since "off" and "on" stand in several groups. The
    // result points into the constant table and stays valid.
    bool Device(const Token& token, Kind kind, const DeviceName** device)
    {
        for (const DeviceName& row : kDevices) {
            if (row.kind == kind && token.Is(row.name)) {
                *device = &row;
                return true;
            }
        }
        return Fail(kind == Kind::Remote ? "unknown remote device \"%.*s\" (off, alone, nunchuk, classic)"
                    : kind == Kind::Pad  ? "unknown pad state \"%.*s\" (off, on)"
                                         : "unknown keyboard state \"%.*s\" (off, on)",
                    Clip(token), token.text);
    }

    // "key=value" into the state; each key at most once per line.
    bool Field(const Token& token, const DeviceName& device, InputScriptState* state)
    {
        // Splits at the first '='. For "id=5" the key has length 2 and the value 4 - 2 - 1 = 1.
        const char* equals = static_cast<const char*>(memchr(token.text, '=', token.length));
        if (equals == nullptr)
            return Fail("\"%.*s\" is not a field (name=value)", Clip(token), token.text);
        const Token key{token.text, static_cast<size_t>(equals - token.text)};
        const Token value{equals + 1, token.length - key.length - 1};
        const FieldName* field = nullptr;
        for (const FieldName& row : kFields) {
            if (key.Is(row.name))
                field = &row;
        }
        if (field == nullptr)
            return Fail("unknown field \"%.*s\"", Clip(key), key.text);
        // Refused here, before the value is read, so the cases below need not ask whether the
        // device has such a field.
        if ((device.fields & field->field) == 0)
            return Fail("field \"%s\" does not apply to \"%s\"", field->name, device.name);
        if ((m_seen & field->field) != 0)
            return Fail("field \"%s\" given twice", field->name);
        m_seen |= field->field;

        switch (field->field) {
        case kFieldButtons:
            return Buttons(value, device, state);
        case kFieldStick:
        case kFieldStick2: {
            // 1.0 on the script's scale means full deflection, whose count depends on the device.
            // Among remotes only nunchuk and classic accept a stick, so the last branch is the
            // classic one.
            const int16_t scale = device.kind == Kind::Pad ? kPADStickFullScale
                                  : device.device == kWPADDevNunchuk ? kWPADNunchukStickFullScale
                                                                     : kWPADClassicStickFullScale;
            int16_t* out = field->field == kFieldStick ? state->stick : state->stick2;
            float v[2];
            if (!Numbers(value, field->name, -1.0f, 1.0f, v, 2))
                return false;
            // Numbers has held the value within -1 .. 1, so the rounded product cannot exceed the
            // int16_t scale.
            for (int i = 0; i < 2; ++i)
                out[i] = static_cast<int16_t>(std::lround(v[i] * scale));
            return true;
        }
        case kFieldAcc: {
            float v[3];
            if (!Numbers(value, field->name, -4.0f, 4.0f, v, 3))
                return false;
            // The script gives acceleration in g, from -4 to 4 on each axis; the state holds
            // sensor counts.
            for (int i = 0; i < 3; ++i)
                state->acc[i] = static_cast<int16_t>(std::lround(v[i] * kWPADAccCountsPerG));
            return true;
        }
        case kFieldPointer:
            // Stored unscaled, straight into the state. If the second number fails, the first is
            // already written, but AddLines then drops the whole state.
            return Numbers(value, field->name, -1.0f, 1.0f, state->pointer, 2);
        case kFieldTriggers: {
            float v[2];
            if (!Numbers(value, field->name, 0.0f, 1.0f, v, 2))
                return false;
            // Maps 0 .. 1 to 0 .. 255, halves rounded away from zero: 0.5 gives 127.5 and is
            // stored as 128.
            for (int i = 0; i < 2; ++i)
                state->triggers[i] = static_cast<uint8_t>(std::lround(v[i] * 255.0f));
            return true;
        }
        case kFieldBattery:
            if (value.Is("low") || value.Is("ok")) {
                state->lowBattery = value.Is("low");
                return true;
            }
            return Fail("battery is \"low\" or \"ok\", not \"%.*s\"", Clip(value), value.text);
        case kFieldId: {
            uint32_t id = 0;
            // Whole sets the upper limit, so the value fits uint8_t; zero has to be refused
            // separately.
            if (!Whole(value, 255, &id) || id < 1)
                return Fail("id is a whole number from 1 to 255, not \"%.*s\"", Clip(value), value.text);
            state->id = static_cast<uint8_t>(id);
            return true;
        }
        case kFieldKeys:
            return Keys(value, state);
        case kFieldLocks:
            return Locks(value, state);
        }
        return false;
    }

private:
    // Decimal digits only, at most `max`.
    static bool Whole(const Token& token, uint32_t max, uint32_t* out)
    {
        // The limit is checked after each digit, so the value is at most UINT32_MAX before the
        // next multiplication and 64 bits cannot overflow. With a maximum of 255, "256" runs 2,
        // 25, 256 and is refused at the last digit. Leading zeros are accepted.
        uint64_t value = 0;
        for (size_t i = 0; i < token.length; ++i) {
            const char c = token.text[i];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > max)
                return false;
        }
        *out = static_cast<uint32_t>(value);
        // An empty token passes the loop untouched, so it is refused here.
        return token.length > 0;
    }

    // Token lengths for "%.*s": long tokens are cut so messages stay readable.
    static int Clip(const Token& token) { return token.length > 40 ? 40 : static_cast<int>(token.length); }

    // Each name is looked up in the table for the line's device and its bit is ORed in, so naming
    // a button twice changes nothing.
    bool Buttons(const Token& list, const DeviceName& device, InputScriptState* state)
    {
        size_t start = 0;
        // Using <= lets the walk see an empty last name: "A," yields "A" and then "", which no
        // table holds, so it is refused. So is an empty list. After the last name, start is length
        // + 1 and the loop ends.
        while (start <= list.length) {
            const char* comma = static_cast<const char*>(memchr(list.text + start, ',', list.length - start));
            const size_t end = comma != nullptr ? static_cast<size_t>(comma - list.text) : list.length;
            const Token name{list.text + start, end - start};
            uint16_t bit = 0;
            if (device.kind == Kind::Pad) {
                if (!FindButton(kPadButtons, name, &bit))
                    return Fail("unknown pad button \"%.*s\"", Clip(name), name.text);
                state->buttons |= bit;
            } else if (device.device == kWPADDevClassic) {
                // A classic line is looked up in this table alone, so it cannot press the remote's
                // own buttons.
                if (!FindButton(kClassicButtons, name, &bit))
                    return Fail("unknown classic controller button \"%.*s\"", Clip(name), name.text);
                state->extButtons |= bit;
            } else if (FindButton(kRemoteButtons, name, &bit) ||
                       (device.device == kWPADDevNunchuk && FindButton(kNunchukButtons, name, &bit))) {
                state->buttons |= bit;
            } else {
                return Fail("unknown button \"%.*s\" for \"%s\"", Clip(name), name.text, device.name);
            }
            start = end + 1;
        }
        return true;
    }

    // Calls `take` with each comma-separated name of `list`; stops at its failure.
    template <typename Take>
    static bool EachName(const Token& list, Take take)
    {
        // The same walk as in Buttons: "a,b" yields [0,1) and [2,3), and an empty list yields one
        // empty name.
        size_t start = 0;
        while (start <= list.length) {
            const char* comma = static_cast<const char*>(memchr(list.text + start, ',', list.length - start));
            const size_t end = comma != nullptr ? static_cast<size_t>(comma - list.text) : list.length;
            if (!take(Token{list.text + start, end - start}))
                return false;
            start = end + 1;
        }
        return true;
    }

    // Appends usage codes in the order given. The state starts with no keys, and a line can give
    // the field once, so the count covers this list alone.
    bool Keys(const Token& list, InputScriptState* state)
    {
        return EachName(list, [&](const Token& name) {
            uint8_t usage = 0;
            if (!KeyboardUsageByName(name.text, name.length, &usage))
                return Fail("unknown key \"%.*s\"", Clip(name), name.text);
            // Compares usage codes, not spellings, so the same key written in another case is
            // still a repeat.
            for (uint32_t i = 0; i < state->keyCount; ++i) {
                if (state->keys[i] == usage)
                    return Fail("key \"%.*s\" given twice", Clip(name), name.text);
            }
            // Must come before the store below, which would otherwise write past the end of the
            // array.
            if (state->keyCount == kInputScriptKeys)
                return Fail("a keyboard holds at most %u keys", kInputScriptKeys);
            state->keys[state->keyCount++] = usage;
            return true;
        });
    }

    bool Locks(const Token& list, InputScriptState* state)
    {
        // Set before the names are read, so that "none", which adds no bits, still counts as a
        // given value.
        state->locksGiven = true;
        return EachName(list, [&](const Token& name) {
            for (const auto& row : kLockNames) {
                if (name.Is(row.name)) {
                    state->locks |= row.bit;
                    return true;
                }
            }
            return Fail("unknown lock \"%.*s\" (num, caps, scroll, none)", Clip(name), name.text);
        });
    }

    // `count` comma-separated numbers, each within [lo, hi].
    bool Numbers(const Token& list, const char* field, float lo, float hi, float* out, int count)
    {
        // Each round takes the text up to the next comma, copies it, converts it and checks its
        // range before storing it.
        size_t start = 0;
        for (int i = 0; i < count; ++i) {
            const char* comma = static_cast<const char*>(memchr(list.text + start, ',', list.length - start));
            const bool last = i == count - 1;
            // A comma must follow each number but the last, and none may follow the last. For two
            // numbers, both "0.5" and "1,0,0" fail here.
            if ((comma == nullptr) != last)
                return Fail("%s takes %d numbers, not \"%.*s\"", field, count, Clip(list), list.text);
            const size_t end = comma != nullptr ? static_cast<size_t>(comma - list.text) : list.length;
            // strtof needs a terminated string and the token has no terminator, hence the copy. A
            // number may have at most 31 characters.
            char buffer[32];
            const size_t length = end - start;
            char* parsedEnd = nullptr;
            float value = 0.0f;
            if (length > 0 && length < sizeof buffer) {
                memcpy(buffer, list.text + start, length);
                buffer[length] = '\0';
                value = strtof(buffer, &parsedEnd);
            }
            // The conversion must have used the whole text, so "0.5x" is refused. The length tests
            // come first and cover the cases where nothing was converted and parsedEnd is still
            // null.
            if (length == 0 || length >= sizeof buffer || parsedEnd != buffer + length)
                return Fail("%s: \"%.*s\" is not a number", field, Clip(list), list.text);
            // Written as a negated "inside" test so that NaN, which strtof accepts and which fails
            // both comparisons, is refused too.
            if (!(value >= lo && value <= hi))
                return Fail("%s: %.*s is outside %g .. %g", field, static_cast<int>(length), list.text + start,
                            static_cast<double>(lo), static_cast<double>(hi));
            out[i] = value;
            start = end + 1;
        }
        return true;
    }

    uint32_t m_line;
    InputScriptError* m_error;
    // Bits of the fields this line has given so far, used to refuse a repeat.
    uint32_t m_seen = 0;
};

// Console lines: "console reset|power", "drive STATE".
struct ConsoleWord {
    // `driveState` is read by the player for kDrive events; the two button rows hold 0 there.
    const char* target;
    const char* name;
    InputScriptEvent::Kind kind;
    int32_t driveState;
};
constexpr ConsoleWord kConsoleWords[] = {
    {"console", "reset", InputScriptEvent::kReset, 0},
    {"console", "power", InputScriptEvent::kPower, 0},
    {"drive", "ready", InputScriptEvent::kDrive, kDVDStateReady},
    {"drive", "nodisc", InputScriptEvent::kDrive, kDVDStateNoDisc},
    {"drive", "wrongdisc", InputScriptEvent::kDrive, kDVDStateWrongDisc},
    {"drive", "retry", InputScriptEvent::kDrive, kDVDStateRetry},
    {"drive", "fatal", InputScriptEvent::kDrive, kDVDStateFatal},
};

bool IsConsoleTarget(const Token& token) { return token.Is("console") || token.Is("drive"); }

// Makes room for one more item in a C-library array that grows by doubling.
template <typename T>
bool Reserve(T*& items, uint32_t count, uint32_t& capacity)
{
    // Capacity goes 16, 32, 64 and so on. If realloc fails, the old block and capacity stay valid
    // and the items are kept. Items are moved as raw bytes, so T must be a type that allows this.
    if (count < capacity)
        return true;
    const uint32_t grown = capacity == 0 ? 16 : capacity * 2;
    void* larger = realloc(items, grown * sizeof(T));
    if (larger == nullptr)
        return false;
    items = static_cast<T*>(larger);
    capacity = grown;
    return true;
}

// Counting '\r' as space lets scripts with CRLF line ends parse. '\n' is not needed here, as
// AddLines has already cut the text there.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits [text, end) into tokens, stopping at a comment; at most `max`.
int Tokenise(const char* text, const char* end, Token* tokens, int max)
{
    // Tokens past `max` are counted but not stored, so the caller can tell that a line is too
    // long.
    int count = 0;
    while (text < end && *text != '#') {
        if (IsSpace(*text)) {
            ++text;
            continue;
        }
        const char* start = text;
        // A '#' also ends a token with no space before it: "on#x" gives the token "on".
        while (text < end && !IsSpace(*text) && *text != '#')
            ++text;
        if (count < max)
            tokens[count] = Token{start, static_cast<size_t>(text - start)};
        ++count;
    }
    return count;
}

} // namespace

InputScript::~InputScript() { Free(m_tracks, m_events); }

// Leaves tracks and events empty, not just freed, so the same storage can be filled again and a
// second call does no harm.
void InputScript::Free(Track (&tracks)[kInputScriptControllers], EventList& events)
{
    for (Track& track : tracks) {
        free(track.states);
        track = Track{};
    }
    free(events.events);
    events = EventList{};
}

// Builds the new script in local tracks and replaces the old one only when the whole text has
// parsed. After a failure the previous script is unchanged.
bool InputScript::Parse(const char* text, size_t size, InputScriptError* error)
{
    Track tracks[kInputScriptControllers];
    EventList events;
    uint32_t lastFrame = 0;
    uint32_t lineNumber = 0;
    if (!AddLines(text, size, tracks, events, &lastFrame, &lineNumber, error)) {
        Free(tracks, events);
        return false;
    }
    Free(m_tracks, m_events);
    // Copies the array pointers, which hands the arrays to the members. From here the locals must
    // not be freed.
    for (int i = 0; i < kInputScriptControllers; ++i)
        m_tracks[i] = tracks[i];
    m_events = events;
    m_lastFrame = lastFrame;
    m_lineCount = lineNumber;
    return true;
}

// Continues the script in place: frame order and line numbers carry on from the last call. Unlike
// Parse, it keeps the lines accepted before a bad one. The text must end at the end of a line,
// since a partial last line would be parsed as a whole one.
bool InputScript::Append(const char* text, size_t size, InputScriptError* error)
{
    return AddLines(text, size, m_tracks, m_events, &m_lastFrame, &m_lineCount, error);
}

bool InputScript::AddLines(const char* text, size_t size, Track (&tracks)[kInputScriptControllers],
                           EventList& events, uint32_t* lastFrameInOut, uint32_t* lineNumberInOut,
                           InputScriptError* error)
{
    // Room for every field of the richest device once, and one more to notice a repeat.
    constexpr int kMaxTokens = 3 + MostFields() + 1;
    // References to the caller's counters, so the progress made is visible even when a later line
    // fails.
    uint32_t& lastFrame = *lastFrameInOut;
    uint32_t& lineNumber = *lineNumberInOut;
    const char* const end = text + size;
    for (const char* line = text; line < end;) {
        // Blank and comment lines count too, so that reported numbers match the lines of the text.
        ++lineNumber;
        const char* newline = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        const char* lineEnd = newline != nullptr ? newline : end;
        Token tokens[kMaxTokens];
        const int count = Tokenise(line, lineEnd, tokens, kMaxTokens);
        // Moved on before the `continue` statements below, which would otherwise repeat the same
        // line forever.
        line = lineEnd + 1;
        if (count == 0)
            continue;

        LineParser parser(lineNumber, error);
        // Told apart by the second word before the controller parser runs, which knows neither
        // "console" nor "drive".
        if (count >= 2 && IsConsoleTarget(tokens[1])) {
            InputScriptEvent event{};
            event.line = lineNumber;
            const ConsoleWord* word = nullptr;
            // Each later step runs only while `ok` holds, so the first failure's message is the
            // one kept, and tokens[2] is read only when the line has exactly three tokens.
            bool ok = count == 3 || parser.Fail("a console line is FRAME console|drive STATE");
            ok = ok && parser.Frame(tokens[0], &event.frame);
            for (const ConsoleWord& row : kConsoleWords) {
                if (ok && tokens[1].Is(row.target) && tokens[2].Is(row.name))
                    word = &row;
            }
            if (ok && word == nullptr)
                ok = parser.Fail(tokens[1].Is("drive") ? "unknown drive state (ready, nodisc, wrongdisc, retry, fatal)"
                                                       : "unknown console button (reset, power)");
            // Equal frames are allowed. The last frame is shared by console and controller lines,
            // so the whole script is ordered; playback and StateAt depend on that.
            if (ok && event.frame < lastFrame)
                ok = parser.Fail("frame %u comes after frame %u; lines must be in frame order", event.frame,
                                 lastFrame);
            if (ok && word->kind == InputScriptEvent::kDrive) {
                // Events are sorted, so walking back while the frame is equal finds each one that
                // could clash. A reset and a drive line may share a frame, two drive lines may
                // not.
                for (uint32_t i = events.count; i-- > 0 && events.events[i].frame == event.frame;) {
                    if (events.events[i].kind == InputScriptEvent::kDrive)
                        ok = parser.Fail("the drive already has a line for frame %u (line %u)", event.frame,
                                         events.events[i].line);
                }
            }
            // Done after the checks, so that a refused line adds nothing to the list.
            if (ok && !Reserve(events.events, events.count, events.capacity))
                ok = parser.Fail("out of memory");
            if (!ok)
                return false;
            event.kind = word->kind;
            event.driveState = word->driveState;
            events.events[events.count++] = event;
            lastFrame = event.frame;
            continue;
        }
        // Starts from defaults for each line and not from the controller's previous state. A field
        // left out therefore goes back to its default.
        InputScriptState state{};
        // Kept so that a later duplicate can name the line it clashes with.
        state.line = lineNumber;
        // The initial 0 also keeps the track lookup below in range when the controller could not
        // be read.
        int controller = 0;
        const DeviceName* device = nullptr;
        bool ok = true;
        if (count < 3)
            ok = parser.Fail("a line is FRAME CONTROLLER DEVICE [FIELDS]");
        else if (count > kMaxTokens)
            ok = parser.Fail("too many fields");
        // Order matters: the controller's index decides which kind of device word is accepted.
        // Indexes run remotes, then pads, then keyboards.
        ok = ok && parser.Frame(tokens[0], &state.frame) && parser.Controller(tokens[1], &controller) &&
             parser.Device(tokens[2],
                           controller < kInputScriptRemotes                       ? Kind::Remote
                           : controller < InputScriptKeyboard(0) ? Kind::Pad
                                                                                  : Kind::Keyboard,
                           &device);
        if (ok && state.frame < lastFrame)
            ok = parser.Fail("frame %u comes after frame %u; lines must be in frame order", state.frame, lastFrame);
        Track& track = tracks[controller];
        // Looking at the track's last state is enough, because frames never go back. Two
        // controllers may share a frame.
        if (ok && track.count > 0 && track.states[track.count - 1].frame == state.frame)
            ok = parser.Fail("%.*s already has a line for frame %u (line %u)", static_cast<int>(tokens[1].length),
                             tokens[1].text, state.frame, track.states[track.count - 1].line);
        if (ok) {
            state.present = device->present;
            state.device = device->device;
            // A default of index plus one, so it is not zero. It is set before the fields are read
            // so that an "id=" field can replace it.
            state.id = static_cast<uint8_t>(controller + 1);
            for (int i = 3; ok && i < count; ++i)
                ok = parser.Field(tokens[i], *device, &state);
        }
        if (ok && !Reserve(track.states, track.count, track.capacity))
            ok = parser.Fail("out of memory");
        if (!ok)
            return false;
        // The only place a state joins a track, reached once the line has passed each check and
        // there is room for it.
        track.states[track.count++] = state;
        lastFrame = state.frame;
    }
    return true;
}

namespace {

// How long a pipe read to its end may keep its reader waiting: for its first
// writer, and between two parts of the script.
constexpr int kPipeWaitMs = 5000;

// Reads the regular file `fd` whole (`size` bytes expected, at most
// kInputScriptMaxBytes). Null with `why` set on failure; the caller frees the text.
char* ReadFile(int fd, size_t size, size_t* length, const char** why)
{
    // Asks for at least one byte, so that an empty file does not risk a null result that would
    // look like a lack of memory.
    char* text = static_cast<char*>(malloc(size > 0 ? size : 1));
    if (text == nullptr) {
        *why = "out of memory";
        return nullptr;
    }
    size_t used = 0;
    // One read may return less than asked for, so this goes on until the expected size. A file
    // that shrank ends early with the length really read; growth beyond `size` is ignored.
    while (used < size) {
        const ssize_t n = read(fd, text + used, size - used);
        if (n == 0)
            break;
        // A signal broke off the call before any data came, so it is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            free(text);
            *why = "read error";
            return nullptr;
        }
        used += static_cast<size_t>(n);
    }
    *length = used;
    return text;
}

} // namespace

void SayFileError(InputScriptError* error, const char* path, const char* format, ...)
{
    if (error == nullptr)
        return;
    // The reason is formatted on its own first, since the path has to go in front of it.
    char what[sizeof error->message];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    error->line = 0;
    // A long path cuts the reason short.
    if (snprintf(error->message, sizeof error->message, "%s: %s", path, what) < 0)
        error->message[0] = '\0';
}

// Handles a regular file and a pipe by separate routes, both of which leave the current script as
// it was if they fail.
bool InputScript::Load(const char* path, InputScriptError* error)
{
    auto fail = [&](const char* what) {
        SayFileError(error, path, "%s", what);
        return false;
    };
    // Non-blocking: a pipe that nobody writes to must not hold the start.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(strerror(errno));
    // A file or a pipe has an end; a directory or a device such as /dev/zero
    // does not, or cannot be read as text.
    struct stat st {};
    // Asks about the open descriptor and not the path, so the answer belongs to the very file that
    // will be read.
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
        close(fd);
        return fail(S_ISDIR(st.st_mode) ? "a directory, not a regular file or a pipe"
                                        : "not a regular file or a pipe");
    }
    // Applies to regular files, whose size is known in advance; a pipe has no such size to test.
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kInputScriptMaxBytes) {
        close(fd);
        return fail("larger than 64 MiB");
    }
    if (S_ISFIFO(st.st_mode)) {
        // Collects the pipe's lines apart from this script, which takes them over by Swap once the
        // writer has ended.
        InputScript read;
        InputScriptPipe pipe;
        // From here on this function no longer closes the descriptor itself.
        pipe.Start(fd);
        for (;;) {
            InputScriptError pipeError{};
            // The full wait is given again for each part, so it limits each silence and not the
            // time for the whole script.
            switch (pipe.Read(read, kPipeWaitMs, &pipeError)) {
            case InputScriptPipe::Outcome::More:
                continue;
            case InputScriptPipe::Outcome::Ended:
                Swap(read);
                return true;
            case InputScriptPipe::Outcome::Silent:
                // The "5 s" in both messages is written out by hand and must follow kPipeWaitMs if
                // that changes.
                return fail(pipe.Heard() ? "the program writing to this pipe sent nothing for 5 s"
                                         : "no program wrote to this pipe within 5 s");
            case InputScriptPipe::Outcome::Interrupted:
                return fail("POWER was pressed while waiting for its writer");
            case InputScriptPipe::Outcome::Failed:
                // A non-zero line means the script text itself was refused, and that error is
                // passed on as it is. Otherwise the reason gets the path put in front.
                if (pipeError.line != 0) {
                    if (error != nullptr)
                        *error = pipeError;
                    return false;
                }
                return fail(pipeError.message);
            }
        }
    }
    size_t length = 0;
    const char* why = nullptr;
    char* text = ReadFile(fd, static_cast<size_t>(st.st_size), &length, &why);
    close(fd);
    if (text == nullptr)
        return fail(why);
    const bool parsed = Parse(text, length, error);
    // Parsed states and events hold numbers and not pointers into the text, so it can go now.
    free(text);
    return parsed;
}

// Exchanges the arrays along with their ownership, without copying items. Each object then frees
// what it ended up with.
void InputScript::Swap(InputScript& other)
{
    std::swap(m_tracks, other.m_tracks);
    std::swap(m_events, other.m_events);
    std::swap(m_lastFrame, other.m_lastFrame);
    std::swap(m_lineCount, other.m_lineCount);
}

// Null means a bad index or a frame before the controller's first line. Otherwise a line holds
// until the next one: with lines at 10, 20 and 30, frame 25 gives the state of 20.
const InputScriptState* InputScript::StateAt(int controller, uint32_t frame) const
{
    if (controller < 0 || controller >= kInputScriptControllers)
        return nullptr;
    const Track& track = m_tracks[controller];
    // The first line after `frame`; the one before it holds.
    uint32_t lo = 0;
    uint32_t hi = track.count;
    // Below lo the frames are at or before `frame`; from hi on they are after it. For 10, 20, 30
    // and frame 25: mid 1 moves lo to 2, mid 2 moves hi to 2, and the answer is index 1.
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (track.states[mid].frame <= frame)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo == 0 ? nullptr : &track.states[lo - 1];
}

// The array belongs to the script and can move on Append, so fetch it again after adding lines.
const InputScriptEvent* InputScript::Events(uint32_t* count) const
{
    *count = m_events.count;
    return m_events.events;
}

// True as soon as the controller has any line, even one for a frame still to come.
bool InputScript::Names(int controller) const
{
    return controller >= 0 && controller < kInputScriptControllers && m_tracks[controller].count > 0;
}

namespace host_input {
namespace {

// Not owned here; null while no script is set.
const InputScript* s_script = nullptr;
InputScriptState s_live[kInputScriptControllers];
bool s_livePresent[kInputScriptControllers];
bool s_liveUnread[kInputScriptControllers]; // set since the controller libraries last read it
// An index and not a pointer, so it stays right when the event array moves.
uint32_t s_nextEvent = 0; // the first console line not yet acted on
uint32_t s_lastPoll = 0;  // the retrace count at the last poll

// Holds what LoadScriptFile reads. Its address also tells the polling code whether the active
// script may be fed by the stream.
InputScript& OwnScript()
{
    static InputScript script;
    return script;
}

// The script the program reads from a pipe as it comes (--input naming one).
struct Stream {
    // Reads into OwnScript; LoadScriptFile starts it and ReadStream takes further parts.
    InputScriptPipe pipe;
    // Keeps the caller's pointer and not a copy, so the string must outlive the stream, whose
    // error messages use it.
    const char* path = nullptr;
    int waitMs = 0;
};
Stream s_stream;

// A script that cannot be read on: one line, and the run stops.
void StreamFailed(const InputScriptError& error)
{
    std::fprintf(stderr, "kart: --input %s:%u: %s\n", s_stream.path, error.line, error.message);
    host_stop::Fail(kInputFailedStatus);
}

// Takes what the pipe's writer has sent. A virtual run must repeat exactly,
// so a frame is played only once the script says what happens at it: the
// game waits (at most the wait) for a line past the frame it has reached, or
// the pipe's end. A real-time run never waits: it plays on with the lines
// it has, and a line for a frame gone by holds from now.
void ReadStream(uint32_t now)
{
    InputScript& script = OwnScript();
    while (s_stream.pipe.Reading()) {
        // A run that is ending (POWER, its frame limit) waits for nobody.
        const bool needed = host_clock::GetMode() == host_clock::Mode::Virtual && script.LastFrame() <= now &&
                            !host_os::PowerPressed() && !host_stop::Requested();
        InputScriptError error{};
        switch (s_stream.pipe.Read(script, needed ? s_stream.waitMs : 0, &error)) {
        case InputScriptPipe::Outcome::More:
            // When nothing must be waited for, one read per poll is enough. Otherwise the loop
            // goes round to see whether the script has now passed the current frame.
            if (!needed)
                return;
            continue;
        case InputScriptPipe::Outcome::Ended:
        case InputScriptPipe::Outcome::Interrupted: // the POWER press ends the run
            return;
        case InputScriptPipe::Outcome::Silent:
            SayFileError(&error, s_stream.path, "the program writing to this pipe sent nothing for %d s",
                         s_stream.waitMs / 1000);
            s_stream.pipe.Stop();
            StreamFailed(error);
            return;
        case InputScriptPipe::Outcome::Failed:
            // The copy keeps the old reason apart from the error that SayFileError is rewriting.
            if (error.line == 0)
                SayFileError(&error, s_stream.path, "%s", InputScriptError(error).message);
            StreamFailed(error);
            return;
        }
    }
}

// Acts on the console lines whose frame the video has reached.
void PollConsoleLines()
{
    // Runs at each host poll; the order is to read new lines first, then act on those that are
    // due.
    if (s_script == nullptr)
        return;
    const uint32_t now = host_vi::GetRetraceCount();
    // A script the caller owns is never fed from the pipe.
    if (s_script == &OwnScript())
        ReadStream(now);
    // StateAt needs no such reset, as it searches by frame each time.
    if (now < s_lastPoll)
        s_nextEvent = 0; // the video started again: so does the script
    s_lastPoll = now;
    uint32_t count = 0;
    // Fetched after ReadStream, since appending lines may have moved the array.
    const InputScriptEvent* events = s_script->Events(&count);
    // Polls may skip frames, so this catches up on each line due since the last one, in script
    // order. With lines at 5 and 7 and a jump from 4 to 8, both run now.
    for (; s_nextEvent < count && events[s_nextEvent].frame <= now; ++s_nextEvent) {
        const InputScriptEvent& event = events[s_nextEvent];
        switch (event.kind) {
        case InputScriptEvent::kReset:
            host_os::PressReset();
            break;
        case InputScriptEvent::kPower:
            host_os::PressPower();
            break;
        case InputScriptEvent::kDrive:
            host_dvd::SetDriveStatus(event.driveState);
            break;
        }
    }
}

} // namespace

// Makes a script current, or none if null. The pointer is kept, so the script must outlive its
// use. A pipe still streaming is stopped unless its own script is the one being set.
void SetScript(const InputScript* script)
{
    if (script != &OwnScript())
        s_stream.pipe.Stop();
    s_script = script;
    // Starting from the first event means that console lines for frames already reached run at the
    // next poll.
    s_nextEvent = 0;
    s_lastPoll = 0;
    host_poll::Register(PollConsoleLines);
}

// A pipe is played as it arrives, while a regular file is read whole before it becomes current.
bool LoadScriptFile(const char* path, InputScriptError* error, int waitSeconds)
{
    // An older stream would otherwise go on adding its lines to the script that is about to be
    // replaced.
    s_stream.pipe.Stop();
    // Non-blocking: a pipe that nobody writes to must not hold the start.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // Anything that is not a pipe, a failed open included, goes to Load, which opens the path
    // again and words the error.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        if (!OwnScript().Load(path, error))
            return false;
        SetScript(&OwnScript());
        return true;
    }
    InputScript empty;
    OwnScript().Swap(empty);
    s_stream.path = path;
    s_stream.waitMs = waitSeconds * 1000;
    s_stream.pipe.Start(fd);
    // The start waits for the writer's first lines.
    switch (s_stream.pipe.Read(OwnScript(), s_stream.waitMs, error)) {
    // After More the pipe stays open and ReadStream takes the rest during play; after Ended the
    // script is already complete.
    case InputScriptPipe::Outcome::More:
    case InputScriptPipe::Outcome::Ended:
        SetScript(&OwnScript());
        return true;
    case InputScriptPipe::Outcome::Silent:
        SayFileError(error, path, "no program wrote to this pipe within %d s", waitSeconds);
        break;
    case InputScriptPipe::Outcome::Interrupted:
        SayFileError(error, path, "POWER was pressed while waiting for its writer");
        break;
    case InputScriptPipe::Outcome::Failed:
        if (error->line == 0)
            SayFileError(error, path, "%s", InputScriptError(*error).message);
        break;
    }
    s_stream.pipe.Stop();
    return false;
}

// Copies the state, so the caller's may go afterwards. Null takes the controller away and leaves
// nothing unread.
void SetLiveState(int controller, const InputScriptState* state)
{
    if (controller < 0 || controller >= kInputScriptControllers)
        return;
    s_livePresent[controller] = state != nullptr;
    s_liveUnread[controller] = state != nullptr;
    if (state != nullptr)
        s_live[controller] = *state;
}

// An index out of range, or a controller with no live state, counts as read, so a caller waiting
// for this does not wait forever.
bool LiveStateRead(int controller)
{
    return controller < 0 || controller >= kInputScriptControllers || !s_liveUnread[controller];
}

// The script has the first say for a controller it names, even before that controller's first
// line, when the answer is null and the live state is not used.
const InputScriptState* CurrentState(int controller)
{
    if (s_script != nullptr && s_script->Names(controller))
        return s_script->StateAt(controller, host_vi::GetRetraceCount());
    if (controller < 0 || controller >= kInputScriptControllers || !s_livePresent[controller])
        return nullptr;
    // Marked only when the live state is really handed out; while the script answers for this
    // controller, its live state stays unread. The pointer leads to the shared slot, which the
    // next SetLiveState overwrites.
    s_liveUnread[controller] = false;
    return &s_live[controller];
}

} // namespace host_input
