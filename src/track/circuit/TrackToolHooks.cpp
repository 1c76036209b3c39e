/*
 * Keeps the one shared hook set, replaced whole, so callers edit a copy from GetTrackToolHooks.
 */
#include "track/circuit/TrackToolHooks.h"

namespace {

constinit TrackToolHooks s_trackToolHooks{};

} // namespace

void SetTrackToolHooks(const TrackToolHooks& hooks)
{
    s_trackToolHooks = hooks;
}

const TrackToolHooks& GetTrackToolHooks()
{
    return s_trackToolHooks;
}
