#include "app/WiiSystemFiles.h"

#include "app/KoApplication.h"
#include "app/KoPlatform.h"
#include "app/Miis.h"
#include "app/WiiHomeMenu.h"
#include "app/WiiStartUp.h"
#include "engine/WiiRenderMode.h"
#include "resources/ResourceManager.h"
#include "ui/SceneManager.h"

namespace {

// The UI render list the console's error screens draw into.
constexpr uint32_t kErrorScreenRenderList = 0xD3B3B1D7u;

// The error screens' package and their render list, 640 wide and the
// display's height less the overscan.
void LoadErrorScreenPackage(bool widescreen)
{
    ResourceManager* resources = ResourceManager::s_pResourceManager;
    const char* package = "Resource/VornToolResources/Wii_error_popup";
    resources->LoadCompressedVornToolResource(package);
    resources->WaitLoad(package);
    const float height = static_cast<float>(480 - WiiVerticalOverScan);
    g_scene_manager.AddRenderList(kErrorScreenRenderList, 640.0f, height, widescreen);
    if (widescreen) {
        VrnToolRenderList* list = g_scene_manager.FindRenderList(kErrorScreenRenderList);
        list->m_fWindowWidth = 640.0f;
        list->m_fWindowHeight = height;
        list->m_fVirtualWidth = WiiRenderMode::ms_Proj.m_virtualWidth;
        list->m_fVirtualHeight = height;
        list->m_fVOverscan = 0.0f;
    }
}

} // namespace

// The audio library first, the avatars last.
void WiiLoadSystemFiles()
{
    KoApplication::StartAudio();
    LoadErrorScreenPackage(KoPlatform::GetPlatform()->IsWideScreen());
    Wii_LoadHomeButtonFiles();
    Miis::Initialise();
}
