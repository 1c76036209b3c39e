#pragma once

#include <cstdint>
#include <cstring>

#include "script/VrnScriptHeap.h"
#include "script/VrnScriptVM.h"

// A hash index of a run-time map's entries beside its ordered tree, so that
// int and string keys, the common ones, are found without walking the tree
// and comparing at every level. It holds every entry whose key is an int or
// a string (counted and constant strings alike, by their text: the map's key
// order counts them as one type), so a key of those types that it lacks is in
// no entry; keys of other types are looked up in the tree. The tree keeps the
// order in which the map is listed and iterated.
//
// Open addressing with linear probing, at most half full; a removal moves the
// rest of its probe run back, so no slot is ever marked deleted. The slots
// come from the script heap: when it cannot give them the index is dropped
// for good and the map searches its tree, as it would without one.
// Counts the changes after which an entry that a key found in a run-time
// map's index may no longer be the one the key finds: an entry freed
// (removed, or with its map) or an index dropped. Main thread only.
inline uint64_t g_scriptMapChanges = 0;

template <typename Entry>
class VrnScriptVMMapIndex {
public:
    using VMValue = VrnScriptVM::VMValue;

    [[gnu::always_inline]] static bool Holds(const VMValue& key)
    {
        return key.m_type == SCVT_INT || key.m_type == SCVT_STRING || key.m_type == SCVT_CONSTSTRING;
    }

    // Whether look-ups of the keys it holds may use it.
    bool IsComplete() const { return m_slots != nullptr; }

    // The entry with `key` (Holds(key), IsComplete()), or null.
    [[gnu::always_inline]] Entry* Find(const VMValue& key) const { return Find(key, HashOf(key)); }
    // The same with the key's hash known already (TextHash of a string's
    // text).
    [[gnu::always_inline]] Entry* Find(const VMValue& key, uint32_t hash) const
    {
        uint8_t* const arena = host_arena::g_pMappedBase;
        for (uint32_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.entry == 0)
                return nullptr;
            if (slot.hash == hash && Same(arena, EntryAt(arena, slot)->m_key, key))
                return EntryAt(arena, slot);
        }
    }
    // The entry with the int key `key` (IsComplete()), or null: Find without
    // a key value in memory, so that its loop keeps to registers.
    [[gnu::always_inline]] Entry* FindInt(int32_t key) const
    {
        uint8_t* const arena = host_arena::g_pMappedBase;
        const uint32_t hash = IntHash(key);
        for (uint32_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.entry == 0)
                return nullptr;
            // An int's hash is never a text's: the stored key is an int.
            if (slot.hash == hash && EntryAt(arena, slot)->m_key.m_data.vali == key)
                return EntryAt(arena, slot);
        }
    }
    // The same for a string key: `text` is the arena address of its text,
    // and `sameText` that of a text known to equal it (0: none): a stored
    // key there, or at `text` itself, is the key without comparing texts.
    // The stored key found is left in `sameText`. `*at` is the slot where
    // the key was found last, in this map or another: it is tried first, and
    // receives the slot where the key is found. Maps filled with the same
    // keys in the same order hold them in the same slots.
    [[gnu::always_inline]] Entry* FindText(uint32_t text, uint32_t hash, uint32_t* sameText, uint32_t* at) const
    {
        uint8_t* const arena = host_arena::g_pMappedBase;
        // A text's hash is neither an int's nor an empty slot's: a slot with
        // the same hash holds a string key. A slot past a smaller map's end
        // is taken within it, where the checks refuse whatever else is there.
        if (const Slot& slot = m_slots[*at & m_mask]; slot.hash == hash) {
            Entry* entry = EntryAt(arena, slot);
            const uint32_t stored = entry->m_key.m_data.valu;
            if (stored == text || stored == *sameText) {
                *sameText = stored;
                return entry;
            }
        }
        for (uint32_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.entry == 0)
                return nullptr;
            if (slot.hash != hash)
                continue;
            Entry* entry = EntryAt(arena, slot);
            const uint32_t stored = entry->m_key.m_data.valu;
            if (stored == text || stored == *sameText || SameText(arena, stored, text)) {
                *sameText = stored;
                *at = i;
                return entry;
            }
        }
    }

    // The entry in slot `at` (within the index's size) when it holds a
    // string key of hash `hash` whose text lies at `sameText`, as FindText
    // left them; else null, the key being elsewhere or absent.
    [[gnu::always_inline]] Entry* AtSlot(uint8_t* arena, uint32_t hash, uint32_t sameText, uint32_t at) const
    {
        if (m_slots == nullptr)
            return nullptr;
        const Slot& slot = m_slots[at & m_mask];
        if (slot.hash != hash)
            return nullptr;
        Entry* entry = EntryAt(arena, slot);
        return entry->m_key.m_data.valu == sameText ? entry : nullptr;
    }

    // The hash of a string key with this text. Its top bit is set and an
    // int's is clear, so that equal hashes mean keys of one kind and a text's
    // hash is never an empty slot's 0.
    static uint32_t TextHash(const char* text)
    {
        uint32_t h = 2166136261u; // FNV-1a
        for (const char* c = text; *c != '\0'; ++c)
            h = (h ^ static_cast<uint8_t>(*c)) * 16777619u;
        return h | kTextHashBit;
    }

    // Adds a new entry; the first whose key it holds makes the index, and
    // one that finds no room drops it.
    void Add(Entry* entry)
    {
        if (m_dropped || !Holds(entry->m_key))
            return;
        if (2 * (m_count + 1) > m_mask + 1 && !Grow()) {
            Drop();
            return;
        }
        Place(m_slots, m_mask, {ToArenaAddress(entry), HashOf(entry->m_key)});
        ++m_count;
    }

    void Remove(const Entry* entry)
    {
        if (!IsComplete() || !Holds(entry->m_key))
            return;
        uint32_t hole = HashOf(entry->m_key) & m_mask;
        while (EntryAt(m_slots[hole]) != entry)
            hole = (hole + 1) & m_mask;
        // Moves back every later entry of the run that may fill the hole.
        for (uint32_t i = (hole + 1) & m_mask; m_slots[i].entry != 0; i = (i + 1) & m_mask) {
            const uint32_t home = m_slots[i].hash & m_mask;
            if (((i - home) & m_mask) >= ((i - hole) & m_mask)) {
                m_slots[hole] = m_slots[i];
                hole = i;
            }
        }
        m_slots[hole] = Slot();
        --m_count;
    }

    void Free()
    {
        if (m_slots != nullptr)
            VrnScriptFree(m_slots);
        m_slots = nullptr;
    }

private:
    static constexpr uint32_t kFirstSlots = 8;
    static constexpr uint32_t kTextHashBit = 0x80000000u;

    // An entry's arena address (0: none) and its key's hash, which spares
    // comparing the texts of other keys met on the way.
    struct Slot {
        uint32_t entry = 0;
        uint32_t hash = 0;
    };
    static_assert(sizeof(Slot) == 8);

    static Entry* EntryAt(const Slot& slot) { return static_cast<Entry*>(ScriptArenaPointer(slot.entry)); }
    // The same for a slot that holds an entry, with the arena's base read
    // once by the caller: the look-ups run inline in the interpreter, where
    // every byte it stores might move the base as far as the compiler knows.
    static Entry* EntryAt(uint8_t* arena, const Slot& slot) { return reinterpret_cast<Entry*>(arena + slot.entry); }

    static const char* Text(const VMValue& v) { return static_cast<const char*>(v.m_data.GetPointer()); }

    static uint32_t IntHash(int32_t key)
    {
        const uint32_t h = static_cast<uint32_t>(key) * 0x9E3779B1u; // the int's bits mixed
        return (h ^ (h >> 15)) & ~kTextHashBit;
    }

    static uint32_t HashOf(const VMValue& key)
    {
        return key.m_type == SCVT_INT ? IntHash(key.m_data.vali) : TextHash(Text(key));
    }

    // Whether `stored`, whose hash equals that of `key` (so both are ints or
    // both strings), is `key`.
    static bool Same(const uint8_t* arena, const VMValue& stored, const VMValue& key)
    {
        if (key.m_type == SCVT_INT)
            return stored.m_data.vali == key.m_data.vali;
        return SameText(arena, stored.m_data.valu, key.m_data.valu);
    }

    // Whether the texts at arena addresses `a` and `b`, never 0, are equal;
    // out of line, as the look-ups inlined in the interpreter rarely need it.
    [[gnu::noinline]] static bool SameText(const uint8_t* arena, uint32_t a, uint32_t b)
    {
        // Keys are short names: compared byte by byte, not by the library.
        const char* x = reinterpret_cast<const char*>(arena + a);
        const char* y = reinterpret_cast<const char*>(arena + b);
        while (*x != '\0' && *x == *y) {
            ++x;
            ++y;
        }
        return *x == *y;
    }

    static void Place(Slot* slots, uint32_t mask, const Slot& slot)
    {
        uint32_t i = slot.hash & mask;
        while (slots[i].entry != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }

    bool Grow()
    {
        const uint32_t size = m_slots == nullptr ? kFirstSlots : 2 * (m_mask + 1);
        if (size > kScriptHeapSize / sizeof(Slot))
            return false;
        void* block = VrnScriptAlloc(size * static_cast<uint32_t>(sizeof(Slot)), nullptr);
        if (block == nullptr)
            return false;
        // Empty slots are all zero bytes.
        std::memset(block, 0, size * sizeof(Slot));
        auto* slots = static_cast<Slot*>(block);
        if (m_slots != nullptr) {
            for (uint32_t i = 0; i <= m_mask; ++i)
                if (m_slots[i].entry != 0)
                    Place(slots, size - 1, m_slots[i]);
            VrnScriptFree(m_slots);
        }
        m_slots = slots;
        m_mask = size - 1;
        return true;
    }

    void Drop()
    {
        Free();
        m_dropped = true;
        ++g_scriptMapChanges;
    }

    Slot* m_slots = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_count = 0;
    bool m_dropped = false; // the heap could not hold it once: never made again
};
