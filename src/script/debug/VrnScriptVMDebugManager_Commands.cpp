// The debugger's commands: breakpoints, global breakpoints, evaluation and
// the run commands. Each reads its body through the checked reader, so a
// short or malformed body fails the command without reading past it.
#include <cstdio>
#include <cstring>

#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptHeap.h"
#include "script/VrnScriptVM_Frame.h"
#include "script/debug/VrnScriptVMDebugManager.h"
#include "script/debug/VrnScriptVMDebugPacketReader.h"
#include "script/debug/VrnScriptVMDebugPacketWriter.h"

namespace {

// Walks a "gbrks" body:
//
//   u32 package count; per package: key[16], u32 script count;
//   per script: u32 script hash, i32 code offsets ended by a negative one.
//
// Calls visit(key, hash, offset) for each offset; false when the body is
// malformed (a count below 0 or any value missing).
template <typename Visit>
bool WalkGlobalBreakpoints(const uint8_t* body, int32_t size, Visit visit)
{
    VrnScriptVMDebugPacketReader reader(body, size);
    int32_t packages = 0;
    if (!reader.Read32(&packages) || packages < 0)
        return false;
    for (int32_t p = 0; p < packages; ++p) {
        uint8_t key[16];
        int32_t scripts = 0;
        if (!reader.ReadBytes(key, sizeof key) || !reader.Read32(&scripts) || scripts < 0)
            return false;
        for (int32_t s = 0; s < scripts; ++s) {
            uint32_t hash = 0;
            if (!reader.Read32(&hash))
                return false;
            for (;;) {
                int32_t offset = 0;
                if (!reader.Read32(&offset))
                    return false;
                if (offset < 0)
                    break;
                visit(key, hash, offset);
            }
        }
    }
    return true;
}

// Byte index of a code offset's mark, rounding toward minus infinity.
int32_t MarkByte(int32_t offset)
{
    return offset >= 0 ? offset / 4 : -((-static_cast<int64_t>(offset) + 3) / 4);
}

} // namespace

void VrnScriptVMDebugManager::ApplyGlobalBreakpoints(VrnScriptVMDebugHandler* h) const
{
    if (m_pbpDataSize == 0)
        return;
    WalkGlobalBreakpoints(m_pbpBuf, m_pbpDataSize, [h](const uint8_t* key, uint32_t hash, int32_t offset) {
        if (hash != h->m_scriptHash || std::memcmp(key, h->m_packageKey, sizeof h->m_packageKey) != 0)
            return;
        if (MarkByte(offset) < h->m_breakpointFlagsSize && h->Mark(offset) < VrnScriptVMDebugHandler::kMarkGlobal)
            h->SetMark(offset, VrnScriptVMDebugHandler::kMarkGlobal);
    });
}

bool VrnScriptVMDebugManager::HandleBrksPacket(const uint8_t* body, int32_t size)
{
    VrnScriptVMDebugPacketReader reader(body, size);
    uint64_t uid = 0;
    if (!reader.Read64(&uid))
        return false;
    VrnScriptVMDebugHandler* h = FindHandler(uid);
    uint32_t count = 0;
    if (h == nullptr || !reader.Read32(&count))
        return false;
    h->ClearMarks(VrnScriptVMDebugHandler::kMarkOwn);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t offset = 0;
        uint32_t flag = 0;
        if (!reader.Read32(&offset) || !reader.Read32(&flag))
            return false;
        const int32_t byte = MarkByte(offset);
        if (flag == 0 || byte < 0 || byte >= h->m_breakpointFlagsSize)
            continue;
        h->SetMark(offset, VrnScriptVMDebugHandler::kMarkOwn);
    }
    h->ClearMarks(VrnScriptVMDebugHandler::kMarkGlobal);
    ApplyGlobalBreakpoints(h);
    return true;
}

bool VrnScriptVMDebugManager::HandleGBrksPacket(const uint8_t* body, int32_t size)
{
    m_pbpDataSize = 0;
    // A table that does not fit the buffer is refused, as is a malformed one:
    // either way the table stays empty and the marks stay as they were.
    if (size <= 0 || size > m_pbpBufSize || !WalkGlobalBreakpoints(body, size, [](const uint8_t*, uint32_t, int32_t) {}))
        return false;
    std::memcpy(m_pbpBuf, body, static_cast<size_t>(size));
    m_pbpDataSize = size;
    for (VrnScriptVMDebugHandler* h = m_firstHandler; h != nullptr; h = h->m_nextHandler) {
        h->ClearMarks(VrnScriptVMDebugHandler::kMarkGlobal);
        ApplyGlobalBreakpoints(h);
    }
    return true;
}

void VrnScriptVMDebugManager::SendEvalError(uint64_t requestId, const char* message)
{
    VrnScriptVMDebugPacketWriter w(m_transport, "error", requestId);
    while (!w.IsDone()) {
        w.WriteString(message);
        w.Update();
    }
}

bool VrnScriptVMDebugManager::ReadEvalImport(VrnScriptVMDebugPacketReader& reader, const VrnScriptVMDebugHandler* h,
                                             uint64_t requestId, VrnScriptVM::VMValue* out)
{
    uint32_t kind = 0;
    if (!reader.Read32(&kind))
        return false;
    const VrnScriptVM* vm = h->m_vm;
    switch (kind) {
    case EIK_STACK: {
        int32_t index = 0;
        if (!reader.Read32(&index))
            return false;
        if (index < 0 || index > vm->GetStackPointer()) {
            SendEvalError(requestId, "bad stack index");
            return false;
        }
        *out = VrnScriptVM::null;
        if (index == vm->GetStackPointer())
            return true;
        if (vm->GetStackType(index) == script_frame::kFrameWordType)
            *out = vm->GetStackData(index).vali; // a frame's header word reads as the integer it holds
        else
            vm->DebugGetStackVMValue(index, out);
        return true;
    }
    case EIK_DATA: {
        int32_t index = 0;
        if (!reader.Read32(&index))
            return false;
        const auto* image = reinterpret_cast<const uint8_t*>(vm->GetScript());
        const int32_t count =
            image != nullptr ? *reinterpret_cast<const int32_t*>(image + vm->GetScript()->globalDataOffset) : 0;
        if (index < 0 || index >= count) {
            SendEvalError(requestId, "bad data index");
            return false;
        }
        const auto* values =
            reinterpret_cast<const VrnScriptDataValue*>(image + vm->GetScript()->globalDataOffset + 4);
        VrnScriptVM::VMValue stored;
        stored.Adopt(VrnScriptVM::VMStackElement(), static_cast<VrnScriptVarType>(values[index].type));
        stored.m_data.valu = values[index].payload;
        *out = stored; // the copy takes its own reference
        stored.Forget();
        return true;
    }
    case EIK_GLOBAL: {
        const char* name = nullptr;
        if (!reader.ReadStringInPlace(&name))
            return false;
        if (!VrnScriptVM::GetGlobalVariable(name, out)) {
            SendEvalError(requestId, "global variable not found");
            return false;
        }
        return true;
    }
    default:
        return false;
    }
}

bool VrnScriptVMDebugManager::HandleEvalPacket(uint64_t requestId, const uint8_t* body, int32_t size)
{
    VrnScriptVMDebugPacketReader reader(body, size);
    uint64_t uid = 0;
    if (!reader.Read64(&uid))
        return false;
    const VrnScriptVMDebugHandler* h = FindHandler(uid);
    if (h == nullptr) {
        SendEvalError(requestId, "vm not found");
        return false;
    }
    uint32_t depth = 0;
    uint32_t imports = 0;
    if (!reader.Read32(&depth) || !reader.Read32(&imports))
        return false;
    // First pass: check every import and find where the code starts.
    {
        VrnScriptVMDebugPacketReader check = reader;
        for (uint32_t i = 0; i < imports; ++i) {
            VrnScriptVM::VMValue value;
            if (!ReadEvalImport(check, h, requestId, &value))
                return false;
        }
        reader = check;
    }
    // The code part is a script image without its first byte. It gets a
    // real header in the debugger heap and the same check as any image, so a
    // debugger cannot make the VM run unchecked code.
    const int32_t codeSize = reader.Remaining();
    const uint32_t imageSize = static_cast<uint32_t>(codeSize) + 1;
    if (imageSize < sizeof(VrnScriptVM_ScriptBinaryHeader)) {
        SendEvalError(requestId, "bad code");
        return false;
    }
    auto* image = static_cast<VrnScriptVM_ScriptBinaryHeader*>(VrnScriptDebugAlloc(imageSize, nullptr));
    if (image == nullptr) {
        SendEvalError(requestId, "out of memory");
        return false;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(image);
    bytes[0] = 0;
    std::memcpy(bytes + 1, reader.Current(), static_cast<size_t>(codeSize));
    image->relocated = 0; // the file's values: never trust a sender's mark
    image->refCount = 0;
    if (!VrnScriptVM::RelocateScript(image, imageSize) || !m_debugVm.RegisterScript(image)) {
        VrnScriptDebugFree(image);
        SendEvalError(requestId, "bad code");
        return false;
    }
    // Second pass: push the imports, bottom first, as the code's variables.
    VrnScriptVMDebugPacketReader imported(body, size);
    imported.Read64(&uid);
    imported.Read32(&depth);
    imported.Read32(&imports);
    for (uint32_t i = 0; i < imports; ++i) {
        VrnScriptVM::VMValue value;
        ReadEvalImport(imported, h, requestId, &value);
        m_debugVm.Push(value);
    }
    VrnScriptVM::VMValue result;
    m_debugVm.m_executed = 0;
    const int finished = m_debugVm.CallFunction(result, SCVT_UNKNOWN, 1);
    while (m_debugVm.GetStackPointer() > 0)
        m_debugVm.PopVMValue();
    m_debugVm.UnregisterScript();
    VrnScriptDebugFree(image);
    if (finished != 1) {
        SendEvalError(requestId, "script didn't finish");
        return true;
    }
    VrnScriptVMDebugPacketWriter w(m_transport, "value", requestId);
    while (!w.IsDone()) {
        WriteVMValue(w, result, static_cast<int32_t>(depth));
        w.Update();
    }
    return true;
}

bool VrnScriptVMDebugManager::HandleCurrentVMPacket(VrnScriptVMDebugProtocolPacketIdent ident, const uint8_t* body,
                                                    int32_t size)
{
    RunMode mode;
    if (ident.Is("stepover"))
        mode = RM_STEP_OVER;
    else if (ident.Is("stepin"))
        mode = RM_STEP_IN;
    else if (ident.Is("stepout"))
        mode = RM_STEP_OUT;
    else if (ident.Is("run"))
        mode = RM_FREE;
    else
        return false;
    VrnScriptVMDebugHandler* h = m_currentHandler;
    VrnScriptVMDebugPacketReader reader(body, size);
    int32_t begin = 0;
    int32_t end = 0;
    uint32_t yieldMode = 0;
    if (!reader.Read32(&begin) || !reader.Read32(&end) || !reader.Read32(&yieldMode))
        return true; // a short body changes nothing
    const int32_t fp = h->m_vm->DebugGetFramePointer();
    std::printf("INFO: %s: ", "HandleCurrentVMRunTypePacket");
    std::printf("runType=%s codeBegin=%d codeEnd=%d FP=%u yieldMode=%d\n", kRunModeNames[mode], begin, end,
                static_cast<unsigned>(fp), static_cast<int>(yieldMode));
    std::fflush(stdout);
    h->runType = mode;
    h->m_runTypeCodeBegin = begin;
    h->m_runTypeCodeEnd = end;
    h->m_runTypeFP = fp;
    h->m_yieldMode = yieldMode <= YM_STOP_ON_NEXT_VM ? static_cast<YieldMode>(yieldMode) : YM_CONTINUE;
    h->m_stopped = false;
    h->m_resumePC = h->m_vm->DebugGetProgramCounter();
    h->m_resumeFP = fp;
    return true;
}
