#pragma once

#include "ItemHarbour.h"
#include "camera/BKTCameraManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffResourceHooks.h"

// The harbour race with the sample disc's own race HUD set, its scene made,
// and the race cameras.
class HudHarbour : public ItemHarbour {
protected:
    static constexpr const char* kHudSet = "Resource/VornToolResources/HUD";

    void SetUp() override
    {
        ItemHarbour::SetUp();
        // The start-up load ran without the UI runtime: its handlers join
        // now, once for the program.
        const VornToolSetHooks hooks = ViffResourceHooks();
        SetVornToolSetHooks(hooks);
        static const bool registered = (hooks.registerHandlers(), hooks.registerTextureHandler(), true);
        (void)registered;
        ResourceManager::s_pResourceManager->LoadCompressedVornToolResource(kHudSet);
        ResourceManager::s_pResourceManager->WaitLoad(kHudSet);
        ASSERT_TRUE(g_scene_manager.CreateScene(Hash("HUD"), true, 0));
        BKTCameraManager::Init();
    }
    void TearDown() override
    {
        BKTCameraManager::Reset();
        g_scene_manager.KillScene(Hash("HUD"));
        ResourceManager::s_pResourceManager->UnloadResource(kHudSet);
        // The racers' own UI sets (the weapon select's) go with the race.
        ItemHarbour::TearDown();
        SetVornToolSetHooks({});
    }
};
