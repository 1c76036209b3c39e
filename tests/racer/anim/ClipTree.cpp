/*
 * Builds a loaded render tree around a test's own clips: the walker forest loses its clips, the
 * given ones are encoded for its bones and floats, and the result is built, loaded and instanced.
 * LineClip makes simple two-key clips for it.
 */
#include "ClipTree.h"

#include <gtest/gtest.h>

#include <string>

ClipTree::ClipTree(const std::vector<model::Clip>& clips)
{
    model::Forest forest = WalkerForest();
    forest.trees[0].animations.clear();
    for (const model::Clip& clip : clips) {
        model::Animation a;
        std::string error;
        EXPECT_TRUE(model::EncodeClip(clip, {kWalkerBones, kWalkerUVBones, kWalkerFloats}, a, error)) << error;
        forest.trees[0].animations.push_back(a);
    }
    m_forest = std::make_unique<LoadedForest>(model::BuildForest(forest));
    if (m_forest->forest == nullptr) {
        // The ASSERT macros of gtest cannot be used in a constructor, so the failure is recorded
        // and m_tree and m_instance stay null.
        ADD_FAILURE() << "the clip tree did not load";
        return;
    }
    m_tree = m_forest->forest->m_ppTrees.get()[0];
    m_instance = InstancePtr(m_tree->CreateInstance(0, false));
}

KoVector4 ClipTree::Translation(uint32_t branch) const { return m_instance->m_pLocalMatrices[branch].m_vTran; }

model::Clip LineClip(const char* name, uint32_t branch, uint32_t axis, float from, float to)
{
    model::Clip clip;
    clip.name = name;
    clip.code = 4;
    clip.frames = 100;
    model::Key start{0, {}}, end{100, {}};
    start.value[axis] = from;
    end.value[axis] = to;
    clip.tracks = {{model::Track::Translation, branch, {start, end}},
                   {model::Track::Float, 0, {{0, {from}}, {100, {to}}}}};
    return clip;
}
