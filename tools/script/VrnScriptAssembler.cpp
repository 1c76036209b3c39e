/*
 * Turns assembly text into a script image by going over the same tokenised lines three times. Each
 * pass sends every line through Line to DefineLabel, Directive or Instruction, which append to a
 * fresh image writer. The first pass gathers labels, data names and stack steps; the tracker then
 * works out the stack depths, and the later passes use them to turn named locals into slot
 * numbers. Labels, data names and the tracker outlive a pass, while the writer and the counters
 * start again, so the passes must meet the instructions in the same order.
 */
#include "VrnScriptAssembler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "VrnScriptImageWriter.h"
#include "VrnScriptNativeCount.h"
#include "VrnScriptStackTracker.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptByteCode.h"
#include "scripthost/core/NativeFunctionRows.h"

namespace {

using namespace script_operand;

// One token of a line: a word, a number, a string literal or punctuation.
// A hash literal #"name" becomes the word of its number.
struct LineToken {
    enum Kind { kWord, kString, kPunct } kind;
    std::string text;
};

// Starts with i on the opening quote and leaves it just past the closing one. Characters are
// appended to out, so the caller hands in an empty string. After a backslash, a character other
// than n, t or x stands for itself, which is how a quote or a backslash gets into a text.
bool ReadString(const std::string& line, size_t& i, std::string* out, std::string* error)
{
    for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\') {
            *out += line[i];
            continue;
        }
        if (++i == line.size())
            break;
        switch (line[i]) {
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case 'x':
            // Two characters after the x are read as hex, so \x41 is A. The index is left on the
            // second one and the loop steps past it. Two characters that are no hex digits give
            // zero, which the check at the end refuses.
            if (i + 2 >= line.size()) {
                *error = "bad \\x escape";
                return false;
            }
            *out += static_cast<char>(std::strtoul(line.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
            break;
        default: *out += line[i]; break;
        }
    }
    if (i >= line.size()) {
        *error = "unterminated string";
        return false;
    }
    ++i;
    // Texts are stored NUL-terminated: a zero inside would cut them short.
    if (out->find('\0') != std::string::npos) {
        *error = "a string cannot hold a zero character";
        return false;
    }
    return true;
}

bool Tokenize(const std::string& line, std::vector<LineToken>* out, std::string* error)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A comment runs to the end of the line. A semicolon inside quotes does not get here,
        // because ReadString takes the whole string at once.
        if (c == ';')
            break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '"') {
            std::string t;
            if (!ReadString(line, i, &t, error))
                return false;
            out->push_back({LineToken::kString, t});
        } else if (c == '#') {
            std::string t;
            if (i + 1 >= line.size() || line[i + 1] != '"') {
                *error = "hash literal #\"name\" expected";
                return false;
            }
            ++i;
            if (!ReadString(line, i, &t, error))
                return false;
            char number[16];
            // Written as a hex number so that NameHash later takes it as it is and does not hash
            // it a second time.
            std::snprintf(number, sizeof(number), "0x%08x", Hash(t.c_str()));
            out->push_back({LineToken::kWord, number});
        } else if (std::strchr("[]{}:,", c) != nullptr) {
            out->push_back({LineToken::kPunct, std::string(1, c)});
            ++i;
        } else {
            // The characters that end a word must be the ones the branches above handle. One that
            // ends a word but has no branch of its own would give an empty word here, and the
            // outer loop would never move on.
            const size_t start = i;
            while (i < line.size() && std::strchr(" \t\r;\"#[]{}:,", line[i]) == nullptr)
                ++i;
            out->push_back({LineToken::kWord, line.substr(start, i - start)});
        }
    }
    return true;
}

// Base 0 reads decimal, hex after 0x and octal after a leading zero, so 010 is 8. The word must be
// used up to its end, so 12ab is no number. Both limits are inclusive, and out is written only on
// success.
bool ParseInteger(const std::string& word, int64_t lo, int64_t hi, int64_t* out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    const long long v = word[0] == '-' ? std::strtoll(word.c_str(), &end, 0)
                                       : static_cast<long long>(std::strtoull(word.c_str(), &end, 0));
    if (*end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool ParseFloat(const std::string& word, uint32_t* bits)
{
    char* end = nullptr;
    const float f = std::strtof(word.c_str(), &end);
    if (word.empty() || *end != '\0')
        return false;
    std::memcpy(bits, &f, 4);
    return true;
}

// A name as its hash, or a number written as such.
uint32_t NameHash(const std::string& word)
{
    // A number that fits 32 bits is taken to be the hash already. Anything else is hashed as text,
    // and that includes -1, which is out of range here.
    int64_t v = 0;
    if (ParseInteger(word, 0, 0xFFFFFFFFll, &v))
        return static_cast<uint32_t>(v);
    return Hash(word.c_str());
}

bool IsPunct(const LineToken& t, const char* text)
{
    return t.kind == LineToken::kPunct && t.text == text;
}

// Keeps names and numbers apart: parameters and locals may not have names that pass this test,
// since a slot operand that reads as a number is used as the slot itself and is not looked up.
bool IsNumber(const std::string& word)
{
    int64_t v = 0;
    return ParseInteger(word, INT64_MIN, INT64_MAX, &v);
}

// The collection types PUSH_NEW_OBJECT may name: the array and map handlers'
// fixed type numbers; 0 for any other word.
uint32_t ObjectType(const std::string& word)
{
    return word == "array" ? uint32_t{SCVT_SARRAY} : word == "map" ? uint32_t{SCVT_MAP} : 0u;
}

// Instructions whose slot operand may be a named local, and those whose
// parameter operand may be a named parameter.
bool TakesLocalName(uint32_t op)
{
    return op == BC_PUSH_LOCAL || op == BC_PUSH_LOCAL_CO || op == BC_PUSH_LOCAL_SO || op == BC_SET_LOCAL ||
           op == BC_SET_LOCAL_CO || op == BC_SET_LOCAL_SO || op == BC_SET_LOCAL_INDEXED;
}

bool TakesParamName(uint32_t op)
{
    return op == BC_PUSH_PARAM || op == BC_PUSH_PARAM_CO || op == BC_PUSH_PARAM_SO;
}

// The native call pseudo-instructions: CALL_NATIVE NAME [N] and
// CALL_NATIVE_DBG NAME [N] FILE:LINE assemble to CALL_INDEX_FUNCTION(_DBG).
constexpr const char* kCallNative = "CALL_NATIVE";
constexpr const char* kCallNativeDbg = "CALL_NATIVE_DBG";

// Holds the state of a single assembly. Run does not clear the labels, data names or tracker when
// it starts, so each text needs a new object.
class Assembler {
public:
    VrnScriptAssembly Run(const std::string& text)
    {
        std::vector<std::vector<LineToken>> lines;
        size_t pos = 0;
        // The test lets an empty rest through, so a text that ends in a newline gives one last
        // empty line. Empty lines keep their entries, which makes an entry's index plus one the
        // line number in messages.
        while (pos <= text.size()) {
            const size_t end = text.find('\n', pos);
            const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            std::vector<LineToken> tokens;
            std::string error;
            if (!Tokenize(line, &tokens, &error))
                return Fail(lines.size() + 1, error);
            lines.push_back(tokens);
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
        // Pass 1 places labels and data names and records each
        // instruction's stack effect; the tracker then finds the depth at
        // every instruction; pass 2 places the labels again once named
        // locals have their slots and so their instructions' forms; pass 3
        // writes.
        for (m_pass = 1; m_pass <= kLastPass; ++m_pass) {
            m_writer = VrnScriptImageWriter();
            m_strings.clear();
            m_dataCount = 0;
            m_instruction = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                m_line = i + 1;
                if (!Line(lines[i]))
                    return Fail(m_line, m_error);
            }
            // Pass 3 places the code's texts behind the size that pass 2 ended with. That size is
            // final, because both passes choose the same instruction forms.
            m_codeSize = Here();
            // The steps recorded in pass 1 and the labels describe the same layout only until pass
            // 2 moves the labels, so the tracker has to be solved here.
            if (m_pass == 1 && !m_unchecked) {
                std::string error;
                size_t line = 0;
                if (!m_tracker.Solve(m_labels, &line, &error))
                    return Fail(line, error);
            }
        }
        VrnScriptAssembly result;
        result.ok = true;
        result.image = m_writer.Write();
        return result;
    }

private:
    static VrnScriptAssembly Fail(size_t line, const std::string& message)
    {
        VrnScriptAssembly result;
        result.error = "line " + std::to_string(line) + ": " + message;
        return result;
    }

    // Keeps the message without a line number, which Run adds from m_line, and returns false so
    // that a caller can return the call itself.
    bool Error(const std::string& message)
    {
        m_error = message;
        return false;
    }

    uint32_t Here() const { return static_cast<uint32_t>(m_writer.code.size()); }

    void Put8(uint32_t v) { m_writer.code.push_back(static_cast<uint8_t>(v)); }
    // The high byte goes first, so 0x1234 is written as 12 34.
    void Put16(uint32_t v)
    {
        Put8(v >> 8);
        Put8(v);
    }
    void Put32(uint32_t v)
    {
        Put16(v >> 16);
        Put16(v);
    }

    bool Label(const std::string& name, int64_t* offset)
    {
        auto it = m_labels.find(name);
        if (it == m_labels.end()) {
            *offset = 0;
            // In pass 1 an unknown label may simply stand further down, so 0 is used in its place.
            // From pass 2 on every label has been seen, and a missing one is an error.
            return m_pass == 1 || Error("unknown label " + name);
        }
        *offset = it->second;
        return true;
    }

    bool DefineLabel(const std::string& name)
    {
        // Only pass 1 can tell a duplicate, because later passes meet the same names again. Pass 2
        // moves each label to its new offset, as named locals may by then have changed the length
        // of the instructions before it; pass 3 finds the labels where pass 2 put them.
        if (m_pass == 1 && !m_labels.emplace(name, Here()).second)
            return Error("label " + name + " defined twice");
        if (m_pass == 2)
            m_labels[name] = Here();
        return true;
    }

    // Offset, from the image's start, of a text that follows the code.
    uint32_t CodeString(const std::string& t)
    {
        auto it = m_strings.find(t);
        if (it != m_strings.end())
            return it->second;
        // The number handed back counts from the first byte of codeStrings, and Operand adds the
        // code size to it. Equal texts share one entry.
        const uint32_t at = static_cast<uint32_t>(m_writer.codeStrings.size());
        m_writer.codeStrings.insert(m_writer.codeStrings.end(), t.begin(), t.end());
        m_writer.codeStrings.push_back(0);
        m_strings[t] = at;
        return at;
    }

    // Nested arrays and maps recurse: a bound keeps a hostile line from
    // exhausting the stack.
    static constexpr int kMaxDataNesting = 32;

    // Reads one value starting at token i and leaves i behind it: a kind word, then its content.
    // Arrays and maps call this again for their items, with depth counting the levels. A map keeps
    // key and value as neighbours in items, so two entries make four items.
    bool Value(const std::vector<LineToken>& t, size_t& i, VrnScriptData* out, int depth = 0)
    {
        if (i >= t.size())
            return Error("value expected");
        if (depth > kMaxDataNesting)
            return Error("data nested too deep");
        const std::string kind = t[i++].text;
        int64_t n = 0;
        if (kind == "null") {
            out->kind = VrnScriptData::kNull;
            return true;
        }
        if (kind == "array" || kind == "map") {
            const bool map = kind == "map";
            const char* open = map ? "{" : "[";
            const char* close = map ? "}" : "]";
            out->kind = map ? VrnScriptData::kMap : VrnScriptData::kArray;
            if (i >= t.size() || !IsPunct(t[i], open))
                return Error(std::string("'") + open + "' expected");
            ++i;
            while (i < t.size() && !IsPunct(t[i], close)) {
                out->items.emplace_back();
                if (!Value(t, i, &out->items.back(), depth + 1))
                    return false;
                if (map) {
                    if (i >= t.size() || !IsPunct(t[i++], ":"))
                        return Error("':' expected in a map");
                    out->items.emplace_back();
                    if (!Value(t, i, &out->items.back(), depth + 1))
                        return false;
                }
                // The comma is optional, and one before the closing bracket is accepted too.
                if (i < t.size() && IsPunct(t[i], ","))
                    ++i;
            }
            if (i >= t.size())
                return Error(std::string("'") + close + "' expected");
            ++i;
            return true;
        }
        if (i >= t.size())
            return Error("value expected after " + kind);
        const LineToken& v = t[i++];
        if (kind == "string" && v.kind == LineToken::kString) {
            out->kind = VrnScriptData::kString;
            out->text = v.text;
            return true;
        }
        if (kind == "int" && ParseInteger(v.text, INT32_MIN, INT32_MAX, &n)) {
            out->kind = VrnScriptData::kInt;
            // A negative number keeps its two's complement bits: -1 is stored as 0xFFFFFFFF.
            out->bits = static_cast<uint32_t>(n);
            return true;
        }
        if (kind == "uint" && ParseInteger(v.text, 0, UINT32_MAX, &n)) {
            out->kind = VrnScriptData::kUInt;
            out->bits = static_cast<uint32_t>(n);
            return true;
        }
        if (kind == "float" && ParseFloat(v.text, &out->bits)) {
            out->kind = VrnScriptData::kFloat;
            return true;
        }
        if (kind == "funcptr" && v.kind == LineToken::kWord) {
            out->kind = VrnScriptData::kFuncPtr;
            out->bits = NameHash(v.text);
            return true;
        }
        return Error("bad " + kind + " value");
    }

    bool Function(const std::vector<LineToken>& t)
    {
        if (t.size() < 2 || t[1].kind != LineToken::kWord)
            return Error(".function NAME [PARAMETER...] expected");
        // The function's name is a label as well, so an operand that takes a label can name a
        // function, and a label and a function cannot share a name.
        if (!DefineLabel(t[1].text))
            return false;
        m_writer.functions.push_back({NameHash(t[1].text), static_cast<int32_t>(Here())});
        // Named locals and parameters belong to one function; clearing them lets the next function
        // use the same names for other slots.
        m_locals.clear();
        m_params.clear();
        for (size_t i = 2; i < t.size(); ++i) {
            if (t[i].kind != LineToken::kWord || IsNumber(t[i].text))
                return Error("parameter name expected");
            // Parameters are numbered from 1: the first name is token 2 and gets 2 - 1.
            if (!m_params.emplace(t[i].text, static_cast<int64_t>(i - 1)).second)
                return Error("parameter " + t[i].text + " named twice");
        }
        // Marks the next instruction as the start of a function for the tracker. Once is enough,
        // as the tracker is kept between passes.
        if (m_pass == 1)
            m_tracker.Entry(m_instruction);
        return true;
    }

    // `.local NAME` names the slot now on top of the stack.
    bool Local(const std::vector<LineToken>& t)
    {
        if (t.size() != 2 || t[1].kind != LineToken::kWord || IsNumber(t[1].text))
            return Error(".local NAME expected");
        // No depths are known until the tracker has been solved, so pass 1 checks only the form of
        // the line.
        if (m_pass == 1)
            return true;
        // m_instruction is the number of the next instruction, so this is the depth after
        // everything above the line has run. The depth is kept as the slot's fixed place, counted
        // from the bottom with 1 as the lowest.
        const int depth = m_tracker.DepthBefore(m_instruction);
        if (depth < 0)
            return Error("local " + t[1].text + " in code that no path reaches");
        if (depth == 0)
            return Error("local " + t[1].text + " names no slot: the stack is empty here");
        m_locals[t[1].text] = depth;
        return true;
    }

    bool Directive(const std::vector<LineToken>& t)
    {
        const std::string& d = t[0].text;
        int64_t n = 0;
        // A missing token reads as an empty word, which ParseInteger refuses, so .stack without a
        // number ends up as a bad directive.
        auto word = [&t](size_t i) { return i < t.size() ? t[i].text : std::string(); };
        if (d == ".function")
            return Function(t);
        if (d == ".local")
            return Local(t);
        if (d == ".unchecked" && t.size() == 1) {
            m_unchecked = true;
            return true;
        }
        if (d == ".stack" && ParseInteger(word(1), 1, 0xFFFF, &n)) {
            m_writer.stackGranularity = static_cast<int32_t>(n);
        } else if (d == ".vars" && ParseInteger(word(1), 0, 0xFFFE, &n)) {
            m_writer.stackResetOffset = static_cast<int32_t>(n);
        } else if (d == ".hash" && t.size() == 2) {
            m_writer.scriptHash = NameHash(word(1));
        } else if (d == ".name" && t.size() == 2 && t[1].kind == LineToken::kString) {
            m_writer.scriptName = t[1].text;
        } else if (d == ".global" && t.size() == 2) {
            m_writer.globals.push_back(NameHash(word(1)));
        } else if (d == ".file" && t.size() == 2 && t[1].kind == LineToken::kString) {
            m_writer.files.push_back(t[1].text);
        } else if (d == ".byte" && ParseInteger(word(1), 0, 255, &n) && t.size() == 2) {
            // The byte goes straight into the code. It is not counted as an instruction, and the
            // tracker is not told of it.
            Put8(static_cast<uint32_t>(n));
        } else if (d == ".data" && t.size() >= 3 && t[1].kind == LineToken::kWord) {
            // A data value's number is its place among the .data lines, which is also its index in
            // the writer's data.
            if (m_pass == 1 && !m_data.emplace(word(1), m_dataCount).second)
                return Error("data value " + word(1) + " defined twice");
            ++m_dataCount;
            size_t i = 2;
            m_writer.data.emplace_back();
            if (!Value(t, i, &m_writer.data.back()))
                return false;
            // A .data line holds exactly one value; tokens left over behind it are an error.
            if (i != t.size())
                return Error("unexpected " + t[i].text);
        } else {
            return Error("bad directive " + d);
        }
        return true;
    }

    // A named local's or parameter's slot number for the instruction being
    // written; in pass 1 only the name's existence is known.
    bool NamedSlot(const VrnScriptCommand& row, const std::string& name, int64_t* n)
    {
        *n = 0;
        // Parameter numbers come straight from the .function line, so they are known in pass 1
        // already.
        if (TakesParamName(row.cmd)) {
            auto it = m_params.find(name);
            if (it == m_params.end())
                return Error("unknown parameter " + name);
            *n = it->second;
            return true;
        }
        if (m_pass == 1)
            return true;
        auto it = m_locals.find(name);
        if (it == m_locals.end())
            return Error("unknown local " + name);
        // Slots count from the top of the stack, the top being 1. A local named at depth 2 and
        // used at depth 5 is slot 5 - 2 + 1 = 4, so the same name gives other numbers as the stack
        // grows. A depth below the local's own means that its slot has been popped.
        const int depth = m_tracker.DepthBefore(m_instruction);
        if (depth < 0)
            return Error("local " + name + " used in code that no path reaches");
        if (depth < it->second)
            return Error("local " + name + " is no longer on the stack");
        *n = depth - it->second + 1;
        return true;
    }

    // Reads the tokens of one operand as its descriptor asks, appends the operand's bytes to the
    // code and notes in step what the tracker needs. The special formats return early; the rest
    // find a number n first and share the writing at the end.
    bool Operand(const VrnScriptCommand& row, int which, const std::vector<LineToken>& t, size_t& i,
                 uint32_t* rel32At, VrnScriptStackTracker::Step* step)
    {
        const uint32_t d = row.operands[which];
        if (i >= t.size())
            return Error(std::string("missing operand of ") + row.name);
        const LineToken& tok = t[i++];
        const uint32_t format = d & kFormatMask;
        int64_t n = 0;
        if (format == kText) {
            if (tok.kind != LineToken::kString)
                return Error("string expected");
            // The text stands in the instruction itself, closed by a zero byte.
            m_writer.code.insert(m_writer.code.end(), tok.text.begin(), tok.text.end());
            Put8(0);
            return true;
        }
        if (format == kLocation) {
            int64_t line = 0;
            // The tokenizer splits 12:34 into three tokens, so the colon and the line number are
            // taken here as well. The file number may be -1.
            if (i + 1 >= t.size() || !IsPunct(t[i], ":") || !ParseInteger(tok.text, -1, 0x7FFF, &n) ||
                !ParseInteger(t[i + 1].text, -32768, 32767, &line))
                return Error("location FILE:LINE expected");
            i += 2;
            Put16(static_cast<uint32_t>(n));
            Put16(static_cast<uint32_t>(line));
            return true;
        }
        if (d & kTextDistance) {
            if (tok.kind != LineToken::kString)
                return Error("string expected");
            // From the byte after the operand to the text after the code.
            const int64_t text = int64_t{m_codeSize} + CodeString(tok.text);
            // With 100 bytes of code, the operand at 40 and the text at 5 among the texts, the
            // distance is 105 - 42 = 63.
            const int64_t distance = text - (Here() + 2);
            // Distances in the earlier passes come from sizes and labels that may still change, so
            // only the last pass may refuse one.
            if (m_pass == kLastPass && (distance < -32768 || distance > 32767))
                return Error("string too far from its instruction");
            Put16(static_cast<uint32_t>(distance));
            return true;
        }
        if (d & kCodeDistance) {
            if (!Label(tok.text, &n))
                return false;
            step->target = tok.text;
            if (format == kS16) {
                // A label at 10 and an operand at 30 give 10 - 32 = -22: backward jumps are
                // negative.
                const int64_t distance = n - (Here() + 2);
                if (m_pass == kLastPass && (distance < -32768 || distance > 32767))
                    return Error("jump too far");
                Put16(static_cast<uint32_t>(distance));
            } else {
                *rel32At = Here(); // counts from the instruction's end
                // The label's plain offset is only a placeholder. Instruction turns it into a
                // distance once all operands are written and the instruction's end is known.
                Put32(static_cast<uint32_t>(n));
            }
            return true;
        }
        if (d & kOperatorId) {
            bool found = false;
            // An operator is written by its instruction's name and stored as its place in the run
            // of commands that starts at BC_OPID_START. A plain number from 0 to 255 is accepted
            // too.
            for (int id = 0; id < static_cast<int>(OPID_NUM_OPERATORS) && !found; ++id)
                if (tok.text == VrnScriptDisassemble::commands[BC_OPID_START + id].name) {
                    n = id;
                    found = true;
                }
            if (!found && !ParseInteger(tok.text, 0, 255, &n))
                return Error("operator expected");
            Put8(static_cast<uint32_t>(n));
            step->operands[which] = n;
            return true;
        }
        // The slot operand: the only one, or SET_LOCAL_INDEXED's second.
        const bool slot = TakesParamName(row.cmd) ||
                          (TakesLocalName(row.cmd) && (row.cmd != BC_SET_LOCAL_INDEXED || which == 1));
        const int bits = static_cast<int>(Size(d)) * 8;
        // Data names are tried before numbers. A name whose .data line comes later is not found in
        // pass 1 and is then treated as a plain operand, so .data lines belong above the
        // instructions that use them.
        if ((row.cmd == BC_PUSH_DATAVAL || row.cmd == BC_PUSH_DATAVAL_CO) && m_data.count(tok.text) != 0) {
            n = m_data[tok.text];
        } else if (row.cmd == BC_PUSH_NEW_OBJECT && which == 0 && ObjectType(tok.text) != 0) {
            n = ObjectType(tok.text);
        } else if (slot && tok.kind == LineToken::kWord && !IsNumber(tok.text)) {
            if (!NamedSlot(row, tok.text, &n))
                return false;
            // An unsigned byte holds slots up to 255, while the other formats keep the top bit for
            // the sign: two bytes hold up to 32767.
            if (n >= (int64_t{1} << (format == kU8 ? 8 : bits - 1)))
                return Error(tok.text + " is too deep in the stack for " + row.name);
        } else if (format == kHash) {
            n = NameHash(tok.text);
        } else if (format == kF32) {
            uint32_t bits = 0;
            if (!ParseFloat(tok.text, &bits))
                return Error("float expected");
            n = bits;
        } else {
            // Any number that fits the field's bytes, signed or not: several
            // opcodes store a signed value under an unsigned descriptor and
            // the reverse.
            int64_t lo = -(int64_t{1} << (bits - 1));
            // One byte thus takes -128 to 255 and two bytes take -32768 to 65535.
            int64_t hi = (int64_t{1} << bits) - 1;
            if (d & kCountLessOne) {
                lo = 1;
                hi = 256;
            }
            if (!ParseInteger(tok.text, lo, hi, &n))
                return Error("number out of range for " + std::string(row.name));
            // The field stores one less than the count, so that a byte covers 1 to 256: a 4 in the
            // source is stored as 3.
            if (d & kCountLessOne)
                --n;
        }
        const uint32_t size = Size(d);
        if (size == 1)
            Put8(static_cast<uint32_t>(n));
        else if (size == 2)
            Put16(static_cast<uint32_t>(n));
        else
            Put32(static_cast<uint32_t>(n));
        // The tracker gets the count as it was written, not the stored value that is one lower.
        step->operands[which] = (d & kCountLessOne) ? n + 1 : n;
        return true;
    }

    // CALL_NATIVE NAME [N] (and its _DBG form with a location): the native's
    // row gives the index, and the count must be one the native takes.
    bool NativeCall(const std::vector<LineToken>& t, size_t i, bool dbg)
    {
        if (i >= t.size() || t[i].kind != LineToken::kWord)
            return Error("native name expected");
        const std::string& name = t[i++].text;
        const NativeFunctionRow* row = FindNativeFunctionRow(name);
        if (row == nullptr)
            return Error("unknown native " + name);
        int64_t n = MinNativeArgs(*row);
        // The next token is a count unless a colon follows it, which makes it the file of a
        // FILE:LINE. In NAME 2 7:120 the 2 is the count; in NAME 7:120 there is none, and the
        // count must then be fixed by the native's row.
        const bool counted = i < t.size() && (i + 1 >= t.size() || !IsPunct(t[i + 1], ":"));
        if (counted) {
            if (!ParseInteger(t[i].text, 0, 255, &n))
                return Error("argument count expected after " + name);
            ++i;
        } else if (MinNativeArgs(*row) != MaxNativeArgs(*row)) {
            return Error(name + " takes a varying number of arguments: give the count");
        }
        if (const std::string error = NativeCountError(*row, static_cast<uint32_t>(n)); !error.empty())
            return Error(error);
        const VrnScriptCommand& call =
            VrnScriptDisassemble::commands[dbg ? BC_CALL_INDEX_FUNCTION_DBG : BC_CALL_INDEX_FUNCTION];
        // Rebuilds the line as if the real instruction had been written with its count and index,
        // then hands it to Instruction, so that bytes, tracking and checks for leftover tokens
        // have one path. The tokens not yet used, such as the location, follow behind.
        std::vector<LineToken> operands = {{LineToken::kWord, call.name},
                                       {LineToken::kWord, std::to_string(n)},
                                       {LineToken::kWord, std::to_string(NativeIndexOf(*row))}};
        operands.insert(operands.end(), t.begin() + static_cast<long>(i), t.end());
        return Instruction(operands, 0);
    }

    // The form of a local or parameter instruction whose slot operand is a
    // name: the narrowest of its family that holds the slot (in pass 1,
    // where locals have no slot yet, the form written).
    bool NamedForm(const VrnScriptCommand** row, const std::vector<LineToken>& t, size_t i)
    {
        static constexpr uint32_t kFamilies[][3] = {
            {BC_PUSH_LOCAL_CO, BC_PUSH_LOCAL_SO, BC_PUSH_LOCAL},
            {BC_SET_LOCAL_CO, BC_SET_LOCAL_SO, BC_SET_LOCAL},
            {BC_PUSH_PARAM_CO, BC_PUSH_PARAM_SO, BC_PUSH_PARAM},
        };
        // A slot given as a number keeps the form that was written; only names let the assembler
        // choose.
        if (i >= t.size() || t[i].kind != LineToken::kWord || IsNumber(t[i].text))
            return true;
        for (const auto& family : kFamilies) {
            if (std::find(std::begin(family), std::end(family), (*row)->cmd) == std::end(family))
                continue;
            int64_t n = 0;
            if (!NamedSlot(**row, t[i].text, &n))
                return false;
            // Pass 1 keeps the written form for locals, and the tracker records that one. The
            // forms of a family must therefore act alike on the stack, or the depths would be
            // wrong for the form chosen later.
            if (m_pass == 1 && !TakesParamName((*row)->cmd))
                return true;
            // Slot 4 gets the first form and slot 300 the second, whichever form the source named.
            const uint32_t form = n <= 0xFF ? family[0] : n <= 0x7FFF ? family[1] : family[2];
            *row = &VrnScriptDisassemble::commands[form];
            return true;
        }
        return true;
    }

    bool Instruction(const std::vector<LineToken>& t, size_t i)
    {
        if (t[i].text == kCallNative || t[i].text == kCallNativeDbg)
            return NativeCall(t, i + 1, t[i].text == kCallNativeDbg);
        const VrnScriptCommand* row = VrnScriptDisassemble::Find(t[i].text.c_str());
        if (row == nullptr)
            return Error("unknown instruction " + t[i].text);
        ++i;
        // Chosen before the opcode is written, since the form decides both the opcode and the
        // width of its slot operand.
        if (!NamedForm(&row, t, i))
            return false;
        VrnScriptStackTracker::Step step;
        step.line = m_line;
        step.op = row->cmd;
        step.offset = Here();
        Put8(row->cmd);
        // Zero can mean that there is no such operand, because the opcode byte always comes before
        // it and no operand starts at 0.
        uint32_t rel32At = 0;
        // The VM reads no operands of BC_CALL_OBJECT_FUNCTION.
        if (row->cmd != BC_CALL_OBJECT_FUNCTION)
            for (int which = 0; which < 4; ++which)
                if (row->operands[which] != 0 && !Operand(*row, which, t, i, &rel32At, &step))
                    return false;
        if (rel32At != 0) {
            // The distance counts from the end of the whole instruction: a label at 100 and an end
            // at 60 give 40.
            const int64_t target = static_cast<int32_t>(LoadBE32(&m_writer.code[rel32At]));
            StoreBE32(&m_writer.code[rel32At], static_cast<uint32_t>(target - Here()));
        }
        if (i != t.size())
            return Error("unexpected " + t[i].text);
        if (m_pass == 1)
            m_tracker.Add(step);
        // Counted in every pass, in the same order in which pass 1 added the steps, so that
        // DepthBefore is asked about the right instruction.
        ++m_instruction;
        return true;
    }

    bool Line(const std::vector<LineToken>& t)
    {
        size_t i = 0;
        // A label may stand alone or in front of a directive or an instruction on the same line.
        if (t.size() >= 2 && t[0].kind == LineToken::kWord && IsPunct(t[1], ":")) {
            if (!DefineLabel(t[0].text))
                return false;
            i = 2;
        }
        if (i == t.size())
            return true;
        if (t[i].text[0] == '.') {
            // Directive expects its own name as the first token, so a label in front is cut off.
            const std::vector<LineToken> rest(t.begin() + static_cast<long>(i), t.end());
            return Directive(rest);
        }
        return Instruction(t, i);
    }

    VrnScriptImageWriter m_writer;
    VrnScriptStackTracker m_tracker;
    // Offsets in the code by name, for labels and functions alike.
    std::map<std::string, int64_t> m_labels;
    std::map<std::string, int64_t> m_data;
    // Where each text starts in the writer's codeStrings; emptied with the writer, or a later pass
    // would point at texts it has not written.
    std::map<std::string, uint32_t> m_strings;
    std::map<std::string, int64_t> m_params; // parameter numbers of the current function
    std::map<std::string, int> m_locals;     // stack depth of each named local's slot
    bool m_unchecked = false; // .unchecked: the stack is not tracked
    int64_t m_dataCount = 0;
    uint32_t m_codeSize = 0; // bytes of code, from pass 1: the code's texts follow it
    uint32_t m_instruction = 0;
    static constexpr int kLastPass = 3;
    int m_pass = 1;
    size_t m_line = 0;
    std::string m_error;
};

} // namespace

VrnScriptAssembly VrnScriptAssemble(const std::string& text)
{
    return Assembler().Run(text);
}
