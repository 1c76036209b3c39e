#pragma once

#include <cstdint>

#include "foundation/VornHash.h"

// The description of a racer's animation graph as the set-up script builds
// it: nodes by kind and name hash, their children and the few settings the
// script controls, which node serves which racer state, and the bone masks
// of each animated model. The racer's animation component turns a copy of
// it into running nodes for each racer.

enum AnimNodeTypes_t : uint32_t {
    kAnimNodeAnimation,
    kAnimNodeIdle,
    kAnimNodeIdleSelect,
    kAnimNodeDeterministicSelect,
    kAnimNodeRandomSelect,
    kAnimNodeDirection,
    kAnimNodeDirectionBikes,
    kAnimNodeDrift,
    kAnimNodeDriftSubtype,
    kAnimNodeSpeed2,
    kAnimNodeShunt,
    kAnimNodeShuntSelect,
    kAnimNodeLogicSelect,
    kAnimNodeCollision,
    kAnimNodeWheelspin,
    kAnimNodeFlexibleRandomSelect,
    kAnimNodeRevenge,
    kAnimNodeWheelieStunt,
    kAnimNodeUnknown,
};

enum BaseStates_t : uint32_t {
    kStateUnknown,
    kStateAdditive,
    kStateStartLineIdle,
    kStateRaceIdle,
    kStateMovement,
    kStateReverseMovement,
    kStateWheely,
    kStateBoost,
    kStateMiniBoost,
    kStateJump,
    kStateLand,
    kStateStunt,
    kStateWheelieStunt,
    kStateStall,
    kStateShunt,
    kStateCollision,
    kStateApplaud,
    kStatePodium,
    kStateRevenge,
    kStateDance,
    kStateDisabled,
    kStateNoAnims,
    kNumBaseStates,
};

// The most children any node kind holds (the special-move node).
inline constexpr uint32_t kMaxAnimNodeChildren = 16;
inline constexpr uint32_t kAnimNameLength = 32;

// Flag bits the script gives that are not node flags: they switch the
// leaf's playback and never reach m_uFlags.
inline constexpr uint32_t kAnimFlag_ReverseOrderHack = 0x100;
inline constexpr uint32_t kAnimFlag_Additive = 0x80;

// The kinds a script can create, by the value it passes (0 to 12): the node
// type and how many children the kind holds.
struct AnimNodeKind {
    AnimNodeTypes_t type;
    uint32_t numChildren;
};
inline constexpr AnimNodeKind kAnimNodeKinds[] = {
    {kAnimNodeAnimation, 0},     // leaf
    {kAnimNodeIdleSelect, 6},    //
    {kAnimNodeRandomSelect, 8},  //
    {kAnimNodeDirection, 3},     //
    {kAnimNodeDrift, 5},         // 3 direction children, then 2 drift children
    {kAnimNodeDriftSubtype, 2},  //
    {kAnimNodeSpeed2, 2},        //
    {kAnimNodeShuntSelect, 11},  //
    {kAnimNodeLogicSelect, 3},   //
    {kAnimNodeCollision, 4},     //
    {kAnimNodeWheelspin, 1},     //
    {kAnimNodeWheelieStunt, 1},  //
    {kAnimNodeRevenge, 16},      // each child with a flag word
};
inline constexpr uint32_t kNumAnimNodeKinds = sizeof(kAnimNodeKinds) / sizeof(kAnimNodeKinds[0]);

// One node as the script described it. The fields of a kind are written
// only to nodes of that kind.
struct AnimNodeDesc {
    explicit AnimNodeDesc(const AnimNodeKind& kind) : m_eType(kind.type), m_uNumChildren(kind.numChildren) {}

    bool IsDirection() const
    {
        return m_eType == kAnimNodeDirection || m_eType == kAnimNodeDirectionBikes || m_eType == kAnimNodeDrift;
    }

    AnimNodeTypes_t m_eType;
    uint32_t m_uNumChildren;       // capacity of m_apChildren for this kind
    uint32_t m_uNodeHash = 0;      // the dictionary keeps the name
    uint32_t m_uFlags = 0;
    uint32_t m_uState = 0xFFFFFFFF; // racer state the node serves
    float m_fBlendTime = -1.0f;
    AnimNodeDesc* m_apChildren[kMaxAnimNodeChildren] = {}; // not owned: every node belongs to its entry
    // kAnimNodeRevenge
    uint32_t m_auChildFlags[kMaxAnimNodeChildren] = {};
    // kAnimNodeDirection, kAnimNodeDirectionBikes, kAnimNodeDrift
    float m_fLeanDelta = 0.0f;
    float m_fLeanReturnDelta = 0.0f;
    float m_fDeadZone = 0.0f;
    // kAnimNodeAnimation
    uint32_t m_uiAnimHash = 0xFFFFFFFF;
    uint32_t m_uBoneMask = kHashNone;
    int32_t m_iConcurrentAnimIndex = -1;
    bool m_bAdditive = false;
    bool m_bReverseOrderHack = false;
    char m_sAnimationName[kAnimNameLength] = {};
};

// Flags of a dictionary entry.
inline constexpr uint16_t kAnimEntry_Node = 0x01;       // created by name
inline constexpr uint16_t kAnimEntry_ForUse = 0x02;     // looked up by name at run time
inline constexpr uint16_t kAnimEntry_State = 0x04;      // serves a racer state
inline constexpr uint16_t kAnimEntry_Transition = 0x08; // serves a change between two states
inline constexpr uint16_t kAnimEntry_StateFlag = 0x10;  // the script's flag of a state entry
inline constexpr uint16_t kAnimEntry_Shared = 0x20;     // repeats another entry's node: does not own it
inline constexpr uint8_t kAnimNoState = 0xFF;

// The racer's nodes by name, with the state and transition entries. Entries
// are appended; look-ups find the first entry of a name.
class AnimNodeDictionary {
public:
    static constexpr uint32_t kMaxEntries = 160;

    struct Entry {
        uint32_t uiHashID = 0xFFFFFFFF;
        uint16_t uiFlags = kAnimEntry_Node;
        uint8_t uiCurrState = kAnimNoState;
        uint8_t uiNextState = kAnimNoState;
        AnimNodeDesc* pAnimNode = nullptr; // null for a name created with an unknown kind
    };

    AnimNodeDictionary() = default;
    ~AnimNodeDictionary();
    AnimNodeDictionary(const AnimNodeDictionary&) = delete;
    AnimNodeDictionary& operator=(const AnimNodeDictionary&) = delete;

    // Takes the node (null allowed). False, with the node deleted, when the
    // dictionary is full.
    bool AddNode(uint32_t hash, AnimNodeDesc* node);
    AnimNodeDesc* FindByHash(uint32_t hash) const;
    const Entry* FindEntry(uint32_t hash) const;
    void AddNodeForUse(uint32_t hash);
    void AddNodeState(uint32_t hash, uint32_t state, bool flag);
    void AddNodeStateTransition(uint32_t hash, uint32_t firstState, uint32_t secondState);

    uint32_t GetNumEntries() const { return m_uNumEntries; }
    const Entry& GetEntry(uint32_t i) const { return m_aEntries[i]; }

private:
    Entry* First(uint32_t hash);
    // A further entry for a node that already has one; nothing when full.
    void AddShared(const Entry& first, uint16_t flags, uint8_t currState, uint8_t nextState);

    uint32_t m_uNumEntries = 0;
    Entry m_aEntries[kMaxEntries];
};

inline constexpr uint32_t kMaxBoneMasks = 2;
inline constexpr uint32_t kMaxBonesPerMask = 32;

struct BoneMask {
    uint32_t uiHash = 0;
    uint32_t uiNumBones = 0;
    uint32_t uBaseAnimHash = 0x7E74B5F4;
    uint32_t uiBones[kMaxBonesPerMask] = {};
};

// The bone masks of one animated model.
struct AnimatedObjectParams {
    // The mask of that name, or null.
    BoneMask* Find(uint32_t maskHash);

    uint32_t m_uiNumBoneMasks = 0;
    BoneMask m_BoneMasks[kMaxBoneMasks];
};
