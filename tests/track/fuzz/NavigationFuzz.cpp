// Feeds arbitrary bytes to the track's readers: a TRAK payload through the
// navigation handler's check, the fix-up and the queries over the result,
// racing-line locations and a tracker driven along and beside its lines;
// and target-speed text over a fixed blob. The first byte picks the reader;
// the rest is the input, placed in a game-heap buffer as the loaders place
// it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "NavModel.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/nav/NavigationDataManager.h"

using namespace Viff::NavData;

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr uint32_t kMaxWalk = 64; // records of each kind visited per input

uint32_t Walk(uint32_t count) { return count < kMaxWalk ? count : kMaxWalk; }

float Query(Navigation& nav)
{
    float sum = Navigation::GetTrackDistTo(1.0f, 700.0f) + Navigation::AddTrackDist(5.0f, -9.0f);
    KoVector3 pos, normal;
    for (uint32_t i = 0; i < Walk(nav.m_uiRacingLines); ++i) {
        const NavRacingLine& line = nav.m_aRacingLines.get()[i];
        for (int s = 0; s < static_cast<int>(Walk(static_cast<uint32_t>(line.m_iSegments))); ++s) {
            line.GetPositionOnSurface(s, 0.3f, 0.7f, 0.5f, &pos, &normal);
            line.GetPointOnCrossSection(line.GetPrev(s), -0.2f, 1.2f, 0.9f, &pos, &normal);
            const float shift = 2.0f;
            sum += pos.x + normal.y + line.m_aSegments.get()[s].GetRacingLineAcross(&shift);
        }
    }
    for (uint32_t i = 0; i < Walk(nav.m_uiWaypoints); ++i) {
        const NavWaypoint& wp = nav.m_aWaypoints.get()[i];
        sum += static_cast<float>(wp.GetRoute() + wp.GetWaypointID()) + wp.GetFogLevel(nav.m_auiSettingsFogNameHash[1]);
        if (wp.FindTrackMarker(NavTrackMarker::JUMP_START) != nullptr)
            sum += 1.0f;
    }
    for (uint32_t i = 0; i < Walk(nav.m_uiTrackMarkers); ++i) {
        const NavTrackMarker& marker = nav.m_aTrackMarkers.get()[i];
        float height = 0.0f, progress = 0.0f;
        marker.GetFakedJumpArc(KoVector3(1.0f, 2.0f, 3.0f), -9.81f, &height, &progress);
        sum += height + marker.GetProgress(KoVector3(3.0f, 2.0f, 1.0f), true);
    }
    for (uint32_t i = 0; i < Walk(nav.m_uiTrafficRoutes); ++i) {
        const NavTrafficRoute& route = nav.m_aTrafficRoutes.get()[i];
        NavTrafficRouteNode* node = nullptr;
        float fraction = 0.0f;
        route.UpdatePosition(KoVector3(4.0f, 0.0f, 4.0f), &node, &fraction);
        if (node != nullptr)
            sum += route.GetPointDownRoute(node, fraction, 1000.0f, &pos)->z;
    }
    if (const NavWaypoint* wp = nav.FindClosestWaypoint(KoVector3(0.0f, 0.0f, 0.0f)))
        sum += wp->m_fTrackDist;
    if (const NavTrackMarker* slot = nav.FindGridPosition(1))
        sum += slot->m_fRadius;
    return sum;
}

// A location and a tracker moved along each racing line and off to its
// side, as racers and items move them, with what the AI asks of them.
float DriveAlongTheLines(Navigation& nav)
{
    NavRacingLineLocation::ClearBigSearchRequestCount();
    NavRacingLineTracker::ClearRandomSearchRequestCount();
    float sum = 0.0f;
    auto* tracker = new NavRacingLineTracker();
    for (uint32_t i = 0; i < Walk(nav.m_uiRacingLines); ++i) {
        NavRacingLine& line = nav.m_aRacingLines.get()[i];
        tracker->SetFixedRacingLine(&line);
        for (int s = 0; s < static_cast<int>(Walk(static_cast<uint32_t>(line.m_iSegments))); ++s) {
            KoVector3 pos, normal;
            line.GetPositionOnSurface(s, 0.5f, 0.5f, 0.0f, &pos, &normal);
            NavRacingLineLocation location;
            location.m_pRacingLine = &line;
            location.m_uiSeg = 0;
            location.m_vWorldPos = pos;
            if (location.UpdatePositionInternal(10.0f, 4, -1, (s & 1) != 0)) {
                location.WorldToLocal(pos + KoVector3(0.5f, 0.0f, -0.5f));
                float offset = 3.0f;
                location.AdjustAcrossSeg(&offset);
                NavRacingLineLocation ahead;
                sum += location.GetTrackDist() + location.GetPointDownRacingLine(25.0f, &ahead, &offset).y +
                       location.EstimateTimeToLanding(KoVector3(3.0f, 1.0f, 2.0f), KoVector3(0.0f, -9.8f, 0.0f));
                location.GetForwardRespotPosition(&ahead);
                location.GetBackwardRespotPosition(&ahead);
            }
            tracker->UpdatePosition(pos + normal * static_cast<float>(s % 3));
            float accel = 1.0f;
            sum += tracker->GetTrackDist() + tracker->SetAccel(&accel, 40.0f, 1.0f) + tracker->GetRacingLineOffset() +
                   tracker->GetDistFrom(20.0f, pos) + tracker->GetPointDownRacingLine(-15.0f, nullptr, nullptr, nullptr, true).x;
            KoVector3 dir, up;
            float speed = 0.0f;
            if (tracker->GetRespotPosition(&pos, &dir, &up, &speed))
                sum += speed + dir.z;
        }
        tracker->SetFixedRacingLine(nullptr);
        tracker->PickRandomSafeRacingLine(KoVector3(1.0f, 0.0f, 1.0f), 0xFFFFFFFF, 0.0f, 0.0f, nullptr);
        tracker->UpdatePosition(KoVector3(-3.0f, 1.0f, 8.0f));
        sum += tracker->GetTrackSpeedMps();
    }
    tracker->RemoveFromRacingLine();
    delete tracker;
    return sum;
}

void LinkFixUpAndQuery(char* data, uint32_t size)
{
    static const NavigationDataLoader loader;
    loader.Link(data, size, nullptr, 0);
    auto* nav = reinterpret_cast<Navigation*>(data);
    if (size >= sizeof(Navigation) && g_navigationDataManager.Find(nav->m_uiNameHash) == nav) {
        nav->FixupPointers();
        if (Navigation::s_pNavigation == nav) {
            volatile float sink = Query(*nav) + DriveAlongTheLines(*nav);
            (void)sink;
        }
        Navigation::SetNavigation(nullptr);
    }
    loader.Unlink(data, size);
}

// A blob of a few waypoints in game memory, fixed up once, for the text
// reader.
Navigation* TextTarget()
{
    static Navigation* nav = [] {
        NavModel m;
        m.lap = 100.0f;
        for (const char* name : {"waypoint_0_0", "waypoint_0_1", "Waypoint_1_7"}) {
            NavModel::Waypoint wp;
            wp.name = name;
            // Facing along z, upright: the loader refuses a waypoint that is not.
            wp.dir = {0.0f, 0.0f, 1.0f};
            wp.up = {0.0f, 1.0f, 0.0f};
            m.waypoints.push_back(wp);
        }
        const std::vector<uint8_t> blob = WriteNavBlob(m);
        const auto size = static_cast<uint32_t>(blob.size());
        auto* data = static_cast<char*>(mem::memalign(64, size));
        std::memcpy(data, blob.data(), size);
        static const NavigationDataLoader loader;
        loader.Link(data, size, nullptr, 0);
        reinterpret_cast<Navigation*>(data)->FixupPointers();
        loader.Unlink(data, size);
        return reinterpret_cast<Navigation*>(data);
    }();
    return nav;
}

} // namespace

// Refusals print on the debug channels: off, or they would flood the output.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_activeTTYOutputTypes = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loaders never hand an empty file on (the disc read refuses it).
    if (size < 2 || size > kMaxInput)
        return 0;
    const uint8_t reader = data[0] % 2;
    const auto bytes = static_cast<uint32_t>(size - 1);
    // Exactly the input's size, so that a read past it meets the heap's
    // poisoned block tail.
    auto* buffer = static_cast<char*>(mem::memalign(64, bytes));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data + 1, bytes);
    if (reader == 0)
        LinkFixUpAndQuery(buffer, bytes);
    else
        TextTarget()->ApplyTargetSpeeds(buffer, bytes, "fuzz.txt");
    mem::free(buffer);
    return 0;
}
