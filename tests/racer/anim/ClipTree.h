#pragma once

#include <memory>
#include <vector>

#include "AnimationFixtures.h"

// The walker tree with the test's own clips instead of its own, loaded with
// an instance, for the mixer to play.
class ClipTree {
public:
    explicit ClipTree(const std::vector<model::Clip>& clips);

    const KoRenderTree* Tree() const { return m_tree; }
    KoRenderInstance* Instance() const { return m_instance.get(); }
    // The translation row of a branch's local matrix.
    KoVector4 Translation(uint32_t branch) const;

private:
    std::unique_ptr<LoadedForest> m_forest;
    KoRenderTree* m_tree = nullptr;
    InstancePtr m_instance;
};

// A 100-frame clip that moves one branch's translation along one axis from
// `from` at frame 0 to `to` at frame 100 (float 0 follows the same values).
model::Clip LineClip(const char* name, uint32_t branch, uint32_t axis, float from, float to);
