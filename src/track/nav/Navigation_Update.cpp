/*
 * Does the navigation's regular housekeeping and drives its racing-line relaxation. Update can
 * print the search counters, then clears them for the next round, then updates the relaxation if a
 * navigation is loaded. The three process methods hand their own navigation to that same shared
 * relaxation object, to run it or to reset it.
 */
#include "engine/debug/KoDebugPrint.h"
#include "framework/GameTime.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineRelaxation.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/nav/NavSearchBudget.h"

namespace Viff::NavData {

bool Navigation::ms_bShowSlowCodeUsageStats = false;

void Navigation::Update()
{
    // Printed before the clears below, so the figures are read as the searches since the previous
    // Update left them.
    if (ms_bShowSlowCodeUsageStats) {
        const struct {
            const char* format;
            int value;
        } lines[] = {
            {"Random racing lines max   %d", NavRacingLineTracker::ms_iRandomSearchRequestMax},
            {"Random racing lines peak  %d", NavRacingLineTracker::ms_iRandomSearchRequestRecentPeak},
            {"Big searches max          %d", NavRacingLineLocation::ms_iBigSearchRequestMax},
            {"Big searches peak         %d", NavRacingLineLocation::ms_iBigSearchRequestRecentPeak},
            {"Nearest way-point max     %d", ms_iNearestWaypointSearchRequestMax},
            {"Nearest way-point peak    %d", ms_iNearestWaypointSearchRequestRecentPeak},
        };
        int row = 10;
        for (const auto& line : lines)
            KoDebugPrint(10, row++, line.format, line.value);
    }
    NavRacingLineTracker::ClearRandomSearchRequestCount();
    NavRacingLineLocation::ClearBigSearchRequestCount();
    // Cleared whether or not a navigation is loaded; only the relaxation below needs one.
    NavSearchBudget::Clear(ms_iNearestWaypointSearchRequests, ms_iNearestWaypointSearchRequestRecentPeak,
                           GameTime::ms_uiFrameCount);
    if (s_pNavigation != nullptr)
        NavRacingLineRelaxation::Get().Update(*s_pNavigation);
}

void Navigation::StartRacingLineProcessRun() const
{
    NavRacingLineRelaxation::Get().Run(*this, NavBuild3DRacingLine::ms_iIterationsToRun);
}

// Asks for a single iteration, where StartRacingLineProcessRun asks for ms_iIterationsToRun.
void Navigation::StepRacingLineProcess() const { NavRacingLineRelaxation::Get().Run(*this, 1); }

void Navigation::ResetacingLineProcess() const { NavRacingLineRelaxation::Get().Reset(*this); }

} // namespace Viff::NavData
