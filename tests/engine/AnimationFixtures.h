#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "InstanceFixtures.h"
#include "engine/animation/KoAnimation.h"
#include "engine/tree/KoRenderTree.h"

// What a decoder writes for the walker tree.
struct Pose {
    KoAnimationDest poses[kWalkerBones];
    KoTextureTransform uv[kWalkerUVBones];
    float floats[kWalkerFloats];
    uint8_t visibility[kWalkerBones];
};

// Fills a pose's every output, so a test sees what a decoder left alone.
inline constexpr float kSentinel = -777.0f;
inline constexpr uint8_t kSentinelVisibility = 0x40;
Pose Sentinel();

bool SameVector(const KoVector4& a, const KoVector4& b);

// The instance fixture with the walker forest loaded and an instance of its
// tree (floats at their defaults, none overridden).
class AnimationTest : public InstanceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    KoRenderTree* Walker() const;
    const KoAnimation* Clip(uint32_t code) const;
    KoRenderInstance* Instance() const { return m_instance.get(); }
    // The whole pose at `frame` with flags 0, over sentinels.
    Pose Decode(const KoAnimation& anim, float frame) const;
    // The bone shows the tree's default translation, rotation and scale.
    void ExpectDefaultBone(const Pose& p, uint32_t bone) const;

    std::unique_ptr<LoadedForest> m_walker;
    InstancePtr m_instance;
};

// The forest of the sample disc's model content/models/NAME.model.
model::Forest ContentModel(const char* name);

// A walker tree with one clip, whose stored parameter area a test may
// change first (big-endian bytes), loaded with an instance.
class OneClip {
public:
    explicit OneClip(const model::Clip& clip, const std::function<void(std::vector<uint8_t>&)>& tamper = {});

    const KoAnimation& Anim() const { return *m_tree->GetAnimByIndex(0); }
    const KoRenderTree* Tree() const { return m_tree; }
    KoRenderInstance* Instance() const { return m_instance.get(); }
    Pose Decode(float frame) const;

private:
    std::unique_ptr<LoadedForest> m_forest;
    KoRenderTree* m_tree = nullptr;
    InstancePtr m_instance;
};
