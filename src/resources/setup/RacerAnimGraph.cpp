/*
 * Keeps a racer's animation nodes in a fixed array searched from the front, so the first entry of
 * a name is its main one. A node is added by name first; states and transitions then fill that
 * entry or append shared ones pointing at the same node. Calls for a name not yet added do
 * nothing.
 */
#include "resources/setup/RacerAnimGraph.h"

#include "foundation/DebugTTY.h"

AnimNodeDictionary::~AnimNodeDictionary()
{
    // Shared entries repeat a pointer that another entry owns, so deleting through them would free
    // the node twice.
    for (uint32_t i = 0; i < m_uNumEntries; ++i)
        if ((m_aEntries[i].uiFlags & kAnimEntry_Shared) == 0)
            delete m_aEntries[i].pAnimNode;
}

bool AnimNodeDictionary::AddNode(uint32_t hash, AnimNodeDesc* node)
{
    // The node is taken even on failure, so the caller must not touch it after false.
    if (m_uNumEntries >= kMaxEntries) {
        DebugTTYPrint(tty::kGame, "AnimNodeDictionary: full, node 0x%08X not added\n", hash);
        delete node;
        return false;
    }
    m_aEntries[m_uNumEntries++] = Entry{hash, kAnimEntry_Node, kAnimNoState, kAnimNoState, node};
    return true;
}

AnimNodeDictionary::Entry* AnimNodeDictionary::First(uint32_t hash)
{
    for (uint32_t i = 0; i < m_uNumEntries; ++i)
        if (m_aEntries[i].uiHashID == hash)
            return &m_aEntries[i];
    return nullptr;
}

const AnimNodeDictionary::Entry* AnimNodeDictionary::FindEntry(uint32_t hash) const
{
    return const_cast<AnimNodeDictionary*>(this)->First(hash);
}

AnimNodeDesc* AnimNodeDictionary::FindByHash(uint32_t hash) const
{
    const Entry* entry = FindEntry(hash);
    return entry != nullptr ? entry->pAnimNode : nullptr;
}

void AnimNodeDictionary::AddShared(const Entry& first, uint16_t flags, uint8_t currState, uint8_t nextState)
{
    if (m_uNumEntries >= kMaxEntries) {
        DebugTTYPrint(tty::kGame, "AnimNodeDictionary: full, state of node 0x%08X not added\n", first.uiHashID);
        return;
    }
    m_aEntries[m_uNumEntries++] =
        Entry{first.uiHashID, static_cast<uint16_t>(flags | kAnimEntry_Shared), currState, nextState, first.pAnimNode};
}

void AnimNodeDictionary::AddNodeForUse(uint32_t hash)
{
    Entry* entry = First(hash);
    // Only an entry with no role yet is marked; one that already serves a state or transition
    // keeps its flags.
    if (entry != nullptr && entry->uiFlags == kAnimEntry_Node && entry->uiCurrState == kAnimNoState &&
        entry->uiNextState == kAnimNoState)
        entry->uiFlags = kAnimEntry_ForUse;
}

void AnimNodeDictionary::AddNodeState(uint32_t hash, uint32_t state, bool flag)
{
    Entry* entry = First(hash);
    if (entry == nullptr)
        return;
    const uint16_t flags = flag ? kAnimEntry_State | kAnimEntry_StateFlag : kAnimEntry_State;
    const auto byteState = static_cast<uint8_t>(state);
    // The first role goes into the main entry, later ones into shared entries: states 4 then 9
    // leave 4 in the first and append one with 9.
    if (entry->uiCurrState == kAnimNoState && entry->uiNextState == kAnimNoState) {
        entry->uiFlags = flags;
        entry->uiCurrState = byteState;
    } else {
        AddShared(*entry, flags, byteState, kAnimNoState);
    }
    // The node holds a single state, so the last call wins, while the entries keep each one.
    if (entry->pAnimNode != nullptr)
        entry->pAnimNode->m_uState = state;
}

void AnimNodeDictionary::AddNodeStateTransition(uint32_t hash, uint32_t firstState, uint32_t secondState)
{
    Entry* entry = First(hash);
    if (entry == nullptr)
        return;
    const auto first = static_cast<uint8_t>(firstState);
    const auto second = static_cast<uint8_t>(secondState);
    // Both branches store the first state as next and the second as current: (4, 7) gives next 4,
    // current 7.
    if (entry->uiCurrState == kAnimNoState && entry->uiNextState == kAnimNoState) {
        entry->uiFlags = kAnimEntry_Transition;
        entry->uiNextState = first;
        entry->uiCurrState = second;
    } else {
        AddShared(*entry, kAnimEntry_Transition, second, first);
    }
}

BoneMask* AnimatedObjectParams::Find(uint32_t maskHash)
{
    // Only the masks in use are searched, so unused slots with hash 0 never match.
    for (uint32_t i = 0; i < m_uiNumBoneMasks; ++i)
        if (m_BoneMasks[i].uiHash == maskHash)
            return &m_BoneMasks[i];
    return nullptr;
}
