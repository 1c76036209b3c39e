#include "script/VrnScriptVM.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptHeap.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVMMapTypeHandler.h"
#include "script/VrnScriptVM_TypeHandler.h"
#include "script/debug/VrnScriptVMDebugManager.h"

constinit const VrnScriptVM::VMValue VrnScriptVM::null;

const char* const VrnScriptVM::m_sTypeStrings[SCVT_NUM_TYPES + 1] = {
    "null", "float", "int", "uint", "funcptr", "string", "string", "unknown",
};

namespace {

// Arrays and maps hold their fixed numbers from the start, whatever order
// static initialisation runs in.
constexpr std::array<VrnScriptVM_TypeHandler*, VrnScriptVM::kNumTypeHandlerSlots> InitialHandlers()
{
    std::array<VrnScriptVM_TypeHandler*, VrnScriptVM::kNumTypeHandlerSlots> table{};
    table[SCVT_SARRAY] = &g_arrayTypeHandler;
    table[SCVT_MAP] = &g_mapTypeHandler;
    return table;
}

constinit std::array<VrnScriptVM_TypeHandler*, VrnScriptVM::kNumTypeHandlerSlots> s_initialHandlers = InitialHandlers();

} // namespace

VrnScriptVM_TypeHandler** const VrnScriptVM::ms_typeHandlers = s_initialHandlers.data();
int VrnScriptVM::ms_nextTypeHandlerIndex = SCVT_FIRST_HANDLER_TYPE_INDEX;

VrnScriptVM::VrnScriptVM() = default;

VrnScriptVM::~VrnScriptVM()
{
    UnregisterScript();
}

void* VrnScriptVM::Alloc(uint32_t size, const char* tag)
{
    return VrnScriptAlloc(size, tag);
}

void VrnScriptVM::Free(void* p)
{
    VrnScriptFree(p);
}

void VrnScriptVM::DebugPrintHandler(const char* text)
{
    DebugTTYPrint(tty::kScript, "%s", text);
}

void VrnScriptVM::EmitDebugText(const char* text)
{
    if (VrnScriptVMDebugHandler* handler = DebugHandler())
        handler->m_debugManager->OnDebugPrint(handler, text);
    DebugPrintHandler(text);
}

void VrnScriptVM::DebugPrintf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    EmitDebugText(text);
}

void VrnScriptVM::RuntimeError(const char* format, ...)
{
    ++m_uRuntimeErrors;
    char text[1024];
    int at = 0;
    if (m_pDbgFilename != nullptr)
        at = std::snprintf(text, sizeof(text), "%.200s:%d: ", m_pDbgFilename, static_cast<int>(m_DbgLineNo));
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + at, sizeof(text) - static_cast<size_t>(at), format, args);
    va_end(args);
    EmitDebugText(text);
}

bool VrnScriptVM::RegisterTypeHandler(VrnScriptVM_TypeHandler* handler)
{
    const int n = ms_nextTypeHandlerIndex;
    KART_ASSERT(n < kNumTypeHandlerSlots && "script type handler table full");
    if (n >= kNumTypeHandlerSlots) {
        DebugTTYPrint(tty::kScript, "script type handler \"%s\" refused: all %d type numbers are taken\n",
                      handler->GetTypeName(), kNumTypeHandlerSlots);
        return false;
    }
    ms_typeHandlers[n] = handler;
    ms_nextTypeHandlerIndex = n + 1;
    handler->type = static_cast<VrnScriptVarType>(n);
    handler->m_specificTypeIndex = true;
    return true;
}

const char* VrnScriptVM::GetTypeName(VrnScriptVarType type)
{
    if (const VrnScriptVM_TypeHandler* h = GetTypeHandler(type))
        return h->GetTypeName();
    return type <= SCVT_UNKNOWN ? m_sTypeStrings[type] : m_sTypeStrings[SCVT_UNKNOWN];
}

void VrnScriptVM::FreeString(VMRefString* s)
{
    VrnScriptFree(s);
}

void VrnScriptVM::HandlerIncRef(VMStackElement data, VrnScriptVarType type)
{
    if (const VrnScriptVM_TypeHandler* h = GetTypeHandler(type))
        h->IncRef(data);
}

void VrnScriptVM::HandlerDecRef(VMStackElement data, VrnScriptVarType type)
{
    if (const VrnScriptVM_TypeHandler* h = GetTypeHandler(type))
        h->DecRef(data);
}

VrnScriptVM::VMRefString* VrnScriptVM::AllocRefString(uint32_t length)
{
    // Count, characters and NUL; nothing longer than the heap can be asked.
    void* block = length < kScriptHeapSize ? VrnScriptAlloc(length + 3, "VMRefString") : nullptr;
    if (block == nullptr) {
        DebugTTYPrint(tty::kScript, "script heap: no room for a string of %u characters\n", length);
        return nullptr;
    }
    auto* s = static_cast<VMRefString*>(block);
    s->m_refCount = 0;
    s->Text()[0] = '\0';
    s->Text()[length] = '\0';
    return s;
}

VrnScriptVM::VMRefString* VrnScriptVM::CreateRefString(const char* text, uint32_t length)
{
    VMRefString* s = AllocRefString(length);
    if (s != nullptr)
        std::memcpy(s->Text(), text, length);
    return s;
}

VrnScriptVM::VMRefString* VrnScriptVM::CreateRefString(const char* text)
{
    return CreateRefString(text, static_cast<uint32_t>(std::strlen(text)));
}

VrnScriptVM::VMRefString* VrnScriptVM::CreateRefStringf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return CreateRefString(text);
}

bool VrnScriptVM::GrowStack()
{
    int granularity = kDefaultStackGranularity;
    if (m_pScript != nullptr)
        granularity = m_pScript->stackGranularity;
    const uint32_t size = std::min<uint32_t>(uint32_t{m_stackSize} + static_cast<uint32_t>(granularity),
                                             std::numeric_limits<uint16_t>::max());
    auto* stack = size > m_stackSize ? static_cast<VMStackElement*>(Alloc(size * 4, "Stack")) : nullptr;
    auto* types = stack != nullptr ? static_cast<uint8_t*>(Alloc(size, "TypeStack")) : nullptr;
    if (types == nullptr) {
        if (stack != nullptr)
            Free(stack);
        RuntimeError("script stack cannot grow beyond %u slots\n", m_stackSize);
        return false;
    }
    if (m_sp != 0) {
        std::memcpy(stack, m_pStack, m_sp * sizeof(VMStackElement));
        std::memcpy(types, m_pTypeStack, m_sp);
    }
    if (m_pStack != nullptr)
        Free(m_pStack);
    if (m_pTypeStack != nullptr)
        Free(m_pTypeStack);
    m_pStack = stack;
    m_pTypeStack = types;
    m_stackSize = static_cast<uint16_t>(size);
    return true;
}

bool VrnScriptVM::GrowAndPush(VMStackElement data, VrnScriptVarType type)
{
    if (!GrowStack()) {
        HandleDecRef(data, type);
        m_stackFailed = true;
        return false;
    }
    return PushAdopted(data, type);
}

void VrnScriptVM::ReportEmptyPop()
{
    RuntimeError("pop from an empty script stack\n");
}

void VrnScriptVM::ReleaseTopSlots(int count)
{
    for (; count > 0 && m_sp > 0; --count) {
        --m_sp;
        HandleDecRef(m_pStack[m_sp], static_cast<VrnScriptVarType>(m_pTypeStack[m_sp]));
    }
}
