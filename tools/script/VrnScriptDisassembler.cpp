/*
 * Turns a compiled image back into assembly text that the assembler can read. The header's offsets
 * lead to the tables, which are written first as directives; then the byte code is walked twice,
 * once to collect jump targets and once to write lines with labels in place. Reads of the header,
 * tables and data values go through Reader, which shares one error string with the main function:
 * the first problem stays in it, the loops stop once it is set, and the result is then empty.
 */
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>

#include "VrnScriptAssembler.h"
#include "foundation/ByteOrder.h"
#include "script/VrnScriptByteCode.h"
#include "scripthost/core/NativeFunctionRows.h"

namespace {

using namespace script_operand;

// Printable ASCII stays as it is and other bytes become escapes, so a tab gives \x09. The cast to
// unsigned matters: a plain char may be negative, and byte 0xE9 would then print as more than two
// hex digits.
std::string Quote(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", v);
    return text;
}

// Nine significant digits are enough to get the same 32-bit float back when the text is parsed;
// 0.1f comes out as 0.100000001.
std::string Float(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(f));
    return text;
}

// A native call by the native's name, when the index names one and the
// count is one it takes; otherwise the line as it stands.
std::string NativeCall(const std::string& line, const uint8_t* instruction, bool dbg)
{
    // `instruction` points at the opcode byte: the argument count follows it, then the native's
    // index as two big-endian bytes.
    const uint32_t count = instruction[1];
    const NativeFunctionRow* row = FindNativeFunctionRow(LoadBE16(instruction + 2));
    if (row == nullptr || count < MinNativeArgs(*row) || count > MaxNativeArgs(*row))
        return line;
    std::string named = std::string("    CALL_NATIVE") + (dbg ? "_DBG " : " ") + row->name + " " + std::to_string(count);
    // The debug form ends in its source location, so everything from the last space of the old
    // line is carried over, the space included.
    if (dbg)
        named += line.substr(line.rfind(' '));
    return named;
}

// Reads big-endian words and texts at image offsets. A read that fails gives 0 or an empty text,
// so callers can go on without a test each time, but must look at the error before they trust what
// they built.
class Reader {
public:
    Reader(const std::vector<uint8_t>& image, std::string* error) : m_image(image), m_error(error) {}

    bool Ok(uint64_t offset, uint64_t bytes)
    {
        if (offset + bytes <= m_image.size())
            return true;
        // Only the first message is kept, since later failures are often just results of the zero
        // returned for the first.
        if (m_error->empty())
            *m_error = "image damaged at offset " + std::to_string(offset);
        return false;
    }
    uint32_t Word(uint64_t offset) { return Ok(offset, 4) ? LoadBE32(&m_image[offset]) : 0; }
    const char* Text(uint64_t offset)
    {
        if (!Ok(offset, 1) || std::memchr(&m_image[offset], 0, m_image.size() - offset) == nullptr) {
            if (m_error->empty())
                *m_error = "text outside the image";
            return "";
        }
        return reinterpret_cast<const char*>(&m_image[offset]);
    }

    // A data value at `offset`, in the assembler's value syntax.
    std::string Value(uint64_t offset, int depth)
    {
        const uint32_t payload = Word(offset);
        // The low seven bits are the type; the image writer sets 0x80 on values whose payload is a
        // distance.
        const uint32_t type = Word(offset + 4) & 0x7F;
        if (depth > 32)
            return "null";
        switch (type) {
        case SCVT_NULL: return "null";
        case SCVT_FLOAT: return "float " + Float(payload);
        case SCVT_INT: return "int " + std::to_string(static_cast<int32_t>(payload));
        case SCVT_UINT: return "uint " + std::to_string(payload);
        case SCVT_FUNCPTR: return "funcptr " + Hex(payload);
        case SCVT_STRING:
        // The distance counts from the value's own position: a value at 100 with payload 20 has
        // its text at 120.
        case SCVT_CONSTSTRING: return "string " + Quote(Text(offset + static_cast<int32_t>(payload)));
        case SCVT_SARRAY:
        case SCVT_MAP: {
            const uint64_t block = offset + static_cast<int32_t>(payload);
            const uint32_t count = Word(block);
            // Bit 0 of this word is a flag and not part of the distance. The image writer stores 9
            // for entries that start 8 bytes after the word, and clearing the bit gives the 8
            // back.
            const uint64_t entries = block + 8 + (static_cast<int32_t>(Word(block + 8)) & ~1);
            const bool map = type == SCVT_MAP;
            // Tested for the whole run of entries before the loop, so a wild count stops here and
            // does not build a huge text. An array entry is one 8-byte value, a map entry a key
            // and an element.
            if (!Ok(entries, uint64_t{count} * (map ? 16 : 8)))
                return "null";
            std::string out = map ? "map {" : "array [";
            for (uint32_t i = 0; i < count; ++i) {
                if (i != 0)
                    out += ", ";
                if (map)
                    out += Value(entries + 16 * i, depth + 1) + ": " + Value(entries + 16 * i + 8, depth + 1);
                else
                    out += Value(entries + 8 * i, depth + 1);
            }
            return out + (map ? "}" : "]");
        }
        default:
            if (m_error->empty())
                *m_error = "data value of type " + std::to_string(type) + " has no text form";
            return "null";
        }
    }

private:
    const std::vector<uint8_t>& m_image;
    std::string* m_error;
};

} // namespace

std::string VrnScriptDisassembleImage(const std::vector<uint8_t>& image, std::string* error)
{
    error->clear();
    Reader r(image, error);
    const uint32_t codeOffset = r.Word(12);
    const uint32_t codeSize = r.Word(16);
    if (!r.Ok(codeOffset, codeSize))
        return {};
    const uint8_t* code = image.data() + codeOffset;

    // The text is numbers only, and an image need not come from the
    // assembler: its stack is not checked again.
    std::string out = ".unchecked\n";
    out += ".stack " + std::to_string(static_cast<int32_t>(r.Word(32))) + "\n";
    // The image writer fills this word from its stackResetOffset.
    out += ".vars " + std::to_string(static_cast<int32_t>(r.Word(40))) + "\n";
    out += ".hash " + Hex(r.Word(36)) + "\n";
    out += ".name " + Quote(r.Text(r.Word(52))) + "\n";
    // An offset of 0 stands for no list, which is what the image writer stores when there are no
    // globals.
    if (const uint32_t globals = r.Word(28); globals != 0)
        for (uint32_t i = 0, n = r.Word(globals); i < n && error->empty(); ++i)
            out += ".global " + Hex(r.Word(globals + 4 + 4 * i)) + "\n";
    // The header gives the list's size in bytes, so 8 means two files. Each list word is the image
    // offset of a name.
    for (uint32_t i = 0, n = r.Word(48) / 4; i < n && error->empty(); ++i)
        out += ".file " + Quote(r.Text(r.Word(r.Word(44) + 4 * i))) + "\n";
    // The names d0, d1 and so on follow table order, because the instructions that push data
    // values refer to them by that index.
    const uint32_t data = r.Word(24);
    const uint32_t numData = r.Word(data);
    for (uint32_t i = 0; i < numData && error->empty(); ++i)
        out += ".data d" + std::to_string(i) + " " + r.Value(data + 4 + 8 * uint64_t{i}, 0) + "\n";

    // Functions and jump targets get names at their offsets.
    std::multiset<std::pair<uint32_t, uint32_t>> functions; // offset, hash
    const uint32_t table = r.Word(20);
    for (uint32_t i = 0, n = r.Word(table); i < n && error->empty(); ++i)
        functions.insert({r.Word(table + 8 + 8 * uint64_t{i}), r.Word(table + 4 + 8 * uint64_t{i})});
    std::set<uint32_t> labels;
    std::string body;
    // The functions and jump targets at `pc`, which may be the code's end.
    const auto marks = [&](uint32_t pc) {
        for (auto it = functions.lower_bound({pc, 0}); it != functions.end() && it->first == pc; ++it)
            body += ".function " + Hex(it->second) + "\n";
        if (labels.count(pc) != 0)
            body += "L" + std::to_string(pc) + ":\n";
    };
    // A jump may lead forward, so its label has to be known before the line it stands at is
    // written. The first pass therefore only fills `labels`, and the second adds to `body`.
    for (int pass = 0; pass < 2 && error->empty(); ++pass) {
        uint32_t pc = 0;
        while (pc < codeSize && error->empty()) {
            if (pass == 1)
                marks(pc);
            const VrnScriptCommand* row = VrnScriptDisassemble::Find(code[pc]);
            if (row == nullptr) {
                // A byte that is no known opcode is kept as data and the walk resumes at the next
                // byte.
                body += pass == 1 ? "    .byte " + std::to_string(code[pc]) + "\n" : "";
                ++pc;
                continue;
            }
            std::string line = std::string("    ") + row->name;
            const uint32_t start = pc++;
            // A call's distance counts from the end of the whole instruction, which is not known
            // while operands are still being read. The place in the line is remembered and the
            // label put in afterwards.
            uint32_t callTargetAt = UINT32_MAX;
            int32_t callDistance = 0;
            for (uint32_t d : row->operands) {
                // A zero ends the operand list. CALL_OBJECT_FUNCTION is written as its bare name,
                // with `pc` left just after the opcode.
                if (d == 0 || row->cmd == BC_CALL_OBJECT_FUNCTION)
                    break;
                const uint32_t format = d & kFormatMask;
                uint32_t size = Size(d);
                if (format == kText) {
                    const void* nul = std::memchr(code + pc, 0, codeSize - pc);
                    if (nul == nullptr) {
                        *error = "text operand runs past the byte code";
                        break;
                    }
                    // The size takes in the NUL, so the text "ab" moves `pc` by 3.
                    size = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (code + pc)) + 1;
                }
                if (size > codeSize - pc) {
                    *error = "instruction runs past the byte code";
                    break;
                }
                const uint8_t* p = code + pc;
                pc += size;
                const uint32_t raw = size == 1 ? p[0] : size == 2 ? LoadBE16(p) : size == 4 ? LoadBE32(p) : 0;
                line += " ";
                if (format == kText) {
                    line += Quote(reinterpret_cast<const char*>(p));
                } else if (format == kLocation) {
                    // Two signed 16-bit halves in one word: 0x000C0005 is written 12:5.
                    line += std::to_string(static_cast<int16_t>(raw >> 16)) + ":" +
                            std::to_string(static_cast<int16_t>(raw));
                } else if (d & kTextDistance) {
                    // The text may lie behind the code, so it is read from the image and not from
                    // `code`. With code at 80, `pc` at 10 and a distance of 30, it starts at image
                    // offset 120.
                    line += Quote(r.Text(uint64_t{codeOffset} + pc + static_cast<int16_t>(raw)));
                } else if (d & kCodeDistance) {
                    if (format == kS16) {
                        // Short jumps count from the end of this operand, which `pc` has already
                        // passed.
                        const uint32_t target = pc + static_cast<int16_t>(raw);
                        labels.insert(target);
                        line += "L" + std::to_string(target);
                    } else {
                        callTargetAt = static_cast<uint32_t>(line.size());
                        callDistance = static_cast<int32_t>(raw);
                    }
                } else if (d & kOperatorId) {
                    line += raw < OPID_NUM_OPERATORS ? VrnScriptDisassemble::commands[BC_OPID_START + raw].name
                                                     : std::to_string(raw);
                } else if (d & kCountLessOne) {
                    line += std::to_string(raw + 1);
                } else if (row->cmd == BC_PUSH_NEW_OBJECT && p == code + start + 1 &&
                           (raw == SCVT_SARRAY || raw == SCVT_MAP)) {
                    line += raw == SCVT_SARRAY ? "array" : "map";
                } else if (row->cmd == BC_PUSH_DATAVAL || row->cmd == BC_PUSH_DATAVAL_CO) {
                    line += "d" + std::to_string(raw);
                } else if (format == kHash) {
                    line += Hex(raw);
                } else if (format == kF32) {
                    line += Float(raw);
                } else if (row->cmd == BC_PUSH_INT_C) {
                    // The byte is signed here: 0xFF is written -1.
                    line += std::to_string(static_cast<int8_t>(raw));
                } else if (format == kS16 && row->cmd != BC_PUSH_UINT_S) {
                    // PUSH_UINT_S is left out so that it falls through to the unsigned form, where
                    // 0xFFFF is 65535 and not -1.
                    line += std::to_string(static_cast<int16_t>(raw));
                } else if (format == kS32) {
                    line += std::to_string(static_cast<int32_t>(raw));
                } else {
                    line += std::to_string(raw);
                }
            }
            if (callTargetAt != UINT32_MAX) {
                // With the instruction ending at 16 and a distance of 20, the label is L36.
                const uint32_t target = pc + static_cast<uint32_t>(callDistance);
                labels.insert(target);
                line.insert(callTargetAt, "L" + std::to_string(target));
            }
            if (error->empty() && (row->cmd == BC_CALL_INDEX_FUNCTION || row->cmd == BC_CALL_INDEX_FUNCTION_DBG))
                line = NativeCall(line, code + start, row->cmd == BC_CALL_INDEX_FUNCTION_DBG);
            if (pass == 1)
                body += line + "\n";
        }
        // A jump or function may point just past the last instruction, a position the loop never
        // visits.
        if (pass == 1 && error->empty())
            marks(pc);
    }
    if (!error->empty())
        return {};
    return out + body;
}
