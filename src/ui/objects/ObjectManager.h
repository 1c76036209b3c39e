#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"
#include "ui/objects/CObjectEntry.h"

class CScissorObject;
class CTextObject;
class CTextureObject;

// The live objects, keyed by object hash: one per definition at a time,
// constructed in place in the buffer of the scene being created.
class ObjectManager {
public:
    // Groups nest at most this deep; deeper children (and cycles) are not
    // made or counted.
    static constexpr uint32_t kMaxNesting = 32;
    // Definitions counted for one size at most: groups that name each other
    // cannot make the count (or the buffer) grow without bound.
    static constexpr uint32_t kMaxCounted = 16384;

    // Creates the object of that definition of `set` at the buffer cursor
    // (rounded up to 16) and queues it; nothing without a buffer, a
    // definition, a known kind or the room. An object whose hash is live
    // already is destroyed at once, and the live one acts instead.
    void CreateObject(uint32_t hash, const ViffLoadSet* set, bool bSortOnCreate);
    // True while the object of that hash is creating its children: a group
    // that names itself or a group above it is not made again.
    bool IsBeingCreated(uint32_t hash) const;
    // Kills and destroys the live object in place.
    void KillObject(uint32_t hash);
    // Kills every live object that lies in the buffer.
    void KillObjectsIn(const char* buffer, uint32_t size);

    CObjectEntry* GetSmObject(uint32_t hash) const;
    CTextObject* GetTextObject(uint32_t hash) const;
    CTextureObject* GetTextureObject(uint32_t hash) const;
    CPointerAreaObject* GetPointerAreaObject(uint32_t hash) const;
    // Scissors are read as scissors wherever an object names one: another
    // kind under a scissor's hash is no scissor.
    CScissorObject* GetScissorObject(uint32_t hash) const;

    bool MoveObjectToKeyFrame(uint32_t hash, uint32_t keyHash, PLAYBACKTYPE type);
    bool PlayAnimByHash(uint32_t hash, uint32_t startHash, uint32_t loopStartHash, uint32_t loopEndHash,
                        PLAYBACKTYPE type, int loops, bool affectChildren);
    void StopAnim(uint32_t hash);
    bool IsObjectAnimFinished(uint32_t hash) const;
    bool IsObjectActive(uint32_t hash) const;
    bool SetObjectKeyframeByHash(uint32_t hash, uint32_t startHash, uint32_t endHash, float proportion);
    bool SetOverrideType(uint32_t hash, uint8_t mask);

    // Bytes of object buffer the object and its group's children take, each
    // rounded up to 16.
    uint32_t GetObjectSize(uint32_t hash, const ViffLoadSet* set) const;

    // Points the cursor at a scene's buffer of `size` bytes (null: none).
    void SetBuffer(char* buffer, uint32_t size);

    VornAVLTree<uint32_t, CObjectEntry, CToolTreeNode::ToolTreeTreeHook> m_objects;
    char* m_pCurrentBufferPointer = nullptr;

private:
    uint32_t SizeAt(uint32_t hash, const ViffLoadSet* set, uint32_t* ancestors, uint32_t depth, uint32_t& budget) const;
    CObjectEntry* OfType(uint32_t hash, uint32_t type) const;

    char* m_pBufferEnd = nullptr;
    uint32_t m_uDepth = 0; // nesting of CreateObject calls
    uint32_t m_creating[kMaxNesting] = {}; // their hashes, outermost first
};

extern ObjectManager g_object_manager;
