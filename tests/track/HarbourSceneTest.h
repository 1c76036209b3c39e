#pragma once

#include <memory>
#include <optional>

#include "../engine/FreeCameraScene.h"
#include "../engine/RenderStateFixture.h"
#include "CircuitFixture.h"
#include "GLTestSupport.h"
#include "SampleContent.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/tree/KoRenderInstance.h"

// The harbour's track file built from its description and linked with the
// engine building its forest, in front of a free camera, drawn through the
// gl back end.
class HarbourSceneTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        RVL_gReverseCullMode = 1; // the game's winding
        m_scene.emplace();
        SetForestHooks(KoForestHooks());
        m_track = LinkTrack(ReadContent("tracks/harbour/harbour.track"));
    }
    void TearDown() override
    {
        m_track.reset();
        SetForestHooks({});
        m_scene.reset();
    }

    struct InstanceDelete {
        void operator()(KoRenderInstance* instance) const { delete instance; }
    };
    using Instance = std::unique_ptr<KoRenderInstance, InstanceDelete>;

    std::optional<FreeCameraScene> m_scene;
    std::unique_ptr<LinkedFile> m_track;
    gl_test::Installed m_gl;
};
