#include "race/GhostData.h"
#include "race/manager/RaceManagerServices.h"
#include "racer/Racer.h"
#include "racer/anim/AnimLogicParams.h"

// The racers' ghost records: made with each racer, given buffers by its
// set-up, reset at its clean-up, and brought up to date after a respot.

GhostData* RaceManagerServices::GetGhostData(Racer& racer) { return racer.GetGhostData(); }

GhostData* RaceManagerServices::CreateGhostData() { return new GhostData; }

void RaceManagerServices::DeleteGhostData(GhostData* ghost) { delete ghost; }

void RaceManagerServices::AllocateGhostData(GhostData& ghost) { ghost.Allocate(false); }

bool RaceManagerServices::IsReplayedGhost(const GhostData& ghost) const { return ghost.GetType() > GHOST_TYPE_SOURCE; }

void RaceManagerServices::ResetGhostData(GhostData& ghost) { ghost.Reset(); }

void RaceManagerServices::UpdateGhostData(GhostData& ghost) { ghost.Update(); }

bool RaceManagerServices::IsGhostPlaying(const GhostData& ghost) const { return ghost.IsPlaying(); }

bool RaceManagerServices::PlaybackGhostAnimation(const GhostData& ghost, AnimLogicUpdateParams& params) const
{
    return ghost.PlaybackAnimationData(&params);
}
