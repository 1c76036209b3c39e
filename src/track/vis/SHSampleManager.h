#pragma once

#include <cstdint>

#include "track/nav/NavWaypointSHSample.h"

class KoSHSample;
class KoVector3;
class TrackSetup;

namespace Viff::NavData {
struct Navigation;
struct NavWaypoint;
} // namespace Viff::NavData

// A visitor of lighting samples.
class ISHSampleCallback {
public:
    virtual bool Apply(const Viff::NavData::NavWaypointSHSample& sample) = 0;
    virtual ~ISHSampleCallback() = default;
};

// The track's lighting samples: the linked SH01 chunk, bound to the
// navigation waypoints when the circuit finds its navigation, and the
// estimate of the light at a point from the samples around a waypoint.
// One instance for the run, never null.
class SHSampleManager {
public:
    static constexpr uint32_t kMaxSamples = 64; // gathered for one estimate

    // The linked chunk (checked and in host order), or null; Unlink forgets
    // it and leaves the manager uninitialised.
    void Link(Viff::NavData::SHSamplerData* data);
    void Unlink(const Viff::NavData::SHSamplerData* data);

    // Binds set i to waypoint i and reads the track's light settings from
    // the track-parameter table (the worksheet of the set-up's difficulty,
    // the column whose "Name" is the track's name). Without navigation or
    // data, or when the set count is not the waypoint count, nothing is
    // bound and the manager stays uninitialised; without the worksheet or
    // the column the samples are bound but the manager stays uninitialised.
    void Init(Viff::NavData::Navigation* nav, const TrackSetup* setup);

    // The light at `position` from the samples of `waypoint`'s set, then of
    // the waypoints its incoming links come from, then of those its outgoing
    // links go to (at most kMaxSamples). Before Init, or without data, the
    // outputs are left as they are.
    void CreateEstimateFromNearbySamples(const Viff::NavData::NavWaypoint* waypoint, const KoVector3& position,
                                         KoSHSample& sample, float* particleBrightness);
    void CreateEstimateFromNearbySamples(const Viff::NavData::NavWaypoint* waypoint, const KoVector3& position,
                                         KoSHSample& sample)
    {
        CreateEstimateFromNearbySamples(waypoint, position, sample, nullptr);
    }

    // The particle brightness the samples near `waypoint` give at
    // `position`; negative when there are none (before Init, or without
    // data).
    static float ParticleBrightnessAt(const Viff::NavData::NavWaypoint* waypoint, const KoVector3& position);

    // Visits every sample of the set, in stored order.
    static void ForEachSample(const Viff::NavData::NavWaypointSHSampleSet* set, ISHSampleCallback& callback);

    void DebugRender() {}

    bool IsInitialised() const { return m_bInitialised; }
    const Viff::NavData::SHSamplerData* GetData() const { return m_pData; }

    static SHSampleManager* const sm_pInstance;

private:
    // The scratch list of one estimate; empty between estimates.
    struct SampleList {
        const Viff::NavData::NavWaypointSHSample* m_List[kMaxSamples];
        uint32_t m_uNextIndex = 0;
    };

    class SHAddToListCallback final : public ISHSampleCallback {
    public:
        explicit SHAddToListCallback(SampleList& list) : m_list(list) {}
        bool Apply(const Viff::NavData::NavWaypointSHSample& sample) override;

    private:
        SampleList& m_list;
    };

    void ReadTrackSettings(const TrackSetup& setup);

    bool m_bInitialised = false;
    SampleList m_SampleList;
    Viff::NavData::SHSamplerData* m_pData = nullptr;
};
