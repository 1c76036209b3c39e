/*
 * Keeps values under 32-bit name hashes in an AVL tree whose entries are mostly taken in order
 * from a chain of fixed-size blocks. A write looks the hash up first and changes the entry it
 * finds; an unknown hash takes the next free block entry, or an object of its own for an array.
 * Reads return a reference to the value in the tree, or to one shared zero. Clearing empties the
 * tree and rewinds the chain, so the same blocks serve the next settings.
 */
#include "framework/Settings.h"

#include <new>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

using VMValue = VrnScriptVM::VMValue;

Settings g_GameSettings;

namespace {

constexpr uint32_t kBlockAlignment = 32;

const VMValue& Zero()
{
    // Get returns a reference, so the value for an absent name must outlive the call; it is built
    // on first use.
    static const VMValue s_Zero = [] {
        VMValue v;
        v = 0;
        return v;
    }();
    return s_Zero;
}

SettingsBlock* NewBlock()
{
    void* p = MainHeap()->CustomAlignHigh(sizeof(SettingsBlock), kBlockAlignment, false);
    // The constructor sets the count to 0 and the next pointer to null, where walks along the
    // chain stop.
    return p != nullptr ? new (p) SettingsBlock : nullptr;
}

} // namespace

// The block after the used-up last one: the one a clear left there, else a
// new one; the last stays when none can be had.
void Settings::MoveToNextBlock()
{
    if (m_pLastBlock->m_pNext == nullptr)
        m_pLastBlock->m_pNext = NewBlock();
    if (m_pLastBlock->m_pNext != nullptr)
        m_pLastBlock = m_pLastBlock->m_pNext;
}

Setting* Settings::NewEntry()
{
    if (m_pLastBlock == nullptr)
        m_pFirstBlock = m_pLastBlock = NewBlock();
    else if (m_pLastBlock->m_uNumUsed == SettingsBlock::kNumEntries)
        MoveToNextBlock(); // only when making the next block failed before
    if (m_pLastBlock == nullptr || m_pLastBlock->m_uNumUsed == SettingsBlock::kNumEntries) {
        DebugTTYPrint(tty::kGame, "settings: no memory for another setting\n");
        return nullptr;
    }
    // Taken before the move below, so it stays in the old block: with 127 used, index 127 is
    // handed out and the count reaches 128.
    Setting* s = &m_pLastBlock->m_block[m_pLastBlock->m_uNumUsed++];
    // The block is used up: the next one is made at once.
    if (m_pLastBlock->m_uNumUsed == SettingsBlock::kNumEntries)
        MoveToNextBlock();
    return s;
}

bool Settings::InBlocks(const Setting* s) const
{
    for (const SettingsBlock* b = m_pFirstBlock; b != nullptr; b = b->m_pNext) {
        if (s >= b->m_block && s < b->m_block + SettingsBlock::kNumEntries)
            return true;
    }
    return false;
}

void Settings::Clear()
{
    while (Setting* s = m_Data.First()) {
        m_Data.Remove(s);
        // A block entry is not destroyed, so its value is reset here rather than held until the
        // entry is reused.
        s->m_Value = VMValue();
        if (!InBlocks(s))
            delete s; // an array setting, an entry of its own
    }
    for (SettingsBlock* b = m_pFirstBlock; b != nullptr; b = b->m_pNext)
        b->m_uNumUsed = 0;
    m_pLastBlock = m_pFirstBlock;
}

void Settings::Add(Setting* s, uint32_t name, const VMValue& value)
{
    // The hash is set before Insert, as the tree reads its key from the entry; the hook is cleared
    // because a reused entry was linked before.
    s->m_Hash = name;
    s->m_Value = value;
    s->m_VornAVLTreeHook_hook1.Clear();
    m_Data.Insert(s);
}

void Settings::Set(uint32_t name, const VMValue& value)
{
    if (Setting* s = m_Data.Find(name)) {
        s->m_Value = value;
        return;
    }
    if (Setting* s = NewEntry())
        Add(s, name, value);
}

void Settings::Set(uint32_t name, uint32_t value)
{
    VMValue v;
    v = static_cast<unsigned int>(value);
    Set(name, v);
}

void Settings::Set(uint32_t name, float value)
{
    VMValue v;
    v = value;
    Set(name, v);
}

void Settings::Set(uint32_t name, const char* text)
{
    VMValue v;
    v = VrnScriptVM::CreateRefString(text); // null when the script heap is full
    Set(name, v);
}

void Settings::Set(uint32_t name, bool value)
{
    VMValue v;
    v = value ? 1 : 0;
    Set(name, v);
}

void Settings::CreateArray(uint32_t name, int size)
{
    if (Exists(name))
        return;
    VMValue array;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&array, size))
        return;
    // Array settings are single entries of their own.
    if (Setting* s = new Setting)
        Add(s, name, array);
}

void Settings::SetArrayElement(uint32_t name, int idx, const VMValue& value)
{
    if (const Setting* s = m_Data.Find(name))
        VrnScriptVMArrayTypeHandler::Set(s->m_Value, idx, value);
}

void Settings::SetArrayElement(uint32_t name, int idx, uint32_t value)
{
    VMValue v;
    v = static_cast<unsigned int>(value);
    SetArrayElement(name, idx, v);
}

const VMValue& Settings::Get(uint32_t name) const
{
    const Setting* s = m_Data.Find(name);
    // The reference is to the entry itself: a later Set shows through it, and Clear resets or
    // deletes what it refers to.
    return s != nullptr ? s->m_Value : Zero();
}

const VMValue& Settings::Get(const char* name) const
{
    return Get(Hash(name));
}

const VMValue& Settings::GetArrayElement(uint32_t name, int index) const
{
    const Setting* s = m_Data.Find(name);
    return s != nullptr ? *VrnScriptVMArrayTypeHandler::Get(s->m_Value, index) : Zero();
}

const VMValue& Settings::GetArrayElement(const char* name, int index) const
{
    return GetArrayElement(Hash(name), index);
}

uint32_t Settings::GetNumBlocks() const
{
    // The 128th setting taken from blocks already makes a second one, so 128 of them count as 2;
    // blocks emptied by Clear count too.
    uint32_t n = 0;
    for (const SettingsBlock* b = m_pFirstBlock; b != nullptr; b = b->m_pNext)
        ++n;
    return n;
}
