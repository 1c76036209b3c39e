/*
 * Gives the mission interface its neutral answers, so that the race flow can call it without
 * testing for a mission; the setters and logic steps keep no state.
 */
#include "race/RaceMission.h"

uint32_t RaceMission::lpGetScoreType() const { return 0; }

bool RaceMission::bIsRuleInstalled(uint32_t) const { return false; }

// The lowest real grade, not RANK_MAX, which would mean no grade.
eRank RaceMission::eGetCurrentRank(uint32_t) const { return RANK_E; }

void RaceMission::ResetMissionScores(eRank) {}

bool RaceMission::bPostMissionMsg(MissionMessage*) { return false; }

eShowDownStatus RaceMission::GetShowDownStatus() const { return kShowDown_None; }

void RaceMission::SetShowDownStatus(eShowDownStatus) {}

bool RaceMission::IsRollingStart() const { return false; }

const char* RaceMission::GetGridLocationName() const { return "NONE"; }

void RaceMission::SetupPreDefinedMission() {}

void RaceMission::ResetMission() {}

void RaceMission::MissionStartupLogic() {}

// True reports that no mission logic was run.
bool RaceMission::UpdateMissionLogic() { return true; }

void RaceMission::MissionFinishLogic() {}
void RaceMission::RequestMissionInstruction(uint32_t, uint32_t, uint32_t, uint32_t, bool) {}

void RaceMission::UpdateMissionHUD() {}

void RaceMission::Destruct() {}

void RaceMission::DebugRender(int, int) const {}

// `value` is left untouched, so read it only after a true result.
bool RaceMission::GetPuzzleArchValue(int, int&) const { return false; }
