/*
 * Checks the animation node graph, the logic of its selector and blend nodes, and the packed
 * parameters that drive them. Graph tests register nodes by hash, tie them to states or
 * transitions, and then look them up or copy the graph. Logic tests need no graph: they set fields
 * in the update parameters, call OnRelevance where a node has a choice to start, and step
 * UpdateAnimLogic. Values pass through the packed form on their way to a node, so expected results
 * include its loss of precision. Leaves have one owner, either a graph or the file's loose list,
 * which is emptied after each logic test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/VornHash.h"
#include "racer/anim/AnimLogicParams.h"
#include "racer/anim/AnimNodeGraph.h"
#include "racer/anim/AnimNodes.h"
#include "racer/anim/AnimState.h"

namespace {

// Nodes outside a graph, freed with the test.
std::vector<std::unique_ptr<AnimNode>> s_loose;

// A leaf; `loose` ones are kept by the test rather than a graph.
AnimNodeAnimation* Leaf(const char* clip, bool loose = false)
{
    auto* leaf = new AnimNodeAnimation();
    // A loose leaf belongs to the list from here on and must not be added to a graph as well, or
    // it would have two owners.
    if (loose)
        s_loose.emplace_back(leaf);
    leaf->SetAnimation(clip);
    leaf->m_fNumFrames = 10.0f;
    return leaf;
}

// The hash of the clip a selector's current child plays.
uint32_t ClipOf(const AnimNode* node) { return static_cast<const AnimNodeAnimation*>(node)->m_uiAnimHash; }

TEST(AnimNodeGraphTest, TransitionsPreferTheExactSourceElseTheLastFromAny)
{
    AnimNodeGraph graph;
    const char* names[] = {"any1", "any2", "exact"};
    for (const char* name : names)
        ASSERT_TRUE(graph.AddNode(Hash(name), Leaf(name)));
    // The state entered comes before the state left, and kStateUnknown as the state left stands
    // for any.
    graph.AddNodeStateTransition(Hash("any1"), kStateBoost, kStateUnknown);
    graph.AddNodeStateTransition(Hash("any2"), kStateBoost, kStateUnknown);
    graph.AddNodeStateTransition(Hash("exact"), kStateBoost, kStateJump);
    graph.AddNodeStateTransition(Hash("unknown"), kStateBoost, kStateLand); // changes nothing
    EXPECT_EQ(graph.FindByStateTransition(kStateBoost, kStateJump), graph.FindByHash(Hash("exact")));
    // No transition names movement as its source, so the ones from any apply, and of those two the
    // later, any2, wins.
    EXPECT_EQ(graph.FindByStateTransition(kStateBoost, kStateMovement), graph.FindByHash(Hash("any2")));
    // A transition from any does not cover a state entered from itself.
    EXPECT_EQ(graph.FindByStateTransition(kStateBoost, kStateBoost), nullptr);
    // Transitions refer to nodes already there, so neither the four calls nor the unknown hash add
    // an entry.
    EXPECT_EQ(graph.GetNumEntries(), 3u);
}

TEST(AnimNodeGraphTest, CopyingRefusesACycleAndStopsAtTheEntryLimit)
{
    AnimNodeGraph looped;
    auto* outer = new AnimNodeWheelspin();
    auto* inner = new AnimNodeWheelspin();
    // Each node is the other's child, so a copy that simply followed children would never end.
    outer->SetChildNode(0, inner);
    inner->SetChildNode(0, outer);
    ASSERT_TRUE(looped.AddNode(Hash("outer"), outer));
    ASSERT_TRUE(looped.AddNode(Hash("inner"), inner));
    // The copy is made from the states, so without this one the loop would not be reached.
    looped.AddNodeState(Hash("outer"), kStateMovement, false);
    RacerAnimUserData data;
    AnimNodeGraph copy;
    EXPECT_FALSE(copy.CopyFrom(looped, &data));

    // 80 states over one shared selector of two leaves: 240 entries wanted.
    AnimNodeGraph wide;
    auto* select = new AnimNodeRandomSelector();
    select->SetChildNode(0, Leaf("a"));
    select->SetChildNode(1, Leaf("b"));
    ASSERT_TRUE(wide.AddNode(Hash("a"), select->GetChildNode(0)));
    ASSERT_TRUE(wide.AddNode(Hash("b"), select->GetChildNode(1)));
    ASSERT_TRUE(wide.AddNode(Hash("select"), select));
    // The remainder keeps each state id in range, so ids may repeat. Each registration still wants
    // its own copy of the selector and both leaves: 80 times 3 is 240.
    for (uint32_t state = 0; state < 80; ++state)
        wide.AddNodeState(Hash("select"), state % kNumBaseStates, false);
    AnimNodeGraph big;
    EXPECT_FALSE(big.CopyFrom(wide, &data));
    // The copy fails only once it is full, and the entries made until then stay in it.
    EXPECT_EQ(big.GetNumEntries(), AnimNodeGraph::kMaxEntries);
}

TEST(AnimNodeGraphTest, ACopyOwnsItsOwnNodesAndSharedData)
{
    AnimNodeGraph source;
    auto* direction = new AnimNodeDirection();
    // A value set by hand shows that the node's settings are copied along with its links.
    direction->m_fDeadZone = 0.3f;
    for (uint32_t i = 0; i < 3; ++i) {
        AnimNode* leaf = Leaf(i == 0 ? "centre" : i == 1 ? "left" : "right");
        direction->SetChildNode(i, leaf);
        // The three leaves share one hash and are all accepted. They are reached through their
        // parent and not looked up.
        ASSERT_TRUE(source.AddNode(0xFFFFFFFF, leaf));
    }
    ASSERT_TRUE(source.AddNode(Hash("steer"), direction));
    source.AddNodeState(Hash("steer"), kStateMovement, false);
    RacerAnimUserData data;
    AnimNodeGraph copy;
    ASSERT_TRUE(copy.CopyFrom(source, &data));
    auto* copied = static_cast<AnimNodeDirection*>(copy.FindByState(kStateMovement));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, direction);
    EXPECT_EQ(copied->m_fDeadZone, 0.3f);
    EXPECT_EQ(copied->m_pUserData, &data);
    // The copy is stamped with the state it was registered for.
    EXPECT_EQ(copied->m_uState, static_cast<uint32_t>(kStateMovement));
    EXPECT_EQ(ClipOf(copied->GetChildNode(2)), Hash("right"));
    EXPECT_NE(copied->GetChildNode(2), direction->GetChildNode(2));
    // One direction node and its three leaves make four entries.
    EXPECT_EQ(copy.GetNumEntries(), 4u);
}

class AnimNodeLogicTest : public ::testing::Test {
protected:
    // The selectors are locals of the test body and already gone, so none is left pointing at a
    // freed leaf.
    void TearDown() override { s_loose.clear(); }
    static AnimNodeAnimation* Loose(const char* clip) { return Leaf(clip, true); }

    AnimState m_state;
    AnimLogicUpdateParams m_params;
    RacerAnimUserData m_data;
};

TEST_F(AnimNodeLogicTest, IdlePlaysTheBaseTwiceThenAlternatesWithAVariant)
{
    AnimNodeIdleSelector idle;
    idle.m_pUserData = &m_data;
    idle.SetChildNode(0, Loose("base"));
    idle.SetChildNode(1, Loose("variant"));
    idle.OnRelevance(&m_params);
    std::vector<uint32_t> played;
    // The first update of a pass sees no wrap and keeps the current clip, which is recorded. The
    // second sees the frame fall from 9 to 1 and moves on to the next clip.
    for (int pass = 0; pass < 5; ++pass) {
        idle.UpdateAnimLogic(m_params, m_state);
        played.push_back(idle.GetAnimationHash());
        // The state's clip wraps.
        m_state.m_animControl.m_fPreviousFrame = 9.0f;
        m_state.m_animControl.m_fCurrentFrame = 1.0f;
        idle.UpdateAnimLogic(m_params, m_state);
        // Equal frames keep the next pass from counting the same wrap again.
        m_state.m_animControl.m_fPreviousFrame = m_state.m_animControl.m_fCurrentFrame = 2.0f;
    }
    const uint32_t base = Hash("base"), variant = Hash("variant");
    // The clip chosen after the fifth wrap is the sixth entry.
    played.push_back(idle.GetAnimationHash());
    EXPECT_EQ(played, (std::vector<uint32_t>{base, base, variant, base, variant, base}));
}

TEST_F(AnimNodeLogicTest, RandomSelectorsOfOneHashAgreeAndNeverRepeat)
{
    AnimNodeRandomSelector first, second;
    for (AnimNodeRandomSelector* s : {&first, &second}) {
        s->m_pUserData = &m_data;
        // The shared hash is what makes the two selectors choose alike.
        s->m_uNodeHash = Hash("pick");
        for (uint32_t i = 0; i < 3; ++i)
            s->SetChildNode(i, Loose(i == 0 ? "a" : i == 1 ? "b" : "c"));
    }
    // No child has the index -1, so the first round cannot count as a repeat.
    int previous = -1;
    for (int round = 0; round < 50; ++round) {
        first.OnRelevance(&m_params);
        second.OnRelevance(&m_params);
        EXPECT_EQ(first.m_iCurrID, second.m_iCurrID) << round;
        EXPECT_NE(first.m_iCurrID, previous) << round;
        previous = first.m_iCurrID;
    }
}

TEST_F(AnimNodeLogicTest, DriftBelowTheSnapShowsNoneAndNearFullShowsAll)
{
    // 0.97 packs as 30/31, past the snap to full; 0.05 as 1/31, below the
    // smallest drift shown.
    for (const auto& [drift, weight] : {std::pair{0.05f, 0.0f}, std::pair{0.97f, 1.0f}, std::pair{-0.97f, 1.0f}}) {
        AnimNodeDrift node;
        node.OnRelevance(&m_params);
        m_params.m_Params.SetDrifting(drift, 1);
        // Sixty steps give the weight time to settle. The check below is exact, so the weight must
        // reach 0 or 1 and not merely come near it.
        for (int i = 0; i < 60; ++i)
            node.UpdateAnimLogic(m_params, m_state);
        EXPECT_EQ(node.m_fDriftWeight, weight) << drift;
        if (weight > 0.0f) {
            // A negative drift shows node 0 and a positive one node 1. With no weight the node
            // does not matter and is not checked.
            EXPECT_EQ(node.m_uiDriftNode, drift < 0.0f ? 0u : 1u);
        }
    }
}

TEST_F(AnimNodeLogicTest, LeanDecaysInsideTheDeadZone)
{
    AnimNodeDirection node;
    m_params.m_Params.SetSteering(1.0f);
    for (int i = 0; i < 30; ++i)
        node.UpdateAnimLogic(m_params, m_state);
    // Steering to the positive side leans toward child 2.
    EXPECT_EQ(node.m_iBlendNode, 2);
    const float lean = node.m_fLean;
    // 0.05 packs as 1/31, about 0.03, which is inside the dead zone. One update then leaves a
    // tenth of the lean, so 0.8 would fall to 0.08.
    m_params.m_Params.SetSteering(0.05f);
    node.UpdateAnimLogic(m_params, m_state);
    EXPECT_FLOAT_EQ(node.m_fLean, lean * 0.1f);
}

TEST_F(AnimNodeLogicTest, ShuntsChooseBySeverityAndDirection)
{
    struct Case {
        uint32_t severity, direction;
        bool reversing;
        int32_t child;
    };
    // Going forward, the child is (severity - 1) * 3 + (direction - 1): severity 2 with direction
    // 2 gives 3 + 1 = 4, and 3 with 3 gives 6 + 2 = 8. Reversing follows another rule, where
    // direction 2 gives 10 and direction 3 gives -1, no child.
    for (const Case& c : {Case{2, 2, false, 4}, Case{3, 3, false, 8}, Case{1, 1, false, 0}, Case{0, 2, true, 10},
                          Case{2, 3, true, -1}}) {
        AnimNodeShuntSelector node;
        m_params.m_Params.SetShuntSeverity(c.severity);
        m_params.m_Params.SetShuntDirection(c.direction);
        m_params.m_Params.SetIsReversing(c.reversing);
        // The update returns true even when no child is chosen.
        EXPECT_TRUE(node.UpdateAnimLogic(m_params, m_state));
        EXPECT_EQ(node.m_uiCurrTarget, c.child) << c.severity << " " << c.direction;
    }
}

TEST_F(AnimNodeLogicTest, ASpecialMoveIdWithoutAChildFreezesTheClip)
{
    AnimNodeRevenge node;
    node.SetChildNode(0, Loose("zero"));
    node.SetChildNode(1, Loose("one"));
    m_params.m_Params.SetAnimationId(1);
    m_state.m_animControl.m_fSpeed = 1.0f;
    EXPECT_TRUE(node.UpdateAnimLogic(m_params, m_state));
    EXPECT_EQ(node.m_uCurrID, 1u);
    EXPECT_EQ(m_state.m_animControl.m_fSpeed, 1.0f);
    for (uint32_t id : {2u, 7u}) { // the child count itself is out of range too
        m_params.m_Params.SetAnimationId(id);
        // The speed is restored for each id, so the zero must come from this update and not the
        // one before.
        m_state.m_animControl.m_fSpeed = 1.0f;
        node.UpdateAnimLogic(m_params, m_state);
        EXPECT_EQ(m_state.m_animControl.m_fSpeed, 0.0f) << id;
        // A refused id leaves the last good one in place, so the node never points past its two
        // children.
        EXPECT_EQ(node.m_uCurrID, 1u) << id;
    }
}

TEST(AnimLogicParamsTest, EveryFieldRoundTripsItsLimits)
{
    sAnimLogicParams p;
    // Several values are set beyond their range on purpose and must be clamped: steering -2 to -1,
    // drift 2 to 1, speed 10 to 3 and the stunt count 9 to 3.
    p.SetSteering(-2.0f);
    p.SetDrifting(2.0f, 2);
    p.SetShuntSeverity(3);
    p.SetIdealStateId(kNumBaseStates - 1);
    p.SetSpeed(10.0f);
    p.SetAnimationId(15);
    p.SetShuntDirection(3);
    p.SetWheelyStuntCount(9);
    p.SetIsReversing(true);
    EXPECT_FLOAT_EQ(p.GetSteering(), -1.0f);
    EXPECT_FLOAT_EQ(p.GetDrifting(), 1.0f);
    EXPECT_EQ(p.GetDriftState(), 2u);
    EXPECT_EQ(p.GetShuntSeverity(), 3u);
    EXPECT_EQ(p.GetIdealStateId(), kNumBaseStates - 1u);
    EXPECT_FLOAT_EQ(p.GetSpeed(), 3.0f);
    EXPECT_EQ(p.GetAnimationId(), 15u);
    EXPECT_EQ(p.GetShuntDirection(), 3u);
    EXPECT_EQ(p.GetWheelyStuntCount(), 3u);
    EXPECT_TRUE(p.GetIsReversing());
    // The words as a ghost stores them.
    EXPECT_EQ(p.m_aWords[0], (0x21u << 10) | (31u << 4) | (2u << 2) | 3u);
    // From the top: state, speed, animation id and shunt direction. The 21 is kNumBaseStates - 1,
    // so adding a base state changes this word.
    EXPECT_EQ(p.m_aWords[1], (21u << 11) | (31u << 6) | (15u << 2) | 3u);
    // The stunt count fills the top two bits, with the reversing flag just below.
    EXPECT_EQ(p.m_aWords[2], (3u << 14) | (1u << 13));

    // Truncation toward zero, and the low limits.
    sAnimLogicParams q;
    q.SetSteering(0.5f);   // 15.5 -> 15
    q.SetDrifting(-0.5f, 0); // -15.5 -> -15
    q.SetSpeed(-1.0f);
    // Rounding to the nearest step would give 16/31 here.
    EXPECT_FLOAT_EQ(q.GetSteering(), 15.0f / 31.0f);
    EXPECT_FLOAT_EQ(q.GetDrifting(), -15.0f / 31.0f);
    // Speed has no negative range, so -1 is stored as 0.
    EXPECT_EQ(q.GetSpeed(), 0.0f);
    EXPECT_FALSE(q.GetIsReversing());
}

} // namespace
