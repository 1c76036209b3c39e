#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ForestFixtures.h"
#include "ModelAnimation.h"
#include "ModelImage.h"
#include "engine/forest/KoForestLibrary.h"
#include "framework/FEMessagePort.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"

// A tree holding one animated camera on its root branch `name`, placed at
// `at`; its one clip ("fly") lasts `frames` frames.
inline model::Tree ShotTree(const std::string& name, std::array<float, 3> at = {0, 0, 0}, uint32_t frames = 0)
{
    model::Tree tree;
    tree.branches.push_back({.name = name, .translation = at});
    tree.cameras.push_back({.branch = 0});
    if (frames != 0) {
        model::Clip clip{.name = "fly", .code = 4, .frames = frames, .tracks = {}};
        clip.tracks.push_back({model::Track::Translation, 0, {{0, {at[0], at[1], at[2], 0}}, {frames, {at[0], at[1] + 1, at[2], 0}}}});
        model::Animation animation;
        std::string error;
        EXPECT_TRUE(model::EncodeClip(clip, {.bones = 1}, animation, error)) << error;
        tree.animations.push_back(animation);
    }
    return tree;
}

// A tree whose root `name` is at `centre`, scaled `radius` on x: a trackside
// camera's sphere.
inline model::Tree RadiusTree(const std::string& name, std::array<float, 3> centre, float radius)
{
    model::Tree tree;
    tree.branches.push_back({.name = name, .translation = centre, .scale = {radius, 1, 1}});
    return tree;
}

// Forests linked as a model file is when the game loads it, unlinked at the
// end.
class LinkedForests {
public:
    explicit LinkedForests(const std::vector<std::pair<std::string, model::Forest>>& forests)
        : LinkedForests(model::BuildModelFile(forests))
    {
    }
    explicit LinkedForests(const model::ModelFile& file)
    {
        RegisterGameChunkHandlers(m_loader);
        SetForestHooks(KoForestHooks());
        m_model = std::make_unique<GameBuffer>(file.vif);
        m_graphics = std::make_unique<GameBuffer>(file.vig);
        linked = m_loader.LinkFile(Handle(), "cameras.vif");
    }
    ~LinkedForests()
    {
        if (linked)
            m_loader.UnlinkFile(Handle());
        SetForestHooks({});
    }
    LinkedForests(const LinkedForests&) = delete;
    LinkedForests& operator=(const LinkedForests&) = delete;

    bool linked = false;

private:
    KViffFileHandle Handle() const
    {
        return {reinterpret_cast<ChunkHeader*>(m_model->Data()), static_cast<int32_t>(m_model->Size()),
                m_graphics->Data(), m_graphics->Size()};
    }

    KViffLoader m_loader;
    std::unique_ptr<GameBuffer> m_model, m_graphics;
};

// The messages posted to the front end while it lives: sender, target,
// message and the value when it is an unsigned integer.
class FrontEndMessages {
public:
    struct Posted {
        uint32_t sender, target, message, value;
    };
    FrontEndMessages()
    {
        s_posted.clear();
        FEMessagePort::Connect(Record);
    }
    ~FrontEndMessages() { FEMessagePort::Disconnect(); }
    FrontEndMessages(const FrontEndMessages&) = delete;
    FrontEndMessages& operator=(const FrontEndMessages&) = delete;

    const std::vector<Posted>& Get() const { return s_posted; }

private:
    static bool Record(uint32_t sender, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value)
    {
        s_posted.push_back({sender, target, message, value.m_type == SCVT_UINT ? value.m_data.valu : 0xDEADu});
        return true;
    }
    static inline std::vector<Posted> s_posted;
};
