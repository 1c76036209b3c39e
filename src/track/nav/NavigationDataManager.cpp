/*
 * Links navigation blobs into one global registry and takes them out again, keyed by the name hash
 * in each blob's header. Link has the blob prepared first, because registering reads that hash in
 * host byte order; the lookup by name hashes its string to search by the same key.
 */
#include "track/nav/NavigationDataManager.h"

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "track/nav/NavigationImage.h"

using Viff::NavData::Navigation;

NavigationDataManager g_navigationDataManager;

bool NavigationDataManager::RegisterLibrary(Navigation* nav) { return m_navigationData.Register(nav->m_uiNameHash, nav); }

void NavigationDataManager::UnregisterLibrary(const Navigation* nav)
{
    m_navigationData.Unregister(nav->m_uiNameHash, nav);
}

Navigation* NavigationDataManager::Find(const char* name) const { return m_navigationData.Find(Hash(name)); }

const char* NavigationDataLoader::Link(char* data, uint32_t dataSize, void*, uint32_t) const
{
    const char* reason = nullptr;
    // A header-only result is not a refusal: that blob is registered too, since its name hash is
    // already swapped.
    if (Viff::NavData::PrepareNavigationImage(data, dataSize, &reason) == Viff::NavData::NavImageResult::Refused) {
        DebugTTYPrint(tty::kSystem, "Navigation data of %u bytes refused: %s\n", dataSize, reason);
        return reason;
    }
    g_navigationDataManager.RegisterLibrary(reinterpret_cast<Navigation*>(data));
    return nullptr;
}

// A refused blob was never registered; its entry cannot match.
void NavigationDataLoader::Unlink(char* data, uint32_t dataSize) const
{
    if (dataSize >= sizeof(Navigation))
        g_navigationDataManager.UnregisterLibrary(reinterpret_cast<const Navigation*>(data));
}
