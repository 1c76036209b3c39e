/*
 * Gathers race events and places into running statistics and draws them for debugging. Events
 * enter through AddHeatGuageValue, which scales them once and feeds the race-wide heat, the
 * frequency and the racer's own heat. Update refreshes the cooldown speeds, measures the spread of
 * the field, adds the heat for each place and last advances the statistics by the frame. The
 * race-wide statistics exist only between Initialise and Destroy; the methods here skip empty
 * slots outside that time.
 */
#include "race/BKTHost.h"

#include <algorithm>
#include <cstring>

#include "engine/debug/KoDebugPrint.h"
#include "foundation/Assert.h"
#include "framework/GameTime.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "resources/setup/RacerSetup.h"
#include "track/nav/NavData.h"

BKTHost* BKTHost::s_pInstance = nullptr;

namespace {

constexpr uint32_t kStatColour = 0xFF80FF80u;
constexpr KoDebugPrintColour kNameColour{0xFF, 0xFF, 0xFF, 0xFF};
constexpr KoDebugPrintColour kHotColour{0xFF, 0x00, 0xFF, 0xFF}; // a racer whose heat reached 1
constexpr KoVector2 kDisplayOrigin{1088.0f, 80.0f};
constexpr int kPositionColumn = 76;
constexpr float kLineHeight = 16.0f;

} // namespace

BKTHost::BKTHost()
{
    // Checked before the pointer is overwritten: a second host would replace the first, and
    // destroying either would then clear the pointer for both.
    KART_ASSERT(s_pInstance == nullptr);
    s_pInstance = this;
}

BKTHost::~BKTHost() { s_pInstance = nullptr; }

template <typename F>
void BKTHost::ForEachStat(F&& f)
{
    // Initialise fills three of the six slots, so the null check is needed even in normal running.
    for (auto& stat : m_pStats)
        if (stat != nullptr)
            f(*stat);
    for (HostRacerStats& racer : m_RacerStats)
        f(racer.m_statWeaponHitsHeat);
}

void BKTHost::Initialise()
{
    m_PackDensity = KoFloatInVec(0.0f);
    Destroy();
    m_pStats[kWeaponHitsHeat] = std::make_unique<HostStatHeat>(ms_fWeaponHitsNeutral, kStatColour, "WepHitsHeat",
                                                               ms_fWeaponHitsCooldownPerSecond);
    m_pStats[kWeaponHitsFrequency] =
        std::make_unique<HostStatFrequency>(0.0f, kStatColour, "WepHitsFreq", true, 30.0f, 10.0f);
    m_pStats[kPackDensity] = std::make_unique<HostStat>(0.0f, kStatColour, "PackDensity");
    for (auto& stat : m_pStats)
        if (stat != nullptr)
            stat->Reset();
    // The racers' heats are members, not heap objects, so Destroy leaves them alone and they are
    // retuned in place here.
    for (HostRacerStats& racer : m_RacerStats) {
        HostStatHeat& heat = racer.m_statWeaponHitsHeat;
        heat.m_fDefaultValue = ms_fWeaponHitsNeutral;
        heat.m_fCooldownSpeed = ms_fWeaponHitsCooldownPerSecond;
        heat.m_uiCol = 0xFFFFFFFFu;
        heat.SetName("");
        // The cap is applied here and not in Update, so turning clamping on during a race has no
        // effect until the next Initialise.
        if (ms_bRage_ClampValues)
            heat.m_fMax = ms_fRageMax;
        heat.Reset();
    }
}

void BKTHost::Destroy()
{
    for (auto& stat : m_pStats)
        stat.reset();
}

void BKTHost::SetupRace()
{
    for (HostRacerStats& racer : m_RacerStats)
        racer.m_statWeaponHitsHeat.Reset();
}

void BKTHost::Reset()
{
    m_fTotalRaceTime = 0.0f;
    m_fInterFrameTime = 0.0f;
    ForEachStat([](HostStat& stat) { stat.Reset(); });
}

void BKTHost::AddHeatGuageValue(uint32_t racerId, float value)
{
    if (!RaceHandler::GetIsRacing())
        return;
    // Callers pass unscaled values; scaling them beforehand would shrink them twice. A value of
    // 1000 becomes 0.1 heat.
    const float heat = value * ms_fWeaponHitsPowerMultiplier;
    if (m_pStats[kWeaponHitsHeat] != nullptr)
        m_pStats[kWeaponHitsHeat]->AddValue(heat);
    // Each call counts as one, whatever the size or sign of its value.
    if (m_pStats[kWeaponHitsFrequency] != nullptr)
        m_pStats[kWeaponHitsFrequency]->AddValue(1.0f);
    if (racerId < kMaxRacers)
        m_RacerStats[racerId].m_statWeaponHitsHeat.AddValue(heat);
}

void BKTHost::SetPackDensity(uint32_t racers, float lowest, float highest, float lapLength)
{
    HostStat* density = m_pStats[kPackDensity].get();
    if (density == nullptr)
        return;
    // A lap of no length (no navigation) has no spread to measure against.
    if (racers <= 1 || !(lapLength > 0.0f)) {
        density->Reset();
        return;
    }
    // With a lap of 4000 the full spread is 0.125 * 4000 = 500: racers 100 apart give 0.8, 500
    // apart give 0, and a wider field passes a negative value to SetValue.
    density->SetValue(1.0f - (highest - lowest) / (ms_PackDensity_TrackLengths * lapLength));
}

void BKTHost::Update()
{
    if (GameTime::IsPaused() || !RaceHandler::GetIsRacing())
        return;
    if (auto* heat = static_cast<HostStatHeat*>(m_pStats[kWeaponHitsHeat].get()); heat != nullptr) {
        // Copied on every update so that a cooldown changed in the debug window takes effect at
        // once.
        heat->m_fCooldownSpeed = ms_fWeaponHitsCooldownPerSecond;
        for (HostRacerStats& racer : m_RacerStats)
            racer.m_statWeaponHitsHeat.m_fCooldownSpeed = ms_fWeaponHitsCooldownPerSecond;
    }

    const float dt = GameTime::ms_fLastFrameTime;
    m_fTotalRaceTime += dt;
    m_fInterFrameTime += dt;
    if (m_fInterFrameTime > ms_fFrameInteval) {
        // Subtracting the interval instead of zeroing the clock carries the overshoot on: 20.01
        // seconds leaves 0.01, so the intervals do not slip.
        m_fInterFrameTime -= ms_fFrameInteval;
        ForEachStat([dt](HostStat& stat) { stat.UpdateInterval(dt); });
    }

    // The spread of the field: the racers on the track (or without a
    // controller to say), once there is more than one racer besides ghosts.
    const RaceManager* manager = RaceManager::s_pInstance;
    // Stays 0 without a manager or with nothing but ghosts, which makes SetPackDensity fall back
    // to the default.
    uint32_t racers = 0;
    float lowest = 0.0f, highest = 0.0f;
    if (manager != nullptr && manager->GetNumActiveRacers() > manager->GetNumActiveGhosts()) {
        racers = manager->GetNumActiveRacers() - manager->GetNumActiveGhosts();
        bool first = true;
        for (uint32_t id = 0; id < manager->GetNumActiveRacers(); ++id) {
            const Racer* racer = manager->GetRacer(id);
            const RacerInfo* info = RaceHandler::GetRacerInfo(id);
            if (racer == nullptr || info == nullptr ||
                (racer->m_pControl != nullptr && !racer->m_pControl->m_RacingLineTracker.IsOnTrack()))
                continue;
            const float distance = info->GetCurrentTrackDistance();
            // The first racer accepted seeds both ends; starting from the initial 0 would stretch
            // the spread back to the start line.
            lowest = first ? distance : std::min(lowest, distance);
            highest = first ? distance : std::max(highest, distance);
            first = false;
        }
    }
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    SetPackDensity(racers, lowest, highest, nav != nullptr ? nav->m_fTotalTrackDist : 0.0f);

    // The default table sums to zero over eight places, so a full field moves heat between racers:
    // the leader gets -0.0003 a step and the last 0.0003.
    for (uint32_t place = 0; place < RaceHandler::GetNumRacers() && place < kMaxRacers; ++place)
        AddHeatGuageValue(RaceHandler::GetRacerInPosition(static_cast<int32_t>(place))->racer_id,
                          ms_fRage_PositionPerFrame[place]);

    // Runs last so that the frame update already includes this step's place heat and pack density.
    ForEachStat([dt](HostStat& stat) { stat.UpdateFrame(dt); });
}

float BKTHost::GetRacerHeat(uint32_t racerId) const
{
    return racerId < kMaxRacers ? m_RacerStats[racerId].m_statWeaponHitsHeat.m_fValue : 0.0f;
}

void BKTHost::Render()
{
    if (!ms_bShowHostDebugData || !RaceHandler::GetIsRacing())
        return;
    KoVector2 at = kDisplayOrigin;
    // Render returns the size it used, and its height moves the next statistic below this one.
    for (auto& stat : m_pStats)
        if (stat != nullptr)
            at.y += stat->Render(at).y;
    const RaceManager* manager = RaceManager::s_pInstance;
    if (manager == nullptr)
        return;
    for (uint32_t id = 0; id < kMaxRacers; ++id) {
        const Racer* racer = manager->GetRacer(id);
        const RacerSetup* setup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
        // A skipped racer does not advance the row, so the list has no gaps.
        if (setup == nullptr || setup->m_sDisplayName[0] == '\0')
            continue;
        HostStatHeat& heat = m_RacerStats[id].m_statWeaponHitsHeat;
        const int column = static_cast<int>(at.x) / HostStat::kCellPixels;
        const int row = static_cast<int>(at.y) / HostStat::kCellPixels;
        const int nameLength = static_cast<int>(std::strlen(setup->m_sDisplayName));
        const KoDebugPrintColour colour = heat.m_fValue >= 1.0f ? kHotColour : kNameColour;
        // Right-aligns the name with one blank cell before the statistic: at column 100, a
        // five-letter name starts at 94 and ends at 98.
        KoDebugPrint(column - (nameLength + 1), row, colour, "%s", setup->m_sDisplayName);
        KoDebugPrint(kPositionColumn, row, "%i", static_cast<int>(RaceHandler::GetCurrentPosition(id)) + 1);
        heat.Render(at);
        at.y += kLineHeight;
    }
}
