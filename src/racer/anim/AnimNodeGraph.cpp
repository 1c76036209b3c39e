/*
 * Keeps a racer's animation nodes in one table of at most kMaxEntries entries and looks them up by
 * hash, state or transition with linear scans. The table is filled by BuildFrom from a
 * description, by CopyFrom as a deep copy of another graph, or by hand, where AddNode must come
 * before the calls that give its hash a role, since those ignore an unknown hash. A node can stand
 * in several entries, and all but its owning one carry kAnimEntry_Shared. Child links run between
 * the nodes themselves, while the table decides who deletes them.
 */
#include "racer/anim/AnimNodeGraph.h"

#include <cstring>

#include "racer/anim/AnimNodes.h"

namespace {

// Entries that can be chosen directly. Plain kAnimEntry_Node entries are left out: CopyFrom
// reaches their nodes only as children of others.
constexpr uint16_t kPlayable = kAnimEntry_ForUse | kAnimEntry_State | kAnimEntry_Transition;

// A node of the described kind with its tunables; null for a kind that
// has no node class.
AnimNode* MakeNode(const AnimNodeDesc& desc)
{
    switch (desc.m_eType) {
    case kAnimNodeAnimation: {
        auto* leaf = new AnimNodeAnimation();
        // A name takes precedence; the stored hash is used only when the description has no name.
        if (desc.m_sAnimationName[0] != '\0')
            leaf->SetAnimation(desc.m_sAnimationName);
        else
            leaf->m_uiAnimHash = desc.m_uiAnimHash;
        leaf->m_uBoneMask = desc.m_uBoneMask;
        leaf->m_bAdditive = desc.m_bAdditive;
        leaf->m_bReverseOrderHack = desc.m_bReverseOrderHack;
        return leaf;
    }
    case kAnimNodeIdleSelect:
        return new AnimNodeIdleSelector();
    case kAnimNodeRandomSelect:
        return new AnimNodeRandomSelector();
    case kAnimNodeDirection:
    case kAnimNodeDirectionBikes:
    case kAnimNodeDrift: {
        // Drift nodes derive from direction nodes, so the three kinds share one set of tunables.
        AnimNodeDirection* direction = desc.m_eType == kAnimNodeDrift ? new AnimNodeDrift() : new AnimNodeDirection();
        direction->m_fLeanDelta = desc.m_fLeanDelta;
        direction->m_fLeanReturnDelta = desc.m_fLeanReturnDelta;
        direction->m_fDeadZone = desc.m_fDeadZone;
        return direction;
    }
    case kAnimNodeDriftSubtype:
        return new AnimNodeDriftSubtype();
    case kAnimNodeSpeed2:
        return new AnimNodeSpeed2();
    case kAnimNodeShuntSelect:
        return new AnimNodeShuntSelector();
    case kAnimNodeLogicSelect:
        return new AnimNodeLogicSelector();
    case kAnimNodeCollision:
        return new AnimNodeCollision();
    case kAnimNodeWheelspin:
        return new AnimNodeWheelspin();
    case kAnimNodeWheelieStunt:
        return new AnimNodeWheelie();
    case kAnimNodeRevenge: {
        auto* revenge = new AnimNodeRevenge();
        std::memcpy(revenge->m_auChildFlags, desc.m_auChildFlags, sizeof revenge->m_auChildFlags);
        return revenge;
    }
    // BuildFrom turns this null into an incomplete result but still keeps an entry for it.
    default:
        return nullptr;
    }
}

} // namespace

AnimNodeGraph::~AnimNodeGraph()
{
    // Shared entries are skipped because their node is deleted through its owning entry; deleting
    // through both would free it twice.
    for (uint32_t i = 0; i < m_uiNumNodes; ++i)
        if ((m_AnimNodes[i].uiFlags & kAnimEntry_Shared) == 0)
            delete m_AnimNodes[i].pAnimNode;
}

// On a full table nothing is stored and the entry's node stays with the caller, who must delete it
// if it is new.
bool AnimNodeGraph::Append(const DictNode& entry)
{
    if (m_uiNumNodes >= kMaxEntries)
        return false;
    m_AnimNodes[m_uiNumNodes++] = entry;
    return true;
}

AnimNodeGraph::DictNode* AnimNodeGraph::First(uint32_t hash)
{
    for (uint32_t i = 0; i < m_uiNumNodes; ++i)
        if (m_AnimNodes[i].uiHashID == hash)
            return &m_AnimNodes[i];
    return nullptr;
}

// Takes ownership of the node either way: on a full table it is deleted here, so the caller must
// not touch it after false.
bool AnimNodeGraph::AddNode(uint32_t hash, AnimNode* node)
{
    if (Append({hash, kAnimEntry_Node, kAnimNoState, kAnimNoState, node}))
        return true;
    delete node;
    return false;
}

// The first role given to a hash is written into its existing entry and later ones get shared
// entries. Adding states 3 and then 5 turns the plain entry into state 3 and appends a shared one
// for 5, and the node's m_uState ends as 5. States are stored in eight bits.
void AnimNodeGraph::AddNodeState(uint32_t hash, uint32_t state, bool passThrough)
{
    DictNode* entry = First(hash);
    if (entry == nullptr)
        return;
    const auto flags = static_cast<uint16_t>(kAnimEntry_State | (passThrough ? kAnimEntry_StateFlag : 0));
    if (entry->uiCurrState == kAnimNoState && entry->uiNextState == kAnimNoState) {
        entry->uiFlags = flags;
        entry->uiCurrState = static_cast<uint8_t>(state);
    } else {
        Append({hash, static_cast<uint16_t>(flags | kAnimEntry_Shared), static_cast<uint8_t>(state), kAnimNoState,
                entry->pAnimNode});
    }
    if (entry->pAnimNode != nullptr)
        entry->pAnimNode->m_uState = state;
}

// Follows the same first-entry-or-append scheme as AddNodeState. The source goes into uiCurrState
// and the target into uiNextState, and the node's m_uState is left alone.
void AnimNodeGraph::AddNodeStateTransition(uint32_t hash, uint32_t targetState, uint32_t sourceState)
{
    DictNode* entry = First(hash);
    if (entry == nullptr)
        return;
    const auto target = static_cast<uint8_t>(targetState), source = static_cast<uint8_t>(sourceState);
    if (entry->uiCurrState == kAnimNoState && entry->uiNextState == kAnimNoState) {
        entry->uiFlags = kAnimEntry_Transition;
        entry->uiNextState = target;
        entry->uiCurrState = source;
    } else {
        Append({hash, kAnimEntry_Transition | kAnimEntry_Shared, source, target, entry->pAnimNode});
    }
}

void AnimNodeGraph::AddNodeForUse(uint32_t hash)
{
    // Only a plain entry is changed; one with a state or transition is playable already, and
    // overwriting its flags would hide it from the state lookups.
    DictNode* entry = First(hash);
    if (entry != nullptr && entry->uiFlags == kAnimEntry_Node && entry->uiCurrState == kAnimNoState &&
        entry->uiNextState == kAnimNoState)
        entry->uiFlags = kAnimEntry_ForUse;
}

AnimNode* AnimNodeGraph::FindByHash(uint32_t hash) const
{
    for (uint32_t i = 0; i < m_uiNumNodes; ++i)
        if (m_AnimNodes[i].uiHashID == hash)
            return m_AnimNodes[i].pAnimNode;
    return nullptr;
}

AnimNode* AnimNodeGraph::FindByState(uint32_t state) const
{
    for (uint32_t i = 0; i < m_uiNumNodes; ++i)
        if ((m_AnimNodes[i].uiFlags & kAnimEntry_State) != 0 && m_AnimNodes[i].uiCurrState == state)
            return m_AnimNodes[i].pAnimNode;
    return nullptr;
}

// An exact source beats a kStateUnknown one wherever it stands. With entries unknown to 4 (A),
// unknown to 4 (B) and 2 to 4 (C), going from 2 to 4 gives C and from 3 to 4 gives B. Null when
// the states are equal or nothing matches.
AnimNode* AnimNodeGraph::FindByStateTransition(uint32_t targetState, uint32_t sourceState) const
{
    if (targetState == sourceState)
        return nullptr;
    AnimNode* fromAny = nullptr;
    for (uint32_t i = 0; i < m_uiNumNodes; ++i) {
        const DictNode& e = m_AnimNodes[i];
        if ((e.uiFlags & kAnimEntry_Transition) == 0 || e.uiNextState != targetState)
            continue;
        if (e.uiCurrState == sourceState)
            return e.pAnimNode;
        if (e.uiCurrState == kStateUnknown)
            fromAny = e.pAnimNode; // the last one wins
    }
    return fromAny;
}

// The first entry for the state decides, the same one FindByState picks; a state without an entry
// is not pass-through.
bool AnimNodeGraph::IsPassThroughState(uint32_t state) const
{
    for (uint32_t i = 0; i < m_uiNumNodes; ++i)
        if ((m_AnimNodes[i].uiFlags & kAnimEntry_State) != 0 && m_AnimNodes[i].uiCurrState == state)
            return (m_AnimNodes[i].uiFlags & kAnimEntry_StateFlag) != 0;
    return false;
}

uint32_t AnimNodeGraph::GetMaxNumConcurrentAnims() const
{
    uint32_t most = 0;
    for (uint32_t i = 0; i < m_uiNumNodes; ++i) {
        const DictNode& e = m_AnimNodes[i];
        if ((e.uiFlags & kPlayable) != 0 && e.pAnimNode != nullptr && e.pAnimNode->GetNumConcurrentAnims() > most)
            most = e.pAnimNode->GetNumConcurrentAnims();
    }
    return most;
}

// Works in two passes, because a child's description may come after its parent's. False can still
// leave a filled graph: an unknown kind gets an entry with a null node and the rest is built and
// linked.
bool AnimNodeGraph::BuildFrom(const AnimNodeDictionary& description)
{
    const uint32_t count = description.GetNumEntries();
    AnimNode* made[kMaxEntries] = {};
    bool complete = true;
    for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
        const AnimNodeDictionary::Entry& e = description.GetEntry(i);
        AnimNode* node = nullptr;
        const bool shared = (e.uiFlags & kAnimEntry_Shared) != 0;
        if (shared) {
            // Finds the node among the entries appended so far, so a shared entry has to follow
            // the one that owns its node.
            node = FindByHash(e.uiHashID);
        } else if (e.pAnimNode != nullptr) {
            node = MakeNode(*e.pAnimNode);
            if (node == nullptr) {
                complete = false;
            } else {
                node->m_uNodeHash = e.uiHashID;
                node->m_uFlags = e.pAnimNode->m_uFlags;
                node->m_uState = e.pAnimNode->m_uState;
                node->m_fBlendTime = e.pAnimNode->m_fBlendTime;
            }
        }
        // Holds only nodes created here. A shared entry stays null, so the delete below cannot
        // free a node owned by another entry, and each node is linked once.
        made[i] = shared ? nullptr : node;
        if (!Append({e.uiHashID, e.uiFlags, e.uiCurrState, e.uiNextState, node})) {
            delete made[i];
            return false;
        }
    }
    // Link the children through the nodes made for their descriptions.
    for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
        const AnimNodeDesc* desc = description.GetEntry(i).pAnimNode;
        if (made[i] == nullptr || desc == nullptr)
            continue;
        for (uint32_t c = 0; c < desc->m_uNumChildren && c < kMaxAnimNodeChildren; ++c) {
            // Descriptions are matched by address, not by hash; a child whose description has no
            // entry of its own leaves the slot empty.
            for (uint32_t j = 0; j < count && j < kMaxEntries && desc->m_apChildren[c] != nullptr; ++j)
                if (made[j] != nullptr && description.GetEntry(j).pAnimNode == desc->m_apChildren[c]) {
                    made[i]->SetChildNode(c, made[j]);
                    break;
                }
        }
    }
    return complete && count <= kMaxEntries;
}

// Each playable entry gets its own copy of its whole subtree, so the copy can need more entries
// than the source. A node with two leaf children serving two states takes 4 entries in the source
// (owner, shared, two children) but 6 here. On failure, the copies already appended stay in the
// table and are freed with the graph.
bool AnimNodeGraph::CopyFrom(const AnimNodeGraph& source, RacerAnimUserData* userData)
{
    const AnimNode* path[kMaxEntries];
    for (uint32_t i = 0; i < source.m_uiNumNodes; ++i) {
        const DictNode& e = source.m_AnimNodes[i];
        if ((e.uiFlags & kPlayable) == 0 || e.pAnimNode == nullptr)
            continue;
        AnimNode* copy = e.pAnimNode->Clone();
        copy->CopyIdentity(*e.pAnimNode, userData);
        // Set after CopyIdentity so that the entry's hash is the one that stands.
        copy->m_uNodeHash = e.uiHashID;
        // The shared flag is dropped because this entry owns its fresh copy; keeping it would leak
        // the node.
        if (!Append({e.uiHashID, static_cast<uint16_t>(e.uiFlags & ~kAnimEntry_Shared), e.uiCurrState,
                     e.uiNextState, copy})) {
            delete copy;
            return false;
        }
        path[0] = e.pAnimNode;
        if (!CopyChildren(*e.pAnimNode, *copy, userData, path, 1))
            return false;
    }
    return true;
}

bool AnimNodeGraph::CopyChildren(const AnimNode& node, AnimNode& copy, RacerAnimUserData* userData,
                                 const AnimNode** path, uint32_t depth)
{
    for (uint32_t c = 0; c < node.GetNumChildren(); ++c) {
        const AnimNode* child = node.GetChildNode(c);
        if (child == nullptr)
            continue;
        // The path holds only the ancestors of this child, as siblings overwrite the same slot. A
        // node reached through two branches is therefore cloned twice and not taken for a cycle.
        for (uint32_t d = 0; d < depth; ++d)
            if (path[d] == child)
                return false; // a cycle: the copy would never end
        // Keeps the write to path[depth] below inside the array.
        if (depth >= kMaxEntries)
            return false;
        AnimNode* clone = child->Clone();
        clone->CopyIdentity(*child, userData);
        // The entry exists to own the clone. It is appended before linking, so a clone that does
        // not fit can be deleted without leaving a dangling child pointer.
        if (!Append({0xFFFFFFFF, kAnimEntry_Node, kAnimNoState, kAnimNoState, clone})) {
            delete clone;
            return false;
        }
        copy.SetChildNode(c, clone);
        path[depth] = child;
        if (!CopyChildren(*child, *clone, userData, path, depth + 1))
            return false;
    }
    return true;
}

void AnimNodeGraph::FixupForStateController(const KoRenderInstance& instance)
{
    // The cast relies on kAnimNodeAnimation being the type of AnimNodeAnimation nodes alone. A
    // leaf that also has shared entries is visited once for each of them.
    for (uint32_t i = 0; i < m_uiNumNodes; ++i)
        if (m_AnimNodes[i].pAnimNode != nullptr && m_AnimNodes[i].pAnimNode->IsLeaf())
            static_cast<AnimNodeAnimation*>(m_AnimNodes[i].pAnimNode)->FixupForStateController(instance);
}
