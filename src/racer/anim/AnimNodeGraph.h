#pragma once

#include <cstdint>

#include "resources/setup/RacerAnimGraph.h"

class AnimNode;
class KoRenderInstance;
struct RacerAnimUserData;

// A racer's running animation graph: its nodes by name hash, which node
// plays for which base state and which on the change between two states.
// Built once per racer definition from the set-up script's description
// (BuildFrom); each racer plays its own copy (CopyFrom). Entries own their
// nodes except those marked kAnimEntry_Shared.
class AnimNodeGraph {
public:
    static constexpr uint32_t kMaxEntries = AnimNodeDictionary::kMaxEntries;

    struct DictNode {
        uint32_t uiHashID = 0xFFFFFFFF;
        uint16_t uiFlags = kAnimEntry_Node;
        uint8_t uiCurrState = kAnimNoState; // the state, or a transition's source
        uint8_t uiNextState = kAnimNoState; // a transition's target
        AnimNode* pAnimNode = nullptr;
    };

    AnimNodeGraph() = default;
    ~AnimNodeGraph();
    AnimNodeGraph(const AnimNodeGraph&) = delete;
    AnimNodeGraph& operator=(const AnimNodeGraph&) = delete;

    // Takes the node; false (the node deleted) when the graph is full.
    bool AddNode(uint32_t hash, AnimNode* node);
    void AddNodeState(uint32_t hash, uint32_t state, bool passThrough);
    void AddNodeStateTransition(uint32_t hash, uint32_t targetState, uint32_t sourceState);
    void AddNodeForUse(uint32_t hash);
    AnimNode* FindByHash(uint32_t hash) const;
    AnimNode* FindByState(uint32_t state) const;
    // An exact (target, source) entry, else the last from-any-state entry
    // of the target; none for a change to the same state.
    AnimNode* FindByStateTransition(uint32_t targetState, uint32_t sourceState) const;
    bool IsPassThroughState(uint32_t state) const;
    uint32_t GetMaxNumConcurrentAnims() const;

    // The nodes of the description, linked as it links them. False when a
    // node kind is unknown or the graph would pass kMaxEntries (what was
    // built stays, owned).
    bool BuildFrom(const AnimNodeDictionary& description);
    // This racer's copy of `source`'s state, transition and for-use graphs,
    // every node cloned per path. False, with the copy cut short, when it
    // would pass kMaxEntries or a path reaches a node twice (a cycle).
    bool CopyFrom(const AnimNodeGraph& source, RacerAnimUserData* userData);
    // Every leaf finds its clip's frame count in the instance's tree.
    void FixupForStateController(const KoRenderInstance& instance);

    uint32_t GetNumEntries() const { return m_uiNumNodes; }
    const DictNode& GetEntry(uint32_t i) const { return m_AnimNodes[i]; }

private:
    DictNode* First(uint32_t hash);
    bool Append(const DictNode& entry);
    // Clones `node`'s children into `copy`, registering each clone; `path`
    // holds the source nodes above (depth entries).
    bool CopyChildren(const AnimNode& node, AnimNode& copy, RacerAnimUserData* userData, const AnimNode** path,
                      uint32_t depth);

    uint32_t m_uiNumNodes = 0;
    DictNode m_AnimNodes[kMaxEntries];
};
