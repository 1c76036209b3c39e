// The racer's animation graph, as the set-up script builds it.
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/setup/RacerSetup.h"

namespace {

// The animated models by the name hash the script gives: "Vehicle" 0,
// "Driver" 1, "Passenger" 2, "Passenger1" 3, "Passenger2" 4.
constexpr uint32_t kModelClassHashes[kNumRacerModels] = {Hash("Vehicle"), Hash("Driver"), Hash("Passenger"),
                                                         Hash("Passenger1"), Hash("Passenger2")};
// Fixes the hashes of slots 0 and 4 at compile time, so a change to Hash or to the model at either
// end stops the build instead of leaving script names that match nothing.
static_assert(kModelClassHashes[0] == 0xD00D62F1u && kModelClassHashes[4] == 0x4B62F843u);

// The model slot of a class hash; kNumRacerModels for none.
uint32_t ModelSlotOf(uint32_t classHash)
{
    uint32_t slot = 0;
    // The bound is tested before the array is read, so a miss ends with slot equal to
    // kNumRacerModels and reads nothing past the table. Hash("Passenger1") stops at 3.
    while (slot < kNumRacerModels && kModelClassHashes[slot] != classHash)
        ++slot;
    return slot;
}

} // namespace

// Null also covers the time before the first AnimNode_Create, when there is no dictionary yet. The
// setters below take null as nothing to do, so a call that names a node too early is dropped.
AnimNodeDesc* RacerSetup::FindNode(uint32_t nodeHash) const
{
    return m_pAnimNodeDictionary != nullptr ? m_pAnimNodeDictionary->FindByHash(nodeHash) : nullptr;
}

// The kind is checked before any kind's own fields are written.
AnimNodeDesc* RacerSetup::FindLeaf(uint32_t nodeHash) const
{
    AnimNodeDesc* node = FindNode(nodeHash);
    return node != nullptr && node->m_eType == kAnimNodeAnimation ? node : nullptr;
}

AnimNodeDesc* RacerSetup::FindDirection(uint32_t nodeHash) const
{
    AnimNodeDesc* node = FindNode(nodeHash);
    return node != nullptr && node->IsDirection() ? node : nullptr;
}

// The dictionary is made on the first call, and kind is an index into kAnimNodeKinds, checked
// before the table is read. Nodes have to be created here before another call can link them or set
// their fields.
void RacerSetup::AnimNode_Create(uint32_t nodeHash, uint32_t kind)
{
    if (m_pAnimNodeDictionary == nullptr)
        m_pAnimNodeDictionary = new AnimNodeDictionary;
    // An unknown kind registers the name with no node.
    AnimNodeDesc* node = kind < kNumAnimNodeKinds ? new AnimNodeDesc(kAnimNodeKinds[kind]) : nullptr;
    m_pAnimNodeDictionary->AddNode(nodeHash, node);
}

// Both nodes must exist already, so the script creates parent and child before it links them. A
// missing node is passed over silently, while a bad index is reported.
void RacerSetup::AnimNode_SetChildNode(uint32_t parentHash, uint32_t childIndex, uint32_t childHash)
{
    AnimNodeDesc* parent = FindNode(parentHash);
    AnimNodeDesc* child = FindNode(childHash);
    if (parent == nullptr || child == nullptr)
        return;
    // The parent's kind decides how many children it has: with two, indices 0 and 1 pass and 2 is
    // refused.
    if (childIndex >= parent->m_uNumChildren) {
        DebugTTYPrint(tty::kGame, "RacerSetup: node 0x%08X has no child %u\n", parentHash, childIndex);
        return;
    }
    // The parent holds a pointer to the same node, so later changes to the child show through it.
    // A second call for this index replaces the link.
    parent->m_apChildren[childIndex] = child;
}

void RacerSetup::AnimNode_SetAnimation(uint32_t nodeHash, const char* animationName)
{
    AnimNodeDesc* leaf = FindLeaf(nodeHash);
    if (leaf == nullptr || animationName == nullptr)
        return;
    // The length is capped one short of the buffer, which leaves room for the terminator written
    // below. A longer name is cut.
    const size_t length = strnlen(animationName, kAnimNameLength - 1);
    std::memcpy(leaf->m_sAnimationName, animationName, length);
    leaf->m_sAnimationName[length] = '\0';
    // The hash comes from the whole name, not from the cut copy, so a name too long for the buffer
    // still hashes as the script wrote it.
    leaf->m_uiAnimHash = Hash(animationName);
}

void RacerSetup::AnimNode_SetLeanDelta(uint32_t nodeHash, float delta)
{
    if (AnimNodeDesc* node = FindDirection(nodeHash))
        node->m_fLeanDelta = delta;
}

void RacerSetup::AnimNode_SetLeanReturnDelta(uint32_t nodeHash, float delta)
{
    if (AnimNodeDesc* node = FindDirection(nodeHash))
        node->m_fLeanReturnDelta = delta;
}

void RacerSetup::AnimNode_SetDeadZone(uint32_t nodeHash, float deadZone)
{
    if (AnimNodeDesc* node = FindDirection(nodeHash))
        node->m_fDeadZone = deadZone;
}

// The two playback bits switch the leaf and never reach m_uFlags; on a
// node of another kind they are dropped.
void RacerSetup::AnimNode_SetFlag(uint32_t nodeHash, uint32_t bits)
{
    AnimNodeDesc* node = FindNode(nodeHash);
    if (node == nullptr)
        return;
    const bool leaf = node->m_eType == kAnimNodeAnimation;
    if ((bits & kAnimFlag_ReverseOrderHack) != 0) {
        if (leaf)
            node->m_bReverseOrderHack = true;
        bits &= ~kAnimFlag_ReverseOrderHack;
    }
    if ((bits & kAnimFlag_Additive) != 0) {
        if (leaf)
            node->m_bAdditive = true;
        bits &= ~kAnimFlag_Additive;
    }
    // Bits are added to those already set; taking one away needs AnimNode_ClearFlag.
    node->m_uFlags |= bits;
}

// Works on m_uFlags alone. The leaf's m_bReverseOrderHack and m_bAdditive are separate fields and
// keep their values here.
void RacerSetup::AnimNode_ClearFlag(uint32_t nodeHash, uint32_t bits)
{
    if (AnimNodeDesc* node = FindNode(nodeHash))
        node->m_uFlags &= ~bits;
}

void RacerSetup::AnimNode_SetBlendTime(uint32_t nodeHash, float seconds)
{
    if (AnimNodeDesc* node = FindNode(nodeHash))
        node->m_fBlendTime = seconds;
}

void RacerSetup::AnimNode_SetBoneMask(uint32_t nodeHash, uint32_t boneMaskHash)
{
    if (AnimNodeDesc* leaf = FindLeaf(nodeHash))
        leaf->m_uBoneMask = boneMaskHash;
}

void RacerSetup::AnimNode_RevengeSetChildFlags(uint32_t nodeHash, uint32_t childIndex, uint32_t flags)
{
    AnimNodeDesc* node = FindNode(nodeHash);
    // Child flags belong to the revenge kind alone, so the kind is tested before the index and
    // before the array is written.
    if (node != nullptr && node->m_eType == kAnimNodeRevenge && childIndex < node->m_uNumChildren)
        node->m_auChildFlags[childIndex] = flags;
}

// States outside the racer's states are refused: the entry keeps a state in
// one byte, where 0xFF means none.
void RacerSetup::AnimNode_AddForState(uint32_t state, uint32_t nodeHash, bool flag)
{
    if (m_pAnimNodeDictionary != nullptr && state < kNumBaseStates)
        m_pAnimNodeDictionary->AddNodeState(nodeHash, state, flag);
}

void RacerSetup::AnimNode_AddForStateTransition(uint32_t firstState, uint32_t secondState, uint32_t nodeHash)
{
    // Both states must be in range or nothing is added. The dictionary takes the node first and
    // the states after it, the reverse of this method's own order.
    if (m_pAnimNodeDictionary != nullptr && firstState < kNumBaseStates && secondState < kNumBaseStates)
        m_pAnimNodeDictionary->AddNodeStateTransition(nodeHash, firstState, secondState);
}

void RacerSetup::AnimNode_AddForUse(uint32_t nodeHash)
{
    if (m_pAnimNodeDictionary != nullptr)
        m_pAnimNodeDictionary->AddNodeForUse(nodeHash);
}

void RacerSetup::AnimBoneMask_Create(uint32_t modelClassHash, uint32_t maskHash)
{
    const uint32_t slot = ModelSlotOf(modelClassHash);
    if (slot >= kNumRacerModels)
        return;
    // A reference to the array's pointer, so the block allocated below lands in the model's slot.
    // Models that get no bone mask keep a null slot.
    AnimatedObjectParams*& params = m_apAnimatedObjectParams[slot];
    if (params == nullptr)
        params = new AnimatedObjectParams;
    // Creating a mask twice keeps the first one with the bones it has. This runs ahead of the full
    // check, so a repeat on a full model returns without a message.
    if (params->Find(maskHash) != nullptr)
        return;
    if (params->m_uiNumBoneMasks >= kMaxBoneMasks) {
        DebugTTYPrint(tty::kGame, "RacerSetup: model %u has %u bone masks, 0x%08X not added\n", slot, kMaxBoneMasks,
                      maskHash);
        return;
    }
    params->m_BoneMasks[params->m_uiNumBoneMasks++].uiHash = maskHash;
}

// Null stands for an unknown model, a model without masks or an unknown mask. The pointer leads
// into the model's own array, so callers change the mask in place.
BoneMask* RacerSetup::FindBoneMask(uint32_t modelClassHash, uint32_t maskHash) const
{
    const uint32_t slot = ModelSlotOf(modelClassHash);
    if (slot >= kNumRacerModels || m_apAnimatedObjectParams[slot] == nullptr)
        return nullptr;
    return m_apAnimatedObjectParams[slot]->Find(maskHash);
}

void RacerSetup::AnimBoneMask_AddBone(uint32_t modelClassHash, uint32_t maskHash, uint32_t bone)
{
    BoneMask* mask = FindBoneMask(modelClassHash, maskHash);
    if (mask == nullptr)
        return;
    if (mask->uiNumBones >= kMaxBonesPerMask) {
        DebugTTYPrint(tty::kGame, "RacerSetup: bone mask 0x%08X has %u bones, 0x%08X not added\n", maskHash,
                      kMaxBonesPerMask, bone);
        return;
    }
    // Bones keep the order in which they were added, and a bone given twice takes two entries,
    // since nothing here looks for duplicates.
    mask->uiBones[mask->uiNumBones++] = bone;
}

void RacerSetup::AnimBoneMask_SetBaseAnim(uint32_t modelClassHash, uint32_t maskHash, uint32_t animHash)
{
    if (BoneMask* mask = FindBoneMask(modelClassHash, maskHash))
        mask->uBaseAnimHash = animHash;
}
