#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "../track/NavTestTrack.h"
#include "ControlFixture.h"
#include "control/ControlItemServices.h"
#include "control/avoidance/NavObjectCluster.h"
#include "control/avoidance/NavObjectInstance.h"
#include "control/avoidance/NavObjectSearchNode.h"
#include "control/avoidance/NavObjectSearchSlice.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "track/nav/NavRacingLineTracker.h"

// The items as the cluster asks after them: who launched each and where
// each is.
class TestItems : public ControlItemServices {
public:
    Racer* GetLaunchRacer(const Item& item) const override
    {
        const auto it = launchers.find(&item);
        return it != launchers.end() ? it->second : nullptr;
    }
    KoVector3 GetPosFromNavTrackerMatrix(const Item& item) const override
    {
        const auto it = positions.find(&item);
        return it != positions.end() ? it->second : KoVector3(0.0f, 0.0f, 0.0f);
    }

    std::map<const Item*, Racer*> launchers;
    std::map<const Item*, KoVector3> positions;
};

// Stand-ins for items: the cluster only passes them to the services.
inline Item* FakeItem(int n)
{
    alignas(std::max_align_t) static unsigned char items[8][alignof(std::max_align_t)];
    return reinterpret_cast<Item*>(items[n]);
}

// A cluster on a navigation of the test's: the viewer is racer 0's own
// tracker (an AI racer's), the obstacles plain trackers or other racers'.
// Places are given as track distance and across fraction; speeds along the
// road in metres per second. The logic clock stands well past its start,
// so that "updated recently" holds for what was just placed.
class NavClusterTest : public ControlTest {
protected:
    NavClusterTest()
    {
        GameTime::ms_uiLogicFrameCount = 1000;
        RandGame.initRandMT(7);
        ControlItemServices::Set(&items);
    }
    ~NavClusterTest() override
    {
        EndPass();
        ControlItemServices::Set(nullptr);
        // Trackers leave the navigation's groups before it goes.
        m_racers.clear();
        m_trackers.clear();
        m_nav.reset();
    }

    void Load(const NavModel& model)
    {
        m_nav = std::make_unique<TestNav>(model);
        nav = m_nav->FixUp();
        ASSERT_NE(nav, nullptr);
        Racer& racer = Make(0);
        viewer = &Of(racer).m_RacingLineTracker;
        cluster.m_pPOVTracker = viewer;
    }

    // The point on the road at a track distance and across fraction
    // (through the line's segments, so it works on any shape of road).
    KoVector3 OnRoad(float dist, float across) const
    {
        dist = Navigation::AddTrackDist(0.0f, dist);
        const NavRacingLine& line = nav->m_aRacingLines.get()[0];
        for (int s = 0; s < line.m_iSegments; ++s) {
            const NavWaypointLink& link = *line.m_aSegments.get()[s].m_pLink;
            const float start = link.m_pFrom->m_fTrackDist;
            if (dist >= start && dist < start + link.m_fLength) {
                const NavWaypointLink& next = *line.m_aSegments.get()[line.GetNext(s)].m_pLink;
                const float t = (dist - start) / link.m_fLength;
                const KoVector3 left = link.m_vLeft.Get() * KoFloatInVec(1.0f - t) + next.m_vLeft.Get() * KoFloatInVec(t);
                const KoVector3 right =
                    link.m_vRight.Get() * KoFloatInVec(1.0f - t) + next.m_vRight.Get() * KoFloatInVec(t);
                return left + (right - left) * KoFloatInVec(across);
            }
        }
        ADD_FAILURE() << "no road at " << dist;
        return KoVector3(0.0f, 0.0f, 0.0f);
    }
    // Two updates, so the tracker moved `speed` along the road (and
    // `lateral` to the right) in the last step.
    void Place(NavRacingLineTracker* tracker, float dist, float across, float speed, float lateral = 0.0f)
    {
        const float step = GameTime::ms_fLastFrameTime;
        const float width = (OnRoad(dist, 1.0f) - OnRoad(dist, 0.0f)).GetLength().v;
        tracker->UpdatePosition(OnRoad(dist - speed * step, across - lateral * step / width));
        tracker->UpdatePosition(OnRoad(dist, across));
    }
    void PlaceViewer(float dist, float speed) { Place(viewer, dist, 0.5f, speed); }

    // A plain tracker `ahead` metres ahead of the viewer.
    NavRacingLineTracker* Object(float ahead, float across = 0.5f, uint32_t flags = 0x141,
                                 eNavObjectType type = NAVOBJ_SOLID_OBJECT, float radius = 0.5f, float speed = 0.0f)
    {
        m_trackers.push_back(std::make_unique<NavRacingLineTracker>());
        NavRacingLineTracker* t = m_trackers.back().get();
        t->m_NavObjectInfo.Setup(type, radius, -10.0f, 300.0f, flags, 0.0f);
        Place(t, Navigation::AddTrackDist(viewer->GetTrackDist(), ahead), across, speed);
        return t;
    }
    // Racer `id`'s tracker `ahead` metres ahead of the viewer.
    NavRacingLineTracker* OtherRacer(uint32_t id, float ahead, float speed = 0.0f, float across = 0.5f)
    {
        Racer& racer = Make(id);
        NavRacingLineTracker* t = &Of(racer).m_RacingLineTracker;
        Place(t, Navigation::AddTrackDist(viewer->GetTrackDist(), ahead), across, speed);
        return t;
    }

    // The instances of the pass, in list order.
    std::vector<NavObjectInstance*> Instances() const
    {
        std::vector<NavObjectInstance*> list;
        for (NavObjectInstance* i = cluster.m_pInstances; i != nullptr; i = i->m_pClusterNext)
            list.push_back(i);
        return list;
    }
    int CountOf(const NavRacingLineTracker* tracker) const
    {
        int n = 0;
        for (const NavObjectInstance* i : Instances())
            n += i->m_pTracker == tracker;
        return n;
    }
    // Track distance from the viewer.
    float Ahead(const NavRacingLineLocation& location) const
    {
        return Navigation::GetTrackDistTo(viewer->GetTrackDist(), location.GetTrackDist());
    }
    // What a pass leaves behind: empty pools and lists.
    void EndPass()
    {
        NavObjectInstance::FreeAll();
        NavObjectSearchSlice::FreeAll();
        NavObjectSearchNode::FreeAll();
        cluster.m_pInstances = nullptr;
        cluster.m_pSlicesStart = cluster.m_pSlicesEnd = nullptr;
    }

    TestItems items;
    NavObjectCluster cluster;
    NavRacingLineTracker* viewer = nullptr;
    Navigation* nav = nullptr;
    std::unique_ptr<TestNav> m_nav;
    std::vector<std::unique_ptr<NavRacingLineTracker>> m_trackers;
};
