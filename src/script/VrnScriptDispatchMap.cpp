#include "script/VrnScriptDispatchMap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/ByteOrder.h"
#include "script/VrnScriptVMMapTypeHandler.h"
#include "script/VrnScriptVM_Frame.h"

using namespace script_dispatch;

namespace {

struct Shared {
    std::unique_ptr<uint8_t[]> code;
    int users = 0;
};

// Main thread only, as the VMs themselves.
std::unordered_map<const VrnScriptVM_ScriptBinaryHeader*, Shared>& Maps()
{
    static std::unordered_map<const VrnScriptVM_ScriptBinaryHeader*, Shared> maps;
    return maps;
}

// The copy found last: a run enters the VMs of one image many times in a
// row (every item of a kind runs the same script), and a hash look-up on
// every entry costs more than the entry's own work. Cleared when the copy
// is dropped.
const VrnScriptVM_ScriptBinaryHeader* g_lastImage = nullptr;
uint8_t* g_lastCode = nullptr;

// Bytes of the instruction at `pc` (the image check made sure that it fits).
uint32_t InstructionLength(const uint8_t* code, uint32_t pc, uint32_t size)
{
    using namespace script_operand;
    const VrnScriptCommand* row = VrnScriptDisassemble::Find(code[pc]);
    if (row == nullptr || row->cmd == BC_CALL_OBJECT_FUNCTION)
        return 1;
    uint32_t length = 1;
    for (uint32_t d : row->operands) {
        if (d == 0)
            break;
        if ((d & kFormatMask) == kText) {
            const void* nul = std::memchr(code + pc + length, 0, size - std::min(size, pc + length));
            length = nul == nullptr ? size - pc : static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - code) - pc + 1;
        } else {
            length += Size(d);
        }
    }
    return length;
}

template <size_t N>
int IndexOf(const VrnScriptMathOperatorID (&ids)[N], uint8_t opcode)
{
    for (size_t i = 0; i < N; ++i)
        if (opcode == static_cast<uint32_t>(BC_OPID_START) + static_cast<uint32_t>(ids[i]))
            return static_cast<int>(i);
    return -1;
}

// The code within its family of the superinstruction `pattern` at `pc`, or
// -1 when the instructions there are not that sequence.
int Match(const char* pattern, const uint8_t* code, uint32_t pc, uint32_t size)
{
    int which = 0;
    for (const char* c = pattern; *c != '\0'; ++c) {
        if (pc >= size)
            return -1;
        const uint32_t op = code[pc];
        uint32_t wanted = 0;
        constexpr uint32_t kNone = BC_NUM_COMMANDS;
        switch (*c) {
        case 'L': wanted = BC_PUSH_LOCAL_CO; break;
        case 'P': wanted = BC_PUSH_PARAM_CO; break;
        case 'K': wanted = BC_PUSH_INT_C; break;
        case 'I': wanted = BC_INDEX_COMPLEX; break;
        case 'S': wanted = BC_SET_LOCAL_CO; break;
        case 'U': wanted = BC_OPID_PLUS; break;
        case 'M': wanted = BC_OPID_MUL; break;
        case 'T': wanted = pc + 1 < size && code[pc + 1] != 0 ? static_cast<uint32_t>(BC_PUSH_STRING) : kNone; break;
        case 'X': wanted = pc + 1 < size && code[pc + 1] == 1 ? static_cast<uint32_t>(BC_SET_LOCAL_INDEXED) : kNone; break;
        case 'A':
            which = IndexOf(kArithmetic, op);
            wanted = which < 0 ? kNone : op;
            break;
        case 'O': wanted = IndexOf(kArithmetic, op) < 0 ? kNone : op; break;
        case 'C':
            which = IndexOf(kComparisons, op);
            wanted = which < 0 ? kNone : op;
            which *= 2;
            break;
        case 'J':
            if (op == BC_GOTO_IF_TRUE)
                ++which;
            wanted = op == BC_GOTO_IF_TRUE ? op : static_cast<uint32_t>(BC_GOTO_IF_FALSE);
            break;
        default: KART_ASSERT(false); return -1;
        }
        if (op != wanted)
            return -1;
        pc += InstructionLength(code, pc, size);
        if (pc > size)
            return -1;
    }
    return which;
}

// The opcodes that may begin a sequence whose first letter is `letter`, as
// a range, so that the copy tries a family at a start only where its first
// instruction may stand there.
struct OpcodeRange {
    uint32_t low;
    uint32_t high;
};
constexpr OpcodeRange FirstOpcodes(char letter)
{
    switch (letter) {
    case 'L': return {BC_PUSH_LOCAL_CO, BC_PUSH_LOCAL_CO};
    case 'P': return {BC_PUSH_PARAM_CO, BC_PUSH_PARAM_CO};
    case 'K': return {BC_PUSH_INT_C, BC_PUSH_INT_C};
    case 'T': return {BC_PUSH_STRING, BC_PUSH_STRING};
    case 'A':
    case 'C': return {BC_OPID_START, BC_OPID_LOG_OR};
    default: return {0, BC_NUM_COMMANDS - 1};
    }
}

struct FamilyRow {
    uint32_t first;
    const char* pattern;
    OpcodeRange begins;
};
constexpr FamilyRow kFamilies[] = {
#define VRN_SCRIPT_FAMILY_ROW(name, pattern, kind) {k##name, pattern, FirstOpcodes(pattern[0])},
    VRN_SCRIPT_SUPERINSTRUCTIONS(VRN_SCRIPT_FAMILY_ROW)
#undef VRN_SCRIPT_FAMILY_ROW
};

// The families worth trying at an instruction start, by its opcode, in
// kFamilies' order: those whose first instruction may stand there, less the
// plain pushes, which the copy settles afterwards.
struct Candidates {
    uint8_t count = 0;
    uint8_t families[std::size(kFamilies)] = {};
};
constexpr std::array<Candidates, 256> CandidatesByOpcode()
{
    std::array<Candidates, 256> table{};
    for (uint32_t op = 0; op < table.size(); ++op) {
        for (uint32_t f = 0; f < std::size(kFamilies); ++f) {
            const FamilyRow& family = kFamilies[f];
            if (family.first == kL || family.first == kP || op < family.begins.low || op > family.begins.high)
                continue;
            table[op].families[table[op].count++] = static_cast<uint8_t>(f);
        }
    }
    return table;
}
constexpr std::array<Candidates, 256> kCandidates = CandidatesByOpcode();

// Where the text of a superinstruction that has one starts, from its start.
uint32_t TextAt(uint8_t family)
{
    if (family == kLTI || family == kLTILLMOTX)
        return 3;
    return family == kTX ? 1 : 0;
}

// A read of a local map under a text (L T I, the first of L T I L L M O T X):
// where it starts, the local (1 is the top), its text and the text's row.
struct Read {
    uint32_t start = 0;
    uint32_t local = 0;
    uint32_t row = 0;
    const char* text = nullptr;
};
// The farthest a store's start may lie past the read whose row it shares.
constexpr uint32_t kNearRead = 64;

std::unique_ptr<uint8_t[]> Build(const uint8_t* code, uint32_t size)
{
    auto copy = std::make_unique<uint8_t[]>(size_t{size} + 1);
    std::memcpy(copy.get(), code, size);
    copy[size] = kDispatchEnd;
    // Instruction starts, walked as the image check walked them.
    std::vector<uint32_t> starts;
    for (uint32_t pc = 0; pc < size; pc += InstructionLength(code, pc, size)) {
        starts.push_back(pc);
        if (code[pc] >= BC_NUM_COMMANDS) {
            copy[pc] = kDispatchSkip;
            continue;
        }
        const Candidates& candidates = kCandidates[code[pc]];
        for (uint32_t k = 0; k < candidates.count; ++k) {
            const FamilyRow& family = kFamilies[candidates.families[k]];
            const int which = Match(family.pattern, code, pc, size);
            if (which >= 0) {
                copy[pc] = static_cast<uint8_t>(family.first + static_cast<uint32_t>(which));
                break;
            }
        }
    }
    // The push handlers look at the next instruction in the copy for a
    // constant, a local or a text to join; a push before anything else
    // takes the plain form. Backwards, so that the next one is settled. A
    // local key between a parameter and its index, as in `bodies[j]`, keeps
    // its own opcode, which the parameter's push indexes by at once.
    for (size_t i = starts.size(); i-- > 0;) {
        const uint32_t pc = starts[i];
        if ((copy[pc] != BC_PUSH_LOCAL_CO && copy[pc] != BC_PUSH_PARAM_CO) || pc + 2 > size)
            continue;
        const uint8_t next = copy[pc + 2]; // kDispatchEnd at the end
        if (next == BC_INDEX_COMPLEX && copy[pc] == BC_PUSH_LOCAL_CO && i > 0 && copy[starts[i - 1]] == BC_PUSH_PARAM_CO)
            continue;
        if (next != BC_PUSH_INT_C && next != BC_PUSH_LOCAL_CO && next != BC_PUSH_INT_S && next != BC_PUSH_STRING)
            copy[pc] = static_cast<uint8_t>(copy[pc] == BC_PUSH_LOCAL_CO ? kL : kP);
    }
    // The texts' rows, after the copy. A store under a text into the local
    // map that a read just before took the same text from, as in `m["x"] =
    // m["x"] + d`, shares the read's row, which then holds that map's entry.
    std::vector<TextRow> rows;
    std::array<Read, 4> reads{};
    uint32_t nextRead = 0;
    for (const uint32_t pc : starts) {
        const uint32_t at = TextAt(copy[pc]);
        if (at == 0)
            continue;
        const auto* text = reinterpret_cast<const char*>(code + pc + at);
        uint32_t row = static_cast<uint32_t>(rows.size());
        if (copy[pc] == kTX) {
            const uint32_t into = LoadBE16(code + pc + at + std::strlen(text) + 3); // SET_LOCAL_INDEXED's local
            for (const Read& read : reads)
                if (read.text != nullptr && pc - read.start <= kNearRead && read.local + 2 == into &&
                    std::strcmp(read.text, text) == 0)
                    row = read.row;
        }
        if (row > 0xFFFF) {
            copy[pc] = code[pc]; // no row left for it: the instructions one by one
            continue;
        }
        PutRowIndex(&copy[pc + at], static_cast<uint16_t>(row));
        if (row == rows.size())
            rows.push_back({VrnScriptVMMapTypeHandler::TextHash(text), static_cast<uint32_t>(std::strlen(text)), 0, 0, 0, 0, 0});
        if (copy[pc] != kTX) {
            reads[nextRead] = {pc, code[pc + 1], row, text};
            nextRead = (nextRead + 1) % reads.size();
        }
    }
    const size_t rowsAt = (size_t{size} + 1 + 7) & ~size_t{7};
    auto whole = std::make_unique<uint8_t[]>(rowsAt + rows.size() * sizeof(TextRow));
    std::memcpy(whole.get(), copy.get(), size_t{size} + 1);
    if (!rows.empty())
        std::memcpy(whole.get() + rowsAt, rows.data(), rows.size() * sizeof(TextRow));
    return whole;
}

} // namespace

void VrnScriptDispatchMap::Acquire(const VrnScriptVM_ScriptBinaryHeader* image)
{
    Shared& shared = Maps()[image];
    if (shared.users++ == 0)
        shared.code = Build(script_frame::CodeStart(image), static_cast<uint32_t>(image->scriptBinSize));
}

void VrnScriptDispatchMap::Release(const VrnScriptVM_ScriptBinaryHeader* image)
{
    const auto it = Maps().find(image);
    if (it != Maps().end() && --it->second.users == 0) {
        if (g_lastImage == image)
            g_lastImage = nullptr;
        Maps().erase(it);
    }
}

uint8_t* VrnScriptDispatchMap::Of(const VrnScriptVM_ScriptBinaryHeader* image)
{
    if (image == g_lastImage)
        return g_lastCode;
    auto& maps = Maps();
    const auto it = maps.find(image);
    KART_ASSERT(it != maps.end());
    g_lastImage = image;
    g_lastCode = it->second.code.get();
    return g_lastCode;
}
