/*
 * Decides whether the linked data is enough to set up a circuit and words the first fault found.
 * Forest, collision mesh and navigation data are checked in that order, and the visibility data
 * last, since its checks need the navigation extent and the forest. The messages live in static
 * buffers, so a returned text holds only until a later call overwrites it, and two threads must
 * not run the check at once.
 */
#include "track/circuit/TrackData.h"

#include <cmath>

#include "engine/forest/KoRenderForest.h"
#include "resources/formats/CollisionMeshImage.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/ForestManager.h"
#include "track/nav/NavData.h"
#include "track/nav/NavigationDataManager.h"
#include "track/vis/VisData.h"
#include "track/vis/VisManager.h"

namespace {

// The kind's names as FindTrackData tries them, for the message.
const char* Names(const char* kind, const char* trackName)
{
    static char names[2 * TrackSetup::kNameSize + 64];
    if (trackName != nullptr && trackName[0] != '\0')
        std::snprintf(names, sizeof names, "track.%s or %s.%s", kind, trackName, kind);
    else
        std::snprintf(names, sizeof names, "track.%s", kind);
    return names;
}

} // namespace

const char* FindTrackDataFault(const char* trackName)
{
    static char fault[3 * TrackSetup::kNameSize + 128];
    // For kind "Forest" and a track named "Dock" the clause reads "it has no render forest
    // (track.Forest or Dock.Forest)".
    auto missing = [&](const char* what, const char* kind) {
        std::snprintf(fault, sizeof fault, "it has no %s (%s)", what, Names(kind, trackName));
        return fault;
    };
    const ForestHeader* forest =
        FindTrackData("Forest", trackName, [](const char* n) { return g_forestManager.FindForest(n, 0u); });
    // A header whose forest pointer is null counts as missing too; the tree check further down
    // dereferences that pointer.
    if (forest == nullptr || forest->m_pForest.get() == nullptr)
        return missing("render forest", "Forest");
    const CollisionHeader* collision =
        FindTrackData("CollisionData", trackName, [](const char* n) { return g_collisionDataManager.Find(n); });
    if (collision == nullptr)
        return missing("collision mesh", "CollisionData");
    // A mesh of another layout is reported apart from a missing one, with the version that was
    // found.
    if (collision->m_collisionVersion != Viff::CollisionData::kCollisionMeshVersion) {
        std::snprintf(fault, sizeof fault,
                      "its collision mesh has layout version 0x%08X: Incorrect collision data version - you probably "
                      "need new data",
                      collision->m_collisionVersion);
        return fault;
    }
    const Viff::NavData::Navigation* nav =
        FindTrackData("NavData", trackName, [](const char* n) { return g_navigationDataManager.Find(n); });
    if (nav == nullptr)
        return missing("navigation data", "NavData");
    if (nav->m_uiVersion != Viff::NavData::Navigation::kVersion) {
        std::snprintf(fault, sizeof fault, "its navigation data has version %u: Navigation data is old. Please rebuild "
                      "this level",
                      nav->m_uiVersion);
        return fault;
    }
    // The visibility's volumes reach into the track's extent (a highest
    // point of 0 is none).
    if (const VisData_t* vis = g_VisManager.GetData()) {
        // With a lowest point of -5, a highest point of 40 gives the height range -5 to 40, while
        // 0 gives -5 to infinity, so no volume is then too high.
        const float top = nav->m_fHighestPoint == 0.0f ? INFINITY : nav->m_fHighestPoint;
        const KoVector3 low(nav->m_fTrackBottomLeftX, nav->m_fLowestPoint, nav->m_fTrackBottomLeftZ);
        const KoVector3 high(nav->m_fTrackTopRightX, top, nav->m_fTrackTopRightZ);
        if (const char* away = FindVisVolumeAway(reinterpret_cast<const char*>(vis), low, high)) {
            std::snprintf(fault, sizeof fault, "its visibility data does not fit its navigation: %s", away);
            return fault;
        }
        // Raw forest images (no engine to build them, as in tests of the
        // track alone) have no trees to look up.
        const char* data = reinterpret_cast<const char*>(vis);
        // A null result here means no fault, which is also the outcome when forests are not built.
        const char* trees = ForestManager::BuildsForests()
                                ? FindVisTreeFault(data, g_VisManager.GetDataSize(), *forest->m_pForest.get())
                                : nullptr;
        if (trees != nullptr) {
            std::snprintf(fault, sizeof fault, "its visibility data does not fit its render forest: %s", trees);
            return fault;
        }
    }
    // Also reached when no visibility data is loaded, as that data is optional.
    return nullptr;
}
