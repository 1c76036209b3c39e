/*
 * Loads the surface definitions in three steps that have to run in order: start the load, ask
 * until it has ended, then parse the text into the surface table and unload it.
 */
#include "collision/body/SurfaceTypesParser.h"

#include "foundation/DebugTTY.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/StartupFiles.h"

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
    char* text = static_cast<char*>(resources.GetResource(kSurfaceDefinitionsFile, 0));
    char why[160];
    const bool parsed = ParseSurfaceDefinitionText(text, why, sizeof why);
    // A file that could not be loaded was said as it failed.
    if (!parsed && text != nullptr)
        SayStartupFileFailed(kSurfaceDefinitionsFile, nullptr, why);
    // Unloaded last, because the parser's tokens point into this text; the records keep copies and
    // hashes.
    resources.UnloadResource(kSurfaceDefinitionsFile);
    return parsed;
}
