/*
 * Builds the state that instance tests run in and gives them helpers to make instances and compare
 * results. The chip is reset first, then buffers, lights and camera hooks are put in place before
 * the scene forest is loaded. Trees are found in that forest by the hash of their name, so Tree
 * and Make work only between a successful SetUp and TearDown.
 */
#include "InstanceFixtures.h"

#include <algorithm>
#include <cmath>

#include "engine/light/KoLightManager.h"
#include "engine/state/KoTempAlloc.h"
#include "foundation/VornHash.h"

std::vector<KoCamera*> InstanceTest::s_registered;

void InstanceTest::SetUp()
{
    RenderStateTest::SetUp();
    KoTempAllocInit(64 * 1024, 64 * 1024);
    // Removes the head group until the list is empty, so that groups left by an earlier test don't
    // carry over into this one.
    while (KoLightManager::ms_pGroupList != nullptr)
        KoLightManager::RemoveLightGroup(KoLightManager::ms_pGroupList->m_uHashedName);
    KoLightManager::Initialise();
    KoRenderInstance::ms_bAddLights = true;
    s_registered.clear();
    KoCameraHooks hooks;
    hooks.registerCamera = [](KoCamera* camera) { s_registered.push_back(camera); };
    hooks.unRegisterCamera = [](KoCamera* camera) { std::erase(s_registered, camera); };
    SetCameraHooks(hooks);
    m_forest = std::make_unique<LoadedForest>(model::BuildForest(SceneForest()));
    ASSERT_NE(m_forest->forest, nullptr);
}

void InstanceTest::TearDown()
{
    // The hooks go first, so nothing the forest's cleanup does can reach s_registered.
    SetCameraHooks({});
    m_forest.reset();
}

KoRenderTree* InstanceTest::Tree(const char* name) const { return m_forest->forest->GetTree(Hash(name)); }

InstancePtr InstanceTest::Make(const char* tree, uint32_t nameHash, bool updateManager) const
{
    return InstancePtr(Tree(tree)->CreateInstance(nameHash, updateManager));
}

bool Near(const KoMatrix44& a, const KoMatrix44& b, float tolerance)
{
    const float* x = &a.m_vRowX.x;
    const float* y = &b.m_vRowX.x;
    // The negated <= makes a NaN element count as a mismatch; a plain > would let it pass.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(x[i] - y[i]) <= tolerance))
            return false;
    return true;
}

void ExpectVector(const KoVector4& v, float x, float y, float z, float w, float tolerance)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
    EXPECT_NEAR(v.w, w, tolerance);
}

KoMatrix44 Translation(float x, float y, float z)
{
    KoMatrix44 m;
    m.SetToTranslation(KoVector3(x, y, z));
    return m;
}
