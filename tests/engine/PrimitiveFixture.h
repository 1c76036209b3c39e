#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ForestFixtures.h"
#include "RenderStateFixture.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"

// A reset chip (640 x 480), the primitive forest loaded, the default light
// group, temporary buffers and a camera looking down -z from z = 10; the
// engine's drawing switches are as each test left them only until TearDown.
class PrimitiveTest : public RenderStateTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The chip as the engine resets it, the caches with it.
    void ResetChip();
    KoRenderTree* Tree() const;
    KoRenderPrimitive* Kind(PrimitiveKind kind) const;
    InstancePtr Make() const;
    // Draws `kind` for `instance` as the mesh would: current instance, world
    // matrix loaded.
    void Draw(KoRenderInstance* instance, PrimitiveKind kind, void (KoRenderPrimitive::*pass)());

    std::unique_ptr<LoadedForest> m_forest;

private:
    // The engine's drawing switches these tests set, given back in TearDown
    // so that later tests draw as the game does.
    bool m_savedInstancedColorGain = false;
    uint8_t m_savedReverseCullMode = 0;
    GXCullMode m_savedShadowCullMode = GX_CULL_BACK;
};

// Compares the chip states part by part, naming what differs.
void ExpectSameChip(const host_gx::State& a, const host_gx::State& b);
