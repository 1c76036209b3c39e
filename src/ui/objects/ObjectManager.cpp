/*
 * Builds UI objects in place in a buffer the caller supplies, keeps them in a tree keyed by hash,
 * and destroys them without freeing memory. SetBuffer has to come before CreateObject, which can
 * be entered again while a group creates its children. GetObjectSize walks the same definitions
 * under the same nesting limit to tell how large that buffer must be. The remaining calls look a
 * hash up and forward to the object, answering null or false, or doing nothing, when it is not
 * live.
 */
#include "ui/objects/ObjectManager.h"

#include "resources/formats/ChunkHeader.h"
#include "ui/objects/CGroupObject.h"
#include "ui/objects/CPointerAreaObject.h"
#include "ui/objects/CScissorObject.h"
#include "ui/objects/CTextObject.h"
#include "ui/objects/CTextureObject.h"
#include "ui/objects/ObjectKinds.h"
#include "ui/viff/ViffLoadSet.h"

ObjectManager g_object_manager;

namespace {

// Adds 15 and clears the low four bits: 40 becomes 55, then 48, while 48 becomes 63 and returns to
// 48.
constexpr uint32_t RoundUp16(uint32_t n) { return (n + 15u) & ~15u; }

} // namespace

void ObjectManager::SetBuffer(char* buffer, uint32_t size)
{
    // Objects already built in an earlier buffer stay live in the tree; only the place for new
    // ones changes.
    m_pCurrentBufferPointer = buffer;
    m_pBufferEnd = buffer != nullptr ? buffer + size : nullptr;
}

void ObjectManager::CreateObject(uint32_t hash, const ViffLoadSet* set, bool bSortOnCreate)
{
    // The depth test also keeps the write to m_creating below within its kMaxNesting slots.
    if (m_pCurrentBufferPointer == nullptr || set == nullptr || m_uDepth >= kMaxNesting || IsBeingCreated(hash))
        return;
    const auto cursor = reinterpret_cast<uintptr_t>(m_pCurrentBufferPointer);
    // A cursor whose address ends in 4 skips 12 bytes. The outer modulo turns 16 into 0, so an
    // aligned cursor skips nothing.
    char* at = m_pCurrentBufferPointer + ((16 - cursor % 16) % 16);
    const Viff::Object::TableEntry* def = set->m_ObjectDefManager.GetObjectDef(hash);
    if (def == nullptr)
        return;
    const ObjectKind* kind = FindObjectKind(def->type);
    // The test against the end comes before the subtraction: alignment can push `at` past it, and
    // a negative difference cast to unsigned would look like plenty of room.
    if (kind == nullptr || at > m_pBufferEnd || static_cast<uint32_t>(m_pBufferEnd - at) < kind->size)
        return;
    // The cursor moves on before the object creates anything, so nested calls place children after
    // their parent and not over it.
    m_pCurrentBufferPointer = at + kind->size;
    CObjectEntry* object = kind->construct(at, def);
    object->m_key = hash;
    object->m_VornAVLTreeHook_ToolTreeTreeHook.Clear();
    // A duplicate is destroyed, but the cursor is not moved back, so its bytes stay used.
    if (!m_objects.Insert(object))
        object->~CObjectEntry(); // the live object keeps the hash
    CObjectEntry* live = m_objects.Find(hash);
    // The hash is recorded before the call below, so a nested request for it returns early.
    // Entries are pushed and popped like a stack.
    m_creating[m_uDepth++] = hash;
    if (bSortOnCreate)
        live->CreateObject();
    else
        live->CreateObjectUnsorted();
    --m_uDepth;
}

bool ObjectManager::IsBeingCreated(uint32_t hash) const
{
    for (uint32_t i = 0; i < m_uDepth; ++i) {
        if (m_creating[i] == hash)
            return true;
    }
    return false;
}

void ObjectManager::KillObject(uint32_t hash)
{
    CObjectEntry* object = m_objects.Find(hash);
    if (object == nullptr)
        return;
    // This runs while the object is still in the tree and can be found by its hash.
    object->KillObject();
    // Out of the tree before the destructor runs: a group's children are
    // killed by hash from inside it.
    m_objects.Remove(object);
    // Only the destructor runs, as the memory belongs to the scene's buffer.
    object->~CObjectEntry();
}

void ObjectManager::KillObjectsIn(const char* buffer, uint32_t size)
{
    const auto lo = reinterpret_cast<uintptr_t>(buffer);
    for (CObjectEntry* o = m_objects.First(); o != nullptr;) {
        CObjectEntry* next = decltype(m_objects)::Next(o);
        // `at >= lo` comes first so that the unsigned subtraction cannot wrap. The range is half
        // open: an object starting at lo + size is left alone.
        if (const auto at = reinterpret_cast<uintptr_t>(o); at >= lo && at - lo < size) {
            // Killing a group can destroy its children too, and the saved successor may be one of
            // them, so it is not used after this call. Each kill shrinks the tree, so the restarts
            // come to an end.
            KillObject(o->m_key);
            next = m_objects.First(); // the walk starts again: killing reshapes the tree
        }
        o = next;
    }
}

CObjectEntry* ObjectManager::GetSmObject(uint32_t hash) const { return m_objects.Find(hash); }

CObjectEntry* ObjectManager::OfType(uint32_t hash, uint32_t type) const
{
    CObjectEntry* object = m_objects.Find(hash);
    // The definition's type chose the class at construction, so a match is what justifies the
    // downcasts in the typed getters below.
    return object != nullptr && object->m_pobject_header->type == type ? object : nullptr;
}

CTextObject* ObjectManager::GetTextObject(uint32_t hash) const
{
    return static_cast<CTextObject*>(OfType(hash, ChunkId("TEXT")));
}

CTextureObject* ObjectManager::GetTextureObject(uint32_t hash) const
{
    return static_cast<CTextureObject*>(OfType(hash, ChunkId("TXTR")));
}

CPointerAreaObject* ObjectManager::GetPointerAreaObject(uint32_t hash) const
{
    return static_cast<CPointerAreaObject*>(OfType(hash, ChunkId("PNTR")));
}

CScissorObject* ObjectManager::GetScissorObject(uint32_t hash) const
{
    return static_cast<CScissorObject*>(OfType(hash, ChunkId("SCIS")));
}

bool ObjectManager::MoveObjectToKeyFrame(uint32_t hash, uint32_t keyHash, PLAYBACKTYPE type)
{
    CObjectEntry* object = m_objects.Find(hash);
    return object != nullptr && object->MoveToKeyFrame(keyHash, type);
}

bool ObjectManager::PlayAnimByHash(uint32_t hash, uint32_t startHash, uint32_t loopStartHash, uint32_t loopEndHash,
                                   PLAYBACKTYPE type, int loops, bool affectChildren)
{
    CObjectEntry* object = m_objects.Find(hash);
    return object != nullptr && object->PlayAnimByHash(startHash, loopStartHash, loopEndHash, type, loops, affectChildren);
}

void ObjectManager::StopAnim(uint32_t hash)
{
    if (CObjectEntry* object = m_objects.Find(hash); object != nullptr)
        object->StopAnim();
}

bool ObjectManager::IsObjectAnimFinished(uint32_t hash) const
{
    const CObjectEntry* object = m_objects.Find(hash);
    return object != nullptr && object->IsAnimFinished();
}

bool ObjectManager::IsObjectActive(uint32_t hash) const
{
    const CObjectEntry* object = m_objects.Find(hash);
    return object != nullptr && object->IsActive();
}

bool ObjectManager::SetObjectKeyframeByHash(uint32_t hash, uint32_t startHash, uint32_t endHash, float proportion)
{
    CObjectEntry* object = m_objects.Find(hash);
    return object != nullptr && object->SetObjectKeyframeByHash(startHash, endHash, proportion, true);
}

bool ObjectManager::SetOverrideType(uint32_t hash, uint8_t mask)
{
    CObjectEntry* object = m_objects.Find(hash);
    if (object == nullptr)
        return false;
    object->SetOverrideType(mask);
    return true;
}

uint32_t ObjectManager::GetObjectSize(uint32_t hash, const ViffLoadSet* set) const
{
    // The budget is shared by the whole walk, while the ancestors describe only the current path.
    uint32_t budget = kMaxCounted;
    uint32_t ancestors[kMaxNesting];
    return SizeAt(hash, set, ancestors, 0, budget);
}

uint32_t ObjectManager::SizeAt(uint32_t hash, const ViffLoadSet* set, uint32_t* ancestors, uint32_t depth,
                               uint32_t& budget) const
{
    const Viff::Object::TableEntry* def = set != nullptr ? set->m_ObjectDefManager.GetObjectDef(hash) : nullptr;
    if (def == nullptr || depth >= kMaxNesting || budget == 0)
        return 0;
    // A group that names itself or a group above it is not made there.
    for (uint32_t i = 0; i < depth; ++i) {
        // Only the path above is compared, so a child listed twice by a group counts twice. This
        // matches CreateObject, which uses up room for a duplicate as well.
        if (ancestors[i] == hash)
            return 0;
    }
    ancestors[depth] = hash;
    // Spent before the kind is looked up, so a definition of an unknown kind also uses up one
    // count.
    --budget;
    const ObjectKind* kind = FindObjectKind(def->type);
    if (kind == nullptr)
        return 0;
    // Rounding each size covers the padding CreateObject inserts between objects, given a buffer
    // that starts on a 16-byte boundary.
    uint32_t size = RoundUp16(kind->size);
    if (def->type == ChunkId("GROP")) {
        const auto* group = reinterpret_cast<const Viff::Object::GroupObject*>(def->index.get());
        const BEU32* children = group->child_objecthashes;
        for (uint32_t i = 0; i < group->num_childobjects; ++i)
            size += SizeAt(children[i], set, ancestors, depth + 1, budget);
    }
    return size;
}
