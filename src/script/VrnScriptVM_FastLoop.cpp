// The interpreter's fast loop: the stack pointers and the program counter in
// locals, dispatch through a table of labels where the compiler has them (over
// the copy of the code with superinstructions, VrnScriptDispatchMap.h), and
// the common cases of the frequent instructions handled here; anything else,
// and every case that would grow the stack or report, goes to Step
// (VrnScriptVM_Run.cpp) from the instruction's start. Compiled on its own,
// with code-generation flags of its own (CMakeLists.txt).
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "foundation/Assert.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptByteCode.h"
#include "script/VrnScriptDispatchMap.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVMMapIndex.h"
#include "script/VrnScriptVMMapRuntime.h"
#include "script/VrnScriptVMMapTypeHandler.h"
#include "script/VrnScriptVMText.h"
#include "script/VrnScriptVM_Frame.h"
#include "script/VrnScriptVM_Operators.h"
#include "script/VrnScriptVM_TypeHandler.h"

using VMValue = VrnScriptVM::VMValue;
using VMStackElement = VrnScriptVM::VMStackElement;
using script_frame::CodeStart;
using script_frame::kFrameWordType;

namespace {

// A stack slot seen as a value for a handler call; the slot keeps its
// reference.
class SlotView {
public:
    SlotView(VMStackElement data, uint8_t type) { m_value.Adopt(data, static_cast<VrnScriptVarType>(type)); }
    ~SlotView() { m_value.Forget(); }
    SlotView(const SlotView&) = delete;
    SlotView& operator=(const SlotView&) = delete;
    const VMValue& operator*() const { return m_value; }

private:
    VMValue m_value;
};

// Element `key` of a collection through its handler: data and type receive
// the element with its reference, or null.
void ElementOf(const VrnScriptVM_TypeHandler* h, VMStackElement collection, VMStackElement key, uint8_t keyType,
               VMStackElement* data, uint8_t* type)
{
    VMValue element;
    h->GetCollectionElement(collection, *SlotView(key, keyType), &element);
    *data = element.m_data;
    *type = static_cast<uint8_t>(element.m_type);
    element.Forget();
}

// Stores a value under a key of a collection through its handler; the
// stack slots keep their references.
void StoreElement(const VrnScriptVM_TypeHandler* h, VMStackElement collection, VMStackElement key, uint8_t keyType,
                  VMStackElement value, uint8_t valueType)
{
    h->SetCollectionElement(collection, *SlotView(key, keyType), *SlotView(value, valueType));
}

// A new collection of `type` from `n` argument slots, which keep their
// references: data and type receive it with its reference, or null.
void CreateCollection(uint8_t type, uint8_t index, VMStackElement* values, uint8_t* valueTypes, uint32_t n,
                      VMStackElement* data, uint8_t* madeType)
{
    VrnScriptVM_IndexFunctionArgs args;
    args.index = index;
    args.pArgTypes = valueTypes;
    args.pArgValues = values;
    args.noArgs = static_cast<int32_t>(n);
    VrnScriptVM::GetTypeHandler(type)->CreateObject(&args);
    *data = args.result.m_data;
    *madeType = static_cast<uint8_t>(args.result.m_type);
    args.result.Forget();
}

bool IsText(uint8_t type)
{
    return type == SCVT_STRING || type == SCVT_CONSTSTRING;
}

// The text of a string or an int operand of `+`, as the operator routine
// writes it; false for any other type.
bool ConcatText(VMStackElement v, uint8_t type, const uint8_t* arena, char* number, const char** text,
                uint32_t* length)
{
    if (type == SCVT_STRING || type == SCVT_CONSTSTRING) {
        *text = reinterpret_cast<const char*>(arena + v.valu);
        *length = static_cast<uint32_t>(std::strlen(*text));
        return true;
    }
    if (type != SCVT_INT)
        return false;
    *length = static_cast<uint32_t>(FormatScriptNumber(number, v.vali));
    *text = number;
    return true;
}

// The texts of a run of `+`: the left operand and every right one after it,
// up to kMaxPieces.
struct Pieces {
    static constexpr uint32_t kMaxPieces = 8;
    const char* text[kMaxPieces];
    uint32_t length[kMaxPieces];
    char number[kMaxPieces][kScriptNumberTextSize];
    uint32_t count = 0;

    bool Add(VMStackElement v, uint8_t type, const uint8_t* arena)
    {
        if (count == kMaxPieces || !ConcatText(v, type, arena, number[count], &text[count], &length[count]))
            return false;
        ++count;
        return true;
    }
};

// The texts joined, as a new counted string that data and type receive with
// its reference (null when the heap is full).
void Join(const Pieces& pieces, VMStackElement* data, uint8_t* type)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < pieces.count; ++i)
        total += pieces.length[i];
    VMValue joined;
    if (total < kScriptHeapSize) {
        joined = VrnScriptVM::AllocRefString(static_cast<uint32_t>(total));
        if (joined.m_type == SCVT_STRING) {
            char* at = joined.m_data.vals.get();
            for (uint32_t i = 0; i < pieces.count; ++i) {
                std::memcpy(at, pieces.text[i], pieces.length[i]);
                at += pieces.length[i];
            }
            *at = '\0';
        }
    }
    *data = joined.m_data;
    *type = static_cast<uint8_t>(joined.m_type);
    joined.Forget();
}


VMStackElement IntElement(int32_t v)
{
    VMStackElement e;
    e.vali = v;
    return e;
}

VMStackElement WordElement(uint32_t v)
{
    VMStackElement e;
    e.valu = v;
    return e;
}

// The data of map `m` under the key (data, type), or null: through the
// map's index where it has a complete one for such keys, else through its
// handler.
[[gnu::noinline]] const VMValue* OtherMapData(VMStackElement m, VMStackElement key, uint8_t keyType)
{
    const SlotView k(key, keyType);
    bool indexed = false;
    const script_map::Element* entry = script_map::FindIndexed(m, *k, &indexed);
    if (!indexed) [[unlikely]]
        return VrnScriptVMMapTypeHandler::Lookup(m, *k);
    return entry != nullptr ? &entry->m_data : nullptr;
}

// The same with an int key's look-up first. Out of line, so that the loop's
// handlers make one call and the hash and probe keep to registers of their
// own; an int key saves no register and calls nothing.
[[gnu::noinline]] const VMValue* MapData(VMStackElement m, VMStackElement key, uint8_t keyType)
{
    if (keyType == SCVT_INT) {
        bool indexed = false;
        const script_map::Element* entry = script_map::FindIndexedInt(m, key.vali, &indexed);
        if (indexed)
            return entry != nullptr ? &entry->m_data : nullptr;
    }
    return OtherMapData(m, key, keyType);
}

// The same for a store: null also where the map is read-only or lacks the
// key.
[[gnu::noinline]] VMValue* StoredMapData(VMStackElement m, VMStackElement key, uint8_t keyType)
{
    const SlotView k(key, keyType);
    bool indexed = false;
    script_map::Element* entry = script_map::FindIndexed(m, *k, &indexed);
    if (!indexed) [[unlikely]]
        return VrnScriptVMMapTypeHandler::StoredData(m, *k);
    return entry != nullptr ? &entry->m_data : nullptr;
}

// Where a store of the value (data, type) under the key (data, type) into
// map `m` goes: `stored`, the data of the key's entry, which the store
// replaces; or `done`, the key absent from the map's complete index and now
// added with the value, the stack keeping its references (done also when
// the heap had no room, as the add reports); or neither, and the map's
// handler stores, called out: a read-only map, a map without such an index,
// or a key or value of the game's types, whose counts may call back into the
// machine.
struct MapStore {
    VMValue* stored;
    bool done;
};
[[gnu::noinline]] MapStore StoreInMap(VMStackElement m, VMStackElement key, uint8_t keyType, VMStackElement value,
                                      uint8_t valueType)
{
    const SlotView k(key, keyType);
    bool indexed = false;
    script_map::Element* entry = script_map::FindIndexed(m, *k, &indexed);
    if (!indexed) [[unlikely]]
        return {VrnScriptVMMapTypeHandler::StoredData(m, *k), false};
    if (entry != nullptr)
        return {&entry->m_data, false};
    if (keyType > SCVT_MAP || valueType > SCVT_MAP)
        return {nullptr, false};
    VrnScriptVMMapTypeHandler::AddAbsent(m, *k, *SlotView(value, valueType));
    return {nullptr, true};
}

// The data of map `m` under the constant text at `text` through the map's
// handler, for maps without a complete index; out of line, as the key
// value it makes would take room in the interpreter's frame.
[[gnu::noinline]] const VMValue* HandlerFieldData(VMStackElement m, VMStackElement text)
{
    return VrnScriptVMMapTypeHandler::Lookup(m, *SlotView(text, SCVT_CONSTSTRING));
}

// The same for a store: null also where the map is read-only or lacks the
// key.
[[gnu::noinline]] VMValue* HandlerStoredField(VMStackElement m, VMStackElement text)
{
    return VrnScriptVMMapTypeHandler::StoredData(m, *SlotView(text, SCVT_CONSTSTRING));
}

// The data of map `m` under a constant text key, the text at `text` whose
// row is `row`, or null: through the map's index where it has a complete one
// (then `lasting`), the row's `sameText` and `slot` as for
// VrnScriptVMMapIndex::FindText, else through its handler.
[[gnu::always_inline]] inline const VMValue* FieldData(VMStackElement m, VMStackElement text,
                                                       script_dispatch::TextRow* row, bool* lasting)
{
    const script_map::Element* entry =
        script_map::FindIndexedText(m, text.valu, row->hash, &row->sameText, &row->slot, lasting);
    if (!*lasting) [[unlikely]]
        return HandlerFieldData(m, text);
    return entry != nullptr ? &entry->m_data : nullptr;
}

// The same for a store: null also where the map is read-only or lacks the
// key.
[[gnu::always_inline]] inline VMValue* StoredField(VMStackElement m, VMStackElement text,
                                                   script_dispatch::TextRow* row, bool* lasting)
{
    script_map::Element* entry =
        script_map::FindIndexedText(m, text.valu, row->hash, &row->sameText, &row->slot, lasting);
    if (!*lasting) [[unlikely]]
        return HandlerStoredField(m, text);
    return entry != nullptr ? &entry->m_data : nullptr;
}

// The reference count of a counted string, an array or a map; null for
// every other type. Arrays and maps keep theirs at the same place.
static_assert(offsetof(VrnScriptVMArrayData, refCount) == offsetof(VrnScriptVMMapData, refCount));
[[gnu::always_inline]] inline uint16_t* InlineCount(VMStackElement data, uint8_t type, uint8_t* arena)
{
    if (type == SCVT_STRING)
        return reinterpret_cast<uint16_t*>(arena + data.valu) - 1; // the count just before the text
    if (type == SCVT_SARRAY || type == SCVT_MAP)
        return &reinterpret_cast<VrnScriptVMArrayData*>(arena + data.valu)->refCount;
    return nullptr;
}

// Whether a slot lies below `top`, the first past those that may be read.
bool IsSlot(ptrdiff_t slot, ptrdiff_t top)
{
    return static_cast<uint64_t>(slot) < static_cast<uint64_t>(top);
}

// Whether local n (1 is the top, slot sp - n) is on the stack.
bool IsLocal(ptrdiff_t n, ptrdiff_t sp)
{
    return static_cast<uint64_t>(n - 1) < static_cast<uint64_t>(sp);
}

// `+` of the top two of the stack (below sp), where that is a
// concatenation: a string and a string or an int. A run of them,
// `s + "a" + i + "b"`, is joined at once: each `+` after the first whose
// right operand is a text or an int local pushed just before it adds that
// text to the string the run has made so far, so the texts are copied once,
// into one new string, as one by one they would be into the last. Data and
// type receive the string with its reference; returns where the run ends in
// the image's code (`at`, from `image`, is just past the first `+`), or
// null, with nothing made, when it is no concatenation. Out of line, so
// that the loop's own registers and layout stay as they are.
[[gnu::noinline]] const uint8_t* JoinRun(const VMStackElement* stack, const uint8_t* types, ptrdiff_t sp,
                                         const uint8_t* image, ptrdiff_t at, uint32_t size, const uint8_t* arena,
                                         VMStackElement* data, uint8_t* type)
{
    Pieces pieces;
    if (!(IsText(types[sp - 2]) || IsText(types[sp - 1])) || (types[sp - 2] == SCVT_INT && types[sp - 1] == SCVT_INT) ||
        !pieces.Add(stack[sp - 2], types[sp - 2], arena) || !pieces.Add(stack[sp - 1], types[sp - 1], arena))
        return nullptr;
    const uint8_t* const end = image + size;
    const uint32_t imageAddress = static_cast<uint32_t>(image - arena);
    const uint8_t* original = image + at;
    for (;;) {
        const uint8_t* plus = nullptr;
        VMStackElement next;
        uint8_t nextType = SCVT_NULL;
        if (original[0] == BC_PUSH_STRING) {
            const auto* text = reinterpret_cast<const char*>(original + 1);
            plus = original + 1 + std::strlen(text) + 1;
            next.valu = imageAddress + static_cast<uint32_t>(original + 1 - image);
            nextType = SCVT_CONSTSTRING;
        } else if (original[0] == BC_PUSH_LOCAL_CO && IsLocal(original[1], sp - 1)) {
            // Pushed above the run's string, where sp - 1 is the top.
            plus = original + 2;
            next = stack[sp - 1 - original[1]];
            nextType = types[sp - 1 - original[1]];
        }
        if (plus == nullptr || plus >= end || *plus != BC_OPID_PLUS || !pieces.Add(next, nextType, arena))
            break;
        original = plus + 1;
    }
    Join(pieces, data, type);
    return original;
}

// Script variable s as a slot, -1 when it is none.
ptrdiff_t ScriptVariable(ptrdiff_t s, ptrdiff_t sp, int count, const uint8_t* types)
{
    return s >= 0 && s < sp && s < count && types[s] != kFrameWordType ? s : -1;
}

// The argument count of the frame at fp; 0 when the frame is damaged.
int32_t ArgumentCount(const VMStackElement* stack, const uint8_t* types, ptrdiff_t sp, ptrdiff_t fp)
{
    if (fp >= sp || types[fp] != kFrameWordType)
        return 0;
    const int32_t n = stack[fp].vali;
    return n >= 0 && n < sp - fp ? n : 0;
}

} // namespace

#if defined(__GNUC__)
#define VRN_SCRIPT_COMPUTED_GOTO 1
#else
#define VRN_SCRIPT_COMPUTED_GOTO 0
#endif

int VrnScriptVM::RunFast(VMValue& result, VrnScriptVarType wanted)
{
    using namespace script_operators;
    using namespace script_dispatch;
    // The program counter runs over the copy of the code made for this loop
    // (VrnScriptDispatchMap.h); the image's own code, at the same offsets,
    // and the code's end are read from the image where they are needed, so
    // that the loop keeps its registers for its state.
#define VRN_ORIGINAL() CodeStart(m_pScript)
#define VRN_END() (code + m_pScript->scriptBinSize)
#if VRN_SCRIPT_COMPUTED_GOTO
    const uint8_t* const code = VrnScriptDispatchMap::Of(m_pScript);
    TextRow* const textRows = TextRows(const_cast<uint8_t*>(code), static_cast<uint32_t>(m_pScript->scriptBinSize));
    // Whether p lies inside the code, for the handlers that look at the
    // instructions after their own: the copy ends in kDispatchEnd, which
    // none of them takes for an opcode, and an opcode there is followed by
    // its whole instruction, so they need not ask.
#define VRN_IN_CODE(p) true
#else
    const uint8_t* const code = VRN_ORIGINAL();
#define VRN_IN_CODE(p) ((p) < VRN_END())
#endif
    const auto* const image = reinterpret_cast<const uint8_t*>(m_pScript);
    const auto* const dataValues = reinterpret_cast<const VrnScriptDataValue*>(image + m_pScript->globalDataOffset + 4);
    const auto* const fileNames = reinterpret_cast<const uint32_t*>(image + m_pScript->filenameListOffset);
    const int scriptVariables = m_pScript->stackResetOffset;
    const uint32_t codeAddress = ToArenaAddress(VRN_ORIGINAL());
    // The arena's base, for payloads turned into pointers without a call.
    uint8_t* const arena = const_cast<uint8_t*>(VRN_ORIGINAL()) - codeAddress;

    // The machine's state in locals; Step and every call that may look at the
    // VM see it through VRN_SAVE and hand it back through VRN_LOAD. Handlers
    // hand an instruction to Step before they move the program counter past
    // the opcode. The helpers are macros: a lambda capturing these locals
    // would keep them in memory.
    const uint8_t* pc = nullptr;
    ptrdiff_t sp = 0;
    ptrdiff_t fp = 0;
    ptrdiff_t capacity = 0;
    VMStackElement* stack = nullptr;
    uint8_t* types = nullptr;
#if VRN_SCRIPT_COMPUTED_GOTO
    VMStackElement handed; // an int a superinstruction hands to the step after it
#endif
#define VRN_SAVE()                                  \
    do {                                            \
        m_script.m_pCurrentPtr = VRN_ORIGINAL() + (pc - code); \
        m_sp = static_cast<uint16_t>(sp);           \
        m_fp = static_cast<uint16_t>(fp);           \
    } while (0)
#define VRN_LOAD()                                                       \
    do {                                                                 \
        pc = code + (m_script.m_pCurrentPtr - VRN_ORIGINAL());           \
        sp = m_sp;                                                       \
        fp = m_fp;                                                       \
        capacity = m_stackSize;                                          \
        stack = m_pStack;                                                \
        types = m_pTypeStack;                                            \
    } while (0)
    // A call that may look at the VM, or change its stack.
#define VRN_CALL_OUT(call) \
    do {                   \
        VRN_SAVE();        \
        call;              \
        VRN_LOAD();        \
    } while (0)

    // Counted strings, arrays and maps are counted inline; only a release
    // that frees, and the counts of the game's native types, call out. The
    // state goes to the members around such a call, so that no local has to
    // survive it and all of them fit in registers.
#define VRN_INC_REF(data, type)                                                 \
    do {                                                                        \
        const VMStackElement data_ = (data);                                    \
        const uint8_t type_ = (type);                                           \
        if (type_ >= SCVT_STRING && type_ != SCVT_CONSTSTRING) [[unlikely]] {  \
            if (uint16_t* count_ = InlineCount(data_, type_, arena)) {          \
                if (*count_ != VrnScriptVM::kRefCountStuck)                     \
                    ++*count_;                                                  \
            } else {                                                            \
                VRN_CALL_OUT(HandleIncRef(data_, static_cast<VrnScriptVarType>(type_))); \
            }                                                                   \
        }                                                                       \
    } while (0)
#define VRN_DEC_REF(data, type)                                                 \
    do {                                                                        \
        const VMStackElement data_ = (data);                                    \
        const uint8_t type_ = (type);                                           \
        if (type_ >= SCVT_STRING && type_ != SCVT_CONSTSTRING) [[unlikely]] {  \
            uint16_t* count_ = InlineCount(data_, type_, arena);                \
            if (count_ != nullptr && *count_ > 1 && *count_ != VrnScriptVM::kRefCountStuck) { \
                --*count_;                                                      \
            } else {                                                            \
                VRN_CALL_OUT(HandleDecRef(data_, static_cast<VrnScriptVarType>(type_))); \
            }                                                                   \
        }                                                                       \
    } while (0)

    // Whether n values can be pushed without growing the stack (one slot
    // always stays free above the top); growth is Step's.
#define VRN_ROOM(n) (sp + (n) < capacity)
#define VRN_PUSH(data, type)   \
    do {                       \
        stack[sp] = (data);    \
        types[sp] = (type);    \
        ++sp;                  \
    } while (0)
    // A copy of a slot; a frame word reads as the integer it holds.
#define VRN_PUSH_COPY(slot)                          \
    do {                                             \
        const ptrdiff_t from_ = (slot);              \
        const VMStackElement copy_ = stack[from_];   \
        const uint8_t copyType_ = types[from_];      \
        if (copyType_ < SCVT_STRING) [[likely]] {    \
            VRN_PUSH(copy_, copyType_);              \
        } else if (copyType_ == kFrameWordType) {    \
            VRN_PUSH(copy_, SCVT_INT);               \
        } else {                                     \
            VRN_PUSH(copy_, copyType_);              \
            VRN_INC_REF(copy_, copyType_);           \
        }                                            \
    } while (0)
    // Releases the top n slots from the top down, as ReleaseTopSlots does;
    // only a release that frees calls out. Frame words hold nothing.
#define VRN_RELEASE_TOP(n)                                                    \
    do {                                                                      \
        const ptrdiff_t bottom_ = sp - (n);                                   \
        while (sp > bottom_) {                                                \
            --sp;                                                             \
            if (types[sp] != kFrameWordType)                                  \
                VRN_DEC_REF(stack[sp], types[sp]);                            \
        }                                                                     \
    } while (0)
    // Moves the top value into a slot, then releases what was there.
#define VRN_MOVE_TOP_TO(slot)                        \
    do {                                             \
        const ptrdiff_t to_ = (slot);                \
        const VMStackElement old_ = stack[to_];      \
        const uint8_t oldType_ = types[to_];         \
        --sp;                                        \
        stack[to_] = stack[sp];                      \
        types[to_] = types[sp];                      \
        VRN_DEC_REF(old_, oldType_);                 \
    } while (0)
    // A copy of a slot: a number, null or frame word through
    // VRN_PUSH_OPERAND, anything counted with its reference.
#define VRN_PUSH_SLOT(slot)                                     \
    do {                                                        \
        const ptrdiff_t at_ = (slot);                           \
        if (types[at_] < SCVT_STRING) {                         \
            VRN_PUSH_OPERAND(stack[at_], types[at_]);           \
        } else if (types[at_] == kFrameWordType) {              \
            VRN_PUSH_OPERAND(stack[at_], SCVT_INT);             \
        } else {                                                \
            if (types[at_] == SCVT_SARRAY || types[at_] == SCVT_MAP) \
                VRN_FUSE_INDEX(at_);                            \
            VRN_PUSH_COPY(at_);                                 \
        }                                                       \
    } while (0)
    // An array or map in a slot that the next instructions index at once
    // (a local, a small constant or a text pushed as the key, then
    // INDEX_COMPLEX): its element is pushed without the collection and the
    // key going through the stack, which would count each up and down again.
#define VRN_FUSE_INDEX(slot)                                                                  \
    do {                                                                                      \
        const ptrdiff_t from_ = (slot);                                                       \
        const uint8_t* index_ = nullptr; /* the INDEX_COMPLEX */                              \
        VMStackElement key_;                                                                  \
        uint8_t keyType_ = kFrameWordType;                                                    \
        if (VRN_IN_CODE(pc + 2) && *pc == BC_PUSH_LOCAL_CO && IsLocal(pc[1], sp + 1) && pc[1] != 1) { \
            key_ = stack[sp + 1 - pc[1]];                                                     \
            keyType_ = types[sp + 1 - pc[1]];                                                 \
            index_ = pc + 2;                                                                  \
        } else if (VRN_IN_CODE(pc + 2) && *pc == BC_PUSH_INT_C) {                              \
            key_ = IntElement(static_cast<int8_t>(pc[1]));                                    \
            keyType_ = SCVT_INT;                                                              \
            index_ = pc + 2;                                                                  \
        } else if (VRN_IN_CODE(pc + 1) && *pc == BC_PUSH_STRING) {                             \
            key_ = WordElement(codeAddress + static_cast<uint32_t>(pc + 1 - code));           \
            keyType_ = SCVT_CONSTSTRING;                                                      \
            index_ = pc + 2 + std::strlen(reinterpret_cast<const char*>(VRN_ORIGINAL() + (pc + 1 - code))); \
        }                                                                                     \
        if (index_ != nullptr && VRN_IN_CODE(index_) && *index_ == BC_INDEX_COMPLEX && keyType_ != kFrameWordType) { \
            const VMValue* element_ = nullptr;                                                \
            bool fused_ = true;                                                               \
            if (types[from_] == SCVT_MAP) {                                                   \
                element_ = MapData(stack[from_], key_, keyType_);                             \
            } else if (keyType_ == SCVT_INT) {                                                \
                const auto* a_ = reinterpret_cast<const VrnScriptVMArrayData*>(arena + stack[from_].valu); \
                if (key_.vali >= 0 && key_.vali < a_->size)                                  \
                    element_ = reinterpret_cast<const VMValue*>(arena + a_->pData.Address()) + key_.vali; \
            } else {                                                                          \
                fused_ = false; /* an array under another key: its handler converts it */     \
            }                                                                                 \
            if (fused_) {                                                                     \
                const VMStackElement got_ = element_ != nullptr ? element_->m_data : VMStackElement(); \
                const auto gotType_ = static_cast<uint8_t>(element_ != nullptr ? element_->m_type : SCVT_NULL); \
                pc = index_ + 1;                                                              \
                VRN_PUSH(got_, gotType_);                                                     \
                VRN_INC_REF(got_, gotType_);                                                  \
                VRN_NEXT();                                                                   \
            }                                                                                 \
        }                                                                                     \
    } while (0)
#define VRN_PUSH_PARAM(n)                                                          \
    do {                                                                           \
        const int32_t param_ = (n);                                                \
        const int32_t argc_ = ArgumentCount(stack, types, sp, fp);                 \
        if (param_ == 0)                                                           \
            VRN_PUSH_OPERAND(IntElement(argc_), SCVT_INT);                         \
        else if (param_ < 0 || param_ > argc_)                                     \
            VRN_PUSH_OPERAND(IntElement(0), SCVT_INT);                             \
        else                                                                       \
            VRN_PUSH_SLOT(fp + param_);                                            \
    } while (0)
    // Constants are uncounted; native data values get their reference.
#define VRN_PUSH_DATA(i)                                                  \
    do {                                                                  \
        KART_DEBUG_ASSERT((i) < reinterpret_cast<const uint32_t*>(dataValues)[-1]); \
        const VrnScriptDataValue& value_ = dataValues[(i)];               \
        const auto dataType_ = static_cast<uint8_t>(value_.type);         \
        VRN_INC_REF(WordElement(value_.payload), dataType_);              \
        VRN_PUSH(WordElement(value_.payload), dataType_);                 \
    } while (0)
#define VRN_PUSH_TEXT(text) \
    VRN_PUSH(WordElement(codeAddress + static_cast<uint32_t>((text) - code)), SCVT_CONSTSTRING)
    // A script call with n arguments to `target` (an offset from the code
    // start); the caller made sure of the room and the arguments.
#define VRN_ENTER(n, target)                                               \
    do {                                                                   \
        const int arguments_ = (n);                                        \
        const int32_t target_ = (target);                                  \
        VRN_PUSH(IntElement(static_cast<int32_t>(pc - code)), kFrameWordType); \
        VRN_PUSH(IntElement(static_cast<int32_t>(fp)), kFrameWordType);    \
        fp = sp - 3 - arguments_;                                          \
        const VMStackElement result_ = stack[fp];                          \
        const uint8_t resultType_ = types[fp];                             \
        stack[fp].vali = arguments_;                                       \
        types[fp] = kFrameWordType;                                        \
        pc = code + target_;                                               \
        VRN_DEC_REF(result_, resultType_);                                 \
    } while (0)
    // A conditional jump on a number or null, taken when its truth is
    // `when`; strings and native values are Step's.
#define VRN_JUMP_IF(when)                                                                          \
    do {                                                                                           \
        if (sp < 1 || types[sp - 1] > SCVT_FUNCPTR)                                                \
            goto step;                                                                             \
        --sp;                                                                                      \
        const VMStackElement v_ = stack[sp];                                                       \
        const bool truth_ = types[sp] == SCVT_FLOAT ? v_.valf != 0.0f : types[sp] != SCVT_NULL && v_.valu != 0; \
        const auto distance_ = static_cast<int16_t>(LoadBE16(pc));                                 \
        pc += 2;                                                                                   \
        if (truth_ == (when))                                                                      \
            pc += distance_;                                                                       \
    } while (0)
    // The operator's result in place of its operands, for int and float
    // operands; anything else runs `otherwise`, which ends in Step.
#define VRN_OPERATE(id, otherwise)                                                                      \
    do {                                                                                                \
        const auto op_ = static_cast<VrnScriptMathOperatorID>(id);                                      \
        if (op_ >= OPID_SINGLEOP_END) {                                                                 \
            if (sp < 2 || !FastBinary(op_, stack[sp - 2], types[sp - 2], stack[sp - 1], types[sp - 1])) \
                otherwise;                                                                              \
            --sp;                                                                                       \
        } else if (sp < 1 || !FastUnary(op_, stack[sp - 1], types[sp - 1])) {                          \
            otherwise;                                                                                  \
        }                                                                                               \
    } while (0)
    // A comparison whose result a conditional jump takes at once: the jump
    // is taken here, without the result going through the stack.
#define VRN_FUSE_JUMP()                                                   \
    do {                                                                  \
        if (VRN_IN_CODE(pc) && (*pc == BC_GOTO_IF_FALSE || *pc == BC_GOTO_IF_TRUE)) { \
            const bool onTrue_ = *pc == BC_GOTO_IF_TRUE;                  \
            --sp;                                                         \
            const auto distance_ = static_cast<int16_t>(LoadBE16(pc + 1)); \
            pc += 3;                                                      \
            if ((stack[sp].vali != 0) == onTrue_)                         \
                pc += distance_;                                          \
        }                                                                 \
    } while (0)
    // An operator result that the next instruction, a SET_LOCAL of any
    // form, stores at once.
#define VRN_FUSE_STORE()                                                              \
    do {                                                                              \
        ptrdiff_t into_ = 0;                                                          \
        ptrdiff_t width_ = 0;                                                         \
        if (VRN_IN_CODE(pc + 1) && *pc == BC_SET_LOCAL_CO) {                          \
            into_ = pc[1];                                                            \
            width_ = 2;                                                               \
        } else if (VRN_IN_CODE(pc + 2) && *pc == BC_SET_LOCAL_SO) {                   \
            into_ = static_cast<int16_t>(LoadBE16(pc + 1));                           \
            width_ = 3;                                                               \
        } else if (VRN_IN_CODE(pc + 4) && *pc == BC_SET_LOCAL) {                      \
            into_ = static_cast<int32_t>(LoadBE32(pc + 1));                           \
            width_ = 5;                                                               \
        }                                                                             \
        if (width_ != 0 && into_ >= 2 && into_ <= sp && types[sp - into_] != kFrameWordType) { \
            pc += width_;                                                             \
            VRN_MOVE_TOP_TO(sp - into_);                                              \
        }                                                                             \
    } while (0)
    // Where a number an operator just gave goes: a conditional jump right
    // after a comparison takes it at once, a SET_LOCAL of any form right
    // after stores it, else it is pushed (the caller made sure of the room).
#define VRN_PUT_RESULT(data, type, compared)                                                  \
    do {                                                                                      \
        const VMStackElement result_ = (data);                                                \
        if ((compared) && VRN_IN_CODE(pc + 2) && (*pc == BC_GOTO_IF_FALSE || *pc == BC_GOTO_IF_TRUE)) { \
            const bool onTrue_ = *pc == BC_GOTO_IF_TRUE;                                      \
            const auto distance_ = static_cast<int16_t>(LoadBE16(pc + 1));                    \
            pc += 3;                                                                          \
            if ((result_.vali != 0) == onTrue_)                                               \
                pc += distance_;                                                              \
        } else {                                                                              \
            VRN_PUSH(result_, (type));                                                        \
            VRN_FUSE_STORE();                                                                 \
        }                                                                                     \
    } while (0)
#define VRN_IS_BINARY(opcode) ((opcode) >= BC_OPID_MUL && (opcode) <= BC_OPID_LOG_OR)
#define VRN_IS_COMPARISON(id) ((id) >= OPID_LT && (id) <= OPID_NEQ)
    // Pushes a number or null (data, type) unless the next instructions
    // take it at once: a constant or a local pushed next and a binary
    // operator after it, as in `i + 1` and `i < n`, are applied here, in
    // registers, and the result goes where VRN_PUT_RESULT says. Anything but
    // numbers is pushed, for the instructions one by one. The caller made
    // sure of the room for one value.
#define VRN_PUSH_OPERAND(data, type)                                                      \
    do {                                                                                  \
        VMStackElement left_ = (data);                                                    \
        uint8_t leftType_ = (type);                                                       \
        if (VRN_IN_CODE(pc + 2)) {                                                        \
            VMStackElement right_;                                                        \
            uint8_t rightType_ = kFrameWordType; /* no operand */                        \
            const uint8_t* op_ = pc + 2;                                                  \
            if (*pc == BC_PUSH_INT_C) {                                                   \
                right_ = IntElement(static_cast<int8_t>(pc[1]));                          \
                rightType_ = SCVT_INT;                                                    \
            } else if (*pc == BC_PUSH_LOCAL_CO && IsLocal(pc[1], sp + 1)) {               \
                const ptrdiff_t from_ = sp + 1 - pc[1];                                   \
                right_ = from_ == sp ? left_ : stack[from_];                              \
                rightType_ = from_ == sp ? leftType_ : types[from_];                      \
            } else if (*pc == BC_PUSH_INT_S && VRN_IN_CODE(pc + 3)) {                     \
                right_ = IntElement(static_cast<int16_t>(LoadBE16(pc + 1)));              \
                rightType_ = SCVT_INT;                                                    \
                ++op_;                                                                    \
            }                                                                             \
            if (rightType_ != kFrameWordType && VRN_IS_BINARY(*op_)) {                   \
                const auto id_ = static_cast<VrnScriptMathOperatorID>(*op_ - BC_OPID_START); \
                if (FastBinary(id_, left_, leftType_, right_, rightType_)) {              \
                    pc = op_ + 1;                                                         \
                    VRN_PUT_RESULT(left_, leftType_, VRN_IS_COMPARISON(id_));             \
                    VRN_NEXT();                                                           \
                }                                                                         \
            }                                                                             \
        }                                                                                 \
        VRN_PUSH(left_, leftType_);                                                       \
    } while (0)
    auto location = [this, image, fileNames](const uint8_t* at) {
        const auto file = static_cast<int16_t>(LoadBE16(at));
        m_DbgLineNo = static_cast<int16_t>(LoadBE16(at + 2));
        if (file != -1)
            m_pDbgFilename = reinterpret_cast<const char*>(image + fileNames[file]);
    };

#if VRN_SCRIPT_COMPUTED_GOTO
    // Every byte of the dispatch map has a label: the opcodes' own, the
    // superinstructions', then the bytes that are no opcode.
    static_assert(kNumArithmetic == 7 && kNumComparisons == 6);
#define VRN_EACH_ARITHMETIC(F, name) F(name, 0) F(name, 1) F(name, 2) F(name, 3) F(name, 4) F(name, 5) F(name, 6)
#define VRN_EACH_COMPARISON(F, name) \
    VRN_EACH_ARITHMETIC(F, name) F(name, 7) F(name, 8) F(name, 9) F(name, 10) F(name, 11)
#define VRN_EACH_NONE(F, name) F(name, 0)
#define VRN_LABEL(name, d0, d1, d2, d3) &&L_##name,
#define VRN_OPERATOR_LABEL(id, text, precedence, pops) &&L_BC_##id,
#define VRN_SUPER_LABEL(name, i) &&L_##name##_##i,
#define VRN_FAMILY_LABELS(name, pattern, kind) VRN_EACH_##kind(VRN_SUPER_LABEL, name)
    // The bytes after kDispatchSkip, which the copy never holds, skip too.
    static void* const kDispatch[] = {
        VRN_SCRIPT_OPCODES(VRN_LABEL, VRN_OPERATOR_LABEL)
        VRN_SCRIPT_SUPERINSTRUCTIONS(VRN_FAMILY_LABELS)
        &&L_end,
        &&L_skip,
        &&L_skip, &&L_skip, &&L_skip
    };
    static_assert(std::size(kDispatch) == 256 && kDispatchSkip == 256 - 4);
#define VRN_INT_STORED_AFTER_LABEL(name, i) &&L_intStoredAfter_##i,
    static void* const kIntStoredAfter[] = {VRN_EACH_ARITHMETIC(VRN_INT_STORED_AFTER_LABEL, _)};
#undef VRN_INT_STORED_AFTER_LABEL
#undef VRN_LABEL
#undef VRN_OPERATOR_LABEL
#undef VRN_SUPER_LABEL
#undef VRN_FAMILY_LABELS
#define VRN_CASE(name) L_##name:
#define VRN_NEXT() goto* kDispatch[*pc++]
#else
#define VRN_CASE(name) case name:
#define VRN_NEXT() goto dispatch
#endif

    VRN_LOAD();
    if (pc < code || pc >= VRN_END() || m_stackFailed)
        goto boundary;
#if VRN_SCRIPT_COMPUTED_GOTO
    VRN_NEXT();
#else
dispatch:
    if (pc >= VRN_END())
        goto boundary;
    switch (*pc++) {
#endif

    // Families that differ only in their operand's form and width; `read`
    // reads the operand at pc. Each hands the instruction to Step before it
    // moves pc.
#define VRN_PUSH_IMMEDIATE_CASE(name, read, width, type) \
    VRN_CASE(name) {                                    \
        if (!VRN_ROOM(1))                               \
            goto step;                                  \
        VRN_PUSH(read, type);                           \
        pc += width;                                    \
        VRN_NEXT();                                     \
    }
#define VRN_PUSH_LOCAL_CASE(name, read, width)          \
    VRN_CASE(name) {                                    \
        const ptrdiff_t n = read;                       \
        if (!IsLocal(n, sp) || !VRN_ROOM(1))            \
            goto step;                                  \
        pc += width;                                    \
        VRN_PUSH_SLOT(sp - n);                          \
        VRN_NEXT();                                     \
    }
#define VRN_SET_LOCAL_CASE(name, read, width)                          \
    VRN_CASE(name) {                                                   \
        const ptrdiff_t n = read;                                      \
        if (n < 2 || n > sp || types[sp - n] == kFrameWordType)        \
            goto step;                                                 \
        VRN_MOVE_TOP_TO(sp - n);                                       \
        pc += width;                                                   \
        VRN_NEXT();                                                    \
    }
#define VRN_PUSH_GLOBAL_CASE(name, read, width)                                  \
    VRN_CASE(name) {                                                             \
        const ptrdiff_t slot = ScriptVariable(read, sp, scriptVariables, types); \
        if (slot < 0 || !VRN_ROOM(1))                                            \
            goto step;                                                           \
        pc += width;                                                             \
        VRN_PUSH_COPY(slot);                                                     \
        VRN_NEXT();                                                              \
    }
#define VRN_PUSH_PARAM_CASE(name, read, width) \
    VRN_CASE(name) {                           \
        if (!VRN_ROOM(1))                      \
            goto step;                         \
        const int32_t param = read;            \
        pc += width;                           \
        VRN_PUSH_PARAM(param);                 \
        VRN_NEXT();                            \
    }
#define VRN_PUSH_DATA_CASE(name, read, width) \
    VRN_CASE(name) {                          \
        if (!VRN_ROOM(1))                     \
            goto step;                        \
        VRN_PUSH_DATA(read);                  \
        pc += width;                          \
        VRN_NEXT();                           \
    }
#define VRN_S32 static_cast<int32_t>(LoadBE32(pc))
#define VRN_S16 static_cast<int16_t>(LoadBE16(pc))
    VRN_PUSH_IMMEDIATE_CASE(BC_PUSH_INT, WordElement(LoadBE32(pc)), 4, SCVT_INT)
    VRN_PUSH_IMMEDIATE_CASE(BC_PUSH_UINT, WordElement(LoadBE32(pc)), 4, SCVT_UINT)
    VRN_PUSH_IMMEDIATE_CASE(BC_PUSH_FLOAT, WordElement(LoadBE32(pc)), 4, SCVT_FLOAT)
    VRN_PUSH_IMMEDIATE_CASE(BC_PUSH_FUNCPTR, WordElement(LoadBE32(pc)), 4, SCVT_FUNCPTR)
    VRN_CASE(BC_PUSH_INT_C) {
        if (!VRN_ROOM(1))
            goto step;
        // A constant a binary operator takes at once, as in `x * 3`.
        if (sp >= 1 && VRN_IN_CODE(pc + 1) && VRN_IS_BINARY(pc[1])) {
            const auto id = static_cast<VrnScriptMathOperatorID>(pc[1] - BC_OPID_START);
            VMStackElement left = stack[sp - 1];
            uint8_t leftType = types[sp - 1];
            if (FastBinary(id, left, leftType, IntElement(static_cast<int8_t>(*pc)), SCVT_INT)) {
                --sp;
                pc += 2;
                VRN_PUT_RESULT(left, leftType, VRN_IS_COMPARISON(id));
                VRN_NEXT();
            }
        }
        VRN_PUSH(IntElement(static_cast<int8_t>(*pc)), SCVT_INT);
        pc += 1;
        VRN_NEXT();
    }
    VRN_PUSH_IMMEDIATE_CASE(BC_PUSH_INT_S, IntElement(VRN_S16), 2, SCVT_INT)
    VRN_PUSH_IMMEDIATE_CASE(BC_PUSH_INT_UC, WordElement(*pc), 1, SCVT_INT)
    VRN_PUSH_IMMEDIATE_CASE(BC_PUSH_INT_US, WordElement(LoadBE16(pc)), 2, SCVT_INT)
    VRN_PUSH_IMMEDIATE_CASE(BC_PUSH_UINT_C, WordElement(*pc), 1, SCVT_UINT)
    VRN_PUSH_IMMEDIATE_CASE(BC_PUSH_UINT_S, WordElement(LoadBE16(pc)), 2, SCVT_UINT)
    VRN_PUSH_IMMEDIATE_CASE(BC_PUSH_NULL, VMStackElement(), 0, SCVT_NULL)
    VRN_PUSH_IMMEDIATE_CASE(BC_RESERVE_LOCAL, IntElement(0), 0, SCVT_INT)
    VRN_PUSH_LOCAL_CASE(BC_PUSH_LOCAL, VRN_S32, 4)
    VRN_PUSH_LOCAL_CASE(BC_PUSH_LOCAL_CO, *pc, 1)
    VRN_PUSH_LOCAL_CASE(BC_PUSH_LOCAL_SO, VRN_S16, 2)
    VRN_SET_LOCAL_CASE(BC_SET_LOCAL, VRN_S32, 4)
    VRN_SET_LOCAL_CASE(BC_SET_LOCAL_CO, *pc, 1)
    VRN_SET_LOCAL_CASE(BC_SET_LOCAL_SO, VRN_S16, 2)
    VRN_PUSH_GLOBAL_CASE(BC_PUSH_GLOBAL, VRN_S16, 2)
    VRN_PUSH_GLOBAL_CASE(BC_PUSH_GLOBAL_CO, *pc, 1)
    VRN_PUSH_PARAM_CASE(BC_PUSH_PARAM, VRN_S32, 4)
    VRN_PUSH_PARAM_CASE(BC_PUSH_PARAM_CO, *pc, 1)
    VRN_PUSH_PARAM_CASE(BC_PUSH_PARAM_SO, VRN_S16, 2)
    VRN_PUSH_DATA_CASE(BC_PUSH_DATAVAL, LoadBE16(pc), 2)
    VRN_PUSH_DATA_CASE(BC_PUSH_DATAVAL_CO, *pc, 1)
#undef VRN_PUSH_IMMEDIATE_CASE
#undef VRN_PUSH_LOCAL_CASE
#undef VRN_SET_LOCAL_CASE
#undef VRN_PUSH_GLOBAL_CASE
#undef VRN_PUSH_PARAM_CASE
#undef VRN_PUSH_DATA_CASE
    VRN_CASE(BC_PUSH_STRING) {
        if (!VRN_ROOM(1))
            goto step;
        VRN_PUSH_TEXT(pc);
        // The text from the image (the copy may hold a row index in its place);
        // the image check found its end.
        pc += std::strlen(reinterpret_cast<const char*>(VRN_ORIGINAL() + (pc - code))) + 1;
        VRN_NEXT();
    }
    VRN_CASE(BC_PUSH_STRING_AT) {
        if (!VRN_ROOM(1))
            goto step;
        VRN_PUSH_TEXT(pc + 2 + static_cast<int16_t>(LoadBE16(pc)));
        pc += 2;
        VRN_NEXT();
    }
    VRN_CASE(BC_SET_GLOBAL) {
        const ptrdiff_t slot = ScriptVariable(VRN_S16, sp, scriptVariables, types);
        if (slot < 0 || slot >= sp - 1)
            goto step;
        pc += 2;
        VRN_MOVE_TOP_TO(slot);
        VRN_NEXT();
    }
    VRN_CASE(BC_DO_MATH_OP) {
        VRN_OPERATE(*pc, goto step);
        pc += 1;
        VRN_NEXT();
    }
    // Strings joined by `+` without the routine tables' general path, where
    // the operands are no two numbers; the operands are released after the
    // result is made, as there.
#define VRN_CONCATENATE()                                                                  \
    do {                                                                                   \
        VMStackElement joined_;                                                            \
        uint8_t joinedType_ = SCVT_NULL;                                                   \
        const uint8_t* after_ = sp >= 2 ? JoinRun(stack, types, sp, VRN_ORIGINAL(), pc - code,          \
                                                  m_pScript->scriptBinSize, arena, &joined_, &joinedType_) \
                                        : nullptr;                                         \
        if (after_ != nullptr) {                                                           \
            pc = code + (after_ - VRN_ORIGINAL());                                         \
            const VMStackElement left_ = stack[sp - 2];                                    \
            const uint8_t leftType_ = types[sp - 2];                                       \
            const VMStackElement right_ = stack[sp - 1];                                   \
            const uint8_t rightType_ = types[sp - 1];                                      \
            --sp;                                                                          \
            stack[sp - 1] = joined_; /* its reference moves onto the stack */              \
            types[sp - 1] = joinedType_;                                                   \
            VRN_DEC_REF(left_, leftType_);                                                 \
            VRN_DEC_REF(right_, rightType_);                                               \
            VRN_FUSE_STORE();                                                              \
            VRN_NEXT();                                                                    \
        }                                                                                  \
    } while (0)
#define VRN_OPERATOR_CASE(id, text, precedence, pops) \
    VRN_CASE(BC_##id) {                               \
        VRN_OPERATE(id, {                             \
            if (id == OPID_PLUS)                      \
                VRN_CONCATENATE();                    \
            goto step;                                \
        });                                           \
        if (id >= OPID_LT && id <= OPID_NEQ)          \
            VRN_FUSE_JUMP();                          \
        else                                          \
            VRN_FUSE_STORE();                         \
        VRN_NEXT();                                   \
    }
    VRN_SCRIPT_OPERATORS(VRN_OPERATOR_CASE)
#undef VRN_OPERATOR_CASE
#undef VRN_CONCATENATE
    VRN_CASE(BC_GOTO_IF_TRUE) {
        VRN_JUMP_IF(true);
        VRN_NEXT();
    }
    VRN_CASE(BC_GOTO_IF_FALSE) {
        VRN_JUMP_IF(false);
        VRN_NEXT();
    }
    VRN_CASE(BC_GOTO) {
        pc += 2 + static_cast<int16_t>(LoadBE16(pc));
        VRN_NEXT();
    }
    // Releases a number of values given by the instruction.
#define VRN_RELEASE_CASE(name, read, width) \
    VRN_CASE(name) {                        \
        const ptrdiff_t n = read;           \
        if (n > sp)                         \
            goto step;                      \
        VRN_RELEASE_TOP(n);                 \
        pc += width;                        \
        VRN_NEXT();                         \
    }
    VRN_RELEASE_CASE(BC_POP_ONE, 1, 0)
    VRN_RELEASE_CASE(BC_POP_N, *pc + 1, 1)
    VRN_RELEASE_CASE(BC_PRINT, *pc, 1)
#undef VRN_RELEASE_CASE
    // A call: count, distance, and in the debug form a location after them.
#define VRN_CALL_CASE(name, debug)                                  \
    VRN_CASE(name) {                                                \
        const int n = pc[0];                                        \
        if (sp < n + 1 || !VRN_ROOM(2))                             \
            goto step;                                              \
        const auto distance = static_cast<int32_t>(LoadBE32(pc + 1)); \
        if (debug)                                                  \
            location(pc + 5);                                       \
        pc += debug ? 9 : 5;                                        \
        VRN_ENTER(n, static_cast<int32_t>(pc - code) + distance);   \
        VRN_NEXT();                                                 \
    }
    VRN_CALL_CASE(BC_CALL_SCRIPT_FUNCTION, false)
    VRN_CALL_CASE(BC_CALL_SCRIPT_FUNCTION_DBG, true)
#undef VRN_CALL_CASE
    VRN_CASE(BC_RETURN_SCRIPT_FUNCTION)
    VRN_CASE(BC_RETURN_SCRIPT_FUNCTION_DBG) {
        // Back to a script caller, or out of the entry frame to the host,
        // through an intact frame; a value the host wants converted and
        // every damaged frame are Step's.
        if (fp >= sp || types[fp] != kFrameWordType)
            goto step;
        const int32_t n = stack[fp].vali;
        if (n < 0 || n > sp - fp - 4)
            goto step;
        const ptrdiff_t words = fp + n + 1;
        if (types[words] != kFrameWordType || types[words + 1] != kFrameWordType)
            goto step;
        const int32_t position = stack[words].vali;
        const int32_t link = stack[words + 1].vali;
        if (position == 0) {
            // As Step and EndEntryFrame leave it: the value goes to the
            // result (the result's old value released first), the frame's
            // slots are released from the top down, and a script suspended
            // under the call takes up where it stood.
            const uint8_t valueType = types[sp - 1];
            if (valueType == kFrameWordType || (wanted < SCVT_UNKNOWN && valueType != wanted) || link < 0 ||
                link > static_cast<int32_t>(YT_RUNNING))
                goto step;
            int32_t resumeAt = 0;
            int32_t resumeFp = 0;
            if (link != YT_FINISHED) {
                if (types[words + 2] != kFrameWordType || types[words + 3] != kFrameWordType)
                    goto step;
                resumeAt = stack[words + 2].vali;
                resumeFp = stack[words + 3].vali;
                if (resumeFp < 0 || resumeFp >= fp)
                    goto step;
            }
            // The stack's reference moves into the result: taking another
            // and dropping the stack's would change no count.
            --sp;
            const VMStackElement old = result.m_data;
            const auto oldType = static_cast<uint8_t>(result.m_type);
            result.m_data = stack[sp];
            result.m_type = static_cast<VrnScriptVarType>(valueType);
            VRN_DEC_REF(old, oldType);
            VRN_RELEASE_TOP(sp - fp);
            VRN_SAVE();
            if (link != YT_FINISHED) {
                m_script.m_pCurrentPtr = VRN_ORIGINAL() + resumeAt;
                m_fp = static_cast<uint16_t>(resumeFp);
            }
            m_yielded = static_cast<YieldType>(link);
            return 1;
        }
        if (position < 0 || position >= VRN_END() - code || link < 0 || link >= fp)
            goto step;
        // The returned value leaves the stack with its reference, the
        // frame's slots are released from the top down, and the value goes
        // into the caller's result slot, as in Step.
        const VMStackElement value = stack[sp - 1];
        const uint8_t valueType = types[sp - 1];
        --sp;
        VRN_RELEASE_TOP(sp - fp);
        VRN_PUSH(value, valueType);
        fp = link;
        pc = code + position;
        VRN_NEXT();
    }
    VRN_CASE(BC_INDEX_COMPLEX) {
        if (sp < 2)
            goto step;
        const uint8_t containerType = types[sp - 2];
        if (containerType == SCVT_SARRAY && types[sp - 1] == SCVT_INT) {
            const auto* a = reinterpret_cast<const VrnScriptVMArrayData*>(arena + stack[sp - 2].valu);
            const int32_t i = stack[sp - 1].vali;
            VMStackElement data;
            uint8_t type = SCVT_NULL;
            if (i >= 0 && i < a->size) {
                const VMValue& e = reinterpret_cast<const VMValue*>(arena + a->pData.Address())[i];
                data = e.m_data;
                type = static_cast<uint8_t>(e.m_type);
                VRN_INC_REF(data, type);
            }
            const VMStackElement container = stack[sp - 2];
            --sp;
            stack[sp - 1] = data;
            types[sp - 1] = type;
            VRN_DEC_REF(container, SCVT_SARRAY);
            VRN_NEXT();
        }
        if (containerType == SCVT_MAP) {
            const VMValue* found = MapData(stack[sp - 2], stack[sp - 1], types[sp - 1]);
            VMStackElement data;
            uint8_t type = SCVT_NULL;
            if (found != nullptr) {
                data = found->m_data;
                type = static_cast<uint8_t>(found->m_type);
                VRN_INC_REF(data, type);
            }
            sp -= 2;
            const VMStackElement container = stack[sp];
            const VMStackElement key = stack[sp + 1];
            const uint8_t keyType = types[sp + 1];
            VRN_PUSH(data, type); // the element's reference moves onto the stack
            VRN_DEC_REF(container, SCVT_MAP);
            VRN_DEC_REF(key, keyType);
            VRN_NEXT();
        }
        const VrnScriptVM_TypeHandler* h = GetTypeHandler(containerType);
        if (h == nullptr)
            goto step;
        sp -= 2;
        const VMStackElement container = stack[sp];
        const VMStackElement key = stack[sp + 1];
        const uint8_t keyType = types[sp + 1];
        VMStackElement data;
        uint8_t type = SCVT_NULL;
        VRN_CALL_OUT(ElementOf(h, container, key, keyType, &data, &type));
        VRN_PUSH(data, type); // the element's reference moves onto the stack
        VRN_DEC_REF(container, containerType);
        VRN_DEC_REF(key, keyType);
        VRN_NEXT();
    }
    VRN_CASE(BC_SET_LOCAL_INDEXED) {
        // One key into a local collection; longer key paths are Step's.
        const ptrdiff_t n = static_cast<int16_t>(LoadBE16(pc + 1));
        if (pc[0] != 1 || !IsLocal(n, sp) || sp < 2 || types[sp - n] < SCVT_SARRAY)
            goto step;
        const ptrdiff_t slot = sp - n;
        if (types[slot] == SCVT_SARRAY && types[sp - 1] == SCVT_INT) {
            // A store inside the array's storage: the value's reference
            // moves from the stack into the element.
            auto* a = reinterpret_cast<VrnScriptVMArrayData*>(arena + stack[slot].valu);
            const int32_t i = stack[sp - 1].vali;
            if (a->refCount != VrnScriptVM::kRefCountStuck && i >= 0 && i < a->capacity) {
                VMValue& e = reinterpret_cast<VMValue*>(arena + a->pData.Address())[i];
                if (i >= a->size)
                    a->size = i + 1; // the elements between are null already
                const VMStackElement old = e.m_data;
                const uint8_t oldType = static_cast<uint8_t>(e.m_type);
                e.m_data = stack[sp - 2];
                e.m_type = static_cast<VrnScriptVarType>(types[sp - 2]);
                sp -= 2;
                pc += 3;
                VRN_DEC_REF(old, oldType);
                VRN_NEXT();
            }
        }
        if (types[slot] == SCVT_MAP) {
            // A key the map holds already: the value's reference moves from
            // the stack into the entry. A key that the map's index shows
            // absent is added in the same call.
            const MapStore into = StoreInMap(stack[slot], stack[sp - 1], types[sp - 1], stack[sp - 2], types[sp - 2]);
            if (into.done) {
                pc += 3;
                VRN_RELEASE_TOP(2);
                VRN_NEXT();
            }
            if (VMValue* stored = into.stored) {
                const VMStackElement old = stored->m_data;
                const uint8_t oldType = static_cast<uint8_t>(stored->m_type);
                stored->m_data = stack[sp - 2];
                stored->m_type = static_cast<VrnScriptVarType>(types[sp - 2]);
                const VMStackElement key = stack[sp - 1];
                const uint8_t keyType = types[sp - 1];
                sp -= 2;
                pc += 3;
                VRN_DEC_REF(old, oldType);
                VRN_DEC_REF(key, keyType);
                VRN_NEXT();
            }
        }
        const VrnScriptVM_TypeHandler* h = GetTypeHandler(types[slot]);
        if (h == nullptr)
            goto step;
        pc += 3;
        VRN_CALL_OUT(StoreElement(h, stack[slot], stack[sp - 1], types[sp - 1], stack[sp - 2], types[sp - 2]));
        VRN_RELEASE_TOP(2);
        VRN_NEXT();
    }
    VRN_CASE(BC_PUSH_NEW_OBJECT) {
        // Arrays and maps; the game's own types, and missing arguments, are
        // Step's.
        const uint8_t type = pc[0];
        const uint32_t n = LoadBE32(pc + 2);
        if ((type != SCVT_SARRAY && type != SCVT_MAP) || n > static_cast<uint32_t>(sp) || !VRN_ROOM(1))
            goto step;
        const uint8_t index = pc[1];
        VMStackElement made;
        uint8_t madeType = SCVT_NULL;
        pc += 6;
        VRN_CALL_OUT(CreateCollection(type, index, stack + (sp - n), types + (sp - n), n, &made, &madeType));
        VRN_RELEASE_TOP(static_cast<ptrdiff_t>(n));
        VRN_PUSH(made, madeType); // its reference moves onto the stack
        VRN_NEXT();
    }
    VRN_CASE(BC_CALL_FUNCTION)
    VRN_CASE(BC_UNUSED_1)
    VRN_CASE(BC_CALL_OBJECT_FUNCTION) {
        VRN_NEXT();
    }
    VRN_CASE(BC_CALL_INDEX_FUNCTION)
    VRN_CASE(BC_CALL_INDEX_FUNCTION_DBG) {
        // Natives are the commonest call: made here, without Step's checks
        // that only a failed stack or an instruction hook would fail, and
        // with the arguments released and the result pushed as the loop
        // does; NativeCall takes a native's repeated call and a call
        // without its arguments.
        if (m_stackFailed || m_pInstructionHook != nullptr)
            goto step;
        const uint8_t* const start = VRN_ORIGINAL() + (pc - 1 - code);
        const bool debug = *start == BC_CALL_INDEX_FUNCTION_DBG;
        pc += debug ? 7 : 3;
        const int n = start[1];
        const ptrdiff_t first = sp - n;
        if (m_yielded == YT_FUNCTION || first < 0) [[unlikely]] {
            VRN_SAVE();
            if (const int done = NativeCall(result, wanted, start, debug); done >= 0)
                return done;
            VRN_LOAD();
        } else {
            if (debug)
                location(start + 4);
            VrnScriptVM_IndexFunctionArgs args;
            args.index = LoadBE16(start + 2);
            args.pArgTypes = types + first;
            args.pArgValues = stack + first;
            args.noArgs = n;
            m_yielded = YT_RUNNING;
            VRN_CALL_OUT(IndexFunctionHandler(&args));
            if (m_yielded == YT_FUNCTION || m_yielded == YT_STOP) [[unlikely]]
                return NativeCallStopped(result, wanted, args.result, static_cast<int>(first), start);
            VRN_RELEASE_TOP(sp - first);
            if (VRN_ROOM(1))
                VRN_PUSH(args.result.m_data, static_cast<uint8_t>(args.result.m_type));
            else
                VRN_CALL_OUT(PushAdopted(args.result.m_data, args.result.m_type));
            args.result.Forget(); // its reference moved onto the stack
        }
        if (pc < code || pc >= VRN_END() || m_stackFailed)
            goto boundary;
        VRN_NEXT();
    }
    VRN_CASE(BC_END)
    VRN_CASE(BC_CALL_RUNTIME_FUNCTION)
    VRN_CASE(BC_CALL_RUNTIME_FUNCTION_DBG)
    VRN_CASE(BC_YIELD)
    VRN_CASE(BC_YIELD_DBG)
    VRN_CASE(BC_GETARG)
    VRN_CASE(BC_GETSIZE)
    VRN_CASE(BC_GETTYPE)
    VRN_CASE(BC_GETKEYS)
    VRN_CASE(BC_REMOVEELEMENT)
    VRN_CASE(BC_SET_GLOBAL_INDEXED)
    VRN_CASE(BC_SET_REALGLOBAL)
    VRN_CASE(BC_SET_REALGLOBAL_INDEXED)
    VRN_CASE(BC_PUSH_REALGLOBAL)
    VRN_CASE(BC_CREATE_STRING)
    VRN_CASE(BC_CREATE_STRING_AT)
    VRN_CASE(BC_DBG_MARK)
    VRN_CASE(BC_DBG_LINE)
    VRN_CASE(BC_CALL_FUNCTION_PTR)
    VRN_CASE(BC_CALL_FUNCTION_PTR_DBG)
        goto step;
#if VRN_SCRIPT_COMPUTED_GOTO
    // Superinstructions: the sequences of the dispatch map's families
    // (VrnScriptDispatchMap.h) in one step, for int and float operands; pc
    // stands after the first opcode, and `o` is where the operand of an
    // instruction of the sequence lies from there. Anything else, and every
    // case a check refuses, goes to the first instruction's own handler.
    // A local n read after the sequence pushed `depth` values (none of
    // which it may name), into (d, t).
#define VRN_SUPER_LOCAL(d, t, n, depth)                                   \
    const ptrdiff_t d##Slot_ = sp + (depth) - (n);                        \
    if (!IsSlot(d##Slot_, sp)) /* n names none of the pushed values */    \
        goto superFallback;                                               \
    VMStackElement d = stack[d##Slot_];                                   \
    uint8_t t = types[d##Slot_]
    // Parameter n, when the frame has it (the count and the missing ones
    // are the handler's).
#define VRN_SUPER_PARAM(d, t, n)                                          \
    const int32_t d##N_ = (n);                                            \
    if (d##N_ == 0 || d##N_ > ArgumentCount(stack, types, sp, fp))        \
        goto superFallback;                                               \
    VMStackElement d = stack[fp + d##N_];                                 \
    uint8_t t = types[fp + d##N_]
#define VRN_SUPER_CONSTANT(d, t, o)                                       \
    VMStackElement d = IntElement(static_cast<int8_t>(pc[o]));            \
    uint8_t t = SCVT_INT
#define VRN_SUPER_OPERATE(op, l, lt, r, rt)                               \
    if (!FastBinary(op, l, lt, r, rt))                                    \
    goto superFallback
    // The result (d, t) stored into local n as SET_LOCAL_CO does, with
    // `top` values on the stack counting the result; then sp = top - 1 and
    // pc moves by `width`.
#define VRN_SUPER_STORE(d, t, n, width, top)                              \
    do {                                                                  \
        const ptrdiff_t top_ = (top);                                     \
        const ptrdiff_t into_ = (n);                                      \
        /* 2 to top_: a slot below the result's own */                    \
        if (static_cast<uint64_t>(into_ - 2) > static_cast<uint64_t>(top_ - 2)) \
            goto superFallback;                                           \
        const ptrdiff_t slot_ = top_ - into_;                             \
        const VMStackElement old_ = stack[slot_];                         \
        const uint8_t oldType_ = types[slot_];                            \
        if (oldType_ >= SCVT_STRING && oldType_ == kFrameWordType)        \
            goto superFallback;                                           \
        stack[slot_] = (d);                                               \
        types[slot_] = (t);                                               \
        sp = top_ - 1;                                                    \
        pc += (width);                                                    \
        VRN_DEC_REF(old_, oldType_);                                      \
        VRN_NEXT();                                                       \
    } while (0)
    // Comparison i of (x, xt) and (y, yt), taken by GOTO_IF_FALSE (even i)
    // or GOTO_IF_TRUE (odd i) whose distance lies at o; once the comparison
    // is settled `settled` runs and pc moves by `width`. Two ints branch on
    // the comparison itself, on the path laid out straight, other numbers go
    // through FastBinary, and anything else runs `otherwise`.
#define VRN_SUPER_COMPARE_JUMP(i, x, xt, y, yt, o, width, settled, otherwise) \
    do {                                                                  \
        bool holds_;                                                      \
        if (__builtin_expect((xt) == SCVT_INT && (yt) == SCVT_INT, 1)) {    \
            holds_ = IntCompare(VRN_COMPARISON(i), (x).vali, (y).vali);   \
        } else {                                                          \
            VMStackElement compared_ = (x);                               \
            uint8_t comparedType_ = (xt);                                 \
            if (!FastBinary(VRN_COMPARISON(i), compared_, comparedType_, (y), (yt))) \
                otherwise;                                                \
            holds_ = compared_.vali != 0;                                 \
        }                                                                 \
        settled;                                                          \
        const auto distance_ = static_cast<int16_t>(LoadBE16(pc + (o)));  \
        pc += (width);                                                    \
        if (holds_ == ((i) % 2 == 1))                                     \
            pc += distance_;                                              \
        VRN_NEXT();                                                       \
    } while (0)
#define VRN_ARITHMETIC(i) kArithmetic[i]
#define VRN_COMPARISON(i) kComparisons[(i) / 2]

    // Sequences that push two operands and apply an operator to them: the
    // fetches of the left (l, lt) and the right (r, rt) operand, the
    // operator, and what becomes of the result.
#define VRN_SUPER_TWO_PUSHES(left, right, op, finish)                     \
    {                                                                     \
        left;                                                             \
        right;                                                            \
        if (!VRN_ROOM(2))                                                 \
            goto superFallback;                                           \
        VRN_SUPER_OPERATE(op, l, lt, r, rt);                              \
        finish;                                                           \
    }
#define VRN_FIRST_LOCAL VRN_SUPER_LOCAL(l, lt, pc[0], 0)
#define VRN_FIRST_PARAM VRN_SUPER_PARAM(l, lt, pc[0])
#define VRN_SECOND_LOCAL VRN_SUPER_LOCAL(r, rt, pc[2], 1)
#define VRN_SECOND_CONSTANT VRN_SUPER_CONSTANT(r, rt, 2)
    // L K A S: local = local op constant, as in `i = i + 1`.
#define VRN_DO_LKAS(i) \
    VRN_SUPER_TWO_PUSHES(VRN_FIRST_LOCAL, VRN_SECOND_CONSTANT, VRN_ARITHMETIC(i), VRN_SUPER_STORE(l, lt, pc[5], 6, sp + 1))
    // L K U S L L C J: a numeric for loop's step, `i = i + 1` and its test
    // `i < limit` with the jump back; when the test's operands are not
    // numbers, the test is dispatched on its own after the step.
#define VRN_DO_LKUSLLCJ(i)                                                \
    {                                                                     \
        VRN_FIRST_LOCAL;                                                  \
        VRN_SECOND_CONSTANT;                                              \
        const ptrdiff_t into = sp + 1 - pc[5];                            \
        if (!VRN_ROOM(2) || !IsSlot(into, sp))                            \
            goto superFallback;                                           \
        VRN_SUPER_OPERATE(OPID_PLUS, l, lt, r, rt);                       \
        const VMStackElement old = stack[into];                           \
        const uint8_t oldType = types[into];                              \
        if (oldType >= SCVT_STRING && oldType == kFrameWordType)          \
            goto superFallback;                                           \
        stack[into] = l;                                                  \
        types[into] = lt;                                                 \
        pc += 6; /* at the test's first push */                           \
        VRN_DEC_REF(old, oldType);                                        \
        const ptrdiff_t a = sp - pc[1];                                   \
        const ptrdiff_t b = sp + 1 - pc[3];                               \
        if (!IsSlot(a, sp) || !IsSlot(b, sp))                             \
            VRN_NEXT();                                                   \
        VRN_SUPER_COMPARE_JUMP(i, stack[a], types[a], stack[b], types[b], 6, 8, (void)0, VRN_NEXT()); \
    }
    // L L K A U: a local plus a local op a constant, as in `s + i * 3`; an
    // int sum that a K A S step stores goes to that step's tail below.
#define VRN_DO_LLKAU(i)                                                   \
    {                                                                     \
        VRN_SUPER_LOCAL(s, st, pc[0], 0);                                 \
        VRN_SUPER_LOCAL(l, lt, pc[2], 1);                                 \
        VRN_SUPER_CONSTANT(r, rt, 4);                                     \
        if (!VRN_ROOM(3))                                                 \
            goto superFallback;                                           \
        VRN_SUPER_OPERATE(VRN_ARITHMETIC(i), l, lt, r, rt);               \
        VRN_SUPER_OPERATE(OPID_PLUS, s, st, l, lt);                       \
        pc += 7;                                                          \
        if (const uint32_t then = *pc - kKAS; st == SCVT_INT && then < kNumArithmetic) { \
            handed = s;                                                   \
            goto* kIntStoredAfter[then];                                  \
        }                                                                 \
        VRN_PUSH(s, st);                                                  \
        VRN_NEXT();                                                       \
    }
    // K A S: local = top op constant.
#define VRN_DO_KAS(i)                                                     \
    {                                                                     \
        if (sp < 1 || !VRN_ROOM(1))                                       \
            goto superFallback;                                           \
        VMStackElement l = stack[sp - 1];                                 \
        uint8_t lt = types[sp - 1];                                       \
        VRN_SUPER_CONSTANT(r, rt, 0);                                     \
        VRN_SUPER_OPERATE(VRN_ARITHMETIC(i), l, lt, r, rt);               \
        VRN_SUPER_STORE(l, lt, pc[3], 4, sp);                                 \
    }
    // A S: local = second op top.
#define VRN_DO_AS(i)                                                      \
    {                                                                     \
        if (sp < 2)                                                       \
            goto superFallback;                                           \
        VMStackElement l = stack[sp - 2];                                 \
        uint8_t lt = types[sp - 2];                                       \
        VRN_SUPER_OPERATE(VRN_ARITHMETIC(i), l, lt, stack[sp - 1], types[sp - 1]); \
        VRN_SUPER_STORE(l, lt, pc[1], 2, sp - 1);                                 \
    }
    // L L A, L K A, P K A: the result pushed.
#define VRN_SUPER_PUSH_RESULT(l, lt, width)                               \
    do {                                                                  \
        pc += (width);                                                    \
        VRN_PUSH(l, lt);                                                  \
        VRN_NEXT();                                                       \
    } while (0)
#define VRN_DO_LLA(i) \
    VRN_SUPER_TWO_PUSHES(VRN_FIRST_LOCAL, VRN_SECOND_LOCAL, VRN_ARITHMETIC(i), VRN_SUPER_PUSH_RESULT(l, lt, 4))
#define VRN_DO_LKA(i) \
    VRN_SUPER_TWO_PUSHES(VRN_FIRST_LOCAL, VRN_SECOND_CONSTANT, VRN_ARITHMETIC(i), VRN_SUPER_PUSH_RESULT(l, lt, 4))
#define VRN_DO_PKA(i) \
    VRN_SUPER_TWO_PUSHES(VRN_FIRST_PARAM, VRN_SECOND_CONSTANT, VRN_ARITHMETIC(i), VRN_SUPER_PUSH_RESULT(l, lt, 4))
    // L A: top = top op local.
#define VRN_DO_LA(i)                                                      \
    {                                                                     \
        if (sp < 1 || !VRN_ROOM(1))                                       \
            goto superFallback;                                           \
        VRN_SUPER_LOCAL(r, rt, pc[0], 0);                                 \
        VRN_SUPER_OPERATE(VRN_ARITHMETIC(i), stack[sp - 1], types[sp - 1], r, rt); \
        pc += 2;                                                          \
        VRN_NEXT();                                                       \
    }
    // L L C J, L K C J, P K C J: a loop's or an if's test.
#define VRN_SUPER_TWO_TESTED(left, right, i)                              \
    {                                                                     \
        left;                                                             \
        right;                                                            \
        if (!VRN_ROOM(2))                                                 \
            goto superFallback;                                           \
        VRN_SUPER_COMPARE_JUMP(i, l, lt, r, rt, 5, 7, (void)0, goto superFallback); \
    }
#define VRN_DO_LLCJ(i) VRN_SUPER_TWO_TESTED(VRN_FIRST_LOCAL, VRN_SECOND_LOCAL, i)
#define VRN_DO_LKCJ(i) VRN_SUPER_TWO_TESTED(VRN_FIRST_LOCAL, VRN_SECOND_CONSTANT, i)
#define VRN_DO_PKCJ(i) VRN_SUPER_TWO_TESTED(VRN_FIRST_PARAM, VRN_SECOND_CONSTANT, i)
    // L C J: top compared with a local; C J: second compared with top.
#define VRN_DO_LCJ(i)                                                     \
    {                                                                     \
        if (sp < 1 || !VRN_ROOM(1))                                       \
            goto superFallback;                                           \
        VRN_SUPER_LOCAL(r, rt, pc[0], 0);                                 \
        VRN_SUPER_COMPARE_JUMP(i, stack[sp - 1], types[sp - 1], r, rt, 3, 5, --sp, goto superFallback); \
    }
#define VRN_DO_CJ(i)                                                      \
    {                                                                     \
        if (sp < 2)                                                       \
            goto superFallback;                                           \
        VRN_SUPER_COMPARE_JUMP(i, stack[sp - 2], types[sp - 2], stack[sp - 1], types[sp - 1], 1, 3, sp -= 2, \
                               goto superFallback);                       \
    }
    // The element of the array (c, ct) under an int key, or of the map
    // (c, ct) under any key (k, kt), into `element` (null when absent); any
    // other collection or key falls back.
#define VRN_SUPER_ELEMENT(element, c, ct, k, kt)                          \
    const VMValue* element = nullptr;                                     \
    if ((kt) == kFrameWordType)                                           \
        goto superFallback;                                               \
    if ((ct) == SCVT_SARRAY && (kt) == SCVT_INT) {                        \
        const auto* a_ = reinterpret_cast<const VrnScriptVMArrayData*>(arena + (c).valu); \
        if ((k).vali >= 0 && (k).vali < a_->size)                         \
            element = reinterpret_cast<const VMValue*>(arena + a_->pData.Address()) + (k).vali; \
    } else if ((ct) == SCVT_MAP) {                                        \
        element = MapData(c, k, kt);                                      \
    } else {                                                              \
        goto superFallback;                                               \
    }
    // That element pushed with its reference, null where there is none;
    // then pc moves by `width`.
#define VRN_SUPER_PUSH_ELEMENT(c, ct, k, kt, width)                       \
    VRN_SUPER_ELEMENT(element, c, ct, k, kt);                             \
    const VMStackElement got = element != nullptr ? element->m_data : VMStackElement(); \
    const auto gotType = static_cast<uint8_t>(element != nullptr ? element->m_type : SCVT_NULL); \
    pc += (width);                                                        \
    VRN_PUSH(got, gotType);                                               \
    VRN_INC_REF(got, gotType);                                            \
    VRN_NEXT()
    // L L I: an element of a local array by a local int, or of a local map.
#define VRN_DO_LLI(i)                                                     \
    {                                                                     \
        VRN_SUPER_LOCAL(c, ct, pc[0], 0);                                 \
        VRN_SUPER_LOCAL(k, kt, pc[2], 1);                                 \
        if (!VRN_ROOM(2))                                                 \
            goto superFallback;                                           \
        VRN_SUPER_PUSH_ELEMENT(c, ct, k, kt, 4);                          \
    }
    // L L I L C J: an element of a local array or map compared with a
    // local, and the jump on it, as in `while (a[i] < p)`; the element is
    // never pushed, so it takes no reference.
#define VRN_DO_LLILCJ(i)                                                  \
    {                                                                     \
        VRN_SUPER_LOCAL(c, ct, pc[0], 0);                                 \
        VRN_SUPER_LOCAL(k, kt, pc[2], 1);                                 \
        VRN_SUPER_LOCAL(y, yt, pc[5], 1);                                 \
        if (!VRN_ROOM(2))                                                 \
            goto superFallback;                                           \
        const VMValue* element = nullptr;                                 \
        if (ct == SCVT_SARRAY && kt == SCVT_INT) {                        \
            const auto* a_ = reinterpret_cast<const VrnScriptVMArrayData*>(arena + c.valu); \
            if (k.vali >= 0 && k.vali < a_->size)                         \
                element = reinterpret_cast<const VMValue*>(arena + a_->pData.Address()) + k.vali; \
        } else if (ct == SCVT_MAP && kt != kFrameWordType) {              \
            element = MapData(c, k, kt);                                  \
        } else {                                                          \
            goto superFallback;                                           \
        }                                                                 \
        const VMStackElement e = element != nullptr ? element->m_data : VMStackElement(); \
        const auto et = static_cast<uint8_t>(element != nullptr ? element->m_type : SCVT_NULL); \
        VRN_SUPER_COMPARE_JUMP(i, e, et, y, yt, 8, 10, (void)0, goto superFallback); \
    }
    // L L K O I: an element of a local array or map under a local op a
    // constant, as in `a[i + 1]`; the operator read as the step runs.
#define VRN_DO_LLKOI(i)                                                   \
    {                                                                     \
        VRN_SUPER_LOCAL(c, ct, pc[0], 0);                                 \
        VRN_SUPER_LOCAL(k, kt, pc[2], 1);                                 \
        VRN_SUPER_CONSTANT(r, rt, 4);                                     \
        if (!VRN_ROOM(3))                                                 \
            goto superFallback;                                           \
        VRN_SUPER_OPERATE(static_cast<VrnScriptMathOperatorID>(pc[5] - BC_OPID_START), k, kt, r, rt); \
        VRN_SUPER_PUSH_ELEMENT(c, ct, k, kt, 7);                          \
    }
    // L L L I U S: a local plus an element, into a local, as in
    // `s = s + a[i]`, for number elements.
#define VRN_DO_LLLIUS(i)                                                  \
    {                                                                     \
        VRN_SUPER_LOCAL(s, st, pc[0], 0);                                 \
        VRN_SUPER_LOCAL(c, ct, pc[2], 1);                                 \
        VRN_SUPER_LOCAL(k, kt, pc[4], 2);                                 \
        if (!VRN_ROOM(3))                                                 \
            goto superFallback;                                           \
        VRN_SUPER_ELEMENT(element, c, ct, k, kt);                         \
        VMStackElement e = element != nullptr ? element->m_data : VMStackElement(); \
        uint8_t et = static_cast<uint8_t>(element != nullptr ? element->m_type : SCVT_NULL); \
        VRN_SUPER_OPERATE(OPID_PLUS, s, st, e, et);                       \
        VRN_SUPER_STORE(s, st, pc[8], 9, sp + 1);                         \
    }
    // Stores (v, vt) under the key (k, kt) into the array or map in local n,
    // as SET_LOCAL_INDEXED with one key, with `top` values on the stack
    // counting the key: an array element inside its storage, or a key the
    // map holds already. The value's reference, if it has one, moves into
    // the element; then sp = top - 2 and pc moves by `width`.
#define VRN_SUPER_INDEXED_STORE(v, vt, k, kt, n, top, width)                \
    do {                                                                  \
        const ptrdiff_t into_ = (n);                                      \
        const ptrdiff_t top_ = (top);                                     \
        if (into_ < 3 || into_ > top_ || (vt) == kFrameWordType)          \
            goto superFallback;                                           \
        const ptrdiff_t slot_ = top_ - into_;                             \
        VMValue* element_ = nullptr;                                      \
        if (types[slot_] == SCVT_SARRAY && (kt) == SCVT_INT) {            \
            auto* a_ = reinterpret_cast<VrnScriptVMArrayData*>(arena + stack[slot_].valu); \
            if (a_->refCount != VrnScriptVM::kRefCountStuck && (k).vali >= 0 && (k).vali < a_->capacity) { \
                element_ = reinterpret_cast<VMValue*>(arena + a_->pData.Address()) + (k).vali; \
                if ((k).vali >= a_->size)                                 \
                    a_->size = (k).vali + 1; /* the elements between are null already */ \
            }                                                             \
        } else if (types[slot_] == SCVT_MAP && (kt) != kFrameWordType) {  \
            element_ = StoredMapData(stack[slot_], k, kt);                \
        }                                                                 \
        if (element_ == nullptr)                                          \
            goto superFallback;                                           \
        const VMStackElement old_ = element_->m_data;                     \
        const auto oldType_ = static_cast<uint8_t>(element_->m_type);     \
        element_->m_data = (v);                                           \
        element_->m_type = static_cast<VrnScriptVarType>(vt);             \
        sp = top_ - 2;                                                    \
        pc += (width);                                                    \
        VRN_DEC_REF(old_, oldType_);                                      \
        VRN_NEXT();                                                       \
    } while (0)
    // L L X: a local number stored under a local key, as in `a[i] = x`.
#define VRN_DO_LLX(i)                                                     \
    {                                                                     \
        VRN_SUPER_LOCAL(v, vt, pc[0], 0);                                 \
        VRN_SUPER_LOCAL(k, kt, pc[2], 1);                                 \
        if (!VRN_ROOM(2) || vt >= SCVT_STRING)                            \
            goto superFallback;                                           \
        VRN_SUPER_INDEXED_STORE(v, vt, k, kt, static_cast<int16_t>(LoadBE16(pc + 5)), sp + 2, 7); \
    }
    // L X: the top stored under a local key, as in `a[i] = a[j]`.
#define VRN_DO_LX(i)                                                      \
    {                                                                     \
        if (sp < 1 || !VRN_ROOM(1))                                       \
            goto superFallback;                                           \
        VRN_SUPER_LOCAL(k, kt, pc[0], 0);                                 \
        VRN_SUPER_INDEXED_STORE(stack[sp - 1], types[sp - 1], k, kt, static_cast<int16_t>(LoadBE16(pc + 3)), sp + 1, 5); \
    }
    // The row of the text whose row index lies at `at` in the copy.
#define VRN_TEXT_ROW(at) textRows[RowIndexAt(at)]
    // The text at `at` in the copy as a key: its address in the image, made
    // only where a look-up needs it.
#define VRN_TEXT_KEY(at) WordElement(codeAddress + static_cast<uint32_t>((at) - code))
    // The data of the entry under the row's text, the text at `text`, in the
    // map `m`: as the row last found it while no map has changed since, else
    // (where `slotFirst`) in the index slot where the row found the text
    // last, else as `find` finds it (FieldData or StoredField). Stores leave
    // the slot to `find`: most share the row of the read just before them
    // (VrnScriptDispatchMap.cpp), which holds their map's entry.
#define VRN_FIELD(row, m, element, text, find, slotFirst)                 \
    do {                                                                  \
        if ((row).changes != g_scriptMapChanges) [[unlikely]] {           \
            (row).changes = g_scriptMapChanges;                           \
            (row).map = 0;                                                \
            (row).sameText = 0;                                           \
        }                                                                 \
        if ((row).map == (m).valu) {                                      \
            element = reinterpret_cast<VMValue*>(arena + (row).data);     \
        } else {                                                          \
            bool lasting_ = true;                                         \
            script_map::Element* entry_ = nullptr;                        \
            if ((slotFirst) && (entry_ = script_map::AtSlot(arena, m, (row).hash, (row).sameText, (row).slot))) \
                element = &entry_->m_data;                                \
            else                                                          \
                element = find(m, text, &(row), &lasting_);               \
            if (element != nullptr && lasting_) {                         \
                (row).map = (m).valu;                                     \
                (row).data = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(element) - arena); \
            }                                                             \
        }                                                                 \
    } while (0)
    // L T I: an element of a local map under a constant text, as in
    // `b["x"]`, with the key's hash made with the copy.
#define VRN_DO_LTI(i)                                                     \
    {                                                                     \
        VRN_SUPER_LOCAL(c, ct, pc[0], 0);                                 \
        if (ct != SCVT_MAP || !VRN_ROOM(2))                               \
            goto superFallback;                                           \
        TextRow& row = VRN_TEXT_ROW(pc + 2);                              \
        const VMValue* element;                                           \
        VRN_FIELD(row, c, element, VRN_TEXT_KEY(pc + 2), FieldData, true); \
        const VMStackElement got = element != nullptr ? element->m_data : VMStackElement(); \
        const auto gotType = static_cast<uint8_t>(element != nullptr ? element->m_type : SCVT_NULL); \
        pc += 2 + row.length + 2; /* the text, its NUL and INDEX_COMPLEX */ \
        VRN_PUSH(got, gotType);                                           \
        VRN_INC_REF(got, gotType);                                        \
        VRN_NEXT();                                                       \
    }
    // T X: the top stored under a constant text into a local map that holds
    // that key, as in `b["x"] = v`.
#define VRN_DO_TX(i)                                                      \
    {                                                                     \
        TextRow& row = VRN_TEXT_ROW(pc);                                  \
        const uint8_t* store = pc + row.length + 1; /* the SET_LOCAL_INDEXED */ \
        const ptrdiff_t into = static_cast<int16_t>(LoadBE16(store + 2)); \
        if (sp < 1 || !VRN_ROOM(1) || into < 3 || into > sp + 1 || types[sp + 1 - into] != SCVT_MAP || \
            types[sp - 1] == kFrameWordType)                              \
            goto superFallback;                                           \
        const VMStackElement m = stack[sp + 1 - into];                    \
        VMValue* element;                                                 \
        VRN_FIELD(row, m, element, VRN_TEXT_KEY(pc), StoredField, false); \
        if (element == nullptr)                                           \
            goto superFallback;                                           \
        const VMStackElement old = element->m_data;                       \
        const auto oldType = static_cast<uint8_t>(element->m_type);       \
        element->m_data = stack[sp - 1]; /* the value's reference moves into the entry */ \
        element->m_type = static_cast<VrnScriptVarType>(types[sp - 1]);   \
        --sp;                                                             \
        pc = store + 4;                                                   \
        VRN_DEC_REF(old, oldType);                                        \
        VRN_NEXT();                                                       \
    }
    // L T I L L M O T X: a field of a local map under a constant text, op a
    // product of two locals, stored under a constant text into a local map
    // that holds that key, as in `b["vx"] = b["vx"] - dx * m`, for number
    // fields; the operator read as the step runs. The store's text is the
    // row of the T X step that starts there; where that step lost its row,
    // the instructions go one by one.
#define VRN_DO_LTILLMOTX(i)                                               \
    {                                                                     \
        VRN_SUPER_LOCAL(c, ct, pc[0], 0);                                 \
        TextRow& row = VRN_TEXT_ROW(pc + 2);                              \
        const uint8_t* product = pc + 4 + row.length; /* the first L */   \
        if (ct != SCVT_MAP || product[6] != kTX || !VRN_ROOM(3))          \
            goto superFallback;                                           \
        VRN_SUPER_LOCAL(x, xt, product[1], 1);                            \
        VRN_SUPER_LOCAL(y, yt, product[3], 2);                            \
        TextRow& storeRow = VRN_TEXT_ROW(product + 7);                    \
        const uint8_t* store = product + 8 + storeRow.length; /* the SET_LOCAL_INDEXED */ \
        const ptrdiff_t into = sp + 2 - static_cast<int16_t>(LoadBE16(store + 2)); \
        if (!IsSlot(into, sp) || types[into] != SCVT_MAP)                 \
            goto superFallback;                                           \
        const VMValue* field;                                             \
        VRN_FIELD(row, c, field, VRN_TEXT_KEY(pc + 2), FieldData, true); \
        if (field == nullptr)                                             \
            goto superFallback;                                           \
        VMStackElement v = field->m_data;                                 \
        auto vt = static_cast<uint8_t>(field->m_type);                    \
        VRN_SUPER_OPERATE(OPID_MUL, x, xt, y, yt);                        \
        VRN_SUPER_OPERATE(static_cast<VrnScriptMathOperatorID>(VRN_ORIGINAL()[product + 5 - code] - BC_OPID_START), v, vt, x, xt); \
        const VMStackElement m = stack[into];                             \
        VMValue* element;                                                 \
        VRN_FIELD(storeRow, m, element, VRN_TEXT_KEY(product + 7), StoredField, false); \
        if (element == nullptr)                                           \
            goto superFallback;                                           \
        const VMStackElement old = element->m_data;                       \
        const auto oldType = static_cast<uint8_t>(element->m_type);       \
        element->m_data = v;                                              \
        element->m_type = static_cast<VrnScriptVarType>(vt);              \
        pc = store + 4;                                                   \
        VRN_DEC_REF(old, oldType);                                        \
        VRN_NEXT();                                                       \
    }
    // L L M A: the top and a product of two locals, as in `s + x * y`.
#define VRN_DO_LLMA(i)                                                    \
    {                                                                     \
        if (sp < 1 || !VRN_ROOM(2))                                       \
            goto superFallback;                                           \
        VRN_SUPER_LOCAL(l, lt, pc[0], 0);                                 \
        VRN_SUPER_LOCAL(r, rt, pc[2], 1);                                 \
        VRN_SUPER_OPERATE(OPID_MUL, l, lt, r, rt);                        \
        VRN_SUPER_OPERATE(VRN_ARITHMETIC(i), stack[sp - 1], types[sp - 1], l, lt); \
        pc += 5;                                                          \
        VRN_FUSE_STORE();                                                 \
        VRN_NEXT();                                                       \
    }
    // L, P: a local or a parameter pushed, with nothing after it to join.
#define VRN_DO_L(i)                                                       \
    {                                                                     \
        const ptrdiff_t n = pc[0];                                        \
        if (!IsLocal(n, sp) || !VRN_ROOM(1))                              \
            goto superFallback;                                           \
        pc += 1;                                                          \
        VRN_PUSH_COPY(sp - n);                                            \
        VRN_NEXT();                                                       \
    }
#define VRN_DO_P(i)                                                       \
    {                                                                     \
        const int32_t n = pc[0];                                          \
        const int32_t argc = ArgumentCount(stack, types, sp, fp);         \
        if (n == 0 || n > argc || !VRN_ROOM(1))                           \
            goto superFallback;                                           \
        pc += 1;                                                          \
        VRN_PUSH_COPY(fp + n);                                            \
        VRN_NEXT();                                                       \
    }
    // K A S at pc on the int `handed` that a step has just made, as if
    // pushed: with the step before it, `s = s + i * 3 - 1` in one step, the
    // sum never stored on the stack. A store over a counted value, into a
    // slot that is no local, or a division by zero pushes the int for the
    // K A S step to take on its own (the step before made sure of the room).
#define VRN_INT_STORED_AFTER(name, i)                                     \
    L_intStoredAfter_##i : {                                              \
        const ptrdiff_t slot = sp + 1 - pc[4];                            \
        if (!IsSlot(slot, sp) || types[slot] >= SCVT_STRING)              \
            goto pushHanded;                                              \
        VMStackElement v = handed;                                        \
        if (!IntBinary(VRN_ARITHMETIC(i), v.vali, static_cast<int8_t>(pc[1]), v)) \
            goto pushHanded;                                              \
        stack[slot] = v;                                                  \
        types[slot] = SCVT_INT;                                           \
        pc += 5;                                                          \
        VRN_NEXT();                                                       \
    }
    VRN_EACH_ARITHMETIC(VRN_INT_STORED_AFTER, _)
#undef VRN_INT_STORED_AFTER
pushHanded:
    VRN_PUSH(handed, SCVT_INT);
    VRN_NEXT();
#define VRN_SUPER_CASE(name, i) L_##name##_##i : VRN_DO_##name(i)
#define VRN_FAMILY_CASES(name, pattern, kind) VRN_EACH_##kind(VRN_SUPER_CASE, name)
    VRN_SCRIPT_SUPERINSTRUCTIONS(VRN_FAMILY_CASES)
#undef VRN_SUPER_CASE
#undef VRN_FAMILY_CASES
#undef VRN_DO_LKAS
#undef VRN_DO_LKUSLLCJ
#undef VRN_DO_LLKAU
#undef VRN_DO_KAS
#undef VRN_DO_AS
#undef VRN_DO_LLA
#undef VRN_DO_LKA
#undef VRN_DO_PKA
#undef VRN_DO_LA
#undef VRN_DO_LLCJ
#undef VRN_DO_LKCJ
#undef VRN_DO_PKCJ
#undef VRN_DO_LCJ
#undef VRN_DO_CJ
#undef VRN_DO_LLI
#undef VRN_DO_LLKOI
#undef VRN_DO_LLILCJ
#undef VRN_DO_LLLIUS
#undef VRN_SUPER_PUSH_ELEMENT
#undef VRN_SUPER_ELEMENT
#undef VRN_DO_LLX
#undef VRN_DO_LTI
#undef VRN_DO_TX
#undef VRN_DO_LLMA
#undef VRN_DO_LTILLMOTX
#undef VRN_TEXT_ROW
#undef VRN_TEXT_KEY
#undef VRN_FIELD
#undef VRN_DO_L
#undef VRN_DO_P
#undef VRN_DO_LX
#undef VRN_SUPER_INDEXED_STORE
#undef VRN_SUPER_PUSH_RESULT
#undef VRN_SUPER_TWO_PUSHES
#undef VRN_FIRST_LOCAL
#undef VRN_FIRST_PARAM
#undef VRN_SECOND_LOCAL
#undef VRN_SECOND_CONSTANT
#undef VRN_SUPER_LOCAL
#undef VRN_SUPER_PARAM
#undef VRN_SUPER_CONSTANT
#undef VRN_SUPER_OPERATE
#undef VRN_SUPER_STORE
#undef VRN_SUPER_COMPARE_JUMP
#undef VRN_SUPER_TWO_TESTED
#undef VRN_ARITHMETIC
#undef VRN_COMPARISON
#undef VRN_EACH_ARITHMETIC
#undef VRN_EACH_COMPARISON
#undef VRN_EACH_NONE
superFallback:
    goto* kDispatch[VRN_ORIGINAL()[pc - 1 - code]]; // the first instruction, by its own handler
L_end:
    --pc;
    goto boundary;
#endif
#if VRN_SCRIPT_COMPUTED_GOTO
L_skip:
    VRN_NEXT(); // a byte that is no opcode is stepped over
#else
    default:
        VRN_NEXT(); // a byte that is no opcode is stepped over
    }
#endif

step:
    --pc; // back to the opcode
    VRN_SAVE();
    if (const int done = Step(result, wanted); done >= 0)
        return done;
    VRN_LOAD();
    if (pc < code || pc >= VRN_END() || m_stackFailed)
        goto boundary;
    VRN_NEXT();

boundary:
    // The stack could not grow, or the program counter left the code: Step
    // stops the run with the reason.
    VRN_SAVE();
    return Step(result, wanted);
#undef VRN_CASE
#undef VRN_NEXT
#undef VRN_SAVE
#undef VRN_ORIGINAL
#undef VRN_END
#undef VRN_IN_CODE
#undef VRN_LOAD
#undef VRN_CALL_OUT
#undef VRN_COUNTED_CALL
#undef VRN_INC_REF
#undef VRN_DEC_REF
#undef VRN_ROOM
#undef VRN_PUSH
#undef VRN_PUSH_COPY
#undef VRN_RELEASE_TOP
#undef VRN_MOVE_TOP_TO
#undef VRN_PUSH_PARAM
#undef VRN_PUSH_DATA
#undef VRN_PUSH_TEXT
#undef VRN_ENTER
#undef VRN_JUMP_IF
#undef VRN_OPERATE
#undef VRN_S32
#undef VRN_S16
#undef VRN_FUSE_JUMP
#undef VRN_FUSE_STORE
#undef VRN_PUT_RESULT
#undef VRN_IS_BINARY
#undef VRN_IS_COMPARISON
#undef VRN_PUSH_OPERAND
#undef VRN_PUSH_SLOT
#undef VRN_FUSE_INDEX
}

#undef VRN_SCRIPT_COMPUTED_GOTO
