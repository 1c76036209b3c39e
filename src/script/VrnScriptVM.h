#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/ArenaPtr.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/os/HostArena.h"

// The script virtual machine: values, stack, operators, globals and the
// interpreter. Every value is a 32-bit payload plus a type tag; a payload that
// names memory (strings, arrays, maps, native objects) holds an arena address,
// so values keep their designed size and can sit inside loaded images.

class VrnScriptVM_TypeHandler;
class VrnScriptVMDebugHandler;
struct VrnScriptVM_DebuggingArgs;
struct VrnScriptVM_ScriptBinaryHeader;

// The memory a script value's payload names. Payloads are arena addresses
// that the VM made from live pointers or checked in a loaded image, so the
// arena is mapped whenever one is not 0; it never moves once made, and the
// conversion reads its base with no first-use check, inline on the
// interpreter's paths.
inline void* ScriptArenaPointer(uint32_t address)
{
    return address == 0 ? nullptr : host_arena::g_pMappedBase + address;
}

enum VrnScriptVarType : uint32_t {
    SCVT_NULL = 0,
    SCVT_FLOAT = 1,
    SCVT_INT = 2,
    SCVT_UINT = 3,
    SCVT_FUNCPTR = 4,         // name hash of a script function
    SCVT_STRING = 5,          // counted string: 16-bit count just before the text
    SCVT_CONSTSTRING = 6,     // text the value does not own
    SCVT_UNKNOWN = 7,
    SCVT_NUM_TYPES = 7,
    SCVT_SARRAY = 8,
    SCVT_MAP = 9,
    SCVT_FIRST_HANDLER_TYPE_INDEX = 16,
};

// The operators of the script language, one row each: id, name, precedence
// (0 binds tightest), operand count less one. Operator opcodes are 0x36 + id.
#define VRN_SCRIPT_OPERATORS(X)        \
    X(OPID_UN_PLUS, "(+ve)", 0, 0)     \
    X(OPID_UN_MINUS, "(-ve)", 0, 0)    \
    X(OPID_CT_F, "(float)", 0, 0)      \
    X(OPID_CT_I, "(int)", 0, 0)        \
    X(OPID_CT_UI, "(uint)", 0, 0)      \
    X(OPID_CT_S, "(string)", 0, 0)     \
    X(OPID_CT_H, "(hash)", 0, 0)       \
    X(OPID_LOG_NOT, "!", 0, 0)         \
    X(OPID_BIN_NOT, "~", 0, 0)         \
    X(OPID_MUL, "*", 1, 1)             \
    X(OPID_DIV, "/", 1, 1)             \
    X(OPID_MOD, "%", 1, 1)             \
    X(OPID_PLUS, "+", 2, 1)            \
    X(OPID_MINUS, "-", 2, 1)           \
    X(OPID_SHIFT_LEFT, "<<", 3, 1)     \
    X(OPID_SHIFT_RIGHT, ">>", 3, 1)    \
    X(OPID_LT, "<", 4, 1)              \
    X(OPID_LTEQ, "<=", 4, 1)           \
    X(OPID_GT, ">", 4, 1)              \
    X(OPID_GTEQ, ">=", 4, 1)           \
    X(OPID_EQ, "==", 5, 1)             \
    X(OPID_NEQ, "!=", 5, 1)            \
    X(OPID_BIN_AND, "&", 6, 1)         \
    X(OPID_BIN_XOR, "^", 7, 1)         \
    X(OPID_BIN_OR, "|", 8, 1)          \
    X(OPID_LOG_AND, "&&", 9, 1)        \
    X(OPID_LOG_OR, "||", 9, 1)

enum VrnScriptMathOperatorID : uint32_t {
#define VRN_SCRIPT_OPERATOR_ENUM(id, name, precedence, pops) id,
    VRN_SCRIPT_OPERATORS(VRN_SCRIPT_OPERATOR_ENUM)
#undef VRN_SCRIPT_OPERATOR_ENUM
    OPID_NUM_OPERATORS,
    OPID_SINGLEOP_END = OPID_MUL, // ids below take one operand
};
static_assert(OPID_NUM_OPERATORS == 27);

struct operatorInfo {
    VrnScriptMathOperatorID id;
    int precidence; // 0 binds tightest
    int NoPops;     // 0 for one operand, 1 for two
    const char* name;
};

class VrnScriptVM {
public:
    // One 32-bit payload. Pointer payloads are arena addresses.
    union VMStackElement {
        float valf;
        int32_t vali;
        uint32_t valu;
        ArenaPtr<char> vals;

        constexpr VMStackElement() : valu(0) {}

        void* GetPointer() const { return ScriptArenaPointer(valu); }
        void SetPointer(const void* p) { valu = ToArenaAddress(p); }
    };
    static_assert(sizeof(VMStackElement) == 4);

    // A counted string's block: the 16-bit count, then the characters and a
    // NUL. The count sticks at kRefCountStuck: a string referenced that often
    // leaks rather than being freed while still in use.
    struct VMRefString {
        uint16_t m_refCount;

        char* Text() { return reinterpret_cast<char*>(this) + sizeof(uint16_t); }
        static VMRefString* FromText(const char* text)
        {
            return reinterpret_cast<VMRefString*>(const_cast<char*>(text) - sizeof(uint16_t));
        }
    };
    static constexpr uint16_t kRefCountStuck = 0xFFFF;

    // A script value that owns one reference to what it names.
    class VMValue {
    public:
        VMStackElement m_data;
        VrnScriptVarType m_type = SCVT_NULL;

        constexpr VMValue() = default;
        VMValue(const VMValue& other) : m_data(other.m_data), m_type(other.m_type) { AddRef(); }
        ~VMValue() { Release(); }

        VMValue& operator=(const VMValue& other);
        VMValue& operator=(float v);
        VMValue& operator=(int v);
        VMValue& operator=(unsigned int v);
        // Stores the pointer, uncounted; the text must be in the arena and
        // outlive the value.
        VMValue& operator=(const char* text);
        // Stores a new counted copy of the text.
        VMValue& operator=(char* text);
        VMValue& operator=(VMRefString* string);

        bool operator==(const VMValue& other) const;
        bool operator<(const VMValue& other) const;
        bool operator>(const VMValue& other) const;
        bool operator+=(const VMValue& other);
        bool operator-=(const VMValue& other);

        // Text of the value in a buffer shared by all values (valid until the
        // next call). Null and native values give a fixed name, never their
        // payload as a pointer.
        const char* AsString() const;

        // Conversion without change: int and float by the script's rules.
        template <typename T>
        T get() const;

        // Takes over payload and type without touching counts; the value must
        // be null beforehand (it is then the new owner of one reference).
        void Adopt(VMStackElement data, VrnScriptVarType type)
        {
            m_data = data;
            m_type = type;
        }
        // Gives up the reference to the caller and becomes null.
        void Forget()
        {
            m_data = VMStackElement();
            m_type = SCVT_NULL;
        }

    private:
        void AddRef() const { HandleIncRef(m_data, m_type); }
        void Release() { HandleDecRef(m_data, m_type); }
        void Reset(VMStackElement data, VrnScriptVarType type);
    };
    static_assert(sizeof(VMValue) == 8);

    enum YieldType : uint32_t {
        YT_FINISHED = 0,
        YT_YIELD = 1,
        YT_FUNCTION = 2,
        YT_STOP = 3,
        YT_RUNNING = 4,
    };

    struct AccessBuffer {
        const uint8_t* m_pCurrentPtr = nullptr;
    };

    static constexpr int kNumTypeHandlerSlots = 128;
    static constexpr int kDefaultStackGranularity = 32;

    VrnScriptVM();
    virtual ~VrnScriptVM();
    VrnScriptVM(const VrnScriptVM&) = delete;
    VrnScriptVM& operator=(const VrnScriptVM&) = delete;

    virtual void* Alloc(uint32_t size, const char* tag);
    virtual void Free(void* p);
    virtual void IndexFunctionHandler(struct VrnScriptVM_IndexFunctionArgs* args) = 0;
    // One finished line of script diagnostics.
    virtual void DebugPrintHandler(const char* text);
    virtual void RegisterUpdatedScriptHandler(bool) {}

    // Handler registry. Built-in types 0-7 never have a handler; arrays and
    // maps sit at their fixed numbers from the start; the game's native types
    // are registered once, in one fixed list at start-up, and receive 16, 17,
    // ... in that order. A registration past the table's end is refused.
    static bool RegisterTypeHandler(VrnScriptVM_TypeHandler* handler);
    static int GetNumTypeHandlers() { return ms_nextTypeHandlerIndex; }
    static VrnScriptVM_TypeHandler* GetTypeHandler(int type)
    {
        return static_cast<uint32_t>(type) < kNumTypeHandlerSlots ? ms_typeHandlers[type] : nullptr;
    }
    static VrnScriptVM_TypeHandler* GetTypeHandler(VrnScriptVarType type) { return GetTypeHandler(static_cast<int>(type)); }
    // The handler's name, a built-in type's name, or "unknown".
    static const char* GetTypeName(VrnScriptVarType type);

    // Reference rules shared by every holder of a value.
    static void HandleIncRef(VMStackElement data, VrnScriptVarType type)
    {
        if (type == SCVT_STRING) {
            VMRefString* s = StringOf(data);
            if (s->m_refCount != kRefCountStuck)
                ++s->m_refCount;
        } else if (type >= SCVT_SARRAY) {
            HandlerIncRef(data, type);
        }
    }
    static void HandleDecRef(VMStackElement data, VrnScriptVarType type)
    {
        if (type == SCVT_STRING) {
            VMRefString* s = StringOf(data);
            if (s->m_refCount != kRefCountStuck && --s->m_refCount == 0)
                FreeString(s);
        } else if (type >= SCVT_SARRAY) {
            HandlerDecRef(data, type);
        }
    }
    static VMRefString* StringOf(VMStackElement data)
    {
        return VMRefString::FromText(static_cast<const char*>(data.GetPointer()));
    }

    // A new counted string holding a copy of the text, count 0; null when the
    // script heap is full.
    static VMRefString* CreateRefString(const char* text);
    static VMRefString* CreateRefString(const char* text, uint32_t length);
    static VMRefString* CreateRefStringf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Room for `length` characters and the NUL, count 0, text unset.
    static VMRefString* AllocRefString(uint32_t length);

    // Stack. Push copies (adds a reference); PushAdopted moves the caller's
    // reference onto the stack. Both grow the stack when it is full and
    // return false, releasing the value, when it cannot grow.
    bool Push(const VMValue& value)
    {
        HandleIncRef(value.m_data, value.m_type);
        return PushAdopted(value.m_data, value.m_type);
    }
    bool PushAdopted(VMStackElement data, VrnScriptVarType type)
    {
        // One slot always stays free above the top.
        if (m_sp + 1 >= m_stackSize)
            return GrowAndPush(data, type);
        m_pStack[m_sp] = data;
        m_pTypeStack[m_sp] = static_cast<uint8_t>(type);
        ++m_sp;
        return true;
    }
    bool PushInt(int32_t v)
    {
        VMStackElement e;
        e.vali = v;
        return PushAdopted(e, SCVT_INT);
    }
    bool PushUInt(uint32_t v)
    {
        VMStackElement e;
        e.valu = v;
        return PushAdopted(e, SCVT_UINT);
    }
    bool PushFloat(float v)
    {
        VMStackElement e;
        e.valf = v;
        return PushAdopted(e, SCVT_FLOAT);
    }
    bool PushNull() { return PushAdopted(VMStackElement(), SCVT_NULL); }

    // Typed pops: remove the top value and convert it by the script's rules,
    // giving up the stack's reference. An empty stack reports and gives 0.
    template <typename T>
    T Pop();
    unsigned int PopUInt() { return Pop<unsigned int>(); }
    VMValue PopVMValue() { return Pop<VMValue>(); }
    // The top value as text: a counted or constant string the caller owns.
    VMValue PopString();

    // Writes the text of a float into `buffer` (64 bytes suffice); returns the
    // number of characters.
    static int MakeString(char* buffer, float val);

    // Entry points. Each returns 1 when the entry frame ran to its end and 0
    // when the script yielded, waits in a native call, stopped or faulted;
    // `result` receives the returned, yielded or native value converted to
    // `wanted` (no conversion for SCVT_UNKNOWN and above).
    int RunScript(VMValue& result, VrnScriptVarType wanted);
    int TickScript(VMValue& result, VrnScriptVarType wanted);
    // Runs the function at a code offset (GetFunctionOffset) with no
    // arguments, or with the elements of a collection; -1 runs nothing and
    // leaves `result` alone. May be called while the script is suspended.
    int CallFunction(VMValue& result, VrnScriptVarType wanted, int32_t offset);
    int CallFunctionWithArgs(VMValue& result, VrnScriptVarType wanted, int32_t offset, const VMValue& args);
    // Converts the top value in place to `wanted`, as a returned value is.
    void ConvertTop(VrnScriptVarType wanted);

    // Operators: replaces the operands on top of the stack by the result.
    void EvaluateOperator(VrnScriptMathOperatorID id);
    // Truth of the top value for the conditional jumps; removes it.
    bool PopTruth();
    static const operatorInfo* GetMathOperatorInfo(VrnScriptMathOperatorID id);

    void DebugPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A run-time error of the running script: printed like DebugPrintf,
    // after the source location of the last call or wait the script ran
    // ("FILE:LINE: ", when it carries one), and counted in m_uRuntimeErrors.
    void RuntimeError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Compiled-script images. RelocateScript checks the whole image of `size`
    // bytes (which must lie in the arena) and fixes it up in place once: a bad
    // image is refused with a message and left unchanged, a relocated one is
    // accepted as it is. A VM runs one registered image at a time; images are
    // shared between VMs and never copied or freed by them.
    static bool RelocateScript(VrnScriptVM_ScriptBinaryHeader* image, uint32_t size);
    // RelocateScript's check alone, changing nothing: true when the image can
    // be relocated or is relocated already; otherwise the reason is written
    // to `reason`.
    static bool CheckScript(const VrnScriptVM_ScriptBinaryHeader* image, uint32_t size, char* reason,
                            uint32_t reasonSize);
    // With debugging arguments, the arguments' manager gives the VM a debug
    // handler for this script.
    bool RegisterScript(VrnScriptVM_ScriptBinaryHeader* image, const VrnScriptVM_DebuggingArgs* debugArgs = nullptr);
    void UnregisterScript();
    VrnScriptVM_ScriptBinaryHeader* GetScript() const { return m_pScript; }
    // Code offset of a function, -1 when absent or nothing is registered.
    int32_t GetFunctionOffset(uint32_t hash) const;
    int32_t GetFunctionOffset(const char* name) const;
    // Whether a function of the registered script starts at the code
    // offset: the only places a call may enter.
    bool IsFunctionOffset(int32_t offset) const;
    int32_t DebugGetProgramCounter() const;
    int32_t DebugGetFramePointer() const { return m_fp; }
    bool DebugGetStackVMValue(int slot, VMValue* out) const;

    // A data value or collection element as stored (big-endian, 8 bytes):
    // checked first, relocated in place after the whole image passed.
    static bool CheckDataValue(struct VrnScriptImageCheck& check, const uint8_t* value);
    static void RelocateDataValue(uint8_t* value);

    // VM-wide global variables, by name hash, shared by every VM and by native
    // code. A variable lives while its count is above 0; the address of its
    // value stays valid that long.
    static VMValue* CreateGlobalVariable(uint32_t hash);
    static void RemoveGlobalVariable(uint32_t hash);
    static bool GetGlobalVariable(uint32_t hash, VMValue* out);
    static bool GetGlobalVariable(const char* name, VMValue* out);
    // The variable for the global opcodes: created with count 1 when absent,
    // its count untouched when present.
    static VMValue* FindOrCreateGlobalVariable(uint32_t hash);

    // Sees each instruction's opcode byte before it runs, for tests and
    // tools. While a hook is set the VM runs instruction by instruction on
    // its general paths (every operator through the routine tables); without
    // one, the loop takes its fast paths and pays nothing for the hook.
    using InstructionHook = void (*)(VrnScriptVM* vm, uint8_t opcode);
    InstructionHook m_pInstructionHook = nullptr;

    // The remote debugger's handler of this VM, null when none watches it.
    // A watched VM runs on its general path only, asking the handler before
    // each instruction.
    VrnScriptVMDebugHandler* DebugHandler() const;

    uint16_t GetStackPointer() const { return m_sp; }
    VrnScriptVarType GetStackType(int slot) const { return static_cast<VrnScriptVarType>(m_pTypeStack[slot]); }
    VMStackElement GetStackData(int slot) const { return m_pStack[slot]; }

    static const VMValue null;
    static const char* const m_sTypeStrings[SCVT_NUM_TYPES + 1];
    static const operatorInfo ms_opInfos[OPID_NUM_OPERATORS];

    // Operator routines for built-in operand types, by operand column (null,
    // float, int, uint, funcptr, string; a constant string uses the string
    // column). Binary cells are [id - 9][right column][left column].
    using OperatorFn = void (*)(VrnScriptVM*);
    static constexpr int kNumOperandColumns = 6;
    static const OperatorFn m_sOperatorTable_SO[OPID_SINGLEOP_END][kNumOperandColumns];
    using BinaryOperatorTable =
        OperatorFn[OPID_NUM_OPERATORS - OPID_SINGLEOP_END][kNumOperandColumns][kNumOperandColumns];
    static const BinaryOperatorTable& m_sOperatorTable;

    AccessBuffer m_script;
    VrnScriptVM_ScriptBinaryHeader* m_pScript = nullptr;
    VMStackElement* m_pStack = nullptr;
    uint8_t* m_pTypeStack = nullptr;
    uint16_t m_stackSize = 0;
    uint16_t m_sp = 0;
    uint16_t m_fp = 0;
    const char* m_pDbgFilename = nullptr;
    int32_t m_DbgLineNo = 0;
    uint32_t m_uRuntimeErrors = 0; // RuntimeError's count, never reset by the VM
    YieldType m_yielded = YT_FINISHED;
    // Set, by an instruction hook say, to end the running script before its
    // next instruction on the general path, as a fault ends it.
    bool m_bAbortRequested = false;
    // A debug handler watches this VM (kept in the handlers' registry, so
    // that the VM keeps its size, which the objects holding one rely on).
    bool m_bDebugged = false;

private:
    static VrnScriptVM_TypeHandler** const ms_typeHandlers; // kNumTypeHandlerSlots entries
    static int ms_nextTypeHandlerIndex;

    static void FreeString(VMRefString* s);
    static void HandlerIncRef(VMStackElement data, VrnScriptVarType type);
    static void HandlerDecRef(VMStackElement data, VrnScriptVarType type);

    template <typename T>
    static T NumberOf(VMStackElement data, VrnScriptVarType type);
    template <typename T>
    static T SlowNumberOf(VMStackElement data, VrnScriptVarType type);

    bool GrowStack();
    bool GrowAndPush(VMStackElement data, VrnScriptVarType type);
    void ReportEmptyPop();
    int Interpret(VMValue& result, VrnScriptVarType wanted);
    int InterpretDebugged(VMValue& result, VrnScriptVarType wanted);
    // Runs `enter` under the debugger: waits while the handler is stopped,
    // and after a stop continues where the VM stood.
    template <typename Enter>
    int RunDebugged(VMValue& result, VrnScriptVarType wanted, Enter enter);
    int EnterScript(VMValue& result, VrnScriptVarType wanted);
    int EnterFunction(VMValue& result, VrnScriptVarType wanted, int32_t offset);
    int EnterFunctionWithArgs(VMValue& result, VrnScriptVarType wanted, int32_t offset, const VMValue& args);
    void EmitDebugText(const char* text);
    int RunFast(VMValue& result, VrnScriptVarType wanted);
    int Step(VMValue& result, VrnScriptVarType wanted);
    int EnterFrame(VMValue& result, VrnScriptVarType wanted, int32_t offset, uint16_t frame);
    bool PushFrameWord(int32_t v);
    bool FrameWord(int slot, int32_t* v) const;
    bool PushCopy(int slot);
    int Fault(VMValue& result, const char* reason);
    bool EndEntryFrame(bool restoreSuspended);
    void IndexedStore(VMValue* container, int keys);
    int NativeCall(VMValue& result, VrnScriptVarType wanted, const uint8_t* start, bool debug);
    // A native that stopped the run or asked to be called again: the run's
    // result from its value; 0.
    int NativeCallStopped(VMValue& result, VrnScriptVarType wanted, const VMValue& value, int first,
                          const uint8_t* start);

    bool m_stackFailed = false; // a push could not grow the stack
    // Removes the top slot, handing its reference to the caller; false (with
    // a diagnostic) when the stack is empty.
    bool PopSlot(VMStackElement& data, VrnScriptVarType& type)
    {
        if (m_sp == 0) {
            ReportEmptyPop();
            return false;
        }
        --m_sp;
        data = m_pStack[m_sp];
        type = static_cast<VrnScriptVarType>(m_pTypeStack[m_sp]);
        return true;
    }
    void ReleaseTopSlots(int count);
};

// The record a native call, or an object creation, receives.
struct VrnScriptVM_IndexFunctionArgs {
    int32_t index = 0;        // group * 256 + function
    bool firstTime = true;
    const uint8_t* pArgTypes = nullptr;
    VrnScriptVM::VMStackElement* pArgValues = nullptr;
    int32_t noArgs = 0;
    VrnScriptVM::VMValue result;
};

// Pops in their free-function forms, as native code calls them.
template <typename T>
T VMPop(VrnScriptVM* vm)
{
    return vm->Pop<T>();
}
VrnScriptVM::VMValue VMPopString(VrnScriptVM* vm);

// Float to integer as the script language converts: truncation toward zero,
// saturating at the limits; NaN gives INT_MIN, and for unsigned the maximum.
inline int32_t ScriptFloatToInt(float f)
{
    return f != f ? std::numeric_limits<int32_t>::min() : FloatToS32(f);
}
inline uint32_t ScriptFloatToUInt(float f)
{
    return f != f ? std::numeric_limits<uint32_t>::max() : FloatToU32(f);
}

template <typename T>
[[gnu::always_inline]] inline T VrnScriptVM::NumberOf(VMStackElement data, VrnScriptVarType type)
{
    switch (type) {
    case SCVT_NULL:
        return T(0);
    case SCVT_FLOAT:
        if constexpr (std::is_same_v<T, int>)
            return ScriptFloatToInt(data.valf);
        else if constexpr (std::is_same_v<T, unsigned int>)
            return ScriptFloatToUInt(data.valf);
        else
            return data.valf;
    case SCVT_INT:
        return static_cast<T>(data.vali);
    case SCVT_UINT:
    case SCVT_FUNCPTR:
        return static_cast<T>(data.valu);
    default:
        return SlowNumberOf<T>(data, type);
    }
}

template <typename T>
[[gnu::always_inline]] inline T VrnScriptVM::Pop()
{
    VMStackElement data;
    VrnScriptVarType type;
    if (!PopSlot(data, type))
        return T();
    if constexpr (std::is_same_v<T, VMValue>) {
        VMValue v;
        v.Adopt(data, type);
        return v;
    } else {
        const T v = NumberOf<T>(data, type);
        HandleDecRef(data, type);
        return v;
    }
}

template <typename T>
T VrnScriptVM::VMValue::get() const
{
    return NumberOf<T>(m_data, m_type);
}
