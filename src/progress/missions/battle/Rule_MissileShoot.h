#pragma once

class Mission;
class MissionRule;

// Missile Shoot: grades only.
void MissileShoot_Mission_Startup(Mission* mission, MissionRule* rule);
void MissileShoot_Mission_Runtime(Mission* mission, MissionRule* rule);
