#pragma once

class Mission;
class MissionRule;

// Collect: collecting the listed items (blind data: pairs of item set-up
// name and points) adds their points from the E threshold up; the
// ring-dropping item makes the racer drop up to 16 rings and lose as many.
void Collect_Mission_Startup(Mission* mission, MissionRule* rule);
void Collect_Mission_Runtime(Mission* mission, MissionRule* rule);
