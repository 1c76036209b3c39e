#include "VrnScriptAssembler.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "VrnScriptImageWriter.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptByteCode.h"

namespace {

using namespace script_operand;

// One token of a line: a word, a number, a string literal or punctuation.
struct Token {
    enum Kind { kWord, kString, kPunct } kind;
    std::string text;
};

bool Tokenize(const std::string& line, std::vector<Token>* out, std::string* error)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ';')
            break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '"') {
            std::string t;
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] != '\\') {
                    t += line[i];
                    continue;
                }
                if (++i == line.size())
                    break;
                switch (line[i]) {
                case 'n': t += '\n'; break;
                case 't': t += '\t'; break;
                case 'x':
                    if (i + 2 >= line.size()) {
                        *error = "bad \\x escape";
                        return false;
                    }
                    t += static_cast<char>(std::strtoul(line.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                    break;
                default: t += line[i]; break;
                }
            }
            if (i >= line.size()) {
                *error = "unterminated string";
                return false;
            }
            ++i;
            out->push_back({Token::kString, t});
        } else if (std::strchr("[]{}:,", c) != nullptr) {
            out->push_back({Token::kPunct, std::string(1, c)});
            ++i;
        } else {
            const size_t start = i;
            while (i < line.size() && std::strchr(" \t\r;\"[]{}:,", line[i]) == nullptr)
                ++i;
            out->push_back({Token::kWord, line.substr(start, i - start)});
        }
    }
    return true;
}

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
    int64_t v = 0;
    if (ParseInteger(word, 0, 0xFFFFFFFFll, &v))
        return static_cast<uint32_t>(v);
    return Hash(word.c_str());
}

class Assembler {
public:
    VrnScriptAssembly Run(const std::string& text)
    {
        std::vector<std::vector<Token>> lines;
        size_t pos = 0;
        while (pos <= text.size()) {
            const size_t end = text.find('\n', pos);
            const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            std::vector<Token> tokens;
            std::string error;
            if (!Tokenize(line, &tokens, &error))
                return Fail(lines.size() + 1, error);
            lines.push_back(tokens);
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
        // Pass 1 places labels and data names; pass 2 writes.
        for (m_pass = 1; m_pass <= 2; ++m_pass) {
            m_writer = VrnScriptImageWriter();
            m_strings.clear();
            m_dataCount = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                m_line = i + 1;
                if (!Line(lines[i]))
                    return Fail(m_line, m_error);
            }
            m_codeSize = Here();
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

    bool Error(const std::string& message)
    {
        m_error = message;
        return false;
    }

    uint32_t Here() const { return static_cast<uint32_t>(m_writer.code.size()); }

    void Put8(uint32_t v) { m_writer.code.push_back(static_cast<uint8_t>(v)); }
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
            return m_pass == 1 || Error("unknown label " + name);
        }
        *offset = it->second;
        return true;
    }

    // Offset, from the image's start, of a text that follows the code.
    uint32_t CodeString(const std::string& t)
    {
        auto it = m_strings.find(t);
        if (it != m_strings.end())
            return it->second;
        const uint32_t at = static_cast<uint32_t>(m_writer.codeStrings.size());
        m_writer.codeStrings.insert(m_writer.codeStrings.end(), t.begin(), t.end());
        m_writer.codeStrings.push_back(0);
        m_strings[t] = at;
        return at;
    }

    bool Value(const std::vector<Token>& t, size_t& i, VrnScriptData* out)
    {
        if (i >= t.size())
            return Error("value expected");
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
            if (i >= t.size() || t[i].text != open)
                return Error(std::string("'") + open + "' expected");
            ++i;
            while (i < t.size() && t[i].text != close) {
                out->items.emplace_back();
                if (!Value(t, i, &out->items.back()))
                    return false;
                if (map) {
                    if (i >= t.size() || t[i++].text != ":")
                        return Error("':' expected in a map");
                    out->items.emplace_back();
                    if (!Value(t, i, &out->items.back()))
                        return false;
                }
                if (i < t.size() && t[i].text == ",")
                    ++i;
            }
            if (i >= t.size())
                return Error(std::string("'") + close + "' expected");
            ++i;
            return true;
        }
        if (i >= t.size())
            return Error("value expected after " + kind);
        const Token& v = t[i++];
        if (kind == "string" && v.kind == Token::kString) {
            out->kind = VrnScriptData::kString;
            out->text = v.text;
            return true;
        }
        if (kind == "int" && ParseInteger(v.text, INT32_MIN, INT32_MAX, &n)) {
            out->kind = VrnScriptData::kInt;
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
        if (kind == "funcptr" && v.kind == Token::kWord) {
            out->kind = VrnScriptData::kFuncPtr;
            out->bits = NameHash(v.text);
            return true;
        }
        return Error("bad " + kind + " value");
    }

    bool Directive(const std::vector<Token>& t)
    {
        const std::string& d = t[0].text;
        int64_t n = 0;
        auto word = [&t](size_t i) { return i < t.size() ? t[i].text : std::string(); };
        if (d == ".stack" && ParseInteger(word(1), 1, 0xFFFF, &n)) {
            m_writer.stackGranularity = static_cast<int32_t>(n);
        } else if (d == ".vars" && ParseInteger(word(1), 0, 0xFFFE, &n)) {
            m_writer.stackResetOffset = static_cast<int32_t>(n);
        } else if (d == ".hash" && t.size() == 2) {
            m_writer.scriptHash = NameHash(word(1));
        } else if (d == ".name" && t.size() == 2 && t[1].kind == Token::kString) {
            m_writer.scriptName = t[1].text;
        } else if (d == ".global" && t.size() == 2) {
            m_writer.globals.push_back(NameHash(word(1)));
        } else if (d == ".file" && t.size() == 2 && t[1].kind == Token::kString) {
            m_writer.files.push_back(t[1].text);
        } else if (d == ".function" && t.size() == 2) {
            m_writer.functions.push_back({NameHash(word(1)), static_cast<int32_t>(Here())});
        } else if (d == ".byte" && ParseInteger(word(1), 0, 255, &n) && t.size() == 2) {
            Put8(static_cast<uint32_t>(n));
        } else if (d == ".data" && t.size() >= 3 && t[1].kind == Token::kWord) {
            if (m_pass == 1 && !m_data.emplace(word(1), m_dataCount).second)
                return Error("data value " + word(1) + " defined twice");
            ++m_dataCount;
            size_t i = 2;
            m_writer.data.emplace_back();
            if (!Value(t, i, &m_writer.data.back()))
                return false;
            if (i != t.size())
                return Error("unexpected " + t[i].text);
        } else {
            return Error("bad directive " + d);
        }
        return true;
    }

    bool Operand(const VrnScriptCommand& row, uint32_t d, const std::vector<Token>& t, size_t& i,
                 uint32_t* rel32At)
    {
        if (i >= t.size())
            return Error(std::string("missing operand of ") + row.name);
        const Token& tok = t[i++];
        const uint32_t format = d & kFormatMask;
        int64_t n = 0;
        if (format == kText) {
            if (tok.kind != Token::kString)
                return Error("string expected");
            m_writer.code.insert(m_writer.code.end(), tok.text.begin(), tok.text.end());
            Put8(0);
            return true;
        }
        if (format == kLocation) {
            int64_t line = 0;
            if (i + 1 >= t.size() || t[i].text != ":" || !ParseInteger(tok.text, -1, 0x7FFF, &n) ||
                !ParseInteger(t[i + 1].text, -32768, 32767, &line))
                return Error("location FILE:LINE expected");
            i += 2;
            Put16(static_cast<uint32_t>(n));
            Put16(static_cast<uint32_t>(line));
            return true;
        }
        if (d & kTextDistance) {
            if (tok.kind != Token::kString)
                return Error("string expected");
            // From the byte after the operand to the text after the code.
            const int64_t text = int64_t{m_codeSize} + CodeString(tok.text);
            const int64_t distance = text - (Here() + 2);
            if (m_pass == 2 && (distance < -32768 || distance > 32767))
                return Error("string too far from its instruction");
            Put16(static_cast<uint32_t>(distance));
            return true;
        }
        if (d & kCodeDistance) {
            if (!Label(tok.text, &n))
                return false;
            if (format == kS16) {
                const int64_t distance = n - (Here() + 2);
                if (m_pass == 2 && (distance < -32768 || distance > 32767))
                    return Error("jump too far");
                Put16(static_cast<uint32_t>(distance));
            } else {
                *rel32At = Here(); // counts from the instruction's end
                Put32(static_cast<uint32_t>(n));
            }
            return true;
        }
        if (d & kOperatorId) {
            bool found = false;
            for (int id = 0; id < static_cast<int>(OPID_NUM_OPERATORS) && !found; ++id)
                if (tok.text == VrnScriptDisassemble::commands[BC_OPID_START + id].name) {
                    n = id;
                    found = true;
                }
            if (!found && !ParseInteger(tok.text, 0, 255, &n))
                return Error("operator expected");
            Put8(static_cast<uint32_t>(n));
            return true;
        }
        if ((row.cmd == BC_PUSH_DATAVAL || row.cmd == BC_PUSH_DATAVAL_CO) && m_data.count(tok.text) != 0) {
            n = m_data[tok.text];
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
            const int bits = static_cast<int>(Size(d)) * 8;
            int64_t lo = -(int64_t{1} << (bits - 1));
            int64_t hi = (int64_t{1} << bits) - 1;
            if (d & kCountLessOne) {
                lo = 1;
                hi = 256;
            }
            if (!ParseInteger(tok.text, lo, hi, &n))
                return Error("number out of range for " + std::string(row.name));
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
        return true;
    }

    bool Line(const std::vector<Token>& t)
    {
        size_t i = 0;
        if (t.size() >= 2 && t[0].kind == Token::kWord && t[1].text == ":") {
            if (m_pass == 1 && !m_labels.emplace(t[0].text, Here()).second)
                return Error("label " + t[0].text + " defined twice");
            i = 2;
        }
        if (i == t.size())
            return true;
        if (t[i].text[0] == '.') {
            const std::vector<Token> rest(t.begin() + static_cast<long>(i), t.end());
            return Directive(rest);
        }
        const VrnScriptCommand* row = VrnScriptDisassemble::Find(t[i].text.c_str());
        if (row == nullptr)
            return Error("unknown instruction " + t[i].text);
        ++i;
        Put8(row->cmd);
        uint32_t rel32At = 0;
        // The VM reads no operands of BC_CALL_OBJECT_FUNCTION.
        if (row->cmd != BC_CALL_OBJECT_FUNCTION)
            for (uint32_t d : row->operands)
                if (d != 0 && !Operand(*row, d, t, i, &rel32At))
                    return false;
        if (rel32At != 0) {
            const int64_t target = static_cast<int32_t>(LoadBE32(&m_writer.code[rel32At]));
            StoreBE32(&m_writer.code[rel32At], static_cast<uint32_t>(target - Here()));
        }
        if (i != t.size())
            return Error("unexpected " + t[i].text);
        return true;
    }

    VrnScriptImageWriter m_writer;
    std::map<std::string, int64_t> m_labels;
    std::map<std::string, int64_t> m_data;
    std::map<std::string, uint32_t> m_strings;
    int64_t m_dataCount = 0;
    uint32_t m_codeSize = 0; // bytes of code, from pass 1: the code's texts follow it
    int m_pass = 1;
    size_t m_line = 0;
    std::string m_error;
};

} // namespace

VrnScriptAssembly VrnScriptAssemble(const std::string& text)
{
    return Assembler().Run(text);
}
