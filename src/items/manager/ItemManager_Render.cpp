// The items' share of each frame's drawing, culled by item volume: a volume
// counts when some view's camera volume can see it and its sphere touches
// that view's frustum.
#include "camera/KoCameraManager.h"
#include "engine/camera/KoCamera.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/tree/KoIntersection.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/services/RacerToolServices.h"
#include "track/circuit/RaceSwitches.h"
#include "track/vis/VisManager.h"
#include "track/vis/VisRunCursor.h"

namespace {

// Sizes the array of sights in ForSeenItems, which takes 1, 2 or this many views.
constexpr uint32_t kMaxViews = 4;
constexpr int32_t kMissionGameType = 3;

// What one view sees of the item volumes: its runs and its frustum.
struct ViewSight {
    VisRunCursor runs;
    KoClipPlanes planes{};
};

// The clip plane call takes no camera, so the camera is made the hardware one first. It is still
// the hardware camera on return.
ViewSight SightOf(KoCamera& camera)
{
    ViewSight sight;
    sight.runs = VisRunCursor(g_VisManager.GetItemVolumeRuns(g_VisManager.FindCameraVolume(&camera)));
    camera.SetHardwareCamera();
    KoIntersection::UpdateClipPlanes(sight.planes);
    return sight;
}

} // namespace

template <typename Visit>
void ItemManager::ForSeenItems(KoCamera* const* cameras, uint32_t views, Visit visit)
{
    const auto visitList = [&](ItemList& list) {
        for (Item* item = list.GetFirst(); item != nullptr; item = ItemList::GetNext(item))
            visit(*item);
    };
    // Without visibility data, or with nothing but the default lists, there are no volumes to
    // test, so the items of each list are visited unculled.
    if (g_VisManager.GetData() == nullptr || m_ItemVolumeLists == m_DefaultLists) {
        for (int32_t list = 0; list < m_ItemTotalListCount; ++list)
            visitList(m_ItemVolumeLists[list]);
        return;
    }
    // Other counts, such as 0 or 3, visit nothing.
    if (views != 1 && views != 2 && views != kMaxViews)
        return;
    ViewSight sights[kMaxViews];
    // The sights are gathered before the first visit, so a null camera in one view means that no
    // item is visited for any of them.
    for (uint32_t v = 0; v < views; ++v) {
        if (cameras[v] == nullptr)
            return;
        sights[v] = SightOf(*cameras[v]);
    }
    // Volumes are asked for in rising order. Those with two empty lists are passed over before the
    // cursors are asked, so a cursor can meet gaps in the numbers.
    for (int32_t volume = 0; volume < m_ItemSingleListCount; ++volume) {
        ItemList& statics = *GetStaticList(volume);
        ItemList& dynamics = *GetDynamicList(volume);
        if (statics.GetFirst() == nullptr && dynamics.GetFirst() == nullptr)
            continue;
        const KoVector4 sphere = g_VisManager.GetItemVolumeSphere(volume);
        bool seen = false;
        for (uint32_t v = 0; v < views; ++v) // every view's runs move on
            seen = (sights[v].runs.Visible(static_cast<uint32_t>(volume)) &&
                    KoIntersection::IntersectSphereFrustum(sights[v].planes, sphere)) ||
                   seen;
        // The views are merged before the visit, so an item in a volume that two views see is
        // still visited once.
        if (seen) {
            visitList(statics);
            visitList(dynamics);
        }
    }
}

void ItemManager::PrepareForRendering(const KoFloatInVec& rfInterpolation)
{
    dbgLogItemsPrepared = 0;
    dbgLogItemsRendered = 0;
    ForSeenItems(KoCameraManager::ms_Cameras, KoCameraManager::ms_uNumViews, [&](Item& item) {
        item.PrepareForRendering(rfInterpolation);
        ++dbgLogItemsPrepared;
    });
}

void ItemManager::Render()
{
    // Prepare covers the views together, but this draws for the current camera alone. The rendered
    // count is reset in PrepareForRendering, so it adds up over the calls made between two
    // prepares.
    KoCamera* camera = KoCameraManager::GetCurrentCamera(-1);
    ForSeenItems(&camera, 1, [](Item& item) {
        item.Render();
        ++dbgLogItemsRendered;
    });
    if (RacerRaceServices::Get().GetGameType() != kMissionGameType && RaceSwitches::g_bShowDebugData &&
        !RacerToolServices::Get().IsDebugMenuShown()) {
        KoDebugPrint(2, 3, "Dynamic Pool Item Count: %d", static_cast<int>(m_uDynamicPoolSize));
        KoDebugPrint(40, 3, "Item Creation Count: %u of %u", m_uItemCreateCounter, kItemNumberModulo);
    }
}
