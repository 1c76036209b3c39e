// Compiled-script images: the check and relocation of a loaded image, its
// registration in a VM, and the function table.
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "platform/os/HostArena.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptByteCode.h"
#include "script/VrnScriptDispatchMap.h"
#include "script/VrnScriptImageCheck.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVM_TypeHandler.h"
#include "script/debug/VrnScriptVMDebugManager.h"

namespace {

// A relocated image carries a mark made of its own arena address and a key
// drawn once per run; a stored file holds 0 there. Any mark that a file could
// predict (a fixed 1, or the address where the loader will place it) would
// let a crafted file skip every check.
uint32_t RelocationMark(const VrnScriptVM_ScriptBinaryHeader* image)
{
    static const uint32_t key = [] {
        std::random_device device;
        // Odd: the mark of a 4-aligned image is neither 0 nor its address.
        return static_cast<uint32_t>(device()) | 1u;
    }();
    return ToArenaAddress(image) ^ key;
}

bool IsRelocated(const VrnScriptVM_ScriptBinaryHeader* image) { return image->relocated == RelocationMark(image); }

constexpr uint32_t kHeaderSize = sizeof(VrnScriptVM_ScriptBinaryHeader);

// The header's 32-bit fields, in order, as byte offsets: every field but the
// two byte arrays (ident, scriptDataHash).
constexpr uint32_t kHeaderWords[] = {8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 76};
static_assert(sizeof(kHeaderWords) / 4 * 4 + 8 + 16 == kHeaderSize, "every header byte is swapped or kept");

struct FunctionEntry {
    uint32_t hash;
    int32_t offset; // from the code start
};

const FunctionEntry* Functions(const VrnScriptVM_ScriptBinaryHeader* h, uint32_t* count)
{
    const auto* base = reinterpret_cast<const uint8_t*>(h) + h->functionDataOffset;
    *count = *reinterpret_cast<const uint32_t*>(base);
    return reinterpret_cast<const FunctionEntry*>(base + 4);
}

const uint32_t* GlobalList(const VrnScriptVM_ScriptBinaryHeader* h, int32_t* count)
{
    if (h->globalVariableOffset == 0) {
        *count = 0;
        return nullptr;
    }
    const auto* base = reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(h) + h->globalVariableOffset);
    *count = base[0];
    return reinterpret_cast<const uint32_t*>(base + 1);
}

void SwapWords(uint8_t* p, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = LoadBE32(p + 4 * i);
        std::memcpy(p + 4 * i, &v, 4);
    }
}

// A table at `offset`: a 32-bit count, then count entries of `entrySize`
// bytes, all swapped by relocation; null (with the reason noted) when it
// does not fit the image.
struct Table {
    uint32_t field; // of the header, holding the table's offset
    uint32_t entrySize;
    const char* what;
    const char* outside;
};
constexpr Table kFunctionTable{20, 8, "the function table", "function table outside the image"};
constexpr Table kDataValues{24, 8, "the data values", "data values outside the image"};
constexpr Table kGlobalList{28, 4, "the global variable list", "global variable list outside the image"};

const uint8_t* CheckTable(VrnScriptImageCheck& c, const Table& t, uint32_t* count)
{
    const uint8_t* table = c.At(c.image, static_cast<int32_t>(LoadBE32(c.image + t.field)), 4, 4);
    if (table == nullptr) {
        c.Fail(t.outside);
        return nullptr;
    }
    *count = LoadBE32(table);
    const uint32_t room = (c.size - static_cast<uint32_t>(table - c.image) - 4) / t.entrySize;
    if (*count > room) {
        c.Fail(t.outside);
        return nullptr;
    }
    c.Written(table, 4 + *count * t.entrySize, t.what);
    return table;
}

// Walks the byte code once, as the interpreter will meet it, and checks
// every operand: instructions fit the code, jumps and calls land on
// instruction starts, data-value indices, operator ids, texts and file
// indices are in range. The interpreter then reads operands unchecked.
bool CheckCode(VrnScriptImageCheck& c, const uint8_t* code, uint32_t codeSize, uint32_t numValues,
               uint32_t numFiles, const uint8_t* functions, uint32_t numFunctions)
{
    using namespace script_operand;
    std::vector<uint8_t> starts(codeSize + 1, 0);
    std::vector<int64_t> targets;
    uint32_t pc = 0;
    while (pc < codeSize) {
        starts[pc] = 1;
        const VrnScriptCommand* row = VrnScriptDisassemble::Find(code[pc++]);
        // A byte that is no opcode is stepped over; BC_CALL_OBJECT_FUNCTION
        // reads none of the operands its descriptors show.
        if (row == nullptr || row->cmd == BC_CALL_OBJECT_FUNCTION)
            continue;
        const uint32_t operandsStart = pc;
        int64_t callDistance = 0;
        bool isCall = false;
        for (uint32_t d : row->operands) {
            if (d == 0)
                break;
            uint32_t size = Size(d);
            if ((d & kFormatMask) == kText) {
                const void* nul = std::memchr(code + pc, 0, codeSize - pc);
                if (nul == nullptr)
                    return c.Fail("text operand runs past the byte code");
                size = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (code + pc)) + 1;
            }
            if (size > codeSize - pc)
                return c.Fail("instruction runs past the byte code");
            const uint8_t* operand = code + pc;
            pc += size;
            const uint32_t format = d & kFormatMask;
            if (d & kOperatorId) {
                if (*operand >= OPID_NUM_OPERATORS)
                    return c.Fail("unknown operator id");
            } else if (d & kTextDistance) {
                const int16_t distance = static_cast<int16_t>(LoadBE16(operand));
                const uint8_t* text = c.At(code + pc, distance, 1);
                if (text == nullptr || !c.Text(text))
                    return c.Fail("string outside the image");
            } else if (d & kCodeDistance) {
                // rel16 counts from the byte after it, rel32 from the end of
                // the whole instruction.
                if (format == kS16) {
                    targets.push_back(int64_t{pc} + static_cast<int16_t>(LoadBE16(operand)));
                } else {
                    isCall = true;
                    callDistance = static_cast<int32_t>(LoadBE32(operand));
                }
            } else if (format == kLocation) {
                const int16_t file = static_cast<int16_t>(LoadBE16(operand));
                if (file < -1 || (file >= 0 && static_cast<uint32_t>(file) >= numFiles))
                    return c.Fail("debug location names no file");
            }
        }
        if (row->cmd == BC_PUSH_DATAVAL || row->cmd == BC_PUSH_DATAVAL_CO) {
            const uint32_t index = row->cmd == BC_PUSH_DATAVAL ? LoadBE16(code + operandsStart) : code[operandsStart];
            if (index >= numValues)
                return c.Fail("data value index out of range");
        }
        if (isCall)
            targets.push_back(int64_t{pc} + callDistance);
    }
    for (int64_t t : targets)
        if (t < 0 || t >= codeSize || !starts[static_cast<uint32_t>(t)])
            return c.Fail("jump or call target not on an instruction in the byte code");
    for (uint32_t i = 0; i < numFunctions; ++i)
        if (!starts[LoadBE32(functions + 4 + 8 * i + 4)])
            return c.Fail("function does not start on an instruction");
    return true;
}

// The whole image, before anything is changed: every field, every part that
// relocation will swap, rewrite or read, and the byte code.
bool CheckImage(VrnScriptImageCheck& c)
{
    const uint8_t* h = c.image;
    auto field = [h](uint32_t offset) { return static_cast<int32_t>(LoadBE32(h + offset)); };
    c.Written(h, kHeaderSize, "the header");
    const int32_t codeOffset = field(12);
    const int32_t codeSize = field(16);
    if (codeSize < 0 || c.At(h, codeOffset, static_cast<uint32_t>(codeSize)) == nullptr)
        return c.Fail("byte code outside the image");
    c.Read(h + codeOffset, static_cast<uint32_t>(codeSize), "the byte code");
    if (field(32) <= 0 || field(32) > 0xFFFF)
        return c.Fail("bad stack granularity");
    if (field(40) < 0 || field(40) >= 0xFFFF)
        return c.Fail("bad script variable count");
    if (LoadBE32(h + 76) != 0)
        return c.Fail("reference count not 0");

    uint32_t numFunctions = 0;
    const uint8_t* functions = CheckTable(c, kFunctionTable, &numFunctions);
    if (functions == nullptr)
        return false;
    for (uint32_t i = 0; i < numFunctions; ++i) {
        const uint8_t* entry = functions + 4 + 8 * i;
        const int32_t offset = static_cast<int32_t>(LoadBE32(entry + 4));
        if (offset < 0 || offset >= codeSize)
            return c.Fail("function outside the byte code");
        // Lookups bisect: the hashes must ascend.
        if (i > 0 && LoadBE32(entry - 8) >= LoadBE32(entry))
            return c.Fail("function table not sorted by hash");
    }

    uint32_t numValues = 0;
    const uint8_t* values = CheckTable(c, kDataValues, &numValues);
    if (values == nullptr)
        return false;
    for (uint32_t i = 0; i < numValues; ++i)
        if (!VrnScriptVM::CheckDataValue(c, values + 4 + 8 * i))
            return false;

    uint32_t numGlobals = 0;
    if (field(28) != 0 && CheckTable(c, kGlobalList, &numGlobals) == nullptr)
        return false;

    const int32_t namesSize = field(48);
    if (namesSize != 0) {
        const uint8_t* names = c.At(h, field(44), static_cast<uint32_t>(namesSize), 4);
        if (names == nullptr || namesSize < 0 || namesSize % 4 != 0)
            return c.Fail("file name table outside the image");
        c.Written(names, static_cast<uint32_t>(namesSize), "the file name table");
        for (int32_t i = 0; i < namesSize / 4; ++i)
            if (LoadBE32(names + 4 * i) >= c.size || !c.Text(h + LoadBE32(names + 4 * i)))
                return c.Fail("file name outside the image");
    }
    return CheckCode(c, h + codeOffset, static_cast<uint32_t>(codeSize), numValues,
                     static_cast<uint32_t>(namesSize) / 4, functions, numFunctions) &&
           c.SpansApart();
}

// Why `image` cannot be relocated, or null when it can; `*done` tells an
// image relocated already.
const char* Refusal(VrnScriptImageCheck& c, const VrnScriptVM_ScriptBinaryHeader* image, bool* done)
{
    *done = false;
    if (image == nullptr || c.size < kHeaderSize || reinterpret_cast<uintptr_t>(image) % 4 != 0 ||
        !host_arena::Contains(c.image) || !host_arena::Contains(c.image + c.size - 1))
        return "not a loaded image of at least 80 bytes";
    if (IsRelocated(image)) {
        *done = true;
        return nullptr;
    }
    if (LoadBE32(&image->relocated) != 0)
        return "relocation mark neither 0 nor this run's";
    CheckImage(c);
    return c.error;
}

} // namespace

bool VrnScriptVM::CheckDataValue(VrnScriptImageCheck& c, const uint8_t* value)
{
    if (c.valuesLeft == 0)
        return c.Fail("constant data too large or too deeply shared");
    --c.valuesLeft;
    const uint32_t typeWord = LoadBE32(value + 4);
    const auto type = static_cast<VrnScriptVarType>(typeWord & kDataValueTypeMask);
    const bool relocate = (typeWord & kDataValueRelocateFlag) != 0;
    if ((typeWord & ~(kDataValueTypeMask | kDataValueRelocateFlag)) != 0)
        return c.Fail("data value with a bad type word");
    if (type <= SCVT_FUNCPTR)
        return true;
    if (type == SCVT_STRING || type == SCVT_CONSTSTRING) {
        // A string's payload is an offset until relocated; an unflagged one
        // would be read as an address.
        const uint8_t* text = c.At(value, static_cast<int32_t>(LoadBE32(value)), 1);
        if (!relocate || text == nullptr || !c.Text(text))
            return c.Fail("data string outside the image");
        return true;
    }
    // A payload of a handler type is the handler's object: only what the
    // handler itself builds from the image (a constant array or map) may
    // stand there, never a word that the file chose.
    const VrnScriptVM_TypeHandler* h = GetTypeHandler(type);
    if (h == nullptr)
        return c.Fail("data value of an unknown type");
    if (!relocate)
        return c.Fail("constant of a native type without its relocation flag");
    if (c.depth >= VrnScriptImageCheck::kMaxDepth)
        return c.Fail("constant data nested too deeply");
    ++c.depth;
    const bool ok = h->CheckDataElement(c, value);
    --c.depth;
    return ok;
}

void VrnScriptVM::RelocateDataValue(uint8_t* value)
{
    SwapWords(value, 2);
    auto* e = reinterpret_cast<VMStackElement*>(value);
    uint32_t& typeWord = reinterpret_cast<uint32_t*>(value)[1];
    if ((typeWord & kDataValueRelocateFlag) == 0)
        return;
    typeWord &= kDataValueTypeMask;
    if (typeWord == SCVT_STRING || typeWord == SCVT_CONSTSTRING) {
        // Text inside the image is never counted: a counted string here would
        // write into the image and be freed to a heap that never gave it.
        e->SetPointer(value + e->vali);
        typeWord = SCVT_CONSTSTRING;
    } else if (const VrnScriptVM_TypeHandler* h = GetTypeHandler(static_cast<VrnScriptVarType>(typeWord))) {
        h->RelocateDataElement(e);
    }
}

bool VrnScriptVM::CheckScript(const VrnScriptVM_ScriptBinaryHeader* image, uint32_t size, char* reason,
                              uint32_t reasonSize)
{
    VrnScriptImageCheck check(reinterpret_cast<const uint8_t*>(image), size);
    bool done = false;
    const char* refusal = Refusal(check, image, &done);
    if (refusal != nullptr)
        std::snprintf(reason, reasonSize, "%s", refusal);
    return refusal == nullptr;
}

bool VrnScriptVM::RelocateScript(VrnScriptVM_ScriptBinaryHeader* image, uint32_t size)
{
    auto* bytes = reinterpret_cast<uint8_t*>(image);
    VrnScriptImageCheck check(bytes, size);
    bool done = false;
    if (const char* refusal = Refusal(check, image, &done)) {
        DebugTTYPrint(tty::kScript, "script image refused: %s\n", refusal);
        return false;
    }
    if (done)
        return true;

    // Every part below was claimed apart from every other: no byte is
    // swapped twice, and nothing swapped is code or text that was checked.
    for (uint32_t offset : kHeaderWords)
        SwapWords(bytes + offset, 1);
    uint8_t* functions = bytes + image->functionDataOffset;
    SwapWords(functions, 1);
    SwapWords(functions + 4, 2 * *reinterpret_cast<uint32_t*>(functions));
    uint8_t* values = bytes + image->globalDataOffset;
    SwapWords(values, 1);
    for (int32_t i = 0; i < *reinterpret_cast<int32_t*>(values); ++i)
        RelocateDataValue(values + 4 + 8 * i);
    if (image->globalVariableOffset != 0) {
        uint8_t* globals = bytes + image->globalVariableOffset;
        SwapWords(globals, 1);
        SwapWords(globals + 4, *reinterpret_cast<uint32_t*>(globals));
    }
    if (image->filenameListSize != 0)
        SwapWords(bytes + image->filenameListOffset, static_cast<uint32_t>(image->filenameListSize) / 4);
    image->relocated = RelocationMark(image);
    return true;
}

bool VrnScriptVM::RegisterScript(VrnScriptVM_ScriptBinaryHeader* image, const VrnScriptVM_DebuggingArgs* debugArgs)
{
    UnregisterScript();
    if (image == nullptr || !IsRelocated(image)) {
        DebugPrintf("script image not relocated: not registered\n");
        return false;
    }
    m_pScript = image;
    ++image->refCount;
    VrnScriptDispatchMap::Acquire(image);
    m_script.m_pCurrentPtr = reinterpret_cast<const uint8_t*>(image) + image->scriptBinOffset;
    int32_t count = 0;
    const uint32_t* globals = GlobalList(image, &count);
    for (int32_t i = 0; i < count; ++i)
        CreateGlobalVariable(globals[i]);
    if (debugArgs != nullptr && debugArgs->pDebugManager != nullptr)
        m_bDebugged = debugArgs->pDebugManager->CreateDebugHandler(this, image, debugArgs) != nullptr;
    return true;
}

void VrnScriptVM::UnregisterScript()
{
    if (VrnScriptVMDebugHandler* handler = DebugHandler())
        handler->Delete(); // clears m_bDebugged
    ReleaseTopSlots(m_sp);
    if (m_pStack != nullptr) {
        Free(m_pStack);
        m_pStack = nullptr;
    }
    if (m_pTypeStack != nullptr) {
        Free(m_pTypeStack);
        m_pTypeStack = nullptr;
    }
    m_fp = 0;
    m_yielded = YT_FINISHED;
    m_stackSize = 0;
    if (m_pScript == nullptr)
        return;
    int32_t count = 0;
    const uint32_t* globals = GlobalList(m_pScript, &count);
    for (int32_t i = 0; i < count; ++i)
        RemoveGlobalVariable(globals[i]);
    VrnScriptDispatchMap::Release(m_pScript);
    --m_pScript->refCount;
    m_pScript = nullptr;
}

int32_t VrnScriptVM::GetFunctionOffset(uint32_t hash) const
{
    if (m_pScript == nullptr)
        return -1;
    uint32_t count = 0;
    const FunctionEntry* entries = Functions(m_pScript, &count);
    if (count == 0)
        return -1;
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(count);
    for (;;) {
        const int32_t half = (hi - lo) / 2;
        const int32_t mid = lo + half;
        if (entries[mid].hash == hash)
            return entries[mid].offset;
        if (half == 0)
            return -1;
        if (entries[mid].hash > hash)
            hi = mid;
        else
            lo = mid;
    }
}

int32_t VrnScriptVM::GetFunctionOffset(const char* name) const
{
    return GetFunctionOffset(Hash(name));
}

bool VrnScriptVM::IsFunctionOffset(int32_t offset) const
{
    if (m_pScript == nullptr)
        return false;
    uint32_t count = 0;
    const FunctionEntry* entries = Functions(m_pScript, &count);
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].offset == offset)
            return true;
    return false;
}

int32_t VrnScriptVM::DebugGetProgramCounter() const
{
    if (m_pScript == nullptr)
        return -1;
    return static_cast<int32_t>(m_script.m_pCurrentPtr - reinterpret_cast<const uint8_t*>(m_pScript) -
                                m_pScript->scriptBinOffset);
}

bool VrnScriptVM::DebugGetStackVMValue(int slot, VMValue* out) const
{
    if (slot < 0 || slot >= m_sp)
        return false;
    VMValue v;
    v.Adopt(m_pStack[slot], GetStackType(slot));
    *out = v;
    v.Forget();
    return true;
}
