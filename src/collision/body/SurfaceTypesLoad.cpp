#include "collision/body/SurfaceTypesParser.h"

#include "foundation/DebugTTY.h"
#include "resources/loading/ResourceManager.h"

bool StartLoadSurfaceDefinitions()
{
    DebugTTYPrint(tty::kGame, "Loading surface definitions\n");
    ResourceManager::s_pResourceManager->LoadTextResource(kSurfaceDefinitionsFile, false, false);
    return true;
}

bool WaitLoadSurfaceDefinitions() { return !ResourceManager::s_pResourceManager->IsLoading(kSurfaceDefinitionsFile); }

bool ParseSurfaceDefintions()
{
    ResourceManager& resources = *ResourceManager::s_pResourceManager;
    const bool parsed =
        ParseSurfaceDefinitionText(static_cast<char*>(resources.GetResource(kSurfaceDefinitionsFile, 0)));
    resources.UnloadResource(kSurfaceDefinitionsFile);
    return parsed;
}
