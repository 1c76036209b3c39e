#pragma once

#include <memory>
#include <vector>

#include "ForestFixtures.h"
#include "RenderStateFixture.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"

// A reset chip and camera, the scene forest loaded, one default light group
// current, temporary buffers of 64 KiB, and a camera registry that records
// what the engine registers.
class InstanceTest : public RenderStateTest {
protected:
    void SetUp() override;
    void TearDown() override;

    KoRenderTree* Tree(const char* name) const;
    InstancePtr Make(const char* tree, uint32_t nameHash = 0, bool updateManager = true) const;

    static std::vector<KoCamera*> s_registered;
    std::unique_ptr<LoadedForest> m_forest;
};

bool Near(const KoMatrix44& a, const KoMatrix44& b, float tolerance = 1e-5f);
void ExpectVector(const KoVector4& v, float x, float y, float z, float w, float tolerance = 1e-5f);
KoMatrix44 Translation(float x, float y, float z);
