/*
 * Drives an animation state controller over a small hand-built node graph and checks the changes
 * it reports, its blend weights and its list of active states. A test first fills m_graph, then
 * calls Start, which gives the controller the graph's address, and then calls Step once per
 * simulated frame. Step sets the wanted state and runs Update, which hands its reports to Collect;
 * they pile up in m_reports until a test clears them. Time comes from a global, held at 1/60 s
 * while a test runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "racer/anim/AnimLogicParams.h"
#include "racer/anim/AnimNodeGraph.h"
#include "racer/anim/AnimNodes.h"
#include "racer/anim/AnimStatesController.h"

namespace {

constexpr float kFrameStep = 1.0f / 60.0f; // one clip frame per step

// A leaf of `frames` frames, as if fixed to a model.
AnimNodeAnimation* TimedLeaf(const char* clip, float frames, float blendTime = 0.1f)
{
    auto* leaf = new AnimNodeAnimation();
    leaf->SetAnimation(clip);
    leaf->m_fNumFrames = frames;
    leaf->m_fBlendTime = blendTime;
    return leaf;
}

class AnimStatesControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The step length is a global, so the old value is put back in TearDown; otherwise later
        // tests in the same process would run at this step.
        m_logicTime = GameTime::ms_fLogicTime;
        GameTime::ms_fLogicTime = kFrameStep;
    }
    void TearDown() override { GameTime::ms_fLogicTime = m_logicTime; }

    // Adds a node under `name` (its hash) playing for `state`.
    void State(const char* name, AnimNode* node, uint32_t state, bool passThrough = false)
    {
        node->m_uNodeHash = Hash(name);
        // A failed ASSERT leaves just this helper; the test body goes on without the node's state.
        ASSERT_TRUE(m_graph.AddNode(Hash(name), node));
        m_graph.AddNodeState(Hash(name), state, passThrough);
    }
    void Step(uint32_t ideal)
    {
        m_params.m_Params.SetIdealStateId(ideal);
        m_controller->Update(m_params, &Collect, this);
    }
    static void Collect(void* self, const AnimStateChanged* change)
    {
        static_cast<AnimStatesControllerTest*>(self)->m_reports.push_back(*change);
    }
    bool Reported(uint32_t flags, uint32_t from, uint32_t to) const
    {
        for (const AnimStateChanged& r : m_reports)
            if (r.m_uFlags == flags && r.m_uFromState == from && r.m_uToState == to)
                return true;
        return false;
    }
    uint32_t ActiveStates() const
    {
        uint32_t n = 0;
        for (const AnimState* s = m_controller->GetFirstActiveState(); s != nullptr; s = s->m_pNext)
            ++n;
        return n;
    }
    AnimState* StateOf(const char* name) const
    {
        for (AnimState* s = m_controller->GetFirstActiveState(); s != nullptr; s = s->m_pNext)
            if (s->m_pAnimNode->m_uNodeHash == Hash(name))
                return s;
        return nullptr;
    }
    void Start() { m_controller = std::make_unique<AnimStatesController>(&m_graph); }

    KoFloatInVec m_logicTime;
    // Declared before m_controller, so it is destroyed after the controller that was given its
    // address.
    AnimNodeGraph m_graph;
    std::unique_ptr<AnimStatesController> m_controller;
    AnimLogicUpdateParams m_params;
    std::vector<AnimStateChanged> m_reports;
};

TEST_F(AnimStatesControllerTest, ATransitionPlaysOnceThenItsTargetTakesOver)
{
    State("drive", TimedLeaf("drive", 100), kStateMovement);
    State("boost", TimedLeaf("boost", 100), kStateBoost);
    AnimNode* into = TimedLeaf("toboost", 10);
    // Not added through State(), which would also make the node play for a state, so its hash has
    // to be set by hand.
    into->m_uNodeHash = Hash("toboost");
    ASSERT_TRUE(m_graph.AddNode(Hash("toboost"), into));
    // The target state comes first and the source second: this clip plays on the way from movement
    // to boost.
    m_graph.AddNodeStateTransition(Hash("toboost"), kStateBoost, kStateMovement);
    Start();

    Step(kStateMovement);
    EXPECT_TRUE(Reported(8, kStateMovement, kStateMovement));
    m_reports.clear();
    Step(kStateBoost);
    EXPECT_TRUE(Reported(8, kStateMovement, kStateBoost));
    EXPECT_EQ(m_controller->m_uCurrStateId, kStateMovement);
    const uint32_t states = ActiveStates();
    Step(kStateBoost); // the same transition again starts nothing
    EXPECT_EQ(ActiveStates(), states);
    // The clip has 10 frames and a step plays one, so 12 more steps are enough; the limit ends the
    // loop if the state never changes.
    for (int i = 0; i < 12 && m_controller->m_uCurrStateId != kStateBoost; ++i)
        Step(kStateBoost);
    EXPECT_EQ(m_controller->m_uCurrStateId, kStateBoost);
    EXPECT_TRUE(Reported(8, kStateBoost, kStateBoost));
    EXPECT_TRUE(Reported(AnimStateChanged::kEnded, kStateMovement, kStateBoost));
    EXPECT_TRUE(m_controller->IsAnimationNodeActive(Hash("boost")));
}

TEST_F(AnimStatesControllerTest, BlendTimeZeroCutsAHalfSecondCrossesAndARestartReusesItsState)
{
    State("idle", TimedLeaf("idle", 100, 0.0f), kStateRaceIdle);
    State("drive", TimedLeaf("drive", 100, 0.5f), kStateMovement);
    Start();
    Step(kStateMovement);
    Step(kStateRaceIdle); // blend time 0: drive is cut at once
    // The blend time that counts is that of the node coming in: idle's 0, not drive's 0.5. The cut
    // state stays in the list at weight 0 and goes in the next update.
    EXPECT_EQ(StateOf("drive")->m_animControl.m_fWeight, 0.0f);
    Step(kStateRaceIdle);
    EXPECT_EQ(StateOf("drive"), nullptr); // removed

    // A 0.5 s blend: the weights cross and keep summing to 1.
    Step(kStateMovement);
    for (int i = 0; i < 20; ++i) { // of the 30 steps the blend takes
        Step(kStateMovement);
        const float sum = StateOf("idle")->GetWeight() + StateOf("drive")->GetWeight();
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << i;
    }
    EXPECT_GT(StateOf("drive")->GetWeight(), StateOf("idle")->GetWeight());

    // Restarting a playing node reuses its state from frame 0.
    AnimState* drive = StateOf("drive");
    // Idle cuts drive to 0 but leaves it listed for this one update, so the next step finds the
    // old state and restarts it instead of making a new one.
    Step(kStateRaceIdle);
    Step(kStateMovement);
    EXPECT_EQ(StateOf("drive"), drive);
    // Drive had played about 20 frames before; the limit of 1 allows for the restarting update
    // moving it on by a frame.
    EXPECT_LE(drive->m_animControl.m_fCurrentFrame, 1.0f);
}

TEST_F(AnimStatesControllerTest, RemovingADeadStateRenormalisesTheRest)
{
    State("a", TimedLeaf("a", 100), kStateRaceIdle);
    State("b", TimedLeaf("b", 100), kStateMovement);
    State("c", TimedLeaf("c", 100), kStateBoost);
    Start();
    Step(kStateRaceIdle);
    Step(kStateMovement);
    Step(kStateBoost);
    ASSERT_EQ(ActiveStates(), 3u);
    for (const auto& [name, weight] : {std::pair{"a", 0.3f}, std::pair{"b", 0.3f}, std::pair{"c", 0.0f}}) {
        AnimState* s = StateOf(name);
        s->m_animControl.m_fWeight = weight;
        // With both blend values at 0 the update does not fade the weights, so the change comes
        // from renormalising: 0.3 / (0.3 + 0.3) = 0.5.
        s->m_animControl.m_fBlendIn = s->m_animControl.m_fBlendOut = 0.0f;
    }
    StateOf("c")->m_uFlags |= AnimState::kFlagDead;
    m_params.m_Params.SetIdealStateId(kStateBoost);
    m_controller->Update(m_params, nullptr, nullptr);
    EXPECT_EQ(StateOf("c"), nullptr);
    EXPECT_NEAR(StateOf("a")->m_animControl.m_fWeight, 0.5f, 1e-6f);
    EXPECT_NEAR(StateOf("b")->m_animControl.m_fWeight, 0.5f, 1e-6f);
}

TEST_F(AnimStatesControllerTest, APassThroughStateEndsOnceALoopingOneNever)
{
    State("land", TimedLeaf("land", 5), kStateLand, true);
    State("drive", TimedLeaf("drive", 5), kStateMovement);
    Start();
    // 20 steps take the 5-frame clip round about four times, and a loop passing its end must not
    // report kEnded.
    for (int i = 0; i < 20; ++i)
        Step(kStateMovement);
    EXPECT_FALSE(Reported(AnimStateChanged::kEnded, kStateMovement, kStateMovement));
    for (int i = 0; i < 20; ++i)
        Step(kStateLand);
    int ends = 0;
    for (const AnimStateChanged& r : m_reports)
        ends += r.m_uFlags == AnimStateChanged::kEnded && r.m_uToState == kStateLand;
    EXPECT_EQ(ends, 1);
}

TEST_F(AnimStatesControllerTest, CollectedClipsCarryTheStatesWeights)
{
    State("idle", TimedLeaf("idle", 100), kStateRaceIdle);
    State("drive", TimedLeaf("drive", 100), kStateMovement);
    Start();
    Step(kStateRaceIdle);
    Step(kStateMovement);
    Step(kStateMovement);
    // The list has to be built before GetActiveAnimation is read. The 0.1 s blend lasts 6 steps
    // and is still running, so both clips are in it.
    ASSERT_EQ(m_controller->UpdatePlayingAnimationList(), 2u);
    const ActiveAnimation& newest = m_controller->GetActiveAnimation(0);
    const ActiveAnimation& older = m_controller->GetActiveAnimation(1);
    EXPECT_EQ(newest.m_uAnimationHash, Hash("drive"));
    EXPECT_EQ(older.m_uAnimationHash, Hash("idle"));
    EXPECT_NEAR(newest.m_fWeight + older.m_fWeight, 1.0f, 1e-5f);
    EXPECT_GT(newest.m_fWeight, 0.0f);
}

} // namespace
