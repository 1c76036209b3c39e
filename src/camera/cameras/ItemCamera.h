#pragma once

#include "engine/camera/KoCamera.h"

class CollidableBody;
struct KoRenderTree;

// Rides with an item in flight at fixed offsets in the item's own frame,
// looking along or against its direction of travel. The item (a body of the
// item layer) keeps the camera; without an item the camera keeps its pose.
class ItemCamera : public KoCamera {
public:
    enum CamDirection : uint32_t {
        eFaceFowards = 0,
        eFaceBackwards = 1,
    };

    ItemCamera();
    ~ItemCamera() override;

    // Follows `item`; the tree is not used.
    void SetUpCamera(const KoRenderTree* tree, CollidableBody* item);
    // Height along the item's up axis, distance along the way the camera
    // looks, and the look-at point's extra height, in metres.
    void SetCameraPositions(float height, float distance, float targetHeight, CamDirection direction);

    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int view) override;
    void Clean() override {}
    void PrepareForRendering(const KoFloatInVec& fraction) override;

    CollidableBody* m_pTargetItem = nullptr; // not owned
    KoFloatInVec m_HeightOffset{0.0f};
    KoFloatInVec m_DistanceOffset{0.0f};
    KoFloatInVec m_TargetHeightOffSet{0.0f};
    CamDirection m_eDirection = eFaceBackwards;
    KoVector3 m_vUp{0.0f, 0.0f, 0.0f};
    KoVector3 m_vOldUp{0.0f, 0.0f, 0.0f};
    KoVector3 m_vOldPosition{0.0f, 0.0f, 0.0f};
    KoVector3 m_vOldTarget{0.0f, 0.0f, 0.0f};
};
