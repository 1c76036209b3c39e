#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "DrivingRacer.h"
#include "HarbourTrack.h"
#include "SoundRecorder.h"
#include "collision/body/BKTPhysics.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "resources/setup/RacerSetup.h"
#include "track/nav/NavData.h"
#include "vehicle/engine/BKTCarEngine.h"

namespace {

using Viff::NavData::Navigation;
using Viff::NavData::NavTrackMarker;

constexpr float kDriveStep = 0.02f;

// What the test reads after each step.
struct Sample {
    KoVector3 position;
    float speed = 0.0f; // metres per second along the travel
    uint32_t wheelsDown = 0;
    bool onGround = false;
    bool landed = false;
    uint32_t driftPhase = 0;
    float driftAngle = 0.0f;
    int wallContacts = 0;
    float lapDistance = 0.0f; // track distance covered since the start
};

// How the test drives: pedals and steering for the step.
struct Pedals {
    float accelerator = 0.0f;
    float brake = 0.0f;
    float leftRight = 0.0f; // -1 left to 1 right
};

// Follows the racing line: steers at a point ahead on it and keeps to a
// speed at which the bend ahead can be taken.
class Pursuit {
public:
    explicit Pursuit(float topSpeed) : m_topSpeed(topSpeed) {}

    Pedals operator()(DrivingRacer& racer) const
    {
        const float v = racer.m_fSpeed.v / kDriveStep;
        const NavRacingLineTracker& tracker = racer.tracker;
        auto ahead = [&](float d) { return tracker.GetPointDownRacingLine(d, nullptr, nullptr, nullptr, false); };
        const KoMatrix44& body = racer.GetWorldTransform();
        const KoVector3 to = ahead(std::max(10.0f, 0.5f * v)) - racer.m_vPosition;
        const float error = std::atan2(to.DotProduct(body.GetRowX().AsKoVector3()).v,
                                       to.DotProduct(body.GetRowZ().AsKoVector3()).v); // positive: to the left
        Pedals p;
        p.leftRight = -std::clamp(error * 3.0f, -1.0f, 1.0f);
        // The bend ahead: the line's turn between two stretches beyond.
        const KoVector3 a = ahead(15.0f), b = ahead(45.0f), c = ahead(75.0f);
        const float turn = std::acos(std::clamp(((b - a).GetNormalised().DotProduct((c - b).GetNormalised())).v, -1.0f, 1.0f));
        const float target = turn > 0.05f ? std::min(m_topSpeed, std::sqrt(kCornering * 30.0f / turn)) : m_topSpeed;
        p.accelerator = v < target ? 1.0f : 0.0f;
        p.brake = v > target + 2.0f ? 1.0f : 0.0f;
        return p;
    }

private:
    static constexpr float kCornering = 25.0f; // m/s/s across the road
    float m_topSpeed;
};

// Blaze driven round the sample disc's harbour.
class HarbourDrive : public HarbourTest {
protected:
    // Blaze on grid position 1, raised by its wheel radius, driven for up
    // to `steps` steps (until `until` says stop): one sample per step.
    template <typename Driver, typename Stop>
    std::vector<Sample> Drive(int steps, Driver driver, Stop until)
    {
        RandGame.initRandMT(5489u);
        EmCollisionWorld world;
        g_pCollisionWorld = &world;
        std::vector<Sample> samples;
        {
            auto track = std::make_unique<TrackBody>();
            std::unique_ptr<DrivingRacer> racer(new DrivingRacer(m_setup));
            racer->human = m_human;
            const NavTrackMarker* grid = m_nav->FindGridPosition(1);
            EXPECT_NE(grid, nullptr);
            const KoVector3 up = grid->m_vUp.Get();
            const float radius = m_setup->m_VehicleParams.fWheelRadius[0].v;
            racer->StartFacing(grid->m_vPos.Get() + up * radius, grid->m_vDir.Get(), up, &m_nav->m_aRacingLines.get()[0]);
            const float lap = m_nav->m_fTotalTrackDist;
            float lastDist = racer->tracker.GetTrackDist();
            float covered = 0.0f;
            for (int i = 0; i < steps; ++i) {
                const Pedals p = driver(*racer);
                racer->control.m_pkfAccelerator.m_Data = p.accelerator;
                racer->control.m_pkfBrake.m_Data = p.brake;
                racer->control.m_pkfLeftRight.m_Data = p.leftRight;
                ++GameTime::ms_uiLogicFrameCount;
                racer->Drive();
                StepPhysics(world, {track->get(), racer.get()});

                const Vehicle& v = *racer->m_pVehicle;
                const float dist = racer->tracker.GetTrackDist();
                float moved = dist - lastDist;
                moved -= lap * std::round(moved / lap);
                covered += moved;
                lastDist = dist;
                samples.push_back({racer->m_vPosition, racer->m_fSpeed.v / kDriveStep, v.m_uNumWheelsOnGround, v.m_bOnGround,
                                   v.m_bVehicleLanded, static_cast<uint32_t>(v.m_eDriftState), v.m_fDriftAngle.v,
                                   racer->wallContacts, covered});
                if (until(samples.back()))
                    break;
            }
        }
        g_pCollisionWorld = nullptr;
        return samples;
    }

    float TopSpeed() const { return (m_setup->m_VehicleParams.fApproxMaxSpeed / kDriveStep).v; }

    bool m_human = false; // the driven racer is a player's
};

bool Never(const Sample&) { return false; }

TEST_F(HarbourDrive, SettlesOnFourWheelsAndStaysStillWithThePedalsReleased)
{
    const std::vector<Sample> run = Drive(250, [](DrivingRacer&) { return Pedals(); }, Never);
    ASSERT_EQ(run.size(), 250u);
    const Sample& settled = run[100];
    for (size_t i = 100; i < run.size(); ++i) {
        EXPECT_EQ(run[i].wheelsDown, 4u) << i;
        EXPECT_LT((run[i].position - settled.position).GetLength().v, 0.01f) << i;
        EXPECT_LT(std::fabs(run[i].speed), 0.01f) << i;
    }
    EXPECT_EQ(run.back().wallContacts, 0);
}

TEST_F(HarbourDrive, FullAcceleratorNearsTopSpeedOnTheSouthQuay)
{
    auto flatOut = [](DrivingRacer& racer) {
        Pedals p = Pursuit(1000.0f)(racer);
        p.accelerator = 1.0f;
        p.brake = 0.0f;
        return p;
    };
    const std::vector<Sample> run = Drive(1000, flatOut, [](const Sample& s) { return s.position.x > 95.0f; });
    ASSERT_GT(run.back().position.x, 95.0f) << "reached the end of the quay";
    float fastest = 0.0f;
    for (const Sample& s : run)
        fastest = std::max(fastest, s.speed);
    EXPECT_GT(fastest, 0.95f * TopSpeed());
    EXPECT_LT(fastest, 1.05f * TopSpeed());
    EXPECT_EQ(run.back().wallContacts, 0);
}

// Marla's kart, tuned apart, laps the racing line cleanly too.
TEST_F(HarbourDrive, MarlaLapsTheRacingLineWithoutTouchingAWall)
{
    m_setup = SetupManager::FindRacerSetup(Hash("marla"));
    ASSERT_NE(m_setup, nullptr);
    const float lap = m_nav->m_fTotalTrackDist;
    const std::vector<Sample> run =
        Drive(60 * 50, Pursuit(TopSpeed()), [lap](const Sample& s) { return s.lapDistance > lap; });
    ASSERT_GT(run.back().lapDistance, lap);
    EXPECT_EQ(run.back().wallContacts, 0);
}

// Round the lap on the racing line: no wall touched, and over the bridge's
// hump the kart flies and lands. A second run goes exactly the same way.
TEST_F(HarbourDrive, APursuitOfTheRacingLineGoesRoundALapAndJumpsTheBridge)
{
    const float lap = m_nav->m_fTotalTrackDist;
    auto lapped = [lap](const Sample& s) { return s.lapDistance > lap; };
    const std::vector<Sample> run = Drive(60 * 50, Pursuit(TopSpeed()), lapped);
    ASSERT_GT(run.back().lapDistance, lap) << "a lap in a minute";
    EXPECT_EQ(run.back().wallContacts, 0);
    int airborneOnBridge = 0;
    bool landedAfter = false;
    for (const Sample& s : run) {
        const bool onBridge = s.position.z > 50.0f && std::fabs(s.position.x) < 40.0f;
        if (onBridge && !s.onGround)
            ++airborneOnBridge;
        if (airborneOnBridge > 0 && s.landed)
            landedAfter = true;
    }
    EXPECT_GE(airborneOnBridge, 5);
    EXPECT_TRUE(landedAfter);

    const std::vector<Sample> again = Drive(60 * 50, Pursuit(TopSpeed()), lapped);
    ASSERT_EQ(again.size(), run.size());
    for (size_t i = 0; i < run.size(); ++i)
        ASSERT_EQ(again[i].position, run[i].position) << i;
}

// Into the east bend at speed, steering hard with the brake held (and the
// accelerator) starts a drift; held with the brake, steered round the bend
// along the racing line, it lasts the bend.
TEST_F(HarbourDrive, SteerAndBrakeHeldAtSpeedEnterAndHoldADrift)
{
    constexpr int kLock = 15;  // steps of full lock that start the drift
    constexpr int kHeld = 100; // steps the brake is held
    int from = -1;
    int step = 0;
    auto driver = [&](DrivingRacer& racer) {
        Pedals p = Pursuit(28.0f)(racer);
        if (from < 0 && racer.m_vPosition.x > 100.0f)
            from = step;
        if (from >= 0 && step < from + kHeld) {
            p.brake = 1.0f;
            p.accelerator = std::max(p.accelerator, 0.5f);
            if (step < from + kLock)
                p.leftRight = 1.0f; // hard right, into the bend
        }
        ++step;
        return p;
    };
    const std::vector<Sample> run = Drive(600, driver, [&](const Sample&) { return from >= 0 && step > from + kHeld; });
    ASSERT_GE(from, 0);
    ASSERT_EQ(run.size(), static_cast<size_t>(from + kHeld + 1));
    EXPECT_GT(run[from - 1].speed, 25.0f);
    EXPECT_EQ(run[from - 1].driftPhase, 0u);
    int drifting = 0;
    float widest = 0.0f;
    for (int i = from; i < from + kHeld; ++i) {
        EXPECT_NE(run[i].driftPhase, 0u) << i - from;
        if (run[i].driftPhase == 2)
            ++drifting;
        widest = std::max(widest, std::fabs(run[i].driftAngle));
    }
    EXPECT_GT(drifting, kHeld / 2);
    EXPECT_GT(widest, 0.3f);
    EXPECT_EQ(run.back().wallContacts, 0);
}

// A road drivable only at low speed holds a kart slower than 1 m a step;
// a faster one's wheels find no ground on it.
TEST_F(HarbourDrive, ARoadDrivableOnlySlowlyLetsAFastKartThrough)
{
    LookupSurface(Hash("road"))->bSlowSpeedDrivable = true;
    int step = 0;
    auto driver = [&step](DrivingRacer& racer) {
        if (step++ >= 100)
            racer.m_fSpeed = 1.5f; // as if the kart went fast
        return Pedals();
    };
    const std::vector<Sample> run = Drive(101, driver, Never);
    ASSERT_EQ(run.size(), 101u);
    EXPECT_EQ(run[99].wheelsDown, 4u);
    EXPECT_EQ(run[100].wheelsDown, 0u);
    EXPECT_FALSE(run[100].onGround);
}

} // namespace

namespace {

// A player's kart sounds as it drives: its engine's layers from the first
// step, the road's rolling sound, and its landing over the bridge's hump.
TEST_F(HarbourDrive, APlayersKartSoundsItsEngineTheRoadAndTheBridgeLanding)
{
    SoundRecorder sounds;
    VehicleSoundHooks::Set(&sounds);
    for (const char* name : {"KART_ENG_STRT", "KART_EN_MAX", "KART_EN_MIN", "KART_EXH_STRT", "KART_EX_MAX",
                             "KART_EX_MIN", "KART_GEAR_CHANGE", "TARMAC_ROADNOISE", "TARMAC_SKID_SIDE",
                             "TARMAC_LANDING"})
        sounds.Add(name);
    RecordingNoise& landing = *sounds.Find("TARMAC_LANDING");
    m_human = true;
    int landingsBeforeBridge = -1;
    bool flownOverBridge = false;
    auto overTheBridge = [&](const Sample& s) {
        // The hump, well after the drop onto the grid.
        const bool onBridge = s.position.z > 50.0f && std::fabs(s.position.x) < 40.0f && s.lapDistance > 20.0f;
        if (onBridge && !s.onGround && !flownOverBridge) {
            flownOverBridge = true;
            landingsBeforeBridge = landing.starts;
            landing.playing = false; // the grid landing's sound has long ended
        }
        return flownOverBridge && s.landed;
    };
    const std::vector<Sample> run = Drive(60 * 50, Pursuit(TopSpeed()), overTheBridge);
    VehicleSoundHooks::Set(nullptr);
    ASSERT_TRUE(flownOverBridge);
    ASSERT_TRUE(run.back().landed);
    for (const char* name : {"KART_EN_MAX", "KART_EN_MIN", "KART_EX_MAX", "KART_EX_MIN", "TARMAC_ROADNOISE"})
        EXPECT_GE(sounds.Find(name)->starts, 1) << name;
    EXPECT_GT(landing.starts, landingsBeforeBridge);
}

} // namespace
