// VM-wide global variables: one tree of name-hashed values shared by every
// VM and by native code, which may keep pointers to the values.
#include <cstring>
#include <new>

#include "foundation/DebugTTY.h"
#include "foundation/VornAVLTree.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptHeap.h"
#include "script/VrnScriptVM.h"

using VMValue = VrnScriptVM::VMValue;

namespace {

struct GlobalVariableTreeElement;

struct GlobalVariableHook : VornAVLTree_TreeHook<GlobalVariableTreeElement> {
    static VornAVLTree_TreeHook<GlobalVariableTreeElement>& Hook(GlobalVariableTreeElement* e);
    static uint32_t Key(const GlobalVariableTreeElement* e);
};

struct GlobalVariableTreeElement {
    GlobalVariableHook m_hook;
    int32_t m_refCount = 1; // -1: never removed
    uint32_t m_hash = 0;
    VMValue m_val;
};

VornAVLTree_TreeHook<GlobalVariableTreeElement>& GlobalVariableHook::Hook(GlobalVariableTreeElement* e)
{
    return e->m_hook;
}

uint32_t GlobalVariableHook::Key(const GlobalVariableTreeElement* e)
{
    return e->m_hash;
}

VornAVLTree<uint32_t, GlobalVariableTreeElement, GlobalVariableHook> s_globalVarTree;

// Where a variable lives when the script heap has no room for it: callers
// hold on to the pointer, so it must be real; what they store is lost.
VMValue s_lostGlobal;

GlobalVariableTreeElement* NewGlobal(uint32_t hash)
{
    void* block = VrnScriptAlloc(sizeof(GlobalVariableTreeElement), "GlobalVariableTreeElement");
    if (block == nullptr)
        return nullptr;
    auto* e = new (block) GlobalVariableTreeElement;
    e->m_hash = hash;
    e->m_val = 0;
    s_globalVarTree.Insert(e);
    return e;
}

VMValue* LostGlobal(uint32_t hash)
{
    DebugTTYPrint(tty::kScript, "script heap full: global variable %08x is not kept\n", hash);
    s_lostGlobal = 0;
    return &s_lostGlobal;
}

} // namespace

VMValue* VrnScriptVM::CreateGlobalVariable(uint32_t hash)
{
    if (GlobalVariableTreeElement* e = s_globalVarTree.Find(hash)) {
        if (e->m_refCount != -1)
            ++e->m_refCount;
        return &e->m_val;
    }
    GlobalVariableTreeElement* e = NewGlobal(hash);
    return e != nullptr ? &e->m_val : LostGlobal(hash);
}

VMValue* VrnScriptVM::FindOrCreateGlobalVariable(uint32_t hash)
{
    if (GlobalVariableTreeElement* e = s_globalVarTree.Find(hash))
        return &e->m_val;
    GlobalVariableTreeElement* e = NewGlobal(hash);
    return e != nullptr ? &e->m_val : LostGlobal(hash);
}

void VrnScriptVM::RemoveGlobalVariable(uint32_t hash)
{
    GlobalVariableTreeElement* e = s_globalVarTree.Find(hash);
    if (e == nullptr || e->m_refCount == -1 || --e->m_refCount > 0)
        return;
    s_globalVarTree.Remove(e);
    e->~GlobalVariableTreeElement(); // releases the value
    VrnScriptFree(e);
}

bool VrnScriptVM::GetGlobalVariable(uint32_t hash, VMValue* out)
{
    GlobalVariableTreeElement* e = s_globalVarTree.Find(hash);
    if (e == nullptr)
        return false;
    *out = e->m_val; // a no-op when `out` is the variable itself
    return true;
}

bool VrnScriptVM::GetGlobalVariable(const char* name, VMValue* out)
{
    return GetGlobalVariable(Hash(name), out);
}
